#include "commands.h"
#include "console.h"
#include "launchfilelock.h"
#include "productinfo.h"
#include "programinfo.h"
#include "safefile.h"
#include "startup.h"
#include "system.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // Beyond a file size limit a write fails with the system's reason, as in the window, instead
    // of ending the program half way.
    safefile::ignoreFileSizeSignal();
    QCoreApplication app(argc, argv);
    // The window's name: the data folder (history, locks) is the window's too.
    QCoreApplication::setApplicationName(QString::fromLatin1(applicationTitle));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(product::version));
    const std::unique_ptr<platform::System> system = platform::createSystem();

    // The same language as the window.
    const ProgramTranslations translations(*system);

    // To a console as text in its own characters, to a file or pipe as UTF-8.
    const std::unique_ptr<QIODevice> standardOutput = platform::openStandardOutput();
    const std::unique_ptr<QIODevice> standardError = platform::openStandardError();
    QTextStream out(standardOutput.get());
    QTextStream err(standardError.get());
    cli::RunContext context;
    context.system = system.get();
    context.historyFolder = FileHistory::standardRoot();
    context.lockFolder = LaunchFileLock::standardFolder();
    return cli::run(QCoreApplication::arguments(), context, out, err);
}
