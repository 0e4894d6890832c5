/*
 * Drives the command layer in two ways: most tests call cli::run() in this process through
 * runCli(), the last ones and the kill test start the built program with QProcess. init() gives
 * each test row a new registry, a new system and a new temporary folder, so rows share no files. A
 * test writes a launch file, puts its path into the arguments with withFile(), runs, and compares
 * exit code, both output streams and the bytes on disk. contents() taken before and after a run
 * shows that nothing else was touched. Tests that set Shell Folders ask the registry for another
 * system afterwards.
 */
#include "commands.h"
#include "environmentguard.h"
#include "filehistory.h"
#include "launchfilelock.h"
#include "programinfo.h"
#include "system.h"
#include "testfiles.h"
#include "testregistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTranslator>
#include <QtTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

// The console program's commands over small launch files: the bytes each one writes, that a
// command which changes nothing writes nothing at all, each error with its exit code, the lock
// between two runs, and the program itself started as a process.

namespace {

// A launch file in the written layout: the lines joined with CR LF, ending with an empty line.
QByteArray layout(std::initializer_list<const char *> lines)
{
    QByteArray bytes;
    for (const char *line : lines)
        bytes += QByteArray(line) + "\r\n";
    // layout({ "a", "b" }) gives "a\r\nb\r\n\r\n". The last two bytes are the empty line at the
    // end, so layout(...).chopped(2) yields whole lines to which more lines can be appended;
    // several expected files below are built that way.
    return bytes + "\r\n";
}

// A launch file the console program creates: a declaration, then the written layout.
QByteArray created(std::initializer_list<const char *> lines)
{
    // Only a file the program creates starts with the declaration. Base has none, and the expected
    // results of changes to Base have none either: a change to an existing file does not add one.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + layout(lines);
}

#define HEADER(filename)                                                                           \
    "<SimBase.Document Type=\"Launch\" version=\"1,0\">", "  <Descr>Launch</Descr>",               \
        "  <Filename>" filename "</Filename>", "  <Disabled>False</Disabled>",                     \
        "  <Launch.ManualLoad>False</Launch.ManualLoad>"
#define FOOTER "</SimBase.Document>"

#define ALPHA                                                                                      \
    "  <Launch.Addon>", "    <Disabled>False</Disabled>", "    <ManualLoad>False</ManualLoad>",    \
        "    <Name>Alpha</Name>", "    <Path>C:\\Alpha\\alpha.exe</Path>", "    <CommandLine/>",   \
        "    <NewConsole>False</NewConsole>", "  </Launch.Addon>"
// Disabled, and without a CommandLine.
#define BETA                                                                                       \
    "  <Launch.Addon>", "    <Disabled>True</Disabled>", "    <ManualLoad>False</ManualLoad>",     \
        "    <Name>Beta</Name>", "    <Path>C:\\Beta\\beta.exe</Path>",                            \
        "    <NewConsole>True</NewConsole>", "  </Launch.Addon>"

// Entry 1 is Alpha, enabled and with an empty CommandLine; entry 2 is Beta, disabled and without
// one. Damaged is cut from this constant further down. Constants of one file are initialised in
// the order in which they stand, so Base has to stay above it.
const QByteArray Base = layout({ HEADER("exe.xml"), ALPHA, BETA, FOOTER });

// An entry as other programs write it: a declaration, tabs, LF only, and the booleans in other
// letter cases.
const QByteArray Handwritten = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                               "<SimBase.Document Type=\"Launch\" version=\"1,0\">\n"
                               "\t<Descr>Launch</Descr>\n"
                               "\t<Filename>exe.xml</Filename>\n"
                               "\t<Disabled>False</Disabled>\n"
                               "\t<Launch.ManualLoad>False</Launch.ManualLoad>\n"
                               "\t<Launch.Addon>\n"
                               "\t\t<Disabled>false</Disabled>\n"
                               "\t\t<ManualLoad>FALSE</ManualLoad>\n"
                               "\t\t<Name>Alpha</Name>\n"
                               "\t\t<Path>C:\\Alpha\\alpha.exe</Path>\n"
                               "\t\t<CommandLine></CommandLine>\n"
                               "\t\t<NewConsole>false</NewConsole>\n"
                               "\t</Launch.Addon>\n"
                               "</SimBase.Document>\n";

// An entry of dll.xml has four elements and neither CommandLine nor NewConsole. The row that adds
// to this file with -d expects the new entry to have the same four.
const QByteArray DllBase
    = layout({ HEADER("dll.xml"), "  <Launch.Addon>", "    <Disabled>False</Disabled>",
        "    <ManualLoad>False</ManualLoad>", "    <Name>Gauge</Name>",
        "    <Path>C:\\Gauge\\gauge.dll</Path>", "  </Launch.Addon>", FOOTER });

// The bytes without the first occurrence of the part.
QByteArray withoutFirst(QByteArray bytes, const QByteArray &part)
{
    // The array is taken by value, so the caller's copy stays whole. When the part does not occur
    // the bytes come back as they were. For Damaged this would mean a sound file, so the part
    // passed there must match the layout of Base exactly, line end included.
    const qsizetype at = bytes.indexOf(part);
    return at < 0 ? bytes : bytes.remove(at, part.size());
}

// Base with Alpha's end tag missing: damaged from line 6 on, where Alpha's entry starts.
const QByteArray Damaged = withoutFirst(Base, "  </Launch.Addon>\r\n");

// Marks a file that is not there; it is never written to disk. An empty QByteArray could not serve
// as the mark, since it compares equal to the empty file that has rows of its own.
const QByteArray Missing = "<no file>";
// Stands in an "after" column for the bytes the file had before the run. The test functions
// compare with this mark first and look at the file's real bytes only then.
const QByteArray Unchanged = "<unchanged>";

// Replaces "%FILE%" in the arguments by the launch file's path.
QStringList withFile(const QStringList &arguments, const QString &file)
{
    // cli::run() gets the whole command line, so the program's name comes first;
    // programExitCodes() cuts it off again for QProcess. The mark is replaced inside longer words
    // too: "%FILE%.missing/exe.xml" becomes a path below a folder that does not exist. Arguments
    // that already hold the real path pass through unchanged.
    QStringList replaced { QStringLiteral("trelvane-cli") };
    for (const QString &argument : arguments)
        replaced << QString(argument).replace(QLatin1String("%FILE%"), file);
    return replaced;
}

// Every file below a folder with its bytes, to show that a run left a folder as it was. The lock
// files of the data folder are left out: a run that changes nothing still took the lock, and its
// file stays for the next run.
QMap<QString, QByteArray> contents(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files are listed as well, so a temporary file whose name starts with a dot is
    // noticed. Folders are not recorded: a new empty folder does not change the result, which is
    // why tests that expect no data folder ask for it separately.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The key is relative to the folder searched. The locks are therefore left out only when
        // that folder is m_dir, whose data folder is named "data"; for a snapshot of drive C: the
        // condition leaves out nothing the tests put there.
        const QString relative = QDir(folder).relativeFilePath(path);
        if (!relative.startsWith(QLatin1String("data/locks/")))
            files.insert(relative, readBytes(path));
    }
    return files;
}

// A launch file of many entries, whose read and save take a while.
QByteArray manyEntries(int count)
{
    // Entries are numbered from 0, so manyEntries(3) holds Entry 0 to Entry 2, and the "Entry 1"
    // that the kill test disables exists for any count above 1. The document has no Descr,
    // Filename or Disabled of its own.
    QByteArray bytes = "<SimBase.Document Type=\"Launch\" version=\"1,0\">\r\n";
    for (int i = 0; i < count; ++i)
        bytes += "  <Launch.Addon>\r\n    <Disabled>False</Disabled>\r\n    <Name>Entry "
            + QByteArray::number(i) + "</Name>\r\n    <Path>C:\\Entries\\entry"
            + QByteArray::number(i) + ".exe</Path>\r\n  </Launch.Addon>\r\n";
    return bytes + "</SimBase.Document>\r\n";
}

// One run of the command layer in this process, with its own data folder.
struct Result
{
    // No test expects -1, so a Result that no run has filled cannot pass for a success or for a
    // known error.
    int exitCode = -1;
    QString out;
    QString err;
};

// The system is handed over by address and has to outlive the call only. Both data folders lie
// below dataFolder and are merely named here, not created: tests of reading commands check
// afterwards that dataFolder does not exist. The tests of the lock pass a timeout of their own.
Result runCli(const QStringList &arguments, const platform::System &system,
    const QString &dataFolder, int lockTimeoutMs = 2000)
{
    cli::RunContext context;
    context.system = &system;
    context.historyFolder = QDir(dataFolder).filePath(QStringLiteral("history"));
    context.lockFolder = QDir(dataFolder).filePath(QStringLiteral("locks"));
    context.lockTimeoutMs = lockTimeoutMs;
    Result result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.exitCode = cli::run(arguments, context, out, err);
    // The streams point to the strings inside result. They are flushed while both exist, so that
    // text still held by a stream is in out and err when the caller compares them.
    out.flush();
    err.flush();
    return result;
}

// The entries of the one file that list --json printed.
QJsonArray listedEntries(const QString &out)
{
    // Any number of files other than one gives an empty array, as does one file without entries. A
    // test that expects no entries must therefore check the number of files itself, as
    // listOfAFileWithoutEntries() does.
    const QJsonArray files
        = QJsonDocument::fromJson(out.toUtf8()).object().value("files").toArray();
    return files.size() == 1 ? files.at(0).toObject().value("entries").toArray() : QJsonArray();
}

#ifndef Q_OS_WIN
// A home with both simulators under Proton, each in a prefix of its own with the Shell Folders of
// Proton's user; HOME names it and no WINEPREFIX is set while the fixture lives.
struct ProtonHome
{
    // The members are built from top to bottom, and each path uses the one above it, so their
    // order matters. The canonical path resolves links in the temporary folder's name; the tests
    // compare it with paths the program prints, and these would differ if only one side were
    // resolved.
    QTemporaryDir home;
    QString path = QDir(home.path()).canonicalPath();
    QString prefix2020 = path + "/.local/share/Steam/steamapps/compatdata/1250410/pfx";
    QString prefix2024 = path + "/.local/share/Steam/steamapps/compatdata/2537590/pfx";
    QString steam2020
        = prefix2020 + "/drive_c/users/steamuser/AppData/Roaming/Microsoft Flight Simulator";
    QString steam2024
        = prefix2024 + "/drive_c/users/steamuser/AppData/Roaming/Microsoft Flight Simulator 2024";
    EnvironmentGuard guard { "WINEPREFIX", "HOME" };

    // False when the prefixes could not be made.
    bool make()
    {
        const QByteArray userReg
            = "WINE REGISTRY Version 2\n"
              ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
              "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\"
              "Shell Folders] 1797311591\n"
              "\"AppData\"=\"C:\\\\users\\\\steamuser\\\\AppData\\\\Roaming\"\n"
              "\"Local AppData\"=\"C:\\\\users\\\\steamuser\\\\AppData\\\\Local\"\n";
        // Only drive_c is made in each prefix. The launch folders are left to the test, since
        // their presence is what the search looks for. On failure the function returns before it
        // touches the environment.
        if (!home.isValid() || !QDir().mkpath(prefix2020 + "/drive_c")
            || !QDir().mkpath(prefix2024 + "/drive_c"))
            return false;
        writeBytes(prefix2020 + "/user.reg", userReg);
        writeBytes(prefix2024 + "/user.reg", userReg);
        // The registry made by init() is still alive and names its own prefix in WINEPREFIX. With
        // the variable gone, HOME leads to the two Proton prefixes. Both are set here, so a test
        // has to call make() before platform::createSystem().
        qunsetenv("WINEPREFIX");
        qputenv("HOME", QFile::encodeName(path));
        return true;
    }
};
#endif

QString cliProgram()
{
#ifdef Q_OS_WIN
    // A Windows build's programs sit side by side.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/trelvane-cli.exe");
#else
    // The build passes the program's path in TRELVANE_CLI. It has to be defined as a string
    // literal, quotes included, or QStringLiteral does not compile.
    return QStringLiteral(TRELVANE_CLI);
#endif
}

} // namespace

// Qt Test calls init() before each test function and again before each of its data rows. A slot
// whose name ends in _data only fills the table that the slot of the same name reads with QFETCH,
// so the names and types of the columns must agree between the two.
class tst_Cli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void commands_data();
    void commands();
    void changeKeepsTheReplacedVersionInTheHistory();
    void addOfAFileListedUnderAnotherName_data();
    void addOfAFileListedUnderAnotherName();
    void lockHeldByAnotherRun();
    void lockNamesItsHolderOverALongerNumber();
    void lockFileInTheWay_data();
    void lockFileInTheWay();
    void lockOfAKilledRunIsFreeAtOnce();
    void list();
    void listJson();
    void listShowsOneEntryALine();
    void simConnectSettingsAreRefused_data();
    void simConnectSettingsAreRefused();
    void changesAsJson_data();
    void changesAsJson();
    void listOfAFileWithoutEntries_data();
    void listOfAFileWithoutEntries();
    void germanMessages();
    void readerReasonsInGerman_data();
    void readerReasonsInGerman();
    void linuxPathBecomesWindowsPath();
    void where_data();
    void where();
    void fileStates_data();
    void fileStates();
    void listLooksUpFilesInThePrefixOfTheLaunchFile();
    void damagedFileIsRefused_data();
    void damagedFileIsRefused();
    void repairCommandNamesTheFileInAShell_data();
    void repairCommandNamesTheFileInAShell();
    void repair_data();
    void repair();
    void simChoosesTheFile_data();
    void simChoosesTheFile();
    void withoutASimulatorNothingIsWritten_data();
    void withoutASimulatorNothingIsWritten();
    void everySimulator_data();
    void everySimulator();
    void everySimulatorInBothProtonPrefixes();
    void germanRepairMessages();
    void versions_data();
    void versions();
    void historyJson();
    void historyOfEverySimulator();
    void restoreAsJson_data();
    void usageErrorAsJson_data();
    void usageErrorAsJson();
    void restoreAsJson();

    void programExitCodes_data();
    void programExitCodes();
    void concurrentAddsAreAllKept();
    void programInAShell_data();
    void programInAShell();

private:
    // The user's Shell Folders as Windows sets them: Local AppData and AppData under users/me.
    void setShellFolders();

    // Members are destroyed from the last to the first, so the system goes before the registry it
    // came from. init() keeps to the same order when it replaces them by hand.
    std::unique_ptr<TestRegistry> m_registry;
    std::unique_ptr<platform::System> m_system;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder; // the launch file's folder
    QString m_dataFolder; // the program's data folder: history and locks
};

void tst_Cli::initTestCase()
{
    // Runs once, before the first test. Qt builds the data folder of an application from this
    // name. On Windows lockOfAKilledRunIsFreeAtOnce() searches the folder this process works out
    // for the lock of the program it started, so both have to use one name.
    QCoreApplication::setApplicationName(QString::fromLatin1(applicationTitle));
}

void tst_Cli::init()
{
    // One registry at a time: each one names its prefix in WINEPREFIX while it lives.
    m_system.reset();
    // make_unique() would construct the new registry before the assignment destroyed the old one,
    // and two would exist for a moment. The reset makes sure that the old one is gone first.
    m_registry.reset();
    m_registry = std::make_unique<TestRegistry>();
    QVERIFY(m_registry->isValid());
    // Made before a test has set any registry values. Tests that call setShellFolders() do not use
    // this one for their runs but ask m_registry for another after the values and folders are in
    // place.
    m_system = m_registry->system();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The blank in the name makes a path with a space the usual case: messages, the repair command
    // and the arguments of started processes all have to cope with it.
    m_folder = m_dir->filePath(QStringLiteral("Launch Cache"));
    // Only the name is set. A run that has something to keep or to lock makes the folder itself,
    // and several tests check that it is still absent after a run that should write nothing.
    m_dataFolder = m_dir->filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(m_folder));
}

void tst_Cli::setShellFolders()
{
    // Writes the two values that lead to the launch folders but makes none of the folders: which
    // of them exist is up to each test. It is called before m_registry->system() wherever a test
    // depends on these values.
    const QString shellFolders
        = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
    m_registry->setString(platform::RootKey::CurrentUser, shellFolders, "Local AppData",
        m_registry->windowsPath("users/me/AppData/Local"));
    m_registry->setString(platform::RootKey::CurrentUser, shellFolders, "AppData",
        m_registry->windowsPath("users/me/AppData/Roaming"));
}

