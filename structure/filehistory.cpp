#include "filehistory.h"

#include "bytesdigest.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace {

const char pathFileName[] = "path.txt";

using safefile::nativePath;

QString cannotKeep(const QString &filePath, const QString &copyPath, const QString &reason)
{
    return QCoreApplication::translate(
        "FileHistory", "Could not keep the earlier version of %1 as %2: %3")
        .arg(nativePath(filePath), nativePath(copyPath), reason);
}

} // namespace

FileHistory::FileHistory(const QString &root, int limit)
    : m_root(root)
    , m_limit(limit)
    , m_clock([] { return QDateTime::currentDateTime(); })
{ }

QString FileHistory::standardRoot()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("history"));
}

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
    if (!isEnabled())
        return {};
    const QString folder = folderFor(filePath);
    const QString suffix = QFileInfo(filePath).suffix();
    // Names sort by their date and time; a second version within the same second has "_02".
    const QRegularExpression pattern(QStringLiteral(R"(^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_\d+)?)")
        + QRegularExpression::escape(suffix.isEmpty() ? QString() : u'.' + suffix) + u'$');
    // A link among them is none of the program's versions: never read, never removed.
    QStringList names
        = QDir(folder).entryList(QDir::Files | QDir::NoSymLinks, QDir::Name).filter(pattern);
    std::reverse(names.begin(), names.end());
    QStringList paths;
    for (const QString &name : names)
        paths << QDir(folder).filePath(name);
    return paths;
}

QString FileHistory::versionName(const QString &folder, const QString &suffix, int n) const
{
    const QString stamp = m_clock().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const QString dotSuffix = suffix.isEmpty() ? QString() : u'.' + suffix;
    if (n < 2)
        return QDir(folder).filePath(stamp + dotSuffix);
    return QDir(folder).filePath(
        stamp + QStringLiteral("_%1").arg(n, 2, 10, QLatin1Char('0')) + dotSuffix);
}

void FileHistory::Version::add(const char *data, qint64 size)
{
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
    const QString &filePath, Version *version, QString *errorMessage, safefile::OldFile *file) const
{
    const QString folder = folderFor(filePath);
    QString reason;
    // The history's folders are the program's own: a link in their place is never followed.
    if (!safefile::makeRealFolder(m_root, &reason) || !safefile::makeRealFolder(folder, &reason)) {
        if (errorMessage)
            *errorMessage = cannotKeep(filePath, folder, reason);
        return false;
    }
    // Which file the folder belongs to, for the user who puts a version back. Whatever holds the
    // name already, a link included, stays as it is.
    const QString pathFile = QDir(folder).filePath(QLatin1String(pathFileName));
    if (!QFileInfo::exists(pathFile) && !safefile::isLink(pathFile)) {
        safefile::NewFile file;
        bool taken = false;
        if (!file.create(pathFile, &reason)
            || !file.write(
                nativePath(QFileInfo(filePath).absoluteFilePath()).toUtf8() + '\n', &reason)
            || !file.sync(&reason) || (!file.publishAs(pathFile, &taken, &reason) && !taken)) {
            if (errorMessage)
                *errorMessage = cannotKeep(filePath, pathFile, reason);
            return false;
        }
    }
    version->drop();
    version->m_size = 0;
    version->m_failure.clear();
    const QString versionPath = QDir(folder).filePath(QStringLiteral("version"));
    // Another file system, or one without links, is a reason to copy, not a failure.
    QString ignored;
    if (file && file->linkBeside(versionPath, &version->m_linked, &ignored)) {
        version->m_size = file->size();
        return true;
    }
    if (!version->m_file.create(versionPath, &reason)) {
        if (errorMessage)
            *errorMessage = cannotKeep(filePath, folder, reason);
        return false;
    }
    return true;
}

bool FileHistory::keepVersion(
    const QString &filePath, Version *version, const QByteArray &digest, QString *errorMessage)
{
    const QString folder = folderFor(filePath);
    const QString suffix = QFileInfo(filePath).suffix();
    QString copyPath = versionName(folder, suffix, 1);
    QString reason = version->m_failure;
    const bool linked = version->isLinked();
    bool kept = reason.isEmpty() && (linked || version->m_file.sync(&reason));
    for (int n = 2; kept; ++n) {
        bool taken = false;
        if (linked ? safefile::renameWithoutReplacing(version->m_linked, copyPath, &taken, &reason)
                   : version->m_file.publishAs(copyPath, &taken, &reason)) {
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
        if (errorMessage)
            *errorMessage = cannotKeep(filePath, copyPath, reason);
        return false;
    }

    // The same bytes kept before go (the new copy stands for them), and so do the oldest beyond
    // the limit. A copy that cannot be removed stays; the history is only longer for it.
    int count = 0;
    for (const QString &old : versions(filePath)) {
        if (old == copyPath) {
            ++count;
            continue;
        }
        QString ignored;
        const bool same = QFileInfo(old).size() == version->m_size
            && safefile::digestOfFile(old, &ignored) == digest;
        if (same || count >= m_limit)
            QFile::remove(old);
        else
            ++count;
    }
    return true;
}

bool FileHistory::keepBeforeReplacing(
    const QString &filePath, const QByteArray &replacement, QString *errorMessage)
{
    if (!isEnabled())
        return true;
    safefile::OldFile file;
    QString reason;
    switch (file.open(filePath, &reason)) {
    case safefile::OldFile::Status::Missing:
    case safefile::OldFile::Status::NotRegular:
        return true;
    case safefile::OldFile::Status::Failed:
        if (errorMessage)
            *errorMessage = cannotKeep(filePath, folderFor(filePath), reason);
        return false;
    case safefile::OldFile::Status::Opened:
        break;
    }
    if (file.size() == 0)
        return true;
    Version version;
    if (!startVersion(filePath, &version, errorMessage))
        return false;
    BytesDigest hash;
    QByteArray block(safefile::BlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(block.data(), block.size(), &reason);
        if (got < 0) {
            if (errorMessage)
                *errorMessage = cannotKeep(filePath, folderFor(filePath), reason);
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
    return keepVersion(filePath, &version, digest, errorMessage);
}
