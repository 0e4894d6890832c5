#include "commands.h"

#include "addonentries.h"
#include "commandline.h"
#include "filelookup.h"
#include "inplaceedit.h"
#include "launchfile.h"
#include "launchfilelock.h"
#include "launchfilewriter.h"
#include "safefile.h"
#include "startup.h"
#include "system.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>
#include <optional>

namespace cli {

namespace {

using safefile::nativePath;

// The launch file a run works on.
struct Target
{
    LaunchMode mode = LaunchMode::Exe;
    QString path; // as this system opens it
    QString windowsPath; // as the simulator names it
    // The system whose folder holds the file (under Wine: its prefix): it maps the paths the
    // file names, as in the window.
    const platform::System *system = nullptr;
    // Found by the order: which simulator's file it is, and which rule of the order chose it;
    // unset for --file.
    std::optional<startup::LaunchLocation> location;
    std::optional<startup::Simulator> requestedSimulator; // --sim
};

Target locate(const Request &request, const platform::System &system)
{
    Target target;
    target.mode = request.mode;
    target.system = &system;
    target.requestedSimulator = request.simulator;
    if (!request.file.isEmpty()) {
        target.path = QFileInfo(request.file).absoluteFilePath();
    } else {
        const QString fileName = startup::launchFileNameFor(request.mode);
        const startup::LaunchLocation location
            = startup::launchLocation(system, fileName, request.simulator);
        target.path = location.folder + fileName;
        target.location = location;
        // Under Wine the file may lie in another prefix than the first one: that one maps its
        // paths.
        if (location.system)
            target.system = location.system;
    }
    target.windowsPath = target.system->windowsPath(nativePath(target.path));
    return target;
}

QString year(startup::Simulator simulator)
{
    return simulator == startup::Simulator::Fs2024 ? QStringLiteral("2024")
                                                   : QStringLiteral("2020");
}

// The number of a rule in the order across both simulators (README, "Where the launch file is"):
// 1 and 2 a folder holding the file, 3 and 4 a folder that exists, each 2020 before 2024; 5 the
// Store folder when Local AppData is set; 6 the program's own folder.
int ruleNumber(const startup::LaunchLocation &location)
{
    const int later = location.simulator == startup::Simulator::Fs2024 ? 1 : 0;
    switch (location.rule) {
    case startup::LaunchRule::StoreFile:
    case startup::LaunchRule::SteamFile:
        return 1 + later;
    case startup::LaunchRule::StoreFolder:
    case startup::LaunchRule::SteamFolder:
        return 3 + later;
    case startup::LaunchRule::StoreFallback:
        return 5;
    case startup::LaunchRule::ProgramFolder:
        return 6;
    }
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
    const QString simulator = year(location.simulator);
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
            .arg(reason, rule, year(*target.requestedSimulator));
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
    case FileCheck::State::NotKnown:
        break;
    }
    return QCoreApplication::translate("cli", "file not looked up");
}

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
    if (!path.startsWith(u'/'))
        return path;
    return system.windowsPath(path);
#endif
}

// A repeated element becomes an array of its values, so that no child is lost.
void insertChild(QJsonObject &object, const QString &label, const QJsonValue &value)
{
    const auto existing = object.constFind(label);
    if (existing == object.constEnd()) {
        object.insert(label, value);
        return;
    }
    QJsonArray values = existing->isArray() ? existing->toArray() : QJsonArray { existing.value() };
    values.append(value);
    object.insert(label, values);
}

QJsonValue elementJson(const AddonStructure &structure, const QModelIndex &node)
{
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
    Run(const Request &request, const RunContext &context, QTextStream &out, QTextStream &err)
        : m_request(request)
        , m_context(context)
        , m_system(*context.system)
        , m_target(locate(request, m_system))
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
    enum class Read { Loaded, Missing, Failed };

    Read read();
    int where();
    int list();
    int change();
    int repair();
    bool lock();
    int save();
    int saveChange();
    QString repairCommand() const;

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
    default:
        return change();
    }
}

