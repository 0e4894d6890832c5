#ifndef WINESYSTEM_H
#define WINESYSTEM_H

#include "system.h"
#include "wineregistry.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

// The system as a Windows program under Wine sees it: the registry of a Wine prefix, read once,
// when first asked, from its user.reg (HKEY_CURRENT_USER) and system.reg (HKEY_LOCAL_MACHINE), and
// Windows paths mapped onto the prefix's drives. A missing prefix or file is an empty registry.
class WineSystem : public System
{
public:
    // Longest path Windows opens (in its \\?\ form; 260 characters without it).
    static constexpr qsizetype MaxPathLength = 32767;

    // localeName is a POSIX locale name such as "de_DE.UTF-8"; programFolder gets a trailing
    // slash when it has none.
    WineSystem(const QString &prefix, const QString &localeName, const QString &programFolder);

    // The prefix from WINEPREFIX, else the Proton prefixes of the simulator's editions under
    // Steam (see findProtonPrefix), the 2020 edition's first, else ~/.wine; the locale from the
    // first non-empty of LC_ALL, LC_MESSAGES and LANG; the folder of the running executable.
    // With two Proton prefixes the system is the first one, and the second is searched after it
    // for the launch file (launchSystems).
    static std::unique_ptr<WineSystem> fromEnvironment();

    bool keyExists(RootKey root, const QStringList &path) const override;
    std::optional<QString> readString(
        RootKey root, const QStringList &path, const QString &name) const override;
    // German (0x0407) for a locale of the German language, English (US, 0x0409) for any other.
    unsigned short systemDefaultLangId() const override;
    QString programFolder() const override;
    // "C:\x\" becomes "<prefix>/drive_c/x/" (through dosdevices/c:). ".." never rises above
    // the drive's root, as on Windows; "\x" is on drive C:. A drive without a link in dosdevices
    // and a network path ("\\server\share\x") map to where Wine would look for their link,
    // <prefix>/dosdevices/<letter>: and <prefix>/dosdevices/unc/server/share: not found unless
    // the user made it. A relative path only has its backslashes turned into slashes. A path
    // longer than MaxPathLength, which Windows cannot open, maps to where it would be without
    // the disk being asked how its folders are spelt: nothing is found there. The work grows
    // with the path's length, never with its square. A path ends at its first NUL character.
    QString localPath(const QString &windowsPath) const override;
    // As Wine names a file: the drive whose folder holds the path most closely (C: for drive_c),
    // with the rest of the path after it; Z:\ and the whole path when no drive holds it. A
    // relative path counts from the current folder. The work grows with the path's length.
    QString windowsPath(const QString &localPath) const override;
    bool fileExists(const QString &localPath) const override;
    // Each folder on the way is read once for the whole list, each drive's link once.
    std::vector<bool> filesExist(
        const QStringList &windowsPaths, const std::atomic<bool> *stop) const override;
    bool folderExists(const QString &localPath) const override;
    std::vector<const System *> launchSystems() const override;

    QString prefix() const { return prefixPath(); }

private:
    class Lookups;

    // The prefix, found first when it is to be searched for.
    const QString &prefixPath() const;
    const WineRegistry &registry(RootKey root) const;
    QString driveFolder(QChar letter) const;
    QString driveRoot(QChar letter, bool linked) const;

    // Set for a system from an environment without WINEPREFIX: the home below which Steam's
    // libraries are searched for the prefixes when one is first needed, for a run on a file named
    // to it may need none. The search is done once; m_prefix and m_furtherPrefixes hold its result.
    std::optional<QString> m_searchHome;
    mutable std::once_flag m_prefixFound;
    mutable QString m_prefix;
    QString m_localeName;
    // As given, or for a system from the environment the executable's folder, looked up when first
    // asked (only the last rule of the launch file's order needs it).
    mutable QString m_programFolder;
    mutable std::once_flag m_programFolderFound;
    bool m_programFolderOfExecutable = false;
    // One registry file, read on the first question: system.reg alone is megabytes, and a run on
    // a file named to it asks the registry nothing.
    struct Hive
    {
        QString fileName; // in the prefix
        std::once_flag read;
        WineRegistry registry;
    };
    mutable Hive m_currentUser { QStringLiteral("user.reg"), {}, {} };
    mutable Hive m_localMachine { QStringLiteral("system.reg"), {}, {} };
    // Further prefixes that may hold the launch file: another edition's Proton prefix.
    mutable std::vector<std::unique_ptr<WineSystem>> m_furtherPrefixes;
};

} // namespace platform

#endif // WINESYSTEM_H
