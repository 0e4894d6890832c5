/*
 * Checks how WineSystem reads a Wine prefix: registry keys and values, the mapping of paths
 * between Windows and local form, file lookups one by one and in batches, and what it takes from
 * the environment. initTestCase builds four prefixes in one temporary folder, and the later tests
 * share them, so it has to succeed before their data functions use those paths. Many tests build a
 * WineSystem from a prefix, a locale name and a program folder; the fromEnvironment tests set
 * variables and let it find these itself. The last test watches the files on disk to see which
 * questions make the system open them.
 */
#include "wine/winesystem.h"

#include "environmentguard.h"
#include "filebytes.h"
#include <QTemporaryDir>

#include <QtTest>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

using platform::RootKey;
using platform::WineSystem;

// QtTest keeps the cells of a data table as QVariant, so a type used in addColumn and QFETCH is
// made known to the meta-type system here, at global scope.
Q_DECLARE_METATYPE(platform::RootKey)

namespace {

// Makes the missing parent folders too, and a folder that is already there counts as success.
// Failure ends the whole run, since a QVERIFY in a helper would only return from the helper and
// let the caller go on without its folder.
void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        qFatal("cannot make %s", qPrintable(path));
}

// The target is stored as it is written: a relative one is read from the folder that holds the
// link, and it need not exist. The dangling links of the fixtures depend on that.
void makeLink(const QString &target, const QString &link)
{
    if (!QFile::link(target, link))
        qFatal("cannot link %s", qPrintable(link));
}

// QFile::copy does not overwrite, so a target that is already there ends the run just as a missing
// source does.
void copyFile(const QString &from, const QString &to)
{
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s", qPrintable(from));
}

} // namespace

class tst_WineSystem : public QObject
{
    Q_OBJECT

public:
    // The directions in which a row of windowsPath_data holds. It is public because the meta-type
    // declaration below the class has to name it.
    enum Direction { Both, ToWindows, ToLocal };

private slots:
    // QtTest calls this once before the first test, and each _data slot just before the test it
    // belongs to, so the data functions can already use the prefix paths set here.
    void initTestCase();

    void keyExists_data();
    void keyExists();
    void readString_data();
    void readString();
    void characterOutsideTheBasicPlane();
    void missingPrefixIsAnEmptyRegistry_data();
    void missingPrefixIsAnEmptyRegistry();

    void systemDefaultLangId_data();
    void systemDefaultLangId();
    void programFolder_data();
    void programFolder();
    void localPath_data();
    void localPath();
    void windowsPath_data();
    void windowsPath();
    void fileAndFolderExist();
    void filesExistInOneGo_data();
    void filesExistInOneGo();
    void filesExistStopsWhenAsked();

    void fromEnvironmentLocale_data();
    void fromEnvironmentLocale();
    void fromEnvironmentPrefix_data();
    void fromEnvironmentPrefix();
    void fromEnvironmentProgramFolder();
    void filesAreReadWhenFirstNeeded_data();
    void filesAreReadWhenFirstNeeded();

private:
    // Holds every shared fixture and is deleted with its contents when the test object goes.
    QTemporaryDir m_dir;
    QString m_registryPrefix; // the user.reg and system.reg of tests/data/registry
    QString m_linkedPrefix; // drives as Wine makes them, with c: pointing away from drive_c
    QString m_plainPrefix; // drive_c and no dosdevices
    QString m_awkwardPrefix; // links, names that differ only by case, folders named like files
};

// Builds the four prefixes that the tests share. A test that adds something to one of them has to
// take it away again, as fileAndFolderExist does, or the tests after it see another disk.
void tst_WineSystem::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Links in the temporary folder's own path are resolved first. The tests compare paths as
    // text, and a path that came back with its links followed would otherwise differ from the
    // expected one.
    const QString root = QDir(m_dir.path()).canonicalPath();

    m_registryPrefix = root + QStringLiteral("/registry");
    makeFolder(m_registryPrefix);
    // TEST_DATA_DIR has to be a string literal, since it is joined with the text behind it at
    // compile time.
    copyFile(QStringLiteral(TEST_DATA_DIR "/registry/user.reg"),
        m_registryPrefix + QStringLiteral("/user.reg"));
    copyFile(QStringLiteral(TEST_DATA_DIR "/registry/system.reg"),
        m_registryPrefix + QStringLiteral("/system.reg"));

    // Both drive_c and cdrive exist here, and c: leads to cdrive. Code that took drive_c for drive
    // C: without reading the link would give a wrong path that still exists on the disk.
    m_linkedPrefix = root + QStringLiteral("/linked");
    makeFolder(m_linkedPrefix + QStringLiteral("/dosdevices"));
    makeFolder(m_linkedPrefix + QStringLiteral("/drive_c/users/x/AppData/Local"));
    // Packages exists only below cdrive, with this spelling; the localPath rows that end below it
    // take its letter case from here.
    makeFolder(m_linkedPrefix + QStringLiteral("/cdrive/users/x/AppData/Local/Packages"));
    makeFolder(m_linkedPrefix + QStringLiteral("/ddrive/Games"));
    // The relative targets start at dosdevices, so ../cdrive is the cdrive folder beside it in the
    // prefix.
    makeLink(QStringLiteral("../cdrive"), m_linkedPrefix + QStringLiteral("/dosdevices/c:"));
    makeLink(QStringLiteral("../ddrive"), m_linkedPrefix + QStringLiteral("/dosdevices/d:"));
    makeLink(QStringLiteral("/"), m_linkedPrefix + QStringLiteral("/dosdevices/z:"));
    // A second letter for the D: folder, and folders reached through links.
    makeLink(QStringLiteral("../ddrive"), m_linkedPrefix + QStringLiteral("/dosdevices/f:"));
    // This folder lies outside the prefix while its link lies on drive C:. Resolving the link
    // would lead to a path that only Z: covers.
    makeFolder(root + QStringLiteral("/documents"));
    makeLink(root + QStringLiteral("/documents"),
        m_linkedPrefix + QStringLiteral("/cdrive/users/x/Documents"));
    // A second way to the folder of drive C: that does not have the prefix in its text, so
    // comparing the beginnings of the paths alone would not recognise the drive.
    makeLink(m_linkedPrefix + QStringLiteral("/cdrive"), root + QStringLiteral("/c-alias"));

    m_plainPrefix = root + QStringLiteral("/plain");
    // Without dosdevices there are no links to follow: drive C: is then drive_c, and another
    // letter leads to a path below dosdevices that does not exist.
    makeFolder(m_plainPrefix + QStringLiteral("/drive_c/users/x"));

    const QString awkward = root + QStringLiteral("/awkward");
    m_awkwardPrefix = awkward;
    // Makes the folders above the file as well, so one call sets up a whole path. The two bytes of
    // content play no part in the lookups.
    const auto makeFile = [](const QString &path) {
        makeFolder(QFileInfo(path).path());
        writeBytes(path, "MZ");
    };
    makeFolder(awkward + QStringLiteral("/dosdevices"));
    makeLink(QStringLiteral("../drive_c"), awkward + QStringLiteral("/dosdevices/c:"));
    makeLink(QStringLiteral("../ddrive"), awkward + QStringLiteral("/dosdevices/d:"));
    // The link is there but its target is not, so the drive letter exists and nothing on it can be
    // found.
    makeLink(QStringLiteral("../nowhere"), awkward + QStringLiteral("/dosdevices/e:"));
    makeLink(QStringLiteral("/"), awkward + QStringLiteral("/dosdevices/z:"));
    const QString tools = awkward + QStringLiteral("/drive_c/Program Files");
    // Tool, tool and TOOL become three separate folders, which takes a file system that tells
    // letter case apart. tool.exe is only in Tool, other.exe only in tool, and TOOL stays empty,
    // so a lookup's result tells which folder it went into.
    makeFile(tools + QStringLiteral("/Tool/tool.exe"));
    makeFolder(tools + QStringLiteral("/Tool/Sub"));
    // A folder with a file's extension: the lookup has to go by the kind of entry, not by its
    // name.
    makeFolder(tools + QStringLiteral("/Tool/Folder.exe"));
    makeLink(QStringLiteral("tool.exe"), tools + QStringLiteral("/Tool/link.exe"));
    makeLink(QStringLiteral("gone.exe"), tools + QStringLiteral("/Tool/dangling.exe"));
    makeFile(tools + QStringLiteral("/tool/other.exe"));
    makeFolder(tools + QStringLiteral("/TOOL"));
    makeFile(awkward + QStringLiteral("/ddrive/Games/Bridge.exe"));
    makeLink(QStringLiteral("../ddrive/Games"), awkward + QStringLiteral("/drive_c/Linked"));
    makeFile(awkward + QStringLiteral("/drive_c/Ärger/Öl.exe"));
    // This name is there for the sharp s: STRAßE finds it and STRASSE does not, because letters
    // are compared one for one and ß is not widened to two letters.
    makeFile(awkward + QStringLiteral("/drive_c/Straße/x.exe"));
    makeFile(awkward + QStringLiteral("/drive_c/Kelvin/k.exe"));
    // A letter outside the basic plane takes two UTF-16 units. Its other case, U+10428, can only
    // be matched when both units are compared as one character.
    makeFile(awkward + QStringLiteral("/drive_c/") + QString::fromUcs4(U"\U00010400.exe"));
    // One file in each of 150 folders, d0 to d149, for the batch that goes through more folders
    // than are kept open.
    for (int i = 0; i < 150; ++i)
        makeFile(awkward + QStringLiteral("/drive_c/many/d%1/f.exe").arg(i));
}

