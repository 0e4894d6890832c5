#include "launchfilelock.h"

#include "filehistory.h"
#include "safefile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

QString LaunchFileLock::lockFilePathFor(const QString &lockFolder, const QString &launchFilePath)
{
    return lockFolder.isEmpty()
        ? QString()
        : QDir(lockFolder).filePath(fileKey(launchFilePath) + QStringLiteral(".lock"));
}

QString LaunchFileLock::standardFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // An empty location stays empty: QDir treats an empty path as the current directory, so the
    // locks would land there.
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("locks"));
}

bool LaunchFileLock::lock(int timeoutMs, QString *reason)
{
    if (m_locked)
        return true;
    const auto fail = [&](const QString &cause) {
        if (reason)
            *reason = QCoreApplication::translate(
                "LaunchFileLock", "Could not lock %1 against other changes (lock file %2): %3")
                          .arg(safefile::nativePath(m_launchFilePath),
                              safefile::nativePath(m_lockFilePath), cause);
        return false;
    };
    if (m_lockFilePath.isEmpty())
        return fail(
            QCoreApplication::translate("LaunchFileLock", "the program has no data folder"));
    // The lock folder is the program's own, as the history's: a link in its place is never
    // followed.
    const QString folder = QFileInfo(m_lockFilePath).path();
    QString cause;
    if (!safefile::makeRealFolder(folder, &cause))
        return fail(
            QCoreApplication::translate("LaunchFileLock", "the folder %1 cannot be made: %2")
                .arg(safefile::nativePath(folder), cause));
    if (!open(&cause))
        return fail(cause);

    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    for (;;) {
        switch (tryOnce(&cause)) {
        case Attempt::Locked:
            m_locked = true;
            writeOwner();
            return true;
        case Attempt::Failed:
            return fail(cause);
        case Attempt::Busy:
            break;
        }
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            break;
        QThread::msleep(ulong(std::min<qint64>(left, RetryIntervalMs)));
    }
    const QString seconds = QString::number(timeoutMs / 1000.0);
    const qint64 owner = readOwner();
    if (owner > 0)
        return fail(QCoreApplication::translate("LaunchFileLock",
            "another run of the program (process %1) is changing it and did not finish within "
            "%2 seconds")
                        .arg(owner)
                        .arg(seconds));
    return fail(QCoreApplication::translate("LaunchFileLock",
        "another run of the program is changing it and did not finish within %1 seconds")
                    .arg(seconds));
}

bool LaunchFileLock::isLocked() const
{
    return m_locked;
}