void tst_Cli::commands_data()
{
    QTest::addColumn<QByteArray>("before"); // the launch file, or Missing
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("after"); // the launch file's bytes, or Unchanged
    QTest::addColumn<QString>("message"); // a part of the output (exit code 0) or of the error

    const QStringList file { QStringLiteral("--file"), QStringLiteral("%FILE%") };
    // Puts the launch file's selector in front, so args({ "enable", "beta" }) becomes --file
    // %FILE% enable beta; withFile() later adds the program's name and the real path. The words
    // are read as UTF-8, which the row with an umlaut in its path needs.
    const auto args = [&](std::initializer_list<const char *> words) {
        QStringList list = file;
        for (const char *word : words)
            list << QString::fromUtf8(word);
        return list;
    };

    // add
    QTest::newRow("add appends an entry from the template")
        << Base << args({ "add", "--name", "Gamma", "--path", "C:\\Gamma\\gamma.exe" }) << 0
        << layout({ HEADER("exe.xml"), ALPHA, BETA, "  <Launch.Addon>",
               "    <Disabled>False</Disabled>", "    <ManualLoad>False</ManualLoad>",
               "    <Name>Gamma</Name>", "    <Path>C:\\Gamma\\gamma.exe</Path>",
               "    <CommandLine/>", "    <NewConsole>False</NewConsole>", "  </Launch.Addon>",
               FOOTER })
        << "Added Gamma";
    // The options are given in another order than the elements are written in: the file follows
    // the template. Special characters are escaped in the file, "-x <1>" as "-x &lt;1&gt;", while
    // the message shows the Name as typed. The umlaut is spelled as its two UTF-8 bytes; the
    // escape ends at the m, which is no hexadecimal digit.
    QTest::newRow("add with every option")
        << Base
        << args({ "add", "--name", "Gamma & Co", "--path", "C:\\Gämma\\gamma.exe", "--args",
               "-x <1>", "--disabled", "--new-console", "--manual-load" })
        << 0
        << layout({ HEADER("exe.xml"), ALPHA, BETA, "  <Launch.Addon>",
               "    <Disabled>True</Disabled>", "    <ManualLoad>True</ManualLoad>",
               "    <Name>Gamma &amp; Co</Name>", "    <Path>C:\\G\xc3\xa4mma\\gamma.exe</Path>",
               "    <CommandLine>-x &lt;1&gt;</CommandLine>", "    <NewConsole>True</NewConsole>",
               "  </Launch.Addon>", FOOTER })
        << "Added Gamma & Co";
    // Names are compared without regard to case. The message repeats what was typed, ALPHA, but
    // the file keeps Alpha: only --match-path below gives an entry found there a new Name.
    QTest::newRow("add of a Name in other letters updates the entry, whose Name keeps its case")
        << Base << args({ "add", "--name", "ALPHA", "--path", "D:\\Alpha\\alpha.exe" }) << 0
        << layout({ HEADER("exe.xml"), "  <Launch.Addon>", "    <Disabled>False</Disabled>",
               "    <ManualLoad>False</ManualLoad>", "    <Name>Alpha</Name>",
               "    <Path>D:\\Alpha\\alpha.exe</Path>", "    <CommandLine/>",
               "    <NewConsole>False</NewConsole>", "  </Launch.Addon>", BETA, FOOTER })
        << "Updated the entry ALPHA";
    // The row makes one run. Base already holds what a first run with these arguments would have
    // written, so this run is the second one.
    QTest::newRow("add run twice writes nothing the second time")
        << Base << args({ "add", "--name", "Alpha", "--path", "C:\\Alpha\\alpha.exe" }) << 0
        << Unchanged << "nothing was written";
    // An update keeps what the user chose: only the settings given change.
    QTest::newRow("add of a disabled entry keeps it disabled and its NewConsole")
        << Base << args({ "add", "--name", "Beta", "--path", "C:\\Beta\\beta.exe" }) << 0
        << Unchanged << "already has these values";
    // Beta has no CommandLine. The missing element goes to the end of the entry, after NewConsole,
    // although the template for new entries puts it before; the elements that are there are not
    // moved. Disabled stays True, as no option asks for a change.
    QTest::newRow("add gives an entry the settings given that it lacks")
        << Base << args({ "add", "--name", "Beta", "--path", "C:\\Beta\\beta.exe", "--args", "-v" })
        << 0
        << layout({ HEADER("exe.xml"), ALPHA, "  <Launch.Addon>", "    <Disabled>True</Disabled>",
               "    <ManualLoad>False</ManualLoad>", "    <Name>Beta</Name>",
               "    <Path>C:\\Beta\\beta.exe</Path>", "    <NewConsole>True</NewConsole>",
               "    <CommandLine>-v</CommandLine>", "  </Launch.Addon>", FOOTER })
        << "Updated the entry Beta";
    // Without --enabled the same command leaves Beta disabled, as the row above shows. Only the
    // one value changes, and the file is otherwise the same, down to the CommandLine that Beta
    // still lacks.
    QTest::newRow("add --enabled enables a disabled entry")
        << Base << args({ "add", "--name", "beta", "--path", "C:\\Beta\\beta.exe", "--enabled" })
        << 0
        << layout({ HEADER("exe.xml"), ALPHA, "  <Launch.Addon>", "    <Disabled>False</Disabled>",
               "    <ManualLoad>False</ManualLoad>", "    <Name>Beta</Name>",
               "    <Path>C:\\Beta\\beta.exe</Path>", "    <NewConsole>True</NewConsole>",
               "  </Launch.Addon>", FOOTER })
        << "Updated the entry beta";
    QTest::newRow("add --disabled disables an entry")
        << Base
        << args({ "add", "--name", "Alpha", "--path", "C:\\Alpha\\alpha.exe", "--disabled" }) << 0
        << layout({ HEADER("exe.xml"), "  <Launch.Addon>", "    <Disabled>True</Disabled>",
               "    <ManualLoad>False</ManualLoad>", "    <Name>Alpha</Name>",
               "    <Path>C:\\Alpha\\alpha.exe</Path>", "    <CommandLine/>",
               "    <NewConsole>False</NewConsole>", "  </Launch.Addon>", BETA, FOOTER })
        << "Updated the entry Alpha";
    // Only Alpha has a CommandLine in Base, so the replacement changes one entry. The next two
    // rows start from these bytes and differ only in whether --args is given.
    const QByteArray alphaWithArgs
        = QByteArray(Base).replace("<CommandLine/>", "<CommandLine>-x</CommandLine>");
    QTest::newRow("add without --args keeps the entry's CommandLine")
        << alphaWithArgs << args({ "add", "--name", "Alpha", "--path", "C:\\Alpha\\alpha.exe" })
        << 0 << Unchanged << "already has these values";
    // An empty argument is not the same as none: it sets the value to nothing. The element keeps
    // its two tags and only loses the text between them, so the result is
    // <CommandLine></CommandLine> and not the <CommandLine/> of Base.
    QTest::newRow("add --args \"\" clears the CommandLine")
        << alphaWithArgs
        << args({ "add", "--name", "Alpha", "--path", "C:\\Alpha\\alpha.exe", "--args", "" }) << 0
        << QByteArray(Base).replace("<CommandLine/>", "<CommandLine></CommandLine>")
        << "Updated the entry Alpha";
    // --match-path: the same file, as Windows names it, is the same entry.
    QTest::newRow("--match-path updates the entry of the same file, which takes the new Name")
        << Base
        << args({ "add", "--name", "Alpha 2", "--path", "c:/ALPHA/./bin/../alpha.exe",
               "--match-path" })
        << 0
        << layout({ HEADER("exe.xml"), "  <Launch.Addon>", "    <Disabled>False</Disabled>",
               "    <ManualLoad>False</ManualLoad>", "    <Name>Alpha 2</Name>",
               "    <Path>c:/ALPHA/./bin/../alpha.exe</Path>", "    <CommandLine/>",
               "    <NewConsole>False</NewConsole>", "  </Launch.Addon>", BETA, FOOTER })
        << "Updated the entry Alpha 2";
    // Here the folder bin is part of the path, whereas in the row above the .. after it takes it
    // away again. The two paths name different files, so a second entry is added although both end
    // in alpha.exe.
    QTest::newRow("--match-path of another file adds")
        << layout({ HEADER("exe.xml"), ALPHA, FOOTER })
        << args({ "add", "--name", "Alpha 2", "--path", "C:\\Alpha\\bin\\alpha.exe",
               "--match-path" })
        << 0
        << layout({ HEADER("exe.xml"), ALPHA, "  <Launch.Addon>", "    <Disabled>False</Disabled>",
               "    <ManualLoad>False</ManualLoad>", "    <Name>Alpha 2</Name>",
               "    <Path>C:\\Alpha\\bin\\alpha.exe</Path>", "    <CommandLine/>",
               "    <NewConsole>False</NewConsole>", "  </Launch.Addon>", FOOTER })
        << "Added Alpha 2";
    // Values decide, not bytes. Tabs, LF line ends and booleans in other letter cases are not
    // brought into the written layout by an add that has nothing to change.
    QTest::newRow("add to a file in another layout with the same values writes nothing")
        << Handwritten << args({ "add", "--name", "Alpha", "--path", "C:\\Alpha\\alpha.exe" }) << 0
        << Unchanged << "nothing was written";
    QTest::newRow("add creates a missing file")
        << Missing << args({ "add", "--name", "Gamma", "--path", "C:\\Gamma\\gamma.exe" }) << 0
        << created({ HEADER("exe.xml"), "  <Launch.Addon>", "    <Disabled>False</Disabled>",
               "    <ManualLoad>False</ManualLoad>", "    <Name>Gamma</Name>",
               "    <Path>C:\\Gamma\\gamma.exe</Path>", "    <CommandLine/>",
               "    <NewConsole>False</NewConsole>", "  </Launch.Addon>", FOOTER })
        << "Added Gamma";
    // A file of no bytes counts as no list at all. The result is the same as for a missing file in
    // the row above: declaration, header, the new entry and the end of the document.
    QTest::newRow("add to an empty file writes the default list with the entry")
        << QByteArray("") << args({ "add", "--name", "Gamma", "--path", "C:\\Gamma\\gamma.exe" })
        << 0
        << created({ HEADER("exe.xml"), "  <Launch.Addon>", "    <Disabled>False</Disabled>",
               "    <ManualLoad>False</ManualLoad>", "    <Name>Gamma</Name>",
               "    <Path>C:\\Gamma\\gamma.exe</Path>", "    <CommandLine/>",
               "    <NewConsole>False</NewConsole>", "  </Launch.Addon>", FOOTER })
        << "Added Gamma";
    // commands() looks for -d among the arguments to choose dll.xml as the file it writes and
    // checks. The new entry gets four elements only, without CommandLine and NewConsole.
    QTest::newRow("add with -d uses the dll.xml template")
        << DllBase << args({ "-d", "add", "--name", "Dial", "--path", "C:\\Dial\\dial.dll" }) << 0
        << layout({ HEADER("dll.xml"), "  <Launch.Addon>", "    <Disabled>False</Disabled>",
               "    <ManualLoad>False</ManualLoad>", "    <Name>Gauge</Name>",
               "    <Path>C:\\Gauge\\gauge.dll</Path>", "  </Launch.Addon>", "  <Launch.Addon>",
               "    <Disabled>False</Disabled>", "    <ManualLoad>False</ManualLoad>",
               "    <Name>Dial</Name>", "    <Path>C:\\Dial\\dial.dll</Path>", "  </Launch.Addon>",
               FOOTER })
        << "Added Dial";

    // enable, disable, remove
    QTest::newRow("enable") << Base << args({ "enable", "beta" }) << 0
                            << layout({ HEADER("exe.xml"), ALPHA, "  <Launch.Addon>",
                                   "    <Disabled>False</Disabled>",
                                   "    <ManualLoad>False</ManualLoad>", "    <Name>Beta</Name>",
                                   "    <Path>C:\\Beta\\beta.exe</Path>",
                                   "    <NewConsole>True</NewConsole>", "  </Launch.Addon>",
                                   FOOTER })
                            << "Enabled the entry beta";
    QTest::newRow("enable of an enabled entry writes nothing")
        << Base << args({ "enable", "Alpha" }) << 0 << Unchanged << "already enabled";
    // "false" in lower case already means enabled. Rewriting it as "False" would be a change of
    // bytes without a change of meaning, so the file is left alone.
    QTest::newRow("enable of an entry enabled in lower case writes nothing")
        << Handwritten << args({ "enable", "Alpha" }) << 0 << Unchanged << "already enabled";
    // The new value is written as "True", in the program's own spelling, while the neighbours
    // "FALSE" and "false" stay as they are. The replacement that builds the expected bytes hits
    // the entry alone, because the document's own Disabled is spelled with a capital F.
    QTest::newRow("disable keeps a file of another layout as it is but for the value")
        << Handwritten << args({ "disable", "Alpha" }) << 0
        << QByteArray(Handwritten)
               .replace("<Disabled>false</Disabled>", "<Disabled>True</Disabled>")
        << "Disabled the entry Alpha";
    // The new entry takes over the file's tabs and LF line ends, but its values and the short form
    // <CommandLine/> come from the template. The replacement puts it directly after the end tag of
    // the one entry in the file.
    QTest::newRow("add to a file in another layout writes the entry in its layout")
        << Handwritten << args({ "add", "--name", "Gamma", "--path", "C:\\Gamma\\gamma.exe" }) << 0
        << QByteArray(Handwritten)
               .replace("\t</Launch.Addon>\n",
                   "\t</Launch.Addon>\n"
                   "\t<Launch.Addon>\n"
                   "\t\t<Disabled>False</Disabled>\n"
                   "\t\t<ManualLoad>False</ManualLoad>\n"
                   "\t\t<Name>Gamma</Name>\n"
                   "\t\t<Path>C:\\Gamma\\gamma.exe</Path>\n"
                   "\t\t<CommandLine/>\n"
                   "\t\t<NewConsole>False</NewConsole>\n"
                   "\t</Launch.Addon>\n")
        << "Added Gamma";
    // The expected bytes are cut from the tab before the entry's start tag up to the end tag of
    // the root. The indentation before the entry and the line end after it therefore go too, and
    // no blank line remains.
    QTest::newRow("remove from a file in another layout takes the entry's lines")
        << Handwritten << args({ "remove", "Alpha" }) << 0
        << QByteArray(Handwritten)
               .replace(Handwritten.indexOf("\t<Launch.Addon>"),
                   Handwritten.indexOf("</SimBase.Document>")
                       - Handwritten.indexOf("\t<Launch.Addon>"),
                   "")
        << "Removed the entry Alpha";
    QTest::newRow("disable of a disabled entry writes nothing")
        << Base << args({ "disable", "BETA" }) << 0 << Unchanged << "already disabled";
    QTest::newRow("remove") << Base << args({ "remove", "Alpha" }) << 0
                            << layout({ HEADER("exe.xml"), BETA, FOOTER })
                            << "Removed the entry Alpha";
    // Alpha stands at both ends of the list, and both entries go in one run. The message gives
    // their number and the Name as typed, alpha. Beta between them keeps its bytes.
    QTest::newRow("remove takes every entry of that Name")
        << layout({ HEADER("exe.xml"), ALPHA, BETA, ALPHA, FOOTER }) << args({ "remove", "alpha" })
        << 0 << layout({ HEADER("exe.xml"), BETA, FOOTER }) << "Removed 2 entries named alpha";
    QTest::newRow("remove in dll.xml") << DllBase << args({ "-d", "remove", "Gauge" }) << 0
                                       << layout({ HEADER("dll.xml"), FOOTER }) << "Removed";

    // errors: nothing is written
    QTest::newRow("a change the file's bytes cannot take in place")
        << QByteArray(Handwritten).replace("<Path>C:\\Alpha", "<Path><!-- old -->C:\\Alpha")
        << args({ "add", "--name", "Alpha", "--path", "C:\\New\\alpha.exe" }) << 3 << Unchanged
        << "cannot be made in place";
    QTest::newRow("remove of an unknown Name")
        << Base << args({ "remove", "Gamma" }) << 4 << Unchanged << "No entry named Gamma";
    // "Alph" is the beginning of a Name in the file. A Name has to match as a whole, otherwise
    // this command would enable the wrong entry.
    QTest::newRow("enable of an unknown Name")
        << Base << args({ "enable", "Alph" }) << 4 << Unchanged << "No entry named Alph";
    // A missing file is treated as a list without entries: the error is the same as for an unknown
    // Name, with exit code 4, and the file is not created by the attempt.
    QTest::newRow("disable in a missing file")
        << Missing << args({ "disable", "Alpha" }) << 4 << Missing << "No entry named Alpha";
    QTest::newRow("remove in an empty file") << QByteArray("") << args({ "remove", "Alpha" }) << 4
                                             << Unchanged << "No entry named Alpha";
    // The file ends inside its first entry. Adding to it would mean writing over content that
    // could not be read, so the run ends with exit code 2 and leaves the bytes as they are.
    QTest::newRow("unreadable file: add")
        << QByteArray("<SimBase.Document Type=\"Launch\" version=\"1,0\">\r\n  <Launch.Addon>")
        << args({ "add", "--name", "Gamma", "--path", "C:\\Gamma\\gamma.exe" }) << 2 << Unchanged
        << "is damaged from line";
    QTest::newRow("unreadable file: list")
        << QByteArray("not xml") << args({ "list" }) << 2 << Unchanged << "exe.xml";
    // The rows from here on expect exit code 1: the command line itself is wrong. Arguments hold
    // only the --file selector in this row.
    QTest::newRow("no command") << Base << file << 1 << Unchanged << "No command given";
    QTest::newRow("unknown command")
        << Base << args({ "delete", "Alpha" }) << 1 << Unchanged << "Unknown command";
    QTest::newRow("unknown option")
        << Base << args({ "list", "--all" }) << 1 << Unchanged << "'all'";
    QTest::newRow("add without --path")
        << Base << args({ "add", "--name", "Gamma" }) << 1 << Unchanged << "--path";
    QTest::newRow("add without --name")
        << Base << args({ "add", "--path", "C:\\x.exe" }) << 1 << Unchanged << "--name";
    QTest::newRow("enable without a Name")
        << Base << args({ "enable" }) << 1 << Unchanged << "takes one Name";
    QTest::newRow("remove of two Names")
        << Base << args({ "remove", "Alpha", "Beta" }) << 1 << Unchanged << "takes one Name";
    // Each command has its own set of options. One that belongs to another command is refused by
    // name rather than passed over, so a user does not take the setting for made.
    QTest::newRow("an option of another command")
        << Base << args({ "enable", "Alpha", "--args", "-v" }) << 1 << Unchanged
        << "--args does not go with the command enable";
    QTest::newRow("--enabled with --disabled")
        << Base
        << args({ "add", "--name", "Alpha", "--path", "C:\\a.exe", "--enabled", "--disabled" }) << 1
        << Unchanged << "--enabled and --disabled do not go together";
    // What a launch file cannot hold is refused before the file is read: a damaged file shows it.
    QTest::newRow("a control character in --name")
        << Damaged << args({ "add", "--name", "Gam\x01ma", "--path", "C:\\g.exe" }) << 1
        << Unchanged << "--name holds a character that a launch file cannot hold";
    // Escape, U+001B, is a character that XML 1.0 cannot hold in any spelling, so escaping would
    // not help. The message names the option it came from.
    QTest::newRow("an escape in --args")
        << Damaged << args({ "add", "--name", "Gamma", "--path", "C:\\g.exe", "--args", "\x1b[0m" })
        << 1 << Unchanged << "--args holds a character";
    // XML 1.0 permits U+007F, but not the U+0002 after it. The damaged file would give exit code 2
    // if it were read first; exit code 1 shows that the arguments are checked before.
    QTest::newRow("a control character in --path")
        << Damaged << args({ "add", "--name", "Gamma", "--path", "C:\\g\x7f\x02.exe" }) << 1
        << Unchanged << "--path holds a character";
    QTest::newRow("a control character in the Name of remove")
        << Damaged << args({ "remove", "Al\x1fpha" }) << 1 << Unchanged << "NAME holds a character";
    // runCli() takes QStrings, which cannot carry bytes that are not UTF-8. The row uses U+FFFD,
    // the character Qt puts in place of such bytes. programInAShell() passes a real byte of this
    // kind to the started program.
    QTest::newRow("--file that is not UTF-8")
        << Base << QStringList { "--file", "exe\xef\xbf\xbd.xml", "list" } << 1 << Unchanged
        << "The path given to --file cannot name a file: it is not valid UTF-8.";
    // The name has 304 characters, more than the 255 that common file systems allow. The expected
    // text stops at the colon, as what follows is the reason and may differ between systems.
    QTest::newRow("--file with a name longer than the system allows")
        << Base << QStringList { "--file", QString(300, u'x') + ".xml", "list" } << 1 << Unchanged
        << "The path given to --file cannot name a file: ";
    // args() puts --file in front here too, so the command line breaks two rules at once. The row
    // asks for the message about the unknown year.
    QTest::newRow("--sim with a year it does not know")
        << Base << args({ "--sim", "2023", "list" }) << 1 << Unchanged
        << "The option --sim takes 2020, 2024 or all, not \"2023\".";
    QTest::newRow("--sim in the form of the window's start option")
        << Base << args({ "--sim", "-2024", "list" }) << 1 << Unchanged << "2020, 2024 or all";
    QTest::newRow("--sim without a year")
        << Base << args({ "list", "--sim" }) << 1 << Unchanged << "--sim";
    QTest::newRow("--sim with --file")
        << Base << args({ "--sim", "2024", "remove", "Alpha" }) << 1 << Unchanged
        << "The options --sim and --file do not go together";
    // restore takes a version number that belongs to one file's history, so it cannot serve
    // several files in one run. The row also carries --file, yet the message it asks for is the
    // one about restore.
    QTest::newRow("restore in every simulator's file")
        << Base << args({ "--sim", "all", "restore", "1" }) << 1 << Unchanged
        << "The command restore puts back a version of one launch file";
    QTest::newRow("repair with a Name") << Damaged << args({ "repair", "Alpha" }) << 1 << Unchanged
                                        << "Unexpected argument \"Alpha\"";
    QTest::newRow("--args for dll.xml")
        << DllBase << args({ "-d", "add", "--name", "X", "--path", "C:\\x.dll", "--args", "-v" })
        << 1 << Unchanged << "exe.xml only";
}

