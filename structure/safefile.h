#ifndef SAFEFILE_H
#define SAFEFILE_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Every file the program writes goes through here: the launch file, its backup, the copies kept
// beside it and the versions of the history. A file is written in full to a new file of its own,
// made in one step that fails on any existing name or link (anonymous until it is complete where
// the system allows), synced to the disk, and only then given its name. Nothing is written
// through a link, and every failure carries the system's reason.
namespace safefile {

// The path as the system writes it, for the messages that name a file.
QString nativePath(const QString &path);

// What tells one state of a file from another without reading it: the file itself (device and
// number), its size and the time it was last written. Its own links and renames change a file's
// change time, not that one. settled is false where the system cannot tell (Windows here) and
// where the file changed too recently: a write stamps the clock's time at its tick, which a file
// system may round further, so a file changed just before it was opened could be written again
// at the same time and size. Where the system stamps every write after a look at the file with a
// time of its own (stampsEveryWrite()), the state of a new file that no other program could reach
// yet (NewFile::identity()) may be taken as settled; not that of any file: a write in progress, or
// one through a mapping, was stamped before the look and may change the bytes after it.
struct FileIdentity
{
    quint64 device = 0;
    quint64 number = 0;
    qint64 size = -1;
    qint64 written = 0; // nanoseconds
    bool settled = false;

    bool sameFileAs(const FileIdentity &other) const
    {
        return size >= 0 && other.size >= 0 && device == other.device && number == other.number;
    }
    // True only when this file is known to hold the same bytes as earlier, a settled state.
    bool unchangedSince(const FileIdentity &earlier) const
    {
        return earlier.settled && sameFileAs(earlier) && size == earlier.size
            && written == earlier.written;
    }
};

// A file being written. Discarded, with nothing left behind, unless it was given a name.
class NewFile
{
public:
    NewFile();
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    // Starts a new file in the folder of path (the name it is meant to get).
    bool create(const QString &path, QString *reason);
    bool isOpen() const;
    // Writes every byte, unbuffered, or fails with the system's reason (a full disk, say).
    bool write(const char *data, qint64 size, QString *reason);
    bool write(const QByteArray &bytes, QString *reason)
    {
        return write(bytes.constData(), bytes.size(), reason);
    }
    // Brings every byte to the disk.
    bool sync(QString *reason);
    // Gives the file what the file it replaces has beside its bytes: its permissions (POSIX),
    // its hidden, system and archive attributes (Windows).
    void setPermissionsOf(const QString &path);

    // Gives the complete file the name path. Fails with taken set when any file or link holds
    // that name: nothing is ever replaced or written through a link.
    bool publishAs(const QString &path, bool *taken, QString *reason);
    // Puts the complete file in place of whatever holds the name: a link there is replaced
    // itself, and what it points to stays untouched.
    bool replace(const QString &path, QString *reason);
    // Puts the complete file in place of the regular file at path, and hands back the file it
    // replaced under a new name beside it (outName), so that the caller can look at the bytes
    // that were really replaced. When path holds nothing, the file just takes the name (outName
    // stays empty). beforeReplacing runs at the last moment before the replacement; exchanging
    // is false where the system cannot hand back the old file, so that the caller checks it
    // there once more. Its false (with a reason) stops the replacement.
    bool replaceKeepingOld(const QString &path, QString *outName, QString *reason,
        const std::function<bool(bool exchanging, QString *reason)> &beforeReplacing);

    // Writes bytes, which the complete file source holds too: where the system can, as a copy
    // the system makes of source itself (sharing its blocks where the file system can), else as
    // they are. Only a source that has no name yet is copied: no other program can have written
    // it. It may be brought to the disk meanwhile on another thread.
    bool writeCopyOf(const NewFile &source, const QByteArray &bytes, QString *reason);
    // Puts the complete file in place of whatever holds the name, as replace() does, but without
    // bringing it to the disk: only for a copy of bytes kept safe elsewhere whose loss or damage
    // in a power cut is told by a digest.
    bool replaceUnsynced(const QString &path, QString *reason);

    // The file's state as it is now (see FileIdentity), settled by its age alone. While the file
    // has no name yet, no other program can be writing it: where stampsEveryWrite() holds for its
    // folder, the state tells any later write.
    FileIdentity identity() const;

