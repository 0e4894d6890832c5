#ifndef FORM1_H
#define FORM1_H

#include "launchfile.h"
#include "startup.h"

#include <QPersistentModelIndex>

#include <QWidget>
#include <functional>
#include <optional>

class AddonStructure;
class BackgroundFileCheck;
class ClickableImage;
class Dialogs;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSessionManager;
class QTreeView;
class QUndoStack;
struct StructureView;
class QuitWatcher;

namespace platform {
class System;
}

// The program's one window: the launch file's structure tree, the editor of the selected node and
// the commands. It owns the structure for the whole run and writes it only when the user answers
// Yes to the close question.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    // The system serves the whole run: it must outlive the window.
    TForm1(const startup::StartOptions &options, const platform::System &system, Dialogs &dialogs,
        QWidget *parent = nullptr);
    // The same for a command line of one argument.
    TForm1(const QString &startOption, const platform::System &system, Dialogs &dialogs,
        QWidget *parent = nullptr);
    ~TForm1() override;

    // The close question asked when the user logs off or the system shuts down: true when the
    // session may end. The answer holds for the closing of the window that ends this session only;
    // when the log-off is cancelled, a later close asks again.
    bool queryEndSession();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void applyTexts();
    void applyAccessibleTexts();
    QString addonName(const QModelIndex &entry) const;
    QString nodeTitle(const QModelIndex &node) const;

    void FormCreate(const startup::StartOptions &options, const platform::System &system);
    void FormCloseQuery(bool &canClose);
    void treeChange();
    void Edit1Change(const QString &text);
    void CheckBox1Enter();
    void CheckBox1Exit();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Image1Click();
    std::optional<QString> browseStartFolder() const;
    void commitData(QSessionManager &manager);

    void changeValue(const QModelIndex &node, const QString &value, bool typing = false);
    StructureView structureView();
    void showNode(const QList<int> &path);
    void undo();
    void redo();
    void replay(const std::function<void()> &step);

    QModelIndex selectedNode() const;
    void keepCurrentSelected();
    void forgetSelection();
    void showTreeHighlight(bool shown);
    // The system (under Wine: the prefix) whose folder holds the launch file; it names the paths
    // written into the file as the simulator reads them.
    const platform::System &pathSystem() const;

    Dialogs &m_dialogs;
    const platform::System &m_system;
    AddonStructure *m_structure = nullptr;
    BackgroundFileCheck *m_fileCheck = nullptr;
    LaunchFile m_launchFile;
    startup::Settings m_settings;
    // The "Filename" that Clear Structure puts into the default structure.
    QString m_defaultFilename;
    QString SavePrompt;
    // The node whose value the check box edits, captured when the box gets the focus. It follows
    // the node through later changes of the tree and turns invalid when the node is removed.
    QPersistentModelIndex CheckNodeIndex;
    // Set when a log-off or shut-down had Yes or No to the close question; the window then closes
    // without asking again, but only while the application quits for that log-off.
    bool m_endSessionAnswered = false;
    bool m_endingSession = false;
    QuitWatcher *m_quitWatcher = nullptr;
    QUndoStack *m_undoStack = nullptr;
    // Set while a step is undone or redone, and while Browse puts the chosen path into the text
    // box (which is not typing).
    bool m_replaying = false;
    bool m_settingPathFromBrowse = false;
    // The open dialog's filter as the user left it.
    QString m_openDialogFilter;

    QLabel *Label3 = nullptr;
    QLabel *Label1 = nullptr;
    ClickableImage *Image1 = nullptr;
    QTreeView *tree = nullptr;
    QLineEdit *Edit1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button2 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button5 = nullptr;
    QPushButton *Button4 = nullptr;
};

#endif // FORM1_H
