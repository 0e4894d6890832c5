#ifndef LAUNCHFILELOCK_H
#define LAUNCHFILELOCK_H

#include <QString>

#include <memory>

class QLockFile;

// Keeps two runs of the program from changing the same launch file at once, so that neither
// loses the other's change: a lock file in the program's data folder, one per launch file, named
// by its fileKey(). A lock left by a run that ended without letting go (a crash, say) is taken
// over. Let go of when the object goes.
class LaunchFileLock
{
public:
    LaunchFileLock(const QString &lockFolder, const QString &launchFilePath);
    ~LaunchFileLock();
    LaunchFileLock(const LaunchFileLock &) = delete;
    LaunchFileLock &operator=(const LaunchFileLock &) = delete;

    // The program's own data folder (QStandardPaths::AppLocalDataLocation) followed by "locks".
    static QString standardFolder();

    QString lockFilePath() const { return m_lockFilePath; }
    // Waits up to timeoutMs for the lock. On failure returns false with a message that names the
    // launch file, the lock file and why (another run holds it, or the system's reason).
    bool lock(int timeoutMs, QString *errorMessage);

private:
    QString m_launchFilePath;
    QString m_lockFilePath;
    std::unique_ptr<QLockFile> m_lock;
};

#endif // LAUNCHFILELOCK_H
