// What the launch file survives on a POSIX system: a full device (through the file size limit),
// links where the backup and the copies go, devices and pipes in the launch file's place, a file
// without read permission, and memory running out while reading.
#include "addonstructure.h"
#include "launchfile.h"
#include "launchfilereader.h"
#include "launchfilewriter.h"
#include "safefile.h"

#include "testfiles.h"
#include "treedump.h"

#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

// Memory that runs out on request: the allocation after the given number of further ones throws
// std::bad_alloc, once. Everything else goes to malloc as usual.
namespace {
std::atomic<long> allocationsBeforeFailure { -1 };
std::atomic<bool> failed { false };
std::atomic<long> allocationCount { 0 };

void *allocate(std::size_t size)
{
    ++allocationCount;
    if (allocationsBeforeFailure.load() >= 0 && allocationsBeforeFailure.fetch_sub(1) == 0) {
        failed = true;
        throw std::bad_alloc();
    }
    if (void *memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}
} // namespace

void *operator new(std::size_t size)
{
    return allocate(size);
}
void *operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void *memory) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

// The default structure with that many add-on entries: 402 bytes with one, about 300 more for
// each further one.
void fill(AddonStructure &structure, int entries)
{
    structure.clear();
    structure.buildDefaultStructure(QStringLiteral("exe.xml"));
    for (int i = 0; i < entries; ++i)
        structure.appendAddonEntry(LaunchMode::Exe);
}

QByteArray launchFileWith(int entries)
{
    AddonStructure structure;
    fill(structure, entries);
    return format(structure);
}

// Every file of the folder with its bytes, links as their target.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QFileInfo &info :
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // A pipe, device or folder is named by its kind: reading a pipe would wait for a writer.
        files.insert(info.fileName(),
            info.isSymLink()    ? "-> " + info.symLinkTarget().toUtf8()
                : info.isFile() ? readBytes(info.filePath())
                                : QByteArray(info.isDir() ? "<folder>" : "<special>"));
    }
    return files;
}

// The device is full after the given number of bytes of any one file: the file size limit, with
// the signal it raises ignored, so that writes fail with EFBIG as on a full device.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
    bool m_set = false;
};

const QString FileTooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));

} // namespace

class tst_LaunchFileSafety : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void fullDevice_data();
    void fullDevice();
    void copyKeptThoughTheSaveFailed();

    void backupNeverGoesThroughALink_data();
    void backupNeverGoesThroughALink();
    void copyNeverGoesThroughALink();
    void launchFileBehindALinkIsSavedThere();
    void neverWritesThroughALink_data();
    void neverWritesThroughALink();
    void historyNeverGoesThroughALink_data();
    void historyNeverGoesThroughALink();
    void linkPlantedDuringTheSaveIsKeptAside();
    void historyTakesTheReplacedFileItself_data();
    void historyTakesTheReplacedFileItself();
    void stampsTellEveryWrite();
    void savedFileIsNotReadAgain_data();
    void savedFileIsNotReadAgain();
    void writeThroughAMappingDuringTheSaveIsKept();
    void savedCopyBeingReadStaysWhole();

    void hostileLaunchFile_data();
    void hostileLaunchFile();
    void withoutReadPermission();

    void memoryRunsOutWhileReading_data();
    void memoryRunsOutWhileReading();
    void memoryRunsOutWhileSaving_data();
    void memoryRunsOutWhileSaving();
    void historyOfAFileLargerThanTheMemory();
    void fileSizeLimitIsAnErrorNotAKill();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_LaunchFileSafety::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_LaunchFileSafety::fullDevice_data()
{
    QTest::addColumn<QString>("step"); // what meets the full device
    QTest::addColumn<int>("entries"); // the size of what it writes
    QTest::addColumn<int>("limit"); // bytes that fit into one file
    QTest::addColumn<QString>("writes"); // the name the message gives

    // A small save goes out in one write; a larger one is cut part of the way.
    QTest::newRow("save of a small file, nothing fits") << "save" << 1 << 0 << "exe.xml";
    QTest::newRow("save of a small file, cut after 100 bytes") << "save" << 1 << 100 << "exe.xml";
    QTest::newRow("save of a large file (90 KB), cut after 20 KB")
        << "save" << 300 << 20000 << "exe.xml";
    QTest::newRow("backup of a small file, nothing fits") << "backup" << 1 << 0 << "exe.bak";
    QTest::newRow("backup of a large file (90 KB), cut after 20 KB")
        << "backup" << 300 << 20000 << "exe.bak";
    QTest::newRow("copy of an unreadable file, cut after 100 bytes")
        << "unreadable copy" << 1 << 100 << "exe.unreadable-";
    QTest::newRow("copy of another program's version, nothing fits")
        << "changed copy" << 1 << 0 << "exe.changed-";
    QTest::newRow("copy of another program's large version, cut after 20 KB")
        << "changed copy" << 300 << 20000 << "exe.changed-";
}

