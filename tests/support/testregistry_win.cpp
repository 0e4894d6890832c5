// The test registry on Windows: real keys under HKEY_CURRENT_USER\Software\Trelvane tests\<n>,
// mapped over the two root keys of this process for as long as the object lives.
#include "testregistry.h"

#include <QDir>
#include <QUuid>

#include <windows.h>

namespace {

// A QString as the wide, NUL-terminated text that Win32 takes.
LPCWSTR wide(const QString &text)
{
    // The pointer is into the QString's own buffer, so it must not outlive text or a change to it;
    // each call here uses it within one statement.
    return reinterpret_cast<LPCWSTR>(text.utf16());
}

} // namespace

struct TestRegistry::Private
{
    QTemporaryDir folder;
    QString base; // below the real HKEY_CURRENT_USER
    // Index 0 stands for the current user, 1 for the local machine. They stay open for the
    // object's life because create() opens keys below them directly.
    HKEY roots[2] = { nullptr, nullptr };
    bool valid = false;

    // Opens the key, or makes it with its missing parents. The caller closes the handle; null
    // means failure.
    HKEY create(platform::RootKey root, const QString &keyPath) const
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(roots[root == platform::RootKey::CurrentUser ? 0 : 1], wide(keyPath), 0,
                nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
            != ERROR_SUCCESS)
            return nullptr;
        return key;
    }
};

TestRegistry::TestRegistry()
    : d(std::make_unique<Private>())
{
    QDir(d->folder.path()).mkpath(QStringLiteral("drive_c"));
    // A fresh UUID per object keeps test processes that run at the same time out of each other's
    // keys.
    d->base = QStringLiteral("Software\\Trelvane tests\\")
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString names[2]
        = { QStringLiteral("\\HKEY_CURRENT_USER"), QStringLiteral("\\HKEY_LOCAL_MACHINE") };
    d->valid = true;
    for (int i = 0; i < 2; ++i) {
        const QString path = d->base + names[i];
        if (RegCreateKeyExW(HKEY_CURRENT_USER, wide(path), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                &d->roots[i], nullptr)
            != ERROR_SUCCESS)
            d->valid = false;
    }
    // Only once both stand-ins exist: from here on the process sees them as its roots.
    if (d->valid) {
        d->valid = RegOverridePredefKey(HKEY_CURRENT_USER, d->roots[0]) == ERROR_SUCCESS
            && RegOverridePredefKey(HKEY_LOCAL_MACHINE, d->roots[1]) == ERROR_SUCCESS;
    }
}

TestRegistry::~TestRegistry()
{
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    for (HKEY root : d->roots) {
        if (root)
            RegCloseKey(root);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, wide(d->base));
}

bool TestRegistry::isValid() const
{
    return d->valid && d->folder.isValid();
}

void TestRegistry::createKey(platform::RootKey root, const QString &keyPath)
{
    // The key outlasts its handle, so it can be closed at once.
    if (HKEY key = d->create(root, keyPath))
        RegCloseKey(key);
}

void TestRegistry::setString(
    platform::RootKey root, const QString &keyPath, const QString &name, const QString &value)
{
    HKEY key = d->create(root, keyPath);
    if (!key)
        return;
    // The size is in bytes and counts the terminating NUL, as REG_SZ requires: "abc" gives (3 + 1)
    // * 2 = 8.
    RegSetValueExW(key, wide(name), 0, REG_SZ, reinterpret_cast<const BYTE *>(wide(value)),
        DWORD((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
}

void TestRegistry::setDword(
    platform::RootKey root, const QString &keyPath, const QString &name, quint32 value)
{
    HKEY key = d->create(root, keyPath);
    if (!key)
        return;
    const DWORD data = value;
    RegSetValueExW(
        key, wide(name), 0, REG_DWORD, reinterpret_cast<const BYTE *>(&data), sizeof data);
    RegCloseKey(key);
}

std::unique_ptr<platform::System> TestRegistry::system()
{
    // Nothing of this object is handed over; the mapped root keys of the process lead the system
    // here.
    return platform::createSystem();
}

QString TestRegistry::driveC() const
{
    return d->folder.filePath(QStringLiteral("drive_c"));
}

QString TestRegistry::windowsPath(const QString &onDriveC) const
{
    return QDir::toNativeSeparators(localPath(onDriveC));
}

QString TestRegistry::localPath(const QString &onDriveC) const
{
    return driveC() + u'/' + onDriveC;
}
