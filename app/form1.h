#ifndef FORM1_H
#define FORM1_H

#include "launchfile.h"
#include "startup.h"

#include <QPersistentModelIndex>

#include <QWidget>
#include <optional>

class ShownStructure;
class BackgroundFileCheck;
class ClickableImage;
class Dialogs;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSessionManager;
class QTreeView;
class QUndoStack;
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

public slots:
    // The "Versions" dialog (Ctrl+H, the tree's menu): the kept versions of the launch file and
    // what differs in each; the one the user chooses replaces the list on screen as one step.
    void showVersions();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    QString nodeTitle(const QModelIndex &node) const;

    // The handlers, named after their control and event.
    void FormCreate(const startup::StartOptions &options, const platform::System &system); // start
    void FormCloseQuery(bool &canClose); // the close question; Yes saves
    void treeChange(); // a node selected: its editors shown and loaded
    void Edit1Change(const QString &text); // a value typed
    void CheckBox1Enter(); // the check box takes the focus: its node is captured
    void CheckBox1Exit(); // the check box loses the focus: its value is stored
    void Button1Click(); // New AddOn
    void Button2Click(); // Del AddOn
    void Button3Click(); // "->": browse for the add-on's file
    void Button4Click(); // Exit
    void Button5Click(); // Clear Structure
    void Image1Click(); // the logo: the maker's web page
    std::optional<QString> browseStartFolder() const;
    // At start: what another program removed or changed since this program's last save.
    void tellChangesByOthers();
    // Before a save: another program's version of the file, with the window's own changes applied
    // to it, becomes the window's list. Returns what that program brought into it, for the user.
    QStringList takeInOtherProgramsChanges();
    void commitData(QSessionManager &manager);

    // The tree's menu for a row (none: the tree's empty space), at a place in the tree's viewport.
    void showTreeMenu(const QModelIndex &node, const QPoint &at);
    void fillTreeMenu(QMenu &menu, const QModelIndex &node);
    void setEntryEnabled(const QModelIndex &entry, bool enabled);
    // The row of the next add-on entry among the entry's siblings, above (step -1) or below (step
    // 1); -1 when there is none.
    int neighbourEntryRow(const QModelIndex &entry, int step) const;
    void moveEntry(const QModelIndex &entry, int step);
    // The folder of the entry's Path as this system opens it; empty when it names none that is
    // there (network paths are not looked up).
    QString programFolder(const QModelIndex &entry) const;
    // The other simulator's launch file of this mode, after the close question.
    void openOtherSimulator();
    QString otherSimulatorMenuText() const;

    void showValue(const QModelIndex &node);
    void showChangedValue(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void releaseRemovedRows(const QModelIndex &parent, int first, int last);

    void changeValue(const QModelIndex &node, const QString &value, bool typing = false);
    void showNode(const QList<int> &path);
    void undo();
    void redo();
    void showEditorsAfterStep();
    void leaveCheckBox();
    void keepFocus(QWidget *focused);

    QModelIndex selectedNode() const;
    void keepCurrentSelected();
    void forgetSelection();
    void showTreeHighlight(bool shown);
    // The system (under Wine: the prefix) whose folder holds the launch file; it names the paths
    // written into the file as the simulator reads them.
    const platform::System &pathSystem() const;

    startup::StartOptions m_startOptions;
    // The other simulator, when one of its folders holds a launch file of this mode.
    std::optional<startup::Simulator> m_otherSimulator;
    bool m_treeMenuOpen = false;

    Dialogs &m_dialogs;
    const platform::System &m_system;
    ShownStructure *m_structure = nullptr;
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
    // The open dialog's filter as the user left it.
    QString m_openDialogFilter;

    // The controls, made by the form (form1.ui) under these object names.
    QLabel *Label3 = nullptr; // the hint on dll.xml (exe mode only)
    QLabel *Label1 = nullptr; // the header line: the file's root element, or why it is new
    ClickableImage *Image1 = nullptr; // the maker's logo, a link to its web page
    QTreeView *tree = nullptr; // the launch file's elements
    QLineEdit *Edit1 = nullptr; // the selected node's value, of any length
    QCheckBox *CheckBox1 = nullptr; // the value of a boolean setting, in Edit1's place
    QPushButton *Button3 = nullptr; // "->" beside a Path
    QPushButton *Button2 = nullptr; // Del AddOn, for a selected entry
    QLabel *Label2 = nullptr; // the selected entry's Name, beside Del AddOn
    QPushButton *Button1 = nullptr; // New AddOn
    QPushButton *Button5 = nullptr; // Clear Structure
    QPushButton *Button4 = nullptr; // Exit
};

#endif // FORM1_H