void tst_Cli::commands()
{
    // Reads one row, prepares the file, takes a snapshot, runs the command and then checks the
    // exit code, the two outputs and the disk in that order. A failed check leaves the function,
    // so the later ones can rely on the earlier.
    QFETCH(QByteArray, before);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, after);
    QFETCH(QString, message);

    const bool dll = arguments.contains(QLatin1String("-d"));
    const QString path = QDir(m_folder).filePath(dll ? "dll.xml" : "exe.xml");
    // For a row marked Missing nothing is written, and the folder stays empty until the run.
    if (before != Missing)
        writeBytes(path, before);
    // Taken after the launch file is in place and before the run, so the file itself belongs to
    // the state that must not change.
    const QMap<QString, QByteArray> folderBefore = contents(m_dir->path());

    const Result result = runCli(withFile(arguments, path), *m_system, m_dataFolder);
    QCOMPARE(result.exitCode, exitCode);
    // The two outputs exclude each other: a success says nothing on standard error and a failure
    // nothing on standard output. The message is looked for in the one that has to speak, and the
    // other has to be empty.
    if (exitCode == 0) {
        QVERIFY2(result.out.contains(message), qPrintable(result.out));
        QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
    } else {
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QVERIFY2(result.out.isEmpty(), qPrintable(result.out));
    }
    if (after == Unchanged || after == Missing) {
        // Not a byte written anywhere: no backup, no history, no temporary file.
        QCOMPARE(contents(m_dir->path()), folderBefore);
        // The snapshot cannot tell by itself that a row's marks make sense. Here a file marked
        // Missing must still be absent, and one marked Unchanged must be there.
        QCOMPARE(QFileInfo::exists(path), after != Missing);
    } else {
        QCOMPARE(readBytes(path), after);
        QVERIFY(!QFileInfo::exists(QDir(m_folder).filePath(dll ? "dll.bak" : "exe.bak")));
        // One file is left in the launch folder, the launch file. A temporary file from the save
        // would be counted too, hidden or not. The replaced version is kept in the data folder
        // instead.
        QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

void tst_Cli::changeKeepsTheReplacedVersionInTheHistory()
{
    const QString path = QDir(m_folder).filePath("exe.xml");
    writeBytes(path, Base);
    const Result result
        = runCli(withFile({ "--file", path, "remove", "Beta" }, path), *m_system, m_dataFolder);
    QCOMPARE(result.exitCode, 0);
    // A history object of the test's own reads the folder the run used, so the check does not
    // depend on anything the command printed. Versions are looked up by the path of the launch
    // file.
    const QStringList versions = FileHistory(QDir(m_dataFolder).filePath("history")).versions(path);
    // One change leaves one replaced version. The copy of what the program itself wrote is not
    // counted here; versions() below reads that one through lastWritten().
    QCOMPARE(versions.size(), 1);
    QCOMPARE(readBytes(versions.first()), Base);
}

void tst_Cli::addOfAFileListedUnderAnotherName_data()
{
    // Base lists Alpha (C:\Alpha\alpha.exe) and Beta; an add of Alpha's file under another Name.
    QTest::addColumn<QString>("path");
    // Whether --match-path is given. The same paths lead to a warning and a second entry without
    // it, and to an update without a warning with it.
    QTest::addColumn<bool>("matchPath");
    QTest::addColumn<QStringList>("names"); // the entries' Names afterwards
    QTest::addColumn<QString>("warning"); // standard error; empty: none

    // The whole text is compared, not a part of it. %PATH% is filled with the path as typed on the
    // command line, even where the entry spells the same file differently.
    const QString twice = QStringLiteral(
        "Warning: the entry Alpha in %FILE% starts the same file (%PATH%): the simulator will "
        "start the program twice. --match-path makes add update that entry instead.\n");
    // Without --match-path the warning does not stop the command: the entry is added at the end
    // and the exit code is 0.
    QTest::newRow("the same letters")
        << "C:\\Alpha\\alpha.exe" << false << QStringList { "Alpha", "Beta", "Alpha Two" } << twice;
    QTest::newRow("other letter case and slashes")
        << "c:/alpha/ALPHA.EXE" << false << QStringList { "Alpha", "Beta", "Alpha Two" } << twice;
    QTest::newRow("a . and a .. on the way")
        << "C:\\Alpha\\.\\bin\\..\\alpha.exe" << false
        << QStringList { "Alpha", "Beta", "Alpha Two" } << twice;
    // bin is a real step in this path, so it names another file and nothing is said. The third row
    // above has the same folder followed by .., which cancels it.
    QTest::newRow("another file: no warning") << "C:\\Alpha\\bin\\alpha.exe" << false
                                              << QStringList { "Alpha", "Beta", "Alpha Two" } << "";
    QTest::newRow("a .. above the drive's root stays at the root")
        << "C:\\..\\Alpha\\alpha.exe" << false << QStringList { "Alpha", "Beta", "Alpha Two" }
        << twice;
    // The entry keeps its place at the head of the list and changes its Name, so there are still
    // two entries. Its file is the same for Windows, as neither letter case nor the kind of slash
    // counts.
    QTest::newRow("--match-path: the entry takes the new Name")
        << "c:/alpha/ALPHA.EXE" << true << QStringList { "Alpha Two", "Beta" } << "";
    QTest::newRow("--match-path, another file")
        << "D:\\Alpha\\alpha.exe" << true << QStringList { "Alpha", "Beta", "Alpha Two" } << "";
}

void tst_Cli::addOfAFileListedUnderAnotherName()
{
    QFETCH(QString, path);
    QFETCH(bool, matchPath);
    QFETCH(QStringList, names);
    QFETCH(QString, warning);

    const QString file = QDir(m_folder).filePath("exe.xml");
    writeBytes(file, Base);
    QStringList arguments { "trelvane-cli", "--file", file, "add", "--name", "Alpha Two", "--path",
        path };
    if (matchPath)
        arguments << "--match-path";
    const Result result = runCli(arguments, *m_system, m_dataFolder);
    QCOMPARE(result.exitCode, 0);
    // An exact comparison: a row with an empty warning demands that standard error stays silent.
    // The file is named with the system's own separators, the program's path is left as typed.
    QCOMPARE(result.err,
        QString(warning)
            .replace(QLatin1String("%FILE%"), QDir::toNativeSeparators(file))
            .replace(QLatin1String("%PATH%"), path));
    const Result listed
        = runCli({ "trelvane-cli", "--file", file, "list" }, *m_system, m_dataFolder);
    // The Names are read back through the program's own list command. A line such as
    // "1\tAlpha\tenabled\t..." is split at its tabs and field 1, counted from 0, is taken. The
    // order of the entries is compared along with their Names.
    QStringList listedNames;
    for (const QString &line : listed.out.split(u'\n', Qt::SkipEmptyParts))
        listedNames << line.section(u'\t', 1, 1);
    QCOMPARE(listedNames, names);
}

void tst_Cli::lockHeldByAnotherRun()
{
    const QString path = QDir(m_folder).filePath("exe.xml");
    writeBytes(path, Base);
    const QString lockFolder = QDir(m_dataFolder).filePath("locks");
    // The lock is held by the test's own process while runCli() tries to take it in the same
    // process. It must therefore exclude a second lock object here just as it does another
    // program.
    LaunchFileLock held(lockFolder, path);
    QString error;
    QVERIFY2(held.lock(0, &error), qPrintable(error));

    QElapsedTimer waited;
    waited.start();
    const Result result = runCli(
        withFile({ "--file", path, "disable", "Alpha" }, path), *m_system, m_dataFolder, 200);
    // The run has to wait out its full 200 milliseconds before it gives up, since the other run
    // might finish in that time. A refusal at once would pass the other checks but fail this one.
    QVERIFY(waited.elapsed() >= 200);
    // The same exit code as for a write that failed: the change could not be made, though the
    // command line and the file were in order.
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(result.err.contains(QDir::toNativeSeparators(path)), qPrintable(result.err));
    // The holder is named by its process number: this one.
    QVERIFY2(result.err.contains(QStringLiteral("another run of the program (process %1) is "
                                                "changing it and did not finish within 0.2 "
                                                "seconds")
                                     .arg(QCoreApplication::applicationPid())),
        qPrintable(result.err));
    QCOMPARE(readBytes(path), Base);

    // Reading needs no lock.
    QCOMPARE(
        runCli(withFile({ "--file", path, "list" }, path), *m_system, m_dataFolder, 200).exitCode,
        0);
    // The same command with the same timeout succeeds now, which shows that the held lock was the
    // one thing in its way.
    held.unlock();
    QCOMPARE(
        runCli(withFile({ "--file", path, "disable", "Alpha" }, path), *m_system, m_dataFolder, 200)
            .exitCode,
        0);
}

// The lock file keeps the number of the last run that held it: a holder with a shorter number
// is named all the same.
void tst_Cli::lockNamesItsHolderOverALongerNumber()
{
    const QString path = QDir(m_folder).filePath("exe.xml");
    writeBytes(path, Base);
    const QString lockFolder = QDir(m_dataFolder).filePath("locks");
    QString error;
    {
        // The lock is taken and released at the end of the block, which leaves its file behind.
        // That gives the test a lock file of the real name without spelling the name out.
        LaunchFileLock earlier(lockFolder, path);
        QVERIFY2(earlier.lock(0, &error), qPrintable(error));
    }
    const QStringList lockFiles = QDir(lockFolder).entryList(QDir::Files);
    QCOMPARE(lockFiles.size(), 1);
    const QString lockFile = QDir(lockFolder).filePath(lockFiles.first());
    // The number has 17 digits, more than a process number has. If a holder wrote, say, "4711\n"
    // over it without shortening the file, "4711\n432109876543\n" would remain and the message
    // could name the wrong process.
    writeBytes(lockFile, "98765432109876543\n");

    LaunchFileLock held(lockFolder, path);
    QVERIFY2(held.lock(0, &error), qPrintable(error));
    const Result result = runCli(
        withFile({ "--file", path, "disable", "Alpha" }, path), *m_system, m_dataFolder, 100);
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(
        result.err.contains(QStringLiteral("(process %1)").arg(QCoreApplication::applicationPid())),
        qPrintable(result.err));
}

void tst_Cli::lockFileInTheWay_data()
{
    // What stands at the lock file's place before the run, made by the row's function.
    QTest::addColumn<QString>("kind");
    // 0 for what is passed over or reused, 3 for what makes the lock impossible. A row with exit
    // code 0 has an empty message, and lockFileInTheWay() chooses its checks by that.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // a part of the error; empty: the change is made

    // A file that an earlier lock left behind is no obstacle: only a held lock is.
    QTest::newRow("an empty file") << "empty" << 0 << "";
    // The number in the file is a leftover and is not asked about. What counts is whether the
    // system reports the lock as held.
    QTest::newRow("a file naming a process that ended") << "stale" << 0 << "";
    QTest::newRow("a folder") << "folder" << 3 << "is not a regular file but a folder";
#ifndef Q_OS_WIN
    QTest::newRow("a link to a file") << "link" << 3 << "is not a regular file but a link";
    QTest::newRow("a link to nothing") << "dangling" << 3 << "is not a regular file but a link";
    QTest::newRow("a pipe") << "fifo" << 3 << "is not a regular file but a pipe";
    QTest::newRow("the locks folder a link") << "linkedFolder" << 3 << "it is a link";
#endif
}

void tst_Cli::lockFileInTheWay()
{
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    const QString path = QDir(m_folder).filePath("exe.xml");
    writeBytes(path, Base);
    const QString lockFolder = QDir(m_dataFolder).filePath("locks");
    // Works out the name without making the file, so that something else can be put in its place
    // before the run.
    const QString lockFile = LaunchFileLock::lockFilePathFor(lockFolder, path);
    // The target for the row whose locks folder is a link. It stays empty in each row, and the
    // check after the run would find a lock file made through the link.
    const QString elsewhere = m_dir->filePath("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    // For the linked folder only the data folder above it is made, because the link itself has to
    // take the name "locks". The other rows need the real locks folder to put something into.
    QVERIFY(QDir().mkpath(kind == "linkedFolder" ? m_dataFolder : lockFolder));
    if (kind == "empty")
        writeBytes(lockFile, "");
    else if (kind == "stale")
        writeBytes(lockFile, "999999999\n");
    else if (kind == "folder")
        QVERIFY(QDir().mkpath(lockFile));
    else if (kind == "link")
        QVERIFY(QFile::link(path, lockFile));
    else if (kind == "dangling")
        QVERIFY(QFile::link(m_dir->filePath("nothing"), lockFile));
#ifndef Q_OS_WIN
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(lockFile).constData(), 0600), 0);
#endif
    else if (kind == "linkedFolder")
        QVERIFY(QFile::link(elsewhere, lockFolder));

    // The run may wait 5 seconds for a lock, and it has to end in less than 4. A run that took the
    // obstacle for a held lock and waited would need the full 5 and fail the check.
    QElapsedTimer waited;
    waited.start();
    const Result result = runCli(
        withFile({ "--file", path, "disable", "Alpha" }, path), *m_system, m_dataFolder, 5000);
    QCOMPARE(result.exitCode, exitCode);
    // Nothing in the way is waited for.
    QVERIFY2(waited.elapsed() < 4000, qPrintable(QString::number(waited.elapsed())));
    QVERIFY2(QDir(elsewhere).isEmpty(), "nothing is made through a link");
    // The rows without a message end here: the change was made, Alpha's Disabled is True, and the
    // lock file is a regular file that stays for later runs.
    if (message.isEmpty()) {
        QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
        QVERIFY(readBytes(path).contains("<Disabled>True</Disabled>\r\n    <ManualLoad>False"
                                         "</ManualLoad>\r\n    <Name>Alpha"));
        QVERIFY(QFileInfo(lockFile).isFile());
        return;
    }
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    // The error has to name the thing in the way, not the launch file. For the linked folder that
    // is the folder, otherwise the lock file's own path.
    QVERIFY2(result.err.contains(
                 QDir::toNativeSeparators(kind == "linkedFolder" ? lockFolder : lockFile)),
        qPrintable(result.err));
    // In the "link" row the lock file points to the launch file itself. Had the run followed the
    // link, its process number would have been written over the list, and this comparison would
    // show it.
    QCOMPARE(readBytes(path), Base);
}