// Nothing reports success unless every byte reached the file; what was there stays byte for
// byte, and no temporary file is left behind.
void tst_LaunchFileSafety::fullDevice()
{
    QFETCH(QString, step);
    QFETCH(int, entries);
    QFETCH(int, limit);
    QFETCH(QString, writes);

    const QString launchPath = path(QStringLiteral("exe.xml"));
    const QByteArray bytes = launchFileWith(entries);
    LaunchFile file(launchPath);
    AddonStructure s;
    QString error;

    if (step == QLatin1String("backup")) {
        writeBytes(launchPath, bytes);
        writeBytes(file.backupPath(), "an older backup");
        const auto before = snapshot(m_dir->path());
        LoadReport report;
        {
            const FileSizeLimit full { rlim_t(limit) };
            QVERIFY(full.isSet());
            report = file.load(s);
        }
        QCOMPARE(report.outcome, LoadReport::Outcome::Loaded);
        error = report.backupError;
        QCOMPARE(snapshot(m_dir->path()), before);
    } else {
        if (step == QLatin1String("save")) {
            writeBytes(launchPath, launchFileWith(0));
            QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);
            fill(s, entries);
        } else if (step == QLatin1String("unreadable copy")) {
            writeBytes(launchPath, bytes.left(bytes.size() - 30)); // cut: damaged
            QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Recovered);
            fill(s, 0);
        } else {
            writeBytes(launchPath, launchFileWith(0));
            QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);
            writeBytes(launchPath, bytes); // another program's version
        }
        const auto before = snapshot(m_dir->path());
        bool saved = true;
        {
            const FileSizeLimit full { rlim_t(limit) };
            QVERIFY(full.isSet());
            saved = file.save(s, &error);
        }
        QVERIFY(!saved);
        QCOMPARE(snapshot(m_dir->path()), before);
    }

    QVERIFY2(error.contains(QDir::toNativeSeparators(path(writes))), qPrintable(error));
    QVERIFY2(error.contains(FileTooLarge), qPrintable(error));
}

// The copy fitted, the new file did not: the message says where the copy is, and a second try
// does not copy the same bytes again.
void tst_LaunchFileSafety::copyKeptThoughTheSaveFailed()
{
    const QString launchPath = path(QStringLiteral("exe.xml"));
    writeBytes(launchPath, launchFileWith(0));
    LaunchFile file(launchPath);
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);
    const QByteArray installed = launchFileWith(1);
    writeBytes(launchPath, installed);
    fill(s, 20);

    QString error;
    QString notice;
    bool saved = true;
    {
        FileSizeLimit full(2000);
        QVERIFY(full.isSet());
        saved = file.save(s, &error, &notice);
    }
    QVERIFY(!saved);
    QCOMPARE(readBytes(launchPath), installed);
    const QString copy = file.changedCopyPath();
    QCOMPARE(readBytes(copy), installed);
    QVERIFY2(error.contains(FileTooLarge), qPrintable(error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(copy)), qPrintable(error));

    QVERIFY2(file.save(s, &error, &notice), qPrintable(error));
    QCOMPARE(readBytes(launchPath), format(s));
    QCOMPARE(QDir(m_dir->path()).entryList({ QStringLiteral("exe.changed-*") }).size(), 1);
}

void tst_LaunchFileSafety::backupNeverGoesThroughALink_data()
{
    QTest::addColumn<QString>("target"); // what exe.bak points to, relative to the folder
    QTest::addColumn<bool>("targetExists");

    QTest::newRow("link to another file: replaced by a regular file, the file untouched")
        << "victim.txt" << true;
    QTest::newRow("dangling link: replaced by a regular file, nothing made where it points")
        << "elsewhere/new.txt" << false;
    QTest::newRow("link to the launch file itself") << "exe.xml" << true;
}

void tst_LaunchFileSafety::backupNeverGoesThroughALink()
{
    QFETCH(QString, target);
    QFETCH(bool, targetExists);

    const QString launchPath = path(QStringLiteral("exe.xml"));
    const QByteArray bytes = launchFileWith(1);
    writeBytes(launchPath, bytes);
    const QString targetPath = path(target);
    if (targetExists && !QFile::exists(targetPath))
        writeBytes(targetPath, "not to be overwritten");
    const QByteArray targetBefore = readBytes(targetPath);
    LaunchFile file(launchPath);
    QVERIFY(QFile::link(targetPath, file.backupPath()));

    AddonStructure s;
    const LoadReport report = file.load(s);
    QCOMPARE(report.outcome, LoadReport::Outcome::Loaded);
    QVERIFY2(report.backupError.isEmpty(), qPrintable(report.backupError));
    const QFileInfo backup(file.backupPath());
    QVERIFY(!backup.isSymLink());
    QVERIFY(backup.isFile());
    QCOMPARE(readBytes(file.backupPath()), bytes);
    QCOMPARE(QFileInfo::exists(targetPath), targetExists);
    if (targetExists)
        QCOMPARE(readBytes(targetPath), targetBefore);
}

