#ifndef STARTUP_H
#define STARTUP_H

#include "addonstructure.h"
#include "launchfile.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {
class System;
}

// The decisions made once at start and fixed for the run: which launch file, where it lives,
// where the browse dialog opens, which language the interface speaks, and the message texts.
namespace startup {

// The first command-line argument after the program name, or empty.
QString startOptionFrom(const QStringList &arguments);
// Dll mode for exactly "-d"; exe mode for anything else.
LaunchMode modeFor(const QString &startOption);
// "exe.xml" or "dll.xml".
QString launchFileNameFor(LaunchMode mode);
// German when the primary language (low byte of the language id) is 7.
bool isGerman(unsigned short systemLangId);

// The user's Local AppData folder followed by the simulator's LocalCache folder, or the program's
// own folder when the registry does not name it. Ends with a separator.
QString launchFolder(const platform::System &system);
// The "Path" of the first installed companion product, unset when that product names none, or the
// program's own folder when none is installed.
std::optional<QString> browseFolder(const platform::System &system);

// The three message texts, in the language of the installed translator.
struct Messages
{
    QString savePrompt;
    QString loadErrorText;
    QString notFoundText;
};
Messages composeMessages(const QString &launchFileName);

struct Settings
{
    QString startOption;
    LaunchMode mode = LaunchMode::Exe;
    QString launchFileName; // "exe.xml" or "dll.xml": what the messages name
    QString launchPath; // full path of the launch file
    std::optional<QString> browseFolder;
    unsigned short systemLangId = 0;
    bool german = false;
};
Settings settle(const QString &startOption, const platform::System &system);

// What the first load leaves for the window to show.
struct FirstLoad
{
    QString header; // the header line: the file's root and header, or NotFoundText
    QString message; // LoadErrorText for the plain message box when the file was unreadable
    QString error; // for the error box: the backup could not be written (the file was still read)
};
// Binds the launch file to its path and fills the empty structure: from the file when it
// exists, else (or when it cannot be read) with the default structure.
FirstLoad firstLoad(const Settings &settings, const Messages &messages, LaunchFile &launchFile,
    AddonStructure &structure);

} // namespace startup

#endif // STARTUP_H