void tst_Cli::lockOfAKilledRunIsFreeAtOnce()
{
    // A run killed while it holds the lock leaves nothing that holds up the next one: the
    // system lets go of its lock with the process.
    const QString path = QDir(m_folder).filePath("exe.xml");
    // The program's data folder is below XDG_DATA_HOME, in a folder of the program's name; on
    // Windows it is the user's own, as this process has it.
#ifdef Q_OS_WIN
    const QString dataFolder = LaunchFileLock::standardFolder();
#else
    const QString dataFolder = m_dataFolder;
#endif
    // Only the lock file's name is known here, not the folders the program puts between its data
    // folder and the lock, so the whole tree is searched for it. The name depends on the launch
    // file and not on the lock folder; a check further down confirms that. Until the program has
    // made the file the result is empty.
    const auto lockFile = [&] {
        QDirIterator it(dataFolder,
            { QFileInfo(LaunchFileLock::lockFilePathFor("locks", path)).fileName() }, QDir::Files,
            QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    };
    // The run writes its process number into the lock file once it holds the lock; it then
    // reads and saves a file that takes a while. On a busy machine this process may look too
    // late, when the run has let go already: then once more with a file twice the size.
    QProcess process;
    // The started program gets the environment of this process with one variable changed, so its
    // data folder lies in the test's temporary folder instead of the user's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", m_dataFolder);
    process.setProcessEnvironment(environment);
    bool caught = false;
    // Six tries at most: 40000 entries, then 80000, 160000, 320000, 640000 and 1280000. Each is
    // twice as long to read and save, which widens the time in which the lock is held.
    for (int entries = 40000; !caught && entries <= 40000 * 32; entries *= 2) {
        writeBytes(path, manyEntries(entries));
        process.start(cliProgram(), { "--file", path, "disable", "Entry 1" });
        QVERIFY2(process.waitForStarted(60000), qPrintable(process.errorString()));
        // The process number is known once the program has started, hence the wait before it. It
        // is compared with the lock file's content below.
        const QByteArray owner = QByteArray::number(process.processId());
        QDeadlineTimer deadline(60000);
        // Waits for one of three ends: the lock file holds this run's number, the run has ended,
        // or a minute has passed. waitForFinished(1) serves as the pause of a millisecond between
        // two looks, and it also brings state() up to date for the line after the loop.
        while ((lockFile().isEmpty() || readBytes(lockFile()).trimmed() != owner)
            && !process.waitForFinished(1) && !deadline.hasExpired()) { }
        caught = process.state() == QProcess::Running;
        // A run that was too quick still has to have done its work properly. Otherwise a program
        // that fails at the start would look like a fast one, and the loop would go on in vain.
        if (!caught) {
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(process.exitCode(), 0);
        }
    }
    QVERIFY2(caught, "every run ended before it could be killed");
    // Asked again before the kill: the loop may have ended by its deadline with the program still
    // running but without the lock.
    QCOMPARE(readBytes(lockFile()).trimmed(), QByteArray::number(process.processId()));
    const QString lockFolder = QFileInfo(lockFile()).path();
    QCOMPARE(LaunchFileLock::lockFilePathFor(lockFolder, path), lockFile());
    process.kill(); // SIGKILL; TerminateProcess on Windows
    QVERIFY(process.waitForFinished(60000));
    // Ended by the kill and not by itself. A run that finished just before would have released its
    // lock the regular way and proved nothing.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);

    // A wait of 0 milliseconds: the lock has to be free at the first attempt, although the killed
    // run's file and its number are still there.
    LaunchFileLock next(lockFolder, path);
    QString error;
    QVERIFY2(next.lock(0, &error), qPrintable(error));
}

void tst_Cli::list()
{
    const QString path = QDir(m_folder).filePath("exe.xml");
    // Only Alpha's file is made. Beta's path lies on the same drive C: but leads nowhere, so the
    // two states "file found" and "file not found" appear in one output.
    QVERIFY(QDir().mkpath(m_registry->localPath("Alpha")));
    writeBytes(m_registry->localPath("Alpha/alpha.exe"), "MZ");
    const QString alphaPath = m_registry->windowsPath("Alpha/alpha.exe");
    const QString betaPath = m_registry->windowsPath("Beta/beta.exe"); // not there
    QByteArray file = Base;
    // The entries of Base are pointed at the registry's own drive C:. The launch file holds the
    // Windows form of the path, while the file was made above under its local one.
    file.replace("C:\\Alpha\\alpha.exe", alphaPath.toUtf8())
        .replace("C:\\Beta\\beta.exe", betaPath.toUtf8());
    writeBytes(path, file);

    const Result result
        = runCli(withFile({ "--file", path, "list" }, path), *m_system, m_dataFolder);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    // Fields are separated by tabs: number from 1, Name, state, Path and what is known of the
    // file. A file that is not there is a piece of information and not an error, so the exit code
    // is 0 and standard error is empty.
    QCOMPARE(result.out,
        QStringLiteral("1\tAlpha\tenabled\t%1\tfile found\n2\tBeta\tdisabled\t%2\tfile not found\n")
            .arg(alphaPath, betaPath));
}

void tst_Cli::listJson()
{
    // Elements named as the program's own keys stay among the elements; the second Alpha entry
    // starts the file of the first, and the whole list is disabled.
    const QString path = QDir(m_folder).filePath("exe.xml");
    // The replacement needs the line with Launch.ManualLoad after the Disabled line. That pair
    // occurs only in the document's header, so the entries stay enabled while the list as a whole
    // is disabled.
    writeBytes(path,
        QByteArray(layout({ HEADER("exe.xml"), ALPHA, "  <Launch.Addon>", "    <Name>Odd</Name>",
                       "    <Extra>one</Extra>", "    <Extra>two</Extra>", "    <Group>",
                       "      <Inner>x</Inner>", "    </Group>", "    <number>7</number>",
                       "    <enabled>no</enabled>", "    <fileExists>maybe</fileExists>",
                       "  </Launch.Addon>", ALPHA, FOOTER }))
            .replace("  <Disabled>False</Disabled>\r\n  <Launch.ManualLoad>",
                "  <Disabled>True</Disabled>\r\n  <Launch.ManualLoad>"));

    const Result result
        = runCli(withFile({ "--file", path, "list", "--json" }, path), *m_system, m_dataFolder);
    QCOMPARE(result.exitCode, 0);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(document.object().value("exitCode").toInt(), 0);
    const QJsonArray files = document.object().value("files").toArray();
    QCOMPARE(files.size(), 1);
    const QJsonObject file = files.at(0).toObject();
    QCOMPARE(file.value("file").toString(), QDir::toNativeSeparators(path));
    QCOMPARE(file.value("windowsPath").toString(),
        m_system->windowsPath(QDir::toNativeSeparators(path)));
    // The key must be there and hold null. A key that is absent gives an undefined value in Qt,
    // which is not equal to null.
    QCOMPARE(file.value("simulator"), QJsonValue(QJsonValue::Null)); // named with --file
    QCOMPARE(file.value("listDisabled").toBool(), true);
    const QJsonArray entries = file.value("entries").toArray();
    QCOMPARE(entries.size(), 3);
    const QJsonObject alpha = entries.at(0).toObject();
    QCOMPARE(alpha.value("number").toInt(), 1);
    // An entry's own state is reported apart from that of the list: listDisabled is true above,
    // and Alpha is still enabled.
    QCOMPARE(alpha.value("enabled").toBool(), true);
    QCOMPARE(alpha.value("fileExists").toBool(), false);
    QCOMPARE(alpha.value("listedAbove").toBool(), false);
    // number, enabled, fileExists, listedAbove and elements. An element of the file that leaked
    // into this level would raise the count.
    QCOMPARE(alpha.size(), 5);
    const QJsonObject elements = alpha.value("elements").toObject();
    QCOMPARE(elements.value("Name").toString(), "Alpha");
    QCOMPARE(elements.value("Path").toString(), "C:\\Alpha\\alpha.exe");
    QCOMPARE(elements.value("Disabled").toString(), "False");
    QCOMPARE(elements.value("ManualLoad").toString(), "False");
    QCOMPARE(elements.value("CommandLine").toString(), "");
    QCOMPARE(elements.value("NewConsole").toString(), "False");
    QCOMPARE(elements.size(), 6);
    // Every child element, a repeated one as an array, one with children as an object, and
    // those named like the program's keys as they are.
    const QJsonObject odd = entries.at(1).toObject();
    // Position in the list, although the entry has an element named number that holds 7. That one
    // is found below elements, as the string "7".
    QCOMPARE(odd.value("number").toInt(), 2);
    // The entry has no Disabled element, which counts as enabled. Its element named enabled, with
    // the text "no", has no say in it.
    QCOMPARE(odd.value("enabled").toBool(), true);
    // There is no Path to look up, so the answer is neither true nor false.
    QCOMPARE(odd.value("fileExists"), QJsonValue(QJsonValue::Null));
    const QJsonObject oddElements = odd.value("elements").toObject();
    QCOMPARE(oddElements.value("Extra").toArray(), QJsonArray({ "one", "two" }));
    QCOMPARE(oddElements.value("Group").toObject().value("Inner").toString(), "x");
    QCOMPARE(oddElements.value("number").toString(), "7");
    QCOMPARE(oddElements.value("enabled").toString(), "no");
    QCOMPARE(oddElements.value("fileExists").toString(), "maybe");
    // The third entry repeats the first. The mark goes to the later one only; the first entry has
    // false.
    QCOMPARE(entries.at(2).toObject().value("listedAbove").toBool(), true);
}

void tst_Cli::listShowsOneEntryALine()
{
    // A Name holding a tab and a line feed, a Path holding a carriage return, an entry that starts
    // the file of one above it, and a list that is disabled as a whole.
    const QString path = QDir(m_folder).filePath("exe.xml");
    // Inside the file the control characters are written as character references, so the XML is
    // sound and the reader delivers a real tab, line feed and carriage return. Printed as they
    // are, they would split one entry into more fields or lines.
    writeBytes(path,
        QByteArray(layout({ HEADER("exe.xml"), ALPHA, "  <Launch.Addon>",
                       "    <Name>Two&#9;words&#10;and a line</Name>",
                       "    <Path>C:\\Beta&#13;\\beta.exe</Path>", "  </Launch.Addon>",
                       "  <Launch.Addon>", "    <Name>Again</Name>",
                       "    <Path>c:/alpha/ALPHA.exe</Path>", "  </Launch.Addon>", FOOTER }))
            .replace("  <Disabled>False</Disabled>\r\n  <Launch.ManualLoad>",
                "  <Disabled>TRUE</Disabled>\r\n  <Launch.ManualLoad>"));

    const Result result
        = runCli(withFile({ "--file", path, "list" }, path), *m_system, m_dataFolder);
    QCOMPARE(result.exitCode, 0);
    // The three characters appear as U+2409, U+240A and U+240D, visible symbols for them. The
    // literal is broken after \x8a because the a of "and" would be read as a further hexadecimal
    // digit. The third entry names Alpha's file in other letters and slashes and gets an extra
    // field.
    QCOMPARE(result.out,
        QString::fromUtf8("1\tAlpha\tenabled\tC:\\Alpha\\alpha.exe\tfile not found\n"
                          "2\tTwo\xe2\x90\x89words\xe2\x90\x8a"
                          "and a line\tenabled\tC:\\Beta"
                          "\xe2\x90\x8d\\beta.exe\tfile not found\n"
                          "3\tAgain\tenabled\tc:/alpha/ALPHA.exe\tfile not found\talso listed "
                          "above: started twice\n"));
    // The notice goes to standard error, so standard output keeps to one entry a line for a
    // script. "TRUE" in capitals counts as True.
    QCOMPARE(result.err,
        QStringLiteral("The whole list of %1 is disabled (its document's Disabled is True): the "
                       "simulator starts none of its entries.\n")
            .arg(QDir::toNativeSeparators(path)));
}

void tst_Cli::simConnectSettingsAreRefused_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("arguments");

    // SimConnect.xml as users save it under the launch file's name.
    const QByteArray simConnect
        = "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\r\n"
          "<SimBase.Document Type=\"SimConnect\" version=\"1,0\">\r\n"
          "  <Descr>SimConnect Server Configuration</Descr>\r\n"
          "  <SimConnect.Comm>\r\n    <Protocol>IPv4</Protocol>\r\n    <Scope>local</Scope>\r\n"
          "    <Port>500</Port>\r\n  </SimConnect.Comm>\r\n</SimBase.Document>\r\n";
    // A Launch document whose only elements are SimConnect's.
    const QByteArray launchTyped = QByteArray(simConnect).replace("\"SimConnect\"", "\"Launch\"");
    // Shared by the two rows for add. The other commands need no more than their own words.
    const QStringList add { "--file", "%FILE%", "add", "--name", "Gamma", "--path",
        "C:\\Gamma\\gamma.exe" };
    QTest::newRow("list") << simConnect << QStringList { "--file", "%FILE%", "list" };
    QTest::newRow("list --json") << simConnect
                                 << QStringList { "--file", "%FILE%", "list", "--json" };
    QTest::newRow("add") << simConnect << add;
    // The type says Launch, but the content decides: SimConnect elements and no entries. The
    // replacement includes the quotation marks, so it changes the type alone and no element name.
    QTest::newRow("add, the document typed Launch") << launchTyped << add;
    QTest::newRow("remove") << simConnect << QStringList { "--file", "%FILE%", "remove", "Port" };
    // repair is refused as well. The file is not a damaged list but a sound one of another kind,
    // and a repaired launch list in its place would lose the settings.
    QTest::newRow("repair") << simConnect << QStringList { "--file", "%FILE%", "repair" };
}

void tst_Cli::simConnectSettingsAreRefused()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, arguments);

    const QString path = QDir(m_folder).filePath("exe.xml");
    writeBytes(path, before);
    const Result result = runCli(withFile(arguments, path), *m_system, m_dataFolder);
    QCOMPARE(result.exitCode, 2);
    // The message is compared at its end only, which leaves room for words in front of the path.
    // It must be the same for reading and for changing commands.
    QVERIFY2(result.err.endsWith(QDir::toNativeSeparators(path)
                 + " holds SimConnect settings and no add-on entries, as a SimConnect.xml saved "
                   "under this name would; it is no launch list, and nothing was changed.\n"),
        qPrintable(result.err));
    QCOMPARE(readBytes(path), before);
    // Nothing lies beside the file: no copy, no backup and no temporary file, not even after
    // repair, which otherwise keeps a copy of what it replaces.
    QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden), QStringList { "exe.xml" });
}

void tst_Cli::changesAsJson_data()
{
    QTest::addColumn<QByteArray>("before"); // the launch file, or Missing
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // One word for a script to act on. The rows cover "added", "updated", "unchanged", "removed",
    // "disabled", "enabled", "repaired", "done" and "refused"; the sentence beside it is for
    // people.
    QTest::addColumn<QString>("result"); // what the file's object says was done
    QTest::addColumn<QString>("text"); // a part of its message, or of its reason

    // The option --json stands before the command here, while the rows of
    // listOfAFileWithoutEntries() put it after. Both places are accepted.
    const QStringList file { "--json", "--file", "%FILE%" };
    QTest::newRow("add of a new entry")
        << Base << file + QStringList { "add", "--name", "Gamma", "--path", "C:\\g.exe" } << 0
        << "added"
        << "Added Gamma to ";
    QTest::newRow("add to a missing file")
        << Missing << file + QStringList { "add", "--name", "Gamma", "--path", "C:\\g.exe" } << 0
        << "added"
        << "Added Gamma";
    QTest::newRow("add that updates") << Base
                                      << file
            + QStringList { "add", "--name", "Alpha", "--path", "C:\\Alpha\\alpha.exe",
                  "--disabled" } << 0 << "updated"
                                      << "Updated the entry Alpha";
    QTest::newRow("add that changes nothing")
        << Base << file + QStringList { "add", "--name", "Alpha", "--path", "C:\\Alpha\\alpha.exe" }
        << 0 << "unchanged"
        << "already has these values";
    QTest::newRow("remove") << Base << file + QStringList { "remove", "Beta" } << 0 << "removed"
                            << "Removed the entry Beta";
    QTest::newRow("disable") << Base << file + QStringList { "disable", "Alpha" } << 0 << "disabled"
                             << "Disabled the entry Alpha";
    QTest::newRow("enable") << Base << file + QStringList { "enable", "Beta" } << 0 << "enabled"
                            << "Enabled the entry Beta";
    // A refusal has the same shape as a success: the file's object is there, with its own exit
    // code, and a reason in place of the message.
    QTest::newRow("enable of an unknown Name")
        << Base << file + QStringList { "enable", "Nobody" } << 4 << "refused"
        << "No entry named Nobody";
    QTest::newRow("repair") << Damaged << file + QStringList { "repair" } << 0 << "repaired"
                            << "Repaired ";
    QTest::newRow("repair of a sound file")
        << Base << file + QStringList { "repair" } << 0 << "unchanged"
        << "is not damaged";
    // where has no particular text to look for. The empty string is contained in any other, so the
    // check of the words passes, and changesAsJson() looks at the key "why" instead.
    QTest::newRow("where") << Base << file + QStringList { "where" } << 0 << "done"
                           << "";
}

void tst_Cli::changesAsJson()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, result);
    QFETCH(QString, text);

    const QString path = QDir(m_folder).filePath("exe.xml");
    if (before != Missing)
        writeBytes(path, before);
    const Result run = runCli(withFile(arguments, path), *m_system, m_dataFolder);
    QCOMPARE(run.exitCode, exitCode);
    QJsonParseError error;
    const QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // With one file the exit code appears three times, as that of the run, of the document and of
    // the file's object, and the three must agree.
    QCOMPARE(document.value("exitCode").toInt(), exitCode);
    const QJsonArray files = document.value("files").toArray();
    QCOMPARE(files.size(), 1);
    const QJsonObject file = files.at(0).toObject();
    QCOMPARE(file.value("file").toString(), QDir::toNativeSeparators(path));
    QCOMPARE(file.value("exitCode").toInt(), exitCode);
    QCOMPARE(file.value("result").toString(), result);
    // A success is described under "message", a refusal under "reason". The other key would give
    // an empty string, which fails for each row that names a text.
    const QString words = file.value(exitCode == 0 ? "message" : "reason").toString();
    QVERIFY2(words.contains(text), qPrintable(run.out));
    // An error reaches standard error too; a change says nothing there.
    QCOMPARE(run.err.isEmpty(), exitCode == 0);
    // Only where explains how the file was chosen. The path was given, so no rule of the search
    // applies.
    if (arguments.contains("where"))
        QCOMPARE(file.value("why").toString(), "named with --file");
}

void tst_Cli::listOfAFileWithoutEntries_data()
{
    QTest::addColumn<QByteArray>("before"); // the launch file, or Missing
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("out");
    QTest::addColumn<bool>("noticed"); // whether the error output names the file

    // A mark to make the table readable; it is never compared. For --json the test parses the
    // document and looks into it.
    const QString emptyArray = QStringLiteral("<a JSON document of no entries>");
    // A missing file gives no entries and exit code 0, but a notice on standard error names the
    // path, since the user may have mistyped it.
    QTest::newRow("a missing file") << Missing << QStringList() << QString() << true;
    QTest::newRow("a missing file, --json")
        << Missing << QStringList { "--json" } << emptyArray << true;
    // An empty file is the missing one the window starts from, and nothing to tell.
    QTest::newRow("an empty file") << QByteArray("") << QStringList() << QString() << false;
    QTest::newRow("an empty file, --json")
        << QByteArray("") << QStringList { "--json" } << emptyArray << false;
}

void tst_Cli::listOfAFileWithoutEntries()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, options);
    QFETCH(QString, out);
    QFETCH(bool, noticed);

    const QString path = QDir(m_folder).filePath("exe.xml");
    if (before != Missing)
        writeBytes(path, before);
    const Result result = runCli(
        withFile(QStringList { "--file", path, "list" } + options, path), *m_system, m_dataFolder);
    QCOMPARE(result.exitCode, 0);
    if (options.contains("--json")) {
        const QJsonObject document = QJsonDocument::fromJson(result.out.toUtf8()).object();
        // Checked before the entries, because listedEntries() also returns an empty array when the
        // document holds no file at all. The value must be an array too, not an absent key.
        QCOMPARE(document.value("files").toArray().size(), 1);
        QVERIFY(document.value("files").toArray().at(0).toObject().value("entries").isArray());
        QCOMPARE(listedEntries(result.out), QJsonArray());
    } else {
        QCOMPARE(result.out, out);
    }
    QCOMPARE(result.err.contains(QDir::toNativeSeparators(path)), noticed);
    if (!noticed)
        QCOMPARE(result.err, QString());
    // Listing does not create the launch file, and the next check shows that it needs neither a
    // history nor a lock.
    QCOMPARE(QFileInfo::exists(path), before != Missing);
    QVERIFY(!QFileInfo::exists(m_dataFolder));
}

void tst_Cli::germanMessages()
{
    QTranslator translator;
    QVERIFY(loadGermanTranslation(translator));
    // Installed for the two runs only and taken out before the checks, since a check that fails
    // leaves the function at once. The texts were fixed when the runs printed them.
    QCoreApplication::installTranslator(&translator);
    const QString path = QDir(m_folder).filePath("exe.xml");
    writeBytes(path, Base);
    const Result listed
        = runCli(withFile({ "--file", path, "list" }, path), *m_system, m_dataFolder);
    const Result removed
        = runCli(withFile({ "--file", path, "remove", "Gamma" }, path), *m_system, m_dataFolder);
    QCoreApplication::removeTranslator(&translator);
    // The state and the file's mark are translated, the tabs between the fields are not. The exit
    // code of the second run is 4 in any language, so a script does not depend on the words.
    QVERIFY2(listed.out.contains("\taktiviert\t"), qPrintable(listed.out));
    QVERIFY2(listed.out.contains("\tDatei nicht gefunden\n"), qPrintable(listed.out));
    QCOMPARE(removed.exitCode, 4);
    QVERIFY2(removed.err.startsWith("Kein Eintrag namens Gamma"), qPrintable(removed.err));
}

void tst_Cli::readerReasonsInGerman_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");

    // The start tag is left open, so that a row can add attributes or close it at once.
    const QByteArray root = "<SimBase.Document Type=\"Launch\" version=\"1,0\"";
    QTest::newRow("document type declaration")
        << "<!DOCTYPE x>" + root + "/>"
        << "Dokumenttyp-Deklarationen werden nicht angenommen";
    // 65 attributes, and Type and version of the root make 67, above the limit of 64 that the
    // message names. Each has a name of its own, since a repeated one would be an error of another
    // kind.
    QByteArray attributes;
    for (int i = 0; i < 65; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"\"";
    QTest::newRow("too many attributes") << root + attributes + "/>"
                                         << "ein Element mit mehr als 64 Attributen";
    // A null file: a folder stands in the launch file's place.
    QTest::newRow("a folder in its place") << QByteArray() << "keine gewöhnliche Datei";
}

// The reader's reasons are the program's own texts: the console program prints them in the
// language of the sentence around them.
void tst_Cli::readerReasonsInGerman()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);

    QTranslator translator;
    QVERIFY(loadGermanTranslation(translator));
    QCoreApplication::installTranslator(&translator);
    const QString path = QDir(m_folder).filePath("exe.xml");
    // isNull() and not isEmpty(): an empty file would be a file with no entries, whereas the null
    // array asks for a folder of that name. The same question is put after the run to choose the
    // check.
    if (file.isNull())
        QVERIFY(QDir(m_folder).mkdir("exe.xml"));
    else
        writeBytes(path, file);
    const Result listed
        = runCli(withFile({ "--file", path, "list" }, path), *m_system, m_dataFolder);
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(listed.exitCode, 2);
    QVERIFY2(listed.err.contains(reason), qPrintable(listed.err));
    // The obstacle is still what it was: the folder was not replaced by a file, and a refused file
    // has its old bytes.
    if (file.isNull())
        QVERIFY(QFileInfo(path).isDir());
    else
        QCOMPARE(readBytes(path), file);
}

void tst_Cli::linuxPathBecomesWindowsPath()
{
#ifdef Q_OS_WIN
    QSKIP("Windows paths are the system's own");
#else
    // A file in the prefix's drive C: is written as the simulator names it, as "->" writes it.
    const QString path = QDir(m_folder).filePath("exe.xml");
    // Gamma's program is not created first, so the path is translated by its place in the prefix
    // and not by looking for the file.
    const Result result = runCli(withFile({ "--file", path, "add", "--name", "Gamma", "--path",
                                              m_registry->localPath("Gamma/gamma.exe") },
                                     path),
        *m_system, m_dataFolder);
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(readBytes(path).contains("<Path>C:\\Gamma\\gamma.exe</Path>"), readBytes(path));
#endif
}

