#include "safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <map>
#include <mutex>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

namespace safefile {

namespace {

QString systemReason(int error)
{
    return qt_error_string(error);
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QByteArray temporaryName(const QString &path)
{
    return encoded(temporaryNameBeside(path));
}

bool syncFolderNamed(const QByteArray &folder, QString *reason)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *reason = systemReason(errno);
        return false;
    }
    // Some file systems cannot sync a folder: their entries are as safe as they get.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    if (!synced)
        *reason = systemReason(errno);
    ::close(fd);
    return synced;
}

// Gives the file the name to unless any file or link holds it (errno EEXIST then): in one step
// where the file system can, else as a second name, after which the first goes.
int renameWithoutReplacingNamed(const QByteArray &from, const QByteArray &to)
{
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
#endif
    if (::link(from.constData(), to.constData()) != 0)
        return -1;
    ::unlink(from.constData());
    return 0;
}

// How long ago a file must have changed for its state to tell a later write: a write stamps the
// clock's time at its tick, and FAT rounds it to 2 s.
constexpr qint64 SettledAfterNs = 2'000'000'000;

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Whether the system stamps every write that follows a look at a file's times with a time of its
// own, however soon it comes ("multigrain" time stamps: Linux 6.13 on, for the local file systems
// below), so that the state the program saw tells any write begun after it. Shown once per device
// by writes into a nameless file in folder, each right after a look: a file system that stamps the
// clock's tick, or rounds the time, gives some of them the time before.
bool stampsEveryWrite(dev_t device, const QByteArray &folder)
{
#if defined(__linux__) && defined(O_TMPFILE)
    static std::mutex lock;
    static std::map<dev_t, bool> known;
    const std::lock_guard<std::mutex> held(lock);
    const auto found = known.find(device);
    if (found != known.end())
        return found->second;
    // Nothing is known of a device whose folder here takes no file: another folder may.
    bool probed = true;
    const auto probe = [&] {
        utsname system {};
        int major = 0;
        int minor = 0;
        if (::uname(&system) != 0 || std::sscanf(system.release, "%d.%d", &major, &minor) != 2
            || major * 1000 + minor < 6013)
            return false;
        // Local file systems only: another machine's cached state tells nothing.
        struct statfs type
        {
        };
        if (::statfs(folder.constData(), &type) != 0)
            return false;
        constexpr unsigned long ext4 = 0xEF53, xfs = 0x58465342, btrfs = 0x9123683E,
                                tmpfs = 0x01021994;
        const auto magic = static_cast<unsigned long>(type.f_type);
        if (magic != ext4 && magic != xfs && magic != btrfs && magic != tmpfs)
            return false;
        const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) {
            probed = false;
            return false;
        }
        bool distinct = true;
        struct stat seen;
        struct stat after;
        for (int round = 0; distinct && round < 8; ++round) {
            // A write that fails (a full disk, a file size limit) shows nothing either way.
            if (::write(fd, "x", 1) != 1 || ::fstat(fd, &seen) != 0 || ::write(fd, "x", 1) != 1
                || ::fstat(fd, &after) != 0 || seen.st_dev != device) {
                probed = false;
                distinct = false;
                break;
            }
            distinct = nanoseconds(after.st_mtim) != nanoseconds(seen.st_mtim)
                && nanoseconds(after.st_ctim) != nanoseconds(seen.st_ctim);
        }
        ::close(fd);
        return distinct;
    };
    const bool stamps = probe();
    if (probed)
        known.emplace(device, stamps);
    return stamps;
#else
    Q_UNUSED(device);
    Q_UNUSED(folder);
    return false;
#endif
}

// The state of the file as the system gave it at the time now.
FileIdentity identityOf(const struct stat &info, const timespec &now)
{
    FileIdentity identity;
    identity.device = quint64(info.st_dev);
    identity.number = quint64(info.st_ino);
    identity.size = info.st_size;
    identity.written = nanoseconds(info.st_mtim);
    // The change time covers a write too, and cannot be set back.
    identity.settled = nanoseconds(info.st_ctim) < nanoseconds(now) - SettledAfterNs;
    return identity;
}

// The state of an open file as it is now.
std::optional<FileIdentity> identityOfOpen(int fd)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return std::nullopt;
    return identityOf(info, now);
}

