#ifndef KEPTVERSIONS_H
#define KEPTVERSIONS_H

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class AddonStructure;
class FileHistory;

// One earlier version of a launch file that the program keeps somewhere.
struct KeptVersion
{
    enum class Kind {
        Saved, // what this program last wrote to the file (beside the history)
        BeforeSave, // the file as a save found it, before replacing it (the history)
        Changed, // another program's version, kept beside the file by a save ("exe.changed-...")
        Unreadable, // a damaged file, kept beside the file by a save ("exe.unreadable-...")
        Backup, // the file as read at the last start ("exe.bak")
    };
    Kind kind = Kind::BeforeSave;
    QString path;
    QDateTime time; // local: when it was kept
};

// Every kept version of the launch file, newest first (of the same time, in the order of the
// kinds above).
QList<KeptVersion> keptVersions(const QString &launchPath, const FileHistory &history);

// What a version is, for the user: "before a save", "another program's version" ...
QString kindText(KeptVersion::Kind kind);
// The same as one word for scripts: "saved", "before-save", "changed", "unreadable", "backup".
QString kindName(KeptVersion::Kind kind);

// A kept version's bytes, exactly, never through a link. Nothing, with the reason, when it cannot
// be read.
std::optional<QByteArray> readVersionBytes(const QString &path, QString *error);

// Reads a kept version into the structure, a damaged one as far as the recovery brings it back
// (damaged is then set). Returns false with the reason when nothing of it can be read; the
// structure is then empty.
bool readKeptVersion(const QString &path, AddonStructure &structure, bool *damaged, QString *error);

#endif // KEPTVERSIONS_H
