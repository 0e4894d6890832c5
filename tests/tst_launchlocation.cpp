/*
 * Builds a throwaway home folder for each row, points the environment at it and checks which
 * launch file is chosen there. Both tests run through makeHome, then create a WineSystem from the
 * environment. The first asks it for its prefix and for the folder of exe.xml; the second adds a
 * second edition and a start option and follows the choice through to the settled start settings.
 * HOME and WINEPREFIX belong to the whole process, so each test takes its guard before makeHome
 * changes them.
 */
#include "launchfolder.h"
#include "startup.h"
#include "wine/winesystem.h"

#include "environmentguard.h"

#include <QtTest>

// Where the program finds the launch file on Linux, from nothing but a home folder: which Wine
// prefix (WINEPREFIX, the simulator's Proton prefix in a Steam library, ~/.wine), and in it which
// edition's folder. Each row builds folders, registry files and libraryfolders.vdf files in a
// temporary home.
class tst_LaunchLocation : public QObject
{
    Q_OBJECT

private slots:
    void launchLocation_data();
    void launchLocation();
    void bothSimulators_data();
    void bothSimulators();

private:
    // Builds the entries below the home (see launchLocation_data) and points HOME and WINEPREFIX
    // there; the caller keeps the environment guarded.
    static bool makeHome(
        const QString &homePath, const QStringList &home, const QString &winePrefix);
};

namespace {

// Relative to the home and without a slash at either end. The two folders below start with a slash
// and end with one, so prefix + folder + file name join without further separators.
const QString Proton = QStringLiteral(".local/share/Steam/steamapps/compatdata/1250410/pfx");
const QString StoreFolder = QStringLiteral("/drive_c/users/steamuser/AppData/Local/Packages/"
                                           "Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache/");
const QString SteamFolder
    = QStringLiteral("/drive_c/users/steamuser/AppData/Roaming/Microsoft Flight Simulator/");

// "<prefix>/user.reg=" followed by a registry with the values named (Local AppData, AppData).
QString userReg(const QString &prefix, bool localAppData = true, bool appData = true)
{
    // The first "=" ends the file name, and the later ones belong to the registry text. Four
    // backslashes in the source make two in the file, which is how a registry file writes a single
    // one.
    QString text = prefix
        + QStringLiteral("/user.reg=WINE REGISTRY Version 2\n"
                         ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
                         "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\"
                         "Shell Folders] 1797311591\n");
    // Each value can be left out on its own: AppData leads to the Steam edition's folder, Local
    // AppData to the Store edition's. A row can thus take away one of the two ways to a launch
    // file.
    if (appData)
        text += QStringLiteral("\"AppData\"=\"C:\\\\users\\\\steamuser\\\\AppData\\\\Roaming\"\n");
    if (localAppData)
        text += QStringLiteral(
            "\"Local AppData\"=\"C:\\\\users\\\\steamuser\\\\AppData\\\\Local\"\n");
    return text;
}

// A libraryfolders.vdf as Steam writes it, listing the folders (<home> stands for the home).
QString libraryFolders(const QString &steam, const QStringList &folders)
{
    QString text = steam + QStringLiteral("/steamapps/libraryfolders.vdf=\"libraryfolders\"\n{\n");
    for (int i = 0; i < folders.size(); ++i) {
        // The path goes in as given, without escaping, so the row with quotes in a library path
        // writes its file by hand. The folder is filled in last, so a percent sign in it is not
        // taken for a place marker.
        text += QStringLiteral("\t\"%1\"\n\t{\n\t\t\"path\"\t\t\"%2\"\n\t\t\"label\"\t\t\"\"\n"
                               "\t\t\"apps\"\n\t\t{\n\t\t\t\"1250410\"\t\t\"1\"\n\t\t}\n\t}\n")
                    .arg(i)
                    .arg(folders.at(i));
    }
    return text + QStringLiteral("}\n");
}

QString compatdata(const QString &library, const QString &app = QStringLiteral("1250410"))
{
    // For the library "games/Steam Library" and the default number this gives "games/Steam
    // Library/steamapps/compatdata/1250410/pfx".
    return library + QStringLiteral("/steamapps/compatdata/") + app + QStringLiteral("/pfx");
}

} // namespace

