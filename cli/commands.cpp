#include "commands.h"

#include "addonentries.h"
#include "commandline.h"
#include "filelookup.h"
#include "inplaceedit.h"
#include "keptversions.h"
#include "launchfile.h"
#include "launchfilelock.h"
#include "launchfilereader.h"
#include "launchfilewriter.h"
#include "listdifference.h"
#include "safefile.h"
#include "startup.h"
#include "system.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace cli {

namespace {

using safefile::nativePath;

// The launch file a run works on.
struct Target
{
    LaunchMode mode = LaunchMode::Exe;
    QString path; // as this system opens it
    QString
        windowsPath; // as the simulator names it; only where the run shows it (showsWindowsPath)
    // The system whose folder holds the file (under Wine: its prefix): it maps the paths the
    // file names, as in the window.
    const platform::System *system = nullptr;
    // Found by the order: which simulator's file it is, and which rule of the order chose it;
    // unset for --file.
    std::optional<startup::LaunchLocation> location;
    // Kept beside location, whose simulator is also set when the order chose it: this alone tells
    // reasonFor() that the search was limited.
    std::optional<startup::Simulator> requestedSimulator; // --sim
};

// Whether the run prints the Windows path of its files: it takes a look at each folder on the
// file's way and at the prefix's drives, which a plain change does not need.
bool showsWindowsPath(const Request &request)
{
    const bool perFile = request.allSimulators
        && (request.command == Command::List || request.command == Command::History);
    return request.json || request.command == Command::Where || perFile;
}

Target targetAt(
    const Request &request, const startup::LaunchLocation &location, const platform::System &system)
{
    Target target;
    target.mode = request.mode;
    target.requestedSimulator = request.simulator;
    target.path = location.folder + startup::launchFileNameFor(request.mode);
    target.location = location;
    // Under Wine the file may lie in another prefix than the first one: that one maps its paths.
    target.system = location.system ? location.system : &system;
    if (showsWindowsPath(request))
        target.windowsPath = target.system->windowsPath(nativePath(target.path));
    return target;
}

// The launch files a run works on: one, or with --sim all every one whose folder exists; none
// when no folder of the simulator asked for exists.
struct Located
{
    std::vector<Target> targets;
    // What a run without --sim takes (for where --sim all), when it is a simulator's folder.
    std::optional<Target> plainChoice;
    // Every other launch folder that exists, for a plain where.
    std::vector<Target> others;
    // Where the search looked when it found nothing.
    std::vector<startup::LaunchLocation> lookedIn;
};

// Every folder of both simulators that exists, each with the rule that applies to it.
std::vector<Target> existingFolders(const Request &request, const platform::System &system)
{
    const QString fileName = startup::launchFileNameFor(request.mode);
    std::vector<Target> found;
    QStringList seen;
    for (startup::LaunchLocation location : startup::launchFolders(system)) {
        const platform::System &owner = location.system ? *location.system : system;
        if (!owner.folderExists(location.folder))
            continue;
        const QString key = QDir::cleanPath(QFileInfo(location.folder).absoluteFilePath());
        if (seen.contains(key))
            continue;
        seen << key;
        if (!owner.fileExists(location.folder + fileName))
            location.rule = location.rule == startup::LaunchRule::StoreFile
                ? startup::LaunchRule::StoreFolder
                : startup::LaunchRule::SteamFolder;
        found.push_back(targetAt(request, location, system));
    }
    return found;
}

Located locate(const Request &request, const platform::System &system)
{
    Located located;
    if (!request.file.isEmpty()) {
        Target target;
        target.mode = request.mode;
        target.system = &system;
        target.path = QFileInfo(request.file).absoluteFilePath();
        if (showsWindowsPath(request))
            target.windowsPath = system.windowsPath(nativePath(target.path));
        located.targets.push_back(target);
        return located;
    }
    const QString fileName = startup::launchFileNameFor(request.mode);
    const std::vector<Target> existing = existingFolders(request, system);
    const startup::LaunchLocation plain = startup::launchLocation(system, fileName);
    if (startup::isSimulatorFolder(plain.rule)) {
        located.plainChoice = targetAt(request, plain, system);
        located.plainChoice->requestedSimulator.reset();
    }
    if (request.allSimulators) {
        located.targets = existing;
    } else {
        // The fallbacks of the order (no folder of the simulator exists) are the window's: a
        // file there is read by no simulator, so the console program writes none.
        const startup::LaunchLocation location = request.simulator
            ? startup::launchLocation(system, fileName, request.simulator)
            : plain;
        if (startup::isSimulatorFolder(location.rule)) {
            located.targets.push_back(targetAt(request, location, system));
            for (const Target &other : existing) {
                if (other.path == located.targets.front().path)
                    continue;
                located.others.push_back(other);
                located.others.back().requestedSimulator.reset();
            }
        }
    }
    if (located.targets.empty())
        located.lookedIn = startup::launchFolders(system, request.simulator);
    return located;
}

// The number of a rule in the order across both simulators (README, "Where the launch file is"):
// 1 and 2 a folder holding the file, 3 and 4 a folder that exists, each 2020 before 2024; 5 the
// Store folder when Local AppData is set; 6 the program's own folder.
int ruleNumber(const startup::LaunchLocation &location)
{
    // For example, SteamFile for 2024 gives 1 + 1 = 2, and StoreFolder for 2020 gives 3 + 0 = 3.
    // Store and Steam share a number, as the order counts by simulator and by file or folder.
    const int later = location.simulator == startup::Simulator::Fs2024 ? 1 : 0;
    switch (location.rule) {
    case startup::LaunchRule::StoreFile:
    case startup::LaunchRule::SteamFile:
        return 1 + later;
    case startup::LaunchRule::StoreFolder:
    case startup::LaunchRule::SteamFolder:
        return 3 + later;
    // The last two rules have one number whichever simulator they end with, so the year is not
    // added.
    case startup::LaunchRule::StoreFallback:
        return 5;
    case startup::LaunchRule::ProgramFolder:
        return 6;
    }
    // No rule has the number 0. The switch has no default, so that a compiler can warn when a new
    // rule gets no case.
    return 0;
}

// Why the launch file is where it is: the simulator whose folder it is and the rule of the order
// that chose it.
QString reasonFor(const Target &target)
{
    if (!target.location)
        return QCoreApplication::translate("cli", "named with --file");
    const startup::LaunchLocation &location = *target.location;
    const QString name = QFileInfo(target.path).fileName();
    const QString simulator = startup::simulatorYear(location.simulator);
    const bool limited = target.requestedSimulator.has_value();
    QString reason;
    switch (location.rule) {
    case startup::LaunchRule::StoreFile:
        reason = QCoreApplication::translate("cli", "the %1 Store folder holds %2")
                     .arg(simulator, name);
        break;
    case startup::LaunchRule::SteamFile:
        reason = QCoreApplication::translate("cli", "the %1 Steam folder holds %2")
                     .arg(simulator, name);
        break;
    case startup::LaunchRule::StoreFolder:
        reason = QCoreApplication::translate("cli", "the %1 Store folder exists, without %2")
                     .arg(simulator, name);
        break;
    case startup::LaunchRule::SteamFolder:
        reason = QCoreApplication::translate("cli", "the %1 Steam folder exists, without %2")
                     .arg(simulator, name);
        break;
    case startup::LaunchRule::StoreFallback:
        reason = (limited ? QCoreApplication::translate("cli",
                      "no folder of the %1 simulator exists, and Local AppData is set: the %1 "
                      "Store folder")
                          : QCoreApplication::translate("cli",
                              "no folder of either simulator exists, and Local AppData is set: "
                              "the %1 Store folder"))
                     .arg(simulator);
        break;
    case startup::LaunchRule::ProgramFolder:
        reason = (limited ? QCoreApplication::translate("cli",
                      "no folder of the %1 simulator exists, and Local AppData is not set: the "
                      "program's own folder, for the %1 simulator")
                          : QCoreApplication::translate("cli",
                              "no folder of either simulator exists, and Local AppData is not "
                              "set: the program's own folder, for the %1 simulator"))
                     .arg(simulator);
        break;
    }
    const QString rule = QString::number(ruleNumber(location));
    if (limited)
        return QCoreApplication::translate(
            "cli", "%1 (rule %2 of the order; --sim %3: only the %3 simulator's folders count)")
            .arg(reason, rule, startup::simulatorYear(*target.requestedSimulator));
    return QCoreApplication::translate("cli", "%1 (rule %2 of the order)").arg(reason, rule);
}

// Whether the add-on's file is there, decided as the window decides it for its marks.
QString fileStateText(FileCheck::State state)
{
    switch (state) {
    case FileCheck::State::Present:
        return QCoreApplication::translate("cli", "file found");
    case FileCheck::State::Missing:
        return QCoreApplication::translate("cli", "file not found");
    // Leaves the switch for the neutral text, so that a file whose state is not known is not
    // reported as missing.
    case FileCheck::State::NotKnown:
        break;
    }
    return QCoreApplication::translate("cli", "file not looked up");
}

// Gives three values: null stays apart from false, so that a script can tell "not looked up" from
// "not found".
QJsonValue fileStateJson(FileCheck::State state)
{
    switch (state) {
    case FileCheck::State::Present:
        return true;
    case FileCheck::State::Missing:
        return false;
    case FileCheck::State::NotKnown:
        break;
    }
    return QJsonValue::Null;
}

// A Path given on the command line as this system names a file (a Linux path under Wine) is
// written as Windows names it, as the window writes a file chosen with "->"; any other is kept
// as typed.
QString pathForFile(const platform::System &system, const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(system);
    return path;
#else
    // Only a leading slash marks a path of this system: "/home/u/a.exe" is mapped, while
    // "C:\a.exe", "a.exe" and an empty path come back unchanged.
    if (!path.startsWith(u'/'))
        return path;
    return system.windowsPath(path);
#endif
}

// A value as text output shows it: a tab, line feed or carriage return as its control picture,
// so that one entry stays one line and a line stays one entry.
QString shown(QString value)
{
    value.replace(u'\t', QChar(0x2409)).replace(u'\n', QChar(0x240A)).replace(u'\r', QChar(0x240D));
    return value;
}

// A repeated element becomes an array of its values, so that no child is lost.
void insertChild(QJsonObject &object, const QString &label, const QJsonValue &value)
{
    const auto existing = object.constFind(label);
    if (existing == object.constEnd()) {
        object.insert(label, value);
        return;
    }
    // Values A, B and C under one label grow from A to [A, B] to [A, B, C]. An array found here is
    // taken for one made by an earlier repetition, so a single value must not be an array itself.
    // The old value is copied out before the insert, which may invalidate the iterator.
    QJsonArray values = existing->isArray() ? existing->toArray() : QJsonArray { existing.value() };
    values.append(value);
    object.insert(label, values);
}

QJsonValue elementJson(const AddonStructure &structure, const QModelIndex &node)
{
    // A node without children gives its bare value, one with children an object built by
    // recursion. Text that stands beside children is not part of the result.
    if (structure.rowCount(node) == 0)
        return structure.value(node);
    QJsonObject object;
    for (int row = 0; row < structure.rowCount(node); ++row) {
        const QModelIndex child = structure.index(row, 0, node);
        insertChild(object, structure.label(child), elementJson(structure, child));
    }
    return object;
}

class Run
{
public:
    Run(const Request &request, const RunContext &context, const Target &target, QTextStream &out,
        QTextStream &err)
        : m_request(request)
        , m_context(context)
        , m_system(*context.system)
        , m_target(target)
        , m_out(out)
        , m_err(err)
    {
        m_launchFile.setPath(m_target.path);
        // Reading must not write: the history keeps the version each save replaces instead.
        m_launchFile.setWritesBackup(false);
        m_launchFile.setHistory(FileHistory(context.historyFolder));
    }

