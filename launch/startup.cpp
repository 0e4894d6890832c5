/*
 * Works out at start which launch file to open, and opens it. settle() takes the options read from
 * the command line, searches the folders that each launch system's registry names, and gathers the
 * resulting paths in a Settings. firstLoad() then points the LaunchFile at that path and fills the
 * structure from it, or builds a default one. Each location carries a plain pointer to the system
 * it was found in, so the systems must outlive the results.
 */
#include "startup.h"

#include "system.h"

#include <QCoreApplication>

#include <vector>

namespace startup {

namespace {

// Below Local AppData for the Store edition, below AppData for the Steam edition.
const QString StoreFolder2020
    = QStringLiteral("\\Packages\\Microsoft.FlightSimulator_8wekyb3d8bbwe\\LocalCache\\");
// The parts are joined without adding separators: the leading backslash follows the Shell Folders
// value, and the closing one lets the launch file's name be appended directly.
const QString SteamFolder2020 = QStringLiteral("\\Microsoft Flight Simulator\\");
const QString StoreFolder2024
    = QStringLiteral("\\Packages\\Microsoft.Limitless_8wekyb3d8bbwe\\LocalCache\\");
const QString SteamFolder2024 = QStringLiteral("\\Microsoft Flight Simulator 2024\\");

const QString &storeFolder(Simulator simulator)
{
    return simulator == Simulator::Fs2024 ? StoreFolder2024 : StoreFolder2020;
}

const QString &steamFolder(Simulator simulator)
{
    return simulator == Simulator::Fs2024 ? SteamFolder2024 : SteamFolder2020;
}

const QString Option2020 = QStringLiteral("-2020");
const QString Option2024 = QStringLiteral("-2024");
const QString DllOption = QStringLiteral("-d");

// The companion products whose installers record where they live; the first one installed names
// the folder the browse dialog opens in.
const QStringList CompanionKeys = {
    QStringLiteral("Kestrow Panel Suite FS2020"),
    QStringLiteral("Kestrow Dial Bridge FS2020"),
    QStringLiteral("Marnoch Link-Suite FS2020"),
};

// Opens the names one at a time below the root; a name that cannot be opened is skipped and the
// walk goes on from the last key that opened.
QStringList walk(const platform::System &system, platform::RootKey root, const QStringList &names)
{
    QStringList reached;
    for (const QString &name : names) {
        QStringList next = reached;
        next.append(name);
        // With Software present but WOW6432Node absent the result is {Software}, so the caller
        // looks for its next name one level higher.
        if (system.keyExists(root, next))
            reached = std::move(next);
    }
    return reached;
}

std::optional<Simulator> simulatorFor(const QString &option)
{
    if (option == Option2020)
        return Simulator::Fs2020;
    if (option == Option2024)
        return Simulator::Fs2024;
    return std::nullopt;
}

// The Shell Folders values of one system, read once.
struct ShellFolders
{
    const platform::System *system;
    std::optional<QString> localAppData;
    std::optional<QString> appData;
};

ShellFolders shellFoldersOf(const platform::System &system)
{
    // If the walk stops early, both values are asked for at the last key reached; one that is not
    // there stays empty, and its edition is left out of the search.
    const QStringList key = walk(system, platform::RootKey::CurrentUser,
        { QStringLiteral("Software"), QStringLiteral("microsoft"), QStringLiteral("Windows"),
            QStringLiteral("CurrentVersion"), QStringLiteral("Explorer"),
            QStringLiteral("Shell Folders") });
    return { &system,
        system.readString(platform::RootKey::CurrentUser, key, QStringLiteral("Local AppData")),
        system.readString(platform::RootKey::CurrentUser, key, QStringLiteral("AppData")) };
}

} // namespace

QString simulatorName(Simulator simulator)
{
    return QStringLiteral("FS") + simulatorYear(simulator);
}

QString simulatorYear(Simulator simulator)
{
    return simulator == Simulator::Fs2024 ? QStringLiteral("2024") : QStringLiteral("2020");
}

StartOptions startOptionsFrom(const QStringList &arguments)
{
    StartOptions options;
    options.startOption = startOptionFrom(arguments);
    options.mode = modeFor(options.startOption);
    options.simulator = simulatorFor(options.startOption);
    const QString second = arguments.value(2);
    if (options.simulator) {
        // "-2024 -d": the one place where -d counts when it is not first.
        if (second == DllOption)
            options.mode = LaunchMode::Dll;
    } else {
        // "-d -2024" takes its mode from the first option and its simulator from the second; with
        // "-2020 -2024" the first has already decided and this is not reached.
        options.simulator = simulatorFor(second);
    }
    return options;
}

QString startOptionFrom(const QStringList &arguments)
{
    return arguments.size() > 1 ? arguments.at(1) : QString();
}

LaunchMode modeFor(const QString &startOption)
{
    // Whatever is not exactly -d, an empty option included, selects the exe file.
    return startOption == QLatin1String("-d") ? LaunchMode::Dll : LaunchMode::Exe;
}

QString launchFileNameFor(LaunchMode mode)
{
    return mode == LaunchMode::Dll ? QStringLiteral("dll.xml") : QStringLiteral("exe.xml");
}

bool isGerman(unsigned short systemLangId)
{
    // A Windows language ID has the primary language in its low bits and the country above them,
    // so 0x0407 (Germany) and 0x0807 (Switzerland) both give 7.
    return (systemLangId & 0xFF) == 7;
}

namespace {

// One system with both values and no simulator named gives four candidates: FS2020 Store, FS2020
// Steam, FS2024 Store, FS2024 Steam. launchLocation() takes the first that fits, so this order is
// the precedence.
std::vector<LaunchLocation> candidatesIn(
    const std::vector<ShellFolders> &places, std::optional<Simulator> simulator)
{
    std::vector<Simulator> simulators { Simulator::Fs2020, Simulator::Fs2024 };
    if (simulator)
        simulators = { *simulator };

    // FS2020's before FS2024's, in each system the Store edition's before the Steam edition's.
    std::vector<LaunchLocation> candidates;
    for (const Simulator each : simulators) {
        for (const ShellFolders &place : places) {
            if (place.localAppData)
                candidates.push_back(
                    { place.system->localPath(*place.localAppData + storeFolder(each)), each,
                        LaunchRule::StoreFile, place.system });
            if (place.appData)
                candidates.push_back({ place.system->localPath(*place.appData + steamFolder(each)),
                    each, LaunchRule::SteamFile, place.system });
        }
    }
    return candidates;
}

std::vector<ShellFolders> shellFoldersOfAll(const platform::System &system)
{
    std::vector<ShellFolders> places;
    for (const platform::System *place : system.launchSystems())
        places.push_back(shellFoldersOf(*place));
    return places;
}

} // namespace

std::vector<LaunchLocation> launchFolders(
    const platform::System &system, std::optional<Simulator> simulator)
{
    return candidatesIn(shellFoldersOfAll(system), simulator);
}

bool isSimulatorFolder(LaunchRule rule)
{
    // The two rules excluded are those that launchLocation() uses when none of the searched
    // folders was found to exist.
    return rule != LaunchRule::StoreFallback && rule != LaunchRule::ProgramFolder;
}

// Four tries, from best to worst: a folder that holds the file, a folder that exists, the Store
// folder that a registry value leads to, and the program's own folder. The last needs no
// condition, so there is an answer in every case, and its rule tells how far the search had to go.
LaunchLocation launchLocation(const platform::System &system, const QString &launchFileName,
    std::optional<Simulator> simulator)
{
    const std::vector<ShellFolders> places = shellFoldersOfAll(system);
    // Every folder of the named simulators, in the order of the search.
    const std::vector<LaunchLocation> candidates = candidatesIn(places, simulator);

    // A folder left behind by one edition must not hide another edition's file.
    for (const LaunchLocation &candidate : candidates) {
        if (candidate.system->fileExists(candidate.folder + launchFileName))
            return candidate;
    }
    for (LaunchLocation candidate : candidates) {
        if (candidate.system->folderExists(candidate.folder)) {
            candidate.rule = candidate.rule == LaunchRule::StoreFile ? LaunchRule::StoreFolder
                                                                     : LaunchRule::SteamFolder;
            return candidate;
        }
    }

    const Simulator fallback = simulator.value_or(Simulator::Fs2020);
    // The first system with a Local AppData value is taken although the folder was not found
    // there; a system with only AppData is passed over.
    for (const ShellFolders &place : places) {
        if (place.localAppData)
            return { place.system->localPath(*place.localAppData + storeFolder(fallback)), fallback,
                LaunchRule::StoreFallback, place.system };
    }
    return { system.programFolder(), fallback, LaunchRule::ProgramFolder, &system };
}

namespace {

// The first installed companion product, and the folder it names, if any.
struct Companion
{
    bool installed = false;
    std::optional<QString> folder;
};

Companion firstCompanion(const platform::System &system)
{
    const QStringList software = walk(system, platform::RootKey::LocalMachine,
        { QStringLiteral("Software"), QStringLiteral("WOW6432Node") });
    for (const QString &name : CompanionKeys) {
        QStringList key = software;
        key.append(name);
        if (!system.keyExists(platform::RootKey::LocalMachine, key))
            continue;
        // Only the first installed product counts, even when it names no folder.
        const auto path
            = system.readString(platform::RootKey::LocalMachine, key, QStringLiteral("Path"));
        // Installed without a folder is kept apart from not installed: browseFolder() answers the
        // first with nothing and the second with the program's folder.
        if (!path)
            return { true, std::nullopt };
        return { true, system.localPath(*path) };
    }
    return {};
}

} // namespace

std::optional<QString> browseFolder(const platform::System &system)
{
    const Companion companion = firstCompanion(system);
    if (!companion.installed)
        return system.programFolder();
    return companion.folder;
}

std::optional<QString> companionFolder(const platform::System &system)
{
    return firstCompanion(system).folder;
}

Messages composeMessages(const QString &launchFileName)
{
    // The texts are translated at the moment of this call, so the translators have to be installed
    // before it.
    Messages messages;
    messages.savePrompt
        = QCoreApplication::translate("startup", "Save tree items to %1 file?").arg(launchFileName);
    messages.loadErrorText = QCoreApplication::translate("startup", "File is empty or incorrect!");
    messages.notFoundText = QCoreApplication::translate(
        "startup", "File %1 not found or empty, new structure is created!")
                                .arg(launchFileName);
    return messages;
}

QString recoveredText(int entries, int damagedLine)
{
    // translate() picks the plural form by the count and puts the count in for %n; the line number
    // is filled in afterwards as %1.
    return QCoreApplication::translate("startup",
        "%n add-on entries were recovered. The file is damaged from line %1 on; it will be kept "
        "as a copy when you save the repaired list.",
        nullptr, entries)
        .arg(damagedLine);
}

Settings settle(const StartOptions &options, const platform::System &system)
{
    Settings settings;
    settings.mode = options.mode;
    // The name has to be known before the search, which looks for this very file: dll.xml and
    // exe.xml may be found in different folders.
    settings.launchFileName = launchFileNameFor(settings.mode);
    const LaunchLocation location
        = launchLocation(system, settings.launchFileName, options.simulator);
    settings.simulator = location.simulator;
    settings.launchSystem = location.system;
    settings.launchPath = location.folder + settings.launchFileName;
    // Converted by the system the folder came from, which need not be the one passed in.
    settings.launchWindowsPath = location.system->windowsPath(settings.launchPath);
    settings.browseFolder = browseFolder(system);
    settings.companionFolder = companionFolder(system);
    settings.historyFolder = FileHistory::standardRoot();
    return settings;
}

std::optional<Simulator> otherSimulatorWithFile(
    const Settings &settings, const platform::System &system)
{
    const Simulator other
        = settings.simulator == Simulator::Fs2020 ? Simulator::Fs2024 : Simulator::Fs2020;
    const LaunchRule rule = launchLocation(system, settings.launchFileName, other).rule;
    // The folder rules are not enough: they mean that the folder exists but the file was not in
    // it. Naming the other simulator above keeps the current one's file out of the search.
    if (rule == LaunchRule::StoreFile || rule == LaunchRule::SteamFile)
        return other;
    return std::nullopt;
}

Settings settle(const QString &startOption, const platform::System &system)
{
    // The empty entry fills the program name's position, so the option is read at index 1; a
    // second option cannot be given this way.
    return settle(startOptionsFrom({ QString(), startOption }), system);
}

FirstLoad firstLoad(const Settings &settings, const Messages &messages, LaunchFile &launchFile,
    AddonStructure &structure)
{
    FirstLoad result;
    launchFile.setPath(settings.launchPath);
    launchFile.setHistory(FileHistory(settings.historyFolder));
    if (launchFile.exists()) {
        const LoadReport report = launchFile.load(structure);
        if (report.outcome == LoadReport::Outcome::Loaded) {
            result.defaultFilename = settings.launchWindowsPath;
            result.header = report.header;
            // A backup error does not undo the loading: it is passed on beside the loaded
            // structure.
            result.error = report.backupError;
            return result;
        }
        // Set for a recovered file and for one that gave nothing; the latter leaves this block and
        // gets the default structure together with this message.
        result.message = messages.loadErrorText;
        if (report.outcome == LoadReport::Outcome::Recovered) {
            result.defaultFilename = settings.launchWindowsPath;
            result.message += QStringLiteral("\n\n")
                + recoveredText(report.recoveredEntries, report.damagedLine);
            // Without the document element's start tag there is no header to show.
            result.header = report.header.isEmpty() ? messages.notFoundText : report.header;
            return result;
        }
    }
    // A missing file comes here too, without the load error. The bare file name is used, where a
    // loaded or recovered file has its full Windows path.
    result.defaultFilename = settings.launchFileName;
    structure.buildDefaultStructure(result.defaultFilename);
    result.header = messages.notFoundText;
    return result;
}

} // namespace startup