// The copy of an unreadable file takes a name nothing holds: a link of the name it would have
// had is passed over, and the file it points to stays as it was.
void tst_LaunchFileSafety::copyNeverGoesThroughALink()
{
    const QString launchPath = path(QStringLiteral("exe.xml"));
    const QByteArray damaged = "<SimBase.Document><Launch.Addon></SimBase.Document>";
    writeBytes(launchPath, damaged);
    const QString victim = path(QStringLiteral("victim.txt"));
    writeBytes(victim, "not to be overwritten");
    LaunchFile file(launchPath);
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Recovered);
    fill(s, 0);

    // Links under every name the copy could take in the next few seconds.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList links;
    for (int second = 0; second < 5; ++second) {
        links << path(QStringLiteral("exe.unreadable-%1.xml")
                          .arg(now.addSecs(second).toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        QVERIFY(QFile::link(victim, links.last()));
    }

    QString error;
    QVERIFY2(file.save(s, &error), qPrintable(error));
    const QString copy = file.unreadableCopyPath();
    QVERIFY2(copy.endsWith(QLatin1String("-2.xml")), qPrintable(copy));
    QVERIFY(!QFileInfo(copy).isSymLink());
    QCOMPARE(readBytes(copy), damaged);
    QCOMPARE(readBytes(victim), QByteArray("not to be overwritten"));
    for (const QString &link : std::as_const(links))
        QVERIFY(QFileInfo(link).isSymLink());
}

// A launch file that is itself a link is the user's arrangement: the save goes to its target.
void tst_LaunchFileSafety::launchFileBehindALinkIsSavedThere()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("real")));
    const QString real = path(QStringLiteral("real/exe.xml"));
    writeBytes(real, launchFileWith(0));
    const QString launchPath = path(QStringLiteral("exe.xml"));
    QVERIFY(QFile::link(real, launchPath));

    LaunchFile file(launchPath);
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);
    s.appendAddonEntry(LaunchMode::Exe);
    QString error;
    QVERIFY2(file.save(s, &error), qPrintable(error));
    QVERIFY(QFileInfo(launchPath).isSymLink());
    QCOMPARE(readBytes(real), format(s));
}

void tst_LaunchFileSafety::neverWritesThroughALink_data()
{
    QTest::addColumn<QString>("kind"); // what exe.xml is
    QTest::addColumn<QString>("named"); // what the message must name besides exe.xml

    QTest::newRow("a dangling link") << "dangling"
                                     << "missing.xml";
    QTest::newRow("a link to a pipe") << "fifo link"
                                      << "pipe";
    QTest::newRow("a link to a device") << "device link"
                                        << "null";
    QTest::newRow("a link to a folder") << "folder link"
                                        << "folder";
    QTest::newRow("a pipe itself") << "fifo"
                                   << "";
}

// A launch file that is a link to anything but a regular file, or no regular file itself, is
// refused with a reason that names it: nothing is made where a dangling link points, and a pipe
// or device stays as it was.
void tst_LaunchFileSafety::neverWritesThroughALink()
{
    QFETCH(QString, kind);
    QFETCH(QString, named);

    const QString launchPath = path(QStringLiteral("exe.xml"));
    const QByteArray pipe = QFile::encodeName(path(QStringLiteral("pipe")));
    if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(path(QStringLiteral("missing.xml")), launchPath));
    } else if (kind == QLatin1String("fifo link")) {
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        QVERIFY(QFile::link(path(QStringLiteral("pipe")), launchPath));
    } else if (kind == QLatin1String("device link")) {
        // A device of its own, with the numbers of /dev/null: only the superuser makes one.
        const QByteArray device = QFile::encodeName(path(QStringLiteral("null")));
        if (::mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device needs the superuser");
        QVERIFY(QFile::link(path(QStringLiteral("null")), launchPath));
    } else if (kind == QLatin1String("folder link")) {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
        QVERIFY(QFile::link(path(QStringLiteral("folder")), launchPath));
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(launchPath).constData(), 0600), 0);
    }
    const auto before = snapshot(m_dir->path());

    LaunchFile file(launchPath);
    AddonStructure s;
    fill(s, 1);
    QString error;
    QVERIFY(!file.save(s, &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(launchPath)), qPrintable(error));
    QVERIFY2(error.contains(named), qPrintable(error));
    QCOMPARE(snapshot(m_dir->path()), before);
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("missing.xml"))));
    struct stat info;
    if (kind == QLatin1String("fifo"))
        QVERIFY(::lstat(QFile::encodeName(launchPath).constData(), &info) == 0
            && S_ISFIFO(info.st_mode));
    if (kind == QLatin1String("fifo link"))
        QVERIFY(::lstat(pipe.constData(), &info) == 0 && S_ISFIFO(info.st_mode));
}