void tst_Cli::where_data()
{
    // Places made on drive C: first: a folder ends with a slash, anything else is a file.
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<bool>("localAppData"); // the Shell Folders values are set
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // The files shown, each as a block of its own, on drive C: or "<file>"; none for exit code 5.
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("why"); // a part of the output, or of the error for exit code 5
    // Exit code 0: the other launch folders named after the file ("Also: ..."); exit code 5: the
    // folders looked in.
    QTest::addColumn<QStringList>("also");

    // The four launch folders end with a slash. A name alone thus asks where() to make the folder,
    // and the name with "exe.xml" added asks for the file in it.
    const QString store = QStringLiteral(
        "users/me/AppData/Local/Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache/");
    const QString steam = QStringLiteral("users/me/AppData/Roaming/Microsoft Flight Simulator/");
    const QString store2024 = QStringLiteral(
        "users/me/AppData/Local/Packages/Microsoft.Limitless_8wekyb3d8bbwe/LocalCache/");
    const QString steam2024
        = QStringLiteral("users/me/AppData/Roaming/Microsoft Flight Simulator 2024/");
    const QStringList where { "where" };
    const QStringList none;

    // The rows spell out an order of four rules: a 2020 folder that holds the file, a 2024 folder
    // that holds it, an existing 2020 folder, an existing 2024 folder. Within each rule the Store
    // edition comes before Steam. Here both 2020 folders hold the file, so the Store one is taken
    // and the other is mentioned under "Also".
    QTest::newRow("the Store edition's file")
        << QStringList { store + "exe.xml", steam + "exe.xml" } << true << where << 0
        << QStringList { store + "exe.xml" }
        << "Why: the 2020 Store folder holds exe.xml (rule 1 of the order)\n"
        << QStringList { steam };
    // The Store folder exists but is empty. A folder with the file goes before one without it, so
    // Steam wins here although Store is looked at first.
    QTest::newRow("the Steam edition's file")
        << QStringList { store, steam + "exe.xml" } << true << where << 0
        << QStringList { steam + "exe.xml" }
        << "Why: the 2020 Steam folder holds exe.xml (rule 1 of the order)\n"
        << QStringList { store };
    // With -d the question is where dll.xml is. The exe.xml in the Store folder does not count.
    QTest::newRow("the Steam edition's dll.xml")
        << QStringList { store + "exe.xml", steam + "dll.xml" } << true
        << QStringList { "-d", "where" } << 0 << QStringList { steam + "dll.xml" }
        << "Why: the 2020 Steam folder holds dll.xml (rule 1 of the order)\n"
        << QStringList { store };
    // Neither folder holds the file, so the third rule decides and names the place where a new
    // file would go.
    QTest::newRow("the Store edition's folder")
        << QStringList { store, steam } << true << where << 0 << QStringList { store + "exe.xml" }
        << "Why: the 2020 Store folder exists, without exe.xml (rule 3 of the order)\n"
        << QStringList { steam };
    QTest::newRow("the Steam edition's folder")
        << QStringList { steam } << true << where << 0 << QStringList { steam + "exe.xml" }
        << "Why: the 2020 Steam folder exists, without exe.xml (rule 3 of the order)\n"
        << none;
    QTest::newRow("--file") << QStringList { store + "exe.xml" } << true
                            << QStringList { "--file", "%FILE%", "where" } << 0
                            << QStringList { "<file>" } << "named with --file" << none;

    // The order across both simulators: each row names the simulator and the rule.
    QTest::newRow("2024: the Store file before the 2020 folders")
        << QStringList { store, steam, store2024 + "exe.xml", steam2024 + "exe.xml" } << true
        << where << 0 << QStringList { store2024 + "exe.xml" }
        << "Why: the 2024 Store folder holds exe.xml (rule 2 of the order)\n"
        << QStringList { store, steam, steam2024 };
    QTest::newRow("2024: the Steam file")
        << QStringList { store, store2024, steam2024 + "exe.xml" } << true << where << 0
        << QStringList { steam2024 + "exe.xml" }
        << "Why: the 2024 Steam folder holds exe.xml (rule 2 of the order)\n"
        << QStringList { store, store2024 };
    // The 2020 folder exists, but it lacks the dll.xml asked for. Rule 2 comes before rule 3, so
    // the 2024 file is taken and not a new one in the 2020 folder.
    QTest::newRow("2024: the Steam dll.xml, the 2020 folder holding only exe.xml")
        << QStringList { store + "exe.xml", steam2024 + "dll.xml" } << true
        << QStringList { "-d", "where" } << 0 << QStringList { steam2024 + "dll.xml" }
        << "Why: the 2024 Steam folder holds dll.xml (rule 2 of the order)\n"
        << QStringList { store };
    QTest::newRow("2024: the Store folder")
        << QStringList { store2024, steam2024 } << true << where << 0
        << QStringList { store2024 + "exe.xml" }
        << "Why: the 2024 Store folder exists, without exe.xml (rule 4 of the order)\n"
        << QStringList { steam2024 };
    QTest::newRow("2024: the Steam folder")
        << QStringList { steam2024 } << true << where << 0 << QStringList { steam2024 + "exe.xml" }
        << "Why: the 2024 Steam folder exists, without exe.xml (rule 4 of the order)\n"
        << none;
    // Both are folders without the file. Rule 3 comes before rule 4, so the 2020 Steam folder goes
    // before the 2024 Store folder: the simulator weighs more than the edition.
    QTest::newRow("2020: a folder before the 2024 folders")
        << QStringList { steam, store2024 } << true << where << 0
        << QStringList { steam + "exe.xml" }
        << "Why: the 2020 Steam folder exists, without exe.xml (rule 3 of the order)\n"
        << QStringList { store2024 };

    // --sim: only that simulator's folders count, as with the window's -2020 and -2024.
    QTest::newRow("--sim 2024 passes over the 2020 file")
        << QStringList { store + "exe.xml", steam2024 } << true
        << QStringList { "--sim", "2024", "where" } << 0 << QStringList { steam2024 + "exe.xml" }
        << "Why: the 2024 Steam folder exists, without exe.xml (rule 4 of the order; --sim 2024: "
           "only the 2024 simulator's folders count)\n"
        << QStringList { store };
    // The option may stand after the command. Without it rule 2 would have chosen the 2024 file;
    // the passed-over folder is still mentioned under "Also".
    QTest::newRow("--sim 2020 passes over the 2024 file")
        << QStringList { store2024 + "exe.xml", steam } << true
        << QStringList { "where", "--sim", "2020" } << 0 << QStringList { steam + "exe.xml" }
        << "Why: the 2020 Steam folder exists, without exe.xml (rule 3 of the order; --sim 2020: "
           "only the 2020 simulator's folders count)\n"
        << QStringList { store2024 };
    // Both selectors work together: the 2020 dll.xml is left out by --sim, and the 2024 Store
    // folder is passed over because it holds exe.xml only.
    QTest::newRow("--sim 2024 with -d: its dll.xml")
        << QStringList { store + "dll.xml", store2024 + "exe.xml", steam2024 + "dll.xml" } << true
        << QStringList { "-d", "--sim", "2024", "where" } << 0
        << QStringList { steam2024 + "dll.xml" }
        << "Why: the 2024 Steam folder holds dll.xml (rule 2 of the order; --sim 2024: only the "
           "2024 simulator's folders count)\n"
        << QStringList { store, store2024 };

    // --sim all: every launch folder that exists, and what a run without --sim takes.
    QTest::newRow("--sim all: both simulators, Store and Steam")
        << QStringList { store + "exe.xml", steam, store2024, steam2024 + "exe.xml" } << true
        << QStringList { "--sim", "all", "where" } << 0
        << QStringList { store + "exe.xml", steam + "exe.xml", store2024 + "exe.xml",
               steam2024 + "exe.xml" }
        << "\\Microsoft.FlightSimulator_8wekyb3d8bbwe\\LocalCache\\exe.xml, as the 2020 Store "
           "folder "
           "holds exe.xml (rule 1 of the order)\n"
        << none;
    // One file is shown, and still the line on what a run without --sim takes follows. where()
    // therefore asks for that line by the argument "all" too and not just by the number of files.
    QTest::newRow("--sim all: the 2024 file alone, a plain run takes it too")
        << QStringList { steam2024 + "dll.xml" } << true
        << QStringList { "-d", "--sim", "all", "where" } << 0
        << QStringList { steam2024 + "dll.xml" }
        << "\\Microsoft Flight Simulator 2024\\dll.xml, as the 2024 Steam folder holds dll.xml "
           "(rule 2 "
           "of the order)\n"
        << none;

    // No folder of the simulator asked for: exit code 5, and which folders were looked in.
    QTest::newRow("no folder of either simulator")
        << QStringList() << true << where << 5 << none
        << "No launch folder of either simulator exists: none is installed for this user, or it "
           "has not been started yet. Nothing was changed.\nLooked for exe.xml in:\n"
        << QStringList { store, steam, store2024, steam2024 };
    QTest::newRow("no folder, --sim all")
        << QStringList() << true << QStringList { "--sim", "all", "where" } << 5 << none
        << "No launch folder of either simulator exists"
        << QStringList { store, steam, store2024, steam2024 };
    // Without the two registry values there are no folders to look in, so the message gives this
    // as the cause and no list of folders follows.
    QTest::newRow("no Local AppData")
        << QStringList() << false << where << 5 << none
        << "The registry names neither Local AppData nor AppData (Shell Folders)" << none;
    // A file of the other simulator is no substitute: the run ends with exit code 5 and lists the
    // two folders of the simulator asked for.
    QTest::newRow("--sim 2024, no folder of it, the 2020 file there")
        << QStringList { store + "exe.xml", steam } << true
        << QStringList { "--sim", "2024", "where" } << 5 << none
        << "No launch folder of the 2024 simulator exists: it is not installed for this user, or "
           "it has not been started yet. Nothing was changed.\nLooked for exe.xml in:\n"
        << QStringList { store2024, steam2024 };
    QTest::newRow("--sim 2024 -d, no Local AppData")
        << QStringList() << false << QStringList { "--sim", "2024", "-d", "where" } << 5 << none
        << "No launch folder of the 2024 simulator exists" << none;
}

void tst_Cli::where()
{
    QFETCH(QStringList, places);
    QFETCH(bool, localAppData);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, expected);
    QFETCH(QString, why);
    QFETCH(QStringList, also);

    // Left out for the rows that test a registry without the two values.
    if (localAppData)
        setShellFolders();
    for (const QString &place : places) {
        const QString local = m_registry->localPath(place);
        if (place.endsWith(u'/')) {
            QVERIFY(QDir().mkpath(local));
        } else {
            QVERIFY(QDir().mkpath(QFileInfo(local).path()));
            writeBytes(local, Base);
        }
    }
    // Asked for after the registry values and the places exist, so the search sees the state that
    // the row describes.
    const std::unique_ptr<platform::System> system = m_registry->system();
    const QString file = QDir(m_folder).filePath("exe.xml");
    // A folder as the simulator names it, without its last backslash.
    const auto windowsFolder = [&](const QString &place) {
        QString windows = m_registry->windowsPath(place);
        while (windows.endsWith(u'\\'))
            windows.chop(1);
        return windows;
    };
    // Two snapshots, as the launch folders lie on the registry's drive C: and the data folder in
    // the test's own folder.
    const QMap<QString, QByteArray> before = contents(m_dir->path());
    const QMap<QString, QByteArray> driveBefore = contents(m_registry->driveC());

    const Result result = runCli(withFile(arguments, file), *system, m_dataFolder);
    QCOMPARE(result.exitCode, exitCode);
    // where writes nothing, and without a simulator nothing at all: no data folder either.
    QCOMPARE(contents(m_dir->path()), before);
    QCOMPARE(contents(m_registry->driveC()), driveBefore);
    if (exitCode != 0) {
        QCOMPARE(result.out, QString());
        QVERIFY2(result.err.contains(why), qPrintable(result.err));
        for (const QString &folder : also)
            QVERIFY2(result.err.contains("\n  " + windowsFolder(folder)), qPrintable(result.err));
        // Each folder looked in stands on a line of its own, indented by two blanks. The loop
        // above found the expected ones; the count shows that no others are listed.
        QCOMPARE(result.err.count(QLatin1String("\n  ")), also.size());
        QVERIFY(!QFileInfo::exists(m_dataFolder));
        return;
    }
    QCOMPARE(result.err, QString());
    QVERIFY2(result.out.contains(why), qPrintable(result.out));
    // The output is checked by taking its lines from the front, one check after the other. What is
    // left at the end must be one empty string, the part after the last line feed, so no
    // unexpected line goes unnoticed.
    QStringList lines = result.out.split(u'\n');
    for (const QString &shown : expected) {
        const QString local
            = shown == QLatin1String("<file>") ? file : m_registry->localPath(shown);
        QCOMPARE(lines.takeFirst(),
            "Windows path: " + system->windowsPath(QDir::toNativeSeparators(local)));
#ifndef Q_OS_WIN
        QCOMPARE(QDir::fromNativeSeparators(lines.takeFirst()),
            "Local path: " + QDir::cleanPath(QDir::fromNativeSeparators(local)));
#endif
        QVERIFY2(lines.takeFirst().startsWith("Why: "), qPrintable(result.out));
        // Blocks are separated by an empty line, which a single file does not need. With several
        // files the last block is followed by one too, since the line "Without --sim" comes next.
        if (expected.size() > 1)
            QCOMPARE(lines.takeFirst(), QString());
    }
    if (expected.size() > 1 || arguments.contains("all")) {
        // With more than one file the empty line before this was already taken in the loop. A
        // single file under --sim all still has it.
        if (expected.size() == 1)
            QCOMPARE(lines.takeFirst(), QString());
        QVERIFY2(lines.takeFirst().startsWith("Without --sim: "), qPrintable(result.out));
    }
    for (const QString &folder : also)
        QVERIFY2(lines.takeFirst().startsWith("Also: " + windowsFolder(folder) + "\\"),
            qPrintable(result.out));
    QCOMPARE(lines, QStringList { QString() });
}

void tst_Cli::fileStates_data()
{
    // "<C>/..." stands for a place on drive C:, as the simulator names it.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text"); // what list prints
    // A QJsonValue, so that true, false and null can be told apart; a bool column could not say
    // "not looked up".
    QTest::addColumn<QJsonValue>("json"); // what list --json gives as fileExists

    QTest::newRow("a drive path whose file is there") << "<C>/Addon/present.exe"
                                                      << "file found" << QJsonValue(true);
    QTest::newRow("a drive path whose file is not there") << "<C>/Addon/gone.exe"
                                                          << "file not found" << QJsonValue(false);
    // The path exists but is a folder, which the simulator cannot start, so it counts as not
    // found.
    QTest::newRow("a drive path naming a folder") << "<C>/Addon"
                                                  << "file not found" << QJsonValue(false);
    // Never looked up, as the window never marks them.
    QTest::newRow("a network path") << "\\\\server\\share\\addon.exe"
                                    << "file not looked up" << QJsonValue(QJsonValue::Null);
    QTest::newRow("a network path with slashes")
        << "//server/share/addon.exe"
        << "file not looked up" << QJsonValue(QJsonValue::Null);
    // Addon\present.exe is there on drive C:, yet a relative path depends on the folder the
    // simulator runs in, so no answer is given instead of a guess.
    QTest::newRow("a relative path") << "Addon\\present.exe"
                                     << "file not looked up" << QJsonValue(QJsonValue::Null);
    // A drive letter without a backslash after the colon means the current folder on that drive,
    // in Windows terms. It is as open as a relative path.
    QTest::newRow("a drive without its root")
        << "C:Addon\\present.exe"
        << "file not looked up" << QJsonValue(QJsonValue::Null);
    QTest::newRow("an empty Path") << ""
                                   << "file not looked up" << QJsonValue(QJsonValue::Null);
}

void tst_Cli::fileStates()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    QFETCH(QJsonValue, json);

    QVERIFY(QDir().mkpath(m_registry->localPath("Addon")));
    writeBytes(m_registry->localPath("Addon/present.exe"), "MZ");
    // "<C>/" has four characters, so "<C>/Addon/gone.exe" leaves "Addon/gone.exe" for the registry
    // to turn into a path on drive C:. Other rows go into the file as they stand.
    if (path.startsWith(QLatin1String("<C>/")))
        path = m_registry->windowsPath(path.mid(4));
    QByteArray bytes = Base;
    bytes.replace("C:\\Alpha\\alpha.exe", path.toUtf8());
    const QString file = QDir(m_folder).filePath("exe.xml");
    writeBytes(file, bytes);

    const Result listed
        = runCli(withFile({ "--file", "%FILE%", "list" }, file), *m_system, m_dataFolder);
    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(listed.err, QString());
    // Only Alpha's line is of interest; Beta from Base follows it. The Path is printed as it
    // stands in the file, even where it could not be looked up.
    QCOMPARE(listed.out.split(u'\n').constFirst(),
        QStringLiteral("1\tAlpha\tenabled\t%1\t%2").arg(path, text));

    const Result listedJson
        = runCli(withFile({ "--file", "%FILE%", "list", "--json" }, file), *m_system, m_dataFolder);
    QCOMPARE(listedJson.exitCode, 0);
    const QJsonObject alpha = listedEntries(listedJson.out).at(0).toObject();
    QCOMPARE(alpha.value("elements").toObject().value("Path").toString(), path);
    // The key is present for a file that was not looked up too. A script can rely on it and read
    // null as "unknown".
    QVERIFY(alpha.contains("fileExists"));
    QCOMPARE(alpha.value("fileExists"), json);
}

void tst_Cli::listLooksUpFilesInThePrefixOfTheLaunchFile()
{
#ifdef Q_OS_WIN
    QSKIP("Proton prefixes are a Linux matter");
#else
    // Both simulators under Proton, each in its own prefix; the launch file is the 2024 one.
    // Its entry's file is on the 2024 prefix's drive C: only, and a Path given as a Linux path
    // there is drive C: too: both are read through the prefix that holds the launch file, as
    // the window reads them, not through the one searched first.
    ProtonHome proton;
    QVERIFY(proton.make());
    const QString &prefix2024 = proton.prefix2024;
    // The 2020 prefix exists but gets no launch folder. The search therefore ends at the 2024 one,
    // although --sim is not given.
    QVERIFY(QDir().mkpath(proton.steam2024));
    QVERIFY(QDir().mkpath(prefix2024 + "/drive_c/Addon"));
    writeBytes(prefix2024 + "/drive_c/Addon/present.exe", "MZ");
    const QString launchFile = proton.steam2024 + "/exe.xml";
    writeBytes(launchFile,
        layout({ HEADER("exe.xml"), "  <Launch.Addon>", "    <Name>Here</Name>",
            "    <Path>C:\\Addon\\present.exe</Path>", "  </Launch.Addon>", FOOTER }));

    const std::unique_ptr<platform::System> system = platform::createSystem();
    // Both prefixes are found, so the run has a choice of drives and could look at the wrong one.
    QCOMPARE(system->launchSystems().size(), size_t(2));

    const Result listed = runCli({ "trelvane-cli", "list" }, *system, m_dataFolder);
    QCOMPARE(listed.exitCode, 0);
    // The file exists on the 2024 drive alone, so "file found" shows which prefix was asked. The
    // entry has no Disabled element and counts as enabled.
    QCOMPARE(listed.out, QString("1\tHere\tenabled\tC:\\Addon\\present.exe\tfile found\n"));

    const Result added = runCli({ "trelvane-cli", "add", "--name", "Other", "--path",
                                    prefix2024 + "/drive_c/Addon/other.exe" },
        *system, m_dataFolder);
    QCOMPARE(added.exitCode, 0);
    QVERIFY2(
        readBytes(launchFile).contains("<Path>C:\\Addon\\other.exe</Path>"), readBytes(launchFile));
#endif
}

