/*
 * Runs the start-up decisions for real, from command line and registry text to the loaded tree,
 * and compares the results with fixed tables. Registry text goes into a fresh Wine prefix first;
 * system() then builds a WineSystem on that prefix, which the functions under test query. The
 * folder tests look at one lookup at a time, settleComposesThePath() checks the combined settings,
 * and firstLoad() feeds such settings into a load from disk. Expected folders are written relative
 * to the prefix, whose own path differs from run to run.
 */
#include "filebytes.h"
#include "launchfolder.h"
#include "startup.h"
#include "treedump.h"
#include "wine/winesystem.h"

#include <QtTest>

// The start-up decisions against real Wine registry files in a temporary prefix.
class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each data row, so registry files
    // from one row cannot reach the next.
    void init();

    // Qt Test pairs a test with the slot of the same name plus "_data" and runs the test once per
    // row added there. Renaming only one of the two breaks the pair.
    void mode_data();
    void mode();
    void language_data();
    void language();
    void launchFolder_data();
    void launchFolder();
    void browseFolder_data();
    void browseFolder();
    void settleComposesThePath_data();
    void settleComposesThePath();
    void messagesNameTheShortFileName();
    void firstLoad_data();
    void firstLoad();

private:
    void writeRegistry(const QString &fileName, const QByteArray &sections);
    platform::WineSystem system() const;

    // Held by pointer so that init() can put a new directory in its place; destroying a
    // QTemporaryDir deletes its folder with everything in it.
    std::unique_ptr<QTemporaryDir> m_prefix;
};

// Lies outside the prefix and serves as the fallback folder in the expected values. The tests
// compare it directly instead of joining it to the prefix.
static const QString ProgramFolder = QStringLiteral("/opt/trelvane/bin/");

void tst_Startup::init()
{
    m_prefix = std::make_unique<QTemporaryDir>();
    QVERIFY(m_prefix->isValid());
    // Only the root of drive C is created. The folder tests expect paths such as
    // drive_c/users/me/AppData/Local without creating them, so the answers must not depend on
    // those folders existing.
    QVERIFY(QDir(m_prefix->path()).mkpath(QStringLiteral("drive_c")));
}

// Sections are escaped twice: four backslashes in the C++ source are two in the file and one in
// the key or value. "C:\\\\Local" in the source thus stands for C:\Local.
void tst_Startup::writeRegistry(const QString &fileName, const QByteArray &sections)
{
    const QByteArray header
        = "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
          "#arch=win64\n\n";
    writeBytes(m_prefix->filePath(fileName), header + sections);
}

// Builds a new object on every call, so call it after writeRegistry() when the test needs that
// registry text.
platform::WineSystem tst_Startup::system() const
{
    return platform::WineSystem(m_prefix->path(), QStringLiteral("C"), ProgramFolder);
}

void tst_Startup::mode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("startOption");
    QTest::addColumn<LaunchMode>("mode");

    // Without an argument the option is an empty string, which selects the exe mode.
    QTest::newRow("no option") << QStringList { "trelvane" } << "" << LaunchMode::Exe;
    QTest::newRow("-d") << QStringList { "trelvane", "-d" } << "-d" << LaunchMode::Dll;
    // Further arguments do not matter: only the one right after the program name is the start
    // option.
    QTest::newRow("-d and more") << QStringList { "trelvane", "-d", "x" } << "-d"
                                 << LaunchMode::Dll;
    // This row and the next two pin an exact match: another case, a slash or a trailing blank
    // gives Exe, and the option text itself comes back unchanged.
    QTest::newRow("-D") << QStringList { "trelvane", "-D" } << "-D" << LaunchMode::Exe;
    QTest::newRow("/d") << QStringList { "trelvane", "/d" } << "/d" << LaunchMode::Exe;
    QTest::newRow("-d with a blank")
        << QStringList { "trelvane", "-d " } << "-d " << LaunchMode::Exe;
    // The option taken is "x"; the later "-d" is not searched for.
    QTest::newRow("-d second") << QStringList { "trelvane", "x", "-d" } << "x" << LaunchMode::Exe;
}

void tst_Startup::mode()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, startOption);
    QFETCH(LaunchMode, mode);

    QCOMPARE(startup::startOptionFrom(arguments), startOption);
    // Uses the expected option from the table, which the line before has just proved equal to the
    // extracted one.
    QCOMPARE(startup::modeFor(startOption), mode);
    QCOMPARE(startup::launchFileNameFor(mode),
        mode == LaunchMode::Dll ? QStringLiteral("dll.xml") : QStringLiteral("exe.xml"));
}