void tst_LaunchFileSafety::historyNeverGoesThroughALink_data()
{
    QTest::addColumn<QString>("planted"); // the link planted in the history
    QTest::addColumn<bool>("saved");

    QTest::newRow("the file's history folder is a link to another folder") << "folder" << false;
    QTest::newRow("the history root is a link to another folder") << "root" << false;
    QTest::newRow("path.txt is a link to another file") << "path.txt" << true;
    QTest::newRow("a link under the name the version takes") << "version" << true;
    // The copy of what was saved replaces whatever holds its name.
    QTest::newRow("written.xml is a link to another file") << "written.xml" << true;
    QTest::newRow("written.xml is a second name of another file") << "written.xml hard" << true;
}

// The history's folders, path.txt and versions are written as the program's own files: a link
// planted among them is never followed, and what it points to stays as it was.
void tst_LaunchFileSafety::historyNeverGoesThroughALink()
{
    QFETCH(QString, planted);
    QFETCH(bool, saved);

    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("launch")));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("elsewhere")));
    const QString launchPath = path(QStringLiteral("launch/exe.xml"));
    const QByteArray original = launchFileWith(0);
    writeBytes(launchPath, original);
    const QString victim = path(QStringLiteral("elsewhere/victim.txt"));
    writeBytes(victim, "not to be overwritten");
    const QString root = path(QStringLiteral("history"));
    FileHistory history(root);
    history.setClock([] { return QDateTime(QDate(2024, 5, 1), QTime(14, 2, 33)); });
    const QString folder = history.folderFor(launchPath);
    if (planted == QLatin1String("root")) {
        QVERIFY(QFile::link(path(QStringLiteral("elsewhere")), root));
    } else {
        QVERIFY(QDir().mkpath(root));
        if (planted == QLatin1String("folder")) {
            QVERIFY(QFile::link(path(QStringLiteral("elsewhere")), folder));
        } else {
            QVERIFY(QDir().mkpath(folder));
            const QString name = planted == QLatin1String("path.txt") ? QStringLiteral("path.txt")
                : planted.startsWith(QLatin1String("written.xml"))
                ? QStringLiteral("written.xml")
                : QStringLiteral("2024-05-01_14-02-33.xml");
            if (planted == QLatin1String("written.xml hard"))
                QCOMPARE(::link(QFile::encodeName(victim).constData(),
                             QFile::encodeName(QDir(folder).filePath(name)).constData()),
                    0);
            else
                QVERIFY(QFile::link(victim, QDir(folder).filePath(name)));
        }
    }
    const auto elsewhere = snapshot(path(QStringLiteral("elsewhere")));

    LaunchFile file(launchPath);
    file.setHistory(history);
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);
    fill(s, 1);
    QString error;
    QCOMPARE(file.save(s, &error), saved);
    QCOMPARE(snapshot(path(QStringLiteral("elsewhere"))), elsewhere);
    if (saved) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(readBytes(launchPath), format(s));
        const QStringList versions = file.history().versions(launchPath);
        QCOMPARE(versions.size(), 1);
        QCOMPARE(readBytes(versions.first()), original);
        const std::optional<FileHistory::Written> written = file.history().lastWritten(launchPath);
        QVERIFY(written);
        QCOMPARE(readBytes(written->copyPath), format(s));
    } else {
        QVERIFY2(error.contains(QDir::toNativeSeparators(launchPath)), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("link")), qPrintable(error));
        QCOMPARE(readBytes(launchPath), original);
    }
}

// A link put in the launch file's place while the save is under way is not written through: it
// comes out of the exchange and is kept aside as another program's version, a link still.
void tst_LaunchFileSafety::linkPlantedDuringTheSaveIsKeptAside()
{
    const QString launchPath = path(QStringLiteral("exe.xml"));
    writeBytes(launchPath, launchFileWith(0));
    const QString victim = path(QStringLiteral("victim.txt"));
    writeBytes(victim, "not to be overwritten");
    LaunchFile file(launchPath);
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);
    fill(s, 1);
    file.setBeforeReplacing([&] {
        QFile::remove(launchPath);
        QFile::link(victim, launchPath);
    });
    QString error;
    QString notice;
    QVERIFY2(file.save(s, &error, &notice), qPrintable(error));
    QCOMPARE(readBytes(victim), QByteArray("not to be overwritten"));
    QVERIFY(!QFileInfo(launchPath).isSymLink());
    QCOMPARE(readBytes(launchPath), format(s));
    QVERIFY(QFileInfo(file.changedCopyPath()).isSymLink());
    QVERIFY2(notice.contains(QDir::toNativeSeparators(file.changedCopyPath())), qPrintable(notice));
}

void tst_LaunchFileSafety::historyTakesTheReplacedFileItself_data()
{
    QTest::addColumn<QString>("root"); // of the history; empty: beside the launch file
    QTest::addColumn<bool>("linked"); // the version is the replaced file itself

    QTest::newRow("history on the launch file's file system") << QString() << true;
    // /dev/shm is a file system in memory on Linux, never the temporary folder's.
    QTest::newRow("history on another file system") << "/dev/shm" << false;
}

