#ifndef TESTREGISTRY_H
#define TESTREGISTRY_H

#include "system.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A registry that a test fills, seen through the platform layer the build was made for. On
// Windows the values are real registry values under a temporary key that stands in for
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE of this process only (RegOverridePredefKey), so the
// user's own registry is never touched. Elsewhere they are the user.reg and system.reg of a
// temporary Wine prefix, named in WINEPREFIX. Drive C: is the folder drive_c of that prefix on
// either system, so a test finds the same files at the same Windows paths.
class TestRegistry
{
public:
    TestRegistry();
    ~TestRegistry();
    TestRegistry(const TestRegistry &) = delete;
    TestRegistry &operator=(const TestRegistry &) = delete;

    bool isValid() const;

    // keyPath is relative to the root key, with backslashes: "Software\\WOW6432Node\\X".
    void createKey(platform::RootKey root, const QString &keyPath);
    void setString(
        platform::RootKey root, const QString &keyPath, const QString &name, const QString &value);
    void setDword(
        platform::RootKey root, const QString &keyPath, const QString &name, quint32 value);

    // The system of the build over this registry; values set later are seen by a system made
    // later.
    std::unique_ptr<platform::System> system();

    // The folder that stands for drive C: ("<prefix>/drive_c"), with forward slashes.
    QString driveC() const;
    // A place on that drive, given relative to it with forward slashes ("users/me"): as the
    // registry names it (Windows path) and as the program opens it (local path, forward slashes).
    QString windowsPath(const QString &onDriveC) const;
    QString localPath(const QString &onDriveC) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

#endif // TESTREGISTRY_H
