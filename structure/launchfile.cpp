#include "launchfile.h"

#include "addonstructure.h"
#include "bytesdigest.h"
#include "launchfilereader.h"
#include "launchfilerecovery.h"
#include "launchfilewriter.h"
#include "safefile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace {

using safefile::nativePath;

QByteArray digestOf(const QByteArray &bytes)
{
    return BytesDigest::of(bytes);
}

// The digest of what the file at path holds now, or whether it still holds what was read (with
// that digest, in that state): known without reading it where the system can tell. What cannot
// be read counts as the empty bytes, as a missing file does.
bool holdsWhatWasRead(const QString &path, const QByteArray &digest,
    const safefile::FileIdentity &identity, std::optional<QByteArray> *now = nullptr)
{
    safefile::OldFile file;
    QString ignored;
    std::optional<QByteArray> found;
    if (file.open(path, &ignored) == safefile::OldFile::Status::Opened) {
        if (file.identity().unchangedSince(identity))
            return true;
        found = safefile::digestOfFile(&file, &ignored);
    }
    if (now)
        *now = found;
    return found.value_or(digestOf(QByteArray())) == digest;
}

// Bytes of fewer are hashed and copied into the history on the saving thread: that takes less
// than starting and joining another one (about 60 µs here, the work about 0.25 ns a byte).
constexpr qsizetype CopyOnThreadFrom = 256 * 1024;

QString couldNotWrite(const QString &path, const QString &cause)
{
    return QCoreApplication::translate("LaunchFile", "Could not write %1: %2")
        .arg(nativePath(path), cause);
}

// Why a step threw: nothing in this program throws, so it is memory running out, told as the
// system tells it.
QString thrownCause(const std::exception &thrown)
{
    return dynamic_cast<const std::bad_alloc *>(&thrown)
        ? QString::fromLocal8Bit(std::strerror(ENOMEM))
        : QString::fromLocal8Bit(thrown.what());
}

// Notices are told one after the other, each a paragraph.
void addNotice(QString *notice, const QString &text)
{
    *notice = notice->isEmpty() ? text : *notice + QStringLiteral("\n\n") + text;
}

// A name that nothing holds, not even a link: "exe.<kind>-20240131-235959.xml" beside the launch
// file, with "-2", "-3" ... added when that is taken.
QString freeCopyPath(const QString &path, const QString &kind)
{
    const QFileInfo info(path);
    const QString stem = info.completeBaseName() + u'.' + kind + u'-'
        + QDateTime::currentDateTime().toString(QLatin1String(LaunchFile::CopyTimeFormat));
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

QString sizeLimitReason()
{
    return QCoreApplication::translate("LaunchFile", "larger than %1 MiB")
        .arg(MaxLaunchFileSize >> 20);
}

// The backup goes into the file of its name, never through a link: a link of that name is
// replaced by a regular file, and whatever it points to stays untouched.
bool writeBackup(const QString &path, const QByteArray &bytes, QString *reason)
{
    QString cause;
    const bool written = safefile::replaceFile(path, bytes, &cause);
    if (!written)
        *reason = couldNotWrite(path, cause);
    return written;
}

} // namespace

LaunchFile::LaunchFile(const QString &path)
    : m_path(path)
{ }

void LaunchFile::setPath(const QString &path)
{
    m_path = path;
    m_bytesRead.clear();
    m_knownBytes.clear();
    m_known = Known::Absent;
    m_digest.clear();
    m_written = {};
    m_unreadableAtStart = false;
    m_keptDigest.clear();
    m_unreadableCopyPath.clear();
    m_changedCopyPath.clear();
}

bool LaunchFile::exists() const
{
    return QFileInfo(m_path).isFile();
}

QString LaunchFile::backupPathOf(const QString &launchPath)
{
    const QFileInfo info(launchPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".bak"));
}