// The rows ask for the same kind of key under both roots, so an answer taken from the wrong
// registry file shows up as a wrong result.
void tst_WineSystem::keyExists_data()
{
    QTest::addColumn<RootKey>("root");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<bool>("exists");

    QTest::newRow("user key") << RootKey::CurrentUser
                              << QStringList { "Software", "Microsoft", "Windows", "CurrentVersion",
                                     "Explorer", "Shell Folders" }
                              << true;
    // The same path is found under CurrentUser in readString_data, so the false here shows that
    // the two roots are kept apart.
    QTest::newRow("user key in system.reg")
        << RootKey::LocalMachine << QStringList { "Software", "Wine", "Fonts" } << false;
    QTest::newRow("machine key in user.reg")
        << RootKey::CurrentUser
        << QStringList { "Software", "WOW6432Node", "Kestrow Dial Bridge FS2020" } << false;
    // This is the parent of the companion keys in the rows below it. A key counts as existing when
    // other keys lie under it.
    QTest::newRow("WOW6432Node only implied")
        << RootKey::LocalMachine << QStringList { "Software", "WOW6432Node" } << true;
    QTest::newRow("companion key")
        << RootKey::LocalMachine
        << QStringList { "Software", "WOW6432Node", "Marnoch Link-Suite FS2020" } << true;
    // The parent exists and this name below it does not, so finding the parent must not be enough.
    QTest::newRow("companion not installed")
        << RootKey::LocalMachine
        << QStringList { "Software", "WOW6432Node", "Kestrow Panel Suite FS2020" } << false;
}

void tst_WineSystem::keyExists()
{
    QFETCH(RootKey, root);
    QFETCH(QStringList, path);
    QFETCH(bool, exists);

    const WineSystem system(m_registryPrefix, QStringLiteral("C"), QStringLiteral("/opt/app"));
    QCOMPARE(system.keyExists(root, path), exists);
}

// The found column stands beside the value because a value that is absent and a value that is an
// empty text are different answers.
void tst_WineSystem::readString_data()
{
    QTest::addColumn<RootKey>("root");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");

    const QStringList explorer { "Software", "Microsoft", "Windows", "CurrentVersion", "Explorer" };
    QTest::newRow("Local AppData")
        << RootKey::CurrentUser << (explorer + QStringList { "Shell Folders" }) << "Local AppData"
        << true << R"(C:\users\steamuser\AppData\Local)";
    // The value is expected to be reported as absent, so the caller does not get a text with
    // variables still in it and take it for a path.
    QTest::newRow("expandable Local AppData")
        << RootKey::CurrentUser << (explorer + QStringList { "User Shell Folders" })
        << "Local AppData" << false << "";
    // SOFTWARE here and Software in the other rows reach keys under the same root, so letter case
    // does not count in key names. The backslash at the end of the value has to come back too.
    QTest::newRow("companion Path")
        << RootKey::LocalMachine
        << QStringList { "SOFTWARE", "WOW6432Node", "Kestrow Dial Bridge FS2020" } << "path" << true
        << R"(C:\Program Files (x86)\Kestrow\Dial Bridge\)";
    // keyExists_data has this same key as existing. A key without the value gives no value, just
    // as a missing key does.
    QTest::newRow("companion without Path")
        << RootKey::LocalMachine
        << QStringList { "Software", "WOW6432Node", "Marnoch Link-Suite FS2020" } << "Path" << false
        << "";
    QTest::newRow("string beside a dword")
        << RootKey::CurrentUser << QStringList { "Software", "Wine", "Fonts" } << "Codepages"
        << true << "1252,437";
    QTest::newRow("machine value under the user")
        << RootKey::CurrentUser
        << QStringList { "Software", "Microsoft", "Windows", "CurrentVersion" } << "ProgramFilesDir"
        << false << "";
}

