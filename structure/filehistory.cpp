#include "filehistory.h"

#include "bytesdigest.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const char pathFileName[] = "path.txt";
const char listFileName[] = "versions.txt";
const char writtenFileName[] = "written.txt";
const char stampFormat[] = "yyyy-MM-dd_HH-mm-ss";
// The first line of a list that a save may write over in place.
const char listDigestMark[] = "# ";

using safefile::nativePath;

QString cannotKeep(const QString &filePath, const QString &copyPath, const QString &reason)
{
    // The strings go into one arg() call, so a "%2" or "%3" inside a path is not taken for a
    // placeholder.
    return QCoreApplication::translate(
        "FileHistory", "Could not keep the earlier version of %1 as %2: %3")
        .arg(nativePath(filePath), nativePath(copyPath), reason);
}

QString cannotKeepIn(const QString &filePath, const QString &folder, const QString &reason)
{
    return QCoreApplication::translate(
        "FileHistory", "Could not keep the earlier version of %1 in %2: %3")
        .arg(nativePath(filePath), nativePath(folder), reason);
}

QString dotSuffixOf(const QString &filePath)
{
    const QString suffix = QFileInfo(filePath).suffix();
    return suffix.isEmpty() ? QString() : u'.' + suffix;
}

// A version's name: "2024-05-01_14-02-33" (the names sort by their date and time), "_02" and so on
// for a second version within the same second, then the launch file's suffix.
bool isVersionName(const QString &name, const QString &dotSuffix)
{
    static constexpr char stamp[] = "dddd-dd-dd_dd-dd-dd";
    constexpr qsizetype stampSize = sizeof stamp - 1;
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (name.size() < stampSize + dotSuffix.size() || !name.endsWith(dotSuffix))
        return false;
    for (qsizetype i = 0; i < stampSize; ++i) {
        if (stamp[i] == 'd' ? !digit(name.at(i)) : name.at(i) != QLatin1Char(stamp[i]))
            return false;
    }
    const qsizetype end = name.size() - dotSuffix.size();
    if (end == stampSize)
        return true;
    if (end < stampSize + 2 || name.at(stampSize) != u'_')
        return false;
    for (qsizetype i = stampSize + 1; i < end; ++i) {
        if (!digit(name.at(i)))
            return false;
    }
    return true;
}

// A small file of the program's own, never read through a link; nothing when it is missing, is
// something else, or is larger than maxSize.
std::optional<QByteArray> readOwnFile(const QString &path, qint64 maxSize)
{
    safefile::OldFile file;
    QString reason;
    if (file.open(path, &reason) != safefile::OldFile::Status::Opened || file.size() > maxSize)
        return std::nullopt;
    QByteArray bytes(file.size(), Qt::Uninitialized);
    qint64 got = 0;
    while (got < bytes.size()) {
        const qint64 n = file.read(bytes.data() + got, bytes.size() - got, &reason);
        if (n <= 0)
            return std::nullopt;
        got += n;
    }
    return bytes;
}

// "# XXH3-128 <digest of the names>": no version's name, so an earlier program passes over it.
QByteArray listDigestLine(const QByteArray &names)
{
    return QByteArray(listDigestMark) + BytesDigest::Name + ' ' + BytesDigest::of(names).toHex();
}

// The names of a list, or nothing when it is no whole list: one that begins with the digest of
// the names below it must match it (a list written over in place may have been cut short or mixed
// by a power cut); one of an earlier program, without that line, was always replaced whole.
std::optional<QByteArray> namesOfList(const QByteArray &list, bool *marked)
{
    *marked = list.startsWith(listDigestMark);
    if (!*marked)
        return list;
    const qsizetype end = list.indexOf('\n');
    if (end < 0)
        return std::nullopt;
    const QByteArray names = list.mid(end + 1);
    if (list.left(end) != listDigestLine(names))
        return std::nullopt;
    return names;
}

