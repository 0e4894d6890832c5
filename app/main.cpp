#include "application.h"
#include "dialogs.h"
#include "form1.h"
#include "programinfo.h"
#include "safefile.h"
#include "startup.h"
#include "system.h"

#include <cstdio>
#include <optional>

int main(int argc, char *argv[])
{
    const QString noDisplay = missingDisplayMessage(argc, argv);
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(noDisplay));
        return 1;
    }
    // A file size limit makes the backup or a save fail with its reason, not end the program.
    safefile::ignoreFileSizeSignal();
    std::optional<StartupFatalGuard> guard(std::in_place);
    Application app(argc, argv);
    guard.reset();
    // The application name, not the display name: Qt would append a display name to the window's
    // caption.
    Application::setApplicationName(QString::fromLatin1(applicationTitle));

    const startup::StartOptions options = startup::startOptionsFrom(Application::arguments());
    const std::unique_ptr<platform::System> system = platform::createSystem();

    const ProgramTranslations translations(*system);

    WidgetDialogs dialogs;
    app.setDialogs(&dialogs);
    TForm1 Form1(options, *system, dialogs);
    Form1.show();
    return Application::exec();
}