void tst_Cli::damagedFileIsRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    // On drive C:, found by the order; empty: the file named with --file.
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("repairCommand"); // "%FILE%" stands for the file's path

#ifdef Q_OS_WIN
    // The path stands in the quotation marks that the shell of the system understands, as the
    // command is meant to be pasted. Double ones serve cmd.exe, single ones a POSIX shell.
    const QString named = QStringLiteral("trelvane-cli --file \"%FILE%\" repair");
#else
    const QString named = QStringLiteral("trelvane-cli --file '%FILE%' repair");
#endif
    // The rows run reading and changing commands over one and the same damaged file and expect the
    // same sentence each time. A file that can be read in part is not listed in part.
    QTest::newRow("list") << QStringList { "--file", "%FILE%", "list" } << "" << named;
    QTest::newRow("list --json") << QStringList { "--file", "%FILE%", "list", "--json" } << ""
                                 << named;
    QTest::newRow("add") << QStringList { "--file", "%FILE%", "add", "--name", "Gamma", "--path",
        "C:\\Gamma\\gamma.exe" }
                         << "" << named;
    QTest::newRow("add of an entry that is there") << QStringList { "--file", "%FILE%", "add",
        "--name", "Beta", "--path", "C:\\Beta\\beta.exe", "--disabled" }
                                                   << "" << named;
    QTest::newRow("enable") << QStringList { "--file", "%FILE%", "enable", "Beta" } << "" << named;
    QTest::newRow("disable") << QStringList { "--file", "%FILE%", "disable", "Alpha" } << ""
                             << named;
    QTest::newRow("remove") << QStringList { "--file", "%FILE%", "remove", "Alpha" } << "" << named;
    // The damage is reported before the Name is looked for. "No entry named" could be wrong here,
    // since the entry might stand in the part that was not read.
    QTest::newRow("remove of a Name that is not there")
        << QStringList { "--file", "%FILE%", "remove", "Nobody" } << "" << named;
    // The selectors given come back in the command, so that it repairs the same file.
    QTest::newRow("-d, found by the order")
        << QStringList { "-d", "remove", "Alpha" }
        << "users/me/AppData/Local/Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache/"
           "dll.xml"
        << "trelvane-cli -d repair";
    // The selectors were given after the command and in the other order. The suggested command
    // puts them in front, -d first.
    QTest::newRow("--sim 2024 and -d, found by the order")
        << QStringList { "disable", "Alpha", "--sim", "2024", "-d" }
        << "users/me/AppData/Roaming/Microsoft Flight Simulator 2024/dll.xml"
        << "trelvane-cli -d --sim 2024 repair";
}

void tst_Cli::damagedFileIsRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, place);
    QFETCH(QString, repairCommand);

    // Set for each row, though the rows with --file do not need it. Those without a place use the
    // launch folder of the test, the others are found by the search.
    setShellFolders();
    const std::unique_ptr<platform::System> system = m_registry->system();
    QString path = QDir(m_folder).filePath("exe.xml");
    if (!place.isEmpty()) {
        path = m_registry->localPath(place);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    }
    writeBytes(path, Damaged);
    const QMap<QString, QByteArray> before = contents(m_dir->path());
    const QMap<QString, QByteArray> driveBefore = contents(m_registry->driveC());

    const Result result = runCli(withFile(arguments, path), *system, m_dataFolder);
    QCOMPARE(result.exitCode, 2);
    if (arguments.contains("--json")) {
        // The same words as standard error, under the file refused.
        const QJsonObject file = QJsonDocument::fromJson(result.out.toUtf8())
                                     .object()
                                     .value("files")
                                     .toArray()
                                     .at(0)
                                     .toObject();
        QCOMPARE(file.value("result").toString(), "refused");
        QCOMPARE(file.value("exitCode").toInt(), 2);
        QCOMPARE(file.value("reason").toString() + '\n', result.err);
    } else {
        QCOMPARE(result.out, QString());
    }
    const QString native = QDir::toNativeSeparators(path);
    QCOMPARE(result.err,
        QStringLiteral("%1 is damaged from line 6 on; nothing was changed. To repair it, keeping "
                       "the damaged file as a copy: %2\n")
            .arg(native, QString(repairCommand).replace(QLatin1String("%FILE%"), native)));
    // Not a byte written anywhere: no copy, no history, no backup.
    QCOMPARE(contents(m_dir->path()), before);
    QCOMPARE(contents(m_registry->driveC()), driveBefore);
}

void tst_Cli::repairCommandNamesTheFileInAShell_data()
{
    // The folder of a damaged launch file.
    QTest::addColumn<QString>("folder");

    QTest::newRow("a blank") << "Launch Cache";
    QTest::newRow("a percent sign") << "100% sure";
    QTest::newRow("an ampersand and brackets") << "A & B (x86)";
#ifndef Q_OS_WIN
    // A folder may really have such a name. If the shell ran what is between the brackets, a file
    // named pasted would appear in the working folder, and the test looks for it.
    QTest::newRow("a command substitution") << "$(touch pasted)";
    QTest::newRow("a backquote") << "`touch pasted`";
    // This character would end a path in single quotes too early, so wrapping it in such quotes is
    // not enough.
    QTest::newRow("a single quote") << "it's";
    QTest::newRow("a double quote and a backslash") << "say \"\\hi\"";
#endif
}

void tst_Cli::repairCommandNamesTheFileInAShell()
{
    QFETCH(QString, folder);

    const QString path = m_dir->filePath(folder + "/exe.xml");
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    writeBytes(path, Damaged);
    const Result result
        = runCli({ "trelvane-cli", "--file", path, "list" }, *m_system, m_dataFolder);
    QCOMPARE(result.exitCode, 2);
    const QString marker = QStringLiteral("keeping the damaged file as a copy: ");
    QVERIFY2(result.err.contains(marker), qPrintable(result.err));
    // Takes the command out of the message, from the end of the marker to the end of the text. The
    // newline goes with the chop below; what remains is what a user would copy.
    QString command = result.err.mid(result.err.indexOf(marker) + marker.size());
    QVERIFY(command.startsWith("trelvane-cli "));
    command.chop(1); // the line's end
#ifdef Q_OS_WIN
    // cmd.exe expands %...% even inside quotes: such a path stands alone on the next line.
    const QString native = QDir::toNativeSeparators(path);
    // The command then has a placeholder, and the path follows on the next line by itself. Pasting
    // the placeholder cannot hit a wrong file, as "<" and ">" do not occur in Windows names.
    if (folder.contains(u'%'))
        QCOMPARE(command,
            QStringLiteral("trelvane-cli --file <the path on the next line> repair\n") + native);
    else
        QCOMPARE(command, QStringLiteral("trelvane-cli --file \"%1\" repair").arg(native));
#else
    // Pasted into a shell, the line gives the program these words and runs nothing else.
    QProcess shell;
    // A command hidden in a folder's name would run here, so its file would land in m_dir, where
    // the last check looks.
    shell.setWorkingDirectory(m_dir->path());
    // printf takes the place of the program and prints each word it receives on a line of its own.
    // For a path with a blank, three lines mean that the shell kept it as one word.
    shell.start("/bin/sh",
        { "-c", "printf '%s\\n' " + command.mid(QStringLiteral("trelvane-cli ").size()) });
    QVERIFY(shell.waitForFinished(10000));
    QCOMPARE(shell.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()),
        QStringLiteral("--file\n%1\nrepair\n").arg(path));
    QVERIFY(!QFileInfo::exists(m_dir->filePath("pasted")));
#endif
}

void tst_Cli::repair_data()
{
    QTest::addColumn<QByteArray>("before"); // the launch file, or Missing
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("after"); // the repaired file, or Unchanged / Missing
    // Counted from 1 in the file as it was before the repair. For rows in which nothing is written
    // this column and the next are 0 and are not read.
    QTest::addColumn<int>("damagedLine"); // of a repaired file
    QTest::addColumn<int>("entries"); // recovered from it
    QTest::addColumn<QString>("message"); // a part of the output or error when nothing is written

    const QStringList repair { "--file", "%FILE%", "repair" };
    // Ends in the middle of the start tag of Name. Its Disabled is complete and can be kept, but
    // there is nothing of a Name or a Path.
    const QByteArray cutEntry = "  <Launch.Addon>\r\n    <Disabled>True</Disabled>\r\n    <Na";

    // Beta's entry begins while Alpha's is still open. The repair closes Alpha's, so the result is
    // Base byte for byte with both entries.
    QTest::newRow("an entry's end tag missing") << Damaged << repair << 0 << Base << 6 << 2 << "";
    QTest::newRow("an entry after the root's end")
        << layout({ HEADER("exe.xml"), ALPHA, FOOTER, BETA }) << repair << 0 << Base << 15 << 2
        << "";
    QTest::newRow("an end tag written <\\Path>")
        << QByteArray(Base).replace("alpha.exe</Path>", "alpha.exe<\\Path>") << repair << 0 << Base
        << 10 << 2 << "";
    QTest::newRow("cut off inside an entry")
        << layout({ HEADER("exe.xml"), ALPHA }).chopped(2) + cutEntry << repair << 0
        << layout({ HEADER("exe.xml"), ALPHA, "  <Launch.Addon>", "    <Disabled>True</Disabled>",
               "  </Launch.Addon>", FOOTER })
        << 16 << 1 << "";
    // Only the end of the root is missing. The list is sound without entries, so the repair
    // succeeds with 0 of them and adds the end tag.
    QTest::newRow("the header alone, the root's end missing")
        << layout({ HEADER("exe.xml") }) << repair << 0 << layout({ HEADER("exe.xml"), FOOTER })
        << 5 << 0 << "";
    // The added text is on the first line and the list begins on the second. What stands before
    // the root is dropped, and the result is DllBase without it.
    QTest::newRow("dll.xml with a browser's line above the root")
        << "This XML file does not appear to have any style information associated with it. The "
           "document tree is shown below.\r\n"
            + DllBase
        << QStringList { "-d", "--file", "%FILE%", "repair" } << 0 << DllBase << 1 << 1 << "";

    // Nothing to repair: nothing is written.
    QTest::newRow("a sound file") << Base << repair << 0 << Unchanged << 0 << 0
                                  << "exe.xml is not damaged; nothing was written.";
    // Another layout is no damage. repair does not bring tabs and LF into the written layout.
    QTest::newRow("a sound file in another layout")
        << Handwritten << repair << 0 << Unchanged << 0 << 0 << "is not damaged";
    QTest::newRow("a missing file") << Missing << repair << 0 << Missing << 0 << 0
                                    << "does not exist: there is nothing to repair";
    QTest::newRow("an empty file") << QByteArray("") << repair << 0 << Unchanged << 0 << 0
                                   << "exe.xml is empty: there is nothing to repair";
    // Nothing resembles a launch list, so a repair would replace the content by an empty one. It
    // is refused with exit code 2 and the file stays.
    QTest::newRow("nothing of a launch file in it")
        << QByteArray("not xml") << repair << 2 << Unchanged << 0 << 0
        << "Nothing of it could be recovered; nothing was changed.";
    // The length is given because the bytes contain zeros, at which a plain string would end. The
    // message is another one than for text that is no launch list.
    QTest::newRow("binary bytes") << QByteArray("\x00\x01\xff\xfe<\x00", 6) << repair << 2
                                  << Unchanged << 0 << 0 << "Could not read";
}

void tst_Cli::repair()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, after);
    QFETCH(int, damagedLine);
    QFETCH(int, entries);
    QFETCH(QString, message);

    const bool dll = arguments.contains(QLatin1String("-d"));
    const QString name = dll ? QStringLiteral("dll") : QStringLiteral("exe");
    const QString path = QDir(m_folder).filePath(name + ".xml");
    if (before != Missing)
        writeBytes(path, before);
    const QMap<QString, QByteArray> folderBefore = contents(m_dir->path());

    const Result result = runCli(withFile(arguments, path), *m_system, m_dataFolder);
    QCOMPARE(result.exitCode, exitCode);
    // Rows in which nothing may be written end within this branch. The message is looked for in
    // the output that fits the exit code, and the other one has to be empty.
    if (after == Unchanged || after == Missing) {
        QVERIFY2((exitCode == 0 ? result.out : result.err).contains(message),
            qPrintable(result.out + result.err));
        QCOMPARE((exitCode == 0 ? result.err : result.out), QString());
        QCOMPARE(contents(m_dir->path()), folderBefore);
        QCOMPARE(QFileInfo::exists(path), after != Missing);
        return;
    }

    // The repaired list in the written layout, beside it the damaged file as it was, and the
    // damaged file in the history too: the same save as the window's Yes after such a read.
    QCOMPARE(readBytes(path), after);
    // The copy's name has a changing part, so it is found by its pattern. There must be one, with
    // the bytes of the damaged file.
    const QStringList copies
        = QDir(m_folder).entryList({ name + ".unreadable-*.xml" }, QDir::Files);
    QCOMPARE(copies.size(), 1);
    const QString copy = QDir(m_folder).filePath(copies.constFirst());
    QCOMPARE(readBytes(copy), before);
    // The repaired file and the copy, and nothing else such as a backup or a temporary file.
    QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
    const QStringList versions = FileHistory(QDir(m_dataFolder).filePath("history")).versions(path);
    QCOMPARE(versions.size(), 1);
    QCOMPARE(readBytes(versions.constFirst()), before);
    QCOMPARE(result.err, QString());
    // The path of the copy is taken from the folder and not from the message, so the sentence must
    // name the file that really exists.
    QCOMPARE(result.out,
        QStringLiteral("Repaired %1, which was damaged from line %2 on; add-on entries recovered: "
                       "%3. The damaged file is kept as %4.\n")
            .arg(QDir::toNativeSeparators(path))
            .arg(damagedLine)
            .arg(entries)
            .arg(QDir::toNativeSeparators(copy)));

    // Repaired means sound: a second run finds nothing to do and writes nothing.
    const QMap<QString, QByteArray> repaired = contents(m_dir->path());
    // The repaired file is read like any other. The snapshot covers the copy and the history, so a
    // second copy or a second version would show.
    const Result again = runCli(withFile(arguments, path), *m_system, m_dataFolder);
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.out.contains("is not damaged; nothing was written."), qPrintable(again.out));
    QCOMPARE(contents(m_dir->path()), repaired);
}

void tst_Cli::simChoosesTheFile_data()
{
    // Both simulators' exe.xml: the 2020 one sound, the 2024 one damaged.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("after2020"); // the 2020 Store folder's exe.xml, or Unchanged
    QTest::addColumn<QByteArray>("after2024"); // the 2024 Steam folder's exe.xml, or Unchanged
    QTest::addColumn<QByteArray>("dll2024"); // the 2024 Steam folder's dll.xml, or Missing

    const QByteArray alphaDisabled
        = QByteArray(Base).replace("<Disabled>False</Disabled>\r\n    <ManualLoad>False"
                                   "</ManualLoad>\r\n    <Name>Alpha",
            "<Disabled>True</Disabled>\r\n    <ManualLoad>False</ManualLoad>\r\n    <Name>Alpha");
    // Rule 1 of the search finds the 2020 file, and the run ends there. The damaged 2024 file is
    // not even mentioned as an error.
    QTest::newRow("without --sim: the 2020 file, found first")
        << QStringList { "disable", "Alpha" } << 0 << alphaDisabled << Unchanged << Missing;
    QTest::newRow("--sim 2020") << QStringList { "--sim", "2020", "disable", "Alpha" } << 0
                                << alphaDisabled << Unchanged << Missing;
    QTest::newRow("--sim 2024: its damaged file is refused") << QStringList { "--sim", "2024",
        "disable", "Alpha" } << 2 << Unchanged << Unchanged << Missing;
    QTest::newRow("--sim 2024 repair")
        << QStringList { "--sim", "2024", "repair" } << 0 << Unchanged << Base << Missing;
    // repair works on the file that the search finds and does not look for a damaged one. The 2024
    // file stays damaged until --sim names it.
    QTest::newRow("repair without --sim: the 2020 file is sound")
        << QStringList { "repair" } << 0 << Unchanged << Unchanged << Missing;
    // The folder exists and has no dll.xml, so a new one is made, with the declaration. The
    // damaged exe.xml beside it does not matter, since it is another file.
    QTest::newRow("--sim 2024 -d add: a new dll.xml in its folder")
        << QStringList { "--sim", "2024", "-d", "add", "--name", "Dial", "--path",
               "C:\\Dial\\dial.dll" }
        << 0 << Unchanged << Unchanged
        << created({ HEADER("dll.xml"), "  <Launch.Addon>", "    <Disabled>False</Disabled>",
               "    <ManualLoad>False</ManualLoad>", "    <Name>Dial</Name>",
               "    <Path>C:\\Dial\\dial.dll</Path>", "  </Launch.Addon>", FOOTER });
}

void tst_Cli::simChoosesTheFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, after2020);
    QFETCH(QByteArray, after2024);
    QFETCH(QByteArray, dll2024);

    setShellFolders();
    const QString file2020
        = m_registry->localPath("users/me/AppData/Local/Packages/"
                                "Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache/exe.xml");
    const QString folder2024
        = m_registry->localPath("users/me/AppData/Roaming/Microsoft Flight Simulator 2024");
    // Both folders are made before the system is asked for, each with its own exe.xml. The marks
    // in the columns stand for these two contents, Base for 2020 and Damaged for 2024.
    QVERIFY(QDir().mkpath(QFileInfo(file2020).path()));
    QVERIFY(QDir().mkpath(folder2024));
    writeBytes(file2020, Base);
    writeBytes(folder2024 + "/exe.xml", Damaged);
    const std::unique_ptr<platform::System> system = m_registry->system();

    QStringList command { "trelvane-cli" };
    command << arguments;
    const Result result = runCli(command, *system, m_dataFolder);
    // QVERIFY2 instead of QCOMPARE, so that a wrong exit code is reported along with what the run
    // printed.
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.out + result.err));
    QCOMPARE(readBytes(file2020), after2020 == Unchanged ? Base : after2020);
    QCOMPARE(readBytes(folder2024 + "/exe.xml"), after2024 == Unchanged ? Damaged : after2024);
    if (dll2024 == Missing)
        QVERIFY(!QFileInfo::exists(folder2024 + "/dll.xml"));
    else
        QCOMPARE(readBytes(folder2024 + "/dll.xml"), dll2024);
}

void tst_Cli::withoutASimulatorNothingIsWritten_data()
{
    // Only the folders named here exist, on drive C:.
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // a part of the error

    const QString store = QStringLiteral(
        "users/me/AppData/Local/Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache/");
    const QString steam2024
        = QStringLiteral("users/me/AppData/Roaming/Microsoft Flight Simulator 2024/");
    const QString either = QStringLiteral("No launch folder of either simulator exists");
    const QString of2024 = QStringLiteral("No launch folder of the 2024 simulator exists");
    const QString of2020 = QStringLiteral("No launch folder of the 2020 simulator exists");
    // The same words for several rows. add matters most here, because it creates a missing file
    // elsewhere; without a launch folder it must not make one.
    const QStringList add { "add", "--name", "Gamma", "--path", "C:\\Gamma\\gamma.exe" };
    const QStringList none;

    QTest::newRow("add") << none << add << either;
    QTest::newRow("add -d") << none << QStringList { "-d" } + add << either;
    QTest::newRow("add --sim all") << none << QStringList { "--sim", "all" } + add << either;
    QTest::newRow("enable") << none << QStringList { "enable", "Alpha" } << either;
    QTest::newRow("disable") << none << QStringList { "disable", "Alpha" } << either;
    QTest::newRow("remove") << none << QStringList { "remove", "Alpha" } << either;
    QTest::newRow("repair") << none << QStringList { "repair" } << either;
    QTest::newRow("list") << none << QStringList { "list" } << either;
    QTest::newRow("list --json") << none << QStringList { "list", "--json" } << either;
    QTest::newRow("history --json") << none << QStringList { "history", "--json" } << either;
    // An edition that is not there, beside one that is.
    QTest::newRow("--sim 2024 add, 2020 only")
        << QStringList { store } << QStringList { "--sim", "2024" } + add << of2024;
    // The 2024 folder exists, but it is not the one asked for. The message speaks of the 2020
    // simulator only.
    QTest::newRow("--sim 2020 remove, 2024 only")
        << QStringList { steam2024 } << QStringList { "--sim", "2020", "remove", "Alpha" }
        << of2020;
}