// The first group of rows keeps the prefix fixed and varies the folders in it; the second varies
// the prefix. Folders are expected with their closing slash, as launchFolderOf returns them.
void tst_LaunchLocation::launchLocation_data()
{
    // Entries below the home: "folder/", "file=text" (<home> in the text is the home's path).
    QTest::addColumn<QStringList>("home");
    QTest::addColumn<QString>("winePrefix"); // below the home; "<unset>": no WINEPREFIX
    QTest::addColumn<QString>("prefix"); // the prefix chosen, below the home
    QTest::addColumn<QString>("launchFolder"); // below the home; "<program>": beside the program

    // Which edition's folder, in a Proton prefix.
    const QString store = Proton + StoreFolder;
    const QString steam = Proton + SteamFolder;
    // With a launch file in both places, the Store edition's wins.
    QTest::newRow("order: Store file beside a Steam file")
        << QStringList { userReg(Proton), store + "exe.xml=x", steam + "exe.xml=x" } << "<unset>"
        << Proton << store;
    // An existing file counts for more than an existing folder, so the empty Store folder does not
    // hide the Steam edition's file.
    QTest::newRow("order: Steam file, Store folder left empty") << QStringList { userReg(Proton),
        store, steam + "exe.xml=x" } << "<unset>" << Proton << steam;
    // What counts is the file asked for. The test asks for exe.xml, so a dll.xml does not speak
    // for the Store folder.
    QTest::newRow("order: Steam file, Store folder with the other launch file")
        << QStringList { userReg(Proton), store + "dll.xml=x", steam + "exe.xml=x" } << "<unset>"
        << Proton << steam;
    // The entry has no "=", so makeHome creates a folder of that name. A check for mere existence
    // would take it for the launch file and choose the Store folder.
    QTest::newRow("order: a folder named exe.xml is no file")
        << QStringList { userReg(Proton), store + "exe.xml/", steam + "exe.xml=x" } << "<unset>"
        << Proton << steam;
    QTest::newRow("order: both folders, no file: Store")
        << QStringList { userReg(Proton), store, steam } << "<unset>" << Proton << store;
    QTest::newRow("order: Store folder alone")
        << QStringList { userReg(Proton), store } << "<unset>" << Proton << store;
    QTest::newRow("order: Steam folder alone")
        << QStringList { userReg(Proton), steam } << "<unset>" << Proton << steam;
    // Neither folder exists, and the Store folder is still the answer. A caller can therefore be
    // given a folder that has yet to be created.
    QTest::newRow("order: no folder: Store, as before")
        << QStringList { userReg(Proton) } << "<unset>" << Proton << store;
    QTest::newRow("order: Steam file without Local AppData")
        << QStringList { userReg(Proton, false), steam + "exe.xml=x" } << "<unset>" << Proton
        << steam;
    // The fallback to a folder that does not exist holds for the Store edition alone. Without
    // Local AppData its path cannot be formed, and the Steam folder is taken only if it is there.
    QTest::newRow("order: Steam value without its folder, no Local AppData: program folder")
        << QStringList { userReg(Proton, false) } << "<unset>" << Proton << "<program>";
    QTest::newRow("order: Store file without AppData")
        << QStringList { userReg(Proton, true, false), store + "exe.xml=x", steam + "exe.xml=x" }
        << "<unset>" << Proton << store;
    // The Steam edition's file is on disk, but no registry value leads to it. The folders come
    // from the registry and are not guessed from the usual layout.
    QTest::newRow("order: no registry values: program folder")
        << QStringList { userReg(Proton, false, false), steam + "exe.xml=x" } << "<unset>" << Proton
        << "<program>";

    // Which prefix.
    const QString dotSteam = QStringLiteral(".steam/steam/steamapps/compatdata/1250410/pfx");
    const QString flatpak = QStringLiteral(
        ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/1250410/pfx");
    const QString library = compatdata(QStringLiteral("games/Steam Library"));
    // The Proton prefix is complete as well, so this row shows that WINEPREFIX takes precedence
    // over it and is not merely a fallback.
    QTest::newRow("prefix: WINEPREFIX before Proton")
        << QStringList { userReg(Proton), userReg("mine"), "mine" + SteamFolder } << "mine"
        << "mine"
        << "mine" + SteamFolder;
    QTest::newRow("prefix: an empty WINEPREFIX counts as none")
        << QStringList { userReg(Proton) } << "" << Proton << store;
    QTest::newRow("prefix: ~/.steam/steam")
        << QStringList { userReg(dotSteam) } << "<unset>" << dotSteam << dotSteam + StoreFolder;
    // Both places hold a full prefix here, as separate folders, so the order of the search
    // decides.
    QTest::newRow("prefix: ~/.steam/steam before ~/.local/share/Steam")
        << QStringList { userReg(Proton), userReg(dotSteam) } << "<unset>" << dotSteam
        << dotSteam + StoreFolder;
    // A Steam prefix is preferred to ~/.wine even when it belongs to the Flatpak installation.
    QTest::newRow("prefix: Flatpak Steam") << QStringList { userReg(flatpak), userReg(".wine") }
                                           << "<unset>" << flatpak << flatpak + StoreFolder;
    // The first library listed has no prefix for the simulator, so the search has to go on to the
    // second. The existing ~/.wine must not win before the list is used up.
    QTest::newRow("prefix: library folder from libraryfolders.vdf")
        << QStringList { libraryFolders(".local/share/Steam",
                             { "<home>/.local/share/Steam", "<home>/games/Steam Library" }),
               userReg(library), library + SteamFolder + "exe.xml=x", userReg(".wine") }
        << "<unset>" << library << library + SteamFolder;
    QTest::newRow("prefix: library folder listed by the Flatpak Steam")
        << QStringList { libraryFolders(".var/app/com.valvesoftware.Steam/.local/share/Steam",
                             { "<home>/games/Steam Library" }),
               userReg(library) }
        << "<unset>" << library << library + StoreFolder;
    // In this older layout the folder is the direct value of the numbered key, without a block
    // holding a "path". The list also contains a key that names no folder.
    QTest::newRow("prefix: library folder in the older libraryfolders.vdf")
        << QStringList { ".steam/steam/steamapps/libraryfolders.vdf=\"LibraryFolders\"\n{\n"
                         "\t\"TimeNextStatsReport\"\t\t\"1690000000\"\n"
                         "\t\"1\"\t\t\"<home>/games/Steam Library\"\n}\n",
               userReg(library) }
        << "<unset>" << library << library + StoreFolder;
    const QString quoted = compatdata(QStringLiteral("Flug \"Sim\""));
    // The file holds a backslash before each inner quote. It has to be taken away again, or the
    // path would not match the folder that is really there.
    QTest::newRow("prefix: escaped quotes in a library path")
        << QStringList { ".local/share/Steam/steamapps/libraryfolders.vdf=\"libraryfolders\" "
                         "{ \"0\" { \"path\" \"<home>/Flug \\\"Sim\\\"\" } }",
               userReg(quoted) }
        << "<unset>" << quoted << quoted + StoreFolder;
    // Two braces are opened and one is closed. The library's path can be read in full and its
    // prefix exists, yet the file is dropped as a whole and the search ends at ~/.wine.
    QTest::newRow("prefix: damaged libraryfolders.vdf skipped: ~/.wine")
        << QStringList { ".local/share/Steam/steamapps/libraryfolders.vdf=\"libraryfolders\" "
                         "{ \"0\" { \"path\" \"<home>/games/Steam Library\" }",
               userReg(library), userReg(".wine") }
        << "<unset>"
        << ".wine"
        << ".wine" + StoreFolder;
    // The first file breaks off inside a quoted string. That must cost no more than this one file:
    // the library listed in the second is still found.
    QTest::newRow("prefix: one damaged libraryfolders.vdf, the other one read") << QStringList {
        ".steam/steam/steamapps/libraryfolders.vdf=\"libraryfolders\" { \"0",
        libraryFolders(".local/share/Steam", { "<home>/games/Steam Library" }), userReg(library)
    } << "<unset>" << library << library + StoreFolder;
    // What makes a folder a prefix is its user.reg. The Proton folder has a drive_c and even a
    // launch file, but is passed over without it.
    QTest::newRow("prefix: Proton folder without user.reg skipped") << QStringList {
        Proton + "/drive_c/", steam + "exe.xml=x",
        libraryFolders(".local/share/Steam", { "<home>/games/Steam Library" }), userReg(library)
    } << "<unset>" << library << library + StoreFolder;
    QTest::newRow("prefix: missing library folder skipped: ~/.wine")
        << QStringList { libraryFolders(".local/share/Steam", { "<home>/gone" }), Proton + "/",
               userReg(".wine") }
        << "<unset>"
        << ".wine"
        << ".wine" + StoreFolder;
    // ~/.wine is the last resort and is reported even though it does not exist. With no registry
    // to read there, the launch folder falls back to the program's own.
    QTest::newRow("prefix: nothing at all: ~/.wine, program folder") << QStringList() << "<unset>"
                                                                     << ".wine"
                                                                     << "<program>";
}

void tst_LaunchLocation::launchLocation()
{
    QFETCH(QStringList, home);
    QFETCH(QString, winePrefix);
    QFETCH(QString, prefix);
    QFETCH(QString, launchFolder);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The temporary folder may be reached through a symbolic link. Using the resolved path here
    // keeps the string comparisons below valid if the tested code resolves links as well.
    const QString homePath = QDir(dir.path()).canonicalPath();
    // Has to come before makeHome, which overwrites both variables, and to live until the end of
    // the test, since the calls below run with them changed.
    const EnvironmentGuard guard { "WINEPREFIX", "HOME" };
    QVERIFY(makeHome(homePath, home, winePrefix));

    // Reads the environment, so it has to come after makeHome.
    const auto system = platform::WineSystem::fromEnvironment();
    QCOMPARE(system->prefix(), homePath + u'/' + prefix);
    // "<program>" is the one expected value that does not lie below the home, so it is replaced as
    // a whole instead of being appended.
    const QString expected = launchFolder == QLatin1String("<program>")
        ? QCoreApplication::applicationDirPath() + u'/'
        : homePath + u'/' + launchFolder;
    QCOMPARE(launchFolderOf(*system, QStringLiteral("exe.xml")), expected);
}

bool tst_LaunchLocation::makeHome(
    const QString &homePath, const QStringList &home, const QString &winePrefix)
{
    // Taken by value because the placeholder is replaced in place, while the list itself is const.
    for (QString entry : home) {
        entry.replace(QLatin1String("<home>"), homePath);
        // The first "=" separates path and text, so the text may contain more of them, as the
        // registry does. In "a/exe.xml=x" it is at 9: the nine characters before it are the path,
        // and "x" is written.
        const qsizetype equals = entry.indexOf(u'=');
        const QString path = homePath + u'/' + (equals < 0 ? entry : entry.left(equals));
        if (equals < 0) {
            // Creates missing parents too and succeeds if the folder exists, so entries may
            // overlap and come in any order.
            if (!QDir().mkpath(path)) {
                qWarning("cannot make %s", qPrintable(path));
                return false;
            }
            continue;
        }
        QFile file(path);
        // The folder has to be made first, because opening a file for writing does not create its
        // parents. The || keeps that order and skips opening when the folder fails.
        if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly)) {
            qWarning("cannot write %s", qPrintable(path));
            return false;
        }
        // The file is closed when it goes out of scope at the end of this pass, so its contents
        // are written out before the tested code reads them.
        file.write(entry.mid(equals + 1).toUtf8());
    }

    // Three cases are kept apart: "<unset>" removes the variable, an empty text sets it to
    // nothing, and anything else becomes a path below the home. Without the second case the row
    // for an empty WINEPREFIX would test the same as "<unset>".
    if (winePrefix == QLatin1String("<unset>"))
        qunsetenv("WINEPREFIX");
    else
        qputenv("WINEPREFIX",
            QFile::encodeName(winePrefix.isEmpty() ? winePrefix : homePath + u'/' + winePrefix));
    qputenv("HOME", QFile::encodeName(homePath));
    return true;
}

