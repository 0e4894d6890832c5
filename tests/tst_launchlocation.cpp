#include "startup.h"
#include "winesystem.h"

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
};

namespace {

const QString Proton = QStringLiteral(".local/share/Steam/steamapps/compatdata/1250410/pfx");
const QString StoreFolder = QStringLiteral("/drive_c/users/steamuser/AppData/Local/Packages/"
                                           "Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache/");
const QString SteamFolder
    = QStringLiteral("/drive_c/users/steamuser/AppData/Roaming/Microsoft Flight Simulator/");

// "<prefix>/user.reg=" followed by a registry with the values named (Local AppData, AppData).
QString userReg(const QString &prefix, bool localAppData = true, bool appData = true)
{
    QString text = prefix
        + QStringLiteral("/user.reg=WINE REGISTRY Version 2\n"
                         ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
                         "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\"
                         "Shell Folders] 1797311591\n");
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
        text += QStringLiteral("\t\"%1\"\n\t{\n\t\t\"path\"\t\t\"%2\"\n\t\t\"label\"\t\t\"\"\n"
                               "\t\t\"apps\"\n\t\t{\n\t\t\t\"1250410\"\t\t\"1\"\n\t\t}\n\t}\n")
                    .arg(i)
                    .arg(folders.at(i));
    }
    return text + QStringLiteral("}\n");
}