void tst_Cli::withoutASimulatorNothingIsWritten()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    setShellFolders();
    for (const QString &folder : folders)
        QVERIFY(QDir().mkpath(m_registry->localPath(folder)));
    const std::unique_ptr<platform::System> system = m_registry->system();
    const QMap<QString, QByteArray> drive = contents(m_registry->driveC());
    // The names of the files beside the program, to show that no launch file was put there for
    // want of another place.
    const QStringList programFolder = QDir(system->programFolder()).entryList(QDir::Files);

    const Result result = runCli(QStringList { "trelvane-cli" } + arguments, *system, m_dataFolder);
    QCOMPARE(result.exitCode, 5);
    // The history prints an array at the top of its document, other commands an object. Both keep
    // their usual shape on failure, so a script can parse the output before it looks at the exit
    // code.
    if (arguments.contains("history") && arguments.contains("--json")) {
        // Still a document for a script: no versions.
        QCOMPARE(QJsonDocument::fromJson(result.out.toUtf8()), QJsonDocument(QJsonArray()));
    } else if (arguments.contains("--json")) {
        const QJsonObject document = QJsonDocument::fromJson(result.out.toUtf8()).object();
        QCOMPARE(document.value("exitCode").toInt(), 5);
        QCOMPARE(document.value("files").toArray(), QJsonArray());
        // Store and Steam for each of the two simulators. The row that reaches this check gives no
        // --sim, so all four places were looked at.
        QCOMPARE(document.value("lookedIn").toArray().size(), 4);
        QCOMPARE(document.value("reason").toString() + '\n', result.err);
    } else {
        QCOMPARE(result.out, QString());
    }
    QVERIFY2(result.err.startsWith(message), qPrintable(result.err));
    QVERIFY2(result.err.contains("Nothing was changed.\nLooked for "), qPrintable(result.err));
    // Nothing anywhere: not on drive C:, not beside the program, no data folder.
    QCOMPARE(contents(m_registry->driveC()), drive);
    QCOMPARE(QDir(system->programFolder()).entryList(QDir::Files), programFolder);
    // Not even the lock's folder was made: the search fails before there is a file to lock.
    QVERIFY(!QFileInfo::exists(m_dataFolder));
}

void tst_Cli::everySimulator_data()
{
    // The launch folders on drive C: and what each holds before the run: a folder alone, or its
    // exe.xml (Base, or Damaged).
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QList<QByteArray>>("before"); // per folder: Missing, Base or Damaged
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QList<QByteArray>>("after"); // per folder: the file, or Unchanged / Missing
    // A part of each line of the output, in order; "<local>" and "<windows>" stand before a
    // folder on drive C: as this system and as the simulator name it.
    QTest::addColumn<QStringList>("lines");

    const QString store = QStringLiteral(
        "users/me/AppData/Local/Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache/");
    const QString steam = QStringLiteral("users/me/AppData/Roaming/Microsoft Flight Simulator/");
    const QString store2024 = QStringLiteral(
        "users/me/AppData/Local/Packages/Microsoft.Limitless_8wekyb3d8bbwe/LocalCache/");
    const QString steam2024
        = QStringLiteral("users/me/AppData/Roaming/Microsoft Flight Simulator 2024/");
    // Shared by the rows that add. Each launch folder on the list gets the same entry, whether or
    // not it already has a file.
    const QStringList add { "--sim", "all", "add", "--name", "Gamma", "--path",
        "C:\\Gamma\\gamma.exe" };
    // The closing empty line is cut off, so that these are whole lines to put between a header and
    // the end of the document. layout({ FOOTER }) brings the empty line back at the end.
    const QByteArray gammaEntry
        = layout({ "  <Launch.Addon>", "    <Disabled>False</Disabled>",
                     "    <ManualLoad>False</ManualLoad>", "    <Name>Gamma</Name>",
                     "    <Path>C:\\Gamma\\gamma.exe</Path>", "    <CommandLine/>",
                     "    <NewConsole>False</NewConsole>", "  </Launch.Addon>" })
              .chopped(2);
    const QByteArray withGamma
        = layout({ HEADER("exe.xml"), ALPHA, BETA }).chopped(2) + gammaEntry + layout({ FOOTER });
    // A file the run creates.
    const QByteArray onlyGamma
        = created({ HEADER("exe.xml") }).chopped(2) + gammaEntry + layout({ FOOTER });
    const QByteArray withoutBeta = layout({ HEADER("exe.xml"), ALPHA, FOOTER });

    QTest::newRow("2020 only") << QStringList { steam } << QList<QByteArray> { Base } << add << 0
                               << QList<QByteArray> { withGamma } << QStringList { "Added Gamma" };
    // Another edition is not needed: --sim all takes the folders that exist. The one folder has no
    // file, so the result starts with the declaration.
    QTest::newRow("2024 only: a folder without the file gets one")
        << QStringList { store2024 } << QList<QByteArray> { Missing } << add << 0
        << QList<QByteArray> { onlyGamma } << QStringList { "Added Gamma" };
    QTest::newRow("both simulators")
        << QStringList { store, steam2024 } << QList<QByteArray> { Base, Missing } << add << 0
        << QList<QByteArray> { withGamma, onlyGamma }
        << QStringList { "Added Gamma to <local>" + store, "Added Gamma to <local>" + steam2024 };
    QTest::newRow("Store and Steam of both, in the order of the search")
        << QStringList { store, steam, store2024, steam2024 }
        << QList<QByteArray> { Base, Missing, Base, Missing } << add << 0
        << QList<QByteArray> { withGamma, onlyGamma, withGamma, onlyGamma }
        << QStringList { "<local>" + store, "<local>" + steam, "<local>" + store2024,
               "<local>" + steam2024 };
    // Each file on its own: a damaged one is refused, the others are changed; the exit code is
    // the highest.
    QTest::newRow("one file damaged")
        << QStringList { store, steam2024 } << QList<QByteArray> { Damaged, Base } << add << 2
        << QList<QByteArray> { Unchanged, withGamma } << QStringList { "Added Gamma" };
    // The run over the first file succeeds with 0, the second does not know the Name and gives 4.
    // The run as a whole ends with 4, though the first file was changed.
    QTest::newRow("remove: not in one of them")
        << QStringList { store, steam2024 } << QList<QByteArray> { Base, withoutBeta }
        << QStringList { "--sim", "all", "remove", "Beta" } << 4
        << QList<QByteArray> { withoutBeta, Unchanged } << QStringList { "Removed the entry Beta" };
    // Beta is disabled in Base already. Each file gets a line of its own, even when there is
    // nothing to do.
    QTest::newRow("disable in both")
        << QStringList { store, steam2024 } << QList<QByteArray> { Base, Base }
        << QStringList { "--sim", "all", "disable", "Beta" } << 0
        << QList<QByteArray> { Unchanged, Unchanged }
        << QStringList { "already disabled", "already disabled" };
    // Each file's entries stand under its path, with an empty line between the two. The numbers
    // begin at 1 again for the second file.
    QTest::newRow("list shows every file")
        << QStringList { store, steam2024 } << QList<QByteArray> { Base, withoutBeta }
        << QStringList { "--sim", "all", "list" } << 0 << QList<QByteArray> { Unchanged, Unchanged }
        << QStringList { "<windows>" + store, "1\tAlpha\t", "2\tBeta\t", "",
               "<windows>" + steam2024, "1\tAlpha\t" };
}

void tst_Cli::everySimulator()
{
    QFETCH(QStringList, folders);
    QFETCH(QList<QByteArray>, before);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QList<QByteArray>, after);
    QFETCH(QStringList, lines);

    setShellFolders();
    for (int i = 0; i < folders.size(); ++i) {
        QVERIFY(QDir().mkpath(m_registry->localPath(folders.at(i))));
        // For Missing only the folder is made. The lists folders, before and after run in
        // parallel, so index i means the same place in each.
        if (before.at(i) != Missing)
            writeBytes(m_registry->localPath(folders.at(i) + "exe.xml"), before.at(i));
    }
    const std::unique_ptr<platform::System> system = m_registry->system();

    const Result result = runCli(QStringList { "trelvane-cli" } + arguments, *system, m_dataFolder);
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.out + result.err));
    for (int i = 0; i < folders.size(); ++i) {
        const QString file = m_registry->localPath(folders.at(i) + "exe.xml");
        // A file that was missing and is marked Unchanged must not have been created. In the other
        // cases the mark is replaced by the bytes from before.
        if (after.at(i) == Unchanged && before.at(i) == Missing)
            QVERIFY(!QFileInfo::exists(file));
        else
            QCOMPARE(readBytes(file), after.at(i) == Unchanged ? before.at(i) : after.at(i));
    }
    QStringList printed = result.out.split(u'\n');
    // The output ends with a line feed, which leaves an empty last part. With it gone the number
    // of lines must fit exactly, so an extra line fails even if the others match.
    QCOMPARE(printed.takeLast(), QString());
    QCOMPARE(printed.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // The mark "<local>" may stand inside a line: "Added Gamma to <local>users/..." keeps its
        // beginning, and the rest after the seven characters of the mark becomes a local path.
        // "<windows>", nine characters, stands at the start only.
        const qsizetype local = line.indexOf(QLatin1String("<local>"));
        if (local >= 0)
            line = line.left(local)
                + QDir::toNativeSeparators(m_registry->localPath(line.mid(local + 7)));
        else if (line.startsWith(QLatin1String("<windows>")))
            line = m_registry->windowsPath(line.mid(9));
        QVERIFY2(printed.at(i).contains(line), qPrintable(line + "\n" + result.out));
    }
}

void tst_Cli::everySimulatorInBothProtonPrefixes()
{
#ifdef Q_OS_WIN
    QSKIP("Proton prefixes are a Linux matter");
#else
    // Each simulator under Proton in its own prefix: --sim all writes the launch file in each,
    // the file of the 2024 prefix being made in its folder.
    ProtonHome proton;
    QVERIFY(proton.make());
    const QString &prefix2024 = proton.prefix2024;
    const QString &steam2020 = proton.steam2020;
    const QString &steam2024 = proton.steam2024;
    QVERIFY(QDir().mkpath(steam2020));
    QVERIFY(QDir().mkpath(steam2024));
    // Only the 2020 simulator has a file. The run has to change one and create the other, each in
    // its own prefix.
    writeBytes(steam2020 + "/exe.xml", Base);

    const std::unique_ptr<platform::System> system = platform::createSystem();
    QCOMPARE(system->launchSystems().size(), size_t(2));

    const Result where = runCli({ "trelvane-cli", "--sim", "all", "where" }, *system, m_dataFolder);
    QCOMPARE(where.exitCode, 0);
    QVERIFY2(where.out.contains("Local path: " + steam2020 + "/exe.xml\n"), qPrintable(where.out));
    QVERIFY2(where.out.contains("Local path: " + steam2024 + "/exe.xml\n"), qPrintable(where.out));

    // The path given is a Linux path on the 2024 prefix's drive C:. For that prefix it is
    // C:\Gamma\gamma.exe; for the 2020 one the test asks only that an entry Gamma was added.
    const Result added = runCli({ "trelvane-cli", "--sim", "all", "add", "--name", "Gamma",
                                    "--path", prefix2024 + "/drive_c/Gamma/gamma.exe" },
        *system, m_dataFolder);
    QCOMPARE(added.exitCode, 0);
    // The lines follow the order of the search, 2020 first, and name each file by its local path.
    QCOMPARE(added.out,
        QStringLiteral("Added Gamma to %1/exe.xml.\nAdded Gamma to %2/exe.xml.\n")
            .arg(steam2020, steam2024));
    // Each Path as its own prefix names it: drive C: of the 2024 prefix is not the 2020 one's.
    QVERIFY2(readBytes(steam2024 + "/exe.xml").contains("<Path>C:\\Gamma\\gamma.exe</Path>"),
        readBytes(steam2024 + "/exe.xml"));
    QVERIFY2(readBytes(steam2020 + "/exe.xml").contains("<Name>Alpha</Name>"),
        readBytes(steam2020 + "/exe.xml"));
    QVERIFY2(readBytes(steam2020 + "/exe.xml").contains("<Name>Gamma</Name>"),
        readBytes(steam2020 + "/exe.xml"));
#endif
}

void tst_Cli::germanRepairMessages()
{
    QTranslator translator;
    QVERIFY(loadGermanTranslation(translator));
    QCoreApplication::installTranslator(&translator);
    const QString path = QDir(m_folder).filePath("exe.xml");
    const QString native = QDir::toNativeSeparators(path);
#ifdef Q_OS_WIN
    const QString quoted = '"' + native + '"';
#else
    const QString quoted = '\'' + native + '\'';
#endif
    // The runs build on each other: the first is refused and changes nothing, the second repairs
    // the file, and the third finds it sound. In another order the expected texts would not fit.
    writeBytes(path, Damaged);
    const Result refused
        = runCli(withFile({ "--file", path, "enable", "Beta" }, path), *m_system, m_dataFolder);
    const Result repaired
        = runCli(withFile({ "--file", path, "repair" }, path), *m_system, m_dataFolder);
    const Result sound
        = runCli(withFile({ "--file", path, "repair" }, path), *m_system, m_dataFolder);
    // No Shell Folders are set in this test, so there is no 2024 folder to find. The next run
    // fails earlier, at the value of the option.
    const Result where
        = runCli({ "trelvane-cli", "--sim", "2024", "where" }, *m_system, m_dataFolder);
    const Result usage = runCli({ "trelvane-cli", "--sim", "2", "where" }, *m_system, m_dataFolder);
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(refused.exitCode, 2);
    // The sentence is German, but the command in it is not translated, as it has to work when
    // pasted.
    QCOMPARE(refused.err,
        native
            + " ist ab Zeile 6 beschädigt; es wurde nichts geändert. Zum Reparieren, wobei die "
              "beschädigte Datei als Kopie aufbewahrt wird: trelvane-cli --file "
            + quoted + " repair\n");
    QCOMPARE(repaired.exitCode, 0);
    QVERIFY2(repaired.out.startsWith(native
                 + " wurde repariert, die Datei war ab Zeile 6 beschädigt; wiederhergestellte "
                   "AddOn-Einträge: 2. Die beschädigte Datei ist als "),
        qPrintable(repaired.out));
    QCOMPARE(sound.out, native + " ist nicht beschädigt; es wurde nichts geschrieben.\n");
    QCOMPARE(where.exitCode, 5);
    QVERIFY2(
        where.err.startsWith("Es gibt keinen Ordner der Startdatei des Simulators 2024: er ist "
                             "für diesen Benutzer nicht installiert oder wurde noch nicht "
                             "gestartet. Es wurde nichts geändert.\n"),
        qPrintable(where.err));
    QCOMPARE(usage.exitCode, 1);
    QVERIFY2(usage.err.startsWith("Die Option --sim erwartet 2020, 2024 oder all, nicht \"2\".\n"),
        qPrintable(usage.err));
}

void tst_Cli::versions_data()
{
    QTest::addColumn<QByteArray>("first"); // the launch file before the runs
    // Split at blanks before the run, so a word in it cannot contain one. These runs must succeed
    // and serve only to fill the history.
    QTest::addColumn<QStringList>("runs"); // earlier runs, each "command argument..."
    // Written straight to the file, past the program, so the history knows nothing of it. This is
    // how the list comes to differ from the version last saved.
    QTest::addColumn<QByteArray>("other"); // what another program writes then, or Unchanged
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // a part of the output; empty: none
    QTest::addColumn<QString>("err"); // a part of the errors; empty: none
    QTest::addColumn<QByteArray>("after"); // the launch file, or Unchanged

    const QByteArray withoutBeta = layout({ HEADER("exe.xml"), ALPHA, FOOTER });
    // The text to replace runs on to the Name, so it fits Alpha's entry only; the document's
    // Disabled and Beta's are left alone.
    const QByteArray alphaOff = QByteArray(Base).replace(
        "<Disabled>False</Disabled>\r\n    <ManualLoad>False</ManualLoad>\r\n    <Name>Alpha",
        "<Disabled>True</Disabled>\r\n    <ManualLoad>False</ManualLoad>\r\n    <Name>Alpha");
    const QString alpha = QStringLiteral("Alpha (C:\\Alpha\\alpha.exe)");

    // An empty history is a notice on standard error with exit code 0, while diff and restore,
    // which need a version, end with 6.
    QTest::newRow("history of a file never saved")
        << Base << QStringList() << Unchanged << QStringList { "history" } << 0 << ""
        << "No earlier version of" << Unchanged;
    // Two changes give three versions, the newest first: 1 is what the program saved last, with
    // Alpha alone; 2 is the file before remove, with two entries; 3 is Base, from before disable.
    QTest::newRow("history after two changes")
        << Base << QStringList { "disable Alpha", "remove Beta" } << Unchanged
        << QStringList { "history" } << 0
        << "as this program saved it\tentries: 1\t"
           ""
        << "" << Unchanged;
    QTest::newRow("history numbers the versions newest first")
        << Base << QStringList { "disable Alpha", "remove Beta" } << Unchanged
        << QStringList { "history" } << 0 << "\tbefore a save\tentries: 2\t"
        << "" << Unchanged;
    QTest::newRow("diff before any save")
        << Base << QStringList() << Unchanged << QStringList { "diff" } << 6 << ""
        << "has not saved" << Unchanged;
    // The last saved version has Alpha disabled and Beta in it. The other program's file lacks
    // Beta, and diff describes the way from the saved version to the file.
    QTest::newRow("diff: another program removed an entry")
        << Base << QStringList { "disable Alpha" }
        << QByteArray(alphaOff).replace(layout({ BETA }).chopped(2), "") << QStringList { "diff" }
        << 0 << "\n  Removed Beta (C:\\Beta\\beta.exe)\n"
        << "" << Unchanged;
    QTest::newRow("diff: another program switched an entry on")
        << Base << QStringList { "disable Alpha" } << Base << QStringList { "diff" } << 0
        << "\n  " + alpha + ": Disabled changed from \"True\" to \"False\"\n"
        << "" << Unchanged;
    // Without a number diff takes version 1, the one saved. Version 2 after a single change is the
    // file as it was before that change.
    QTest::newRow("diff N: a version before a save")
        << Base << QStringList { "disable Alpha" } << Unchanged << QStringList { "diff", "2" } << 0
        << "from version 2 (before a save, "
        << "" << Unchanged;
    // The first file has no Beta, so the saved version has none. The other program's file is the
    // same with Beta added, which is the one difference.
    QTest::newRow("diff: only entries added")
        << withoutBeta << QStringList { "disable Alpha" } << QByteArray(alphaOff)
        << QStringList { "diff" } << 0 << "\n  Added Beta (C:\\Beta\\beta.exe)\n"
        << "" << Unchanged;
    QTest::newRow("diff: no differences")
        << Base << QStringList { "disable Alpha" } << Unchanged << QStringList { "diff" } << 0
        << "holds the same list as version 1 (as this program saved it, "
        << "" << Unchanged;
    QTest::newRow("diff of a damaged launch file")
        << Base << QStringList { "disable Alpha" } << Damaged << QStringList { "diff" } << 2 << ""
        << "is damaged from line 6 on" << Unchanged;
    // One change leaves the versions 1 and 2, so 3 is the first number that does not exist.
    QTest::newRow("diff of a version that is not there")
        << Base << QStringList { "disable Alpha" } << Unchanged << QStringList { "diff", "3" } << 6
        << ""
        << "There is no version 3 of" << Unchanged;
    QTest::newRow("diff of no number")
        << Base << QStringList() << Unchanged << QStringList { "diff", "first" } << 1 << ""
        << "\"first\" is no version number" << Unchanged;
    // Version 3 is the oldest, the file before both changes, so the result is Base again, with
    // Alpha enabled and Beta present.
    QTest::newRow("restore N") << Base << QStringList { "disable Alpha", "remove Beta" }
                               << Unchanged << QStringList { "restore", "3" } << 0
                               << "Put version 3 (before a save, "
                               << "" << Base;
    // The other program's file is replaced by version 1, the bytes the program itself had saved.
    // versions() then checks that the replaced file was kept in turn.
    QTest::newRow("restore another program's change away")
        << Base << QStringList { "disable Alpha" } << Handwritten << QStringList { "restore", "1" }
        << 0 << "Put version 1 (as this program saved it, "
        << "" << alphaOff;
    // After the repair version 1 is the repaired list and version 2 the damaged file. restore
    // writes it back byte for byte without repairing it, and the message says how to do so.
    QTest::newRow("restore a damaged version as it is")
        << Damaged << QStringList { "repair" } << Unchanged << QStringList { "restore", "2" } << 0
        << "That version is damaged, as it was: to write what can be read of it: trelvane-cli "
           "--file"
        << "" << Damaged;
    // Version 1 is what the file holds, so nothing is written and no further version is added to
    // the history.
    QTest::newRow("restore the version the file holds")
        << Base << QStringList { "disable Alpha" } << Unchanged << QStringList { "restore", "1" }
        << 0 << "already holds version 1"
        << "" << Unchanged;
    QTest::newRow("restore of a version that is not there")
        << Base << QStringList() << Unchanged << QStringList { "restore", "1" } << 6 << ""
        << "There is no version 1: no earlier version of" << Unchanged;
    QTest::newRow("restore without a number")
        << Base << QStringList() << Unchanged << QStringList { "restore" } << 1 << ""
        << "takes one version number" << Unchanged;
    // "0" is a number, but no version has it. This counts as a wrong command line with exit code
    // 1, not as a missing version with 6.
    QTest::newRow("restore of version 0")
        << Base << QStringList() << Unchanged << QStringList { "restore", "0" } << 1 << ""
        << "history numbers them from 1" << Unchanged;
}

