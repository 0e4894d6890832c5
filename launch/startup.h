#ifndef STARTUP_H
#define STARTUP_H

#include "addonstructure.h"
#include "launchfile.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace platform {
class System;
}

// The decisions made once at start and fixed for the run: which launch file, where it lives,
// where the browse dialog opens, which language the interface speaks, and the message texts.
namespace startup {

// The simulator's two editions. Both read the same exe.xml and dll.xml, each from folders of
// its own.
enum class Simulator { Fs2020, Fs2024 };

// "FS2020" or "FS2024", as the window's caption names the simulator.
QString simulatorName(Simulator simulator);
// "2020" or "2024", as the menu and the console program name the simulator.
QString simulatorYear(Simulator simulator);

// What the command line asks for. Only the first two arguments after the program name count:
// "-d" first selects dll mode, and so does "-d" second after a simulator option ("-2024 -d");
// "-2020" or "-2024", first or second, names the simulator. Anything else is ignored.
struct StartOptions
{
    QString startOption; // the first argument, or empty
    LaunchMode mode = LaunchMode::Exe;
    std::optional<Simulator> simulator; // unset: the launch file found decides
};
// arguments as the application has them, the program's name first.
StartOptions startOptionsFrom(const QStringList &arguments);

// The first command-line argument after the program name, or empty.
QString startOptionFrom(const QStringList &arguments);
// Dll mode for exactly "-d"; exe mode for anything else.
LaunchMode modeFor(const QString &startOption);
// "exe.xml" or "dll.xml".
QString launchFileNameFor(LaunchMode mode);
// German when the primary language (low byte of the language id) is 7.
bool isGerman(unsigned short systemLangId);

// Which rule of the order chose the launch folder (see launchLocation).
enum class LaunchRule {
    StoreFile, // the Store edition's folder holds the launch file
    SteamFile, // the Steam edition's folder holds the launch file
    StoreFolder, // the Store edition's folder exists, without the file
    SteamFolder, // the Steam edition's folder exists, without the file
    StoreFallback, // nothing found: the Store edition's folder, as Local AppData is set
    ProgramFolder, // nothing found and no Local AppData: the program's own folder
};

// Where the launch file is, for which simulator, and why there.
struct LaunchLocation
{
    QString folder; // as this system opens it, ending with a separator
    Simulator simulator = Simulator::Fs2020;
    LaunchRule rule = LaunchRule::ProgramFolder;
    // The system (under Wine: the prefix) whose folder it is; it maps the paths written into the
    // file. One of system.launchSystems().
    const platform::System *system = nullptr;
};

// The folder of the launch file. Each edition of each simulator has its own: below the user's
// Local AppData (a value of the Shell Folders key) the Store editions' folders,
// Packages\Microsoft.FlightSimulator_8wekyb3d8bbwe\LocalCache for FS2020 and
// Packages\Microsoft.Limitless_8wekyb3d8bbwe\LocalCache for FS2024; below AppData the Steam
// editions', Microsoft Flight Simulator for FS2020 and Microsoft Flight Simulator 2024 for FS2024.
// The first that applies of: FS2020's folder holding the file (Store, then Steam), FS2024's
// holding the file, FS2020's folder that exists, FS2024's that exists; each of these looked for
// in every one of system.launchSystems() in turn. Else the Store folder of FS2020 when Local
// AppData is set, else the program's own folder. A simulator named by the caller limits the
// search to its folders, and the Store folder of the fallback is its own.
LaunchLocation launchLocation(const platform::System &system, const QString &launchFileName,
    std::optional<Simulator> simulator = std::nullopt);
// Every folder of the named simulator (of both when unset) that the order looks in, in its order,
// whether it exists or not; each with the rule it counts for when it holds the file (StoreFile
// or SteamFile).
std::vector<LaunchLocation> launchFolders(
    const platform::System &system, std::optional<Simulator> simulator = std::nullopt);
// True for a folder of the simulator (rules 1 to 4 of the order), false for the two fallbacks.
bool isSimulatorFolder(LaunchRule rule);
// The "Path" of the first installed companion product, unset when that product names none, or the
// program's own folder when none is installed.
std::optional<QString> browseFolder(const platform::System &system);
// The "Path" of the first installed companion product; unset when none is installed or that
// product names none.
std::optional<QString> companionFolder(const platform::System &system);

// The three message texts, in the language of the installed translator.
struct Messages
{
    QString savePrompt;
    QString loadErrorText;
    QString notFoundText;
};
Messages composeMessages(const QString &launchFileName);
// The paragraph that follows LoadErrorText when a damaged file was recovered: how many add-on
// entries came back, and the first damaged line.
QString recoveredText(int entries, int damagedLine);

struct Settings
{
    LaunchMode mode = LaunchMode::Exe;
    Simulator simulator = Simulator::Fs2020; // whose launch file is edited
    // The system whose folder holds the launch file: it maps the paths written into the file.
    const platform::System *launchSystem = nullptr;
    QString launchFileName; // "exe.xml" or "dll.xml": what the messages name
    QString launchPath; // full path of the launch file
    QString launchWindowsPath; // the same as the simulator names it
    std::optional<QString> browseFolder;
    std::optional<QString> companionFolder;
    QString historyFolder; // where saving keeps the versions it replaces
};
Settings settle(const StartOptions &options, const platform::System &system);
// The other simulator than the one whose file settings edits, when one of its folders holds a
// launch file of the same mode; unset otherwise.
std::optional<Simulator> otherSimulatorWithFile(
    const Settings &settings, const platform::System &system);
// The same for a command line of one argument.
Settings settle(const QString &startOption, const platform::System &system);

// What the first load leaves for the window to show.
struct FirstLoad
{
    QString header; // the header line: the file's root and header, or NotFoundText
    // For the plain message box: LoadErrorText when the file was unreadable, followed by a second
    // paragraph when a damaged file was recovered.
    QString message;
    QString error; // for the error box: the backup could not be written (the file was still read)
    // The "Filename" of a default structure, at start and after Clear Structure: the file's
    // Windows path once it was read (in whole or in part), the form the file itself holds, else
    // its short name.
    QString defaultFilename;
};
// Binds the launch file to its path and fills the empty structure: from the file when it
// exists (as far as it could be recovered when it is damaged), else (or when nothing of it can be
// read) with the default structure.
FirstLoad firstLoad(const Settings &settings, const Messages &messages, LaunchFile &launchFile,
    AddonStructure &structure);

} // namespace startup

#endif // STARTUP_H
