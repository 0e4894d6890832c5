// The system on Windows: the registry through Win32, read only. No Qt here.

#include "system.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace platform {

namespace {

// An open registry key, closed when it goes. A root key is used as it is and never closed.
class RegistryKey
{
public:
    explicit RegistryKey(HKEY root)
        : m_key(root)
    { }
    RegistryKey(const RegistryKey &) = delete;
    RegistryKey &operator=(const RegistryKey &) = delete;
    ~RegistryKey() { close(); }

    HKEY handle() const { return m_key; }

    // Opens the sub key of that one name below this key and holds it in its place.
    bool openChild(const std::wstring &name)
    {
        // Each element is one name: an empty one would reopen this key, a backslash would
        // reach past it.
        if (name.empty() || name.find(L'\\') != std::wstring::npos)
            return false;
        HKEY child = nullptr;
        if (RegOpenKeyExW(m_key, name.c_str(), 0, KEY_READ, &child) != ERROR_SUCCESS)
            return false;
        close();
        m_key = child;
        m_owned = true;
        return true;
    }

private:
    void close()
    {
        if (m_owned)
            RegCloseKey(m_key);
        m_owned = false;
    }

    HKEY m_key;
    bool m_owned = false;
};

HKEY rootHandle(RootKey root)
{
    return root == RootKey::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// Opens the path one name at a time from the root, as the key would be walked by hand.
bool openPath(RegistryKey &key, const KeyPath &path)
{
    for (const std::wstring &name : path) {
        if (!key.openChild(name))
            return false;
    }
    return true;
}

class WindowsSystem : public System
{
public:
    bool keyExists(RootKey root, const KeyPath &path) const override
    {
        RegistryKey key(rootHandle(root));
        return openPath(key, path);
    }

    // Only REG_SZ counts as a string. A REG_EXPAND_SZ value would have to be expanded to be a
    // usable path, and a Wine prefix gives no string for str(2) either, so both systems answer
    // alike: nothing. The text is taken as stored; it ends at its first NUL, whether or not
    // the stored data has its terminator.
    std::optional<std::wstring> readString(
        RootKey root, const KeyPath &path, const std::wstring &name) const override
    {
        RegistryKey key(rootHandle(root));
        if (!openPath(key, path))
            return std::nullopt;

        DWORD type = 0;
        DWORD size = 0;
        LONG result = RegQueryValueExW(key.handle(), name.c_str(), nullptr, &type, nullptr, &size);
        // The value can grow between asking its size and reading it: ask again.
        for (int attempt = 0; attempt < 8 && result == ERROR_SUCCESS; ++attempt) {
            if (type != REG_SZ)
                return std::nullopt;
            // One spare unit, zero, in case the data lacks its terminator or has an odd size.
            std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
            DWORD read = size;
            result = RegQueryValueExW(key.handle(), name.c_str(), nullptr, &type,
                reinterpret_cast<BYTE *>(&buffer[0]), &read);
            if (result == ERROR_MORE_DATA) {
                size = read > size ? read : size + sizeof(wchar_t);
                result = ERROR_SUCCESS;
                continue;
            }
            if (result != ERROR_SUCCESS || type != REG_SZ)
                return std::nullopt;
            buffer.resize((read + sizeof(wchar_t) - 1) / sizeof(wchar_t));
            const auto nul = buffer.find(L'\0');
            if (nul != std::wstring::npos)
                buffer.resize(nul);
            return buffer;
        }
        return std::nullopt;
    }

    unsigned short systemDefaultLangId() const override { return GetSystemDefaultLangID(); }

    std::wstring programFolder() const override
    {
        // The path can be longer than MAX_PATH; a full buffer means it was cut.
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length
                = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
            if (length == 0)
                return std::wstring();
            if (length < path.size()) {
                path.resize(length);
                break;
            }
            if (path.size() >= 32768 * 2)
                return std::wstring();
            path.resize(path.size() * 2);
        }
        const auto separator = path.find_last_of(L'\\');
        if (separator == std::wstring::npos)
            return std::wstring();
        path.resize(separator + 1);
        return path;
    }

    std::wstring localPath(const std::wstring &windowsPath) const override { return windowsPath; }
    std::wstring windowsPath(const std::wstring &localPath) const override { return localPath; }

    bool fileExists(const std::wstring &localPath) const override
    {
        const DWORD attributes = GetFileAttributesW(localPath.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool folderExists(const std::wstring &localPath) const override
    {
        const DWORD attributes = GetFileAttributesW(localPath.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool isNetworkPath(const std::wstring &windowsPath) const override
    {
        if (System::isNetworkPath(windowsPath))
            return true;
        // The drive's type is known to the system without asking the share.
        if (windowsPath.size() >= 2 && windowsPath[1] == L':') {
            const wchar_t root[] = { windowsPath[0], L':', L'\\', L'\0' };
            return GetDriveTypeW(root) == DRIVE_REMOTE;
        }
        return false;
    }
};

} // namespace

std::unique_ptr<System> createSystem()
{
    return std::make_unique<WindowsSystem>();
}

} // namespace platform