Run::Read Run::read()
{
    const QFileInfo info(m_target.path);
    if (!info.exists() && !info.isSymLink())
        return Read::Missing;
    const LoadReport report = m_launchFile.load(m_structure);
    if (report.outcome == LoadReport::Outcome::Loaded)
        return Read::Loaded;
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

int Run::where()
{
    m_out << QCoreApplication::translate("cli", "Windows path: %1").arg(m_target.windowsPath)
          << '\n';
#ifndef Q_OS_WIN
    // Under Wine the simulator's path and the one this system opens differ.
    m_out << QCoreApplication::translate("cli", "Local path: %1").arg(file()) << '\n';
#endif
    m_out << QCoreApplication::translate("cli", "Why: %1").arg(reasonFor(m_target)) << '\n';
    return Done;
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
    case Read::Loaded:
        break;
    }
    const QModelIndexList entries = addonentries::entries(m_structure);
    if (m_request.json) {
        QJsonArray array;
        int number = 0;
        for (const QModelIndex &entry : entries) {
            QJsonObject object = elementJson(m_structure, entry).toObject();
            object.insert(QStringLiteral("number"), ++number);
            object.insert(QStringLiteral("enabled"), !addonentries::isDisabled(m_structure, entry));
            object.insert(QStringLiteral("fileExists"),
                fileStateJson(lookUpFile(*m_target.system,
                    addonentries::settingValue(m_structure, entry, QStringLiteral("Path")))));
            array.append(object);
        }
        m_out << QJsonDocument(array).toJson(QJsonDocument::Indented);
        return Done;
    }
    int number = 0;
    for (const QModelIndex &entry : entries) {
        const QString path = addonentries::settingValue(m_structure, entry, QStringLiteral("Path"));
        m_out << QString::number(++number) << '\t'
              << addonentries::settingValue(m_structure, entry, QStringLiteral("Name")) << '\t'
              << (addonentries::isDisabled(m_structure, entry)
                         ? QCoreApplication::translate("cli", "disabled")
                         : QCoreApplication::translate("cli", "enabled"))
              << '\t' << path << '\t' << fileStateText(lookUpFile(*m_target.system, path)) << '\n';
    }
    return Done;
}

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
    const Read read = this->read();
    if (read == Read::Failed)
        return Unreadable;
    if (read == Read::Loaded)
        m_edit = std::make_unique<InPlaceEdit>(m_launchFile.bytesRead(), m_structure);
    const QString &name = m_request.name;

    if (m_request.command == Command::Add) {
        if (read == Read::Missing)
            m_structure.buildDefaultStructure(startup::launchFileNameFor(m_target.mode));
        addonentries::Settings settings = m_request.settings;
        settings.path = pathForFile(*m_target.system, settings.path);
        const int existing = int(addonentries::entriesNamed(m_structure, name).size());
        if (!addonentries::addOrUpdate(m_structure, m_target.mode, settings)) {
            m_out << QCoreApplication::translate(
                "cli", "%1 in %2 already has these values; nothing was written.")
                         .arg(name, file())
                  << '\n';
            return Done;
        }
        const int status = saveChange();
        if (status == Done) {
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
    const QFileInfo info(m_target.path);
    if (!info.exists() && !info.isSymLink()) {
        m_out << QCoreApplication::translate(
            "cli", "%1 does not exist: there is nothing to repair; nothing was written.")
                     .arg(file())
              << '\n';
        return Done;
    }
    const LoadReport report = m_launchFile.load(m_structure);
    switch (report.outcome) {
    case LoadReport::Outcome::Loaded:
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

// The command line that repairs the file of this run: the program's name, the selectors given,
// "repair".
QString Run::repairCommand() const
{
    QStringList words { m_request.programName };
    for (const QString &selector : m_request.selectors) {
        const QString word = nativePath(selector);
        const bool plain = !word.isEmpty() && std::none_of(word.cbegin(), word.cend(), [](QChar c) {
            return c.isSpace() || QStringLiteral("\"'&|;<>()$`^%!").contains(c);
        });
        words << (plain ? word : u'"' + word + u'"');
    }
    words << QStringLiteral("repair");
    return words.join(u' ');
}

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
    if (!m_launchFile.saveBytes(bytes, &error, &notice)) {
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
        return UsageError;
    case ParsedCommandLine::Outcome::Run:
        break;
    }
    Run run(parsed.request, context, out, err);
    return run.exec();
}

} // namespace cli