// The kept versions listed, compared and put back, each run after the earlier runs (and another
// program's write) on the same file.
void tst_Cli::versions()
{
    QFETCH(QByteArray, first);
    QFETCH(QStringList, runs);
    QFETCH(QByteArray, other);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QByteArray, after);

    const QString path = QDir(m_folder).filePath("exe.xml");
    writeBytes(path, first);
    for (const QString &earlier : runs) {
        const Result result
            = runCli(withFile(QStringList { "--file", "%FILE%" } + earlier.split(u' '), path),
                *m_system, m_dataFolder);
        QVERIFY2(result.exitCode == 0, qPrintable(earlier + ": " + result.err));
    }
    if (other != Unchanged)
        writeBytes(path, other);
    // Read after the other program's write, so it is the content that a restore replaces and that
    // has to be in the history afterwards.
    const QByteArray before = readBytes(path);
    const FileHistory history(QDir(m_dataFolder).filePath("history"));
    // The number of replaced versions before the run under test. history, diff and a refused
    // restore must not add to it.
    const int keptBefore = int(history.versions(path).size());

    const Result result = runCli(
        withFile(QStringList { "--file", "%FILE%" } + arguments, path), *m_system, m_dataFolder);
    QCOMPARE(result.exitCode, exitCode);
    // An empty column demands an empty output and does not pass as "contained in anything".
    QVERIFY2(
        out.isEmpty() ? result.out.isEmpty() : result.out.contains(out), qPrintable(result.out));
    QVERIFY2(
        err.isEmpty() ? result.err.isEmpty() : result.err.contains(err), qPrintable(result.err));
    if (after == Unchanged) {
        QCOMPARE(readBytes(path), before);
        QCOMPARE(history.versions(path).size(), keptBefore);
        return;
    }
    // Put back byte for byte, and the file it replaced is the newest of the history.
    QCOMPARE(readBytes(path), after);
    // Two places in the history are involved: the replaced file is the first of versions(), and
    // the bytes just written are the copy that lastWritten() names. A restore is thus a save like
    // any other and can be undone by another restore.
    QCOMPARE(readBytes(history.versions(path).constFirst()), before);
    QCOMPARE(readBytes(history.lastWritten(path)->copyPath), after);
}

void tst_Cli::historyJson()
{
    const QString path = QDir(m_folder).filePath("exe.xml");
    writeBytes(path, Damaged);
    const auto cli = [&](const QStringList &arguments) {
        return runCli(withFile(QStringList { "--file", "%FILE%" } + arguments, path), *m_system,
            m_dataFolder);
    };
    // The repair keeps the damaged file twice, in the history and as a copy beside the launch
    // file. The remove after it adds the repaired list as a further version.
    QCOMPARE(cli({ "repair" }).exitCode, 0);
    QCOMPARE(cli({ "remove", "Beta" }).exitCode, 0);
    const Result result = cli({ "history", "--json" });
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    const QJsonArray versions = QJsonDocument::fromJson(result.out.toUtf8()).array();
    QStringList seen;
    for (const QJsonValue &value : versions) {
        const QJsonObject version = value.toObject();
        // Each version becomes one line of number, kind, entries and state, so a failed comparison
        // shows the whole history at a glance. The damaged versions still have a number of
        // entries, those that could be read.
        seen << QStringLiteral("%1 %2 %3 %4")
                    .arg(version.value("number").toInt())
                    .arg(version.value("kind").toString())
                    .arg(version.value("entries").toInt())
                    .arg(version.value("damaged").toBool() ? "damaged" : "sound");
        // The path must lead to a file that exists, since a script may want to copy it.
        QVERIFY2(QFileInfo::exists(version.value("path").toString()), qPrintable(result.out));
        QVERIFY2(QDateTime::fromString(version.value("time").toString(), Qt::ISODate).isValid(),
            qPrintable(result.out));
    }
    // The repaired list (both entries), the damaged file in the history and beside the file.
    QCOMPARE(seen,
        QStringList({ "1 saved 1 sound", "2 before-save 2 sound", "3 before-save 2 damaged",
            "4 unreadable 2 damaged" }));
}

// --sim all: the versions of every file in one JSON document, and in the text each file's under
// its name.
void tst_Cli::historyOfEverySimulator()
{
    setShellFolders();
    const QStringList folders {
        "users/me/AppData/Local/Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache/",
        "users/me/AppData/Roaming/Microsoft Flight Simulator 2024/"
    };
    for (const QString &folder : folders) {
        QVERIFY(QDir().mkpath(m_registry->localPath(folder)));
        writeBytes(m_registry->localPath(folder + "exe.xml"), Base);
    }
    const std::unique_ptr<platform::System> system = m_registry->system();
    const auto cli = [&](const QStringList &arguments) {
        return runCli(
            QStringList { "trelvane-cli", "--sim", "all" } + arguments, *system, m_dataFolder);
    };
    // Changes both files in one run. Each then has two versions: the list saved and the one it
    // replaced.
    QCOMPARE(cli({ "remove", "Beta" }).exitCode, 0);

    const Result json = cli({ "history", "--json" });
    QCOMPARE(json.exitCode, 0);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + json.out));
    QVERIFY(document.isArray());
    QStringList seen;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject version = value.toObject();
        // The path is part of each line, because the numbers start again at 1 for each file and
        // would not tell the files apart.
        seen << version.value("windowsPath").toString() + u' '
                + QString::number(version.value("number").toInt()) + u' '
                + version.value("kind").toString();
        QVERIFY2(QFileInfo::exists(version.value("file").toString()), qPrintable(json.out));
    }
    // The versions of the first folder come before those of the second, and each file's own newest
    // first.
    QStringList expected;
    for (const QString &folder : folders) {
        const QString file = m_registry->windowsPath(folder + "exe.xml");
        expected << file + " 1 saved" << file + " 2 before-save";
    }
    QCOMPARE(seen, expected);

    const Result text = cli({ "history" });
    QCOMPARE(text.exitCode, 0);
    // The lines that end in a colon are the headings. One is expected for each file, in the order
    // of the search.
    QStringList headers;
    for (const QString &line : text.out.split(u'\n')) {
        if (line.endsWith(u':'))
            headers << line.chopped(1);
    }
    QCOMPARE(headers,
        QStringList({ m_registry->windowsPath(folders.at(0) + "exe.xml"),
            m_registry->windowsPath(folders.at(1) + "exe.xml") }));
}

void tst_Cli::restoreAsJson_data()
{
    QTest::addColumn<int>("version"); // of history, after a disable of Alpha
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("written");

    // After one disable version 1 is the file as it stands, version 2 is Base from before it, and
    // 3 does not exist. "unchanged" and "restored" both have exit code 0, so only the result tells
    // them apart.
    QTest::newRow("the version saved, which the file holds") << 1 << 0 << "unchanged" << false;
    QTest::newRow("the version before the save") << 2 << 0 << "restored" << true;
    QTest::newRow("a version that is not there") << 3 << 6 << "refused" << false;
}

// A script tells from the result whether restore wrote the file.
void tst_Cli::restoreAsJson()
{
    QFETCH(int, version);
    QFETCH(int, exitCode);
    QFETCH(QString, result);
    QFETCH(bool, written);

    const QString path = QDir(m_folder).filePath("exe.xml");
    writeBytes(path, Base);
    const auto cli = [&](const QStringList &arguments) {
        return runCli(withFile(QStringList { "--file", "%FILE%" } + arguments, path), *m_system,
            m_dataFolder);
    };
    QCOMPARE(cli({ "disable", "Alpha" }).exitCode, 0);
    // The state that has to remain when restore writes nothing; otherwise the file must be Base
    // again.
    const QByteArray disabled = readBytes(path);
    const Result run = cli({ "--json", "restore", QString::number(version) });
    QCOMPARE(run.exitCode, exitCode);
    QJsonParseError error;
    const QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray files = document.value("files").toArray();
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.at(0).toObject().value("result").toString(), result);
    QCOMPARE(readBytes(path), written ? Base : disabled);
}

void tst_Cli::usageErrorAsJson_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Compared from the start, both within the JSON document and, through it, with standard error.
    QTest::addColumn<QString>("reason"); // the start of the error

    QTest::newRow("an unknown option")
        << QStringList { "--json", "--nope", "list" } << "Unknown option 'nope'.";
    QTest::newRow("an unknown command")
        << QStringList { "--json", "lits" } << "Unknown command \"lits\".";
    // --json stands last here, after the option that is wrong. The request for JSON is honoured
    // wherever it stands on the line.
    QTest::newRow("--sim of no simulator") << QStringList { "--sim", "2030", "list", "--json" }
                                           << "The option --sim takes 2020, 2024 or all";
    QTest::newRow("add without --path")
        << QStringList { "add", "--json", "--name", "Gamma" } << "The command add needs --path";
}

// A command line that is wrong still gives a script that asked for JSON a document to read.
void tst_Cli::usageErrorAsJson()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);

    const Result run = runCli(QStringList { "trelvane-cli" } + arguments, *m_system, m_dataFolder);
    QCOMPARE(run.exitCode, 1);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(run.out));
    const QJsonObject object = document.object();
    QCOMPARE(object.value("exitCode").toInt(), 1);
    // The key is there with an empty array, so a script can walk over the files without asking
    // whether the key exists. The reason stands in the document itself, as there is no file to
    // attach it to.
    QCOMPARE(object.value("files").toArray(), QJsonArray());
    QCOMPARE(object.value("result").toString(), "refused");
    QVERIFY2(object.value("reason").toString().startsWith(reason), qPrintable(run.out));
    // Only the beginning has to agree: the reason fills the first line of standard error, and more
    // may follow it.
    QVERIFY2(run.err.startsWith(object.value("reason").toString() + '\n'), qPrintable(run.err));
    QVERIFY(!QFileInfo::exists(m_dataFolder));
}

void tst_Cli::programExitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // a part of standard output
    QTest::addColumn<QString>("err"); // a part of standard error

    QTest::newRow("help") << QStringList { "--help" } << 0 << "remove NAME"
                          << "";
    QTest::newRow("version") << QStringList { "--version" } << 0 << "1."
                             << "";
    QTest::newRow("help names --sim") << QStringList { "--help" } << 0 << "--sim <year>"
                                      << "";
    QTest::newRow("help names repair")
        << QStringList { "--help" } << 0 << "\n  repair               writes what can be read"
        << "";
    QTest::newRow("repair of a sound file") << QStringList { "--file", "%FILE%", "repair" } << 0
                                            << "is not damaged; nothing was written"
                                            << "";
    QTest::newRow("--sim of another year") << QStringList { "--sim", "2025", "where" } << 1 << ""
                                           << "2020, 2024 or all";
    QTest::newRow("usage") << QStringList { "list", "extra" } << 1 << ""
                           << "extra";
    QTest::newRow("list") << QStringList { "--file", "%FILE%", "list" } << 0 << "1\tAlpha\tenabled"
                          << "";
    QTest::newRow("no such entry")
        << QStringList { "--file", "%FILE%", "remove", "Nobody" } << 4 << ""
        << "Nobody";
    // Exit code 0 and still a text on standard error: an absent history is a notice. The check for
    // silence follows the column err, not the exit code.
    QTest::newRow("history") << QStringList { "--file", "%FILE%", "history" } << 0 << ""
                             << "No earlier version of";
    QTest::newRow("restore of no version")
        << QStringList { "--file", "%FILE%", "restore", "1" } << 6 << ""
        << "There is no version 1";
    QTest::newRow("help names restore")
        << QStringList { "--help" } << 0 << "\n  restore N            writes version N back"
        << "";
    // Names a file in the folder exe.xml.missing, which does not exist. With --file the program
    // does not make the folder, so the write fails with exit code 3.
    QTest::newRow("write failed") << QStringList { "--file", "%FILE%.missing/exe.xml", "add",
        "--name", "X", "--path", "C:\\x.exe" }
                                  << 3 << ""
                                  << "exe.xml.missing";
}

void tst_Cli::programExitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    const QString path = QDir(m_folder).filePath("exe.xml");
    writeBytes(path, Base);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps the started program's history and locks in the test's folder on systems that follow
    // XDG.
    environment.insert("XDG_DATA_HOME", m_dataFolder);
    process.setProcessEnvironment(environment);
    // QProcess gets the program apart from its arguments, so the name that withFile() puts first
    // is dropped.
    process.start(cliProgram(), withFile(arguments, path).mid(1));
    QVERIFY2(process.waitForFinished(60000), qPrintable(process.errorString()));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QString standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    const QString standardError = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitCode(), exitCode);
    QVERIFY2(standardOutput.contains(out), qPrintable(standardOutput));
    QVERIFY2(standardError.contains(err), qPrintable(standardError));
    // Standard error must be silent where the row names no text for it, and must speak where it
    // does. Standard output has no such rule.
    QVERIFY2(err.isEmpty() == standardError.isEmpty(), qPrintable(standardError));
    // No row changes the file: they read, fail, or repair what is not damaged.
    QCOMPARE(readBytes(path), Base);
}

void tst_Cli::concurrentAddsAreAllKept()
{
    const QString path = QDir(m_folder).filePath("exe.xml");
    writeBytes(path, Base);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", m_dataFolder);
    // Many runs started at once, each with an entry of its own: every one of them must end up
    // in the file, none in a copy beside it, and none gives up waiting.
    constexpr int Runs = 20;
    // A QProcess can be neither copied nor moved, so the vector holds pointers. All are started in
    // the loop before the first one is waited for; waiting inside it would run them one after the
    // other.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < Runs; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->start(cliProgram(),
            { "--file", path, "add", "--name", QStringLiteral("Run %1").arg(i), "--path",
                QStringLiteral("C:\\Run\\run%1.exe").arg(i) });
        processes.push_back(std::move(process));
    }
    for (auto &process : processes) {
        QVERIFY2(process->waitForFinished(60000), qPrintable(process->errorString()));
        // Exit code 0 for each, which means that no run gave up on the lock while it waited for
        // the others.
        QCOMPARE(process->exitCode(), 0);
    }
    const QByteArray written = readBytes(path);
    for (int i = 0; i < Runs; ++i)
        QVERIFY2(written.contains(QStringLiteral("<Name>Run %1</Name>").arg(i).toUtf8()), written);
    // The old entries stand unchanged at the head of the file. Nothing is asked about the order of
    // the new ones, as it depends on who got the lock first.
    QVERIFY(written.startsWith(layout({ HEADER("exe.xml"), ALPHA, BETA }).chopped(2)));
    QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden), QStringList { "exe.xml" });
}

void tst_Cli::programInAShell_data()
{
    // A shell line that runs the program ("$0") on exe.xml in the working folder, as an
    // installer's script would.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err"); // a part of standard error

    // Bytes that are not UTF-8 would name another file.
    QTest::newRow("--file not UTF-8") << "exec \"$0\" --file \"$(printf 'exe\\377.xml')\" list" << 1
                                      << "The path given to --file cannot name a file: it is not "
                                         "valid UTF-8.";
    // Beyond the file size limit a write fails with the system's reason; no signal ends the run.
    QTest::newRow("a file size limit")
        << "ulimit -f 1; exec \"$0\" --file exe.xml add --name Gamma --path 'C:\\g.exe' --args "
           "\"$(printf '%02000d' 0)\""
        << 3 << "File too large";
}

void tst_Cli::programInAShell()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX shells, bytes and signals");
#else
    QFETCH(QString, line);
    QFETCH(int, exitCode);
    QFETCH(QString, err);

    writeBytes(QDir(m_folder).filePath("exe.xml"), Base);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", m_dataFolder);
    process.setProcessEnvironment(environment);
    // The lines name exe.xml without a folder, so the shell has to start where the file is.
    process.setWorkingDirectory(m_folder);
    // The word after the line becomes $0 in the shell. Each line starts it with exec, so the
    // program takes the shell's place and the exit status seen here is its own.
    process.start("/bin/sh", { "-c", line, cliProgram() });
    QVERIFY2(process.waitForFinished(60000), qPrintable(process.errorString()));
    const QString standardError = QString::fromUtf8(process.readAllStandardError());
    // Beyond the size limit the system sends a signal that ends a process by default. A normal
    // exit with code 3 shows that the program received the failed write as an error instead. The
    // 2000 digits passed to --args are what takes the file over the limit of one block.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    QVERIFY2(standardError.contains(err), qPrintable(standardError));
    QCOMPARE(readBytes(QDir(m_folder).filePath("exe.xml")), Base);
    // The failed write leaves no part of a file behind, and the list is as it was.
    QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden), QStringList { "exe.xml" });
#endif
}

// The tests need an application object and the event handling behind QProcess, but no fonts or
// windows, so they can run without a display.
QTEST_GUILESS_MAIN(tst_Cli)
#include "tst_cli.moc"