// The first line of the list that the record of the last save names (its third line, which an
// earlier program passes over), where it names one.
std::optional<QByteArray> listNamedByRecord(const QString &folder)
{
    const std::optional<QByteArray> record
        = readOwnFile(QDir(folder).filePath(QLatin1String(writtenFileName)), 4096);
    const QByteArray line = record ? record->split('\n').value(2) : QByteArray();
    if (!line.startsWith(listDigestMark))
        return std::nullopt;
    return line;
}

} // namespace

FileHistory::FileHistory(const QString &root, int limit)
    : m_root(root)
    , m_limit(limit)
    , m_clock([] { return QDateTime::currentDateTime(); })
{ }

// Without a data location the result is empty, and a FileHistory given an empty root is switched
// off.
QString FileHistory::standardRoot()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("history"));
}

// The path is made absolute and cleaned first, so "a/../b/exe.xml" and "b/exe.xml" share a key.
// The result is the file name, a hyphen and eight hex digits. Any change to this recipe would
// separate files from the folders that already hold their versions.
QString fileKey(const QString &filePath)
{
    const QFileInfo info(filePath);
    QString key = QDir::cleanPath(info.absoluteFilePath());
#ifdef Q_OS_WIN
    key = key.toLower(); // the same file, however its path is spelled
#endif
    const QByteArray hash
        = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return info.fileName() + u'-' + QString::fromLatin1(hash);
}

QString FileHistory::folderFor(const QString &filePath) const
{
    return QDir(m_root).filePath(fileKey(filePath));
}

QStringList FileHistory::versions(const QString &filePath) const
{
    bool whole = false;
    return listedVersions(filePath, &whole);
}

QStringList FileHistory::listedVersions(
    const QString &filePath, bool *whole, QList<qint64> *sizes) const
{
    *whole = false;
    if (!isEnabled())
        return {};
    const QString folder = folderFor(filePath);
    const QString dotSuffix = dotSuffixOf(filePath);
    QStringList names;
    const std::optional<QByteArray> list
        = readOwnFile(QDir(folder).filePath(QLatin1String(listFileName)), 64 * 1024);
    bool marked = false;
    std::optional<QByteArray> listed = list ? namesOfList(*list, &marked) : std::nullopt;
    if (listed && marked) {
        // A list written over in place is brought to the disk by the record after it, which
        // names it: one that the record does not name is an earlier one that a power cut left.
        const std::optional<QByteArray> named = listNamedByRecord(folder);
        const QByteArray firstLine = list->left(list->indexOf('\n'));
        if (named && *named != firstLine)
            listed.reset();
        *whole = named && *named == firstLine;
    }
    if (listed) {
        for (const QByteArray &line : listed->split('\n')) {
            const QString name = QString::fromUtf8(line).trimmed();
            if (isVersionName(name, dotSuffix) && !names.contains(name))
                names << name;
        }
    } else {
        // A folder from before the list, or a list that is not whole: the versions among the
        // first names the folder holds.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
        for (int looked = 0; it.hasNext() && looked < ScanLimit; ++looked) {
            const QString name = QFileInfo(it.next()).fileName();
            if (isVersionName(name, dotSuffix))
                names << name;
        }
        std::sort(names.begin(), names.end(), std::greater<QString>());
    }
    QStringList paths;
    for (const QString &name : std::as_const(names)) {
        const QString path = QDir(folder).filePath(name);
        // A link among them is none of the program's versions: never read, never removed.
        if (const std::optional<qint64> size = safefile::regularFileSize(path)) {
            paths << path;
            if (sizes)
                *sizes << *size;
        }
        if (paths.size() == m_limit)
            break;
    }
    return paths;
}

QDateTime FileHistory::versionTime(const QString &versionPath)
{
    return QDateTime::fromString(
        QFileInfo(versionPath).fileName().left(19), QLatin1String(stampFormat));
}