namespace {

// What needs the bytes read but need not wait for the reader: on a thread of its own where the
// file is large enough for that to pay, else at once. The thread has ended before this does;
// wait() throws what the work threw.
template <typename Work> class Alongside
{
public:
    static constexpr qsizetype OwnThreadFrom = qsizetype(1) << 20; // bytes

    Alongside(qsizetype size, Work work)
        : m_work(std::move(work))
    {
        if (size >= OwnThreadFrom) {
            try {
                m_thread = std::thread([this] { run(); });
                return;
            } catch (const std::system_error &) {
                // No thread to be had: the work is done here.
            }
        }
        run();
    }
    Alongside(const Alongside &) = delete;
    Alongside &operator=(const Alongside &) = delete;
    ~Alongside()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_failure)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
    }

private:
    void run()
    {
        try {
            m_work();
        } catch (...) {
            m_failure = std::current_exception();
        }
    }

    Work m_work;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace

LoadReport LaunchFile::load(
    AddonStructure &structure, const std::function<void(const QByteArray &)> &alongside)
{
    LoadReport report;
    // Until the file has been read in full and parsed, it counts as unreadable.
    m_known = Known::Unknown;
    m_digest.clear();
    m_written = {};
    m_unreadableAtStart = true;
    m_bytesRead.clear();
    m_knownBytes.clear();

    // Whatever goes wrong while reading, memory running out on a huge file included, leaves the
    // file unreadable and the structure empty.
    try {
        structure.clear();
        QFile file(m_path);
        // A device or a pipe of that name would block or never end.
        if (!QFileInfo(m_path).isFile()) {
            report.reason = QCoreApplication::translate("LaunchFile", "not a regular file");
            return report;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            report.reason = file.errorString();
            return report;
        }
        // A file that grows while it is read is cut one byte beyond the limit, so that it is
        // refused all the same.
        if (file.size() > MaxLaunchFileSize) {
            report.reason = sizeLimitReason();
            return report;
        }
        const QByteArray bytes = file.read(MaxLaunchFileSize + 1);
        if (file.error() != QFileDevice::NoError) {
            report.reason = file.errorString();
            return report;
        }
        if (bytes.size() > MaxLaunchFileSize) {
            report.reason = sizeLimitReason();
            return report;
        }
        // The digest, and what the caller does with the bytes, while the reader reads them.
        QByteArray digest;
        Alongside beside(bytes.size(), [&] {
            digest = digestOf(bytes);
            if (alongside)
                alongside(bytes);
        });
        // Known from here on, whatever the reader makes of the bytes, as when it fails.
        const auto known = [&] {
            beside.wait();
            m_known = Known::Digest;
            m_digest = digest;
            m_size = bytes.size();
        };
        QString rootName;
        ReadFailure failure = ReadFailure::None;
        bool read = false;
        try {
            read = loadTreeFromXml(bytes, structure, &rootName, &report.reason, &failure);
        } catch (...) {
            known();
            throw;
        }
        known();
        if (!read) {
            // Bytes beyond the reader's limits are not looked at any further: the recovery would
            // meet the same limits, only later.
            if (failure == ReadFailure::BeyondLimits)
                return report;
            // The bytes were read but are not well-formed: what can be read of them is brought
            // back. The file stays unreadable for a save, which keeps it as a copy first.
            Recovery recovery;
            if (!recoverTreeFromXml(bytes, structure, &recovery)) {
                if (recovery.tooManyNodes)
                    report.reason = tooManyElementsReason();
                return report;
            }
            if (recovery.rootFound)
                report.header
                    = QStringLiteral("%1  Type=%2  Version=%3")
                          .arg(recovery.rootName, structure.rootType(), structure.rootVersion());
            report.recoveredEntries = recovery.entries;
            // A file that the reader refuses for a reason recovery does not see counts as
            // damaged from its first line.
            report.damagedLine = std::max(1, recovery.damagedLine);
            report.outcome = LoadReport::Outcome::Recovered;
            return report;
        }

        // The backup is the file as it was read, byte for byte.
        if (m_writesBackup)
            writeBackup(backupPath(), bytes, &report.backupError);
        report.header = QStringLiteral("%1  Type=%2  Version=%3")
                            .arg(rootName, structure.rootType(), structure.rootVersion());
        report.outcome = LoadReport::Outcome::Loaded;
        m_unreadableAtStart = false;
        m_bytesRead = bytes;
        m_knownBytes = bytes;
        return report;
    } catch (const std::exception &failure) {
        const bool outOfMemory = dynamic_cast<const std::bad_alloc *>(&failure) != nullptr;
        m_unreadableAtStart = true;
        structure.clear();
        LoadReport unreadable;
        unreadable.reason = outOfMemory
            ? QCoreApplication::translate("LaunchFile", "out of memory while reading")
            : QString::fromLocal8Bit(failure.what());
        return unreadable;
    }
}

