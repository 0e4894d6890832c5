#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include "addonentries.h"
#include "startup.h"

#include <QString>
#include <QStringList>

// The console program's command line: one command per run, the selectors of the launch file, and
// the values of "add". Parsing only; nothing here touches a file.
namespace cli {

enum class Command { List, Add, Enable, Disable, Remove, Where, Repair, History, Diff, Restore };

struct Request
{
    Command command = Command::List;
    QString programName; // as it was started, without folder and suffix
    // Which launch file: dll.xml with -d (or a --file named dll.xml), else exe.xml; --file names
    // one directly instead of the simulator's folder.
    LaunchMode mode = LaunchMode::Exe;
    QString file;
    // --sim: only that simulator's folders count, as with the window's -2020 and -2024; unset:
    // the order across both decides.
    std::optional<startup::Simulator> simulator;
    bool allSimulators = false; // --sim all: every launch folder that exists
    // The selectors as given (-d, --sim, --file), for a command line that names the same file.
    QStringList selectors;
    bool json = false; // the output as JSON
    int version = 0; // diff, restore: the number history gives it, from 1; 0: none given
    QString name; // enable, disable, remove; add's --name
    addonentries::Settings settings; // add: the settings given
    bool matchPath = false; // add --match-path: an entry of the same Path is the same entry
};

struct ParsedCommandLine
{
    enum class Outcome { Run, Help, Version, UsageError };
    Outcome outcome = Outcome::UsageError;
    Request request;
    QString helpText; // Help: what --help prints
    QString error; // what is wrong with the command line
};

ParsedCommandLine parseCommandLine(const QStringList &arguments);

} // namespace cli

#endif // COMMANDLINE_H
