// libFuzzer target for the console program's command line parser. The input is the command line
// after the program's name, its arguments separated by NUL bytes (each read as UTF-8, as the
// system hands them over). Any command line:
// - is a usage error with a message, help (with its text), the version, or a command to run;
// - to run, is a whole request: add has a Name and a Path, enable, disable and remove a Name that
//   is not empty, restore a version number, --sim and --file do not come together;
// - gives selectors that, before the command where, name the same launch file again: the same
//   mode, simulator and file.
#include "commandline.h"
#include "launchformat.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdlib>

namespace {

QStringList commandLine(const uint8_t *data, size_t size)
{
    QStringList arguments { QStringLiteral("trelvane-cli") };
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.isEmpty())
        return arguments;
    for (const QByteArray &argument : bytes.split('\0'))
        arguments << QString::fromUtf8(argument);
    return arguments;
}

void checkRequest(const cli::ParsedCommandLine &parsed)
{
    const cli::Request &request = parsed.request;
    switch (request.command) {
    case cli::Command::Add:
        if (request.settings.name().isEmpty()
            || request.settings.value(launchformat::Path).isEmpty()
            || request.name != request.settings.name())
            std::abort();
        break;
    case cli::Command::Enable:
    case cli::Command::Disable:
    case cli::Command::Remove:
        if (request.name.isEmpty())
            std::abort();
        break;
    case cli::Command::Restore:
        if (request.version < 1 || !request.name.isEmpty())
            std::abort();
        break;
    case cli::Command::Diff:
        if (request.version < 0 || !request.name.isEmpty())
            std::abort();
        break;
    default:
        if (!request.name.isEmpty() || request.version != 0)
            std::abort();
        break;
    }
    if ((request.simulator || request.allSimulators) && !request.file.isEmpty())
        std::abort();
    if (request.simulator && request.allSimulators)
        std::abort();

    const cli::ParsedCommandLine again
        = cli::parseCommandLine(QStringList { QStringLiteral("trelvane-cli") } + request.selectors
            + QStringList { QStringLiteral("where") });
    if (again.outcome != cli::ParsedCommandLine::Outcome::Run
        || again.request.command != cli::Command::Where || again.request.mode != request.mode
        || again.request.simulator != request.simulator
        || again.request.allSimulators != request.allSimulators
        || again.request.file.isEmpty() != request.file.isEmpty()
        || (!request.file.isEmpty()
            && QFileInfo(again.request.file).absoluteFilePath()
                != QFileInfo(request.file).absoluteFilePath()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The parser's help and version texts ask the application for its name and version.
    static QCoreApplication application(*argc, *argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const cli::ParsedCommandLine parsed = cli::parseCommandLine(commandLine(data, size));
    switch (parsed.outcome) {
    case cli::ParsedCommandLine::Outcome::UsageError:
        if (parsed.error.isEmpty())
            std::abort();
        break;
    case cli::ParsedCommandLine::Outcome::Help:
        if (parsed.helpText.isEmpty())
            std::abort();
        break;
    case cli::ParsedCommandLine::Outcome::Version:
        break;
    case cli::ParsedCommandLine::Outcome::Run:
        checkRequest(parsed);
        break;
    }
    return 0;
}