// Writes all of data at the offset at, or at the file's position where at is negative.
bool writeAllAt(int fd, const char *data, qint64 size, qint64 at, QString *reason)
{
    while (size > 0) {
        const size_t count = size_t(qMin<qint64>(size, 1 << 30));
        const ssize_t written
            = at < 0 ? ::write(fd, data, count) : ::pwrite(fd, data, count, off_t(at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write cut short sets no error; the next one names it (a full device, say).
            *reason = systemReason(written < 0 ? errno : ENOSPC);
            return false;
        }
        data += written;
        size -= written;
        if (at >= 0)
            at += written;
    }
    return true;
}

// An anonymous file can be given a name only through /proc.
bool canNameAnonymousFiles()
{
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

} // namespace

struct NewFile::Private
{
    int fd = -1;
    QString path;
    // The file's present name; empty while it is anonymous.
    QByteArray name;
    bool modeSet = false;
    mode_t mode = 0;

    // Gives the file a new temporary name beside path, in one step that fails on any existing
    // name; the file then has that name (and keeps it until renamed).
    bool nameTemporarily(QString *reason)
    {
        if (!name.isEmpty())
            return true;
        const QByteArray source = "/proc/self/fd/" + QByteArray::number(fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray candidate = temporaryName(path);
            if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, candidate.constData(),
                    AT_SYMLINK_FOLLOW)
                == 0) {
                name = candidate;
                return true;
            }
            if (errno != EEXIST)
                break;
        }
        *reason = systemReason(errno);
        return false;
    }

    void closeFile()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

NewFile::NewFile()
    : d(std::make_unique<Private>())
{ }

NewFile::~NewFile()
{
    discard();
}

