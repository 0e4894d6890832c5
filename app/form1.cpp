#include "form1.h"

#include "addonentries.h"
#include "backgroundfilecheck.h"
#include "clickableimage.h"
#include "dialogs.h"
#include "keptversions.h"
#include "launchfilelock.h"
#include "listmerge.h"
#include "productinfo.h"
#include "shownstructure.h"
#include "structurecommands.h"
#include "system.h"
#include "ui_form1.h"
#include "uniformrowdelegate.h"
#include "versionsdialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProxyStyle>
#include <QPushButton>
#include <QSessionManager>
#include <QShortcut>
#include <QStyleFactory>
#include <QTreeView>
#include <QUndoStack>
#include <QUrl>

#include <exception>
#include <functional>

namespace {

// The open dialog's filters as pairs of description and pattern.
const char openDialogFilter[] = "exe-Files|*.exe|dll-Files|*.dll";

using launchformat::isTrue;
using launchformat::sameLabel;

// Ctrl+Y redoes on every system, beside the platform's own keys (Ctrl+Shift+Z on Linux).
QList<QKeySequence> redoKeys()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Redo);
    const QKeySequence ctrlY(Qt::CTRL | Qt::Key_Y);
    if (!keys.contains(ctrlY))
        keys << ctrlY;
    return keys;
}

bool isUndoOrRedoKey(const QKeyEvent &key)
{
    if (key.matches(QKeySequence::Undo) || key.matches(QKeySequence::Redo))
        return true;
    return QKeySequence(key.keyCombination()) == QKeySequence(Qt::CTRL | Qt::Key_Y);
}

// A difference as a box lists it: ten lines at most, then how many more there are.
QStringList boxLines(const listdifference::Difference &difference)
{
    constexpr int MostLines = 10;
    QStringList lines = listdifference::describe(difference);
    const int more = int(lines.size()) - MostLines;
    if (more > 0) {
        lines = lines.mid(0, MostLines);
        lines << QCoreApplication::translate("TForm1", "and %1 more").arg(more);
    }
    return lines;
}

// "exe-Files|*.exe|dll-Files|*.dll" -> "exe-Files (*.exe)", "dll-Files (*.dll)".
QStringList nameFiltersFrom(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts.at(i), parts.at(i + 1));
    return filters;
}

QIcon spannerIcon()
{
    QIcon icon;
    for (int size : { 16, 20, 24, 28, 32, 40, 48, 64 })
        icon.addFile(QStringLiteral(":/images/spanner-%1.png").arg(size), QSize(size, size));
    return icon;
}

// Draws the tree's connecting lines and plus/minus boxes, which the desktop styles leave out.
class BranchLineStyle : public QProxyStyle
{
public:
    BranchLineStyle()
        : m_lines(QStyleFactory::create(QStringLiteral("Windows")))
    { }
    ~BranchLineStyle() override { delete m_lines; }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override
    {
        if (element == PE_IndicatorBranch && m_lines)
            m_lines->drawPrimitive(element, option, painter, widget);
        else
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    QStyle *m_lines;
};

} // namespace

// Sees the Quit event that the application gets when the session ends, before the application
// closes its windows.
class QuitWatcher : public QObject
{
public:
    explicit QuitWatcher(std::function<void()> onQuit)
        : m_onQuit(std::move(onQuit))
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit)
            m_onQuit();
        return false;
    }

private:
    std::function<void()> m_onQuit;
};

TForm1::TForm1(const startup::StartOptions &options, const platform::System &system,
    Dialogs &dialogs, QWidget *parent)
    : QWidget(parent)
    , m_dialogs(dialogs)
    , m_system(system)
    , m_structure(new ShownStructure(this))
{
    createControls();
    try {
        FormCreate(options, system);
    } catch (const std::exception &error) {
        // The window opens all the same, with whatever was set up before the error.
        m_dialogs.showError(this, QString::fromUtf8(error.what()));
    }
}

TForm1::TForm1(
    const QString &startOption, const platform::System &system, Dialogs &dialogs, QWidget *parent)
    : TForm1(startup::startOptionsFrom({ QString(), startOption }), system, dialogs, parent)
{ }

TForm1::~TForm1()
{
    // The focused box loses the focus only after this destructor has run.
    CheckBox1->removeEventFilter(this);
    tree->viewport()->removeEventFilter(this);
    tree->removeEventFilter(this);
    Edit1->removeEventFilter(this);
    delete m_quitWatcher;
}

