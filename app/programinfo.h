#ifndef PROGRAMINFO_H
#define PROGRAMINFO_H

class QTranslator;

// The program's name and its German texts, shared by the window and the console program.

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

#endif // PROGRAMINFO_H