void tst_WineSystem::readString()
{
    QFETCH(RootKey, root);
    QFETCH(QStringList, path);
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(QString, value);

    const WineSystem system(m_registryPrefix, QStringLiteral("C"), QStringLiteral("/opt/app"));
    const auto read = system.readString(root, path, name);
    QCOMPARE(read.has_value(), found);
    // Without a value the optional is empty and must not be dereferenced.
    if (found)
        QCOMPARE(*read, value);
}

// Wine stores a character outside the basic plane as two UTF-16 escapes; the program gets them
// as the one character they stand for.
void tst_WineSystem::characterOutsideTheBasicPlane()
{
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    // The file gets the text \xd83d\xde00b. The b behind the second escape is itself a hex digit,
    // so an escape has to end after four digits. The two units give 0x10000 + 0x3D * 0x400 + 0x200
    // = 0x1F600.
    writeBytes(prefix.filePath(QStringLiteral("user.reg")),
        "WINE REGISTRY Version 2\n\n[Software] 1\n\"Name\"=\"a\\xd83d\\xde00b\"\n");

    const WineSystem system(prefix.path(), QString(), QString());
    const auto read = system.readString(RootKey::CurrentUser, { "Software" }, "Name");
    QVERIFY(read);
    QCOMPARE(*read, QString::fromUcs4(U"a\U0001F600b"));
    // Three code points prove that the two halves were joined into one character and that the b
    // after them was kept as a letter.
    QCOMPARE(read->toUcs4(), QList<uint>({ U'a', U'\U0001F600', U'b' }));
}

void tst_WineSystem::missingPrefixIsAnEmptyRegistry_data()
{
    QTest::addColumn<QString>("prefix");

    QTest::newRow("no such folder") << m_dir.filePath(QStringLiteral("none"));
    QTest::newRow("folder without registry files") << m_plainPrefix;

    // A refused registry file is an absent one: the start goes on with the fallbacks.
    const QString pipes = m_dir.filePath(QStringLiteral("pipes"));
    // Opening a pipe for reading normally waits for a writer, and none comes here. A reader that
    // opened these like ordinary files would hang instead of failing.
    makeFolder(pipes);
    for (const char *name : { "/user.reg", "/system.reg" })
        QCOMPARE(::mkfifo(QFile::encodeName(pipes + QLatin1String(name)).constData(), 0600), 0);
    QTest::newRow("registry files that are pipes") << pipes;

    const QString deep = m_dir.filePath(QStringLiteral("deep"));
    makeFolder(deep);
    // Software and k1 to k513 make one key of 514 names. In the registry file a separator is
    // written as two backslashes, hence four in the literal. The test expects even Software to be
    // absent, so the file is refused as a whole rather than read down to some depth.
    QByteArray tooDeep = "WINE REGISTRY Version 2\n\n[Software";
    for (int level = 1; level <= 513; ++level)
        tooDeep += "\\\\k" + QByteArray::number(level);
    tooDeep += "] 1\n\"Path\"=\"C:\\\\x\"\n\n";
    for (const char *name : { "/user.reg", "/system.reg" })
        writeBytes(deep + QLatin1String(name), tooDeep);
    QTest::newRow("registry files with a key deeper than Windows allows") << deep;
}

void tst_WineSystem::missingPrefixIsAnEmptyRegistry()
{
    QFETCH(QString, prefix);

    const WineSystem system(prefix, QStringLiteral("C"), QStringLiteral("/opt/app"));
    for (const RootKey root : { RootKey::CurrentUser, RootKey::LocalMachine }) {
        // An empty path names the root itself. It exists even when no registry file could be read,
        // while nothing below it does.
        QVERIFY(system.keyExists(root, {}));
        QVERIFY(!system.keyExists(root, { "Software" }));
        QVERIFY(!system.readString(root, { "Software" }, "Path"));
        QVERIFY(!system.readString(root, {}, ""));
    }
}

// 0x0407 is the Windows language id for German and 0x0409 the one for US English. The language
// code in front of the country, encoding or modifier decides: de_AT and de_CH@euro both give plain
// German, and whatever is not German gives English.
void tst_WineSystem::systemDefaultLangId_data()
{
    QTest::addColumn<QString>("localeName");
    QTest::addColumn<int>("langId");

    QTest::newRow("de") << "de" << 0x0407;
    QTest::newRow("de_DE.UTF-8") << "de_DE.UTF-8" << 0x0407;
    QTest::newRow("de_AT") << "de_AT" << 0x0407;
    QTest::newRow("de_CH@euro") << "de_CH@euro" << 0x0407;
    QTest::newRow("C") << "C" << 0x0409;
    QTest::newRow("POSIX") << "POSIX" << 0x0409;
    QTest::newRow("C.UTF-8") << "C.UTF-8" << 0x0409;
    QTest::newRow("empty") << "" << 0x0409;
    QTest::newRow("en_GB.UTF-8") << "en_GB.UTF-8" << 0x0409;
    // The country must not decide: DE stands here behind another language.
    QTest::newRow("fr_DE: French spoken in Germany") << "fr_DE.UTF-8" << 0x0409;
    QTest::newRow("dsb_DE: Lower Sorbian") << "dsb_DE.UTF-8" << 0x0409;
    // The language code is compared as a whole, as del also begins with de.
    QTest::newRow("longer code starting with de") << "del_US" << 0x0409;
}

void tst_WineSystem::systemDefaultLangId()
{
    QFETCH(QString, localeName);
    QFETCH(int, langId);

    const WineSystem system(m_plainPrefix, localeName, QStringLiteral("/opt/app"));
    // The cast gives both sides the type of the column, which QCOMPARE needs.
    QCOMPARE(int(system.systemDefaultLangId()), langId);
}

// Callers append a file name directly, so the folder has to end in exactly one slash, whether it
// was given with one or not. The root must not become two slashes.
void tst_WineSystem::programFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");

    QTest::newRow("without slash") << "/opt/app"
                                   << "/opt/app/";
    QTest::newRow("with slash") << "/opt/app/"
                                << "/opt/app/";
    QTest::newRow("root") << "/"
                          << "/";
}

void tst_WineSystem::programFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);

    const WineSystem system(m_plainPrefix, QStringLiteral("C"), folder);
    QCOMPARE(system.programFolder(), expected);
}