void TForm1::createControls()
{
    // The controls, their fixed places (no layout: resizing the window moves nothing), fonts,
    // visible texts and keyboard order come from the form; the rest is set here.
    Ui::TForm1 form;
    form.setupUi(this);
    Label3 = form.Label3;
    Label1 = form.Label1;
    Image1 = form.Image1;
    tree = form.tree;
    Edit1 = form.Edit1;
    CheckBox1 = form.CheckBox1;
    Button3 = form.Button3;
    Button2 = form.Button2;
    Label2 = form.Label2;
    Button1 = form.Button1;
    Button5 = form.Button5;
    Button4 = form.Button4;

    setWindowIcon(spannerIcon());
    // MS Sans Serif 8 pt (11 pixels at 96 dpi); where it is missing, a font of similar width, so
    // that the captions fit their fixed buttons. Points, not pixels: the font grows with the
    // screen's resolution and the user's scaling, as the window does. (A form holds one family.)
    QFont windowFont;
    windowFont.setFamilies({ QStringLiteral("MS Sans Serif"),
        QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
        QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans") });
    windowFont.setPointSize(8);
    setFont(windowFont);

    // The editors follow the model's own reports. These come before the tree's, so that the
    // selection lets go of rows before the tree moves it to a neighbour.
    connect(m_structure, &QAbstractItemModel::dataChanged, this, &TForm1::showChangedValue);
    connect(
        m_structure, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TForm1::releaseRemovedRows);
    connect(m_structure, &QAbstractItemModel::modelAboutToBeReset, this, &TForm1::forgetSelection);
    tree->setModel(m_structure);
    // Every row is one line: the tree takes the first row's height for all, and asks no row it
    // does not paint for its data (its mark looks up a file).
    tree->setItemDelegate(new UniformRowDelegate(tree));
    tree->setUniformRowHeights(true);
    auto *branchStyle = new BranchLineStyle;
    branchStyle->setParent(tree);
    tree->setStyle(branchStyle);
    // Entries switched off are greyed; a missing file and a second start of the same file are
    // marked with the style's own icons.
    m_structure->setEntryLook(tree->palette().color(QPalette::Disabled, QPalette::Text),
        tree->style()->standardIcon(QStyle::SP_MessageBoxWarning),
        tree->style()->standardIcon(QStyle::SP_MessageBoxInformation));

    Image1->setAccessibleName(tr("Web page of %1").arg(QLatin1String(product::maker)));
    Image1->setAccessibleDescription(tr("Opens %1 in the web browser. F1 opens it too.")
                                         .arg(QLatin1String(product::webAddress)));
    // The logo takes no focus; the platform's help key opens the same page from the keyboard.
    auto *openWebPage = new QShortcut(QKeySequence::HelpContents, this);
    openWebPage->setObjectName(QStringLiteral("openWebPage"));
    connect(openWebPage, &QShortcut::activated, this, &TForm1::Image1Click);

    // Every change to the structure goes on the undo stack; the platform's keys take it back
    // (Ctrl+Z) and do it again (Ctrl+Y, Ctrl+Shift+Z). No control shows them.
    m_undoStack = new QUndoStack(this);
    auto *undoAction = new QAction(this);
    undoAction->setObjectName(QStringLiteral("undoAction"));
    undoAction->setShortcuts(QKeySequence::Undo);
    connect(undoAction, &QAction::triggered, this, &TForm1::undo);
    auto *redoAction = new QAction(this);
    redoAction->setObjectName(QStringLiteral("redoAction"));
    redoAction->setShortcuts(redoKeys());
    connect(redoAction, &QAction::triggered, this, &TForm1::redo);
    addAction(undoAction);
    addAction(redoAction);
    auto *versionsAction = new QAction(this);
    versionsAction->setObjectName(QStringLiteral("versionsAction"));
    versionsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(versionsAction, &QAction::triggered, this, &TForm1::showVersions);
    addAction(versionsAction);
    Edit1->installEventFilter(this);

    // A tick on an entry's row switches it at once, as one step to undo.
    connect(m_structure, &AddonStructure::entryEnabledRequested, this, &TForm1::setEntryEnabled);
    // The tree's menu: the right mouse button, the Menu key and Shift+F10 (the event filter).
    tree->viewport()->installEventFilter(this);

    connect(
        tree->selectionModel(), &QItemSelectionModel::currentChanged, this, &TForm1::treeChange);
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &TForm1::keepCurrentSelected);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm1::Edit1Change);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Image1, &ClickableImage::clicked, this, &TForm1::Image1Click);
#ifndef QT_NO_SESSIONMANAGER
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TForm1::commitData);
#endif
    CheckBox1->installEventFilter(this);
    tree->installEventFilter(this);

    tree->setFocus();
    showTreeHighlight(false);
}