bool FileHistory::writeList(
    const QString &filePath, const QStringList &versions, bool inPlace, QString *reason) const
{
    QByteArray names;
    for (const QString &version : versions)
        names += QFileInfo(version).fileName().toUtf8() + '\n';
    const QByteArray list = listDigestLine(names) + '\n' + names;
    const QString path = QDir(folderFor(filePath)).filePath(QLatin1String(listFileName));
    // Only a whole list of this kind that the last record names is written over, and not synced:
    // a reader tells a mix of the two by the digest, and the earlier one by the record, which
    // goes to the disk after it and names the new one. Any other is replaced in one step.
    return inPlace ? safefile::rewriteOwnFile(path, list, reason, false)
                   : safefile::replaceFile(path, list, reason);
}

QString FileHistory::versionName(const QString &folder, const QString &suffix, int n) const
{
    const QString stamp = m_clock().toString(QLatin1String(stampFormat));
    const QString dotSuffix = suffix.isEmpty() ? QString() : u'.' + suffix;
    if (n < 2)
        return QDir(folder).filePath(stamp + dotSuffix);
    return QDir(folder).filePath(
        stamp + QStringLiteral("_%1").arg(n, 2, 10, QLatin1Char('0')) + dotSuffix);
}

void FileHistory::Version::add(const char *data, qint64 size)
{
    // After one failed write the later blocks are dropped too: a copy with a gap must not be kept,
    // and keepVersion() refuses it because of m_failure.
    if (!m_failure.isEmpty() || !m_file.isOpen())
        return;
    if (m_file.write(data, size, &m_failure))
        m_size += size;
}

void FileHistory::Version::drop()
{
    m_file.discard();
    if (!m_linked.isEmpty())
        QFile::remove(m_linked);
    m_linked.clear();
}

bool FileHistory::startVersion(
    const QString &filePath, Version *version, QString *reason, safefile::OldFile *file) const
{
    if (!makeFolder(filePath, reason))
        return false;
    const QString folder = folderFor(filePath);
    QString cause;
    version->drop();
    version->m_size = 0;
    version->m_failure.clear();
    const QString versionPath = QDir(folder).filePath(QStringLiteral("version"));
    // Another file system, or one without links, is a cause to copy, not a failure.
    QString ignored;
    if (file && file->linkBeside(versionPath, &version->m_linked, &ignored)) {
        version->m_size = file->size();
        return true;
    }
    if (!version->m_file.create(versionPath, &cause)) {
        if (reason)
            *reason = cannotKeepIn(filePath, folder, cause);
        return false;
    }
    return true;
}

bool FileHistory::makeFolder(const QString &filePath, QString *reason) const
{
    const QString folder = folderFor(filePath);
    QString cause;
    QString failed;
    // The history's folders are the program's own: a link in their place is never followed.
    if (!safefile::makeRealFolder(m_root, &cause, &failed)
        || !safefile::makeRealFolder(folder, &cause, &failed)) {
        if (reason)
            *reason = cannotKeepIn(filePath, failed, cause);
        return false;
    }
    // Which file the folder belongs to, for the user who puts a version back. Whatever holds the
    // name already, a link included, stays as it is.
    const QString pathFile = QDir(folder).filePath(QLatin1String(pathFileName));
    if (!QFileInfo::exists(pathFile) && !safefile::isLink(pathFile)) {
        safefile::NewFile file;
        bool taken = false;
        if (!file.create(pathFile, &cause)
            || !file.write(
                nativePath(QFileInfo(filePath).absoluteFilePath()).toUtf8() + '\n', &cause)
            || !file.sync(&cause) || (!file.publishAs(pathFile, &taken, &cause) && !taken)) {
            if (reason)
                *reason = cannotKeep(filePath, pathFile, cause);
            return false;
        }
    }
    return true;
}

