/*
 * Guards the program from before its application object exists until its event loop runs.
 * missingDisplayMessage() and StartupFatalGuard deal with a start that cannot succeed; after that,
 * notify() catches what event handlers throw and passes it to showError(). The translation loaders
 * only fill the translator they are given and return whether that worked, so installing it is left
 * to the caller.
 */
#include "application.h"

#include "dialogs.h"

#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    // An event whose handler threw is reported to its sender as not handled.
    return false;
}

void Application::showError(const QString &text)
{
    // Before setDialogs() has supplied the boxes, the text goes to Qt's log. It is passed as an
    // argument to "%s", so a percent sign in it is not read as a format.
    if (m_dialogs)
        m_dialogs->showError(activeWindow(), text);
    else
        qCritical("%s", qUtf8Printable(text));
}

bool loadGermanTranslation(QTranslator &translator)
{
    return translator.load(QStringLiteral(":/i18n/trelvane_de.qm"));
}

bool loadEnglishPlurals(QTranslator &translator)
{
    return translator.load(QStringLiteral(":/i18n/trelvane_en.qm"));
}

bool loadQtGermanTranslation(QTranslator &translator)
{
    // The first folder that loads wins. applicationDirPath() needs the application object, so this
    // must run after its construction.
    const QString folders[] = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
    };
    for (const QString &folder : folders) {
        if (translator.load(
                QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"), folder))
            return true;
    }
    return false;
}

QString missingDisplayMessage(int argc, char **argv)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    // A platform chosen by the user (QT_QPA_PLATFORM or -platform) is left to Qt.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return {};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return {};
    }
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    return QStringLiteral(
        "%1 needs a graphical display, and none was found: neither DISPLAY nor WAYLAND_DISPLAY "
        "is set.\nStart it from a desktop session, or under a virtual X server, for example:\n"
        "  xvfb-run -a %2")
        .arg(QString::fromLatin1(applicationTitle), QString::fromLocal8Bit(argv[0]));
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return {};
#endif
}

namespace {

void exitOnFatal(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s cannot open its window.\n", applicationTitle);
        std::fflush(stderr);
        // Returning from here would let Qt abort. _Exit runs no destructors or exit handlers and
        // need not flush streams, hence the flush just before it.
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace

StartupFatalGuard::StartupFatalGuard()
    : m_previous(qInstallMessageHandler(exitOnFatal))
{ }

StartupFatalGuard::~StartupFatalGuard()
{
    qInstallMessageHandler(m_previous);
}
