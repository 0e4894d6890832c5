#ifndef APPLICATION_H
#define APPLICATION_H

#include "programinfo.h"

#include <QApplication>

class Dialogs;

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
