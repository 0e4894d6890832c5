#ifndef DIALOGS_H
#define DIALOGS_H

#include <QMessageBox>
#include <QString>

class QDialog;
class QFileDialog;
class QWidget;

// Every modal box the program shows goes through here, so that tests can answer them.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // The close question: Yes, No or Cancel (also for Esc and the box's own close button).
    virtual QMessageBox::StandardButton askToSave(QWidget *parent, const QString &question) = 0;
    // A plain message box: the application title, no icon, one OK button.
    virtual void showMessage(QWidget *parent, const QString &text) = 0;
    // The standard error box: the error's own text, an error icon, the application title.
    virtual void showError(QWidget *parent, const QString &text) = 0;
    // Runs the prepared open dialog; the chosen file's path, or empty when cancelled.
    virtual QString chooseFile(QFileDialog &dialog) = 0;
    // Runs a dialog of the program's own (the versions): its result, Accepted or Rejected.
    virtual int runDialog(QDialog &dialog) = 0;
};

// The real boxes.
class WidgetDialogs : public Dialogs
{
public:
    QMessageBox::StandardButton askToSave(QWidget *parent, const QString &question) override;
    void showMessage(QWidget *parent, const QString &text) override;
    void showError(QWidget *parent, const QString &text) override;
    QString chooseFile(QFileDialog &dialog) override;
    int runDialog(QDialog &dialog) override;
};

#endif // DIALOGS_H