// "Path (Alpha)" for a node of the add-on entry named Alpha; the label alone elsewhere.
QString TForm1::nodeTitle(const QModelIndex &node) const
{
    const QString label = m_structure->label(node);
    const QString name = m_structure->entryName(node.parent());
    return name.isEmpty() ? label : QStringLiteral("%1 (%2)").arg(label, name);
}

void TForm1::FormCreate(const startup::StartOptions &options, const platform::System &system)
{
    m_startOptions = options;
    m_settings = startup::settle(options, system);
    m_otherSimulator = startup::otherSimulatorWithFile(m_settings, system);
    // Paths in the file are looked up in the system that holds it (under Wine: its prefix).
    delete m_fileCheck; // that of the file shown before, when another simulator's is opened
    m_fileCheck = new BackgroundFileCheck(pathSystem(), this);
    m_structure->setFileCheck(m_fileCheck);
    tree->setAccessibleName(tr("Structure of %1").arg(m_settings.launchFileName));

    const bool dll = m_settings.mode == LaunchMode::Dll;
    // "FS2020 Trelvane (exe.xml)": the simulator, the product and the file's name in its mode.
    setWindowTitle(
        QStringLiteral("%1 %2 (%3)")
            .arg(startup::simulatorName(m_settings.simulator), QLatin1String(product::name),
                startup::launchFileNameFor(m_settings.mode)));
    Label3->setVisible(!dll);
    // Which file is edited, as the simulator names it; under Wine also where it is here.
    QString whereTheFileIs = m_settings.launchWindowsPath;
    if (m_settings.launchPath != m_settings.launchWindowsPath)
        whereTheFileIs += u'\n' + m_settings.launchPath;
    // A user of both simulators who named neither learns that the other one's file is there.
    if (m_otherSimulator && !options.simulator)
        whereTheFileIs += u'\n'
            + tr("The %1 simulator's %2 is there too: \"%3\" in the tree's menu opens it.")
                  .arg(startup::simulatorYear(*m_otherSimulator), m_settings.launchFileName,
                      otherSimulatorMenuText());
    Label1->setToolTip(whereTheFileIs);

    Image1->setToolTip(QStringLiteral("%1\n%2").arg(
        QLatin1String(product::maker), QLatin1String(product::webAddress)));
    const startup::Messages messages = startup::composeMessages(m_settings.launchFileName);
    SavePrompt = messages.savePrompt;

    // The structure starts empty; the launch file fills it, or the default structure does.
    m_structure->clear();
    const startup::FirstLoad loaded
        = startup::firstLoad(m_settings, messages, m_launchFile, *m_structure);
    m_defaultFilename = loaded.defaultFilename;
    if (!loaded.message.isEmpty())
        m_dialogs.showMessage(this, loaded.message);
    else if (addonentries::holdsSimConnectSettings(*m_structure))
        m_dialogs.showMessage(this,
            tr("%1 holds SimConnect settings and no add-on entries, as a SimConnect.xml saved "
               "under this name would. It is shown as it is.")
                .arg(m_settings.launchWindowsPath));
    Label1->setText(loaded.header);
    if (!loaded.error.isEmpty())
        m_dialogs.showError(this, loaded.error);
    if (loaded.message.isEmpty())
        tellChangesByOthers();

    // Nothing is selected at start. Marking "no current node" keeps the tree from making its
    // first node current, unselected and without an editor, when it gets the focus.
    tree->setCurrentIndex(QModelIndex());
}

const platform::System &TForm1::pathSystem() const
{
    return m_settings.launchSystem ? *m_settings.launchSystem : m_system;
}

QModelIndex TForm1::selectedNode() const
{
    return tree->currentIndex();
}

// Ctrl+click could unselect the current node while its editor stays: select it again.
void TForm1::keepCurrentSelected()
{
    const QModelIndex current = tree->currentIndex();
    if (current.isValid() && !tree->selectionModel()->isSelected(current))
        tree->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
}

// Lets go of the selected node before its rows go, so that no neighbour becomes current while
// the structure is half changed.
void TForm1::forgetSelection()
{
    tree->selectionModel()->clearCurrentIndex();
    tree->selectionModel()->clearSelection();
}