// The rows cover how a drive is found, how names take their spelling from the disk, how dots are
// resolved, and what happens to paths that are on no drive. The expected text shows whether the
// path was looked up at all.
void tst_WineSystem::localPath_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<QString>("expected");

    const QString linked = m_linkedPrefix;
    QTest::newRow("dosdevices link followed")
        << linked << R"(C:\users\x\AppData\Local)" << linked + "/cdrive/users/x/AppData/Local";
    // A separator at the end is kept, and none is added where there was none, so a folder path can
    // still be joined with a file name afterwards.
    QTest::newRow("trailing backslash stays")
        << linked << R"(C:\users\x\AppData\Local\)" << linked + "/cdrive/users/x/AppData/Local/";
    QTest::newRow("lower-case drive and slashes")
        << linked << "c:/users/x/" << linked + "/cdrive/users/x/";
    QTest::newRow("drive root") << linked << R"(C:\)" << linked + "/cdrive/";
    // Packages is the last folder that exists. The names after it are kept as given, so a folder
    // can be mapped before it has been made.
    QTest::newRow("launch folder not there yet")
        << linked
        << R"(C:\users\x\AppData\Local\Packages\)"
           R"(Microsoft.FlightSimulator_8wekyb3d8bbwe\LocalCache\)"
        << linked
            + "/cdrive/users/x/AppData/Local/Packages/"
              "Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache/";
    // Names that exist take the letter case of the disk, so USERS becomes users. New matches
    // nothing and stays as it is.
    QTest::newRow("spelling taken from the disk")
        << linked << R"(C:\USERS\X\appdata\LOCAL\packages\New\)"
        << linked + "/cdrive/users/x/AppData/Local/Packages/New/";
    QTest::newRow("other drive") << linked << R"(D:\Games\)" << linked + "/ddrive/Games/";
    // The link's target is the root folder, so the names are joined to it with one slash, not two.
    QTest::newRow("z: is the root folder")
        << linked << "Z:" + QString(linked).replace(u'/', u'\\') + R"(\cdrive\users\)"
        << linked + "/cdrive/users/";
    // Without a link the path goes below dosdevices with a lower-case letter. Nothing exists
    // there, so a later lookup finds nothing instead of something on another drive.
    QTest::newRow("drive without a link")
        << linked << R"(E:\data\)" << linked + "/dosdevices/e:/data/";

    const QString plain = m_plainPrefix;
    QTest::newRow("only drive_c") << plain << R"(C:\users\x\)" << plain + "/drive_c/users/x/";
    QTest::newRow("drive letter alone") << plain << "C:" << plain + "/drive_c/";
    QTest::newRow("other drive without dosdevices")
        << plain << R"(D:\x)" << plain + "/dosdevices/d:/x";

    const QString missing = m_dir.filePath(QStringLiteral("none"));
    QTest::newRow("missing prefix") << missing << R"(C:\users\x\)" << missing + "/drive_c/users/x/";

    // Windows resolves "." and ".." before it looks at the disk; ".." stops at the drive's root.
    QTest::newRow(".. never rises above the drive's root")
        << linked << R"(C:\users\..\..\..\..\tmp\x)" << linked + "/cdrive/tmp/x";
    // The dots go, the names between them stay, and so does the separator at the end.
    QTest::newRow(". and .. inside the drive")
        << linked << R"(C:\users\x\.\AppData\..\AppData\Local\)"
        << linked + "/cdrive/users/x/AppData/Local/";
    QTest::newRow(".. at the root of a drive without a link")
        << linked << R"(E:\..\..\x)" << linked + "/dosdevices/e:/x";
    QTest::newRow("only ..") << plain << R"(C:\..)" << plain + "/drive_c/";
    // The system reads a name only up to a NUL: "..\0x" would otherwise climb as ".." does.
    QTest::newRow("a path ends at a NUL")
        << plain << QString(R"(C:\users\x\AppData)") + QChar(u'\0') + R"(\..\..\..\..\etc)"
        << plain + "/drive_c/users/x/AppData";
    const QString climbing = QString(R"(..)") + QChar(u'\0') + R"(x\)";
    QTest::newRow("NUL after ..") << linked << R"(C:\users\)" + climbing.repeated(4) + "etc"
                                  << linked + "/cdrive/";
    QTest::newRow("path from the root is on drive C:")
        << plain << R"(\users\x\)" << plain + "/drive_c/users/x/";
    QTest::newRow("path from the root with ..")
        << plain << R"(\..\..\etc\passwd)" << plain + "/drive_c/etc/passwd";

    // Network paths go where Wine looks for them: found only if the user linked a share there.
    const QString unc = plain + "/dosdevices/unc";
    QTest::newRow("network path: not on the host's root")
        << plain << R"(\\server\share\x\)" << unc + "/server/share/x/";
    // The server and the share are the floor for dots: three steps up from the share still leave
    // both names in place, and tmp\x follows them.
    QTest::newRow("network path: .. stays below the share")
        << plain << R"(\\server\share\..\..\..\tmp\x)" << unc + "/server/share/tmp/x";
    // Dots are not taken as the names of a server and a share. They disappear, and the path stays
    // below the unc folder.
    QTest::newRow("network path of dots") << plain << R"(\\..\..\..\tmp)" << unc + "/tmp";
    QTest::newRow("network server alone") << plain << R"(\\server)" << unc + "/server";
    // A device path gets no treatment of its own: the question mark and C: become plain names
    // below unc, and C: is not read as a drive there.
    QTest::newRow("device path") << plain << R"(\\?\C:\x)" << unc + "/?/C:/x";
    // With neither a drive nor a leading separator there is nothing to map onto, so only the
    // separators change.
    QTest::newRow("relative path") << plain << R"(dir\sub\)"
                                   << "dir/sub/";
    QTest::newRow("no letter before the colon") << plain << R"(1:\x)"
                                                << "1:/x";
    QTest::newRow("empty") << plain << ""
                           << "";

    // Paths of many names map in one pass; Windows opens none longer than MaxPathLength.
    const QString names = QString(R"(\a)").repeated(WineSystem::MaxPathLength / 2);
    // C:\USERS is 8 characters, and the added names fill the path beyond the limit before it is
    // cut to exactly MaxPathLength. The expected texts therefore continue at mid(8), behind that
    // first part.
    const QString atLimit = (R"(C:\USERS)" + names).left(WineSystem::MaxPathLength);
    QTest::newRow("as long as Windows allows: spelling from the disk")
        << plain << atLimit << plain + "/drive_c/users" + atLimit.mid(8).replace(u'\\', u'/');
    // One character more than the row before. USERS now keeps its capitals, although users exists
    // on the disk, which shows that the limit itself still belongs to the paths that are looked
    // up.
    QTest::newRow("longer than Windows allows: the disk is not asked")
        << plain << atLimit + "b"
        << plain + "/drive_c/USERS" + QString(atLimit.mid(8) + "b").replace(u'\\', u'/');
    // Each of the 3000 rounds enters x, leaves it, and then tries to rise above the drive's root.
    // What is left is C:\USERS\X, whose names then take their spelling from the disk.
    QTest::newRow("many .. in a long path")
        << plain << R"(C:\)" + QString(R"(x\..\..\)").repeated(3000) + R"(USERS\X)"
        << plain + "/drive_c/users/x";
    // This path is longer than MaxPathLength, and every name in it is still mapped. The limit only
    // decides whether the disk is asked, not how much of the path is kept.
    QTest::newRow("many names below a network share")
        << plain << R"(\\server\share)" + names
        << unc + "/server/share" + QString(names).replace(u'\\', u'/');
}

