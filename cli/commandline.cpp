#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <utility>
#include <vector>

namespace cli {

namespace {

struct CommandName
{
    const char *name;
    Command command;
};

const CommandName Commands[] = {
    { "list", Command::List },
    { "add", Command::Add },
    { "enable", Command::Enable },
    { "disable", Command::Disable },
    { "remove", Command::Remove },
    { "where", Command::Where },
    { "repair", Command::Repair },
    { "history", Command::History },
    { "diff", Command::Diff },
    { "restore", Command::Restore },
};

} // namespace

ParsedCommandLine parseCommandLine(const QStringList &arguments)
{
    ParsedCommandLine parsed;
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("cli",
        "Lists and changes the add-on entries of the simulator's launch file (exe.xml, or "
        "dll.xml with -d) without a window.\n\n"
        "Commands:\n"
        "  list                 every entry: number, Name, enabled or disabled, Path, and "
        "whether the file is there\n"
        "  add --name NAME --path PATH [--args TEXT] [--disabled] [--new-console] "
        "[--manual-load]\n"
        "                       adds an entry, or updates the entries of that Name\n"
        "  enable NAME          enables the entries of that Name\n"
        "  disable NAME         disables the entries of that Name\n"
        "  remove NAME          removes the entries of that Name\n"
        "  where                the launch file that would be edited, and why\n"
        "  repair               writes what can be read of a damaged launch file, keeping the "
        "damaged file as a copy\n"
        "  history              the kept earlier versions of the launch file, newest first, "
        "numbered from 1\n"
        "  diff [N]             what differs between version N and the launch file; without "
        "N, the version this program last saved\n"
        "  restore N            writes version N back as it was, keeping the present file in "
        "the history\n\n"
        "Exit codes: 0 done, 1 usage, 2 the launch file is damaged or cannot be read, "
        "3 the write failed, 4 no entry with that Name, 5 no launch folder of that simulator, 6 no "
        "version of that number."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption dllOption(QStringLiteral("d"),
        QCoreApplication::translate("cli", "Edit dll.xml instead of exe.xml."));
    const QCommandLineOption simOption(QStringLiteral("sim"),
        QCoreApplication::translate("cli",
            "The simulator whose launch file to edit: 2020 or 2024. Without it the first "
            "launch file found decides, as in the window."),
        QCoreApplication::translate("cli", "year"));
    const QCommandLineOption fileOption(QStringLiteral("file"),
        QCoreApplication::translate("cli", "Edit this launch file instead of the simulator's."),
        QCoreApplication::translate("cli", "path"));
    const QCommandLineOption jsonOption(QStringLiteral("json"),
        QCoreApplication::translate(
            "cli", "list, history: print the entries or versions as a JSON array."));
    const QCommandLineOption nameOption(QStringLiteral("name"),
        QCoreApplication::translate("cli", "add: the entry's Name."),
        QCoreApplication::translate("cli", "name"));
    const QCommandLineOption pathOption(QStringLiteral("path"),
        QCoreApplication::translate(
            "cli", "add: the entry's Path, the add-on's program or library."),
        QCoreApplication::translate("cli", "path"));
    const QCommandLineOption argsOption(QStringLiteral("args"),
        QCoreApplication::translate("cli", "add: the entry's CommandLine (exe.xml only)."),
        QCoreApplication::translate("cli", "text"));
    const QCommandLineOption disabledOption(QStringLiteral("disabled"),
        QCoreApplication::translate("cli", "add: the entry starts disabled."));
    const QCommandLineOption newConsoleOption(QStringLiteral("new-console"),
        QCoreApplication::translate(
            "cli", "add: the program gets a console window of its own (exe.xml only)."));
    const QCommandLineOption manualLoadOption(QStringLiteral("manual-load"),
        QCoreApplication::translate("cli", "add: the simulator does not start the entry itself."));
    for (const QCommandLineOption &option :
        { dllOption, simOption, fileOption, jsonOption, nameOption, pathOption, argsOption,
            disabledOption, newConsoleOption, manualLoadOption })
        parser.addOption(option);
    parser.addPositionalArgument(QStringLiteral("command"),
        QCoreApplication::translate(
            "cli", "list, add, enable, disable, remove, where, repair, history, diff or restore."),
        QCoreApplication::translate("cli", "command [NAME|N]"));
    parsed.helpText = parser.helpText();

    const auto usageError = [&](const QString &error) {
        parsed.outcome = ParsedCommandLine::Outcome::UsageError;
        parsed.error = error;
        return parsed;
    };
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(helpOption)) {
        parsed.outcome = ParsedCommandLine::Outcome::Help;
        return parsed;
    }
    if (parser.isSet(versionOption)) {
        parsed.outcome = ParsedCommandLine::Outcome::Version;
        return parsed;
    }

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usageError(QCoreApplication::translate("cli", "No command given."));
    const QString commandName = positional.takeFirst();
    const CommandName *found = nullptr;
    for (const CommandName &command : Commands) {
        if (commandName == QLatin1String(command.name))
            found = &command;
    }
    if (!found)
        return usageError(
            QCoreApplication::translate("cli", "Unknown command \"%1\".").arg(commandName));
    Request &request = parsed.request;
    request.command = found->command;
    request.programName = QFileInfo(arguments.value(0)).completeBaseName();

    // Each option belongs to the commands it names; one given to another command is a mistake
    // the user should hear of, not something to ignore.
    std::vector<std::pair<const QCommandLineOption *, bool>> allowed = {
        { &jsonOption, request.command == Command::List || request.command == Command::History },
        { &nameOption, request.command == Command::Add },
        { &pathOption, request.command == Command::Add },
        { &argsOption, request.command == Command::Add },
        { &disabledOption, request.command == Command::Add },
        { &newConsoleOption, request.command == Command::Add },
        { &manualLoadOption, request.command == Command::Add },
    };
    for (const auto &[option, allowedHere] : allowed) {
        if (!allowedHere && parser.isSet(*option))
            return usageError(QCoreApplication::translate(
                "cli", "The option --%1 does not go with the command %2.")
                                  .arg(option->names().constFirst(), commandName));
    }

    const bool takesName = request.command == Command::Enable || request.command == Command::Disable
        || request.command == Command::Remove;
    if (takesName) {
        if (positional.size() != 1)
            return usageError(QCoreApplication::translate("cli", "The command %1 takes one Name.")
                                  .arg(commandName));
        request.name = positional.takeFirst();
        if (request.name.isEmpty())
            return usageError(QCoreApplication::translate("cli", "The Name must not be empty."));
    } else if (request.command == Command::Diff || request.command == Command::Restore) {
        const bool optional = request.command == Command::Diff;
        if (positional.size() > 1 || (!optional && positional.isEmpty()))
            return usageError(optional ? QCoreApplication::translate(
                                  "cli", "The command diff takes at most one version number.")
                                       : QCoreApplication::translate(
                                           "cli", "The command restore takes one version number."));
        if (!positional.isEmpty()) {
            bool number = false;
            request.version = positional.constFirst().toInt(&number);
            if (!number || request.version < 1)
                return usageError(QCoreApplication::translate(
                    "cli", "\"%1\" is no version number: history numbers them from 1.")
                                      .arg(positional.constFirst()));
        }
    } else if (!positional.isEmpty()) {
        return usageError(QCoreApplication::translate("cli", "Unexpected argument \"%1\".")
                              .arg(positional.constFirst()));
    }

    request.file = parser.value(fileOption);
    if (parser.isSet(fileOption) && request.file.isEmpty())
        return usageError(QCoreApplication::translate("cli", "The option --file needs a path."));
    // A file named dll.xml holds libraries whatever the options say.
    const bool dll = parser.isSet(dllOption)
        || QFileInfo(request.file).fileName().compare(QLatin1String("dll.xml"), Qt::CaseInsensitive)
            == 0;
    request.mode = dll ? LaunchMode::Dll : LaunchMode::Exe;
    request.json = parser.isSet(jsonOption);
    if (parser.isSet(dllOption))
        request.selectors << QStringLiteral("-d");

    if (parser.isSet(simOption)) {
        const QString year = parser.value(simOption);
        if (year == QLatin1String("2020"))
            request.simulator = startup::Simulator::Fs2020;
        else if (year == QLatin1String("2024"))
            request.simulator = startup::Simulator::Fs2024;
        else if (year == QLatin1String("all"))
            request.allSimulators = true;
        else
            return usageError(QCoreApplication::translate(
                "cli", "The option --sim takes 2020, 2024 or all, not \"%1\".")
                                  .arg(year));
        // A file named directly is no simulator's choice: the option would be ignored.
        if (!request.file.isEmpty())
            return usageError(QCoreApplication::translate("cli",
                "The options --sim and --file do not go together: --file names the launch file "
                "itself."));
        request.selectors << QStringLiteral("--sim") << year;
    }
    if (!request.file.isEmpty())
        request.selectors << QStringLiteral("--file") << QFileInfo(request.file).absoluteFilePath();

    if (request.command == Command::Add) {
        addonentries::Settings &settings = request.settings;
        settings.set(launchformat::Name, parser.value(nameOption));
        settings.set(launchformat::Path, parser.value(pathOption));
        if (settings.name().isEmpty())
            return usageError(
                QCoreApplication::translate("cli", "The command add needs --name with a Name."));
        if (settings.value(launchformat::Path).isEmpty())
            return usageError(
                QCoreApplication::translate("cli", "The command add needs --path with a Path."));
        if (dll && (parser.isSet(argsOption) || parser.isSet(newConsoleOption)))
            return usageError(QCoreApplication::translate("cli",
                "The options --args and --new-console are for exe.xml only: dll.xml entries "
                "have no CommandLine and no NewConsole."));
        settings.set(launchformat::CommandLine, parser.value(argsOption));
        settings.setBoolean(launchformat::Disabled, parser.isSet(disabledOption));
        settings.setBoolean(launchformat::NewConsole, parser.isSet(newConsoleOption));
        settings.setBoolean(launchformat::ManualLoad, parser.isSet(manualLoadOption));
        request.name = settings.name();
    }
    parsed.outcome = ParsedCommandLine::Outcome::Run;
    return parsed;
}

} // namespace cli
