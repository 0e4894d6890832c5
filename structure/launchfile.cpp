#include "launchfile.h"

#include "addonstructure.h"
#include "launchfilereader.h"
#include "launchfilewriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Writes the bytes through a temporary file that replaces the target only once it is complete.
bool writeSafely(const QString &path, const QByteArray &bytes, QString *errorMessage)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (errorMessage)
        *errorMessage = QCoreApplication::translate("LaunchFile", "Could not write %1: %2")
                            .arg(nativePath(path), file.errorString());
    return false;
}

} // namespace

LaunchFile::LaunchFile(const QString &path)
    : m_path(path)
{ }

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
    structure.clear();

    QFile file(m_path);
    QByteArray bytes;
    QString rootName;
    const bool read = file.open(QIODevice::ReadOnly);
    if (read)
        bytes = file.readAll();
    if (!read || file.error() != QFileDevice::NoError
        || !loadTreeFromXml(bytes, structure, &rootName)) {
        m_unreadableAtStart = true;
        return report;
    }

    report.outcome = LoadReport::Outcome::Loaded;
    // The backup is the file as it was read, byte for byte.
    writeSafely(backupPath(), bytes, &report.backupError);
    structure.setLaunchFileName(m_path);
    report.header = QStringLiteral("%1  Type=%2  Version=%3")
                        .arg(rootName, structure.rootType(), structure.rootVersion());
    return report;
}

bool LaunchFile::save(const AddonStructure &structure, QString *errorMessage)
{
    QByteArray bytes;
    QString reason;
    if (!saveTreeToXml(structure, &bytes, &reason)) {
        if (errorMessage)
            *errorMessage = reason;
        return false;
    }
    if (m_unreadableAtStart && !keepUnreadableCopy(errorMessage))
        return false;
    if (!m_history.keepBeforeReplacing(m_path, bytes, errorMessage))
        return false;
    if (!writeSafely(m_path, bytes, errorMessage))
        return false;
    m_unreadableAtStart = false;
    return true;
}

// A file that could not be read may still hold entries the simulator launches; its bytes are kept
// under a new name before the structure replaces it.
bool LaunchFile::keepUnreadableCopy(QString *errorMessage)
{
    const QFileInfo info(m_path);
    if (!info.isFile() || info.size() == 0)
        return true;
    if (!m_unreadableCopyPath.isEmpty() && QFileInfo::exists(m_unreadableCopyPath))
        return true;

    const QString stem = info.completeBaseName() + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    QString copyPath = info.dir().filePath(stem + suffix);
    for (int n = 2; QFileInfo::exists(copyPath); ++n)
        copyPath = info.dir().filePath(stem + u'-' + QString::number(n) + suffix);

    QFile original(m_path);
    if (!original.copy(copyPath)) {
        if (errorMessage)
            *errorMessage
                = QCoreApplication::translate(
                    "LaunchFile", "Could not keep a copy of the unreadable file %1 as %2: %3")
                      .arg(nativePath(m_path), nativePath(copyPath), original.errorString());
        return false;
    }
    m_unreadableCopyPath = copyPath;
    return true;
}
