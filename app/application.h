#ifndef APPLICATION_H
#define APPLICATION_H

#include <QApplication>

class Dialogs;
class QTranslator;

// Names the program's task-bar entry and captions its message and error boxes. The window's own
// caption is set apart, by mode.
inline constexpr char applicationTitle[] = "FSX Trelvane";

// The application object. An error that escapes an event handler ends up here and is shown in
// the standard error box; the program then goes on with the next event.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    void setDialogs(Dialogs *dialogs) { m_dialogs = dialogs; }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    void showError(const QString &text);

    Dialogs *m_dialogs = nullptr;
};

// Loads the German interface texts compiled into the program.
bool loadGermanTranslation(QTranslator &translator);
// Loads the English texts that depend on a number ("1 add-on entry", "2 add-on entries"); the
// other English texts are the source texts themselves.
bool loadEnglishPlurals(QTranslator &translator);
// Loads Qt's own German texts (qtbase_de.qm: the file dialog, the standard buttons of message
// boxes), from a "translations" folder beside the executable, as the Windows package ships them,
// or else from Qt's translations folder.
bool loadQtGermanTranslation(QTranslator &translator);

// Why the window cannot open here, or empty when it can. On X11 and Wayland systems Qt ends a
// program that finds no display with an abort (and a core dump); this is asked first, before the
// application object exists, so that the user reads a plain message instead.
QString missingDisplayMessage(int argc, char **argv);

// Until the application object stands, a fatal error of Qt's (a display that cannot be reached, no
// platform plugin) prints its message and ends the program with status 1 instead of aborting.
class StartupFatalGuard
{
public:
    StartupFatalGuard();
    ~StartupFatalGuard();
    StartupFatalGuard(const StartupFatalGuard &) = delete;
    StartupFatalGuard &operator=(const StartupFatalGuard &) = delete;

private:
    QtMessageHandler m_previous;
};

#endif // APPLICATION_H