bool FileHistory::keepVersion(
    const QString &filePath, Version *version, const QByteArray &digest, QString *reason)
{
    const QString folder = folderFor(filePath);
    const QString suffix = QFileInfo(filePath).suffix();
    QString copyPath = versionName(folder, suffix, 1);
    QString cause = version->m_failure;
    const bool linked = version->isLinked();
    bool kept = cause.isEmpty() && (linked || version->m_file.sync(&cause));
    for (int n = 2; kept; ++n) {
        bool taken = false;
        // The folder is synced with the list below.
        if (linked ? safefile::renameWithoutReplacing(
                version->m_linked, copyPath, &taken, &cause, false)
                   : version->m_file.publishAs(copyPath, &taken, &cause)) {
            version->m_linked.clear();
            break;
        }
        // A second version within the same second has "_02"; any name taken, even by a link,
        // is passed over.
        kept = taken && n < 1000;
        if (kept)
            copyPath = versionName(folder, suffix, n);
    }
    if (!kept) {
        version->drop();
        if (reason)
            *reason = cannotKeep(filePath, copyPath, cause);
        return false;
    }

    rememberDigest(copyPath, digest);

    // The same bytes kept before go (the new copy stands for them), and so do the oldest beyond
    // the limit: only listed versions, so that a save looks at no more than the limit's files.
    // A copy that cannot be removed is no longer listed; the folder only holds one more file.
    QStringList listed { copyPath };
    bool whole = false;
    QList<qint64> sizes;
    const QStringList before = listedVersions(filePath, &whole, &sizes);
    for (qsizetype i = 0; i < before.size(); ++i) {
        const QString &old = before.at(i);
        if (old == copyPath)
            continue;
        const bool same = sizes.at(i) == version->m_size && digestOfVersion(old) == digest;
        if (same || listed.size() >= m_limit)
            QFile::remove(old);
        else
            listed << old;
    }
    // A list written over in place leaves the folder's entries to a sync of their own, made
    // first: the new version's name is on the disk before any list names it.
    const bool written = whole
        ? safefile::syncFolder(folder, &cause) && writeList(filePath, listed, true, &cause)
        : writeList(filePath, listed, false, &cause);
    if (!written) {
        QString ignored;
        safefile::syncFolder(folder, &ignored);
        if (reason)
            *reason
                = cannotKeep(filePath, QDir(folder).filePath(QLatin1String(listFileName)), cause);
        return false;
    }
    return true;
}

bool FileHistory::recordWritten(const QString &filePath, const QByteArray &bytes, QString *reason,
    const QByteArray &digest, WrittenCopy *made)
{
    if (!isEnabled())
        return true;
    const QString folder = folderFor(filePath);
    const auto failed = [&](const QString &path, const QString &cause) {
        if (reason)
            *reason = QCoreApplication::translate(
                "FileHistory", "Could not record what was saved to %1 in %2: %3")
                          .arg(nativePath(filePath), nativePath(path), cause);
        return false;
    };
    QString cause;
    QString failedFolder;
    if (!safefile::makeRealFolder(m_root, &cause, &failedFolder)
        || !safefile::makeRealFolder(folder, &cause, &failedFolder))
        return failed(failedFolder, cause);
    // The digest names its algorithm, so that a later program that uses another one still
    // compares like with like. It goes first and to the disk: from then on, the copy before
    // (another save's) no longer matches it, nor does a copy the next step leaves incomplete.
    const QDateTime now = m_clock();
    QByteArray record = QByteArray(BytesDigest::Name) + ' '
        + (digest.isEmpty() ? BytesDigest::of(bytes) : digest).toHex() + '\n'
        + now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toLatin1() + '\n';
    // The list of versions as it is now, by its first line: the next save writes it over in
    // place without a sync of its own, and this record, synced, tells it from an earlier one.
    // A list without such a line (none, an earlier program's, one cut short in it) is not named.
    const std::optional<QByteArray> list
        = readOwnFile(QDir(folder).filePath(QLatin1String(listFileName)), 64 * 1024);
    const qsizetype listLineEnd = list ? list->indexOf('\n') : -1;
    if (list && list->startsWith(listDigestMark) && listLineEnd > 0 && listLineEnd <= 128)
        record += list->left(listLineEnd) + '\n';
    const QString recordPath = QDir(folder).filePath(QLatin1String(writtenFileName));
    if (!safefile::rewriteOwnFile(recordPath, record, &cause))
        return failed(recordPath, cause);
    // The copy is not synced: the bytes are safe in the file itself, and lastWritten() checks the
    // copy against the digest before it takes it.
    const QString copyPath = QDir(folder).filePath(u"written"_s + dotSuffixOf(filePath));
    // A new file each time, never the copy before written over: a reader of that copy (to put
    // it back, say) gets one whole copy or the other, never a mix.
    if (made && made->m_made)
        return made->m_file.replaceUnsynced(copyPath, &cause) || failed(copyPath, cause);
    safefile::NewFile copy;
    if (!copy.create(copyPath, &cause) || !copy.write(bytes, &cause)
        || !copy.replaceUnsynced(copyPath, &cause))
        return failed(copyPath, cause);
    return true;
}