    int exec();

private:
    // Empty: a file of no bytes, which is a missing one for every command, as for the window.
    enum class Read { Loaded, Missing, Empty, Failed };
    Read present() const;

    Read read(const std::function<void(const QByteArray &)> &alongside = {});
    int where();
    int list();
    int change();
    int repair();
    int history();
    int diff();
    int restore();
    // The version of that number (from 1), or none with the error told.
    std::optional<KeptVersion> version(const QList<KeptVersion> &versions, int number);
    QString versionText(int number, const KeptVersion &version) const;
    bool lock();
    int save();
    int saveChange();
    QString repairCommand() const;
    void refuseSimConnectSettings();

    QString file() const { return nativePath(m_target.path); }
    const Request &m_request;
    const RunContext &m_context;
    const platform::System &m_system;
    const Target m_target;
    QTextStream &m_out;
    QTextStream &m_err;
    LaunchFile m_launchFile;
    AddonStructure m_structure;
    // The change of a file that was there, made in its own bytes.
    std::unique_ptr<InPlaceEdit> m_edit;
    std::unique_ptr<LaunchFileLock> m_lock;
    QJsonObject m_json; // --json: what the run found or did with its file
    QString m_result; // --json: what a change did; empty: decided by the exit code

public:
    QJsonObject json(int exitCode) const;
    // Lets go of the file's lock, which the run no longer needs once it is done.
    void unlock() { m_lock.reset(); }
};

// What a run read (the tree of a large file, its bytes) stays until the next run or the end of
// the process, which lets go of it all at once (the console program ends without freeing what it
// holds): freed piece by piece, the tree of a large file takes tens of milliseconds. Only the
// lock is let go of at once.
class KeptToTheEnd
{
public:
    explicit KeptToTheEnd(std::unique_ptr<Run> &run)
        : m_run(run)
    { }
    KeptToTheEnd(const KeptToTheEnd &) = delete;
    KeptToTheEnd &operator=(const KeptToTheEnd &) = delete;
    ~KeptToTheEnd()
    {
        m_run->unlock();
        static std::unique_ptr<Run> last;
        last = std::move(m_run);
    }

private:
    std::unique_ptr<Run> &m_run;
};

int Run::exec()
{
    switch (m_request.command) {
    case Command::List:
        return list();
    case Command::Where:
        return where();
    case Command::Repair:
        return repair();
    case Command::History:
        return history();
    case Command::Diff:
        return diff();
    case Command::Restore:
        return restore();
    default:
        return change();
    }
}

// Whether there is a file to read: Loaded when there is.
Run::Read Run::present() const
{
    const QFileInfo info(m_target.path);
    if (!info.exists() && !info.isSymLink())
        return Read::Missing;
    if (info.isFile() && info.size() == 0)
        return Read::Empty;
    return Read::Loaded;
}

Run::Read Run::read(const std::function<void(const QByteArray &)> &alongside)
{
    if (const Read state = present(); state != Read::Loaded)
        return state;
    const LoadReport report = m_launchFile.load(m_structure, alongside);
    if (report.outcome == LoadReport::Outcome::Loaded) {
        // An entry added there would be read by no simulator, and the file is still SimConnect's.
        if (!addonentries::holdsSimConnectSettings(m_structure))
            return Read::Loaded;
        refuseSimConnectSettings();
        return Read::Failed;
    }
    if (report.outcome == LoadReport::Outcome::Recovered) {
        // Recovery is the user's decision to take: the command that does it, with the same
        // selectors, so that it is about this file.
        m_err << QCoreApplication::translate("cli",
            "%1 is damaged from line %2 on; nothing was changed. To repair it, keeping "
            "the damaged file as a copy: %3")
                     .arg(file(), QString::number(report.damagedLine), repairCommand())
              << '\n';
        return Read::Failed;
    }
    m_err << QCoreApplication::translate("LaunchFile", "Could not read %1: %2")
                 .arg(file(), report.reason)
          << '\n';
    return Read::Failed;
}

QJsonObject Run::json(int exitCode) const
{
    QJsonObject object = m_json;
    object.insert(QStringLiteral("file"), file());
    object.insert(QStringLiteral("windowsPath"), m_target.windowsPath);
    if (m_target.location) {
        const startup::LaunchRule rule = m_target.location->rule;
        const bool store
            = rule == startup::LaunchRule::StoreFile || rule == startup::LaunchRule::StoreFolder;
        object.insert(
            QStringLiteral("simulator"), startup::simulatorYear(m_target.location->simulator));
        object.insert(
            QStringLiteral("edition"), store ? QStringLiteral("Store") : QStringLiteral("Steam"));
    } else {
        object.insert(QStringLiteral("simulator"), QJsonValue::Null);
        object.insert(QStringLiteral("edition"), QJsonValue::Null);
    }
    object.insert(QStringLiteral("exitCode"), exitCode);
    QString result = m_result;
    if (result.isEmpty())
        result = exitCode == Done     ? QStringLiteral("done")
            : exitCode == WriteFailed ? QStringLiteral("failed")
                                      : QStringLiteral("refused");
    object.insert(QStringLiteral("result"), result);
    return object;
}

void Run::refuseSimConnectSettings()
{
    m_err << QCoreApplication::translate("cli",
        "%1 holds SimConnect settings and no add-on entries, as a SimConnect.xml saved under "
        "this name would; it is no launch list, and nothing was changed.")
                 .arg(file())
          << '\n';
}

int Run::where()
{
    m_json.insert(QStringLiteral("localPath"), file());
    m_json.insert(QStringLiteral("why"), reasonFor(m_target));
    m_out << QCoreApplication::translate("cli", "Windows path: %1").arg(m_target.windowsPath)
          << '\n';
#ifndef Q_OS_WIN
    // Under Wine the simulator's path and the one this system opens differ.
    m_out << QCoreApplication::translate("cli", "Local path: %1").arg(file()) << '\n';
#endif
    m_out << QCoreApplication::translate("cli", "Why: %1").arg(reasonFor(m_target)) << '\n';
    return Done;
}

// Where no folder of the simulator asked for exists: which folders the search looked in. A file
// written anywhere else would be read by no simulator.
int noSimulator(const Request &request, const Located &located, QTextStream &err)
{
    const QString fileName = startup::launchFileNameFor(request.mode);
    if (request.simulator)
        err << QCoreApplication::translate("cli",
            "No launch folder of the %1 simulator exists: it is not installed for this user, or "
            "it has not been started yet. Nothing was changed.")
                   .arg(startup::simulatorYear(*request.simulator));
    else
        err << QCoreApplication::translate("cli",
            "No launch folder of either simulator exists: none is installed for this user, or "
            "it has not been started yet. Nothing was changed.");
    err << '\n';
    if (located.lookedIn.empty()) {
        err << QCoreApplication::translate("cli",
            "The registry names neither Local AppData nor AppData (Shell Folders), so there is "
            "no folder to look in.")
            << '\n';
    } else {
        err << QCoreApplication::translate("cli", "Looked for %1 in:").arg(fileName) << '\n';
        for (const startup::LaunchLocation &folder : located.lookedIn) {
            const platform::System &owner = *folder.system;
            err << "  " << owner.windowsPath(nativePath(folder.folder)) << '\n';
        }
    }
    return NoSimulator;
}

int Run::list()
{
    switch (read()) {
    case Read::Failed:
        return Unreadable;
    case Read::Missing:
        m_err << QCoreApplication::translate("cli", "%1 does not exist: there are no entries.")
                     .arg(file())
              << '\n';
        break;
    case Read::Empty:
    case Read::Loaded:
        break;
    }
    const QModelIndexList entries = addonentries::entries(m_structure);
    // Entries that start a file an entry above them starts already, as the window marks them.
    const QList<bool> listedAbove = addonentries::listedAbove(m_structure);
    const bool wholeListDisabled = m_structure.isWholeListDisabled();
    QStringList paths;
    paths.reserve(entries.size());
    for (const QModelIndex &entry : entries)
        paths << addonentries::settingValue(m_structure, entry, launchformat::Path);
    // All at once: the folders that entries share are read once.
    const QList<FileCheck::State> files = lookUpFiles(*m_target.system, paths, nullptr);
    if (m_request.json) {
        QJsonArray array;
        for (int i = 0; i < entries.size(); ++i) {
            const QModelIndex &entry = entries.at(i);
            // The program's own keys beside the entry's elements, never among them: an element
            // may have any name.
            QJsonObject object;
            object.insert(QStringLiteral("number"), i + 1);
            object.insert(QStringLiteral("enabled"), !addonentries::isDisabled(m_structure, entry));
            object.insert(QStringLiteral("fileExists"), fileStateJson(files.at(i)));
            object.insert(QStringLiteral("listedAbove"), listedAbove.at(i));
            object.insert(QStringLiteral("elements"), elementJson(m_structure, entry).toObject());
            array.append(object);
        }
        m_json.insert(QStringLiteral("listDisabled"), wholeListDisabled);
        m_json.insert(QStringLiteral("entries"), array);
        return Done;
    }
    for (int i = 0; i < entries.size(); ++i) {
        const QModelIndex &entry = entries.at(i);
        const QString &path = paths.at(i);
        m_out << QString::number(i + 1) << '\t'
              << shown(addonentries::settingValue(m_structure, entry, launchformat::Name)) << '\t'
              << (addonentries::isDisabled(m_structure, entry)
                         ? QCoreApplication::translate("cli", "disabled")
                         : QCoreApplication::translate("cli", "enabled"))
              << '\t' << shown(path) << '\t' << fileStateText(files.at(i));
        if (listedAbove.at(i))
            m_out << '\t' << QCoreApplication::translate("cli", "also listed above: started twice");
        m_out << '\n';
    }
    if (wholeListDisabled)
        m_err << QCoreApplication::translate("cli",
            "The whole list of %1 is disabled (its document's Disabled is True): the simulator "
            "starts none of its entries.")
                     .arg(file())
              << '\n';
    return Done;
}

// Waits up to the context's timeout. On false the error is already printed, and the caller returns
// WriteFailed before it has read or changed anything.
bool Run::lock()
{
    m_lock = std::make_unique<LaunchFileLock>(m_context.lockFolder, m_target.path);
    QString error;
    if (m_lock->lock(m_context.lockTimeoutMs, &error))
        return true;
    m_err << error << '\n';
    return false;
}

int Run::change()
{
    // The lock is held from the read to the end of the save, so that another run's change
    // cannot fall between them.
    if (!lock())
        return WriteFailed;
    // The edit looks where the elements lie while the file is read.
    std::optional<InPlaceEdit::Scan> scan;
    const Read read = this->read([&scan](const QByteArray &bytes) {
        try {
            scan.emplace(bytes);
        } catch (const std::bad_alloc &) {
            // Looked for again once the file is read.
        }
    });
    if (read == Read::Failed)
        return Unreadable;
    if (read == Read::Loaded)
        m_edit
            = std::make_unique<InPlaceEdit>(m_launchFile.bytesRead(), m_structure, std::move(scan));
    const QString name = shown(m_request.name);

    if (m_request.command == Command::Add) {
        if (read == Read::Missing || read == Read::Empty)
            m_structure.buildDefaultStructure(startup::launchFileNameFor(m_target.mode));
        addonentries::Settings settings = m_request.settings;
        const QString path = pathForFile(*m_target.system, settings.value(launchformat::Path));
        settings.set(launchformat::Path, path);
        const QModelIndexList updated
            = addonentries::entriesToUpdate(m_structure, settings, m_request.matchPath);
        const int existing = int(updated.size());
        // Another entry that starts the same program: the simulator would start it twice.
        QStringList others;
        for (const QModelIndex &entry : addonentries::entriesWithPath(m_structure, path)) {
            if (!updated.contains(entry))
                others << addonentries::settingValue(m_structure, entry, launchformat::Name);
        }
        if (!others.isEmpty())
            m_json.insert(QStringLiteral("startedTwiceWith"), QJsonArray::fromStringList(others));
        if (!addonentries::addOrUpdate(m_structure, m_target.mode, settings, updated)) {
            m_result = QStringLiteral("unchanged");
            m_out << QCoreApplication::translate(
                "cli", "%1 in %2 already has these values; nothing was written.")
                         .arg(name, file())
                  << '\n';
            return Done;
        }
        const int status = saveChange();
        if (status == Done) {
            m_result = existing == 0 ? QStringLiteral("added") : QStringLiteral("updated");
            if (existing == 0)
                m_out << QCoreApplication::translate("cli", "Added %1 to %2.").arg(name, file())
                      << '\n';
            else if (existing == 1)
                m_out << QCoreApplication::translate("cli", "Updated the entry %1 in %2.")
                             .arg(name, file())
                      << '\n';
            else
                m_out << QCoreApplication::translate("cli", "Updated %3 entries named %1 in %2.")
                             .arg(name, file(), QString::number(existing))
                      << '\n';
            if (!others.isEmpty())
                m_err << QCoreApplication::translate("cli",
                    "Warning: the entry %1 in %2 starts the same file (%3): the simulator will "
                    "start the program twice. --match-path makes add update that entry instead.")
                             .arg(shown(others.join(QLatin1String(", "))), file(), shown(path))
                      << '\n';
        }
        return status;
    }

    const QModelIndexList entries = addonentries::entriesNamed(m_structure, name);
    if (entries.isEmpty()) {
        m_err << QCoreApplication::translate("cli", "No entry named %1 in %2.").arg(name, file())
              << '\n';
        return NoSuchEntry;
    }
    const int count = int(entries.size());
    QString done;
    switch (m_request.command) {
    case Command::Enable:
    case Command::Disable: {
        const bool disable = m_request.command == Command::Disable;
        if (!addonentries::setDisabled(m_structure, entries, disable)) {
            m_result = QStringLiteral("unchanged");
            m_out << (disable ? QCoreApplication::translate(
                          "cli", "%1 in %2 is already disabled; nothing was written.")
                              : QCoreApplication::translate(
                                  "cli", "%1 in %2 is already enabled; nothing was written."))
                         .arg(name, file())
                  << '\n';
            return Done;
        }
        if (count == 1)
            done = disable ? QCoreApplication::translate("cli", "Disabled the entry %1 in %2.")
                           : QCoreApplication::translate("cli", "Enabled the entry %1 in %2.");
        else
            done = disable
                ? QCoreApplication::translate("cli", "Disabled %3 entries named %1 in %2.")
                : QCoreApplication::translate("cli", "Enabled %3 entries named %1 in %2.");
        break;
    }
    case Command::Remove:
        addonentries::remove(m_structure, entries);
        done = count == 1
            ? QCoreApplication::translate("cli", "Removed the entry %1 from %2.")
            : QCoreApplication::translate("cli", "Removed %3 entries named %1 from %2.");
        break;
    default:
        break;
    }
    const int status = saveChange();
    if (status == Done) {
        m_result = m_request.command == Command::Remove ? QStringLiteral("removed")
            : m_request.command == Command::Disable     ? QStringLiteral("disabled")
                                                        : QStringLiteral("enabled");
        m_json.insert(QStringLiteral("entries"), count);
    }
    if (status == Done)
        m_out << (count == 1 ? done.arg(name, file())
                             : done.arg(name, file(), QString::number(count)))
              << '\n';
    return status;
}

int Run::repair()
{
    if (!lock())
        return WriteFailed;
    switch (present()) {
    case Read::Missing:
        m_result = QStringLiteral("unchanged");
        m_out << QCoreApplication::translate(
            "cli", "%1 does not exist: there is nothing to repair; nothing was written.")
                     .arg(file())
              << '\n';
        return Done;
    case Read::Empty:
        m_out << QCoreApplication::translate(
            "cli", "%1 is empty: there is nothing to repair; nothing was written.")
                     .arg(file())
              << '\n';
        return Done;
    default:
        break;
    }
    const LoadReport report = m_launchFile.load(m_structure);
    switch (report.outcome) {
    case LoadReport::Outcome::Loaded:
        if (addonentries::holdsSimConnectSettings(m_structure)) {
            refuseSimConnectSettings();
            return Unreadable;
        }
        m_result = QStringLiteral("unchanged");
        m_out << QCoreApplication::translate("cli", "%1 is not damaged; nothing was written.")
                     .arg(file())
              << '\n';
        return Done;
    case LoadReport::Outcome::Unreadable:
        // Nothing of it could be read: writing the default list would only lose the file.
        m_err << QCoreApplication::translate("LaunchFile", "Could not read %1: %2")
                     .arg(file(), report.reason)
              << '\n'
              << QCoreApplication::translate(
                     "cli", "Nothing of it could be recovered; nothing was changed.")
              << '\n';
        return Unreadable;
    case LoadReport::Outcome::Recovered:
        break;
    }
    // The save keeps the damaged file as the unreadable copy before it replaces it, as the
    // window's Yes does after such a read.
    const int status = save();
    if (status == Done)
        m_result = QStringLiteral("repaired");
    if (status == Done)
        m_out << QCoreApplication::translate("cli",
            "Repaired %1, which was damaged from line %2 on; add-on entries recovered: "
            "%3. The damaged file is kept as %4.")
                     .arg(file(), QString::number(report.damagedLine),
                         QString::number(report.recoveredEntries),
                         nativePath(m_launchFile.unreadableCopyPath().isEmpty()
                                 ? m_launchFile.changedCopyPath()
                                 : m_launchFile.unreadableCopyPath()))
              << '\n';
    return status;
}

// A version's time as scripts and people read it alike, whatever the language.
QString timeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

int Run::history()
{
    const QList<KeptVersion> versions = keptVersions(m_target.path, m_launchFile.history());
    QJsonArray array;
    int number = 0;
    for (const KeptVersion &version : versions) {
        ++number;
        AddonStructure structure;
        bool damaged = false;
        QString error;
        const bool read = readKeptVersion(version.path, structure, &damaged, &error);
        const int entries = int(addonentries::entries(structure).size());
        if (m_request.json) {
            // With --sim all the versions of every file are in one array: each names its file.
            array.append(QJsonObject {
                { QStringLiteral("file"), file() },
                { QStringLiteral("windowsPath"), m_target.windowsPath },
                { QStringLiteral("number"), number },
                { QStringLiteral("time"),
                    version.time.toOffsetFromUtc(version.time.offsetFromUtc())
                        .toString(Qt::ISODate) },
                { QStringLiteral("kind"), kindName(version.kind) },
                { QStringLiteral("entries"), read ? QJsonValue(entries) : QJsonValue() },
                { QStringLiteral("damaged"), damaged || !read },
                { QStringLiteral("path"), nativePath(version.path) },
            });
            continue;
        }
        m_out << QString::number(number) << '\t' << timeText(version.time) << '\t'
              << kindText(version.kind) << '\t'
              << (read ? QCoreApplication::translate("cli", "entries: %1").arg(entries)
                       : QCoreApplication::translate("cli", "cannot be read"))
              << (damaged ? QCoreApplication::translate("cli", " (damaged)") : QString()) << '\t'
              << nativePath(version.path) << '\n';
    }
    if (m_request.json)
        m_json.insert(QStringLiteral("versions"), array); // printed by run(), for every file
    else if (versions.isEmpty())
        m_err << QCoreApplication::translate("cli", "No earlier version of %1 is kept.").arg(file())
              << '\n';
    return Done;
}

std::optional<KeptVersion> Run::version(const QList<KeptVersion> &versions, int number)
{
    if (number >= 1 && number <= versions.size())
        return versions.at(number - 1);
    m_err << (versions.isEmpty()
            ? QCoreApplication::translate(
                "cli", "There is no version %1: no earlier version of %2 is kept.")
                  .arg(QString::number(number), file())
            : QCoreApplication::translate(
                "cli", "There is no version %1 of %2: history lists 1 to %3.")
                  .arg(QString::number(number), file(), QString::number(versions.size())))
          << '\n';
    return std::nullopt;
}

QString Run::versionText(int number, const KeptVersion &version) const
{
    return QCoreApplication::translate("cli", "version %1 (%2, %3)")
        .arg(QString::number(number), kindText(version.kind), timeText(version.time));
}

int Run::diff()
{
    const QList<KeptVersion> versions = keptVersions(m_target.path, m_launchFile.history());
    int number = m_request.version;
    if (number == 0) {
        const auto saved = std::find_if(versions.cbegin(), versions.cend(),
            [](const KeptVersion &v) { return v.kind == KeptVersion::Kind::Saved; });
        if (saved == versions.cend()) {
            m_err << QCoreApplication::translate(
                "cli", "This program has not saved %1 yet; name a version that history lists.")
                         .arg(file())
                  << '\n';
            return NoSuchVersion;
        }
        number = int(saved - versions.cbegin()) + 1;
    }
    const std::optional<KeptVersion> chosen = version(versions, number);
    if (!chosen)
        return NoSuchVersion;
    if (read() == Read::Failed)
        return Unreadable;
    AddonStructure earlier;
    bool damaged = false;
    QString error;
    if (!readKeptVersion(chosen->path, earlier, &damaged, &error)) {
        m_err << error << '\n';
        return Unreadable;
    }
    const QStringList lines
        = listdifference::describe(listdifference::difference(earlier, m_structure));
    const QString between = versionText(number, *chosen);
    if (lines.isEmpty()) {
        m_out << QCoreApplication::translate("cli", "%1 holds the same list as %2.")
                     .arg(file(), between)
              << '\n';
    } else {
        m_out << QCoreApplication::translate("cli", "What differs in %1 from %2:")
                     .arg(file(), between)
              << '\n';
        for (const QString &line : lines)
            m_out << "  " << line << '\n';
    }
    if (damaged)
        m_out << QCoreApplication::translate(
            "cli", "The version is damaged: it was read as far as it goes.")
              << '\n';
    return Done;
}

int Run::restore()
{
    const QList<KeptVersion> versions = keptVersions(m_target.path, m_launchFile.history());
    const std::optional<KeptVersion> chosen = version(versions, m_request.version);
    if (!chosen)
        return NoSuchVersion;
    QString error;
    const std::optional<QByteArray> bytes = readVersionBytes(chosen->path, &error);
    if (!bytes) {
        m_err << error << '\n';
        return Unreadable;
    }
    if (!lock())
        return WriteFailed;
    const QString between = versionText(m_request.version, *chosen);
    // The present file read first, so that the save knows its bytes: a damaged one is kept as a
    // copy before it is replaced, as after any read; a sound one goes into the history.
    if (present() == Read::Loaded) {
        m_launchFile.load(m_structure);
        if (readVersionBytes(m_target.path, nullptr) == bytes) {
            m_out << QCoreApplication::translate("cli", "%1 already holds %2; nothing was written.")
                         .arg(file(), between)
                  << '\n';
            m_result = QStringLiteral("unchanged");
            return Done;
        }
    }
    QString notice;
    if (!m_launchFile.saveExactly(*bytes, &error, &notice)) {
        m_err << error << '\n';
        return WriteFailed;
    }
    m_result = QStringLiteral("restored");
    if (!notice.isEmpty())
        m_err << notice << '\n';
    m_out << QCoreApplication::translate(
        "cli", "Put %1 back in %2; the file it replaced is kept in the history.")
                 .arg(between, file())
          << '\n';
    AddonStructure check;
    QString rootName;
    if (!loadTreeFromXml(*bytes, check, &rootName))
        m_out << QCoreApplication::translate(
            "cli", "That version is damaged, as it was: to write what can be read of it: %1")
                     .arg(repairCommand())
              << '\n';
    return Done;
}

// The command line that repairs the file of this run: the program's name, the selectors given,
// "repair".
QString Run::repairCommand() const
{
    QStringList words { m_request.programName };
    QString alone; // a path no quoting of the shell keeps as it is
    for (const QString &selector : m_request.selectors) {
        const QString word = nativePath(selector);
        const bool plain = !word.isEmpty() && std::none_of(word.cbegin(), word.cend(), [](QChar c) {
            return c.isSpace() || QStringLiteral("\"'&|;<>()$`^%!*?[]{}~#=\\").contains(c);
        });
        if (plain) {
            words << word;
            continue;
        }
#ifdef Q_OS_WIN
        // cmd.exe expands %NAME% inside double quotes too, and a " ends them: such a path is
        // printed on a line of its own, for the user to put in.
        if (word.contains(u'"') || word.contains(u'%')) {
            alone = word;
            words << QCoreApplication::translate("cli", "<the path on the next line>");
            continue;
        }
        words << u'"' + word + u'"';
#else
        // Nothing is special inside single quotes: a single quote ends them, is written
        // escaped, and they start again.
        words << u'\'' + QString(word).replace(QLatin1String("'"), QLatin1String("'\\''")) + u'\'';
#endif
    }
    words << QStringLiteral("repair");
    const QString command = words.join(u' ');
    return alone.isEmpty() ? command : command + u'\n' + alone;
}

// Returns an exit code that the callers pass on. A notice can come with a successful save: it goes
// to err and leaves the code at Done.
int Run::save()
{
    QString error;
    QString notice;
    if (!m_launchFile.save(m_structure, &error, &notice)) {
        m_err << error << '\n';
        return WriteFailed;
    }
    if (!notice.isEmpty())
        m_err << notice << '\n';
    return Done;
}

// A change of a file that was there is made in its bytes: everything it does not touch stays as
// other programs wrote it, and what cannot be changed so is not written at all. A file that was
// not there starts with a declaration, then the window's layout.
int Run::saveChange()
{
    QByteArray bytes;
    QString error;
    if (m_edit) {
        std::optional<QByteArray> edited = m_edit->editedBytes(&error);
        if (!edited) {
            m_err << QCoreApplication::translate("cli", "%1 was not changed: %2").arg(file(), error)
                  << '\n';
            return WriteFailed;
        }
        bytes = std::move(*edited);
    } else if (!saveNewFileToXml(m_structure, &bytes, &error)) {
        m_err << error << '\n';
        return WriteFailed;
    }
    QString notice;
    if (!m_launchFile.saveExactly(bytes, &error, &notice)) {
        m_err << error << '\n';
        return WriteFailed;
    }
    if (!notice.isEmpty())
        m_err << notice << '\n';
    return Done;
}

} // namespace

