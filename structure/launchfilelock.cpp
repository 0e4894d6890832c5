/*
 * Takes a per-launch-file QLockFile so that runs sharing a lock folder take turns. The constructor
 * only works out the lock file's path from the folder and fileKey(); lock() creates the folder,
 * then waits for the lock. The lock lasts as long as m_lock, so the object must outlive both the
 * read and the save it guards.
 */
#include "launchfilelock.h"

#include "filehistory.h"
#include "safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

LaunchFileLock::LaunchFileLock(const QString &lockFolder, const QString &launchFilePath)
    : m_launchFilePath(launchFilePath)
    , m_lockFilePath(QDir(lockFolder).filePath(fileKey(launchFilePath) + QStringLiteral(".lock")))
{ }

// Defined here because unique_ptr needs the complete QLockFile, which the header only declares.
LaunchFileLock::~LaunchFileLock() = default;

QString LaunchFileLock::standardFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // An empty location stays empty: QDir treats an empty path as the current directory, so the
    // locks would land there.
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("locks"));
}

bool LaunchFileLock::lock(int timeoutMs, QString *errorMessage)
{
    const auto fail = [&](const QString &reason) {
        if (errorMessage)
            *errorMessage = QCoreApplication::translate(
                "LaunchFileLock", "Could not lock %1 against other changes (lock file %2): %3")
                                .arg(safefile::nativePath(m_launchFilePath),
                                    safefile::nativePath(m_lockFilePath), reason);
        return false;
    };
    // QLockFile does not create missing folders; mkpath also succeeds when the folder already
    // exists.
    if (!QDir().mkpath(QFileInfo(m_lockFilePath).path()))
        return fail(QCoreApplication::translate("LaunchFileLock", "cannot create the folder"));
    // A repeated call destroys the earlier QLockFile here, letting go of its lock before trying
    // again.
    m_lock = std::make_unique<QLockFile>(m_lockFilePath);
    // A run holds the lock for as long as one read and one save take, however long that is: only
    // a lock whose program has ended counts as left behind, never one that is merely old.
    m_lock->setStaleLockTime(0);
    // Zero tries once without waiting; a negative timeout waits without limit.
    if (m_lock->tryLock(timeoutMs))
        return true;
    switch (m_lock->error()) {
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString hostName;
        QString application;
        // If the holder's details cannot be read, pid stays 0 and the message says process 0. A
        // timeout of 2500 is shown as 2.5 seconds.
        m_lock->getLockInfo(&pid, &hostName, &application);
        return fail(QCoreApplication::translate("LaunchFileLock",
            "another run of the program (process %1) is changing it and did not finish within "
            "%2 seconds")
                        .arg(pid)
                        .arg(timeoutMs / 1000.0));
    }
    case QLockFile::PermissionError:
        return fail(QCoreApplication::translate(
            "LaunchFileLock", "the lock file cannot be created (permission denied)"));
    default:
        return fail(QCoreApplication::translate("LaunchFileLock", "unknown error"));
    }
}
