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

#endif // APPLICATION_H