void tst_WineSystem::localPath()
{
    QFETCH(QString, prefix);
    QFETCH(QString, windowsPath);
    QFETCH(QString, expected);

    const WineSystem system(prefix, QStringLiteral("C"), QStringLiteral("/opt/app"));
    QCOMPARE(system.localPath(windowsPath), expected);
}

// Direction is nested, so this has to come after the class, and before the first addColumn or
// QFETCH that uses the type.
Q_DECLARE_METATYPE(tst_WineSystem::Direction)

void tst_WineSystem::windowsPath_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("localPath");
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<Direction>("direction");

    const QString linked = m_linkedPrefix;
    const QString plain = m_plainPrefix;
    // The prefix's parent is the resolved temporary folder, where initTestCase put c-alias.
    const QString root = QFileInfo(m_linkedPrefix).path();
    // The path is taken by value because replace changes the string it is called on.
    const auto windows = [](QString path) { return path.replace(u'/', u'\\'); };

    QTest::newRow("drive_c") << plain << plain + "/drive_c/users/x/Addon.exe"
                             << R"(C:\users\x\Addon.exe)" << Both;
    QTest::newRow("C: through its dosdevices link")
        << linked << linked + "/cdrive/users/x/AppData/Local/"
        << R"(C:\users\x\AppData\Local\)" << Both;
    // Only this direction holds: the Windows path built from the local one would have the capital
    // C: and the spelling of the disk.
    QTest::newRow("letter case of the disk") << linked << linked + "/cdrive/users/x/AppData/Local/"
                                             << R"(c:\USERS\X\appdata\local\)" << ToLocal;
    // On the disk the folders are users and x. The way to Windows keeps the letters it is given,
    // while the way back would return the spelling of the disk, so the row cannot hold in both
    // directions.
    QTest::newRow("letter case kept as on the disk")
        << plain << plain + "/drive_c/Users/X/MyTool.EXE"
        << R"(C:\Users\X\MyTool.EXE)" << ToWindows;
    QTest::newRow("spaces and brackets")
        << plain << plain + "/drive_c/Program Files (x86)/My Tool/run me.exe"
        << R"(C:\Program Files (x86)\My Tool\run me.exe)" << Both;
    QTest::newRow("non-ASCII names") << plain << plain + "/drive_c/users/Jürgen/Ångström/飛行.exe"
                                     << R"(C:\users\Jürgen\Ångström\飛行.exe)" << Both;
    QTest::newRow("other drive") << linked << linked + "/ddrive/Games/Bridge.exe"
                                 << R"(D:\Games\Bridge.exe)" << Both;
    QTest::newRow("drive root") << linked << linked + "/ddrive/"
                                << R"(D:\)" << Both;
    // Both d: and f: lead to this folder, so the choice between them must be fixed, or the same
    // file could be written under two names.
    QTest::newRow("two letters for one folder: the first") << linked << linked + "/ddrive/Games/"
                                                           << R"(D:\Games\)" << ToWindows;
    QTest::newRow("outside every drive: Z:") << linked << "/opt/Sim Tools/Bridge.exe"
                                             << R"(Z:\opt\Sim Tools\Bridge.exe)" << Both;
    // This prefix has no z: link, and Z: is still the name written. The way back would not reach
    // /opt, since a letter without a link leads below dosdevices.
    QTest::newRow("outside every drive, no dosdevices")
        << plain << "/opt/Sim Tools/Bridge.exe"
        << R"(Z:\opt\Sim Tools\Bridge.exe)" << ToWindows;
    QTest::newRow("root folder") << linked << "/"
                                 << R"(Z:\)" << Both;
    // The path goes out through Z: even though the folder is named drive_c, since a letter belongs
    // to the folder its link leads to.
    QTest::newRow("drive_c is not C: when c: links elsewhere")
        << linked << linked + "/drive_c/users/x/a.exe"
        << "Z:" + windows(linked) + R"(\drive_c\users\x\a.exe)" << Both;
    // The alias leads to the folder of c:, so the file is named by its drive. The way back gives
    // the folder itself and not the alias, hence one direction only.
    QTest::newRow("drive folder reached through a link")
        << linked << root + "/c-alias/users/x/a.exe"
        << R"(C:\users\x\a.exe)" << ToWindows;
    // Documents is a link out of the prefix. Had it been resolved first, the file would have
    // become a Z: path; the text of the path is still inside drive C:, and that decides.
    QTest::newRow("linked folder inside a drive stays on it")
        << linked << linked + "/cdrive/users/x/Documents/a.exe"
        << R"(C:\users\x\Documents\a.exe)" << Both;
    QTest::newRow("dots resolved") << plain << plain + "/drive_c/users/./x/../x/a.exe"
                                   << R"(C:\users\x\a.exe)" << ToWindows;
    // The path is cut at the NUL before dots are resolved, otherwise the four steps up behind it
    // would lead out of the drive.
    QTest::newRow("a path ends at a NUL")
        << plain << plain + "/drive_c/users/x" + QChar(u'\0') + "/../../../.."
        << R"(C:\users\x)" << ToWindows;
    QTest::newRow("empty") << plain << ""
                           << "" << Both;

    // Paths far longer than any drive's folder map in one pass.
    const QString names = QStringLiteral("/a").repeated(100000);
    // The names add 200000 characters. A mapping that looked up the drive anew for every folder on
    // the way, or copied the rest of the path each time, would become very slow here.
    QTest::newRow("many names inside a drive")
        << plain << plain + "/drive_c/users/x" + names << R"(C:\users\x)" + windows(names) << Both;
    QTest::newRow("many names outside every drive")
        << linked << "/opt" + names << R"(Z:\opt)" + windows(names) << Both;
}