QString compatdata(const QString &library)
{
    return library + QStringLiteral("/steamapps/compatdata/1250410/pfx");
}

} // namespace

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
    QTest::newRow("order: Store file beside a Steam file")
        << QStringList { userReg(Proton), store + "exe.xml=x", steam + "exe.xml=x" } << "<unset>"
        << Proton << store;
    QTest::newRow("order: Steam file, Store folder left empty") << QStringList { userReg(Proton),
        store, steam + "exe.xml=x" } << "<unset>" << Proton << steam;
    QTest::newRow("order: Steam file, Store folder with the other launch file")
        << QStringList { userReg(Proton), store + "dll.xml=x", steam + "exe.xml=x" } << "<unset>"
        << Proton << steam;
    QTest::newRow("order: a folder named exe.xml is no file")
        << QStringList { userReg(Proton), store + "exe.xml/", steam + "exe.xml=x" } << "<unset>"
        << Proton << steam;
    QTest::newRow("order: both folders, no file: Store")
        << QStringList { userReg(Proton), store, steam } << "<unset>" << Proton << store;
    QTest::newRow("order: Store folder alone")
        << QStringList { userReg(Proton), store } << "<unset>" << Proton << store;
    QTest::newRow("order: Steam folder alone")
        << QStringList { userReg(Proton), steam } << "<unset>" << Proton << steam;
    QTest::newRow("order: no folder: Store, as before")
        << QStringList { userReg(Proton) } << "<unset>" << Proton << store;
    QTest::newRow("order: Steam file without Local AppData")
        << QStringList { userReg(Proton, false), steam + "exe.xml=x" } << "<unset>" << Proton
        << steam;
    QTest::newRow("order: Steam value without its folder, no Local AppData: program folder")
        << QStringList { userReg(Proton, false) } << "<unset>" << Proton << "<program>";
    QTest::newRow("order: Store file without AppData")
        << QStringList { userReg(Proton, true, false), store + "exe.xml=x", steam + "exe.xml=x" }
        << "<unset>" << Proton << store;
    QTest::newRow("order: no registry values: program folder")
        << QStringList { userReg(Proton, false, false), steam + "exe.xml=x" } << "<unset>" << Proton
        << "<program>";

    // Which prefix.
    const QString dotSteam = QStringLiteral(".steam/steam/steamapps/compatdata/1250410/pfx");
    const QString flatpak = QStringLiteral(
        ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/1250410/pfx");
    const QString library = compatdata(QStringLiteral("games/Steam Library"));
    QTest::newRow("prefix: WINEPREFIX before Proton")
        << QStringList { userReg(Proton), userReg("mine"), "mine" + SteamFolder } << "mine"
        << "mine"
        << "mine" + SteamFolder;
    QTest::newRow("prefix: an empty WINEPREFIX counts as none")
        << QStringList { userReg(Proton) } << "" << Proton << store;
    QTest::newRow("prefix: ~/.steam/steam")
        << QStringList { userReg(dotSteam) } << "<unset>" << dotSteam << dotSteam + StoreFolder;
    QTest::newRow("prefix: ~/.steam/steam before ~/.local/share/Steam")
        << QStringList { userReg(Proton), userReg(dotSteam) } << "<unset>" << dotSteam
        << dotSteam + StoreFolder;
    QTest::newRow("prefix: Flatpak Steam") << QStringList { userReg(flatpak), userReg(".wine") }
                                           << "<unset>" << flatpak << flatpak + StoreFolder;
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
    QTest::newRow("prefix: library folder in the older libraryfolders.vdf")
        << QStringList { ".steam/steam/steamapps/libraryfolders.vdf=\"LibraryFolders\"\n{\n"
                         "\t\"TimeNextStatsReport\"\t\t\"1690000000\"\n"
                         "\t\"1\"\t\t\"<home>/games/Steam Library\"\n}\n",
               userReg(library) }
        << "<unset>" << library << library + StoreFolder;
    const QString quoted = compatdata(QStringLiteral("Flug \"Sim\""));
    QTest::newRow("prefix: escaped quotes in a library path")
        << QStringList { ".local/share/Steam/steamapps/libraryfolders.vdf=\"libraryfolders\" "
                         "{ \"0\" { \"path\" \"<home>/Flug \\\"Sim\\\"\" } }",
               userReg(quoted) }
        << "<unset>" << quoted << quoted + StoreFolder;
    QTest::newRow("prefix: damaged libraryfolders.vdf skipped: ~/.wine")
        << QStringList { ".local/share/Steam/steamapps/libraryfolders.vdf=\"libraryfolders\" "
                         "{ \"0\" { \"path\" \"<home>/games/Steam Library\" }",
               userReg(library), userReg(".wine") }
        << "<unset>"
        << ".wine"
        << ".wine" + StoreFolder;
    QTest::newRow("prefix: one damaged libraryfolders.vdf, the other one read") << QStringList {
        ".steam/steam/steamapps/libraryfolders.vdf=\"libraryfolders\" { \"0",
        libraryFolders(".local/share/Steam", { "<home>/games/Steam Library" }), userReg(library)
    } << "<unset>" << library << library + StoreFolder;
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
    const QString homePath = QDir(dir.path()).canonicalPath();
    for (QString entry : home) {
        entry.replace(QLatin1String("<home>"), homePath);
        const qsizetype equals = entry.indexOf(u'=');
        const QString path = homePath + u'/' + (equals < 0 ? entry : entry.left(equals));
        if (equals < 0) {
            QVERIFY2(QDir().mkpath(path), qPrintable(path));
            continue;
        }
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        file.write(entry.mid(equals + 1).toUtf8());
    }

    const EnvironmentGuard guard { "WINEPREFIX", "HOME" };
    if (winePrefix == QLatin1String("<unset>"))
        qunsetenv("WINEPREFIX");
    else
        qputenv("WINEPREFIX",
            QFile::encodeName(winePrefix.isEmpty() ? winePrefix : homePath + u'/' + winePrefix));
    qputenv("HOME", QFile::encodeName(homePath));

    const auto system = platform::WineSystem::fromEnvironment();
    QCOMPARE(system->prefix(), homePath + u'/' + prefix);
    const QString expected = launchFolder == QLatin1String("<program>")
        ? QCoreApplication::applicationDirPath() + u'/'
        : homePath + u'/' + launchFolder;
    QCOMPARE(startup::launchFolder(*system, QStringLiteral("exe.xml")), expected);
}

QTEST_GUILESS_MAIN(tst_LaunchLocation)
#include "tst_launchlocation.moc"