bool LaunchFile::save(const AddonStructure &structure, QString *reason, QString *notice)
{
    return guardedSave(
        [&](QString *failure, QString *kept) {
            // The buffer of the last save but one is written over (the last one's bytes are the
            // known ones): a file of many megabytes is then neither mapped nor sized anew.
            if (m_formatted.isSharedWith(m_knownBytes))
                std::swap(m_formatted, m_formattedBefore);
            return saveTreeToXmlInto(structure, &m_formatted, failure)
                && saveBytes(m_formatted, failure, kept);
        },
        reason, notice);
}

bool LaunchFile::saveExactly(const QByteArray &bytes, QString *reason, QString *notice)
{
    return guardedSave(
        [&](QString *failure, QString *kept) { return saveBytes(bytes, failure, kept); }, reason,
        notice);
}

bool LaunchFile::guardedSave(
    const std::function<bool(QString *, QString *)> &saving, QString *reason, QString *notice)
{
    QString failure;
    QString kept;
    bool saved = false;
    // Nothing may escape a save: memory running out on a huge file is an error like any other,
    // and the structure stays as it is.
    try {
        saved = saving(&failure, &kept);
    } catch (const std::exception &thrown) {
        failure = couldNotWrite(m_path, thrownCause(thrown));
    }
    if (!saved) {
        // A copy made all the same: the user must not miss where it is.
        if (!kept.isEmpty())
            failure += QStringLiteral("\n\n") + kept;
        if (reason)
            *reason = failure;
        return false;
    }
    if (notice)
        *notice = kept;
    return true;
}

// The file a save writes: the launch file, or the regular file it links to. A link to anything
// else, or to nothing, is refused: nothing is ever written through it.
std::optional<QString> LaunchFile::saveTarget(QString *reason) const
{
    if (!safefile::isLink(m_path))
        return m_path;
    const QFileInfo link(m_path);
    const QString target = link.canonicalFilePath();
    if (target.isEmpty()) {
        *reason = QCoreApplication::translate(
            "LaunchFile", "Could not write %1: it is a link to %2, which does not exist.")
                      .arg(nativePath(m_path), nativePath(link.symLinkTarget()));
        return std::nullopt;
    }
    if (!QFileInfo(target).isFile()) {
        *reason = QCoreApplication::translate(
            "LaunchFile", "Could not write %1: it is a link to %2, which is not a regular file.")
                      .arg(nativePath(m_path), nativePath(target));
        return std::nullopt;
    }
    return target;
}

struct LaunchFile::Present
{
    safefile::OldFile file;
    // An empty or missing file counts as the empty bytes: nothing to keep.
    bool exists = false;
    QByteArray digest;
    // The file's state as it was opened, to tell later whether it changed without reading it.
    safefile::FileIdentity identity;
    // How many bytes the digest is of.
    qint64 size = 0;
    // The digest of the bytes that replace it, taken while the new file goes to the disk unless
    // it is needed before.
    QByteArray newDigest;
    // A copy started before the read, for a file known to need one, and why it failed.
    bool copyKnownDue = false;
    safefile::NewFile copy;
    QString copyFailure;
    FileHistory::Version version;
};