void tst_Startup::language_data()
{
    QTest::addColumn<int>("langId");
    QTest::addColumn<bool>("german");

    // A Windows language identifier keeps the primary language in its low ten bits and the
    // regional variant above them. 0x0407, 0x0807 and 0x0C07 all reduce to 7, German; 0x0409
    // reduces to 9 and 0x0415 to 0x15.
    QTest::newRow("German (Germany)") << 0x0407 << true;
    QTest::newRow("German (Switzerland)") << 0x0807 << true;
    QTest::newRow("German (Austria)") << 0x0C07 << true;
    QTest::newRow("English (US)") << 0x0409 << false;
    QTest::newRow("English (UK)") << 0x0809 << false;
    QTest::newRow("Polish: 0x15 has the bits of 7 but is not 7") << 0x0415 << false;
    QTest::newRow("neutral") << 0x0000 << false;
}

void tst_Startup::language()
{
    QFETCH(int, langId);
    QFETCH(bool, german);
    // The column holds int, and QFETCH must name the same type; the values fit in 16 bits, so the
    // cast loses nothing.
    QCOMPARE(startup::isGerman(static_cast<unsigned short>(langId)), german);
}

void tst_Startup::launchFolder_data()
{
    QTest::addColumn<QByteArray>("userReg");
    QTest::addColumn<QString>("expected"); // below the prefix, or the program folder

    const QString cache = QStringLiteral("Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/"
                                         "LocalCache/");
    QTest::newRow("Local AppData set")
        << QByteArray("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\"
                      "Shell Folders] 1797311591\n#time=1dd8c52faea2352\n"
                      "\"AppData\"=\"C:\\\\users\\\\me\\\\AppData\\\\Roaming\"\n"
                      "\"Local AppData\"=\"C:\\\\users\\\\me\\\\AppData\\\\Local\"\n\n")
        << "drive_c/users/me/AppData/Local/" + cache;
    // "AppData" alone must not be taken for "Local AppData"; the result is the program folder, not
    // something below Roaming.
    QTest::newRow("value missing")
        << QByteArray("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\"
                      "Shell Folders] 1797311591\n"
                      "\"AppData\"=\"C:\\\\users\\\\me\\\\AppData\\\\Roaming\"\n\n")
        << ProgramFolder;
    QTest::newRow("no registry") << QByteArray() << ProgramFolder;
    // The value exists under the right name but is a dword, so it counts as no folder and the
    // fallback applies.
    QTest::newRow("value is not a string")
        << QByteArray("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\"
                      "Shell Folders] 1797311591\n\"Local AppData\"=dword:00000001\n\n")
        << ProgramFolder;
    // A name that cannot be opened is skipped and the walk goes on from the key before it.
    QTest::newRow("Explorer missing: Shell Folders below CurrentVersion") << QByteArray(
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\"
        "Shell Folders] 1797311591\n"
        "\"Local AppData\"=\"C:\\\\skipped\"\n\n") << "drive_c/skipped/" + cache;
}

void tst_Startup::launchFolder()
{
    QFETCH(QByteArray, userReg);
    QFETCH(QString, expected);

    // An empty column means that no user.reg is written at all, not that an empty one is.
    if (!userReg.isEmpty())
        writeRegistry(QStringLiteral("user.reg"), userReg);
    const QString folder = launchFolderOf(system(), QStringLiteral("exe.xml"));
    // QTemporaryDir::filePath() refuses absolute paths and returns an empty string, so the program
    // folder needs its own comparison.
    if (expected == ProgramFolder)
        QCOMPARE(folder, ProgramFolder);
    else
        QCOMPARE(folder, m_prefix->filePath(expected));
}

