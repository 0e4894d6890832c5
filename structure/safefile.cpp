#include "safefile.h"

#include "bytesdigest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace safefile {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QStringList foldersDownTo(const QString &path)
{
    QStringList folders;
    QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (;;) {
        folders.prepend(folder);
        const QFileInfo info(folder);
        const QString up = info.absolutePath();
        if (info.exists() || info.isSymLink() || up == folder)
            return folders;
        folder = up;
    }
}

bool replaceFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    NewFile file;
    return file.create(path, reason) && file.write(bytes, reason) && file.sync(reason)
        && file.replace(path, reason);
}

std::optional<QByteArray> digestOfFile(const QString &path, QString *reason)
{
    OldFile file;
    const OldFile::Status status = file.open(path, reason);
    if (status == OldFile::Status::NotRegular)
        *reason = QCoreApplication::translate("SafeFile", "not a regular file");
    if (status != OldFile::Status::Opened)
        return std::nullopt;
    return digestOfFile(&file, reason);
}

std::optional<QByteArray> digestOfFile(OldFile *file, QString *reason)
{
    BytesDigest digest;
    QByteArray block(BlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file->read(block.data(), block.size(), reason);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return digest.result();
        digest.add(block.constData(), got);
    }
}

} // namespace safefile