// Bytes the program never read, or could not read, may hold entries the simulator launches: those
// of a file that was unreadable at start, and those another program wrote while the file was
// open. They are kept under a new name before the structure replaces them, and so is a version
// that another program writes while the save is under way. Each byte is hashed once: the old file
// as it is read, the new bytes while they go to the disk; what comes out of the exchange is read
// again only where the system cannot tell that it is the file that was read.
bool LaunchFile::saveBytes(const QByteArray &bytes, QString *reason, QString *kept)
{
    const std::optional<QString> target = saveTarget(reason);
    if (!target)
        return false;
    Present present;
    return readWhatIsOnDisk(*target, &present, reason)
        && keepWhatWouldBeLost(*target, bytes, &present, reason, kept)
        && putNewFileInPlace(*target, bytes, &present, reason, kept);
}

// The file on disk is read once, block by block, for its digest, the history (unless the history
// takes the file itself under a second name) and, when it is known beforehand to need one
// (unreadable at start, never read, or of another size than read), the copy.
bool LaunchFile::readWhatIsOnDisk(const QString &target, Present *present, QString *reason)
{
    QString cause;
    present->digest = digestOf(QByteArray());
    switch (present->file.open(target, &cause)) {
    case safefile::OldFile::Status::Missing:
        return true;
    case safefile::OldFile::Status::NotRegular:
        *reason = couldNotWrite(
            m_path, QCoreApplication::translate("LaunchFile", "it is not a regular file"));
        return false;
    case safefile::OldFile::Status::Failed:
        // What cannot be read can be neither checked nor kept: it is not replaced either.
        *reason = QCoreApplication::translate("LaunchFile", "Could not read %1: %2")
                      .arg(nativePath(m_path), cause);
        return false;
    case safefile::OldFile::Status::Opened:
        present->exists = present->file.size() > 0;
        break;
    }
    if (!present->exists)
        return true;
    present->identity = present->file.identity();
    FileHistory::Version &version = present->version;
    if (m_history.isEnabled() && !m_history.startVersion(m_path, &version, reason, &present->file))
        return false;
    // A size other than the one last read or written is a change known at once.
    present->copyKnownDue = m_unreadableAtStart || m_known == Known::Absent
        || (m_known == Known::Digest && present->file.size() != m_size);
    if (present->copyKnownDue)
        present->copy.create(target, &present->copyFailure);
    // The file this program put in place at its last save, in the state it left it: its bytes
    // are the ones saved, and are read only where the history needs them. That state tells any
    // later write where the system stamps every write (asked only now: a program that saves
    // once never needs to know).
    const auto inStateWritten = [&] {
        safefile::FileIdentity written = m_written;
        written.settled = true;
        return present->identity.unchangedSince(written)
            && (m_written.settled || safefile::stampsEveryWrite(QFileInfo(target).absolutePath()));
    };
    if (!present->copyKnownDue && m_known == Known::Digest
        && (!version.isStarted() || version.isLinked()) && inStateWritten()) {
        present->digest = m_digest;
        present->size = m_size;
        // No write has begun since (each would have been stamped anew): the check after the
        // exchange may trust this state too.
        present->identity.settled = true;
        return true;
    }
    BytesDigest hash;
    QByteArray block(safefile::BlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = present->file.read(block.data(), block.size(), &cause);
        if (got < 0) {
            *reason = QCoreApplication::translate("LaunchFile", "Could not read %1: %2")
                          .arg(nativePath(m_path), cause);
            return false;
        }
        if (got == 0)
            break;
        hash.add(block.constData(), got);
        present->size += got;
        if (version.isStarted() && !version.isLinked())
            version.add(block.constData(), got);
        if (present->copy.isOpen() && present->copyFailure.isEmpty())
            present->copy.write(block.constData(), got, &present->copyFailure);
    }
    present->digest = hash.result();
    return true;
}

