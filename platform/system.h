#ifndef PLATFORM_SYSTEM_H
#define PLATFORM_SYSTEM_H

// What the program needs of the operating system: read-only registry values, the system's default
// language, the program's own folder, whether a file or folder is there, and the mapping between
// the paths the simulator reads and the ones this system opens.

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

enum class RootKey { CurrentUser, LocalMachine };

class System
{
public:
    virtual ~System() = default;

    // True when the key at the path can be opened for reading. A key path holds one name per
    // element below the root key, such as {"Software", "WOW6432Node"}.
    virtual bool keyExists(RootKey root, const QStringList &path) const = 0;
    // The string value of that name in the key at the path; empty optional when the key or the
    // value is missing or the value is not a string.
    virtual std::optional<QString> readString(
        RootKey root, const QStringList &path, const QString &name) const = 0;
    // The system's default language identifier (primary language in the low byte: 7 is German).
    virtual unsigned short systemDefaultLangId() const = 0;
    // The folder of the program's executable, with a trailing separator.
    virtual QString programFolder() const = 0;
    // A Windows path as stored in the registry, turned into one this system's file functions
    // open. The identity on Windows.
    virtual QString localPath(const QString &windowsPath) const = 0;
    // The reverse: a path this system opens, turned into the Windows path under which the
    // simulator finds the same file. The identity on Windows.
    virtual QString windowsPath(const QString &localPath) const = 0;
    // True when a file (not a folder) is at the local path.
    virtual bool fileExists(const QString &localPath) const = 0;
    // For each Windows path, whether a file (not a folder) is at its local path, as
    // fileExists(localPath(path)) answers; made for many paths at once. Stops early once stop (if
    // given) is set from another thread: the answers are then those of the first paths only.
    virtual std::vector<bool> filesExist(
        const QStringList &windowsPaths, const std::atomic<bool> *stop) const
    {
        std::vector<bool> found;
        found.reserve(std::size_t(windowsPaths.size()));
        for (const QString &path : windowsPaths) {
            if (stop && stop->load(std::memory_order_relaxed))
                break;
            found.push_back(fileExists(localPath(path)));
        }
        return found;
    }
    // True when a folder is at the local path.
    virtual bool folderExists(const QString &localPath) const = 0;
    // True for a Windows path on the network, whose file may take long to answer: a network path
    // (\\server\share\...) and, where the system can tell, a drive letter mapped to a share.
    virtual bool isNetworkPath(const QString &windowsPath) const
    {
        return windowsPath.size() >= 2 && (windowsPath.at(0) == u'\\' || windowsPath.at(0) == u'/')
            && (windowsPath.at(1) == u'\\' || windowsPath.at(1) == u'/');
    }

    // The systems in which the simulator may keep its launch files, searched in this order, this
    // one first. Only this one, except under Wine when the user named no prefix: then the Proton
    // prefix of each edition that Steam holds. They live as long as this one.
    virtual std::vector<const System *> launchSystems() const { return { this }; }
};

// The implementation the build was made for: the Windows registry, or a Wine prefix elsewhere.
std::unique_ptr<System> createSystem();

} // namespace platform

#endif // PLATFORM_SYSTEM_H