// Each row holds in the directions it names: the local path to the Windows path, and back.
void tst_WineSystem::windowsPath()
{
    QFETCH(QString, prefix);
    QFETCH(QString, localPath);
    QFETCH(QString, windowsPath);
    QFETCH(Direction, direction);

    const WineSystem system(prefix, QStringLiteral("C"), QStringLiteral("/opt/app"));
    // Each condition excludes only the opposite direction, so Both passes through the two
    // comparisons.
    if (direction != ToLocal)
        QCOMPARE(system.windowsPath(localPath), windowsPath);
    if (direction != ToWindows)
        QCOMPARE(system.localPath(windowsPath), localPath);
}

void tst_WineSystem::fileAndFolderExist()
{
    const WineSystem system(m_linkedPrefix, QStringLiteral("C"), QStringLiteral("/opt/app"));
    const QString file = m_linkedPrefix + QStringLiteral("/ddrive/Games/Bridge.exe");
    QFile bridge(file);
    QVERIFY(bridge.open(QIODevice::WriteOnly));
    bridge.close();

    QVERIFY(system.fileExists(file));
    QVERIFY(!system.folderExists(file));
    // The same drive folder is asked for through its dosdevices link, so links have to be
    // followed, and the slash at the end must not matter for a folder.
    const QString folder = m_linkedPrefix + QStringLiteral("/dosdevices/d:/Games/");
    QVERIFY(system.folderExists(folder));
    QVERIFY(!system.fileExists(folder));
    // An empty path must not be taken as the current folder, which does exist.
    for (const QString &missing : { m_linkedPrefix + QStringLiteral("/none"), QString() }) {
        QVERIFY(!system.fileExists(missing));
        QVERIFY(!system.folderExists(missing));
    }
    // The linked prefix is shared with other tests, so the file made here goes again.
    QVERIFY(bridge.remove());
}

// Files looked up many at once, sharing what was read of their folders, are found as each one
// alone is. Each row is one batch: earlier paths leave behind what later ones read again.
void tst_WineSystem::filesExistInOneGo_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("found"); // per path: F for a file, - for none

    const QString awkward = m_awkwardPrefix;
    // The fixture's own folder as a path on Z:. It begins with a slash, so the text continues with
    // a backslash directly behind the colon.
    const QString awkwardOnZ = "Z:" + QString(awkward).replace(u'/', u'\\');
    // An exact spelling goes before one that differs in case, and there is no second try in
    // another folder: PROGRAM FILES\tool\TOOL.EXE goes into tool, which has no tool.exe, although
    // Tool next to it has one. tOOL and TOol match no folder exactly and are expected to find
    // neither file.
    QTest::newRow("names that differ only by case lead into other folders")
        << awkward
        << QStringList { R"(C:\Program Files\Tool\tool.exe)", R"(C:\PROGRAM FILES\tool\TOOL.EXE)",
               R"(C:\Program Files\tool\other.exe)", R"(C:\Program Files\TOOL\tool.exe)",
               R"(C:\program files\tOOL\tool.exe)", R"(C:\program files\TOol\other.exe)",
               R"(C:\Program Files\TOOL\..\Tool\TOOL.exe)", R"(c:\program files\tool\OTHER.exe)" }
        << "F-F---FF";
    // E: has a link to nothing and G: has none, and both give no file. Linked lies on C: and leads
    // to the folder that D:\Games names, so a file can be reached through more than one path in a
    // batch.
    QTest::newRow("drive links") << awkward
                                 << QStringList { R"(D:\Games\Bridge.exe)",
                                        R"(d:\GAMES\bridge.EXE)", R"(E:\Bridge.exe)", R"(E:\)",
                                        R"(G:\Games\Bridge.exe)", R"(C:\Linked\Bridge.exe)",
                                        R"(C:\linked\BRIDGE.exe)",
                                        awkwardOnZ + R"(\ddrive\Games\Bridge.exe)",
                                        awkwardOnZ + R"(\DDRIVE\GAMES\BRIDGE.EXE)" }
                                 << "FF---FFFF";
    // A link counts as what it leads to, so link.exe is a file and dangling.exe is nothing. A
    // separator behind tool.exe asks for a folder and finds none. The last path asks for tool.exe
    // again, after it was tried as a folder, and it still has to be found.
    QTest::newRow("links, folders and what lies below a file")
        << awkward
        << QStringList { R"(C:\Program Files\Tool\link.exe)", R"(C:\Program Files\Tool\LINK.EXE)",
               R"(C:\Program Files\Tool\dangling.exe)", R"(C:\Program Files\Tool\Folder.exe)",
               R"(C:\Program Files\Tool\Sub)", R"(C:\Program Files\Tool\tool.exe\)",
               R"(C:\Program Files\Tool\tool.exe\x.exe)", R"(C:\Program Files\Tool)",
               R"(C:\Program Files\Tool\tool.exe)" }
        << "FF------F";
    // Sub is not directly below Program Files, yet Sub\.. is accepted, because the names are
    // struck out before the disk is read. In the last path the dots stop at the root of D:, so it
    // looks for a ddrive folder inside ddrive and finds none.
    QTest::newRow(".. and . as Windows resolves them")
        << awkward
        << QStringList { R"(C:\..\..\Program Files\Tool\tool.exe)",
               R"(C:\Program Files\.\Sub\..\Tool\.\tool.exe)",
               R"(C:\Program Files\Tool\Sub\..\..\..\..\Program Files\Tool\tool.exe)",
               R"(D:\..\Games\Bridge.exe)", R"(D:\Games\..\..\ddrive\Games\Bridge.exe)" }
        << "FFFF-";
    QTest::newRow("missing folders")
        << awkward
        << QStringList { R"(C:\Missing\a.exe)", R"(C:\missing\A.EXE)", R"(C:\Missing\Deeper\a.exe)",
               R"(C:\Program Files\Missing\tool.exe)", R"(C:\Program Files\Tool\missing.exe)" }
        << "-----";
    // The Kelvin sign matches a plain K, and U+10428 is the small form of U+10400. U+10401 is
    // another letter and must not match, as it would if only the first of its two UTF-16 units
    // were compared.
    QTest::newRow("names beyond ASCII")
        << awkward
        << QStringList { R"(C:\äRGER\öL.EXE)", R"(C:\ÄRGER\Öl.exe)", R"(C:\STRAßE\X.EXE)",
               R"(C:\STRASSE\x.exe)", QString::fromUcs4(U"C:\\\u212Aelvin\\K.exe"),
               QString::fromUcs4(U"C:\\\U00010428.EXE"), QString::fromUcs4(U"C:\\\U00010400.exe"),
               QString::fromUcs4(U"C:\\\U00010401.exe") }
        << "FFF-FFF-";
    // Only the path with a single leading backslash is on a drive, namely C:. The others find
    // nothing.
    QTest::newRow("paths that are not on a drive")
        << awkward
        << QStringList { R"(Program Files\Tool\tool.exe)", R"(\\server\share\tool.exe)", "",
               R"(\Program Files\Tool\tool.exe)" }
        << "---F";
    QStringList many;
    QString manyFound;
    for (int i = 0; i < 150; ++i) {
        // Round i asks for folder i in the spelling of the disk and for folder 149 - i in
        // capitals, so round 0 uses d0 and d149. Folders are returned to long after many others
        // were read, when they may have been closed again. The third path asks for a file that is
        // not there.
        many << QStringLiteral(R"(C:\many\d%1\f.exe)").arg(i)
             << QStringLiteral(R"(C:\MANY\D%1\F.EXE)").arg(149 - i)
             << QStringLiteral(R"(C:\many\d%1\g.exe)").arg(i);
        manyFound += QStringLiteral("FF-");
    }
    QTest::newRow("more folders than are held open at once") << awkward << many << manyFound;
    const QString missing = m_dir.filePath(QStringLiteral("none"));
    QTest::newRow("missing prefix")
        << missing << QStringList { R"(C:\Program Files\Tool\tool.exe)", R"(C:\a.exe)" } << "--";
}