int run(const QStringList &arguments, const RunContext &context, QTextStream &out, QTextStream &err)
{
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::Help:
        out << parsed.helpText;
        return Done;
    case ParsedCommandLine::Outcome::Version:
        out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion()
            << '\n';
        return Done;
    case ParsedCommandLine::Outcome::UsageError:
        err << parsed.error << '\n'
            << QCoreApplication::translate("cli", "See \"%1 --help\" for the commands and options.")
                   .arg(QFileInfo(arguments.value(0)).completeBaseName())
            << '\n';
        if (parsed.request.json)
            out << QJsonDocument(QJsonObject { { QStringLiteral("files"), QJsonArray() },
                                     { QStringLiteral("exitCode"), int(UsageError) },
                                     { QStringLiteral("result"), QStringLiteral("refused") },
                                     { QStringLiteral("reason"), parsed.error } })
                       .toJson(QJsonDocument::Indented);
        return UsageError;
    case ParsedCommandLine::Outcome::Run:
        break;
    }
    const Request &request = parsed.request;
    const Located located = locate(request, *context.system);
    // --json: one object per file, from what each run printed and did. history prints one array
    // of the versions of every file.
    const bool historyJson = request.json && request.command == Command::History;
    const bool json = request.json && !historyJson;
    if (located.targets.empty()) {
        if (historyJson)
            out << QJsonDocument(QJsonArray()).toJson(QJsonDocument::Indented);
        if (!json)
            return noSimulator(request, located, err);
        QString reason;
        QTextStream reasonStream(&reason);
        noSimulator(request, located, reasonStream);
        reasonStream.flush();
        err << reason;
        QJsonArray lookedIn;
        for (const startup::LaunchLocation &folder : located.lookedIn)
            lookedIn.append(folder.system->windowsPath(nativePath(folder.folder)));
        out << QJsonDocument(QJsonObject { { QStringLiteral("files"), QJsonArray() },
                                 { QStringLiteral("exitCode"), int(NoSimulator) },
                                 { QStringLiteral("result"), QStringLiteral("refused") },
                                 { QStringLiteral("reason"), reason.trimmed() },
                                 { QStringLiteral("lookedIn"), lookedIn } })
                   .toJson(QJsonDocument::Indented);
        return NoSimulator;
    }
    int worst = Done;
    bool first = true;
    QJsonArray files;
    QJsonArray versions; // history --json
    for (const Target &target : located.targets) {
        // --sim all: one block per file in where, list and history, each list under its file's
        // name.
        const bool listed = request.command == Command::List
            || (request.command == Command::History && !historyJson);
        const bool blocks
            = !json && (request.command == Command::Where || (listed && request.allSimulators));
        if (blocks && !first)
            out << '\n';
        if (blocks && listed)
            out << target.windowsPath << ":\n";
        first = false;
        QString printed;
        QString errors;
        QTextStream printedStream(&printed);
        QTextStream errorStream(&errors);
        std::unique_ptr<Run> made = std::make_unique<Run>(
            request, context, target, json ? printedStream : out, json ? errorStream : err);
        const KeptToTheEnd kept(made);
        Run &run = *made;
        const int exitCode = run.exec();
        worst = std::max(worst, exitCode);
        if (historyJson) {
            for (const QJsonValue &version :
                run.json(exitCode).value(QStringLiteral("versions")).toArray())
                versions.append(version);
        }
        if (!json)
            continue;
        printedStream.flush();
        errorStream.flush();
        QJsonObject file = run.json(exitCode);
        if (!printed.trimmed().isEmpty())
            file.insert(QStringLiteral("message"), printed.trimmed());
        if (!errors.isEmpty()) {
            file.insert(QStringLiteral("reason"), errors.trimmed());
            err << errors; // the same words for a log that keeps standard error
        }
        files.append(file);
    }
    if (historyJson)
        out << QJsonDocument(versions).toJson(QJsonDocument::Indented);
    if (json) {
        QJsonObject document { { QStringLiteral("files"), files },
            { QStringLiteral("exitCode"), worst } };
        if (request.command == Command::Where) {
            if (located.plainChoice)
                document.insert(QStringLiteral("withoutSim"), located.plainChoice->windowsPath);
            QJsonArray also;
            for (const Target &other : located.others)
                also.append(other.windowsPath);
            document.insert(QStringLiteral("also"), also);
        }
        out << QJsonDocument(document).toJson(QJsonDocument::Indented);
        return worst;
    }
    if (request.command == Command::Where) {
        if (request.allSimulators && located.plainChoice) {
            out << '\n'
                << QCoreApplication::translate("cli", "Without --sim: %1, as %2")
                       .arg(located.plainChoice->windowsPath, reasonFor(*located.plainChoice))
                << '\n';
        }
        // The other edition's file, which a plain run leaves alone.
        for (const Target &other : located.others)
            out << QCoreApplication::translate("cli", "Also: %1, as %2 (--sim all takes it too)")
                       .arg(other.windowsPath, reasonFor(other))
                << '\n';
    }
    return worst;
}

} // namespace cli
