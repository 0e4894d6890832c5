#include "safefile.h"

#include "bytesdigest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <array>

namespace safefile {

QString temporaryNameBeside(const QString &path)
{
    // Seeded once per thread from the system's generator, so that no other program can foresee
    // the names. They need no fresh system randomness each: every name is taken with a call that
    // fails on one that is there. (Qt's global generator seeds itself with 2.5 KB of it on first
    // use, which on some processors costs more than the save's own file work.)
    thread_local QRandomGenerator generator = [] {
        std::array<quint32, 4> seed;
        QRandomGenerator::system()->fillRange(seed.data(), qsizetype(seed.size()));
        return QRandomGenerator(seed.data(), qsizetype(seed.size()));
    }();
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = path + u'.';
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(letters[generator.bounded(int(sizeof letters - 1))]);
    return name;
}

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
