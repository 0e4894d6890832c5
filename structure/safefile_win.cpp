#include "safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace safefile {

namespace {

QString systemReason(DWORD error)
{
    return qt_error_string(int(error));
}

std::wstring wide(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

QString temporaryName(const QString &path)
{
    return temporaryNameBeside(path);
}

// Tells a collision of names, which another name can solve, from errors that a retry would only
// repeat.
bool isNameTaken(DWORD error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

} // namespace

struct NewFile::Private
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    QString path;
    // The file's temporary name; empty once it has its own.
    QString name;

    // Resetting the handle makes a second call harmless, so publishing can close the file and
    // discard can still run afterwards.
    void closeFile()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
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
    // An object used again first drops its earlier file, since the handle and name are about to be
    // overwritten.
    discard();
    d->path = QFileInfo(path).absoluteFilePath();
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = temporaryName(d->path);
        // CREATE_NEW fails on any existing name, a link included; a reparse point is never
        // followed.
        d->handle = CreateFileW(wide(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        // The name is stored only once this object has made the file, so discard cannot delete a
        // file that already held a candidate name.
        if (d->handle != INVALID_HANDLE_VALUE) {
            d->name = candidate;
            return true;
        }
        error = GetLastError();
        if (!isNameTaken(error))
            break;
    }
    *reason = systemReason(error);
    return false;
}

bool NewFile::isOpen() const
{
    return d->handle != INVALID_HANDLE_VALUE;
}

bool NewFile::write(const char *data, qint64 size, QString *reason)
{
    // WriteFile takes a 32-bit count, so large data goes out in pieces of at most 1 GiB: 3 GiB
    // needs at least three passes. A size of zero succeeds without a call.
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = DWORD(qMin<qint64>(size, 1 << 30));
        if (!WriteFile(d->handle, data, chunk, &written, nullptr) || written == 0) {
            const DWORD error = GetLastError();
            *reason = systemReason(error == ERROR_SUCCESS ? ERROR_DISK_FULL : error);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Needs the handle still open, so it has to run before publishAs, replace or replaceKeepingOld,
// each of which closes it first.
bool NewFile::sync(QString *reason)
{
    if (!FlushFileBuffers(d->handle)) {
        *reason = systemReason(GetLastError());
        return false;
    }
    return true;
}

void NewFile::setPermissionsOf(const QString &path)
{
    // ReplaceFileW carries the replaced file's attributes over on Windows, but not under Wine:
    // they are set here on the new file. Read-only is not among them: such a file is never
    // replaced.
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
        | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & kept) || !isOpen())
        return;
    FILE_BASIC_INFO info {};
    if (!GetFileInformationByHandleEx(d->handle, FileBasicInfo, &info, sizeof info))
        return;
    info.FileAttributes
        = (info.FileAttributes & ~(kept | FILE_ATTRIBUTE_NORMAL)) | (attributes & kept);
    SetFileInformationByHandle(d->handle, FileBasicInfo, &info, sizeof info);
}

bool NewFile::publishAs(const QString &path, bool *taken, QString *reason)
{
    *taken = false;
    // The handle was opened without sharing, so Windows would refuse to rename the file while it
    // is open. If the move then fails, the temporary name is kept, and the file can be published
    // under another name or discarded.
    d->closeFile();
    // Without MOVEFILE_REPLACE_EXISTING the move fails on any existing name.
    if (!MoveFileExW(wide(d->name).c_str(), wide(path).c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        *taken = isNameTaken(error);
        *reason = systemReason(error);
        return false;
    }
    d->name.clear();
    return true;
}

bool NewFile::replace(const QString &path, QString *reason)
{
    d->closeFile();
    // A rename replaces the entry of that name, a link included, and never follows it.
    if (!MoveFileExW(wide(d->name).c_str(), wide(path).c_str(),
            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        *reason = systemReason(GetLastError());
        return false;
    }
    d->name.clear();
    return true;
}

bool NewFile::writeCopyOf(const NewFile &, const QByteArray &bytes, QString *reason)
{
    // The file just put in place is closed here: the bytes are written as they are.
    return write(bytes, reason);
}

bool NewFile::replaceUnsynced(const QString &path, QString *reason)
{
    d->closeFile();
    if (!MoveFileExW(wide(d->name).c_str(), wide(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        *reason = systemReason(GetLastError());
        return false;
    }
    d->name.clear();
    return true;
}

FileIdentity NewFile::identity() const
{
    // Never settled: what the program compares on Windows it reads.
    FileIdentity identity;
    BY_HANDLE_FILE_INFORMATION info;
    if (!isOpen() || !GetFileInformationByHandle(d->handle, &info))
        return identity;
    identity.device = info.dwVolumeSerialNumber;
    identity.number = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    identity.written = qint64((quint64(info.ftLastWriteTime.dwHighDateTime) << 32)
                           | info.ftLastWriteTime.dwLowDateTime)
        * 100;
    return identity;
}

bool NewFile::replaceKeepingOld(const QString &path, QString *outName, QString *reason,
    const std::function<bool(bool exchanging, QString *reason)> &beforeReplacing)
{
    outName->clear();
    // Closed before the callback runs, so that little time passes between the caller's last check
    // and the replacement. When the callback refuses, the new file keeps its temporary name until
    // it is discarded.
    d->closeFile();
    if (!beforeReplacing(true, reason))
        return false;
    // The old file goes to a backup name in the same step: what it held at that moment is
    // compared with what was read.
    QString backup = temporaryName(d->path);
    // Draws again while the name is held, up to 100 times, so that the old file gets a name of its
    // own.
    for (int attempt = 0; attempt < 100 && QFileInfo::exists(backup); ++attempt)
        backup = temporaryName(d->path);
    if (ReplaceFileW(wide(path).c_str(), wide(d->name).c_str(), wide(backup).c_str(),
            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        *outName = backup;
        d->name.clear();
        return true;
    }
    // Kept at once, because the calls below set the thread's last error anew, and the reason must
    // be that of the failed replacement.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) {
        // Nothing to replace: the file takes the name unless something took it meanwhile.
        if (!MoveFileExW(wide(d->name).c_str(), wide(path).c_str(), MOVEFILE_WRITE_THROUGH)) {
            *reason = systemReason(GetLastError());
            return false;
        }
        d->name.clear();
        return true;
    }
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        // The old file went to the backup name, the new one did not take its place: the old
        // one goes back.
        MoveFileExW(wide(backup).c_str(), wide(path).c_str(), MOVEFILE_WRITE_THROUGH);
    }
    *reason = systemReason(error);
    return false;
}

// Closes first, because a file opened without sharing cannot be deleted while its handle is open.
// With no name left, after a successful publish for instance, nothing is deleted.
void NewFile::discard()
{
    d->closeFile();
    if (!d->name.isEmpty())
        DeleteFileW(wide(d->name).c_str());
    d->name.clear();
}

struct OldFile::Private
{
    HANDLE handle = INVALID_HANDLE_VALUE;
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
    d->handle = CreateFileW(wide(path).c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (d->handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        *reason = systemReason(error);
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Status::Missing
                                                                              : Status::Failed;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(d->handle, &info)) {
        *reason = systemReason(GetLastError());
        close();
        return Status::Failed;
    }
    if (GetFileType(d->handle) != FILE_TYPE_DISK
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        close();
        return Status::NotRegular;
    }
    d->size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // The file itself and its size; its state is never taken as settled here, so what the
    // program compares on Windows it reads.
    d->identity.device = info.dwVolumeSerialNumber;
    d->identity.number = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    d->identity.size = d->size;
    d->identity.written = qint64((quint64(info.ftLastWriteTime.dwHighDateTime) << 32)
                              | info.ftLastWriteTime.dwLowDateTime)
        * 100;
    d->identity.settled = false;
    return Status::Opened;
}

// May return fewer bytes than asked for, at most 1 GiB a call; at the end of the file ReadFile
// succeeds with a count of 0.
qint64 OldFile::read(char *buffer, qint64 size, QString *reason)
{
    DWORD got = 0;
    if (!ReadFile(d->handle, buffer, DWORD(qMin<qint64>(size, 1 << 30)), &got, nullptr)) {
        *reason = systemReason(GetLastError());
        return -1;
    }
    return got;
}

bool OldFile::rewind(QString *reason)
{
    LARGE_INTEGER start {};
    if (SetFilePointerEx(d->handle, start, nullptr, FILE_BEGIN))
        return true;
    *reason = systemReason(GetLastError());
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

// The history copies the file here.
bool OldFile::linkBeside(const QString &, QString *, QString *reason)
{
    *reason = systemReason(ERROR_NOT_SUPPORTED);
    return false;
}

void OldFile::close()
{
    if (d->handle != INVALID_HANDLE_VALUE)
        CloseHandle(d->handle);
    d->handle = INVALID_HANDLE_VALUE;
    d->size = 0;
    d->identity = {};
}

bool stampsEveryWrite(const QString &)
{
    return false;
}

bool rewriteOwnFile(const QString &path, const QByteArray &bytes, QString *reason, bool)
{
    return replaceFile(path, bytes, reason);
}

bool renameWithoutReplacing(const QString &from, const QString &to, bool *taken, QString *reason,
    bool /*syncFolder: MOVEFILE_WRITE_THROUGH*/)
{
    *taken = false;
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD error = GetLastError();
    *taken = isNameTaken(error);
    *reason = systemReason(error);
    return false;
}

bool makeRealFolder(const QString &path, QString *reason, QString *failedFolder)
{
    const QStringList folders = foldersDownTo(path);
    for (int i = 0; i < folders.size(); ++i) {
        const std::wstring name = wide(folders.at(i));
        const bool last = i == folders.size() - 1;
        const auto fail = [&](const QString &why) {
            *reason = why;
            if (failedFolder)
                *failedFolder = folders.at(i);
            return false;
        };
        DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
                return fail(systemReason(error));
            if (!CreateDirectoryW(name.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
                return fail(systemReason(GetLastError()));
            attributes = GetFileAttributesW(name.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES)
                return fail(systemReason(GetLastError()));
        }
        // A junction above the folder is the user's way of keeping files elsewhere; the folder
        // itself is the program's own.
        if (last && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return fail(QCoreApplication::translate("SafeFile", "it is a link"));
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return fail(systemReason(ERROR_DIRECTORY));
    }
    return true;
}

// A path whose attributes cannot be read, a missing one included, gives false.
bool isLink(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::optional<qint64> regularFileSize(const QString &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)
        || (data.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
        return std::nullopt;
    return (qint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool syncFolder(const QString &, QString *)
{
    // A folder's entries reach the disk with MOVEFILE_WRITE_THROUGH and ReplaceFileW.
    return true;
}

struct HeldSignals::Private
{
};

// Nothing is allocated, so the pointer stays null. Both are defined here, after Private, because
// unique_ptr needs the complete type to destroy it.
HeldSignals::HeldSignals() = default;
HeldSignals::~HeldSignals() = default;

void ignoreFileSizeSignal()
{
    // Windows has no such signal.
}

} // namespace safefile
