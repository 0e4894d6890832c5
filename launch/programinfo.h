#ifndef PROGRAMINFO_H
#define PROGRAMINFO_H

#include <QTranslator>

namespace platform {
class System;
}

// The program's name and its texts, shared by the window and the console program.

// Names the program's task-bar entry, captions its message and error boxes, and names its data
// folder (history, locks). The window's own caption is set apart, by mode.
inline constexpr char applicationTitle[] = "FSX Trelvane";

// Loads the program's German texts compiled into it.
bool loadGermanTranslation(QTranslator &translator);
// Loads the English texts that depend on a number ("1 add-on entry", "2 add-on entries"); the
// other English texts are the source texts themselves.
bool loadEnglishPlurals(QTranslator &translator);
// Loads Qt's own German texts (qtbase_de.qm: the file dialog, the standard buttons of message
// boxes, the command line's help), from a "translations" folder beside the executable, as the
// Windows package ships them, or else from Qt's translations folder.
bool loadQtGermanTranslation(QTranslator &translator);

// The language the program speaks, decided here once from the system's language: German (the
// program's texts and Qt's) on a German system, English elsewhere. Installed into the application
// before any widget is made, for as long as this lives.
class ProgramTranslations
{
public:
    explicit ProgramTranslations(const platform::System &system);
    ProgramTranslations(const ProgramTranslations &) = delete;
    ProgramTranslations &operator=(const ProgramTranslations &) = delete;

private:
    QTranslator m_qtTexts;
    QTranslator m_programTexts;
};

#endif // PROGRAMINFO_H
