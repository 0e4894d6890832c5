/*
 * Turns the words of a command line into a checked request, or into help, a version request or a
 * usage error, without opening a launch file. Two constant tables drive it: one maps command words
 * to commands, the other lists the options and the command each may be bound to. The entry point
 * registers the options, parses, picks the command, then fills the request step by step and
 * returns at the first thing wrong. Later steps rely on earlier ones: the command decides which
 * options and further words are accepted, and the file name helps decide between exe.xml and
 * dll.xml rules.
 */
#include "commandline.h"

#include "launchfilewriter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <iterator>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#endif

namespace cli {

namespace {

struct CommandName
{
    const char *name;
    Command command;
};

// The words parseCommandLine compares with the first positional argument. A command without a row
// here is reported as unknown, whatever the help says.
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

// Identifies a row of Options. Rows are found by searching for the value, so the order here need
// not match the table, but each value needs a row: the search in parseCommandLine has no end of
// its own.
enum class Option {
    Dll,
    Sim,
    File,
    Json,
    Name,
    Path,
    Args,
    Enabled,
    Disabled,
    NewConsole,
    ManualLoad,
    MatchPath,
};

// Every option of the program: its name, the name of its value (none for a switch), what --help
// says of it, and the one command it belongs to (none: every command).
struct OptionRow
{
    Option option;
    const char *name;
    const char *valueName;
    const char *description;
    std::optional<Command> only;
};

// The texts are only marked for translation here, because the table holds plain pointers; tr()
// looks them up later, when addOptions builds the help. An empty last field leaves the option open
// to every command.
const OptionRow Options[] = {
    { Option::Dll, "d", nullptr, QT_TRANSLATE_NOOP("cli", "Edit dll.xml instead of exe.xml."), {} },
    { Option::Sim, "sim", QT_TRANSLATE_NOOP("cli", "year"),
        QT_TRANSLATE_NOOP("cli",
            "The simulator whose launch file to edit: 2020, 2024, or all for every launch "
            "folder that exists. Without it the first launch file found decides, as in the "
            "window."),
        {} },
    { Option::File, "file", QT_TRANSLATE_NOOP("cli", "path"),
        QT_TRANSLATE_NOOP("cli", "Edit this launch file instead of the simulator's."), {} },
    { Option::Json, "json", nullptr,
        QT_TRANSLATE_NOOP("cli", "Print the result as JSON: the entries, or what was done."), {} },
    { Option::Name, "name", QT_TRANSLATE_NOOP("cli", "name"),
        QT_TRANSLATE_NOOP("cli", "add: the entry's Name."), Command::Add },
    { Option::Path, "path", QT_TRANSLATE_NOOP("cli", "path"),
        QT_TRANSLATE_NOOP("cli", "add: the entry's Path, the add-on's program or library."),
        Command::Add },
    { Option::Args, "args", QT_TRANSLATE_NOOP("cli", "text"),
        QT_TRANSLATE_NOOP("cli",
            "add: the entry's CommandLine (exe.xml only); --args \"\" clears it. Without it an "
            "entry that is there keeps its own."),
        Command::Add },
    { Option::Enabled, "enabled", nullptr,
        QT_TRANSLATE_NOOP("cli",
            "add: the entry is enabled. Without --enabled or --disabled a new entry is enabled "
            "and one that is there keeps its state."),
        Command::Add },
    { Option::Disabled, "disabled", nullptr,
        QT_TRANSLATE_NOOP("cli", "add: the entry is disabled."), Command::Add },
    { Option::NewConsole, "new-console", nullptr,
        QT_TRANSLATE_NOOP(
            "cli", "add: the program gets a console window of its own (exe.xml only)."),
        Command::Add },
    { Option::ManualLoad, "manual-load", nullptr,
        QT_TRANSLATE_NOOP("cli", "add: the simulator does not start the entry itself."),
        Command::Add },
    { Option::MatchPath, "match-path", nullptr,
        QT_TRANSLATE_NOOP("cli",
            "add: an entry whose Path names the same file is the same entry: it is updated and "
            "takes the new Name."),
        Command::Add },
};

// The context "cli" has to be the same as in the QT_TRANSLATE_NOOP marks of Options, or their
// translations are not found. Without a translation the English text comes back.
QString tr(const char *text)
{
    return QCoreApplication::translate("cli", text);
}

// The program's options as a parser knows them, in the order of Options.
struct ProgramOptions
{
    QCommandLineOption help;
    QCommandLineOption version;
    // Entry i belongs to row i of Options; parseCommandLine finds the row's index and uses it
    // here.
    std::vector<QCommandLineOption> options;
};

// Adds the program's options to parser. described: with the texts that --help shows, the only place
// they appear; a parse alone needs only the names and which ones take a value.
ProgramOptions addOptions(QCommandLineParser &parser, bool described)
{
    if (described) {
        // The command list and the exit codes are written out by hand, not made from Commands, so
        // a new command has to be added in both places.
        parser.setApplicationDescription(tr(
            "Lists and changes the add-on entries of the simulator's launch file (exe.xml, or "
            "dll.xml with -d) without a window.\n\n"
            "Commands:\n"
            "  list                 every entry: number, Name, enabled or disabled, Path, and "
            "whether the file is there\n"
            "  add --name NAME --path PATH [--args TEXT] [--enabled|--disabled] [--new-console] "
            "[--manual-load] [--match-path]\n"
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
            "Exit codes:\n"
            "  0  done, also when there was nothing to change\n"
            "  1  the command line is wrong\n"
            "  2  the launch file is damaged, cannot be read, or holds no launch list\n"
            "  3  the launch file could not be written or locked\n"
            "  4  no entry with that Name\n"
            "  5  no launch folder of the simulator asked for exists; nothing was written\n"
            "  6  no version of that number"));
    }
    // Initialisers in braces run from left to right, so help is registered before version, and
    // both before the rows of Options.
    ProgramOptions added { parser.addHelpOption(), parser.addVersionOption(), {} };
    added.options.reserve(std::size(Options));
    for (const OptionRow &row : Options) {
        QString valueName;
        // A value name that is not empty is what makes the parser expect a value, so a parse alone
        // needs one too, if only the untranslated word. For a switch it stays empty.
        if (row.valueName)
            valueName = described ? tr(row.valueName) : QString::fromLatin1(row.valueName);
        added.options.emplace_back(
            QString::fromLatin1(row.name), described ? tr(row.description) : QString(), valueName);
        parser.addOption(added.options.back());
    }
    if (described) {
        // Serves the help's usage line only. The parser accepts positional arguments without being
        // told of them, and parseCommandLine counts them itself for each command.
        parser.addPositionalArgument(QStringLiteral("command"),
            tr("list, add, enable, disable, remove, where, repair, history, diff or restore."),
            tr("command [NAME|N]"));
    }
    return added;
}

// Why the system could not open a file of this name: its encoding is not valid text, or the name
// or one of its parts is longer than the system allows. Empty when it is fine.
QString pathProblem(const QString &path)
{
    // Qt shows bytes that are not UTF-8 as U+FFFD: the file named would be another one.
    if (path.contains(QChar::ReplacementCharacter))
        return tr("it is not valid UTF-8");
#ifdef Q_OS_WIN
    // Both limits count UTF-16 units here, the unit of QString::size(), and the path is measured
    // as it was given.
    constexpr qsizetype MaxPath = 32767;
    constexpr qsizetype MaxPart = 255;
    const qsizetype length = path.size();
    // Windows takes either slash as a separator, so both must split the path; otherwise a\b would
    // count as one long part.
    const QStringList parts = QString(path).replace(u'\\', u'/').split(u'/');
    const auto tooLong = [] { return qt_error_string(int(ERROR_FILENAME_EXCED_RANGE)); };
#else
    // PATH_MAX includes the terminating null byte, which the encoded path's size does not count.
    constexpr qsizetype MaxPath = PATH_MAX - 1;
    constexpr qsizetype MaxPart = NAME_MAX;
    // The limits apply to bytes, not characters: with UTF-8 and a NAME_MAX of 255, a name of 128
    // letters "ü" takes 256 bytes and is refused. A relative path is made absolute first, so the
    // current folder's length counts as well.
    const QByteArray encoded = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const qsizetype length = encoded.size();
    const QList<QByteArray> parts = encoded.split('/');
    const auto tooLong = [] { return qt_error_string(ENAMETOOLONG); };
#endif
    if (length > MaxPath)
        return tooLong();
    // The empty part before a leading slash has length 0 and passes.
    for (const auto &part : parts) {
        if (part.size() > MaxPart)
            return tooLong();
    }
    return {};
}

} // namespace

// Only the first mistake is reported, so the order of the checks decides which message the user
// sees. The line goes through the parser's parse() and not process(), which would print and end
// the program itself; here the caller gets the outcome and acts on it.
ParsedCommandLine parseCommandLine(const QStringList &arguments)
{
    ParsedCommandLine parsed;
    QCommandLineParser parser;
    const ProgramOptions programOptions = addOptions(parser, false);
    const QCommandLineOption &helpOption = programOptions.help;
    const QCommandLineOption &versionOption = programOptions.version;
    const std::vector<QCommandLineOption> &options = programOptions.options;
    // Finds the parser's option by its row: the index in Options is also the index in options,
    // because addOptions fills the vector in table order.
    const auto option = [&](Option which) -> const QCommandLineOption & {
        size_t at = 0;
        while (Options[at].option != which)
            ++at;
        return options.at(at);
    };
    const auto isSet = [&](Option which) { return parser.isSet(option(which)); };
    // An option that was not given reads as an empty string, and so does one given with an empty
    // value; only isSet tells --args "" from no --args. Of a repeated option the last value
    // counts.
    const auto value = [&](Option which) { return parser.value(option(which)); };

    // Returns a copy of parsed as filled so far, so the request of a usage error may be half
    // complete. It searches the raw words for --json because an error can come before request.json
    // is set, even from the parse itself.
    const auto usageError = [&](const QString &error) {
        parsed.outcome = ParsedCommandLine::Outcome::UsageError;
        parsed.error = error;
        // A script that asked for JSON reads a document even when the rest of the line is wrong.
        parsed.request.json = arguments.mid(1).contains(QStringLiteral("--json"));
        return parsed;
    };
    // Fails on an unknown option or one whose value is missing, before any command is looked at.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Help and version come before the command is required, so --help alone is a valid line. Given
    // together, help wins.
    if (parser.isSet(helpOption)) {
        parsed.outcome = ParsedCommandLine::Outcome::Help;
        // The texts only for the help, laid out only when asked for.
        QCommandLineParser described;
        // The returned options are not needed: the second parser keeps its own copies and parses
        // nothing.
        addOptions(described, true);
        parsed.helpText = described.helpText();
        return parsed;
    }
    if (parser.isSet(versionOption)) {
        parsed.outcome = ParsedCommandLine::Outcome::Version;
        return parsed;
    }

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usageError(tr("No command given."));
    // Taking the command off the list leaves only its own arguments: "enable Foo" leaves "Foo".
    const QString commandName = positional.takeFirst();
    const CommandName *found = nullptr;
    // The comparison is exact, so "List" is unknown.
    for (const CommandName &command : Commands) {
        if (commandName == QLatin1String(command.name))
            found = &command;
    }
    if (!found)
        return usageError(tr("Unknown command \"%1\".").arg(commandName));
    Request &request = parsed.request;
    request.command = found->command;
    // Drops the folder and the last suffix only: "bin/my.tool.exe" gives "my.tool".
    request.programName = QFileInfo(arguments.value(0)).completeBaseName();

    // An option of another command is a mistake the user should hear of, not one to ignore.
    for (const OptionRow &row : Options) {
        // For example, "list --name X" ends here. Since -d belongs to no single command, the
        // message never shows it with two dashes.
        if (row.only && *row.only != request.command && isSet(row.option))
            return usageError(tr("The option --%1 does not go with the command %2.")
                                  .arg(QLatin1String(row.name), commandName));
    }

    const bool takesName = request.command == Command::Enable || request.command == Command::Disable
        || request.command == Command::Remove;
    if (takesName) {
        // An empty argument still counts as one and passes; the check for an empty Name further
        // down refuses it.
        if (positional.size() != 1)
            return usageError(tr("The command %1 takes one Name.").arg(commandName));
        request.name = positional.takeFirst();
    } else if (request.command == Command::Diff || request.command == Command::Restore) {
        // Only diff may go without a number; request.version then keeps its initial value.
        const bool optional = request.command == Command::Diff;
        if (positional.size() > 1 || (!optional && positional.isEmpty()))
            return usageError(optional ? tr("The command diff takes at most one version number.")
                                       : tr("The command restore takes one version number."));
        if (!positional.isEmpty()) {
            bool number = false;
            // "2" gives 2. "1x" and a number too large for an int leave number false, and "0"
            // fails the lower bound.
            request.version = positional.constFirst().toInt(&number);
            if (!number || request.version < 1)
                return usageError(tr("\"%1\" is no version number: history numbers them from 1.")
                                      .arg(positional.constFirst()));
        }
    } else if (!positional.isEmpty()) {
        return usageError(tr("Unexpected argument \"%1\".").arg(positional.constFirst()));
    }

    request.file = value(Option::File);
    // Without this, --file "" would look like no --file at all, and the simulator's own launch
    // file would be chosen instead.
    if (isSet(Option::File) && request.file.isEmpty())
        return usageError(tr("The option --file needs a path."));
    if (!request.file.isEmpty()) {
        const QString problem = pathProblem(request.file);
        if (!problem.isEmpty())
            return usageError(tr("The path given to --file cannot name a file: %1.").arg(problem));
    }
    // A file named dll.xml holds libraries whatever the options say.
    const bool dll = isSet(Option::Dll)
        || QFileInfo(request.file).fileName().compare(QLatin1String("dll.xml"), Qt::CaseInsensitive)
            == 0;
    // Either -d or the name is enough, and the name counts in any case: --file DLL.XML gives Dll,
    // while --file other.xml gives Exe unless -d is there.
    request.mode = dll ? LaunchMode::Dll : LaunchMode::Exe;
    request.json = isSet(Option::Json);
    // The selectors gather the options that chose the launch file, in command line form. A mode
    // that follows from the file's name alone adds no -d.
    if (isSet(Option::Dll))
        request.selectors << QStringLiteral("-d");

    // The year is checked before the combinations, so a wrong year is reported even if --file is
    // given too. With "all", request.simulator is left as it was and allSimulators carries the
    // choice.
    if (isSet(Option::Sim)) {
        const QString year = value(Option::Sim);
        if (year == QLatin1String("2020"))
            request.simulator = startup::Simulator::Fs2020;
        else if (year == QLatin1String("2024"))
            request.simulator = startup::Simulator::Fs2024;
        else if (year == QLatin1String("all"))
            request.allSimulators = true;
        else
            return usageError(
                tr("The option --sim takes 2020, 2024 or all, not \"%1\".").arg(year));
        // Version numbers count in one file's history: the same number is another version, of
        // another day, in each file, so putting "version N" back everywhere would be a guess.
        if (request.allSimulators && request.command == Command::Restore)
            return usageError(tr("The command restore puts back a version of one launch file: "
                                 "name its simulator with --sim 2020 or --sim 2024."));
        // A file named directly is no simulator's choice: the option would be ignored.
        if (!request.file.isEmpty())
            return usageError(tr("The options --sim and --file do not go together: --file names "
                                 "the launch file itself."));
        request.selectors << QStringLiteral("--sim") << year;
    }
    // Made absolute so that the selector names the same file from another current folder;
    // request.file itself stays as typed.
    if (!request.file.isEmpty())
        request.selectors << QStringLiteral("--file") << QFileInfo(request.file).absoluteFilePath();

    if (request.command == Command::Add) {
        addonentries::Settings &settings = request.settings;
        // An empty value covers both a missing option and one given as "".
        if (value(Option::Name).isEmpty())
            return usageError(tr("The command add needs --name with a Name."));
        if (value(Option::Path).isEmpty())
            return usageError(tr("The command add needs --path with a Path."));
        // This tests dll and not -d, so a --file named dll.xml refuses these options as well.
        if (dll && (isSet(Option::Args) || isSet(Option::NewConsole)))
            return usageError(tr("The options --args and --new-console are for exe.xml only: "
                                 "dll.xml entries have no CommandLine and no NewConsole."));
        if (isSet(Option::Enabled) && isSet(Option::Disabled))
            return usageError(tr("The options --enabled and --disabled do not go together."));
        settings.set(launchformat::Name, value(Option::Name));
        settings.set(launchformat::Path, value(Option::Path));
        // Only what is given: an entry that is there keeps the rest as its user left it.
        if (isSet(Option::Args))
            settings.set(launchformat::CommandLine, value(Option::Args));
        // With --enabled the setting Disabled becomes false, with --disabled true. With neither it
        // is not set at all, which is different from false.
        if (isSet(Option::Enabled) || isSet(Option::Disabled))
            settings.setBoolean(launchformat::Disabled, isSet(Option::Disabled));
        // This switch and --manual-load can only turn a setting on; leaving one out does not turn
        // it off.
        if (isSet(Option::NewConsole))
            settings.setBoolean(launchformat::NewConsole, true);
        if (isSet(Option::ManualLoad))
            settings.setBoolean(launchformat::ManualLoad, true);
        request.matchPath = isSet(Option::MatchPath);
        // Puts add's Name where the other commands have theirs, so the check of characters below
        // covers it too.
        request.name = settings.name();
    }
    if (takesName && request.name.isEmpty())
        return usageError(tr("The Name must not be empty."));

    // What a launch file cannot hold would only fail at the save, after the read: refused first.
    const std::pair<const char *, QString> values[]
        = { { request.command == Command::Add ? "--name" : "NAME", request.name },
              { "--path", value(Option::Path) }, { "--args", value(Option::Args) } };
    // For commands other than add, --path and --args are empty here, as the check against Options
    // has already refused them.
    for (const auto &[what, text] : values) {
        if (!isCarriedByXml(text))
            return usageError(tr("%1 holds a character that a launch file cannot hold (a control "
                                 "character, say).")
                                  .arg(QLatin1String(what)));
    }
    // Reached only when every check has passed, so Run is the outcome that stands for a complete
    // request.
    parsed.outcome = ParsedCommandLine::Outcome::Run;
    return parsed;
}

} // namespace cli
