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

// The folder of the launch file, ending with a separator. The Store edition keeps it in
// <Local AppData>\Packages\Microsoft.FlightSimulator_8wekyb3d8bbwe\LocalCache\, the Steam edition
// in <AppData>\Microsoft Flight Simulator\ (both values of the user's Shell Folders key). In this
// order: the Store edition's folder when the file is there, the Steam edition's when the file is
// there, the Store edition's when the folder exists, the Steam edition's when the folder exists;
// else the Store edition's when Local AppData is set, else the program's own folder.
QString launchFolder(const platform::System &system, const QString &launchFileName);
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
    QString startOption;
    LaunchMode mode = LaunchMode::Exe;
    QString launchFileName; // "exe.xml" or "dll.xml": what the messages name
    QString launchPath; // full path of the launch file
    QString launchWindowsPath; // the same as the simulator names it
    std::optional<QString> browseFolder;
    std::optional<QString> companionFolder;
    unsigned short systemLangId = 0;
    bool german = false;
    QString historyFolder; // where saving keeps the versions it replaces
};
Settings settle(const QString &startOption, const platform::System &system);

// What the first load leaves for the window to show.
struct FirstLoad
{
    QString header; // the header line: the file's root and header, or NotFoundText
    // For the plain message box: LoadErrorText when the file was unreadable, followed by a second
    // paragraph when a damaged file was recovered.
    QString message;
    QString error; // for the error box: the backup could not be written (the file was still read)
};
// Binds the launch file to its path and fills the empty structure: from the file when it
// exists (as far as it could be recovered when it is damaged), else (or when nothing of it can be
// read) with the default structure. After a read the
// structure's launch file name is the file's Windows path, the form the file itself holds.
FirstLoad firstLoad(const Settings &settings, const Messages &messages, LaunchFile &launchFile,
    AddonStructure &structure);

} // namespace startup

#endif // STARTUP_H