void tst_Startup::browseFolder_data()
{
    QTest::addColumn<QByteArray>("systemReg");
    // "<unset>" stands for an empty optional, which is a different outcome from falling back to
    // the program folder.
    QTest::addColumn<QString>("expected"); // "<unset>", the program folder, or below the prefix

    QTest::newRow("nothing installed") << QByteArray() << ProgramFolder;
    QTest::newRow("second product with Path")
        << QByteArray("[Software\\\\Wow6432Node\\\\Kestrow Dial Bridge FS2020] 1\n"
                      "\"Path\"=\"C:\\\\Kestrow\\\\Dial Bridge\"\n\n")
        << "drive_c/Kestrow/Dial Bridge";
    // The search ends at the first product whose key exists. Panel Suite has only a Version, so
    // the result stays unset although Dial Bridge has a Path.
    QTest::newRow("first product without Path hides the second's") << QByteArray(
        "[Software\\\\Wow6432Node\\\\Kestrow Panel Suite FS2020] 1\n"
        "\"Version\"=\"2.0\"\n\n"
        "[Software\\\\Wow6432Node\\\\Kestrow Dial Bridge FS2020] 1\n"
        "\"Path\"=\"C:\\\\Kestrow\\\\Dial Bridge\"\n\n") << "<unset>";
    // Marnoch comes first in the file, yet the Panel Suite folder is expected: the program's own
    // product order decides.
    QTest::newRow("first in the list wins over the order of the file") << QByteArray(
        "[Software\\\\Wow6432Node\\\\Marnoch Link-Suite FS2020] 1\n"
        "\"Path\"=\"C:\\\\Marnoch\"\n\n"
        "[Software\\\\Wow6432Node\\\\Kestrow Panel Suite FS2020] 1\n"
        "\"Path\"=\"C:\\\\Kestrow\\\\Panel\"\n\n") << "drive_c/Kestrow/Panel";
    // With no Wow6432Node key in the registry, the product key directly below Software is found.
    QTest::newRow("32-bit system without WOW6432Node") << QByteArray(
        "[Software\\\\Marnoch Link-Suite FS2020] 1\n"
        "\"Path\"=\"C:\\\\Marnoch\"\n\n") << "drive_c/Marnoch";
}

void tst_Startup::browseFolder()
{
    QFETCH(QByteArray, systemReg);
    QFETCH(QString, expected);

    if (!systemReg.isEmpty())
        writeRegistry(QStringLiteral("system.reg"), systemReg);
    const std::optional<QString> folder = startup::browseFolder(system());
    if (expected == QLatin1String("<unset>"))
        QVERIFY(!folder);
    else if (expected == ProgramFolder)
        QCOMPARE(folder, std::optional<QString>(ProgramFolder));
    else
        QCOMPARE(folder, std::optional<QString>(m_prefix->filePath(expected)));
}

void tst_Startup::settleComposesThePath_data()
{
    QTest::addColumn<QString>("startOption");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("exe") << ""
                         << "exe.xml";
    QTest::newRow("dll") << "-d"
                         << "dll.xml";
}

void tst_Startup::settleComposesThePath()
{
    QFETCH(QString, startOption);
    QFETCH(QString, fileName);

    // The file receives the text \xfc, the registry's escape for U+00FC, so the user folder reads
    // Jürgen. The r after it is no hex digit and ends the escape.
    writeRegistry(QStringLiteral("user.reg"),
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\"
        "Shell Folders] 1797311591\n"
        "\"Local AppData\"=\"C:\\\\users\\\\J\\xfcrgen\\\\AppData\\\\Local\"\n\n");
    const startup::Settings settings = startup::settle(startOption, system());

    QCOMPARE(settings.launchFileName, fileName);
    QCOMPARE(settings.launchPath,
        m_prefix->filePath(QStringLiteral("drive_c/users/Jürgen/AppData/Local/Packages/"
                                          "Microsoft.FlightSimulator_8wekyb3d8bbwe/"
                                          "LocalCache/")
            + fileName));
    // The same file as launchPath in Windows spelling: drive_c turns into C: and the slashes into
    // backslashes. The raw strings hold single backslashes.
    QCOMPARE(settings.launchWindowsPath,
        QStringLiteral(R"(C:\users\Jürgen\AppData\Local\Packages\)"
                       R"(Microsoft.FlightSimulator_8wekyb3d8bbwe\LocalCache\)")
            + fileName);
    // This test writes no system.reg, so no product is found and the program folder is the result.
    QCOMPARE(settings.browseFolder, std::optional<QString>(ProgramFolder));
    QCOMPARE(system().systemDefaultLangId(), 0x0409);
    QVERIFY(!startup::isGerman(system().systemDefaultLangId()));
}

void tst_Startup::messagesNameTheShortFileName()
{
    const startup::Messages messages = startup::composeMessages(QStringLiteral("dll.xml"));
    QCOMPARE(messages.savePrompt, QStringLiteral("Save tree items to dll.xml file?"));
    // Unlike the other two texts, this one does not contain the file name.
    QCOMPARE(messages.loadErrorText, QStringLiteral("File is empty or incorrect!"));
    QCOMPARE(messages.notFoundText,
        QStringLiteral("File dll.xml not found or empty, new structure is created!"));
}