    // Gives up the file: nothing of it stays.
    void discard();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A regular file opened for reading, never through a link, never blocking on a pipe or device.
class OldFile
{
public:
    enum class Status { Opened, Missing, NotRegular, Failed };

    OldFile();
    ~OldFile();
    OldFile(const OldFile &) = delete;
    OldFile &operator=(const OldFile &) = delete;

    Status open(const QString &path, QString *reason);
    // The next bytes into buffer: their count, 0 at the end, -1 on failure with the reason.
    qint64 read(char *buffer, qint64 size, QString *reason);
    qint64 size() const;
    // The file's state as it was opened.
    FileIdentity identity() const;
    // Gives the open file a second name, a new temporary one beside path (in its folder), in one
    // step that fails on any existing name: the same file under both names, no byte copied.
    // Fails where the system or the file system cannot (another file system, no links).
    bool linkBeside(const QString &path, QString *linkName, QString *reason);
    // Goes back to the first byte, to read the same open file again.
    bool rewind(QString *reason);
    void close();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// True where the system gives every write to a file that follows a look at its state a time of its
// own, however soon it comes, so that the state seen tells any write begun after the look (not
// one in progress, nor one through a mapping into a page written before): local file systems of
// Linux 6.13 on that keep times to the nanosecond, as shown by writes into a nameless file in the
// folder. False on Windows.
bool stampsEveryWrite(const QString &folder);

// Writes the bytes over the program's own small file at path in place and, unless sync is false,
// brings them to the disk: where path holds a regular file of one name; otherwise as
// replaceFile() does. Only for a file that a power cut may leave cut short or mixed (or, without
// the sync, as it was) when its reader tells such a file from a whole one (and from the last).
bool rewriteOwnFile(
    const QString &path, const QByteArray &bytes, QString *reason, bool sync = true);

// Writes the bytes as a new file that takes the place of whatever holds the name, a link there
// included (what it points to stays untouched), once every byte is on the disk.
bool replaceFile(const QString &path, const QByteArray &bytes, QString *reason);

// Gives the file named from the name to, never replacing one: fails with taken set when any file
// or link holds it. Both names in one folder, whose entries are brought to the disk unless
// syncFolder is false (for a caller that syncs the folder in a later step).
bool renameWithoutReplacing(
    const QString &from, const QString &to, bool *taken, QString *reason, bool syncFolder = true);

// The digest (BytesDigest) of a regular file's bytes, read block by block; nothing when it cannot
// be read (or is not a regular file, or a link), with the reason.
std::optional<QByteArray> digestOfFile(const QString &path, QString *reason);
// The same of a file already open, from where it is read next.
std::optional<QByteArray> digestOfFile(OldFile *file, QString *reason);
// Bytes read or written at a time: a file of any size is never held whole.
constexpr qint64 BlockSize = 64 * 1024;

// The folder itself, not a link to one, made when missing (with the folders above it). On
// failure failedFolder receives the folder that stopped it: the one that cannot be made, or a
// file or link in a folder's place.
bool makeRealFolder(const QString &path, QString *reason, QString *failedFolder = nullptr);
// The folders makeRealFolder() looks at, top down: the nearest one above path that holds
// anything (a folder, a file, a link), then each below it down to path itself.
QStringList foldersDownTo(const QString &path);
// A name beside path that nothing held a moment ago, such as "exe.xml.k3Xz9a", for a file made
// under it with a call that fails on a name that is taken.
QString temporaryNameBeside(const QString &path);
// True when path names a link (a symbolic link, or a junction or other reparse point).
bool isLink(const QString &path);
// The size of the regular file at path, looked at without following a link; nothing for a link,
// a folder or anything else, and where nothing is.
std::optional<qint64> regularFileSize(const QString &path);
// Brings the folder's entries (a rename, say) to the disk. Nothing to do on Windows.
bool syncFolder(const QString &folder, QString *reason);

// Holds back the signals that ask the program to end (not SIGKILL) while it lives, so that a
// save that has begun to put files in place ends with every name settled. Nothing on Windows.
class HeldSignals
{
public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals &) = delete;
    HeldSignals &operator=(const HeldSignals &) = delete;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A file size limit makes writing beyond it fail with an error instead of ending the process.
void ignoreFileSizeSignal();

} // namespace safefile

#endif // SAFEFILE_H
