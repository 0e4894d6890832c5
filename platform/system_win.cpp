// The system on Windows: the registry through Win32, read only.

#include "system.h"

#include <windows.h>

namespace platform {

namespace {

// A QString as the wide, NUL-terminated text that Win32 takes (both are UTF-16 on Windows).
LPCWSTR wide(const QString &text)
{
    return reinterpret_cast<LPCWSTR>(text.utf16());
}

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
    bool openChild(const QString &name)
    {
        // Each element is one name: an empty one would reopen this key, a backslash would
        // reach past it.
        if (name.isEmpty() || name.contains(u'\\'))
            return false;
        HKEY child = nullptr;
        if (RegOpenKeyExW(m_key, wide(name), 0, KEY_READ, &child) != ERROR_SUCCESS)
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
bool openPath(RegistryKey &key, const QStringList &path)
{
    for (const QString &name : path) {
        if (!key.openChild(name))
            return false;
    }
    return true;
}

class WindowsSystem : public System
{
public:
    bool keyExists(RootKey root, const QStringList &path) const override
    {
        RegistryKey key(rootHandle(root));
        return openPath(key, path);
    }

    // Only REG_SZ counts as a string. A REG_EXPAND_SZ value would have to be expanded to be a
    // usable path, and a Wine prefix gives no string for str(2) either, so both systems answer
    // alike: nothing. The text is taken as stored; it ends at its first NUL, whether or not
    // the stored data has its terminator.
    std::optional<QString> readString(
        RootKey root, const QStringList &path, const QString &name) const override
    {
        RegistryKey key(rootHandle(root));
        if (!openPath(key, path))
            return std::nullopt;

        DWORD type = 0;
        DWORD size = 0;
        LONG result = RegQueryValueExW(key.handle(), wide(name), nullptr, &type, nullptr, &size);
        // The value can grow between asking its size and reading it: ask again.
        for (int attempt = 0; attempt < 8 && result == ERROR_SUCCESS; ++attempt) {
            if (type != REG_SZ)
                return std::nullopt;
            // One spare unit, zero, in case the data lacks its terminator or has an odd size.
            QString buffer(qsizetype(size / sizeof(char16_t) + 1), QChar(u'\0'));
            DWORD read = size;
            result = RegQueryValueExW(key.handle(), wide(name), nullptr, &type,
                reinterpret_cast<BYTE *>(buffer.data()), &read);
            if (result == ERROR_MORE_DATA) {
                size = read > size ? read : size + sizeof(char16_t);
                result = ERROR_SUCCESS;
                continue;
            }
            if (result != ERROR_SUCCESS || type != REG_SZ)
                return std::nullopt;
            buffer.truncate(qsizetype((read + sizeof(char16_t) - 1) / sizeof(char16_t)));
            const qsizetype nul = buffer.indexOf(QChar(u'\0'));
            if (nul >= 0)
                buffer.truncate(nul);
            return buffer;
        }
        return std::nullopt;
    }

    unsigned short systemDefaultLangId() const override { return GetSystemDefaultLangID(); }

    QString programFolder() const override
    {
        // The path can be longer than MAX_PATH; a full buffer means it was cut.
        QString path(MAX_PATH, QChar(u'\0'));
        for (;;) {
            const DWORD length = GetModuleFileNameW(
                nullptr, reinterpret_cast<LPWSTR>(path.data()), DWORD(path.size()));
            if (length == 0)
                return QString();
            if (length < DWORD(path.size())) {
                path.truncate(length);
                break;
            }
            if (path.size() >= 32768 * 2)
                return QString();
            path.resize(path.size() * 2);
        }
        const qsizetype separator = path.lastIndexOf(u'\\');
        if (separator < 0)
            return QString();
        path.truncate(separator + 1);
        return path;
    }

    QString localPath(const QString &windowsPath) const override { return windowsPath; }
    QString windowsPath(const QString &localPath) const override { return localPath; }

    bool fileExists(const QString &localPath) const override
    {
        const DWORD attributes = GetFileAttributesW(wide(localPath));
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool folderExists(const QString &localPath) const override
    {
        const DWORD attributes = GetFileAttributesW(wide(localPath));
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool isNetworkPath(const QString &windowsPath) const override
    {
        if (System::isNetworkPath(windowsPath))
            return true;
        // The drive's type is known to the system without asking the share.
        if (windowsPath.size() >= 2 && windowsPath.at(1) == u':') {
            const QString root = windowsPath.left(1) + QStringLiteral(":\\");
            return GetDriveTypeW(wide(root)) == DRIVE_REMOTE;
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