void FileHistory::WrittenCopy::make(const FileHistory &history, const QString &filePath,
    const safefile::NewFile &source, const QByteArray &bytes)
{
    // Where the folder is not there yet, or anything fails, the record writes the copy itself.
    QString ignored;
    const QString copyPath
        = QDir(history.folderFor(filePath)).filePath(u"written"_s + dotSuffixOf(filePath));
    m_made = history.isEnabled() && m_file.create(copyPath, &ignored)
        && m_file.writeCopyOf(source, bytes, &ignored);
    if (!m_made)
        m_file.discard();
}

std::optional<FileHistory::Written> FileHistory::lastWritten(const QString &filePath) const
{
    if (!isEnabled())
        return std::nullopt;
    const QString folder = folderFor(filePath);
    const std::optional<QByteArray> record
        = readOwnFile(QDir(folder).filePath(QLatin1String(writtenFileName)), 4096);
    if (!record)
        return std::nullopt;
    const QList<QByteArray> lines = record->split('\n');
    const QList<QByteArray> digestLine = lines.value(0).split(' ');
    Written written;
    written.copyPath = QDir(folder).filePath(u"written"_s + dotSuffixOf(filePath));
    written.time = QDateTime::fromString(QString::fromLatin1(lines.value(1)), Qt::ISODate);
    if (digestLine.size() != 2 || !written.time.isValid() || safefile::isLink(written.copyPath))
        return std::nullopt;
    QString reason;
    const std::optional<QByteArray> copyDigest = safefile::digestOfFile(written.copyPath, &reason);
    // A copy that is not the bytes of the record (a save that ended between the two, or a copy
    // that a power cut left incomplete: it is not synced) is none.
    if (!copyDigest
        || (digestLine.at(0) == BytesDigest::Name
            && QByteArray::fromHex(digestLine.at(1)) != *copyDigest))
        return std::nullopt;
    written.digest = *copyDigest;
    return written;
}

// A version is read for its digest once while the program runs: after that its digest is known
// for as long as it is the same file, of the same size, last written at the same time.
void FileHistory::rememberDigest(const QString &path, const QByteArray &digest)
{
    safefile::OldFile file;
    QString ignored;
    if (file.open(path, &ignored) != safefile::OldFile::Status::Opened)
        return;
    if (m_digests.size() > std::size_t(4 * m_limit))
        m_digests.clear();
    m_digests[path] = { file.identity(), digest };
}

std::optional<QByteArray> FileHistory::digestOfVersion(const QString &path)
{
    safefile::OldFile file;
    QString ignored;
    if (file.open(path, &ignored) != safefile::OldFile::Status::Opened)
        return std::nullopt;
    const safefile::FileIdentity identity = file.identity();
    const auto known = m_digests.find(path);
    if (known != m_digests.end() && known->second.first.sameFileAs(identity)
        && known->second.first.size == identity.size
        && known->second.first.written == identity.written)
        return known->second.second;
    const std::optional<QByteArray> digest = safefile::digestOfFile(&file, &ignored);
    if (digest)
        m_digests[path] = { identity, *digest };
    return digest;
}