void TForm1::treeChange()
{
    // Hiding the focused check box stores its value into the node it was entered for, before
    // the box is loaded for the new node.
    CheckBox1->hide();
    Button2->hide();
    Button3->hide();
    Label2->hide();

    const QModelIndex node = selectedNode();
    if (!node.isValid())
        return;

    Edit1->setVisible(!m_structure->hasChildren(node));
    const QString label = m_structure->label(node);
    if (launchformat::isBooleanSetting(label)) {
        CheckBox1->show();
        CheckBox1->setText(label);
        Edit1->hide();
    }
    if (sameLabel(label, launchformat::Path))
        Button3->show();
    if (launchformat::isEntryLabel(label)) {
        Button2->show();
        // An entry without a "Name" shows no name.
        Label2->setVisible(m_structure->childByLabel(node, launchformat::Name).isValid());
    }
    showValue(node);

    const QString title = nodeTitle(node);
    Edit1->setAccessibleName(tr("Value of %1").arg(title));
    CheckBox1->setAccessibleName(title);
}

// Loads the selected node's value into its editors: the text box, the check box, and for an
// add-on entry the name beside "Del AddOn". Loading the text box is no typing.
void TForm1::showValue(const QModelIndex &node)
{
    const QString value = m_structure->value(node);
    if (Edit1->text() != value) { // the same text again would move the cursor to its end
        const QSignalBlocker loading(Edit1);
        Edit1->setText(value);
    }
    const QString label = m_structure->label(node);
    if (launchformat::isBooleanSetting(label))
        CheckBox1->setChecked(isTrue(value));
    if (launchformat::isEntryLabel(label)) {
        const QString name = m_structure->entryName(node);
        Label2->setText(name);
        // Without a name, the button's tooltip describes it.
        Button2->setAccessibleDescription(
            name.isEmpty() ? QString() : tr("Removes the entries of the add-on %1").arg(name));
    }
}

// A change of the model that the editors show: a value typed, ticked, chosen, undone or redone,
// or the Name of the selected entry.
void TForm1::showChangedValue(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    const QModelIndex node = selectedNode();
    if (node.isValid() && node.parent() == topLeft.parent() && node.row() >= topLeft.row()
        && node.row() <= bottomRight.row())
        showValue(node);
}

// Lets go of the selected node before its rows go, so that no neighbour becomes current while
// the structure is half changed.
void TForm1::releaseRemovedRows(const QModelIndex &parent, int first, int last)
{
    for (QModelIndex node = selectedNode(); node.isValid(); node = node.parent()) {
        if (node.parent() == parent && node.row() >= first && node.row() <= last) {
            forgetSelection();
            return;
        }
    }
}

void TForm1::Edit1Change(const QString &text)
{
    const QModelIndex node = selectedNode();
    if (node.isValid())
        changeValue(node, text, true);
}

void TForm1::CheckBox1Enter()
{
    const QModelIndex node = selectedNode();
    if (!node.isValid())
        return;
    CheckNodeIndex = node;
    if (isTrue(m_structure->value(node)))
        CheckBox1->setChecked(true);
}

void TForm1::CheckBox1Exit()
{
    if (CheckNodeIndex.isValid())
        changeValue(CheckNodeIndex, launchformat::booleanText(CheckBox1->isChecked()));
}

void TForm1::Button1Click()
{
    m_undoStack->push(
        new AddEntryCommand(*m_structure, m_settings.mode, rowPathOf(selectedNode())));
    const QModelIndex entry = m_structure->index(m_structure->rowCount() - 1, 0);
    Edit1->hide();
    CheckBox1->hide();
    Label2->hide();
    tree->setCurrentIndex(entry);
    tree->collapseAll();
    tree->expandRecursively(entry);
    tree->scrollTo(entry, QAbstractItemView::PositionAtTop);
    tree->setFocus();
}

void TForm1::Button2Click()
{
    const QModelIndex node = selectedNode();
    // Wherever it stands, as the button is shown for it.
    if (m_structure->hasChildren(node) && launchformat::isEntryLabel(m_structure->label(node)))
        m_undoStack->push(new RemoveEntryCommand(*m_structure, rowPathOf(node)));
    const QModelIndex first = m_structure->index(0, 0); // the first top-level node
    if (first.isValid())
        tree->setCurrentIndex(first);
    tree->collapseAll();
    tree->scrollTo(first, QAbstractItemView::PositionAtTop);
    tree->setFocus();
}

