/*
 * Gathers the earlier versions of a launch file from three places, namely the history, the dated
 * copies in the file's folder and the backup, and reads them back. The listing goes by file names
 * and recorded times and opens none of the versions. Reading goes in two layers: the bytes are
 * fetched under a size limit, then parsed strictly, with recovery as the second try. The
 * comparison with the last save builds on both, reading the saved copy into a structure of its own
 * and setting it against the current list. Nothing here writes to disk or keeps state between
 * calls.
 */
#include "keptversions.h"

#include "addonstructure.h"
#include "filehistory.h"
#include "launchfile.h"
#include "launchfilereader.h"
#include "launchfilerecovery.h"
#include "safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>

namespace {

// The copies a save leaves beside the launch file: "exe.changed-20240131-235959.xml", with "-2"
// and so on when a name was taken.
QList<KeptVersion> copiesBeside(const QString &launchPath)
{
    // For "exe.xml" the pattern takes "exe.changed-20240131-235959.xml" and
    // "exe.unreadable-20240131-235959-2.xml". The name parts are escaped, so that a dot in them
    // matches only a dot.
    const QFileInfo launch(launchPath);
    const QString suffix = launch.suffix().isEmpty() ? QString() : u'.' + launch.suffix();
    const QRegularExpression pattern(u'^' + QRegularExpression::escape(launch.completeBaseName())
        + QStringLiteral(R"(\.(changed|unreadable)-(\d{8}-\d{6})(-\d+)?)")
        + QRegularExpression::escape(suffix) + u'$');
    QList<KeptVersion> copies;
    const QDir folder = launch.dir();
    // The wildcard only narrows the listing and would also let through "exe.my-notes.xml"; the
    // pattern decides below.
    const QStringList names = folder.entryList(
        { launch.completeBaseName() + QStringLiteral(".*-*") + suffix }, QDir::Files);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        const QString path = folder.filePath(name);
        if (!match.hasMatch() || safefile::isLink(path))
            continue;
        KeptVersion copy;
        copy.kind = match.captured(1) == QLatin1String("changed") ? KeptVersion::Kind::Changed
                                                                  : KeptVersion::Kind::Unreadable;
        copy.path = path;
        // The third capture is "-3" for the third copy of a second, which adds 3 ms; without a
        // number it is empty, reads as 0 and adds nothing.
        copy.time
            = QDateTime::fromString(match.captured(2), QLatin1String(LaunchFile::CopyTimeFormat));
        // Copies of the same second in the order they were made.
        copy.time = copy.time.addMSecs(match.captured(3).mid(1).toInt());
        copies << copy;
    }
    return copies;
}

} // namespace

QList<KeptVersion> keptVersions(const QString &launchPath, const FileHistory &history)
{
    QList<KeptVersion> versions;
    // The record's time is turned into local time, as KeptVersion promises for all its times.
    if (const std::optional<FileHistory::Written> written = history.lastWritten(launchPath))
        versions << KeptVersion { KeptVersion::Kind::Saved, written->copyPath,
            written->time.toLocalTime() };
    for (const QString &path : history.versions(launchPath))
        versions << KeptVersion { KeptVersion::Kind::BeforeSave, path,
            FileHistory::versionTime(path) };
    versions << copiesBeside(launchPath);
    const QString backup = LaunchFile::backupPathOf(launchPath);
    const QFileInfo backupInfo(backup);
    if (backupInfo.isFile() && !safefile::isLink(backup)) {
        // To the second, as the others are: the backup is written as the file is read, so a save
        // in the same second comes after it.
        QDateTime time = backupInfo.lastModified();
        time.setTime(QTime(time.time().hour(), time.time().minute(), time.time().second()));
        versions << KeptVersion { KeptVersion::Kind::Backup, backup, time };
    }
    std::stable_sort(
        versions.begin(), versions.end(), [](const KeptVersion &a, const KeptVersion &b) {
            // Newest first. At equal times the declaration order of Kind decides, so reordering
            // that enum changes this list: a save and a backup both at 12:00:05 come out with the
            // save first. Entries equal in both keep the order they were gathered in.
            if (a.time != b.time)
                return a.time > b.time;
            return int(a.kind) < int(b.kind);
        });
    return versions;
}

QString kindText(KeptVersion::Kind kind)
{
    switch (kind) {
    case KeptVersion::Kind::Saved:
        return QCoreApplication::translate("KeptVersion", "as this program saved it");
    case KeptVersion::Kind::BeforeSave:
        return QCoreApplication::translate("KeptVersion", "before a save");
    case KeptVersion::Kind::Changed:
        return QCoreApplication::translate("KeptVersion", "another program's version");
    case KeptVersion::Kind::Unreadable:
        return QCoreApplication::translate("KeptVersion", "damaged file");
    case KeptVersion::Kind::Backup:
        return QCoreApplication::translate("KeptVersion", "as read at start");
    }
    return {};
}