// The copy of bytes the program did not know, and the history's version of the file, unless it
// holds the new bytes already. Only a file of the same size that turns out to have changed since
// it was read is read again into its copy; should it change in between, the check after the
// exchange finds it.
bool LaunchFile::keepWhatWouldBeLost(const QString &target, const QByteArray &bytes,
    Present *present, QString *reason, QString *kept)
{
    if (!present->exists)
        return true;
    const QByteArray &digest = present->digest;
    if (digest != m_keptDigest) {
        const bool copyKnownDue = present->copyKnownDue;
        const bool changed
            = m_known == Known::Absent || (m_known == Known::Digest && digest != m_digest);
        if (changed || m_unreadableAtStart) {
            safefile::NewFile &copy = present->copy;
            QString &copyFailure = present->copyFailure;
            if (!copyKnownDue && copy.create(target, &copyFailure)
                && present->file.rewind(&copyFailure)) {
                QByteArray block(safefile::BlockSize, Qt::Uninitialized);
                for (;;) {
                    const qint64 got = present->file.read(block.data(), block.size(), &copyFailure);
                    if (got <= 0 || !copy.write(block.constData(), got, &copyFailure))
                        break;
                }
            }
            if (!keepCopy(&copy, copyFailure, changed, digest, reason, kept))
                return false;
        }
    }
    present->file.close();
    FileHistory::Version &version = present->version;
    // Bytes of another size are others: the new ones are hashed for this only when they might be
    // the same.
    if (version.isStarted() && present->size == bytes.size()) {
        present->newDigest = digestOf(bytes);
        if (digest == present->newDigest)
            version.drop();
    }
    // A version linked to the file is the file itself: it is kept once the new file has taken
    // its place, and only if it still holds the bytes that were read.
    if (version.isStarted() && !version.isLinked()
        && !m_history.keepVersion(m_path, &version, digest, reason))
        return false;
    return true;
}