void TForm1::Button3Click()
{
    // A new dialog each time, so that it opens without a file name; the filter the user picked
    // is carried over.
    QFileDialog OpenDialog1(this);
    OpenDialog1.setObjectName(QStringLiteral("OpenDialog1"));
#ifndef Q_OS_WIN
    // Qt's own dialog: the same on every desktop, and it works without a desktop session.
    OpenDialog1.setOption(QFileDialog::DontUseNativeDialog);
#endif
    OpenDialog1.setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = nameFiltersFrom(QString::fromLatin1(openDialogFilter));
    OpenDialog1.setNameFilters(filters);
    if (const std::optional<QString> folder = browseStartFolder())
        OpenDialog1.setDirectory(*folder);
    // Dll mode always opens on the dll filter; exe mode keeps the one picked last time.
    if (m_settings.mode == LaunchMode::Dll)
        OpenDialog1.selectNameFilter(filters.value(1));
    else if (!m_openDialogFilter.isEmpty())
        OpenDialog1.selectNameFilter(m_openDialogFilter);

    const QString chosen = m_dialogs.chooseFile(OpenDialog1);
    m_openDialogFilter = OpenDialog1.selectedNameFilter();
    if (!chosen.isEmpty()) {
        const QModelIndex pathNode = selectedNode();
        // The path, name and state are one step to undo.
        m_undoStack->beginMacro(QStringLiteral("Browse"));
        // The simulator reads the path as Windows names it, also when it runs under Wine. The
        // text box shows it as the model reports the change.
        changeValue(pathNode, pathSystem().windowsPath(QDir::toNativeSeparators(chosen)));
        const QString ChosenFileName = QFileInfo(chosen).fileName();
        // Only the last extension goes: Gauge.Bridge.exe is named Gauge.Bridge.
        const QString name = QFileInfo(ChosenFileName).completeBaseName();
        // Every "Name" and every "Disabled" beside the Path, should the entry list one twice.
        const QModelIndex entry = pathNode.parent();
        for (int row = 0; entry.isValid() && row < m_structure->rowCount(entry); ++row) {
            const QModelIndex sibling = m_structure->index(row, 0, entry);
            const QString label = m_structure->label(sibling);
            if (sameLabel(label, launchformat::Name))
                changeValue(sibling, name);
            else if (sameLabel(label, launchformat::Disabled))
                changeValue(sibling, launchformat::booleanText(false));
        }
        m_undoStack->endMacro();
    }
    Button2->hide();
    Label2->hide();
    CheckBox1->hide();
}

// A companion product's folder, as found at start. Without one: the folder of the file that the
// selected Path names, when that folder is there; else, under Wine, drive C: (the prefix itself
// lies in a hidden folder); else the folder chosen at start.
std::optional<QString> TForm1::browseStartFolder() const
{
    if (m_settings.companionFolder)
        return m_settings.companionFolder;
    const platform::System &system = pathSystem();
    const QString path = m_structure->value(selectedNode());
    if (isDrivePath(path) && !system.isNetworkPath(path)) {
        const QString folder = QFileInfo(QDir::fromNativeSeparators(system.localPath(path))).path();
        if (system.folderExists(folder))
            return folder;
    }
#ifndef Q_OS_WIN
    const QString driveC = QFileInfo(system.localPath(QStringLiteral("C:\\"))).canonicalFilePath();
    if (!driveC.isEmpty())
        return driveC;
#endif
    return m_settings.browseFolder;
}

void TForm1::Button4Click()
{
    close();
}

void TForm1::Button5Click()
{
    m_undoStack->push(new ClearCommand(*m_structure, rowPathOf(selectedNode()), m_defaultFilename));
    Button2->hide();
    Label2->hide();
    Edit1->hide();
    CheckBox1->hide();
    const QModelIndex first = m_structure->index(0, 0); // the first top-level node
    tree->setCurrentIndex(first);
    tree->scrollTo(first, QAbstractItemView::PositionAtTop);
    tree->setFocus();
}

// Changes a node's value as one step on the undo stack. A value that stays the same (a node merely
// selected) is no step.
void TForm1::changeValue(const QModelIndex &node, const QString &value, bool typing)
{
    const QString old = m_structure->value(node);
    if (old == value)
        return;
    m_undoStack->push(new SetValueCommand(*m_structure, rowPathOf(node), old, value, typing));
}

// After an undo or redo: the node selected and its editor loaded afresh, as if the user had just
// selected it.
void TForm1::showNode(const RowPath &path)
{
    forgetSelection();
    const QModelIndex node = indexAt(*m_structure, path);
    if (!node.isValid())
        return;
    tree->setCurrentIndex(node);
    tree->scrollTo(node);
}

void TForm1::undo()
{
    leaveCheckBox();
    QWidget *focused = QApplication::focusWidget();
    if (m_undoStack->canUndo()) {
        m_undoStack->undo();
        // The stack now stands on the step just undone.
        showNode(shownAfterUndo(*m_undoStack->command(m_undoStack->index())));
        showEditorsAfterStep();
    }
    keepFocus(focused);
}

