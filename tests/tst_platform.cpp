/*
 * Checks how the launch folder, the simulator and the browse folder are chosen from registry
 * values and from the files and folders on drive C:. A table row lists registry entries, which
 * fill writes into a TestRegistry, and where needed places, which are made as real files and
 * folders. The platform::System obtained from that registry is then passed to the start-up
 * functions, and their answers are compared with the local form of the expected place. Language
 * and program folder are asked of a System whose registry got no entries from the test.
 */
#include "launchfolder.h"
#include "startup.h"
#include "system.h"
#include "testregistry.h"

#include <QtTest>

// The registry and start-up cases that every platform layer must answer alike: the Wine-prefix
// reader elsewhere and the Win32 registry on Windows, each over real registry values.

namespace {

using platform::RootKey;

// One registry item to write before a test. kind decides which fields count: Key uses only root
// and key, String adds name and value, Dword adds name and number.
struct RegistryEntry
{
    enum class Kind { Key, String, Dword };
    RootKey root;
    QString key;
    Kind kind = Kind::Key;
    QString name;
    QString value; // a string value; "drive:<path>" names a place on drive C:
    quint32 number = 0;
};
using Registry = QList<RegistryEntry>;

const QString ShellFolders
    = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
// The prefix marks a place that fill must turn into a Windows path before storing it, since the
// registry holds paths in that form; other strings are stored as they stand.
const QString LocalAppData = QStringLiteral("drive:users/me/AppData/Local");
const QString AppData = QStringLiteral("drive:users/me/AppData/Roaming");
// No prefix here, unlike the two above: these are places for localPath, both to make and to
// expect. The closing slash marks a folder and lets a file name be appended directly, as in Cache
// + "exe.xml".
const QString Cache
    = QStringLiteral("users/me/AppData/Local/Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/"
                     "LocalCache/");
const QString SteamFolder = QStringLiteral("users/me/AppData/Roaming/Microsoft Flight Simulator/");
const QString Cache2024 = QStringLiteral(
    "users/me/AppData/Local/Packages/Microsoft.Limitless_8wekyb3d8bbwe/LocalCache/");
const QString SteamFolder2024
    = QStringLiteral("users/me/AppData/Roaming/Microsoft Flight Simulator 2024/");

RegistryEntry key(RootKey root, const QString &path)
{
    return { root, path, RegistryEntry::Kind::Key, {}, {}, 0 };
}
RegistryEntry string(RootKey root, const QString &path, const QString &name, const QString &value)
{
    return { root, path, RegistryEntry::Kind::String, name, value, 0 };
}
RegistryEntry dword(RootKey root, const QString &path, const QString &name, quint32 number)
{
    return { root, path, RegistryEntry::Kind::Dword, name, {}, number };
}

void fill(TestRegistry &registry, const Registry &entries)
{
    for (const RegistryEntry &entry : entries) {
        switch (entry.kind) {
        case RegistryEntry::Kind::Key:
            registry.createKey(entry.root, entry.key);
            break;
        case RegistryEntry::Kind::String:
            registry.setString(entry.root, entry.key, entry.name,
                entry.value.startsWith(QLatin1String("drive:"))
                    ? registry.windowsPath(entry.value.mid(6))
                    : entry.value);
            break;
        case RegistryEntry::Kind::Dword:
            registry.setDword(entry.root, entry.key, entry.name, entry.number);
            break;
        }
    }
}

// Folders compare as the program uses them, whichever separator the system writes.
QString normalized(const QString &path)
{
    return QDir::fromNativeSeparators(path);
}

QString programFolder()
{
    // applicationDirPath ends without a slash, while the program folder is expected with one.
    return QCoreApplication::applicationDirPath() + u'/';
}

// Makes the places on drive C:: a folder ends with a slash, anything else is a file.
bool makePlaces(const TestRegistry &registry, const QStringList &places)
{
    for (const QString &place : places) {
        const QString path = registry.localPath(place);
        if (place.endsWith(u'/')) {
            if (!QDir().mkpath(path))
                return false;
            continue;
        }
        QFile file(path);
        // The parent folder has to exist before open can create the file, and || evaluates mkpath
        // first. The file stays empty; these cases depend only on its being there.
        if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

} // namespace

// Lets a test table carry these types as columns. The macro specializes a Qt template and so has
// to stand outside any namespace.
Q_DECLARE_METATYPE(Registry)
Q_DECLARE_METATYPE(startup::Simulator)
Q_DECLARE_METATYPE(startup::LaunchRule)

class tst_Platform : public QObject
{
    Q_OBJECT

private slots:
    void launchFolder_data();
    void launchFolder();
    void bothSimulators_data();
    void bothSimulators();
    void browseFolder_data();
    void browseFolder();
    void language();
    void programFolderIsTheExecutablesOwn();
};

void tst_Platform::launchFolder_data()
{
    QTest::addColumn<Registry>("registry");
    // Places made on drive C: first: a folder ends with a slash, anything else is a file.
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<QString>("expected"); // a place on drive C:, or "" for the program folder

    const RootKey user = RootKey::CurrentUser;
    QTest::newRow("Local AppData present")
        << Registry { string(user, ShellFolders, "Local AppData", LocalAppData) } << QStringList()
        << Cache;
    // AppData is known here, but no Steam folder was made below it, so it does not count and the
    // program folder is left.
    QTest::newRow("Local AppData absent")
        << Registry { string(user, ShellFolders, "AppData", "drive:users/me/AppData/Roaming") }
        << QStringList() << "";
    QTest::newRow("no Shell Folders key")
        << Registry { key(user, "Software\\Microsoft") } << QStringList() << "";
    // Registry key and value names ignore letter case, and the reader used outside Windows has to
    // do so too.
    QTest::newRow("keys and value in other letter case") << Registry { string(user,
        "SOFTWARE\\microsoft\\WINDOWS\\currentversion\\EXPLORER\\shell folders", "LOCAL APPDATA",
        LocalAppData) } << QStringList() << Cache;
    // Explorer is left out of this path; the search goes on from CurrentVersion and still has to
    // find Shell Folders.
    QTest::newRow("a missing key on the way is skipped")
        << Registry { string(user, "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Folders",
               "Local AppData", LocalAppData) }
        << QStringList() << Cache;
    QTest::newRow("value that is not a string")
        << Registry { dword(user, ShellFolders, "Local AppData", 42) } << QStringList() << "";

    // Which edition's folder: the Store edition's below Local AppData, the Steam edition's below
    // AppData.
    const Registry both { string(user, ShellFolders, "Local AppData", LocalAppData),
        string(user, ShellFolders, "AppData", AppData) };
    // The rows from here settle the order: a Store file, a Steam file, the Store folder, the Steam
    // folder, and the Store folder again when nothing exists.
    QTest::newRow("Store file beside a Steam file")
        << both << QStringList { Cache + "exe.xml", SteamFolder + "exe.xml" } << Cache;
    QTest::newRow("Steam file, Store folder left empty")
        << both << QStringList { Cache, SteamFolder + "exe.xml" } << SteamFolder;
    // Existence alone is not enough: exe.xml must be a file, so the folder of that name does not
    // win for the Store edition.
    QTest::newRow("Steam file, a folder named exe.xml in the Store folder")
        << both << QStringList { Cache + "exe.xml/", SteamFolder + "exe.xml" } << SteamFolder;
    QTest::newRow("both folders, no file") << both << QStringList { Cache, SteamFolder } << Cache;
    QTest::newRow("Steam folder alone") << both << QStringList { SteamFolder } << SteamFolder;
    QTest::newRow("no folder: the Store folder") << both << QStringList() << Cache;
    QTest::newRow("Steam file without Local AppData")
        << Registry { string(user, ShellFolders, "AppData", AppData) }
        << QStringList { SteamFolder + "exe.xml" } << SteamFolder;
}

void tst_Platform::launchFolder()
{
    QFETCH(Registry, registry);
    QFETCH(QStringList, places);
    QFETCH(QString, expected);

    TestRegistry testRegistry;
    QVERIFY(testRegistry.isValid());
    fill(testRegistry, registry);
    for (const QString &place : places) {
        const QString path = testRegistry.localPath(place);
        if (place.endsWith(u'/')) {
            QVERIFY(QDir().mkpath(path));
            continue;
        }
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const std::unique_ptr<platform::System> system = testRegistry.system();

    QCOMPARE(normalized(launchFolderOf(*system, QStringLiteral("exe.xml"))),
        expected.isEmpty() ? programFolder() : testRegistry.localPath(expected));
}

void tst_Platform::bothSimulators_data()
{
    QTest::addColumn<Registry>("registry");
    QTest::addColumn<QStringList>("places"); // on drive C:, as for launchFolder
    QTest::addColumn<QString>("option"); // the start option naming the simulator, if any
    QTest::addColumn<QString>("expected"); // a place on drive C:, or "" for the program folder
    QTest::addColumn<startup::Simulator>("simulator");
    QTest::addColumn<startup::LaunchRule>("rule");

    using startup::LaunchRule;
    const startup::Simulator fs2020 = startup::Simulator::Fs2020;
    const startup::Simulator fs2024 = startup::Simulator::Fs2024;
    const RootKey user = RootKey::CurrentUser;
    const Registry both { string(user, ShellFolders, "Local AppData", LocalAppData),
        string(user, ShellFolders, "AppData", AppData) };
    // Without Local AppData neither Store folder can be named, which leaves the Steam folders and
    // the program folder.
    const Registry appDataOnly { string(user, ShellFolders, "AppData", AppData) };
    const QString exe = QStringLiteral("exe.xml");

    // Without an option: a file of FS2020, a file of FS2024, a folder of FS2020, one of FS2024.
    QTest::newRow("every edition's file: FS2020 Store")
        << both
        << QStringList { Cache + exe, SteamFolder + exe, Cache2024 + exe, SteamFolder2024 + exe }
        << "" << Cache << fs2020 << LaunchRule::StoreFile;
    // The simulator goes before the edition: FS2020's Steam file beats FS2024's Store file, even
    // though Store comes first within one simulator.
    QTest::newRow("FS2020 Steam file before an FS2024 Store file")
        << both << QStringList { Cache, SteamFolder + exe, Cache2024 + exe } << "" << SteamFolder
        << fs2020 << LaunchRule::SteamFile;
    // A file of either simulator beats a mere folder, so both FS2020 folders lose to FS2024's
    // file.
    QTest::newRow("FS2024 Store file before FS2020's folders")
        << both << QStringList { Cache, SteamFolder, Cache2024 + exe, SteamFolder2024 + exe } << ""
        << Cache2024 << fs2024 << LaunchRule::StoreFile;
    QTest::newRow("FS2024 Steam file, its Store folder empty")
        << both << QStringList { Cache2024, SteamFolder2024 + exe } << "" << SteamFolder2024
        << fs2024 << LaunchRule::SteamFile;
    // The question is for exe.xml; dll.xml shows only that the FS2020 Store folder exists, and a
    // folder ranks behind FS2024's file.
    QTest::newRow("FS2024 file; FS2020 holds only the other launch file")
        << both << QStringList { Cache + "dll.xml", SteamFolder2024 + exe } << "" << SteamFolder2024
        << fs2024 << LaunchRule::SteamFile;
    QTest::newRow("FS2020 Steam folder before FS2024's folders")
        << both << QStringList { Cache2024, SteamFolder2024, SteamFolder } << "" << SteamFolder
        << fs2020 << LaunchRule::SteamFolder;
    QTest::newRow("FS2024 Store folder alone") << both << QStringList { Cache2024 } << ""
                                               << Cache2024 << fs2024 << LaunchRule::StoreFolder;
    QTest::newRow("FS2024 Steam folder alone")
        << both << QStringList { SteamFolder2024 } << "" << SteamFolder2024 << fs2024
        << LaunchRule::SteamFolder;
    // StoreFallback names a folder that does not exist, unlike StoreFolder, where it was found.
    QTest::newRow("nothing: FS2020 Store folder")
        << both << QStringList() << "" << Cache << fs2020 << LaunchRule::StoreFallback;
    QTest::newRow("FS2024 Steam folder without Local AppData")
        << appDataOnly << QStringList { SteamFolder2024 } << "" << SteamFolder2024 << fs2024
        << LaunchRule::SteamFolder;
    // No edition's folder is left to name, so the program folder is used, and the simulator is
    // still set, to FS2020.
    QTest::newRow("nothing, no Local AppData: program folder")
        << appDataOnly << QStringList() << ""
        << "" << fs2020 << LaunchRule::ProgramFolder;

    // With an option, only that simulator's folders count.
    QTest::newRow("-2024: FS2020 file passed over")
        << both << QStringList { Cache + exe, SteamFolder2024 } << "-2024" << SteamFolder2024
        << fs2024 << LaunchRule::SteamFolder;
    QTest::newRow("-2024: Store file before Steam file")
        << both << QStringList { Cache2024 + exe, SteamFolder2024 + exe } << "-2024" << Cache2024
        << fs2024 << LaunchRule::StoreFile;
    QTest::newRow("-2024: Steam file before a Store folder")
        << both << QStringList { Cache2024, SteamFolder2024 + exe } << "-2024" << SteamFolder2024
        << fs2024 << LaunchRule::SteamFile;
    // FS2020's file is ignored and none of FS2024's places exists, so the answer is FS2024's Store
    // folder, though it is not there.
    QTest::newRow("-2024: only FS2020's: its own Store folder")
        << both << QStringList { Cache + exe, SteamFolder } << "-2024" << Cache2024 << fs2024
        << LaunchRule::StoreFallback;
    // FS2020's Steam file would win without the option. With it, FS2024 has no folder and no Local
    // AppData to build one from, so the program folder stays, with FS2024 as the simulator.
    QTest::newRow("-2024 without Local AppData: program folder")
        << appDataOnly << QStringList { SteamFolder + exe } << "-2024"
        << "" << fs2024 << LaunchRule::ProgramFolder;
    QTest::newRow("-2020: FS2024 files passed over")
        << both << QStringList { Cache2024 + exe, SteamFolder2024 + exe } << "-2020" << Cache
        << fs2020 << LaunchRule::StoreFallback;
    QTest::newRow("-2020: Steam folder before FS2024's file")
        << both << QStringList { Cache2024 + exe, SteamFolder } << "-2020" << SteamFolder << fs2020
        << LaunchRule::SteamFolder;
}

void tst_Platform::bothSimulators()
{
    QFETCH(Registry, registry);
    QFETCH(QStringList, places);
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QFETCH(startup::Simulator, simulator);
    QFETCH(startup::LaunchRule, rule);

    TestRegistry testRegistry;
    QVERIFY(testRegistry.isValid());
    fill(testRegistry, registry);
    QVERIFY(makePlaces(testRegistry, places));
    const std::unique_ptr<platform::System> system = testRegistry.system();

    // The program name comes first, as on a real command line. Rows without an option pass an
    // empty second argument, which must leave the simulator open, since FS2024 can still be
    // chosen.
    const startup::StartOptions options
        = startup::startOptionsFrom({ QStringLiteral("trelvane"), option });
    const startup::LaunchLocation location
        = startup::launchLocation(*system, QStringLiteral("exe.xml"), options.simulator);
    QCOMPARE(normalized(location.folder),
        expected.isEmpty() ? programFolder() : testRegistry.localPath(expected));
    QCOMPARE(location.simulator, simulator);
    QCOMPARE(location.rule, rule);
    // The location points to the caller's System and not to a copy, so that object has to outlive
    // any use of the pointer.
    QCOMPARE(location.system, system.get());

    // Start-up edits the file there and names its simulator.
    const startup::Settings settings = startup::settle(options, *system);
    // settle starts from the options again and must reach the same place. The folder already ends
    // with a slash, so the file name follows directly: LocalCache/ gives LocalCache/exe.xml.
    QCOMPARE(normalized(settings.launchPath), normalized(location.folder) + "exe.xml");
    QCOMPARE(settings.simulator, simulator);
}

// Three outcomes are covered: a companion program's Path, the program folder when no companion is
// registered, and no folder at all when the first one found has no usable Path.
void tst_Platform::browseFolder_data()
{
    QTest::addColumn<Registry>("registry");
    QTest::addColumn<QString>("expected"); // a place on drive C:, "" for the program folder,
                                           // "unset" for the dialog's own default

    const RootKey machine = RootKey::LocalMachine;
    const QString wow = QStringLiteral("Software\\WOW6432Node\\");
    // The first companion's key decides, so the second one's valid Path is not tried.
    QTest::newRow("first companion present without Path, second with one")
        << Registry { key(machine, wow + "Kestrow Panel Suite FS2020"),
               string(machine, wow + "Kestrow Dial Bridge FS2020", "Path", "drive:Kestrow/Dial") }
        << "unset";
    QTest::newRow("second companion only") << Registry {
        string(machine, wow + "Kestrow Dial Bridge FS2020", "Path", "drive:Kestrow/Dial")
    } << "Kestrow/Dial";
    QTest::newRow("third companion only") << Registry {
        string(machine, wow + "Marnoch Link-Suite FS2020", "Path", "drive:Marnoch Link")
    } << "Marnoch Link";
    QTest::newRow("no companion") << Registry { key(machine, wow + "Other") } << "";
    // With no WOW6432Node key the companions are looked up one level higher, just as a missing key
    // on the way to Shell Folders is skipped.
    QTest::newRow("no WOW6432Node: companions directly under Software") << Registry {
        string(machine, "Software\\Kestrow Panel Suite FS2020", "Path", "drive:Kestrow/Panel")
    } << "Kestrow/Panel";
    QTest::newRow("Wine's spelling Wow6432Node") << Registry { string(machine,
        "Software\\Wow6432Node\\Kestrow Panel Suite FS2020", "Path", "drive:Kestrow/Panel") }
                                                 << "Kestrow/Panel";
    // The companion counts as found, so a number in place of text leads to the unset result and
    // not to the program folder.
    QTest::newRow("Path that is not a string")
        << Registry { dword(machine, wow + "Kestrow Panel Suite FS2020", "Path", 1) } << "unset";
}

void tst_Platform::browseFolder()
{
    QFETCH(Registry, registry);
    QFETCH(QString, expected);

    TestRegistry testRegistry;
    QVERIFY(testRegistry.isValid());
    fill(testRegistry, registry);
    const std::unique_ptr<platform::System> system = testRegistry.system();

    const std::optional<QString> folder = startup::browseFolder(*system);
    // "unset" is a marker and not a place, so this branch returns before localPath could take it
    // for one.
    if (expected == QLatin1String("unset")) {
        QVERIFY2(!folder, qPrintable(folder.value_or(QString())));
        return;
    }
    QVERIFY(folder);
    QCOMPARE(normalized(*folder),
        expected.isEmpty() ? programFolder() : testRegistry.localPath(expected));
}

// The test runs once with a German and once with an English system locale; CTest says which.
void tst_Platform::language()
{
    // An environment variable carries the expected language; without it there is nothing to
    // compare, and the test is skipped, not failed.
    const QByteArray expected = qgetenv("TRELVANE_EXPECTED_LANGID");
    if (expected.isEmpty())
        QSKIP("TRELVANE_EXPECTED_LANGID is not set");
    TestRegistry testRegistry;
    const std::unique_ptr<platform::System> system = testRegistry.system();
    // Base 0 accepts both notations: "0x0407" and "1031" are the same number.
    QCOMPARE(
        system->systemDefaultLangId(), static_cast<unsigned short>(expected.toUShort(nullptr, 0)));
    // The low byte is 7 for German in whichever region: 0x0407 for Germany and 0x0807 for
    // Switzerland both give 7, while 0x0409, US English, gives 9.
    QCOMPARE(startup::isGerman(system->systemDefaultLangId()),
        (expected.toUShort(nullptr, 0) & 0xFF) == 7);
}

void tst_Platform::programFolderIsTheExecutablesOwn()
{
    TestRegistry testRegistry;
    const std::unique_ptr<platform::System> system = testRegistry.system();
    QCOMPARE(normalized(system->programFolder()), programFolder());
}

QTEST_GUILESS_MAIN(tst_Platform)
#include "tst_platform.moc"
