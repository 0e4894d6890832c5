#ifndef COMMANDS_H
#define COMMANDS_H

#include <QString>
#include <QStringList>

class QTextStream;

namespace platform {
class System;
}

// The console program's commands: one run from the command line to the exit code, with normal
// output on out and errors, each with the file's path and the reason, on err.
namespace cli {

enum ExitCode : int {
    Done = 0,
    UsageError = 1,
    Unreadable = 2, // the launch file is damaged or cannot be read
    WriteFailed = 3, // the launch file could not be written (or locked for writing)
    NoSuchEntry = 4, // no entry with that Name
    NoSimulator = 5, // no launch folder of the simulator asked for exists
    NoSuchVersion = 6, // history lists no version of that number
};

// What a run is given besides its command line.
struct RunContext
{
    const platform::System *system = nullptr;
    QString historyFolder; // where a save keeps the version it replaces; empty: nowhere
    QString lockFolder; // where the lock files of the launch files are
    int lockTimeoutMs = 10000; // LaunchFileLock::DefaultTimeoutMs // how long to wait for another
                               // run on the same file
};

// arguments as QCoreApplication::arguments() gives them, the program's name first.
int run(
    const QStringList &arguments, const RunContext &context, QTextStream &out, QTextStream &err);

} // namespace cli

#endif // COMMANDS_H