QString kindName(KeptVersion::Kind kind)
{
    // These words are not translated, unlike those of kindText, so scripts see the same ones in
    // every language.
    switch (kind) {
    case KeptVersion::Kind::Saved:
        return QStringLiteral("saved");
    case KeptVersion::Kind::BeforeSave:
        return QStringLiteral("before-save");
    case KeptVersion::Kind::Changed:
        return QStringLiteral("changed");
    case KeptVersion::Kind::Unreadable:
        return QStringLiteral("unreadable");
    case KeptVersion::Kind::Backup:
        return QStringLiteral("backup");
    }
    return {};
}

std::optional<QByteArray> readVersionBytes(const QString &path, QString *reason)
{
    // The cause is collected apart from the reason, because the caller may pass null for the
    // latter.
    safefile::OldFile file;
    QString cause;
    const auto fail = [&](const QString &why) {
        if (reason)
            *reason = QCoreApplication::translate("KeptVersion", "Could not read %1: %2")
                          .arg(safefile::nativePath(path), why);
        return std::nullopt;
    };
    switch (file.open(path, &cause)) {
    case safefile::OldFile::Status::Opened:
        break;
    case safefile::OldFile::Status::Missing:
        return fail(qt_error_string(ENOENT));
    case safefile::OldFile::Status::NotRegular:
        return fail(QCoreApplication::translate("KeptVersion", "it is not a regular file"));
    case safefile::OldFile::Status::Failed:
        return fail(cause);
    }
    // No more than the largest launch file the program reads, also of a file that grows while
    // it is read: a version beyond it could not be read back once put in place.
    const auto tooLarge
        = [&] { return fail(QCoreApplication::translate("KeptVersion", "it is too large")); };
    // Refuses a file already too large before any of it is read; the check in the loop covers
    // growth after this.
    if (file.size() > MaxLaunchFileSize)
        return tooLarge();
    QByteArray bytes;
    QByteArray block(safefile::BlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(block.data(), block.size(), &cause);
        if (got < 0)
            return fail(cause);
        // The end of the file. An empty file gives empty bytes, not an empty optional, so callers
        // must test the optional itself.
        if (got == 0)
            return bytes;
        // Tested before appending, so the buffer never grows past the limit; a file of exactly
        // that size is still accepted.
        if (bytes.size() + got > MaxLaunchFileSize)
            return tooLarge();
        bytes.append(block.constData(), got);
    }
}

bool readKeptVersion(const QString &path, AddonStructure &structure, bool *damaged, QString *reason)
{
    if (damaged)
        *damaged = false;
    // Emptied before the read, so that the early return below leaves no entries of an earlier
    // version behind.
    structure.clear();
    const std::optional<QByteArray> bytes = readVersionBytes(path, reason);
    if (!bytes)
        return false;
    QString rootName;
    QString cause;
    ReadFailure failure = ReadFailure::None;
    // The strict reader goes first, and its success leaves damaged false. Its cause is not passed
    // on: when recovery fails too, the caller gets one general reason.
    if (loadTreeFromXml(*bytes, structure, &rootName, &cause, &failure))
        return true;
    // Beyond the reader's limits the recovery would only meet them again, later.
    if (failure != ReadFailure::BeyondLimits && recoverTreeFromXml(*bytes, structure, nullptr)) {
        if (damaged)
            *damaged = true;
        return true;
    }
    // Takes out whatever a failed attempt may have left, since false promises an empty structure.
    structure.clear();
    if (reason)
        *reason = QCoreApplication::translate("KeptVersion", "Could not read %1: %2")
                      .arg(safefile::nativePath(path),
                          QCoreApplication::translate("KeptVersion", "it is not a launch file"));
    return false;
}

std::optional<ChangesByOthers> changesByOthers(
    const QString &launchPath, const FileHistory &history, const AddonStructure &current)
{
    const std::optional<FileHistory::Written> written = history.lastWritten(launchPath);
    if (!written)
        return std::nullopt;
    QString reason;
    // Equal digests settle the usual case without parsing the saved copy.
    if (safefile::digestOfFile(launchPath, &reason) == written->digest)
        return std::nullopt;
    AddonStructure saved;
    if (!readKeptVersion(written->copyPath, saved, nullptr, nullptr))
        return std::nullopt;
    ChangesByOthers changes;
    // The saved list comes first, so that "added" means present now but not at the last save.
    // Those are dropped before the test for emptiness: two entries added and none removed or
    // changed give no result, while two added and one removed give just the removed one.
    changes.difference = listdifference::difference(saved, current);
    changes.difference.added.clear();
    if (changes.difference.isEmpty())
        return std::nullopt;
    changes.saved
        = KeptVersion { KeptVersion::Kind::Saved, written->copyPath, written->time.toLocalTime() };
    return changes;
}