void tst_Startup::firstLoad_data()
{
    QTest::addColumn<QString>("startOption");
    QTest::addColumn<QByteArray>("file"); // "<none>": no launch file
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<bool>("backup");

    // Tree dumps have one "label=value" string per node, with children indented by two blanks.
    // These four nodes are the new structure made when nothing could be read.
    const QStringList defaultExe { "Descr=Launch", "Filename=exe.xml", "Disabled=False",
        "Launch.ManualLoad=False" };
    // The only row that expects a backup right after loading. The header spells the attribute
    // "Version" although the file has it in lower case.
    QTest::newRow("readable") << ""
                              << QByteArray("<SimBase.Document Type=\"Launch\" version=\"1,0\">"
                                            "<Descr>Mine</Descr></SimBase.Document>")
                              << "SimBase.Document  Type=Launch  Version=1,0"
                              << "" << QStringList { "Descr=Mine" } << true;
    // A missing file is announced in the header alone; the message stays empty.
    QTest::newRow("missing") << "" << QByteArray("<none>")
                             << "File exe.xml not found or empty, new structure is created!"
                             << "" << defaultExe << false;
    QTest::newRow("empty") << "" << QByteArray()
                           << "File exe.xml not found or empty, new structure is created!"
                           << "File is empty or incorrect!" << defaultExe << false;
    QTest::newRow("unreadable, dll mode")
        << "-d" << QByteArray("\x01\x02\x03 not markup")
        << "File dll.xml not found or empty, new structure is created!"
        << "File is empty or incorrect!"
        << QStringList { "Descr=Launch", "Filename=dll.xml", "Disabled=False",
               "Launch.ManualLoad=False" }
        << false;
    // Damaged: what was recovered, the root's header, and a second paragraph.
    QTest::newRow("damaged, dll mode")
        << "-d" << QByteArray("<SimBase.Document><Launch.Addon>")
        << "SimBase.Document  Type=Launch  Version=1,0"
        << "File is empty or incorrect!\n\n0 add-on entries were recovered. The file is damaged "
           "from line 1 on; it will be kept as a copy when you save the repaired list."
        << QStringList() << false;
    // The entry is recovered, but without the root's start tag the header stays the "not found"
    // text, whereas the row before shows the root's type and version.
    QTest::newRow("damaged, the root's start tag missing")
        << "" << QByteArray("<Launch.Addon><Name>A</Name></Launch.Addon>\n</SimBase.Document>")
        << "File exe.xml not found or empty, new structure is created!"
        << "File is empty or incorrect!\n\n1 add-on entries were recovered. The file is damaged "
           "from line 1 on; it will be kept as a copy when you save the repaired list."
        << QStringList { "Launch.Addon=", "  Name=A" } << false;
}

void tst_Startup::firstLoad()
{
    QFETCH(QString, startOption);
    QFETCH(QByteArray, file);
    QFETCH(QString, header);
    QFETCH(QString, message);
    QFETCH(QStringList, tree);
    QFETCH(bool, backup);

    writeRegistry(QStringLiteral("user.reg"),
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\"
        "Shell Folders] 1797311591\n"
        "\"Local AppData\"=\"C:\\\\Local\"\n\n");
    const startup::Settings settings = startup::settle(startOption, system());
    // The prefix has no such folder yet, and the file can only be written once its folder exists.
    QVERIFY(QDir().mkpath(QFileInfo(settings.launchPath).path()));
    if (file != "<none>")
        writeBytes(settings.launchPath, file);

    LaunchFile launchFile;
    AddonStructure structure;
    const startup::FirstLoad result = startup::firstLoad(
        settings, startup::composeMessages(settings.launchFileName), launchFile, structure);

    // The path is set in every row, also when there was no file to read.
    QCOMPARE(launchFile.path(), settings.launchPath);
    QCOMPARE(result.header, header);
    QCOMPARE(result.message, message);
    // Missing, empty and damaged files are not errors here; they show up in the header and the
    // message.
    QVERIFY(result.error.isEmpty());
    QCOMPARE(dumpTree(structure), tree);
    QCOMPARE(QFile::exists(launchFile.backupPath()), backup);
    // Clear Structure later puts the full path into "Filename" only after a file was read (in
    // whole or in part), as the simulator names it.
    const bool read = backup || message.contains(u'\n');
    QCOMPARE(result.defaultFilename,
        read ? QStringLiteral(R"(C:\Local\Packages\Microsoft.FlightSimulator_8wekyb3d8bbwe\)"
                              R"(LocalCache\)")
                + settings.launchFileName
             : settings.launchFileName);
}

// Creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_startup.moc"
