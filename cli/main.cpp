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

#include <cstdlib>

// Built with AddressSanitizer (and so its leak check), by GCC or clang.
#if defined(__SANITIZE_ADDRESS__)
#define TRELVANE_LEAK_CHECK
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRELVANE_LEAK_CHECK
#endif
#endif
#ifdef TRELVANE_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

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
    const int exitCode = cli::run(QCoreApplication::arguments(), context, out, err);
    out.flush();
    err.flush();
#ifdef TRELVANE_LEAK_CHECK
    __lsan_do_leak_check(); // what the run left behind, before the end skips the check at exit
#endif
    // The run wrote, synced and closed every file, and the system lets go of the lock with the
    // process: what is left to tidy (the application object, Qt's and the libraries' own
    // teardown) changes nothing outside, so the process ends without it.
    std::_Exit(exitCode);
}
