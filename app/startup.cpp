/*
 * Works out which launch file this run edits from the command line, the registry and the file
 * system, then fills the structure from it. In settle() the start option gives the mode, the mode
 * gives the file name and the name helps to pick the folder, so those steps must keep their order.
 * Registry and folder questions go through platform::System, and the answers travel in a Settings
 * value. firstLoad() takes that value with the texts of composeMessages() and leaves either the
 * file's list or the default structure in the model.
 */
#include "startup.h"

#include "system.h"

#include <QCoreApplication>

#include <vector>

namespace startup {

namespace {

// Below Local AppData for the Store edition, below AppData for the Steam edition.
const QString StoreEditionFolder
    = QStringLiteral("\\Packages\\Microsoft.FlightSimulator_8wekyb3d8bbwe\\LocalCache\\");
// Both folder constants begin and end with a backslash, because they are appended straight to a
// registry value and the file name straight to the result.
const QString SteamEditionFolder = QStringLiteral("\\Microsoft Flight Simulator\\");

// The companion products whose installers record where they live; the first one installed names
// the folder the browse dialog opens in.
const wchar_t *const CompanionKeys[] = {
    L"Kestrow Panel Suite FS2020",
    L"Kestrow Dial Bridge FS2020",
    L"Marnoch Link-Suite FS2020",
};

QString fromWide(const std::wstring &text)
{
    return QString::fromStdWString(text);
}

// Opens the names one at a time below the root; a name that cannot be opened is skipped and the
// walk goes on from the last key that opened.
platform::KeyPath walk(const platform::System &system, platform::RootKey root,
    std::initializer_list<const wchar_t *> names)
{
    platform::KeyPath reached;
    for (const wchar_t *name : names) {
        // The candidate is a copy, so a name that does not open leaves the path reached so far
        // unchanged.
        platform::KeyPath next = reached;
        next.emplace_back(name);
        if (system.keyExists(root, next))
            reached = std::move(next);
    }
    return reached;
}

} // namespace

QString startOptionFrom(const QStringList &arguments)
{
    // Element 0 is the program name, so a list of one gives an empty option, which modeFor() turns
    // into Exe.
    return arguments.size() > 1 ? arguments.at(1) : QString();
}

LaunchMode modeFor(const QString &startOption)
{
    return startOption == QLatin1String("-d") ? LaunchMode::Dll : LaunchMode::Exe;
}

QString launchFileNameFor(LaunchMode mode)
{
    return mode == LaunchMode::Dll ? QStringLiteral("dll.xml") : QStringLiteral("exe.xml");
}

bool isGerman(unsigned short systemLangId)
{
    // The mask drops the high byte, so regional variants match: 0x0407 and 0x0807 both give 7,
    // while 0x0409 gives 9.
    return (systemLangId & 0xFF) == 7;
}

QString launchFolder(const platform::System &system, const QString &launchFileName)
{
    const platform::KeyPath shellFolders = walk(system, platform::RootKey::CurrentUser,
        { L"Software", L"microsoft", L"Windows", L"CurrentVersion", L"Explorer",
            L"Shell Folders" });
    // Either value may be unset; that edition is then left out of the candidates below.
    const auto localAppData
        = system.readString(platform::RootKey::CurrentUser, shellFolders, L"Local AppData");
    const auto appData
        = system.readString(platform::RootKey::CurrentUser, shellFolders, L"AppData");

    std::vector<std::wstring> editions; // the Store edition's folder first
    if (localAppData)
        editions.push_back(system.localPath(*localAppData + StoreEditionFolder.toStdWString()));
    if (appData)
        editions.push_back(system.localPath(*appData + SteamEditionFolder.toStdWString()));

    // A folder left behind by one edition must not hide the other edition's file.
    const std::wstring fileName = launchFileName.toStdWString();
    for (const std::wstring &folder : editions) {
        if (system.fileExists(folder + fileName))
            return fromWide(folder);
    }
    // Reached when no candidate holds the file. The Store edition's folder comes first here too,
    // so it wins when both folders exist.
    for (const std::wstring &folder : editions) {
        if (system.folderExists(folder))
            return fromWide(folder);
    }
    // The test is on localAppData and not on an empty list: front() is the Store edition's folder
    // only when that value was set. With AppData alone it would be the Steam folder, and the
    // program's folder is wanted then.
    if (localAppData)
        return fromWide(editions.front());
    return fromWide(system.programFolder());
}

namespace {

// The first installed companion product, and the folder it names, if any.
struct Companion
{
    // Kept apart from folder because browseFolder() treats the two cases differently: a product
    // without a folder gives an unset result, no product at all gives the program's folder.
    bool installed = false;
    std::optional<QString> folder;
};

Companion firstCompanion(const platform::System &system)
{
    // Where WOW6432Node cannot be opened, walk() stays at Software, and the product keys are
    // looked for directly below it.
    const platform::KeyPath software
        = walk(system, platform::RootKey::LocalMachine, { L"Software", L"WOW6432Node" });
    for (const wchar_t *name : CompanionKeys) {
        platform::KeyPath key = software;
        key.emplace_back(name);
        if (!system.keyExists(platform::RootKey::LocalMachine, key))
            continue;
        // Only the first installed product counts, even when it names no folder.
        const auto path = system.readString(platform::RootKey::LocalMachine, key, L"Path");
        if (!path)
            return { true, std::nullopt };
        return { true, fromWide(system.localPath(*path)) };
    }
    return {};
}

} // namespace

std::optional<QString> browseFolder(const platform::System &system)
{
    const Companion companion = firstCompanion(system);
    if (!companion.installed)
        return fromWide(system.programFolder());
    return companion.folder;
}

std::optional<QString> companionFolder(const platform::System &system)
{
    // No product and a product without a "Path" both leave the folder unset, so installed need not
    // be checked here.
    return firstCompanion(system).folder;
}

Messages composeMessages(const QString &launchFileName)
{
    // The texts are translated at the moment of the call, so the translator has to be installed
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
    // translate() itself fills %n from entries and picks the plural form by it; %1 is left for
    // arg() to fill with the line.
    return QCoreApplication::translate("startup",
        "%n add-on entries were recovered. The file is damaged from line %1 on; it will be kept "
        "as a copy when you save the repaired list.",
        nullptr, entries)
        .arg(damagedLine);
}

Settings settle(const QString &startOption, const platform::System &system)
{
    Settings settings;
    settings.startOption = startOption;
    settings.mode = modeFor(startOption);
    settings.launchFileName = launchFileNameFor(settings.mode);
    // Joined without a separator because the folder already ends with one.
    settings.launchPath = launchFolder(system, settings.launchFileName) + settings.launchFileName;
    settings.launchWindowsPath = fromWide(system.windowsPath(settings.launchPath.toStdWString()));
    settings.browseFolder = browseFolder(system);
    settings.companionFolder = companionFolder(system);
    settings.systemLangId = system.systemDefaultLangId();
    settings.german = isGerman(settings.systemLangId);
    settings.historyFolder = FileHistory::standardRoot();
    return settings;
}

FirstLoad firstLoad(const Settings &settings, const Messages &messages, LaunchFile &launchFile,
    AddonStructure &structure)
{
    FirstLoad result;
    // The bare file name stands unless something is read: the default structure is built with it,
    // while the Loaded and Recovered branches replace it with the Windows path.
    structure.setLaunchFileName(settings.launchFileName);
    launchFile.setPath(settings.launchPath);
    launchFile.setHistory(FileHistory(settings.historyFolder));
    if (launchFile.exists()) {
        const LoadReport report = launchFile.load(structure);
        if (report.outcome == LoadReport::Outcome::Loaded) {
            structure.setLaunchFileName(settings.launchWindowsPath);
            result.header = report.header;
            result.error = report.backupError;
            return result;
        }
        // Set for each outcome other than Loaded. Recovered adds its paragraph and returns; the
        // rest fall through to the default structure with this text alone.
        result.message = messages.loadErrorText;
        if (report.outcome == LoadReport::Outcome::Recovered) {
            structure.setLaunchFileName(settings.launchWindowsPath);
            result.message += QStringLiteral("\n\n")
                + recoveredText(report.recoveredEntries, report.damagedLine);
            // Without the document element's start tag there is no header to show.
            result.header = report.header.isEmpty() ? messages.notFoundText : report.header;
            return result;
        }
    }
    // A missing file gets here with an empty message, so the header alone tells of it; an
    // unreadable one brings the error text along.
    structure.buildDefaultStructure();
    result.header = messages.notFoundText;
    return result;
}

} // namespace startup
