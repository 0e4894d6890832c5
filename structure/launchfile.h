#ifndef LAUNCHFILE_H
#define LAUNCHFILE_H

#include "filehistory.h"

#include <QString>

class AddonStructure;

// What reading the launch file at start came to.
struct LoadReport
{
    enum class Outcome { Loaded, Unreadable };
    Outcome outcome = Outcome::Unreadable;
    // "SimBase.Document  Type=Launch  Version=1,0" after a successful read; empty otherwise.
    QString header;
    // Set when the file was read but its backup copy could not be written: path and reason.
    QString backupError;
};

// The launch file on disk (exe.xml or dll.xml): reading it into the structure with its backup
// copy, and writing the structure back safely. Remembers whether the file was unreadable at start
// so that a later save keeps a copy of the bytes it replaces.
class LaunchFile
{
public:
    explicit LaunchFile(const QString &path = {});

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    bool exists() const;
    // exe.xml -> exe.bak in the same folder.
    QString backupPath() const;
    // Where a save keeps the bytes it replaces; none unless set.
    const FileHistory &history() const { return m_history; }
    void setHistory(const FileHistory &history) { m_history = history; }

    // Empties the structure and fills it from the file. On success writes the backup and sets the
    // header and LaunchFileName (the full path). When the file cannot be read or parsed the
    // structure is left empty: the caller builds the default one and tells the user.
    LoadReport load(AddonStructure &structure);

    // Writes the structure in the launch file layout through a temporary file renamed over the
    // old one. Nothing is written when a label is not an element name or a value holds a
    // character XML cannot carry. On failure returns false and sets the reason, with the path.
    bool save(const AddonStructure &structure, QString *errorMessage);

    // Name of the copy a save made of a file that was unreadable at start; empty when none.
    QString unreadableCopyPath() const { return m_unreadableCopyPath; }

private:
    bool keepUnreadableCopy(QString *errorMessage);

    QString m_path;
    bool m_unreadableAtStart = false;
    QString m_unreadableCopyPath;
    FileHistory m_history;
};

#endif // LAUNCHFILE_H
