// What the launch file survives on a POSIX system: a full device (through the file size limit),
// links where the backup and the copies go, devices and pipes in the launch file's place, a file
// without read permission, and memory running out while reading.
#include "addonstructure.h"
#include "launchfile.h"
#include "launchfilereader.h"
#include "launchfilewriter.h"

#include "testfiles.h"

#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/resource.h>
#include <sys/stat.h>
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
    structure.buildDefaultStructure();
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
        files.insert(info.fileName(),
            info.isSymLink() ? "-> " + info.symLinkTarget().toUtf8() : readBytes(info.filePath()));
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

    void hostileLaunchFile_data();
    void hostileLaunchFile();
    void withoutReadPermission();

    void memoryRunsOutWhileReading_data();
    void memoryRunsOutWhileReading();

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

    // A save under 16 KB sits in QSaveFile's buffer until the end; a larger one goes out in part.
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
    QCOMPARE(s.nodeCount(), 0);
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
    QCOMPARE(s.nodeCount(), 0);
    QVERIFY(!QFileInfo::exists(file.backupPath()));

    fill(s, 0);
    QString error;
    QVERIFY2(file.save(s, &error), qPrintable(error));
    QCOMPARE(readBytes(file.unreadableCopyPath()), bytes);
    QCOMPARE(readBytes(launchPath), format(s));
}

QTEST_GUILESS_MAIN(tst_LaunchFileSafety)
#include "tst_launchfilesafety.moc"