void TForm1::redo()
{
    leaveCheckBox();
    QWidget *focused = QApplication::focusWidget();
    if (m_undoStack->canRedo()) {
        m_undoStack->redo();
        showNode(shownAfterRedo(*m_undoStack->command(m_undoStack->index() - 1)));
        showEditorsAfterStep();
    }
    keepFocus(focused);
}

// With no node selected after a step (Clear Structure undone when nothing had been selected, a
// whole list replaced), no editor stays: a text box there would take typing that no node keeps.
void TForm1::showEditorsAfterStep()
{
    if (selectedNode().isValid())
        return;
    treeChange();
    Edit1->hide();
}

// A check box change not stored yet is a step of its own, stored before an undo or redo.
void TForm1::leaveCheckBox()
{
    if (CheckBox1->hasFocus())
        tree->setFocus();
}

// The focus stays where it was unless its control is gone; then the tree has it.
void TForm1::keepFocus(QWidget *focused)
{
    if (!focused || !focused->isVisible())
        tree->setFocus();
}

void TForm1::Image1Click()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(product::webAddress)));
}

void TForm1::FormCloseQuery(bool &canClose)
{
    switch (m_dialogs.askToSave(this, SavePrompt)) {
    case QMessageBox::Yes: {
        QString error;
        QString notice;
        // The console program's runs wait for the save, and the save for them: neither loses
        // the other's change.
        LaunchFileLock lock(LaunchFileLock::standardFolder(), m_launchFile.path());
        canClose = lock.lock(LaunchFileLock::DefaultTimeoutMs, &error);
        QStringList brought;
        if (canClose) {
            brought = takeInOtherProgramsChanges();
            canClose = m_launchFile.save(*m_structure, &error, &notice);
        }
        // Let go before any box: a run of the console program must not wait for the user.
        lock.unlock();
        if (!canClose) {
            m_dialogs.showError(this, error);
        } else if (!notice.isEmpty()) {
            // Another program's version was kept aside, and what it brought is in the list.
            if (!brought.isEmpty())
                notice += QStringLiteral("\n\n") + tr("Its changes are in the saved list as well:")
                    + u'\n' + brought.join(u'\n');
            m_dialogs.showError(this, notice);
        }
        break;
    }
    case QMessageBox::No:
        canClose = true;
        break;
    default:
        canClose = false;
        break;
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // An error while asking or saving must not let the window close.
    event->ignore();
    if (m_endingSession) {
        event->accept();
        return;
    }
    // Closing from the title bar, the system menu or Alt+F4 moves no focus: the box's value would
    // otherwise not be stored before the question is asked.
    if (CheckBox1->hasFocus())
        CheckBox1Exit();
    bool canClose = true;
    FormCloseQuery(canClose);
    event->setAccepted(canClose);
}

// Files may have come or gone while the user was in another window.
void TForm1::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        if (m_fileCheck) // none when the start-up failed before it
            m_fileCheck->refresh();
    QWidget::changeEvent(event);
}

bool TForm1::queryEndSession()
{
    if (CheckBox1->hasFocus())
        CheckBox1Exit();
    bool canClose = true;
    FormCloseQuery(canClose);
    m_endSessionAnswered = canClose;
    // The session's end reaches the application as a Quit event, which closes every window; a
    // log-off that is cancelled later sends none.
    if (canClose && !m_quitWatcher) {
        m_quitWatcher = new QuitWatcher([this] {
            if (m_endSessionAnswered)
                m_endingSession = true;
        });
        qApp->installEventFilter(m_quitWatcher);
    }
    return canClose;
}

#ifndef QT_NO_SESSIONMANAGER
void TForm1::commitData(QSessionManager &manager)
{
    if (!manager.allowsInteraction())
        return;
    const bool canClose = queryEndSession();
    manager.release();
    if (!canClose)
        manager.cancel();
}
#endif

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // The text box's own undo would only take back typing, outside the window's undo stack: the
    // keys go to the window's undo and redo instead.
    if (watched == Edit1 && event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isUndoOrRedoKey(*key))
            return true;
    }
    if (event->type() == QEvent::ContextMenu && (watched == tree || watched == tree->viewport())) {
        auto *request = static_cast<QContextMenuEvent *>(event);
        if (request->reason() == QContextMenuEvent::Mouse)
            showTreeMenu(tree->indexAt(request->pos()), request->pos());
        else if (!m_treeMenuOpen) // the Menu key, or where the system makes one of Shift+F10
            showTreeMenu(selectedNode(), {});
        return true;
    }
    if (watched == tree && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            showTreeMenu(selectedNode(), {});
            return true;
        }
    }
    if (watched == CheckBox1) {
        if (event->type() == QEvent::FocusIn)
            CheckBox1Enter();
        else if (event->type() == QEvent::FocusOut)
            CheckBox1Exit();
    } else if (watched == tree) {
        if (event->type() == QEvent::FocusIn)
            showTreeHighlight(true);
        else if (event->type() == QEvent::FocusOut)
            showTreeHighlight(false);
    }
    return QWidget::eventFilter(watched, event);
}

