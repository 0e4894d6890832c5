#ifndef PLATFORM_SYSTEM_H
#define PLATFORM_SYSTEM_H

// What the program needs of the operating system: read-only registry values, the system's default
// language, the program's own folder, whether a file or folder is there, and the mapping between
// the paths the simulator reads and the ones this system opens. Plain C++ so that the Windows
// implementation stays free of Qt.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class RootKey { CurrentUser, LocalMachine };

// Key path below a root key, one name per element, such as {L"Software", L"WOW6432Node"}.
using KeyPath = std::vector<std::wstring>;

class System
{
public:
    virtual ~System() = default;

    // True when the key at the path can be opened for reading.
    virtual bool keyExists(RootKey root, const KeyPath &path) const = 0;
    // The string value of that name in the key at the path; empty optional when the key or the
    // value is missing or the value is not a string.
    virtual std::optional<std::wstring> readString(
        RootKey root, const KeyPath &path, const std::wstring &name) const = 0;
    // The system's default language identifier (primary language in the low byte: 7 is German).
    virtual unsigned short systemDefaultLangId() const = 0;
    // The folder of the program's executable, with a trailing separator.
    virtual std::wstring programFolder() const = 0;
    // A Windows path as stored in the registry, turned into one this system's file functions
    // open. The identity on Windows.
    virtual std::wstring localPath(const std::wstring &windowsPath) const = 0;
    // The reverse: a path this system opens, turned into the Windows path under which the
    // simulator finds the same file. The identity on Windows.
    virtual std::wstring windowsPath(const std::wstring &localPath) const = 0;
    // True when a file (not a folder) is at the local path.
    virtual bool fileExists(const std::wstring &localPath) const = 0;
    // True when a folder is at the local path.
    virtual bool folderExists(const std::wstring &localPath) const = 0;
    // True for a Windows path on the network, whose file may take long to answer: a network path
    // (\\server\share\...) and, where the system can tell, a drive letter mapped to a share.
    virtual bool isNetworkPath(const std::wstring &windowsPath) const
    {
        return windowsPath.size() >= 2 && (windowsPath[0] == L'\\' || windowsPath[0] == L'/')
            && (windowsPath[1] == L'\\' || windowsPath[1] == L'/');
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
