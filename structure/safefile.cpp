#include "safefile.h"

#include <QCoreApplication>

namespace safefile {

std::optional<QByteArray> digestOfFile(const QString &path, QString *reason)
{
    OldFile file;
    const OldFile::Status status = file.open(path, reason);
    if (status == OldFile::Status::NotRegular)
        *reason = QCoreApplication::translate("SafeFile", "not a regular file");
    if (status != OldFile::Status::Opened)
        return std::nullopt;
    QCryptographicHash hash(DigestAlgorithm);
    QByteArray block(BlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(block.data(), block.size(), reason);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return hash.result();
        hash.addData(QByteArrayView(block.constData(), got));
    }
}

} // namespace safefile