// A row names the file expected twice, as a Linux path below the home and as the Windows path
// inside its prefix: what follows drive_c in the first follows C: in the second. If one changes,
// the other has to follow.
void tst_LaunchLocation::bothSimulators_data()
{
    QTest::addColumn<QStringList>("home"); // as for launchLocation
    QTest::addColumn<QString>("winePrefix"); // below the home; "<unset>": no WINEPREFIX
    QTest::addColumn<QString>("option"); // the start option naming the simulator, if any
    QTest::addColumn<QStringList>("prefixes"); // the prefixes searched, in order, below the home
    QTest::addColumn<QString>("launchFile"); // the file edited, below the home
    QTest::addColumn<QString>("windowsPath"); // the same as the simulator in its prefix names it
    QTest::addColumn<QString>("simulator");

    const QString proton2024 = compatdata(QStringLiteral(".local/share/Steam"), "2537590");
    const QString library2024 = compatdata(QStringLiteral("games/Steam Library"), "2537590");
    const QString store2024 = QStringLiteral("/drive_c/users/steamuser/AppData/Local/Packages/"
                                             "Microsoft.Limitless_8wekyb3d8bbwe/LocalCache/");
    const QString steam2024 = QStringLiteral(
        "/drive_c/users/steamuser/AppData/Roaming/Microsoft Flight Simulator 2024/");
    // In the raw strings a backslash stands for itself, so the last one before the closing
    // parenthesis is part of the path and the file name can follow directly.
    const QString windowsStore2020
        = QStringLiteral(R"(C:\users\steamuser\AppData\Local\Packages\)"
                         R"(Microsoft.FlightSimulator_8wekyb3d8bbwe\LocalCache\)");
    const QString windowsStore2024 = QStringLiteral(
        R"(C:\users\steamuser\AppData\Local\Packages\Microsoft.Limitless_8wekyb3d8bbwe\LocalCache\)");
    const QString windowsSteam2020
        = QStringLiteral(R"(C:\users\steamuser\AppData\Roaming\Microsoft Flight Simulator\)");
    const QString windowsSteam2024
        = QStringLiteral(R"(C:\users\steamuser\AppData\Roaming\Microsoft Flight Simulator 2024\)");

    // Only the 2024 edition, installed in a Steam library of its own.
    const QStringList onlyFs2024 {
        libraryFolders(
            ".local/share/Steam", { "<home>/.local/share/Steam", "<home>/games/Steam Library" }),
        userReg(library2024), userReg(".wine"), ".wine" + StoreFolder
    };
    // The shared list is const, so each row extends a copy of its own.
    QTest::newRow("FS2024 alone, in a library: its file")
        << (QStringList(onlyFs2024) << library2024 + steam2024 + "exe.xml=x") << "<unset>"
        << "" << QStringList { library2024 } << library2024 + steam2024 + "exe.xml"
        << windowsSteam2024 + "exe.xml"
        << "FS2024";
    QTest::newRow("FS2024 alone, in a library: its folder")
        << (QStringList(onlyFs2024) << library2024 + steam2024) << "<unset>"
        << "" << QStringList { library2024 } << library2024 + steam2024 + "exe.xml"
        << windowsSteam2024 + "exe.xml"
        << "FS2024";
    // The prefix found for FS2024 holds no folder of either edition, and without an option the
    // answer is FS2020's Store folder in that same prefix. The Store folder that does exist in
    // ~/.wine is not considered.
    QTest::newRow("FS2024 alone, nothing in its prefix: FS2020's Store folder there")
        << onlyFs2024 << "<unset>"
        << "" << QStringList { library2024 } << library2024 + StoreFolder + "exe.xml"
        << windowsStore2020 + "exe.xml"
        << "FS2020";
    // The same home as in the row above. The option changes just the edition, not the prefix
    // searched.
    QTest::newRow("FS2024 alone, -2024, nothing in its prefix: its Store folder")
        << onlyFs2024 << "<unset>"
        << "-2024" << QStringList { library2024 } << library2024 + store2024 + "exe.xml"
        << windowsStore2024 + "exe.xml"
        << "FS2024";

    // Both editions, each in its own prefix.
    const QStringList both { userReg(Proton), userReg(proton2024), Proton + SteamFolder,
        proton2024 + steam2024 + "exe.xml=x" };
    // A file counts for more than a folder across prefixes too: FS2020's prefix is searched first
    // but has just the folder, so the file in the second prefix is chosen.
    QTest::newRow("both: FS2024's file before FS2020's folder")
        << both << "<unset>"
        << "" << QStringList { Proton, proton2024 } << proton2024 + steam2024 + "exe.xml"
        << windowsSteam2024 + "exe.xml"
        << "FS2024";
    // With a file for each edition, the order of the prefixes decides, and FS2020's comes first.
    QTest::newRow("both: FS2020's file first")
        << (QStringList(both) << Proton + SteamFolder + "exe.xml=x") << "<unset>"
        << "" << QStringList { Proton, proton2024 } << Proton + SteamFolder + "exe.xml"
        << windowsSteam2020 + "exe.xml"
        << "FS2020";
    // The option outweighs the file: FS2024 has one, but FS2020's folder is chosen although its
    // exe.xml is still to be written.
    QTest::newRow("both, -2020: FS2020's folder")
        << both << "<unset>"
        << "-2020" << QStringList { Proton, proton2024 } << Proton + SteamFolder + "exe.xml"
        << windowsSteam2020 + "exe.xml"
        << "FS2020";
    // The reverse case: both files exist, and the option passes over the one that would win
    // without it.
    QTest::newRow("both, -2024 with FS2020's file")
        << (QStringList(both) << Proton + SteamFolder + "exe.xml=x") << "<unset>"
        << "-2024" << QStringList { Proton, proton2024 } << proton2024 + steam2024 + "exe.xml"
        << windowsSteam2024 + "exe.xml"
        << "FS2024";
    // The two editions may belong to different Steam installations. Both prefixes are listed, the
    // one outside Flatpak first, and the file in the second one decides.
    QTest::newRow("both, FS2024 in the Flatpak Steam")
        << QStringList { userReg(Proton), Proton + SteamFolder,
               userReg(".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/"
                       "compatdata/2537590/pfx"),
               ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/"
               "2537590/pfx"
                   + store2024 + "exe.xml=x" }
        << "<unset>"
        << ""
        << QStringList { Proton,
               ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/"
               "2537590/pfx" }
        << ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/2537590/pfx"
            + store2024 + "exe.xml"
        << windowsStore2024 + "exe.xml"
        << "FS2024";

    // A prefix named by the user is the only one searched.
    QTest::newRow("WINEPREFIX: the Proton prefixes are not searched")
        << (QStringList(both) << userReg("mine")) << "mine"
        << "" << QStringList { "mine" } << "mine" + StoreFolder + "exe.xml"
        << windowsStore2020 + "exe.xml"
        << "FS2020";
    // A single prefix can serve either edition. No folder of FS2020 exists here, so the FS2024
    // file settles both the path and the simulator.
    QTest::newRow("WINEPREFIX holding FS2024's file")
        << QStringList { userReg("mine"), "mine" + store2024 + "exe.xml=x" } << "mine"
        << "" << QStringList { "mine" } << "mine" + store2024 + "exe.xml"
        << windowsStore2024 + "exe.xml"
        << "FS2024";
}