// The single lookup is checked first, so a row that fails there points at the path mapping and not
// at what a batch shares between its paths.
void tst_WineSystem::filesExistInOneGo()
{
    QFETCH(QString, prefix);
    QFETCH(QStringList, paths);
    QFETCH(QString, found);

    const WineSystem system(prefix, QStringLiteral("C"), QStringLiteral("/opt/app"));
    const auto shown = [](const std::vector<bool> &files) {
        QString text;
        for (const bool file : files)
            text += file ? u'F' : u'-';
        return text;
    };
    std::vector<bool> alone;
    for (const QString &path : paths)
        alone.push_back(system.fileExists(system.localPath(path)));
    QCOMPARE(shown(alone), found);
    QCOMPARE(shown(system.filesExist(paths, nullptr)), found);
    // In the other order other paths read the folders first.
    const QStringList reversed(paths.crbegin(), paths.crend());
    // The result has one letter for each path, in the order of the paths, so the expected text
    // turns round with them.
    QString reversedFound = found;
    std::reverse(reversedFound.begin(), reversedFound.end());
    QCOMPARE(shown(system.filesExist(reversed, nullptr)), reversedFound);
}

// Once the window that asked is gone, the rest of the paths are not looked up.
void tst_WineSystem::filesExistStopsWhenAsked()
{
    const WineSystem system(m_awkwardPrefix, QStringLiteral("C"), QStringLiteral("/opt/app"));
    // Both files exist, so an empty result can only come from stopping, not from a lookup that
    // failed.
    const QStringList paths { R"(C:\Program Files\Tool\tool.exe)", R"(D:\Games\Bridge.exe)" };
    const std::atomic<bool> stopped { true };
    // The result has no entries at all, not one false for each path: a caller can tell by its size
    // that the lookup was broken off.
    QCOMPARE(system.filesExist(paths, &stopped).size(), std::size_t(0));
    const std::atomic<bool> going { false };
    QVERIFY(system.filesExist(paths, &going) == std::vector<bool>({ true, true }));
}

// The first variable that is set and not empty decides, in the order LC_ALL, LC_MESSAGES, LANG.
// The text <unset> marks a variable that is to be absent, which is a different case from an empty
// one.
void tst_WineSystem::fromEnvironmentLocale_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcMessages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<int>("langId");

    QTest::newRow("LC_ALL wins") << QByteArray("de_DE.UTF-8") << QByteArray("en_US.UTF-8")
                                 << QByteArray("en_US.UTF-8") << 0x0407;
    // C is a value like any other: it ends the search and gives English, even though both
    // variables behind it say German.
    QTest::newRow("LC_ALL wins over German")
        << QByteArray("C") << QByteArray("de_DE.UTF-8") << QByteArray("de_DE.UTF-8") << 0x0409;
    QTest::newRow("LC_MESSAGES before LANG")
        << QByteArray("<unset>") << QByteArray("de_AT") << QByteArray("en_GB.UTF-8") << 0x0407;
    QTest::newRow("empty LC_ALL is skipped")
        << QByteArray("") << QByteArray("<unset>") << QByteArray("de_DE.UTF-8") << 0x0407;
    QTest::newRow("LANG alone") << QByteArray("<unset>") << QByteArray("<unset>")
                                << QByteArray("de_DE.UTF-8") << 0x0407;
    QTest::newRow("nothing set") << QByteArray("<unset>") << QByteArray("<unset>")
                                 << QByteArray("<unset>") << 0x0409;
}

void tst_WineSystem::fromEnvironmentLocale()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcMessages);
    QFETCH(QByteArray, lang);
    QFETCH(int, langId);

    const EnvironmentGuard guard { "LC_ALL", "LC_MESSAGES", "LANG" };
    EnvironmentGuard::set("LC_ALL", lcAll);
    EnvironmentGuard::set("LC_MESSAGES", lcMessages);
    EnvironmentGuard::set("LANG", lang);
    QCOMPARE(int(WineSystem::fromEnvironment()->systemDefaultLangId()), langId);
}

void tst_WineSystem::fromEnvironmentPrefix_data()
{
    QTest::addColumn<QByteArray>("winePrefix");

    QTest::newRow("WINEPREFIX") << m_registryPrefix.toLocal8Bit();
    QTest::newRow("~/.wine without WINEPREFIX") << QByteArray("<unset>");
    QTest::newRow("~/.wine for an empty WINEPREFIX") << QByteArray("");
}

void tst_WineSystem::fromEnvironmentPrefix()
{
    QFETCH(QByteArray, winePrefix);

    // A home whose .wine is the fixture prefix, so both ways lead to the same registry.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString homePath = QDir(home.path()).canonicalPath();
    makeLink(m_registryPrefix, homePath + QStringLiteral("/.wine"));

    const EnvironmentGuard guard { "WINEPREFIX", "HOME" };
    EnvironmentGuard::set("WINEPREFIX", winePrefix);
    qputenv("HOME", homePath.toLocal8Bit());

    const auto system = WineSystem::fromEnvironment();
    // An empty WINEPREFIX counts as none. The expected prefix is the path of the .wine link itself
    // and not the folder it leads to, so the prefix is reported as it was found.
    const QString expected = winePrefix == "<unset>" || winePrefix.isEmpty()
        ? homePath + QStringLiteral("/.wine")
        : m_registryPrefix;
    QCOMPARE(system->prefix(), expected);
    const auto read = system->readString(RootKey::CurrentUser,
        { "Software", "Microsoft", "Windows", "CurrentVersion", "Explorer", "Shell Folders" },
        "Local AppData");
    QVERIFY(read);
    QCOMPARE(*read, QStringLiteral(R"(C:\users\steamuser\AppData\Local)"));
}

