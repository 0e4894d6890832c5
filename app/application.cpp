#include "application.h"

#include "dialogs.h"

#include <QTranslator>

#include <exception>

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{ }

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        showError(QString::fromUtf8(error.what()));
    } catch (...) {
        showError(tr("Unknown error"));
    }
    return false;
}

void Application::showError(const QString &text)
{
    if (m_dialogs)
        m_dialogs->showError(activeWindow(), text);
    else
        qCritical("%s", qUtf8Printable(text));
}

bool loadGermanTranslation(QTranslator &translator)
{
    return translator.load(QStringLiteral(":/i18n/trelvane_de.qm"));
}
