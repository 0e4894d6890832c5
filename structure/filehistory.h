#ifndef FILEHISTORY_H
#define FILEHISTORY_H

#include "safefile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <utility>

// A name for the program's own files about one launch file (its history, its lock): the file's
// name and a short hash of its full path, so that exe.xml and dll.xml, and files of the same name
// in different folders, keep apart.
QString fileKey(const QString &filePath);

// The earlier versions of the files that saving replaces: below a root folder, one folder per
// file, holding the newest distinct versions of its bytes, each named by the local date and time
// it was replaced ("2024-05-01_14-02-33.xml"), and listed newest first in the folder's
// versions.txt, so that a save looks at those few names only, however many files the folder
// holds. The list's first line ("# XXH3-128 <digest>") holds the digest of the names below it,
// and the record of the last save (below) names the list by that line: a save writes the list
// over in place without a sync of its own, and a list that a power cut left cut short, mixed or
// as it was before counts as none, so that the versions are found among the folder's names
// again. Beside them, the
// bytes of the program's last save of the file and their digest and time, for telling what another
// program changed since. A file with an empty root keeps no history.
class FileHistory
{
public:
    static constexpr int DefaultLimit = 20;
    // Names looked at in a folder that has no list yet (one kept by an earlier version of the
    // program): its versions are found among them, and the list is made from those.
    static constexpr int ScanLimit = 1000;

    explicit FileHistory(const QString &root = {}, int limit = DefaultLimit);

    // The program's own data folder (QStandardPaths::AppLocalDataLocation) followed by "history".
    static QString standardRoot();

    QString root() const { return m_root; }
    bool isEnabled() const { return !m_root.isEmpty(); }
    // For tests: the date and time the next version is named by.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The folder of one file, named by its fileKey().
    QString folderFor(const QString &filePath) const;
    // The kept versions of the file, newest first, as full paths: at most the limit, each a
    // regular file.
    QStringList versions(const QString &filePath) const;
    // The local date and time a version was kept, from its name; invalid for another name.
    static QDateTime versionTime(const QString &versionPath);

    // What the program last wrote to a file: its bytes, kept as a copy, their digest and the time.
    struct Written
    {
        QString copyPath;
        QByteArray digest; // BytesDigest
        QDateTime time;
    };
    // The copy of the bytes a save writes, made while the save brings its new file to the disk
    // (on another thread: it touches nothing but itself and the file's history folder).
    class WrittenCopy
    {
    public:
        // Copies source, the save's new file that holds bytes and has no name yet, into a new
        // file of the history folder of filePath.
        void make(const FileHistory &history, const QString &filePath,
            const safefile::NewFile &source, const QByteArray &bytes);

    private:
        friend class FileHistory;
        safefile::NewFile m_file;
        bool m_made = false;
    };
    // Records the bytes a save has just written to the file: their digest (given, or taken of
    // them), brought to the disk, then their copy (made beforehand, or now), which is not: the
    // copy is a second one of bytes the file itself holds safe, and one lost or cut short in a
    // power cut no longer matches the digest, so that lastWritten() takes it for none. Returns
    // false with the path and the system's reason when the record could not be written (the
    // save itself stands).
    bool recordWritten(const QString &filePath, const QByteArray &bytes, QString *reason,
        const QByteArray &digest = {}, WrittenCopy *copy = nullptr);
    // The last record; nothing when there is none or it cannot be read.
    std::optional<Written> lastWritten(const QString &filePath) const;

    // One version on its way into the history: started before the file is read, given the
    // file's bytes block by block as they are read (or, where the system allows, the file itself
    // under a second name), then kept or dropped. One that is not kept leaves nothing behind.
    class Version
    {
    public:
        Version() = default;
        ~Version() { drop(); }
        Version(const Version &) = delete;
        Version &operator=(const Version &) = delete;

        bool isStarted() const { return m_file.isOpen() || !m_linked.isEmpty(); }
        // True when the version is the file itself: add() is not needed.
        bool isLinked() const { return !m_linked.isEmpty(); }
        // The version's present name when it is linked.
        QString linkedName() const { return m_linked; }
        // Adds the next bytes; a failure is remembered for keepVersion().
        void add(const char *data, qint64 size);
        // Gives the version up.
        void drop();

    private:
        friend class FileHistory;
        safefile::NewFile m_file;
        QString m_linked;
        qint64 m_size = 0;
        QString m_failure;
    };

    // Makes the file's folder (never through a link) with its path.txt and starts a new version
    // in it. With file (the file at filePath, open), the version is that file under a second name
    // where the system and the file systems allow, so that no byte is copied; otherwise the
    // caller adds the bytes. Returns false with the path and the system's reason when that
    // cannot be done.
    bool startVersion(const QString &filePath, Version *version, QString *reason,
        safefile::OldFile *file = nullptr) const;
    // Keeps the started version, whose bytes have the digest (BytesDigest), under the present
    // date and time. A version kept before with the same bytes goes (the new one stands for it),
    // and so do the oldest beyond the limit.
    bool keepVersion(
        const QString &filePath, Version *version, const QByteArray &digest, QString *reason);

private:
    QString versionName(const QString &folder, const QString &suffix, int n) const;
    bool makeFolder(const QString &filePath, QString *reason) const;
    // The versions as versions() finds them, with their sizes; whole tells that a whole list of
    // the kind a save may write over in place named them, and the last record names that list.
    QStringList listedVersions(
        const QString &filePath, bool *whole, QList<qint64> *sizes = nullptr) const;
    bool writeList(
        const QString &filePath, const QStringList &versions, bool inPlace, QString *reason) const;
    void rememberDigest(const QString &path, const QByteArray &digest);
    std::optional<QByteArray> digestOfVersion(const QString &path);

    QString m_root;
    int m_limit;
    std::function<QDateTime()> m_clock;
    // The digests of versions met while the program runs, with the state of their file.
    std::map<QString, std::pair<safefile::FileIdentity, QByteArray>> m_digests;
};

#endif // FILEHISTORY_H