// The file that a save replaces goes into the history under a second name, nothing copied, when
// both are on one file system; on another it is copied. Its bytes are those read, either way.
void tst_LaunchFileSafety::historyTakesTheReplacedFileItself()
{
    QFETCH(QString, root);
    QFETCH(bool, linked);

    std::unique_ptr<QTemporaryDir> elsewhere;
    if (!root.isEmpty()) {
        elsewhere = std::make_unique<QTemporaryDir>(root + QStringLiteral("/trelvane-XXXXXX"));
        if (!elsewhere->isValid())
            QSKIP("no folder of another file system to write to");
    }
    const QString historyRoot
        = elsewhere ? elsewhere->filePath(QStringLiteral("history")) : path("history");
    const QString launchPath = path(QStringLiteral("exe.xml"));
    const QByteArray original = launchFileWith(2);
    writeBytes(launchPath, original);
    struct stat before
    {
    };
    QCOMPARE(::stat(QFile::encodeName(launchPath).constData(), &before), 0);
    if (elsewhere) {
        struct stat other
        {
        };
        QCOMPARE(::stat(QFile::encodeName(elsewhere->path()).constData(), &other), 0);
        if (other.st_dev == before.st_dev)
            QSKIP("/dev/shm is on the temporary folder's file system here");
    }

    LaunchFile file(launchPath);
    file.setHistory(FileHistory(historyRoot));
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);
    s.appendAddonEntry(LaunchMode::Exe);
    QString error;
    QString notice;
    QVERIFY2(file.save(s, &error, &notice), qPrintable(error));
    QVERIFY2(notice.isEmpty(), qPrintable(notice));
    QCOMPARE(readBytes(launchPath), format(s));
    const QStringList versions = file.history().versions(launchPath);
    QCOMPARE(versions.size(), 1);
    QCOMPARE(readBytes(versions.first()), original);
    struct stat kept
    {
    };
    QCOMPARE(::stat(QFile::encodeName(versions.first()).constData(), &kept), 0);
    QCOMPARE(kept.st_dev == before.st_dev && kept.st_ino == before.st_ino, linked);
    QCOMPARE(kept.st_nlink, nlink_t(1));
    // Nothing but the version, the folder's path.txt, the list of its versions and the record of
    // what the save wrote in the history.
    QStringList expected { QFileInfo(versions.first()).fileName(), "path.txt", "versions.txt",
        "written.txt", "written.xml" };
    expected.sort();
    QCOMPARE(QDir(file.history().folderFor(launchPath))
                 .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
        expected);
}

void tst_LaunchFileSafety::stampsTellEveryWrite()
{
    if (!safefile::stampsEveryWrite(m_dir->path()))
        QSKIP("this system stamps writes by the clock's tick here");
    // What the save relies on: a write right after a look at the file, of the same size, gives
    // it another time of its last write.
    const QString launchPath = path(QStringLiteral("exe.xml"));
    writeBytes(launchPath, "one");
    const QByteArray name = QFile::encodeName(launchPath);
    for (int round = 0; round < 1000; ++round) {
        struct stat seen
        {
        };
        struct stat after
        {
        };
        QCOMPARE(::stat(name.constData(), &seen), 0);
        writeBytes(launchPath, round % 2 ? "one" : "two");
        QCOMPARE(::stat(name.constData(), &after), 0);
        QVERIFY(after.st_mtim.tv_sec != seen.st_mtim.tv_sec
            || after.st_mtim.tv_nsec != seen.st_mtim.tv_nsec);
    }
}

void tst_LaunchFileSafety::savedFileIsNotReadAgain_data()
{
    QTest::addColumn<bool>("history");

    QTest::newRow("without the history") << false;
    QTest::newRow("with the history") << true;
}

// The file a save put in place is known by its state at the next save, which reads none of it:
// neither before the exchange nor what comes out of it.
void tst_LaunchFileSafety::savedFileIsNotReadAgain()
{
    QFETCH(bool, history);

    if (!safefile::stampsEveryWrite(m_dir->path()))
        QSKIP("this system stamps writes by the clock's tick here: the file is read");
    const QString launchPath = path(QStringLiteral("exe.xml"));
    writeBytes(launchPath, launchFileWith(2));
    LaunchFile file(launchPath);
    file.setWritesBackup(false);
    if (history)
        file.setHistory(FileHistory(path(QStringLiteral("history"))));
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);
    s.appendAddonEntry(LaunchMode::Exe);
    QString error;
    QVERIFY2(file.save(s, &error), qPrintable(error));
    const QByteArray saved = readBytes(launchPath);

    // Every read of the file that save put in place, under any name, is heard of.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(launchPath).constData(), IN_ACCESS) >= 0);
    s.appendAddonEntry(LaunchMode::Exe);
    QString notice;
    QVERIFY2(file.save(s, &error, &notice), qPrintable(error));
    QVERIFY2(notice.isEmpty(), qPrintable(notice));
    // The file that came out of the exchange goes when no history takes it: that is heard of too.
    int reads = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            reads += (event->mask & IN_ACCESS) != 0;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    QCOMPARE(reads, 0);
    QCOMPARE(readBytes(launchPath), format(s));
    if (history)
        QCOMPARE(readBytes(file.history().versions(launchPath).value(0)), saved);
}

