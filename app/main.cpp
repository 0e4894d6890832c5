#include "application.h"
#include "dialogs.h"
#include "form1.h"
#include "startup.h"
#include "system.h"

#include <QTranslator>

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    // The application name, not the display name: Qt would append a display name to the window's
    // caption.
    Application::setApplicationName(QString::fromLatin1(applicationTitle));

    const QString StartOption = startup::startOptionFrom(Application::arguments());
    const std::unique_ptr<platform::System> system = platform::createSystem();

    QTranslator translator;
    if (startup::isGerman(system->systemDefaultLangId()) && loadGermanTranslation(translator))
        Application::installTranslator(&translator);

    WidgetDialogs dialogs;
    app.setDialogs(&dialogs);
    TForm1 Form1(StartOption, *system, dialogs);
    Form1.show();
    return Application::exec();
}
