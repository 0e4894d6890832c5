#include "filehistory.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

const char pathFileName[] = "path.txt";

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString cannotKeep(const QString &filePath, const QString &copyPath, const QString &reason)
{
    return QCoreApplication::translate(
        "FileHistory", "Could not keep the earlier version of %1 as %2: %3")
        .arg(nativePath(filePath), nativePath(copyPath), reason);
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()
        && file.commit())
        return true;
    *reason = file.errorString();
    return false;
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
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name).filter(pattern);
    std::reverse(names.begin(), names.end());
    QStringList paths;
    for (const QString &name : names)
        paths << QDir(folder).filePath(name);
    return paths;
}

QString FileHistory::versionName(const QString &folder, const QString &suffix) const
{
    const QString stamp = m_clock().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const QString dotSuffix = suffix.isEmpty() ? QString() : u'.' + suffix;
    QString path = QDir(folder).filePath(stamp + dotSuffix);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(
            stamp + QStringLiteral("_%1").arg(n, 2, 10, QLatin1Char('0')) + dotSuffix);
    return path;
}

bool FileHistory::keepBeforeReplacing(
    const QString &filePath, const QByteArray &replacement, QString *errorMessage)
{
    if (!isEnabled() || !QFileInfo(filePath).isFile())
        return true;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorMessage)
            *errorMessage = cannotKeep(filePath, folderFor(filePath), file.errorString());
        return false;
    }
    const QByteArray present = file.readAll();
    file.close();
    if (present.isEmpty() || present == replacement)
        return true;

    const QString folder = folderFor(filePath);
    QString reason;
    if (!QDir().mkpath(folder)) {
        if (errorMessage)
            *errorMessage = cannotKeep(filePath, folder,
                QCoreApplication::translate("FileHistory", "cannot create the folder"));
        return false;
    }
    // Which file the folder belongs to, for the user who puts a version back.
    const QString pathFile = QDir(folder).filePath(QLatin1String(pathFileName));
    if (!QFileInfo::exists(pathFile)
        && !writeFile(pathFile, nativePath(QFileInfo(filePath).absoluteFilePath()).toUtf8() + '\n',
            &reason)) {
        if (errorMessage)
            *errorMessage = cannotKeep(filePath, pathFile, reason);
        return false;
    }

    const QString suffix = QFileInfo(filePath).suffix();
    const QString copyPath = versionName(folder, suffix);
    if (!writeFile(copyPath, present, &reason)) {
        if (errorMessage)
            *errorMessage = cannotKeep(filePath, copyPath, reason);
        return false;
    }

    // The same bytes kept before go (the new copy stands for them), and so do the oldest beyond
    // the limit. A copy that cannot be removed stays; the history is only longer for it.
    int kept = 0;
    for (const QString &version : versions(filePath)) {
        if (version == copyPath) {
            ++kept;
            continue;
        }
        QFile old(version);
        const bool same = old.size() == present.size() && old.open(QIODevice::ReadOnly)
            && old.readAll() == present;
        old.close();
        if (same || kept >= m_limit)
            QFile::remove(version);
        else
            ++kept;
    }
    return true;
}