// Another program that writes through a shared mapping of the file stamps it at its first write
// into a page, not at each one: a save that looked at the file after that stamp still finds what
// the program wrote into the page during the save, as it finds a write in progress, and keeps it.
void tst_LaunchFileSafety::writeThroughAMappingDuringTheSaveIsKept()
{
    const QString launchPath = path(QStringLiteral("exe.xml"));
    const QByteArray original = launchFileWith(2);
    writeBytes(launchPath, original);
    LaunchFile file(launchPath);
    file.setWritesBackup(false);
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);

    const int fd = ::open(QFile::encodeName(launchPath).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(fd >= 0);
    void *const mapped
        = ::mmap(nullptr, size_t(original.size()), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    QVERIFY(mapped != MAP_FAILED);
    char *const bytes = static_cast<char *>(mapped);
    const qsizetype name = original.indexOf("<Name>") + 6;
    QVERIFY(name > 6);
    bytes[name] = 'X';
    file.setBeforeReplacing([&] { bytes[name + 1] = 'Y'; });
    s.appendAddonEntry(LaunchMode::Exe);
    QString error;
    QString notice;
    const bool saved = file.save(s, &error, &notice);
    const QByteArray written(bytes, original.size());
    ::munmap(mapped, size_t(original.size()));
    QVERIFY2(saved, qPrintable(error));
    QCOMPARE(readBytes(launchPath), format(s));
    QVERIFY2(notice.contains(QDir::toNativeSeparators(file.changedCopyPath())), qPrintable(notice));
    QCOMPARE(readBytes(file.changedCopyPath()), written);
}

// The copy of what was saved, open for reading elsewhere (to be put back, say) while the next
// save records its own: it reads to its end as the copy it was, never mixed with the next.
void tst_LaunchFileSafety::savedCopyBeingReadStaysWhole()
{
    const QString launchPath = path(QStringLiteral("exe.xml"));
    writeBytes(launchPath, launchFileWith(2));
    LaunchFile file(launchPath);
    file.setWritesBackup(false);
    file.setHistory(FileHistory(path(QStringLiteral("history"))));
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);
    fill(s, 300);
    QString error;
    QVERIFY2(file.save(s, &error), qPrintable(error));
    const QByteArray first = readBytes(launchPath);
    const std::optional<FileHistory::Written> written = file.history().lastWritten(launchPath);
    QVERIFY(written);
    QFile reader(written->copyPath);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    QByteArray read = reader.read(first.size() / 2);

    fill(s, 301);
    QVERIFY2(file.save(s, &error), qPrintable(error));
    const QByteArray second = readBytes(launchPath);
    QVERIFY(second != first);
    read += reader.readAll();
    QVERIFY(read == first);
    QCOMPARE(readBytes(file.history().lastWritten(launchPath)->copyPath), second);
}

void tst_LaunchFileSafety::hostileLaunchFile_data()
{
    QTest::addColumn<QString>("kind");

    // Each is "not found" at start, and reading it directly neither blocks nor runs forever.
    QTest::newRow("a pipe named exe.xml") << "fifo";
    QTest::newRow("a link to /dev/zero") << "zero";
    QTest::newRow("a link to a folder") << "folder link";
    QTest::newRow("a dangling link") << "dangling";
    QTest::newRow("a folder named exe.xml") << "folder";
}

void tst_LaunchFileSafety::hostileLaunchFile()
{
    QFETCH(QString, kind);

    const QString launchPath = path(QStringLiteral("exe.xml"));
    const QByteArray name = QFile::encodeName(launchPath);
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    else if (kind == QLatin1String("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), launchPath));
    else if (kind == QLatin1String("folder link"))
        QVERIFY(QFile::link(m_dir->path(), launchPath));
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(path(QStringLiteral("missing")), launchPath));
    else
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("exe.xml")));

    LaunchFile file(launchPath);
    QVERIFY(!file.exists());
    AddonStructure s;
    const LoadReport report = file.load(s);
    QCOMPARE(report.outcome, LoadReport::Outcome::Unreadable);
    QCOMPARE(report.reason, QStringLiteral("not a regular file"));
    QCOMPARE(nodeCount(s), 0);
    QVERIFY(!QFileInfo::exists(file.backupPath()));
}