void tst_WineSystem::fromEnvironmentProgramFolder()
{
    const QString folder = WineSystem::fromEnvironment()->programFolder();
    QCOMPARE(folder, QCoreApplication::applicationDirPath() + u'/');
    // Checks the folder against the disk as well: the running test program has to lie in it under
    // its own name.
    QVERIFY(
        QFileInfo::exists(folder + QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

void tst_WineSystem::filesAreReadWhenFirstNeeded_data()
{
    QTest::addColumn<bool>("fromSteam"); // from an environment without WINEPREFIX, Steam's prefix
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("opened"); // each time a file was opened, sorted

    const QStringList none;
    QTest::newRow("paths, language and program folder")
        << false << QStringList { "paths", "language", "programFolder" } << none;
    QTest::newRow("a value of the user")
        << false << QStringList { "user" } << QStringList { "user.reg" };
    QTest::newRow("a key of the machine")
        << false << QStringList { "machine" } << QStringList { "system.reg" };
    // The two questions alternate because inotify merges equal events that follow each other
    // unread. If each question opened its file again, machine, user, machine, user would leave
    // four events; two are expected, so each file is read once and kept.
    QTest::newRow("both, each twice")
        << false << QStringList { "machine", "user", "machine", "user" }
        << QStringList { "system.reg", "user.reg" };
    QTest::newRow("Steam: language and program folder")
        << true << QStringList { "language", "programFolder" } << none;
    QTest::newRow("Steam: paths twice")
        << true << QStringList { "paths", "paths" } << QStringList { "libraryfolders.vdf" };
    // Listing the systems reads the library file but no registry, and the value asked for
    // afterwards adds only user.reg.
    QTest::newRow("Steam: the systems, then a value")
        << true << QStringList { "systems", "user" }
        << QStringList { "libraryfolders.vdf", "user.reg" };
}

void tst_WineSystem::filesAreReadWhenFirstNeeded()
{
    QFETCH(bool, fromSteam);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, opened);

    // A home whose Steam library holds the 2020 edition's prefix, a copy of the registry fixture.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString homePath = QDir(home.path()).canonicalPath();
    const QString steam = homePath + QStringLiteral("/.local/share/Steam");
    const QString prefix = fromSteam ? steam + QStringLiteral("/steamapps/compatdata/1250410/pfx")
                                     : homePath + QStringLiteral("/prefix");
    // The folder users/x is what the paths question asks for. Since it is a folder, its batch
    // lookup has to answer false.
    makeFolder(prefix + QStringLiteral("/drive_c/users/x"));
    makeFolder(steam + QStringLiteral("/steamapps"));
    copyFile(m_registryPrefix + QStringLiteral("/user.reg"), prefix + QStringLiteral("/user.reg"));
    copyFile(
        m_registryPrefix + QStringLiteral("/system.reg"), prefix + QStringLiteral("/system.reg"));
    // Written for every row, also those without Steam, because the file has to exist to be
    // watched. It names the Steam folder itself as the only library.
    writeBytes(steam + QStringLiteral("/steamapps/libraryfolders.vdf"),
        "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam.toUtf8()
            + "\"\n\t}\n}\n");

    // Without IN_NONBLOCK the reading loop at the end would wait for another event once the queue
    // is empty.
    const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watcher >= 0);
    std::map<int, QString> watched;
    // The watches start after the fixture's files were written and copied, so those accesses are
    // not counted. They also start before the system is made, so a file opened while it is being
    // made would be seen.
    for (const QString &file :
        { prefix + QStringLiteral("/user.reg"), prefix + QStringLiteral("/system.reg"),
            steam + QStringLiteral("/steamapps/libraryfolders.vdf") }) {
        const int watch = inotify_add_watch(watcher, QFile::encodeName(file).constData(), IN_OPEN);
        QVERIFY(watch >= 0);
        watched[watch] = QFileInfo(file).fileName();
    }

    const EnvironmentGuard guard { "WINEPREFIX", "HOME" };
    EnvironmentGuard::set("WINEPREFIX", fromSteam ? QByteArray("<unset>") : prefix.toLocal8Bit());
    qputenv("HOME", homePath.toLocal8Bit());
    const auto system = WineSystem::fromEnvironment();
    for (const QString &question : asked) {
        if (question == u"paths") {
            QCOMPARE(system->windowsPath(system->localPath(QStringLiteral("C:\\users\\x"))),
                QStringLiteral("C:\\users\\x"));
            // The batch lookup is part of this question as well: it may use the library file to
            // find the prefix, but it must not open the registry.
            QCOMPARE(system->filesExist({ QStringLiteral("C:\\users\\x") }, nullptr),
                std::vector<bool> { false });
        } else if (question == u"language") {
            // The answer itself does not matter here, only whether a file is opened to give it.
            system->systemDefaultLangId();
        } else if (question == u"programFolder") {
            QVERIFY(!system->programFolder().isEmpty());
        } else if (question == u"user") {
            QVERIFY(system->readString(RootKey::CurrentUser,
                { "Software", "Microsoft", "Windows", "CurrentVersion", "Explorer",
                    "Shell Folders" },
                "Local AppData"));
        } else if (question == u"machine") {
            system->keyExists(RootKey::LocalMachine, { "Software" });
        } else if (question == u"systems") {
            QCOMPARE(system->launchSystems().size(), std::size_t(1));
        }
    }

    QStringList seen;
    // The events are read in place through a pointer to inotify_event, so the buffer needs the
    // alignment of that type.
    alignas(inotify_event) char buffer[4096];
    // One read can return several events. At an empty queue read fails, the result is negative and
    // the loop ends.
    for (ssize_t got; (got = ::read(watcher, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // The kernel can also report things that were not asked for, such as a lost watch or
            // an overflowing queue, so only the opens are collected.
            if (event->mask & IN_OPEN)
                seen << watched[event->wd];
            // An event may be followed by a name of len bytes, so the next one begins behind both
            // parts and not at a fixed distance.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watcher);
    // The rows list the files in sorted order; the order in which they were opened is not tested.
    seen.sort();
    QCOMPARE(seen, opened);
    // Asked only after the events were read: finding Steam's prefix can itself open the library
    // file, and the rows that expect no open at all would then fail.
    QCOMPARE(system->prefix(), prefix);
}

// Creates a QCoreApplication without a window system, which the program folder test needs for the
// application's path.
QTEST_GUILESS_MAIN(tst_WineSystem)
#include "tst_winesystem.moc"
