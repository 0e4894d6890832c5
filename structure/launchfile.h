#ifndef LAUNCHFILE_H
#define LAUNCHFILE_H

#include "filehistory.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class AddonStructure;

// What reading the launch file at start came to.
struct LoadReport
{
    // Recovered: the file is damaged, and the structure holds what could be read of it.
    enum class Outcome { Loaded, Recovered, Unreadable };
    Outcome outcome = Outcome::Unreadable;
    // "SimBase.Document  Type=Launch  Version=1,0" after a successful read, and after a recovery
    // that found the document element's start tag; empty otherwise.
    QString header;
    // Recovered: the add-on entries the structure holds, and the first damaged line (from 1).
    int recoveredEntries = 0;
    int damagedLine = 0;
    // Set when the file was read but its backup copy could not be written: path and reason.
    QString backupError;
    // Why an unreadable file was refused: the system's reason, the parser's, or a limit. For logs
    // and tests; the user is shown the program's fixed text.
    QString reason;
};

// The launch file on disk (exe.xml or dll.xml): reading it into the structure with its backup
// copy, and writing the structure back safely. Remembers what the file held when it was read, so
// that a save keeps a copy of bytes it would otherwise destroy: those of a file that was
// unreadable at start, or of a version another program wrote in the meantime.
class LaunchFile
{
public:
    explicit LaunchFile(const QString &path = {});

    QString path() const { return m_path; }
    // Binds the file to a path; nothing is known of its contents until load().
    void setPath(const QString &path);
    bool exists() const;
    // exe.xml -> exe.bak in the same folder.
    QString backupPath() const { return backupPathOf(m_path); }
    static QString backupPathOf(const QString &launchPath);
    // The date and time in the name of a copy a save keeps beside the file:
    // "exe.changed-20240131-235959.xml".
    static constexpr char CopyTimeFormat[] = "yyyyMMdd-HHmmss";
    // Where a save keeps the bytes it replaces; none unless set.
    const FileHistory &history() const { return m_history; }
    void setHistory(const FileHistory &history) { m_history = history; }

    // Whether load() leaves the backup copy beside the file: the window's read does; a run of the
    // console program, which may change nothing and must then write nothing, does not (each of its
    // saves keeps the version it replaces in the history).
    void setWritesBackup(bool writes) { m_writesBackup = writes; }

    // Empties the structure and fills it from the file. On success writes the backup and sets the
    // header. A file that was read but is not well-formed is recovered as far as it goes
    // (Recovered: no backup, since it was not read whole, and a save keeps the damaged file as a
    // copy first). When the file cannot be read, is larger than MaxLaunchFileSize, breaks a limit
    // that no repair lifts (then nothing of it is recovered), nothing of it can be recovered, or
    // reading fails in any other way (memory running out included), the structure is left empty:
    // the caller builds the default one and tells the user. alongside, when given, is handed the
    // bytes read (whether or not they then read well) while the reader reads them, on a thread of
    // its own for a large file; it has returned before load() does, and what it throws fails the
    // load as a failure of the reading does.
    LoadReport load(
        AddonStructure &structure, const std::function<void(const QByteArray &)> &alongside = {});

    // Writes the structure in the launch file layout into a new file that then takes the old
    // one's place; when the launch file is a link to a regular file, that file's. Nothing is
    // written when a label is not an element name or a value holds a character XML cannot
    // carry, or through a link to anything else. On failure (memory running out included)
    // returns false and sets the reason, with the path; the file on disk is then as it was.
    // When another program changed the file since it was read, or changes it while the save is
    // under way, its version is kept in a copy, and notice receives the text that tells the user
    // where.
    bool save(const AddonStructure &structure, QString *reason, QString *notice = nullptr);
    // The same for bytes given as they are (an earlier version put back, the console program's
    // change made in the file's own bytes, a file it creates): written exactly, whether or not
    // they read as a launch file.
    bool saveExactly(const QByteArray &bytes, QString *reason, QString *notice = nullptr);

    // The bytes of the file as the last load() read them, when it read them whole and well-formed;
    // empty otherwise.
    QByteArray bytesRead() const { return m_bytesRead; }

    // When another program wrote the file since this program last read or wrote it: reads the list
    // as this program knew it (its bytes then; the default list when there was no file) into
    // known, and the other program's version into changed, and returns true. False when the file
    // is as it was known, when it was unreadable at start, or when the other program's version
    // cannot be read whole: a save keeps that version as a copy all the same.
    bool readOtherProgramsVersion(AddonStructure &known, AddonStructure &changed) const;

    // For tests: runs at the last moment before the new file replaces the old one, where
    // another program's write would otherwise be lost.
    void setBeforeReplacing(std::function<void()> hook) { m_beforeReplacing = std::move(hook); }

    // Name of the copy a save made of a file that was unreadable at start; empty when none.
    QString unreadableCopyPath() const { return m_unreadableCopyPath; }
    // Name of the copy a save made of a version another program wrote; empty when none.
    QString changedCopyPath() const { return m_changedCopyPath; }

private:
    // What the program knows of the bytes on disk: the last ones it read or wrote.
    enum class Known { Absent, Digest, Unknown };

    // What a save found on disk, from its read until the new file is in place.
    struct Present;

    bool guardedSave(const std::function<bool(QString *failure, QString *kept)> &saving,
        QString *reason, QString *notice);
    bool saveBytes(const QByteArray &bytes, QString *reason, QString *kept);
    std::optional<QString> saveTarget(QString *reason) const;
    // The three steps of a save, in this order.
    bool readWhatIsOnDisk(const QString &target, Present *present, QString *reason);
    bool keepWhatWouldBeLost(const QString &target, const QByteArray &bytes, Present *present,
        QString *reason, QString *kept);
    bool putNewFileInPlace(const QString &target, const QByteArray &bytes, Present *present,
        QString *reason, QString *kept);

    bool keepCopy(safefile::NewFile *copy, QString cause, bool changed, const QByteArray &digest,
        QString *reason, QString *kept);
    void keepReplaced(const QString &replaced, Present *present, bool known, QString *kept);

    QString m_path;
    QByteArray m_bytesRead;
    QByteArray m_knownBytes; // what the program last read or wrote whole
    Known m_known = Known::Absent;
    QByteArray m_digest;
    qint64 m_size = 0; // of the bytes m_digest is the digest of
    // The state of the file the last save put in place, as it left it, taken while no other
    // program could reach it.
    safefile::FileIdentity m_written;
    bool m_unreadableAtStart = false;
    // The digest of the bytes last kept in a copy, so that a retry does not copy them again.
    QByteArray m_keptDigest;
    QString m_unreadableCopyPath;
    QString m_changedCopyPath;
    FileHistory m_history;
    // The bytes the last save formatted, and the buffer of the save before, whose room the next
    // save uses again.
    QByteArray m_formatted;
    QByteArray m_formattedBefore;
    std::function<void()> m_beforeReplacing;
    bool m_writesBackup = true;
};

#endif // LAUNCHFILE_H