// The new file is written and synced under a name of its own, then takes the old one's place;
// what that hands back is looked at for another program's version.
bool LaunchFile::putNewFileInPlace(const QString &target, const QByteArray &bytes, Present *present,
    QString *reason, QString *kept)
{
    QString cause;
    safefile::NewFile file;
    if (!file.create(target, &cause) || !file.write(bytes, &cause)) {
        *reason = couldNotWrite(m_path, cause);
        return false;
    }
    file.setPermissionsOf(target);
    // The new bytes' digest and the history's copy of them are made on another thread while the
    // new file goes to the disk, unless they take less than starting a thread; both are complete
    // before the new file gets a name.
    FileHistory::WrittenCopy copy;
    {
        const auto work = [&] {
            try {
                if (present->newDigest.isEmpty())
                    present->newDigest = digestOf(bytes);
                if (m_history.isEnabled())
                    copy.make(m_history, m_path, file, bytes);
            } catch (...) {
                // The record writes the copy itself, and the digest is taken below.
            }
        };
        // The thread has ended before this block does, whatever ends it.
        struct Copying
        {
            std::thread thread;
            ~Copying()
            {
                if (thread.joinable())
                    thread.join();
            }
        } copying;
        if (bytes.size() < CopyOnThreadFrom) {
            work();
        } else {
            try {
                copying.thread = std::thread(work);
            } catch (const std::system_error &) {
                // No thread to be had: the work is done here, before the sync.
                work();
            }
        }
        const bool synced = file.sync(&cause);
        if (copying.thread.joinable())
            copying.thread.join();
        if (!synced) {
            *reason = couldNotWrite(m_path, cause);
            return false;
        }
    }
    if (present->newDigest.isEmpty())
        present->newDigest = digestOf(bytes);
    // The new file's state while no other program can reach it yet (it has no name, or a new
    // one of its own): the next save knows it by that state.
    const safefile::FileIdentity written = file.identity();

    // From here until every name is settled, a request to end waits.
    const safefile::HeldSignals held;
    QString replaced;
    const auto beforeReplacing = [&](bool exchanging, QString *why) {
        if (m_beforeReplacing)
            m_beforeReplacing();
        if (exchanging)
            return true;
        // Without an exchange, the old file is checked once more just before the rename.
        if (holdsWhatWasRead(target, present->digest, present->identity))
            return true;
        *why = QCoreApplication::translate("LaunchFile",
            "another program changed it while it was being saved; nothing was written. Save "
            "again to keep that program's version as a copy.");
        return false;
    };
    if (!file.replaceKeepingOld(target, &replaced, &cause, beforeReplacing)) {
        *reason = couldNotWrite(m_path, cause);
        return false;
    }
    // The file is saved: nothing from here on may make it look otherwise. What fails after this,
    // memory running out included, is told in the save's notice.
    m_unreadableAtStart = false;
    m_digest = present->newDigest;
    m_written = written;
    m_size = bytes.size();
    m_known = Known::Digest;
    m_knownBytes = bytes;
    try {
        keepReplaced(replaced, present, true, kept);
    } catch (const std::exception &) {
        // What came out could not be looked at: it is kept as it is, under a copy's name
        // where possible, under its temporary name otherwise.
        try {
            keepReplaced(replaced, present, false, kept);
        } catch (const std::exception &thrown) {
            addNotice(kept,
                QCoreApplication::translate(
                    "LaunchFile", "Could not keep the version of %1 that this save replaced: %2")
                    .arg(nativePath(m_path), thrownCause(thrown)));
        }
    }
    // What this program wrote, for telling at the next start what another program changed since.
    // Recorded after the replaced file went into the history, so that the record is never older
    // than the version it replaced: the versions are listed by their times. Its copy, made while
    // the new file was synced, is not synced: the user's bytes are safe in the file itself.
    try {
        QString unrecorded;
        if (!m_history.recordWritten(m_path, bytes, &unrecorded, present->newDigest, &copy))
            addNotice(kept, unrecorded);
    } catch (const std::exception &thrown) {
        addNotice(kept,
            QCoreApplication::translate("LaunchFile", "Could not record what was saved to %1: %2")
                .arg(nativePath(m_path), thrownCause(thrown)));
    }
    return true;
}

// Keeps the bytes read from the launch file, which the read wrote into copy as well, under a new
// name beside it.
bool LaunchFile::keepCopy(safefile::NewFile *copy, QString cause, bool changed,
    const QByteArray &digest, QString *reason, QString *kept)
{
    QString copyPath
        = freeCopyPath(m_path, changed ? QStringLiteral("changed") : QStringLiteral("unreadable"));
    const bool ready = cause.isEmpty() && copy->isOpen() && copy->sync(&cause);
    bool published = false;
    // A name taken meanwhile is passed over; the last of them taken too is a failure.
    for (int attempt = 0; ready && !published && attempt < 100; ++attempt) {
        bool taken = false;
        published = copy->publishAs(copyPath, &taken, &cause);
        if (!published && !taken)
            break;
        if (!published)
            copyPath = freeCopyPath(
                m_path, changed ? QStringLiteral("changed") : QStringLiteral("unreadable"));
    }
    if (!published) {
        copy->discard();
        *reason = changed ? QCoreApplication::translate("LaunchFile",
                      "Could not keep a copy of %1, which another program changed while it "
                      "was open, as %2: %3")
                                .arg(nativePath(m_path), nativePath(copyPath), cause)
                          : QCoreApplication::translate("LaunchFile",
                              "Could not keep a copy of the unreadable file %1 as %2: %3")
                                .arg(nativePath(m_path), nativePath(copyPath), cause);
        return false;
    }
    m_keptDigest = digest;
    if (changed) {
        m_changedCopyPath = copyPath;
        *kept = QCoreApplication::translate("LaunchFile",
            "Another program changed %1 while it was open. Its version is kept as %2.")
                    .arg(nativePath(m_path), nativePath(copyPath));
    } else {
        m_unreadableCopyPath = copyPath;
    }
    return true;
}

