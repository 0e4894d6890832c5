#ifndef KEPTBEFORE_H
#define KEPTBEFORE_H

#include "bytesdigest.h"
#include "filehistory.h"
#include "safefile.h"

#include <QByteArray>
#include <QString>

// Keeps the file's present bytes in the history before they are replaced by replacement, through
// the calls a save makes: a version started, given the file's bytes block by block, and kept
// under their digest. Nothing is kept when the history is off, when there is no file, when it is
// empty, or when it already holds the replacement. False with the reason when the version could
// not be started, read or kept.
inline bool keepBeforeReplacing(
    FileHistory &history, const QString &filePath, const QByteArray &replacement, QString *reason)
{
    if (!history.isEnabled())
        return true;
    safefile::OldFile file;
    QString failure;
    switch (file.open(filePath, &failure)) {
    case safefile::OldFile::Status::Missing:
    case safefile::OldFile::Status::NotRegular:
        return true;
    case safefile::OldFile::Status::Failed:
        if (reason)
            *reason = failure;
        return false;
    case safefile::OldFile::Status::Opened:
        break;
    }
    if (file.size() == 0)
        return true;
    FileHistory::Version version;
    if (!history.startVersion(filePath, &version, reason))
        return false;
    BytesDigest hash;
    QByteArray block(safefile::BlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(block.data(), block.size(), &failure);
        if (got < 0) {
            if (reason)
                *reason = failure;
            return false;
        }
        if (got == 0)
            break;
        hash.add(block.constData(), got);
        version.add(block.constData(), got);
    }
    const QByteArray digest = hash.result();
    if (digest == BytesDigest::of(replacement))
        return true;
    return history.keepVersion(filePath, &version, digest, reason);
}

#endif // KEPTBEFORE_H
