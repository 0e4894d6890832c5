#ifndef KEPTVERSIONS_H
#define KEPTVERSIONS_H

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "listdifference.h"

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
// be read or is larger than MaxLaunchFileSize (the program could not read it back once put in
// place).
std::optional<QByteArray> readVersionBytes(const QString &path, QString *reason);

// Reads a kept version into the structure, a damaged one as far as the recovery brings it back
// (damaged is then set). Returns false with the reason when nothing of it can be read; the
// structure is then empty.
bool readKeptVersion(
    const QString &path, AddonStructure &structure, bool *damaged, QString *reason);

// What another program changed in the launch file since this program last saved it: the entries
// it removed and the settings it changed, compared with the list as this program wrote it
// (current is the file's list as just read). Entries only added are an installer's normal work
// and count for nothing. None when the file holds what this program wrote, when no save of it is
// recorded, or when nothing but entries were added.
struct ChangesByOthers
{
    listdifference::Difference difference; // removed and changed only
    KeptVersion saved; // the list as this program wrote it
};
std::optional<ChangesByOthers> changesByOthers(
    const QString &launchPath, const FileHistory &history, const AddonStructure &current);

#endif // KEPTVERSIONS_H