// The selected node is highlighted only while the tree has the keyboard focus.
void TForm1::showTreeHighlight(bool shown)
{
    if (shown) {
        tree->setPalette(QPalette());
        return;
    }
    QPalette hidden = tree->palette();
    for (auto group : { QPalette::Active, QPalette::Inactive }) {
        hidden.setColor(group, QPalette::Highlight, hidden.color(group, QPalette::Base));
        hidden.setColor(group, QPalette::HighlightedText, hidden.color(group, QPalette::Text));
    }
    tree->setPalette(hidden);
}

// A menu from the keyboard opens at the selected row, or at the tree's top left.
void TForm1::showTreeMenu(const QModelIndex &node, const QPoint &at)
{
    QPoint place = at;
    if (at.isNull() && node.isValid()) {
        tree->scrollTo(node);
        place = tree->visualRect(node).bottomLeft();
    }
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("treeMenu"));
    fillTreeMenu(menu, node);
    if (menu.isEmpty())
        return;
    m_treeMenuOpen = true;
    menu.exec(tree->viewport()->mapToGlobal(place));
    m_treeMenuOpen = false;
}

void TForm1::fillTreeMenu(QMenu &menu, const QModelIndex &node)
{
    if (m_structure->isAddonEntry(node)) {
        const QPersistentModelIndex entry(node);
        const bool enabled = m_structure->isEnabledEntry(entry);
        menu.addAction(enabled ? tr("Disable") : tr("Enable"), this,
            [this, entry, enabled] { setEntryEnabled(entry, !enabled); });
        QAction *up = menu.addAction(tr("Move up"), this, [this, entry] { moveEntry(entry, -1); });
        up->setEnabled(neighbourEntryRow(entry, -1) >= 0);
        QAction *down
            = menu.addAction(tr("Move down"), this, [this, entry] { moveEntry(entry, 1); });
        down->setEnabled(neighbourEntryRow(entry, 1) >= 0);
        menu.addSeparator();
        const QString folder = programFolder(entry);
        QAction *open = menu.addAction(tr("Open the program's folder"), this,
            [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
        open->setEnabled(!folder.isEmpty());
        const QString path
            = m_structure->value(m_structure->childByLabel(entry, launchformat::Path));
        QAction *copy = menu.addAction(
            tr("Copy path"), this, [path] { QGuiApplication::clipboard()->setText(path); });
        copy->setEnabled(!path.isEmpty());
    }
    if (!menu.isEmpty())
        menu.addSeparator();
    QAction *versions = menu.addAction(tr("Versions of this file…"), this, &TForm1::showVersions);
    versions->setObjectName(QStringLiteral("showVersions"));
    versions->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    if (m_otherSimulator) {
        menu.addSeparator();
        QAction *other
            = menu.addAction(otherSimulatorMenuText(), this, &TForm1::openOtherSimulator);
        other->setObjectName(QStringLiteral("openOtherSimulator"));
    }
}

QString TForm1::otherSimulatorMenuText() const
{
    return m_otherSimulator
        ? tr("Open the %1 simulator's %2")
              .arg(startup::simulatorYear(*m_otherSimulator), m_settings.launchFileName)
        : QString();
}

void TForm1::setEntryEnabled(const QModelIndex &entry, bool enabled)
{
    if (!m_structure->isAddonEntry(entry) || m_structure->isEnabledEntry(entry) == enabled)
        return;
    m_undoStack->push(new EnableEntryCommand(*m_structure, rowPathOf(entry), enabled));
}

int TForm1::neighbourEntryRow(const QModelIndex &entry, int step) const
{
    if (!m_structure->isAddonEntry(entry))
        return -1;
    const QModelIndex parent = entry.parent();
    for (int row = entry.row() + step; row >= 0 && row < m_structure->rowCount(parent);
         row += step) {
        if (m_structure->isAddonEntry(m_structure->index(row, 0, parent)))
            return row;
    }
    return -1;
}

// The entry moves past the next entry above or below it, to stand right before or after it;
// nodes that stood between the two (a comment, say) stay beside that other entry.
void TForm1::moveEntry(const QModelIndex &entry, int step)
{
    const int neighbour = neighbourEntryRow(entry, step);
    if (neighbour < 0)
        return;
    const bool wasExpanded = tree->isExpanded(entry);
    // Taken out, the rows below move up by one: below, the entry goes where its neighbour is then.
    auto *command = new MoveEntryCommand(*m_structure, rowPathOf(entry), neighbour);
    m_undoStack->push(command);
    const QModelIndex moved = indexAt(*m_structure, command->shownAfterRedo());
    tree->setExpanded(moved, wasExpanded);
    tree->setCurrentIndex(moved);
    tree->scrollTo(moved);
    tree->setFocus();
}

QString TForm1::programFolder(const QModelIndex &entry) const
{
    const platform::System &system = pathSystem();
    const QString path = m_structure->value(m_structure->childByLabel(entry, launchformat::Path));
    if (!isDrivePath(path) || system.isNetworkPath(path))
        return {};
    const QString folder = QFileInfo(QDir::fromNativeSeparators(system.localPath(path))).path();
    return system.folderExists(folder) ? folder : QString();
}

// As a start with -2024 (or -2020) and the same mode would: the close question first, then the
// other file in this window, with an undo history of its own.
void TForm1::openOtherSimulator()
{
    if (!m_otherSimulator)
        return;
    if (CheckBox1->hasFocus())
        tree->setFocus(); // stores the box's value first
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose)
        return;
    startup::StartOptions options = m_startOptions;
    options.simulator = *m_otherSimulator;
    m_undoStack->clear();
    forgetSelection();
    for (QWidget *editor : { static_cast<QWidget *>(Edit1), static_cast<QWidget *>(CheckBox1),
             static_cast<QWidget *>(Button2), static_cast<QWidget *>(Button3),
             static_cast<QWidget *>(Label2) })
        editor->hide();
    m_launchFile = LaunchFile();
    try {
        FormCreate(options, m_system);
    } catch (const std::exception &error) {
        m_dialogs.showError(this, QString::fromUtf8(error.what()));
    }
    tree->setFocus();
}

void TForm1::showVersions()
{
    leaveCheckBox(); // the list compared with the versions holds the box's tick
    const QList<KeptVersion> versions = keptVersions(m_launchFile.path(), m_launchFile.history());
    VersionsDialog dialog(versions, *m_structure, this);
    if (m_dialogs.runDialog(dialog) != QDialog::Accepted || !dialog.chosen())
        return;
    AddonStructure version;
    QString error;
    // A damaged copy comes back as far as the recovery reads it.
    if (!readKeptVersion(dialog.chosen()->path, version, nullptr, &error)) {
        m_dialogs.showError(this, error);
        return;
    }
    const QString rootType = version.rootType();
    const QString rootVersion = version.rootVersion();
    m_undoStack->push(new ReplaceListCommand(
        *m_structure, rowPathOf(selectedNode()), version.replaceTree({}), rootType, rootVersion));
    showEditorsAfterStep();
    tree->collapseAll();
    tree->setFocus();
}

QStringList TForm1::takeInOtherProgramsChanges()
{
    AddonStructure known;
    AddonStructure theirs;
    if (!m_launchFile.readOtherProgramsVersion(known, theirs))
        return {};
    const listdifference::Difference brought = listmerge::applyChanges(known, *m_structure, theirs);
    if (brought.isEmpty())
        return {};
    const QString rootType = theirs.rootType();
    const QString rootVersion = theirs.rootVersion();
    m_undoStack->push(new ReplaceListCommand(
        *m_structure, rowPathOf(selectedNode()), theirs.replaceTree({}), rootType, rootVersion));
    showEditorsAfterStep(); // the window stays when the save fails
    return boxLines(brought);
}

// Entries only added say nothing: that is what installers do.
void TForm1::tellChangesByOthers()
{
    const std::optional<ChangesByOthers> changes
        = changesByOthers(m_launchFile.path(), m_launchFile.history(), *m_structure);
    if (!changes)
        return;
    const QStringList lines = boxLines(changes->difference);
    m_dialogs.showMessage(this,
        tr("Another program changed %1 since this program saved it on %2:")
                .arg(m_settings.launchFileName,
                    QLocale().toString(changes->saved.time, QLocale::ShortFormat))
            + QStringLiteral("\n\n") + lines.join(u'\n') + QStringLiteral("\n\n")
            + tr("\"Versions\" (Ctrl+H, or the tree's menu) has the list as it was."));
}
