#include "launchfile.h"

#include "addonstructure.h"
#include "launchfilereader.h"
#include "launchfilerecovery.h"
#include "launchfilewriter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <exception>
#include <new>
#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace {

constexpr qint64 CopyBlockSize = 64 * 1024;

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Gives up a save file: the temporary file goes, the target stays as it was.
void discard(QSaveFile &file)
{
    file.cancelWriting();
    file.commit();
}

// Opens a save file without Qt's write buffer: QSaveFile keeps small writes in its buffer, and
// commit() does not report a write error of its own final flush.
bool openUnbuffered(QSaveFile &file, QString *reason)
{
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return true;
    *reason = file.errorString();
    return false;
}

// Writes all the bytes or fails with the system's reason. A write the system cuts short returns
// what it wrote without a reason; writing the rest brings the reason (a full device, say).
bool writeAll(QSaveFile &file, const char *data, qint64 size, QString *reason)
{
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0) {
            *reason = file.errorString();
            discard(file);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Completes a save file once every byte has reached it. On POSIX systems the data is synced
// first, so that a full device found late (delayed allocation) is reported too. On failure the
// temporary file is removed and reason holds the system's reason.
bool commitFully(QSaveFile &file, QString *reason)
{
    if (!file.flush()) {
        *reason = file.errorString();
        discard(file);
        return false;
    }
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0) {
        *reason = qt_error_string(errno);
        discard(file);
        return false;
    }
#endif
    if (!file.commit()) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

// Writes the bytes through a temporary file that replaces the target only once it is complete.
bool writeSafely(const QString &path, const QByteArray &bytes, QString *reason)
{
    QSaveFile file(path);
    return openUnbuffered(file, reason) && writeAll(file, bytes.constData(), bytes.size(), reason)
        && commitFully(file, reason);
}

// Copies a file block by block (it may be too large to hold) into a new file of that name,
// written safely like a save.
bool copySafely(const QString &from, const QString &to, QString *reason)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *reason = source.errorString();
        return false;
    }
    QSaveFile target(to);
    if (!openUnbuffered(target, reason))
        return false;
    QByteArray block(CopyBlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 read = source.read(block.data(), block.size());
        if (read < 0) {
            *reason = source.errorString();
            discard(target);
            return false;
        }
        if (read == 0)
            break;
        if (!writeAll(target, block.constData(), read, reason))
            return false;
    }
    return commitFully(target, reason);
}

// Tells whether the file on disk is still the one read or saved. BLAKE2b is as strong as SHA-256
// and four times as fast in Qt's own code, which matters on a launch file of many megabytes.
constexpr QCryptographicHash::Algorithm DigestAlgorithm = QCryptographicHash::Blake2b_256;

QByteArray digestOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, DigestAlgorithm);
}

// The digest of a file's bytes, read block by block; nothing when it cannot be read.
std::optional<QByteArray> digestOfFile(const QString &path, QString *reason)
{
    QFile file(path);
    QCryptographicHash hash(DigestAlgorithm);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)
        || file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
        return std::nullopt;
    }
    return hash.result();
}

// A name that nothing holds, not even a link: "exe.<kind>-20240131-235959.xml" beside the launch
// file, with "-2", "-3" ... added when that is taken.
QString freeCopyPath(const QString &path, const QString &kind)
{
    const QFileInfo info(path);
    const QString stem = info.completeBaseName() + u'.' + kind + u'-'
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const auto taken = [](const QString &candidate) {
        const QFileInfo candidateInfo(candidate);
        return candidateInfo.exists() || candidateInfo.isSymLink();
    };
    QString copyPath = info.dir().filePath(stem + suffix);
    for (int n = 2; taken(copyPath); ++n)
        copyPath = info.dir().filePath(stem + u'-' + QString::number(n) + suffix);
    return copyPath;
}

// The backup goes into the file of its name, never through a link: a link of that name is
// replaced by a regular file, and whatever it points to stays untouched.
bool writeBackup(const QString &path, const QByteArray &bytes, QString *errorMessage)
{
    QString reason;
    bool written = false;
    QFile link(path);
    if (QFileInfo(path).isSymLink() && !link.remove())
        reason = link.errorString();
    else
        written = writeSafely(path, bytes, &reason);
    if (!written)
        *errorMessage = QCoreApplication::translate("LaunchFile", "Could not write %1: %2")
                            .arg(nativePath(path), reason);
    return written;
}

} // namespace

LaunchFile::LaunchFile(const QString &path)
    : m_path(path)
{ }

void LaunchFile::setPath(const QString &path)
{
    m_path = path;
    m_known = Known::Absent;
    m_digest.clear();
    m_unreadableAtStart = false;
    m_keptDigest.clear();
    m_unreadableCopyPath.clear();
    m_changedCopyPath.clear();
}

bool LaunchFile::exists() const
{
    return QFileInfo(m_path).isFile();
}

QString LaunchFile::backupPath() const
{
    const QFileInfo info(m_path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".bak"));
}

