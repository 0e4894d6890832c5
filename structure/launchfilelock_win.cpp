/*
 * Takes an exclusive lock on a single byte of a lock file through Win32 calls, and keeps the
 * holder's process number as text at the start of that file. open() has to succeed before
 * tryOnce(), writeOwner() or readOwner(), which use m_handle without a check. One open handle
 * serves repeated attempts, until unlock() closes it and open() is needed again.
 */
#include "launchfilelock.h"

#include <QCoreApplication>
#include <QDir>

#include <windows.h>

namespace {

std::wstring wide(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

QString notRegular(const QString &kind)
{
    return QCoreApplication::translate(
        "LaunchFileLock", "the lock file is not a regular file but %1; remove it")
        .arg(kind);
}

QString kindOf(DWORD attributes)
{
    // Tested first, because a junction carries the directory bit as well and is to be reported as
    // a link.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return QCoreApplication::translate("LaunchFileLock", "a link");
    return QCoreApplication::translate("LaunchFileLock", "a folder");
}

// The locked byte lies far beyond the process number the file holds: Windows keeps others from
// reading a locked range, and a waiting run reads who holds the lock.
constexpr DWORD LockedOffsetHigh = 1;

} // namespace

struct LaunchFileLock::Handle
{
    HANDLE file = INVALID_HANDLE_VALUE;
    ~Handle()
    {
        // Closing the handle lets go of the lock.
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
};

LaunchFileLock::LaunchFileLock(const QString &lockFolder, const QString &launchFilePath)
    : m_launchFilePath(launchFilePath)
    , m_lockFilePath(lockFilePathFor(lockFolder, launchFilePath))
{ }

// Defined here, where Handle is a complete type that can be deleted.
LaunchFileLock::~LaunchFileLock() = default;

bool LaunchFileLock::open(QString *reason)
{
    if (m_handle)
        return true;
    const std::wstring name = wide(m_lockFilePath);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    // A missing file yields INVALID_FILE_ATTRIBUTES, which has every bit set and would otherwise
    // pass for a link.
    if (attributes != INVALID_FILE_ATTRIBUTES
        && (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        *reason = notRegular(kindOf(attributes));
        return false;
    }
    // The link itself, never what it points to.
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *reason = qt_error_string(int(GetLastError()));
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    // The name may have been replaced since the first look, so what was really opened is examined
    // through its handle.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        CloseHandle(file);
        *reason = notRegular(QCoreApplication::translate("LaunchFileLock", "a device"));
        return false;
    }
    m_handle = std::make_unique<Handle>();
    m_handle->file = file;
    return true;
}

LaunchFileLock::Attempt LaunchFileLock::tryOnce(QString *reason)
{
    // The offset is given here: high part 1 and low part 0 make byte 4294967296, which may lie
    // past the file's end.
    OVERLAPPED at = {};
    at.OffsetHigh = LockedOffsetHigh;
    if (LockFileEx(
            m_handle->file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return Attempt::Locked;
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
        return Attempt::Busy;
    *reason = qt_error_string(int(error));
    return Attempt::Failed;
}

void LaunchFileLock::writeOwner()
{
    // Only for the message of a run that waits in vain: the lock does not depend on it.
    const QByteArray owner = QByteArray::number(qint64(GetCurrentProcessId())) + "\r\n";
    // SetEndOfFile() cuts at the file pointer, so that goes to 0 first; no digits of a longer,
    // older number remain.
    LARGE_INTEGER start = {};
    DWORD written = 0;
    if (SetFilePointerEx(m_handle->file, start, nullptr, FILE_BEGIN)
        && SetEndOfFile(m_handle->file))
        WriteFile(m_handle->file, owner.constData(), DWORD(owner.size()), &written, nullptr);
}

qint64 LaunchFileLock::readOwner() const
{
    char buffer[32];
    // A zeroed offset reads from the start, wherever the file pointer stands.
    OVERLAPPED at = {};
    DWORD size = 0;
    if (!ReadFile(m_handle->file, buffer, sizeof buffer - 1, &size, &at) || size == 0)
        return 0;
    // "4711\r\n" gives 4711; text that is no number gives 0, like an empty file.
    return QByteArray(buffer, int(size)).trimmed().toLongLong();
}

void LaunchFileLock::unlock()
{
    m_handle.reset();
    m_locked = false;
}