bool NewFile::create(const QString &path, QString *reason)
{
    discard();
    d->path = QFileInfo(path).absoluteFilePath();
    const QByteArray folder = encoded(QFileInfo(d->path).absolutePath());
#ifdef O_TMPFILE
    if (canNameAnonymousFiles()) {
        d->fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (d->fd >= 0)
            return true;
        // Only a file system without anonymous files is a reason to try a named one.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            *reason = systemReason(errno);
            return false;
        }
    }
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = temporaryName(d->path);
        d->fd = ::open(
            candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (d->fd >= 0) {
            d->name = candidate;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    *reason = systemReason(errno);
    return false;
}

bool NewFile::isOpen() const
{
    return d->fd >= 0;
}

bool NewFile::write(const char *data, qint64 size, QString *reason)
{
    return writeAllAt(d->fd, data, size, -1, reason);
}

bool NewFile::sync(QString *reason)
{
    if (d->modeSet && ::fchmod(d->fd, d->mode) != 0) {
        *reason = systemReason(errno);
        return false;
    }
    if (::fsync(d->fd) != 0) {
        *reason = systemReason(errno);
        return false;
    }
    return true;
}

FileIdentity NewFile::identity() const
{
    return identityOfOpen(d->fd).value_or(FileIdentity {});
}

namespace {

// Copies the first size bytes of the file from into the file to, from their starts, as far as the
// system can do it within itself (sharing the blocks where the file system can: btrfs, XFS), so
// that no byte passes through the program: the count copied.
qint64 copyBySystem(int from, int to, qint64 size)
{
#ifdef __linux__
    loff_t in = 0;
    loff_t out = 0;
    qint64 copied = 0;
    while (copied < size) {
        const ssize_t got = ::copy_file_range(from, &in, to, &out, size_t(size - copied), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        copied += got;
    }
    return copied;
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
    Q_UNUSED(size);
    return 0;
#endif
}

} // namespace

bool NewFile::writeCopyOf(const NewFile &source, const QByteArray &bytes, QString *reason)
{
    // Only a source without a name is known to hold the bytes: no other program can reach it.
    // What the system did not copy is written from where it stopped.
    const qint64 copied = source.d->fd >= 0 && source.d->name.isEmpty()
        ? copyBySystem(source.d->fd, d->fd, bytes.size())
        : 0;
    return writeAllAt(d->fd, bytes.constData() + copied, bytes.size() - copied, copied, reason);
}

void NewFile::setPermissionsOf(const QString &path)
{
    struct stat info;
    if (::stat(encoded(path).constData(), &info) == 0) {
        d->mode = info.st_mode & 07777;
        d->modeSet = true;
    }
}

bool NewFile::publishAs(const QString &path, bool *taken, QString *reason)
{
    *taken = false;
    const QByteArray target = encoded(path);
    int result;
    if (d->name.isEmpty()) {
        const QByteArray source = "/proc/self/fd/" + QByteArray::number(d->fd);
        result = ::linkat(
            AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW);
    } else {
        result = renameWithoutReplacingNamed(d->name, target);
    }
    if (result != 0) {
        *taken = errno == EEXIST;
        *reason = systemReason(errno);
        return false;
    }
    d->name.clear();
    d->closeFile();
    return syncFolder(QFileInfo(path).absolutePath(), reason);
}

bool NewFile::replace(const QString &path, QString *reason)
{
    if (!d->nameTemporarily(reason))
        return false;
    // A rename replaces the entry of that name, a link included, and never follows it.
    if (::rename(d->name.constData(), encoded(path).constData()) != 0) {
        *reason = systemReason(errno);
        return false;
    }
    d->name.clear();
    d->closeFile();
    return syncFolder(QFileInfo(path).absolutePath(), reason);
}

bool NewFile::replaceUnsynced(const QString &path, QString *reason)
{
    const QByteArray target = encoded(path);
    if (d->name.isEmpty() && d->fd >= 0) {
        // An anonymous file takes the name once nothing holds it: a rename over a file would make
        // some file systems (ext4) write the new one out at once.
        const QByteArray source = "/proc/self/fd/" + QByteArray::number(d->fd);
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (::unlink(target.constData()) != 0 && errno != ENOENT)
                break;
            if (::linkat(
                    AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW)
                == 0) {
                d->closeFile();
                return true;
            }
            if (errno != EEXIST)
                break;
        }
    }
    if (!d->nameTemporarily(reason))
        return false;
    if (::rename(d->name.constData(), target.constData()) != 0) {
        *reason = systemReason(errno);
        return false;
    }
    d->name.clear();
    d->closeFile();
    return true;
}

bool NewFile::replaceKeepingOld(const QString &path, QString *outName, QString *reason,
    const std::function<bool(bool exchanging, QString *reason)> &beforeReplacing)
{
    outName->clear();
    if (!d->nameTemporarily(reason))
        return false;
    const QByteArray target = encoded(path);
    // Everything needed once the files have changed places is made before, so that nothing
    // after the exchange can fail for want of memory and lose the name of the old file.
    const QString temporary = QFile::decodeName(d->name);
    const QByteArray folder = encoded(QFileInfo(path).absolutePath());
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    // The new file and the old one change places in one step: whatever the old name held at
    // that moment comes out under the temporary name, to be compared with what was read.
    if (!beforeReplacing(true, reason))
        return false;
    if (::renameat2(AT_FDCWD, d->name.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE)
        == 0) {
        *outName = temporary;
        // The file stays open, for a copy of it (writeCopyOf) while this object lives.
        d->name.clear();
        return syncFolderNamed(folder, reason);
    }
    if (errno == ENOENT) {
        // Nothing to replace: the file takes the name unless something took it meanwhile.
        if (::renameat2(
                AT_FDCWD, d->name.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
            != 0) {
            *reason = systemReason(errno);
            return false;
        }
        d->name.clear();
        return syncFolderNamed(folder, reason);
    }
    if (errno != EINVAL && errno != ENOSYS) {
        *reason = systemReason(errno);
        return false;
    }
#endif
    // No exchange on this system or file system: the caller checks the old file once more just
    // before the rename.
    if (!beforeReplacing(false, reason))
        return false;
    if (::rename(d->name.constData(), target.constData()) != 0) {
        *reason = systemReason(errno);
        return false;
    }
    d->name.clear();
    return syncFolder(QFileInfo(path).absolutePath(), reason);
}

void NewFile::discard()
{
    if (!d->name.isEmpty())
        ::unlink(d->name.constData());
    d->name.clear();
    d->closeFile();
    d->modeSet = false;
}

struct OldFile::Private
{
    int fd = -1;
    qint64 size = 0;
    FileIdentity identity;
};

OldFile::OldFile()
    : d(std::make_unique<Private>())
{ }

OldFile::~OldFile()
{
    close();
}

OldFile::Status OldFile::open(const QString &path, QString *reason)
{
    close();
    // Not blocking: a pipe of that name would wait for a writer.
    d->fd = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (d->fd < 0) {
        const int error = errno;
        *reason = systemReason(error);
        if (error == ENOENT)
            return Status::Missing;
        if (error == ELOOP || error == ENXIO)
            return Status::NotRegular;
        return Status::Failed;
    }
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat info;
    if (::fstat(d->fd, &info) != 0) {
        *reason = systemReason(errno);
        close();
        return Status::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        close();
        return Status::NotRegular;
    }
    d->size = info.st_size;
    // Not settled by the system's stamps: another program's write in progress was stamped before.
    d->identity = identityOf(info, now);
    return Status::Opened;
}

qint64 OldFile::read(char *buffer, qint64 size, QString *reason)
{
    for (;;) {
        const ssize_t got = ::read(d->fd, buffer, size_t(size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            *reason = systemReason(errno);
        return got;
    }
}

bool OldFile::rewind(QString *reason)
{
    if (::lseek(d->fd, 0, SEEK_SET) == 0)
        return true;
    *reason = systemReason(errno);
    return false;
}

qint64 OldFile::size() const
{
    return d->size;
}

FileIdentity OldFile::identity() const
{
    return d->identity;
}

bool OldFile::linkBeside(const QString &path, QString *linkName, QString *reason)
{
    // Only /proc names the open file itself, whatever its name has become since.
    if (d->fd < 0 || !canNameAnonymousFiles()) {
        *reason = systemReason(ENOTSUP);
        return false;
    }
    const QByteArray source = "/proc/self/fd/" + QByteArray::number(d->fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = temporaryName(QFileInfo(path).absoluteFilePath());
        if (::linkat(
                AT_FDCWD, source.constData(), AT_FDCWD, candidate.constData(), AT_SYMLINK_FOLLOW)
            == 0) {
            *linkName = QFile::decodeName(candidate);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    *reason = systemReason(errno);
    return false;
}

void OldFile::close()
{
    if (d->fd >= 0)
        ::close(d->fd);
    d->fd = -1;
    d->size = 0;
    d->identity = {};
}

bool stampsEveryWrite(const QString &folder)
{
    struct stat info;
    const QByteArray name = encoded(QFileInfo(folder).absoluteFilePath());
    return ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && stampsEveryWrite(info.st_dev, name);
}

bool renameWithoutReplacing(
    const QString &from, const QString &to, bool *taken, QString *reason, bool syncFolder)
{
    *taken = false;
    if (renameWithoutReplacingNamed(encoded(from), encoded(to)) != 0) {
        *taken = errno == EEXIST;
        *reason = systemReason(errno);
        return false;
    }
    return !syncFolder || safefile::syncFolder(QFileInfo(to).absolutePath(), reason);
}

bool rewriteOwnFile(const QString &path, const QByteArray &bytes, QString *reason, bool sync)
{
    const int fd = ::open(encoded(path).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        if (fd >= 0)
            ::close(fd);
        return replaceFile(path, bytes, reason);
    }
    // The size goes to the disk with the bytes.
    const bool written = writeAllAt(fd, bytes.constData(), bytes.size(), 0, reason);
    const bool synced
        = written && ::ftruncate(fd, off_t(bytes.size())) == 0 && (!sync || ::fdatasync(fd) == 0);
    if (written && !synced)
        *reason = systemReason(errno);
    ::close(fd);
    return synced;
}

bool makeRealFolder(const QString &path, QString *reason, QString *failedFolder)
{
    // The folder is there already: what the walk below would find in one look.
    struct stat present;
    if (::lstat(encoded(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).constData(), &present)
            == 0
        && S_ISDIR(present.st_mode))
        return true;
    const QStringList folders = foldersDownTo(path);
    for (int i = 0; i < folders.size(); ++i) {
        const QByteArray name = encoded(folders.at(i));
        const bool last = i == folders.size() - 1;
        const auto fail = [&](const QString &why) {
            *reason = why;
            if (failedFolder)
                *failedFolder = folders.at(i);
            return false;
        };
        struct stat info;
        if (::lstat(name.constData(), &info) != 0) {
            if (errno != ENOENT)
                return fail(systemReason(errno));
            if (::mkdir(name.constData(), 0777) != 0 && errno != EEXIST)
                return fail(systemReason(errno));
            if (::lstat(name.constData(), &info) != 0)
                return fail(systemReason(errno));
        }
        // A link above the folder is the user's way of keeping files elsewhere; the folder itself
        // is the program's own.
        if (S_ISLNK(info.st_mode)) {
            if (last)
                return fail(QCoreApplication::translate("SafeFile", "it is a link"));
            if (::stat(name.constData(), &info) != 0)
                return fail(systemReason(errno));
        }
        if (!S_ISDIR(info.st_mode))
            return fail(systemReason(ENOTDIR));
    }
    return true;
}

bool isLink(const QString &path)
{
    struct stat info;
    return ::lstat(encoded(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::optional<qint64> regularFileSize(const QString &path)
{
    struct stat info;
    if (::lstat(encoded(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return qint64(info.st_size);
}

bool syncFolder(const QString &folder, QString *reason)
{
    return syncFolderNamed(encoded(folder), reason);
}

struct HeldSignals::Private
{
    sigset_t previous;
};

HeldSignals::HeldSignals()
    : d(std::make_unique<Private>())
{
    sigset_t held;
    sigemptyset(&held);
    for (int signal : { SIGHUP, SIGINT, SIGQUIT, SIGTERM })
        sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &d->previous);
}

HeldSignals::~HeldSignals()
{
    pthread_sigmask(SIG_SETMASK, &d->previous, nullptr);
}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace safefile
