#ifndef PROTONPREFIX_H
#define PROTONPREFIX_H

#include <QStringList>

#include <optional>

class QByteArray;

// Steam's library folders below a home folder, and the Wine prefix in which Steam's Proton runs
// the simulator.
namespace platform {

// The simulator's application numbers in Steam: the prefix of each edition is
// steamapps/compatdata/<number>/pfx in the library that holds the game.
inline constexpr char SimulatorSteamApp[] = "1250410"; // the 2020 edition
inline constexpr char Simulator2024SteamApp[] = "2537590";

// The folders listed in the text of a steamapps/libraryfolders.vdf, in the order of the file: a
// "path" in each numbered block, or the value of each numbered key in the older form. Nothing
// when the text is not well formed or has no "libraryfolders" block.
std::optional<QStringList> parseLibraryFolders(const QByteArray &text);

// Steam keeps a handful of library folders, one a drive at most. Files that list more different
// folders than this are damaged or hostile: only the first this many are looked at, so that the
// start cannot stall on them.
inline constexpr int MaxSteamLibraries = 64;

// Steam's own folders below home (~/.steam/steam, ~/.local/share/Steam and the Flatpak Steam's
// ~/.var/app/com.valvesoftware.Steam/.local/share/Steam), then the library folders listed in
// their steamapps/libraryfolders.vdf, at most MaxSteamLibraries different ones in all. Only
// folders that exist, each once however it is reached. A .vdf that cannot be read or parsed adds
// nothing.
QStringList steamLibraryFolders(const QString &home);

// The Proton prefix of the Steam application (the 2020 edition unless named) in the first of
// those folders where it holds a user.reg; empty when there is none.
QString findProtonPrefix(const QString &home, const char *steamApp = SimulatorSteamApp);
// The same in library folders found before, so that both editions are looked for in one search.
QString protonPrefixIn(const QStringList &libraries, const char *steamApp);

} // namespace platform

#endif // PROTONPREFIX_H
