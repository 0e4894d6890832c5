#include "launchfilelock.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What stands where the lock file should be, for the message that refuses it.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QCoreApplication::translate("LaunchFileLock", "a folder");
    if (S_ISLNK(mode))
        return QCoreApplication::translate("LaunchFileLock", "a link");
    if (S_ISFIFO(mode))
        return QCoreApplication::translate("LaunchFileLock", "a pipe");
    if (S_ISSOCK(mode))
        return QCoreApplication::translate("LaunchFileLock", "a socket");
    return QCoreApplication::translate("LaunchFileLock", "a device");
}

QString notRegular(mode_t mode)
{
    return QCoreApplication::translate(
        "LaunchFileLock", "the lock file is not a regular file but %1; remove it")
        .arg(kindOf(mode));
}

} // namespace

struct LaunchFileLock::Handle
{
    int fd = -1;
    ~Handle()
    {
        // Closing the only descriptor lets go of the lock.
        if (fd >= 0)
            ::close(fd);
    }
};

LaunchFileLock::LaunchFileLock(const QString &lockFolder, const QString &launchFilePath)
    : m_launchFilePath(launchFilePath)
    , m_lockFilePath(lockFilePathFor(lockFolder, launchFilePath))
{ }

LaunchFileLock::~LaunchFileLock() = default;

bool LaunchFileLock::open(QString *reason)
{
    if (m_handle)
        return true;
    const QByteArray name = QFile::encodeName(m_lockFilePath);
    struct stat info;
    if (::lstat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        *reason = notRegular(info.st_mode);
        return false;
    }
    // Never through a link, and never waiting on a pipe put in the file's place meanwhile.
    const int fd
        = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        *reason = error == ELOOP ? notRegular(S_IFLNK) : qt_error_string(error);
        return false;
    }
    if (::fstat(fd, &info) != 0) {
        *reason = qt_error_string(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *reason = notRegular(info.st_mode);
        ::close(fd);
        return false;
    }
    m_handle = std::make_unique<Handle>();
    m_handle->fd = fd;
    return true;
}

LaunchFileLock::Attempt LaunchFileLock::tryOnce(QString *reason)
{
    if (::flock(m_handle->fd, LOCK_EX | LOCK_NB) == 0)
        return Attempt::Locked;
    const int error = errno;
    if (error == EWOULDBLOCK || error == EINTR)
        return Attempt::Busy;
    *reason = qt_error_string(error);
    return Attempt::Failed;
}

void LaunchFileLock::writeOwner()
{
    // Only for the message of a run that waits in vain: the lock does not depend on it.
    const QByteArray owner = QByteArray::number(qint64(::getpid())) + '\n';
    // Written over the last owner's number, and cut only where that was longer: emptying the file
    // first gives its block back to the file system, which then takes a new one, at a journal
    // commit's cost each run.
    if (::pwrite(m_handle->fd, owner.constData(), size_t(owner.size()), 0) != owner.size())
        return;
    struct stat status;
    if (::fstat(m_handle->fd, &status) == 0 && status.st_size > owner.size())
        (void)!::ftruncate(m_handle->fd, owner.size());
}

qint64 LaunchFileLock::readOwner() const
{
    char buffer[32];
    const ssize_t size = ::pread(m_handle->fd, buffer, sizeof buffer - 1, 0);
    if (size <= 0)
        return 0;
    return QByteArray(buffer, int(size)).trimmed().toLongLong();
}

void LaunchFileLock::unlock()
{
    m_handle.reset();
    m_locked = false;
}