// What the new file replaced, handed back under a temporary name (none where the system has no
// exchange, or nothing was there): the bytes that were read go, into the history when it took
// the file itself; anything else is another program's version written while the save was under
// way, and is kept as a copy. Unless known, what came out is not looked at, only kept.
void LaunchFile::keepReplaced(const QString &replaced, Present *present, bool known, QString *kept)
{
    FileHistory::Version &version = present->version;
    const auto keepVersion = [&] {
        QString failure;
        if (version.isLinked()
            && !m_history.keepVersion(m_path, &version, present->digest, &failure))
            addNotice(kept, failure);
    };
    if (replaced.isEmpty()) {
        keepVersion();
        return;
    }
    std::optional<QByteArray> outDigest;
    if (known && holdsWhatWasRead(replaced, present->digest, present->identity, &outDigest)) {
        keepVersion();
        QFile::remove(replaced);
        return;
    }
    // The rename never replaces a name, a link included: a name taken meanwhile is passed over.
    // When it fails otherwise, the version stays where it is.
    QString copyPath = freeCopyPath(m_path, QStringLiteral("changed"));
    bool moved = false;
    for (int attempt = 0; !moved && attempt < 100; ++attempt) {
        bool taken = false;
        QString ignored;
        moved = safefile::renameWithoutReplacing(replaced, copyPath, &taken, &ignored);
        if (!moved && !taken) {
            // Only the folder's sync may have failed: the name then moved all the same.
            moved = !QFileInfo::exists(replaced) && !safefile::isLink(replaced);
            break;
        }
        if (!moved)
            copyPath = freeCopyPath(m_path, QStringLiteral("changed"));
    }
    if (!moved)
        copyPath = replaced;
    m_changedCopyPath = copyPath;
    if (outDigest)
        m_keptDigest = *outDigest;
    const QString text = QCoreApplication::translate(
        "LaunchFile", "Another program changed %1 while it was open. Its version is kept as %2.")
                             .arg(nativePath(m_path), nativePath(copyPath));
    addNotice(kept, text);
    // The history's version is the file that was read; another program may have written that
    // file in place, and then the copy holds it.
    if (known && version.isLinked()) {
        QString ignored;
        if (safefile::digestOfFile(version.linkedName(), &ignored) == present->digest)
            keepVersion();
    }
}

bool LaunchFile::readOtherProgramsVersion(AddonStructure &known, AddonStructure &changed) const
{
    if (m_unreadableAtStart || m_known == Known::Unknown)
        return false;
    try {
        QFile file(m_path);
        if (!QFileInfo(m_path).isFile() || !file.open(QIODevice::ReadOnly)
            || file.size() > MaxLaunchFileSize)
            return false;
        const QByteArray bytes = file.read(MaxLaunchFileSize + 1);
        if (file.error() != QFileDevice::NoError || bytes.size() > MaxLaunchFileSize)
            return false;
        // An empty file is no version of a list: the save writes over it as over none.
        if (bytes.isEmpty() || (m_known == Known::Digest && digestOf(bytes) == m_digest))
            return false;
        QString rootName;
        QString cause;
        if (!loadTreeFromXml(bytes, changed, &rootName, &cause)) {
            changed.clear();
            return false;
        }
        if (m_known == Known::Absent) {
            known.clear();
            known.buildDefaultStructure(QFileInfo(m_path).fileName());
        } else if (!loadTreeFromXml(m_knownBytes, known, &rootName, &cause)) {
            known.clear();
            changed.clear();
            return false;
        }
        return true;
    } catch (const std::exception &) {
        known.clear();
        changed.clear();
        return false;
    }
}