LoadReport LaunchFile::load(AddonStructure &structure)
{
    LoadReport report;
    // Until the file has been read in full and parsed, it counts as unreadable.
    m_known = Known::Unknown;
    m_digest.clear();
    m_unreadableAtStart = true;

    // Whatever goes wrong while reading, memory running out on a huge file included, leaves the
    // file unreadable and the structure empty.
    try {
        structure.clear();
        QFile file(m_path);
        // A device or a pipe of that name would block or never end.
        if (!QFileInfo(m_path).isFile()) {
            report.reason = QStringLiteral("not a regular file");
            return report;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            report.reason = file.errorString();
            return report;
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            report.reason = file.errorString();
            return report;
        }
        m_known = Known::Digest;
        m_digest = digestOf(bytes);

        QString rootName;
        if (!loadTreeFromXml(bytes, structure, &rootName, &report.reason)) {
            // The bytes were read but are not well-formed: what can be read of them is brought
            // back. The file stays unreadable for a save, which keeps it as a copy first.
            Recovery recovery;
            if (!recoverTreeFromXml(bytes, structure, &recovery))
                return report;
            structure.setLaunchFileName(m_path);
            if (recovery.rootFound)
                report.header = QStringLiteral("%1  Type=%2  Version=%3")
                                    .arg(recovery.rootName, structure.rootType(),
                                        structure.rootVersion());
            report.recoveredEntries = recovery.entries;
            // A file that the reader refuses for a reason recovery does not see counts as
            // damaged from its first line.
            report.damagedLine = std::max(1, recovery.damagedLine);
            report.outcome = LoadReport::Outcome::Recovered;
            return report;
        }

        // The backup is the file as it was read, byte for byte.
        writeBackup(backupPath(), bytes, &report.backupError);
        structure.setLaunchFileName(m_path);
        report.header = QStringLiteral("%1  Type=%2  Version=%3")
                            .arg(rootName, structure.rootType(), structure.rootVersion());
        report.outcome = LoadReport::Outcome::Loaded;
        m_unreadableAtStart = false;
        return report;
    } catch (const std::exception &failure) {
        const bool outOfMemory = dynamic_cast<const std::bad_alloc *>(&failure) != nullptr;
        m_unreadableAtStart = true;
        structure.clear();
        LoadReport unreadable;
        unreadable.reason = outOfMemory ? QStringLiteral("out of memory while reading")
                                        : QString::fromLocal8Bit(failure.what());
        return unreadable;
    }
}

bool LaunchFile::save(const AddonStructure &structure, QString *errorMessage, QString *notice)
{
    QByteArray bytes;
    QString reason;
    if (!saveTreeToXml(structure, &bytes, &reason)) {
        if (errorMessage)
            *errorMessage = reason;
        return false;
    }
    QString kept;
    if (!keepVersionOnDisk(errorMessage, &kept))
        return false;
    // The earlier version goes into the history first (that sets the reason when it fails).
    QString failure;
    if (m_history.keepBeforeReplacing(m_path, bytes, &failure)
        && !writeSafely(m_path, bytes, &reason))
        failure = QCoreApplication::translate("LaunchFile", "Could not write %1: %2")
                      .arg(nativePath(m_path), reason);
    if (!failure.isEmpty()) {
        if (errorMessage) {
            *errorMessage = failure;
            // The copy was made all the same; the user must not miss where it is.
            if (!kept.isEmpty())
                *errorMessage += QStringLiteral("\n\n") + kept;
        }
        return false;
    }
    m_known = Known::Digest;
    m_digest = digestOf(bytes);
    m_unreadableAtStart = false;
    if (notice)
        *notice = kept;
    return true;
}

// Bytes the program never read, or could not read, may hold entries the simulator launches: those
// of a file that was unreadable at start, and those another program wrote while the file was
// open. They are kept under a new name before the structure replaces them.
bool LaunchFile::keepVersionOnDisk(QString *errorMessage, QString *notice)
{
    const QFileInfo info(m_path);
    // Nothing to keep; a folder or a device in the way makes the write fail with its reason.
    if (!info.isFile() || info.size() == 0)
        return true;

    QString reason;
    const std::optional<QByteArray> digest = digestOfFile(m_path, &reason);
    if (!digest) {
        // What cannot be read can be neither checked nor kept: it is not replaced either.
        if (errorMessage)
            *errorMessage = QCoreApplication::translate("LaunchFile", "Could not read %1: %2")
                                .arg(nativePath(m_path), reason);
        return false;
    }
    if (*digest == m_keptDigest)
        return true; // kept by an earlier attempt that could not write the file
    const bool changed
        = m_known == Known::Absent || (m_known == Known::Digest && *digest != m_digest);
    if (!changed && !m_unreadableAtStart)
        return true;

    const QString copyPath
        = freeCopyPath(m_path, changed ? QStringLiteral("changed") : QStringLiteral("unreadable"));
    if (!copySafely(m_path, copyPath, &reason)) {
        if (errorMessage)
            *errorMessage = changed
                ? QCoreApplication::translate("LaunchFile",
                    "Could not keep a copy of %1, which another program changed while it "
                    "was open, as %2: %3")
                      .arg(nativePath(m_path), nativePath(copyPath), reason)
                : QCoreApplication::translate(
                    "LaunchFile", "Could not keep a copy of the unreadable file %1 as %2: %3")
                      .arg(nativePath(m_path), nativePath(copyPath), reason);
        return false;
    }
    m_keptDigest = *digest;
    if (changed) {
        m_changedCopyPath = copyPath;
        *notice = QCoreApplication::translate("LaunchFile",
            "Another program changed %1 while it was open. Its version is kept as %2.")
                      .arg(nativePath(m_path), nativePath(copyPath));
    } else {
        m_unreadableCopyPath = copyPath;
    }
    return true;
}