// Reads a launch file without read permission; returns what went wrong, or nothing.
static QString readWithoutPermission(const QString &launchPath, const QByteArray &bytes)
{
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
    LaunchFile file(launchPath);
    AddonStructure s;
    const LoadReport report = file.load(s);
    if (report.outcome != LoadReport::Outcome::Unreadable)
        return QStringLiteral("read although not permitted");
    if (!report.reason.contains(denied))
        return QStringLiteral("reason without the system's: ") + report.reason;

    fill(s, 0);
    QString error;
    if (file.save(s, &error))
        return QStringLiteral("replaced a file it could not keep a copy of");
    if (!error.contains(QDir::toNativeSeparators(launchPath)) || !error.contains(denied))
        return QStringLiteral("message without the path or the system's reason: ") + error;
    if (QFileInfo(launchPath).size() != bytes.size())
        return QStringLiteral("the file changed");
    return {};
}

// The system's reason reaches the report and, when Yes cannot keep a copy, the error box. The
// superuser reads any file, so as the superuser the reading runs in a child process that has
// given up its rights.
void tst_LaunchFileSafety::withoutReadPermission()
{
    const QString launchPath = path(QStringLiteral("exe.xml"));
    const QByteArray bytes = launchFileWith(1);
    writeBytes(launchPath, bytes);
    QVERIFY(QFile::setPermissions(launchPath, QFile::WriteOwner));

    if (::geteuid() != 0) {
        const QString failure = readWithoutPermission(launchPath, bytes);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    } else {
        // The child, as user and group "nobody", must reach the file through its folder.
        QVERIFY(QFile::setPermissions(m_dir->path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                | QFile::ExeOther));
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            const QString failure = readWithoutPermission(launchPath, bytes);
            if (!failure.isEmpty())
                std::fprintf(stderr, "%s\n", qPrintable(failure));
            ::_exit(failure.isEmpty() ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
    QVERIFY(QFile::setPermissions(launchPath, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(readBytes(launchPath), bytes);
}

void tst_LaunchFileSafety::memoryRunsOutWhileReading_data()
{
    QTest::addColumn<double>("share"); // of the parser's allocations, made before one fails

    QTest::newRow("at the first allocation") << 0.0;
    QTest::newRow("a quarter of the way") << 0.25;
    QTest::newRow("half way") << 0.5;
    QTest::newRow("three quarters of the way") << 0.75;
    QTest::newRow("at the parser's last allocation") << 1.0;
}

// Memory running out at any point of reading makes the file unreadable: an empty structure, no
// backup, and the unreadable-file copy before a save replaces it.
void tst_LaunchFileSafety::memoryRunsOutWhileReading()
{
    QFETCH(double, share);

    const QString launchPath = path(QStringLiteral("exe.xml"));
    const QByteArray bytes = launchFileWith(30);
    writeBytes(launchPath, bytes);
    LaunchFile file(launchPath);
    AddonStructure s;

    // Reading the file does at least what parsing its bytes does, before anything else.
    const long before = allocationCount;
    {
        AddonStructure parsed;
        QString rootName;
        QVERIFY(loadTreeFromXml(bytes, parsed, &rootName));
    }
    const long parserAllocations = allocationCount - before;
    QVERIFY(parserAllocations > 100);
    const long allocations = std::min(long(share * parserAllocations), parserAllocations - 1);

    failed = false;
    allocationsBeforeFailure = allocations;
    const LoadReport report = file.load(s);
    allocationsBeforeFailure = -1;

    QVERIFY(failed);
    QCOMPARE(report.outcome, LoadReport::Outcome::Unreadable);
    QCOMPARE(report.reason, QStringLiteral("out of memory while reading"));
    QCOMPARE(nodeCount(s), 0);
    QVERIFY(!QFileInfo::exists(file.backupPath()));

    fill(s, 0);
    QString error;
    QVERIFY2(file.save(s, &error), qPrintable(error));
    QCOMPARE(readBytes(file.unreadableCopyPath()), bytes);
    QCOMPARE(readBytes(launchPath), format(s));
}

void tst_LaunchFileSafety::memoryRunsOutWhileSaving_data()
{
    QTest::addColumn<bool>("history");

    QTest::newRow("without a history") << false;
    QTest::newRow("with a history") << true;
}

// Memory running out at any allocation of a save is an error with the system's reason: nothing
// escapes, the file and the structure stay as they were, and a later save succeeds.
void tst_LaunchFileSafety::memoryRunsOutWhileSaving()
{
    QFETCH(bool, history);

    const QString launchPath = path(QStringLiteral("exe.xml"));
    const QByteArray original = launchFileWith(3);
    writeBytes(launchPath, original);
    LaunchFile file(launchPath);
    if (history)
        file.setHistory(FileHistory(path(QStringLiteral("history"))));
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);
    s.appendAddonEntry(LaunchMode::Exe);
    const QStringList tree = [&] {
        QStringList lines;
        for (int i = 0; i < nodeCount(s); ++i)
            lines << s.label(nodeAt(s, i)) + u'=' + s.value(nodeAt(s, i));
        return lines;
    }();
    const QString outOfMemory = QString::fromLocal8Bit(std::strerror(ENOMEM));

    // How many allocations a whole save makes, measured on a copy of the folder's state.
    long total = 0;
    {
        const QString other = path(QStringLiteral("other.xml"));
        writeBytes(other, original);
        LaunchFile probe(other);
        AddonStructure read;
        QCOMPARE(probe.load(read).outcome, LoadReport::Outcome::Loaded);
        const long before = allocationCount;
        QString error;
        QVERIFY2(probe.save(s, &error), qPrintable(error));
        total = allocationCount - before;
        QFile::remove(other);
        QFile::remove(probe.backupPath());
    }
    QVERIFY(total > 5);

    int failures = 0;
    for (long at = 0; at < total; at += std::max(1L, total / 25)) {
        failed = false;
        allocationsBeforeFailure = at;
        QString error;
        const bool saved = file.save(s, &error);
        allocationsBeforeFailure = -1;
        if (!failed)
            continue;
        ++failures;
        QVERIFY2(!saved || error.isEmpty(), qPrintable(error));
        if (!saved) {
            QVERIFY2(error.contains(outOfMemory), qPrintable(error));
            QVERIFY2(error.contains(QDir::toNativeSeparators(launchPath)), qPrintable(error));
            QCOMPARE(readBytes(launchPath), original);
        } else {
            // The allocation that failed was one the save could do without.
            QCOMPARE(readBytes(launchPath), format(s));
            writeBytes(launchPath, original);
            file.setPath(launchPath);
            AddonStructure again;
            QCOMPARE(file.load(again).outcome, LoadReport::Outcome::Loaded);
            if (history)
                file.setHistory(FileHistory(path(QStringLiteral("history"))));
        }
        QStringList now;
        for (int i = 0; i < nodeCount(s); ++i)
            now << s.label(nodeAt(s, i)) + u'=' + s.value(nodeAt(s, i));
        QCOMPARE(now, tree);
    }
    QVERIFY(failures > 5);
    QString error;
    QVERIFY2(file.save(s, &error), qPrintable(error));
    QCOMPARE(readBytes(launchPath), format(s));
    const QStringList leftovers = QDir(m_dir->path())
                                      .entryList({ QStringLiteral("exe.xml.*") },
                                          QDir::Files | QDir::Hidden | QDir::System);
    QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(u' ')));
}

// The history copies the old file block by block: a launch file several times larger than the
// memory the process may have is kept all the same. The limit holds in a child process.
void tst_LaunchFileSafety::historyOfAFileLargerThanTheMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves terabytes of address space: no limit on it can hold");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("AddressSanitizer reserves terabytes of address space: no limit on it can hold");
#endif
#endif
    const QString launchPath = path(QStringLiteral("exe.xml"));
    const QString root = path(QStringLiteral("history"));
    {
        // 256 MB of one long comment inside a readable file head.
        QFile big(launchPath);
        QVERIFY(big.open(QIODevice::WriteOnly));
        big.write("<SimBase.Document Type=\"Launch\" version=\"1,0\"><!--");
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 256; ++i)
            QCOMPARE(big.write(block), block.size());
        big.write("--></SimBase.Document>");
    }
    const qint64 size = QFileInfo(launchPath).size();

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The program's own memory plus 96 MB: far less than the file.
        rlimit limit {};
        long pages = 0;
        if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        limit.rlim_cur = limit.rlim_max = rlim_t(pages) * ::sysconf(_SC_PAGESIZE) + (96 << 20);
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(3);
        LaunchFile file(launchPath);
        file.setHistory(FileHistory(root));
        AddonStructure s;
        fill(s, 1);
        QString error;
        // Without a read of the file at start: another program's version, kept aside and in
        // the history.
        const bool saved = file.save(s, &error);
        if (!saved)
            std::fprintf(stderr, "%s\n", qPrintable(error));
        ::_exit(saved ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    const QStringList versions = FileHistory(root).versions(launchPath);
    QCOMPARE(versions.size(), 1);
    QCOMPARE(QFileInfo(versions.first()).size(), size);
}

// Under a file size limit the system sends SIGXFSZ, which ends a process by default: the program
// ignores it, and the save fails with the system's reason. In a child, whose signal disposition
// starts at the default.
void tst_LaunchFileSafety::fileSizeLimitIsAnErrorNotAKill()
{
    const QString launchPath = path(QStringLiteral("exe.xml"));
    writeBytes(launchPath, launchFileWith(0));
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        safefile::ignoreFileSizeSignal();
        rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1000;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
        LaunchFile file(launchPath);
        AddonStructure s;
        if (file.load(s).outcome != LoadReport::Outcome::Loaded)
            ::_exit(4);
        fill(s, 10);
        QString error;
        const bool saved = file.save(s, &error);
        ::_exit(!saved && error.contains(FileTooLarge) ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "?");
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(readBytes(launchPath), launchFileWith(0));
}

QTEST_GUILESS_MAIN(tst_LaunchFileSafety)
#include "tst_launchfilesafety.moc"
