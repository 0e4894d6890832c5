#ifndef LAUNCHFILELOCK_H
#define LAUNCHFILELOCK_H

#include <QString>

#include <memory>

// Keeps two runs of the program from changing the same launch file at once, so that neither
// loses the other's change: an exclusive lock of the system's own (flock on POSIX, LockFileEx on
// Windows) on a lock file in the program's data folder, one per launch file, named by its
// fileKey(). The system lets go of it when the process ends in any way, a crash or SIGKILL
// included, so no lock is ever left behind; the lock file itself stays, holding the process
// number of the run that last held it. Let go of when the object goes.
class LaunchFileLock
{
public:
    LaunchFileLock(const QString &lockFolder, const QString &launchFilePath);
    ~LaunchFileLock();
    LaunchFileLock(const LaunchFileLock &) = delete;
    LaunchFileLock &operator=(const LaunchFileLock &) = delete;

    // The program's own data folder (QStandardPaths::AppLocalDataLocation) followed by "locks".
    static QString standardFolder();
    // The lock file of a launch file in the lock folder.
    static QString lockFilePathFor(const QString &lockFolder, const QString &launchFilePath);
    // How long a run waits for another one by default.
    static constexpr int DefaultTimeoutMs = 10000;
    // How often a waiting run tries again.
    static constexpr int RetryIntervalMs = 50;

    // Tries at once and then every RetryIntervalMs until timeoutMs have passed. On failure
    // returns false with a message that names the launch file, the lock file and why: another
    // run holds it (with its process number when known), the lock file is not a regular file,
    // or the system's reason.
    bool lock(int timeoutMs, QString *reason);
    bool isLocked() const;
    void unlock();

private:
    // The system's side: opening the lock file, one try, letting go.
    struct Handle;
    enum class Attempt { Locked, Busy, Failed };
    bool open(QString *reason);
    Attempt tryOnce(QString *reason);
    void writeOwner();
    qint64 readOwner() const;

    QString m_launchFilePath;
    QString m_lockFilePath;
    std::unique_ptr<Handle> m_handle;
    bool m_locked = false;
};

#endif // LAUNCHFILELOCK_H