void tst_LaunchLocation::bothSimulators()
{
    QFETCH(QStringList, home);
    QFETCH(QString, winePrefix);
    QFETCH(QString, option);
    QFETCH(QStringList, prefixes);
    QFETCH(QString, launchFile);
    QFETCH(QString, windowsPath);
    QFETCH(QString, simulator);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString homePath = QDir(dir.path()).canonicalPath();
    const EnvironmentGuard guard { "WINEPREFIX", "HOME" };
    QVERIFY(makeHome(homePath, home, winePrefix));

    const auto system = platform::WineSystem::fromEnvironment();
    QStringList searched;
    // The list holds pointers to the base class, which the test uses to read prefix(). The cast is
    // unchecked and relies on a WineSystem listing nothing but WineSystem objects.
    for (const platform::System *each : system->launchSystems())
        searched << static_cast<const platform::WineSystem *>(each)->prefix();
    // Changes the fetched local copy, so the table keeps its relative paths.
    for (QString &prefix : prefixes)
        prefix = homePath + u'/' + prefix;
    QCOMPARE(searched, prefixes);
    // The system's own prefix has to be the first one searched. Every row lists at least one
    // prefix, which first() needs.
    QCOMPARE(system->prefix(), prefixes.first());

    // The first argument takes the place of the program's name, as on a command line. Rows without
    // an option pass an empty argument, which must not select a simulator.
    const startup::Settings settings = startup::settle(
        startup::startOptionsFrom({ QStringLiteral("trelvane"), option }), *system);
    QCOMPARE(settings.launchPath, homePath + u'/' + launchFile);
    // Mapped through the prefix that holds the file: a path the simulator finds there.
    QCOMPARE(settings.launchWindowsPath, windowsPath);
    // The simulator is derived from the file chosen, not just from the option: most rows give no
    // option and still expect a definite edition.
    QCOMPARE(startup::simulatorName(settings.simulator), simulator);
}

// The application object is needed here: applicationDirPath, used for the "<program>" rows,
// depends on it. No window is opened, so the version without a GUI is enough.
QTEST_GUILESS_MAIN(tst_LaunchLocation)
#include "tst_launchlocation.moc"
