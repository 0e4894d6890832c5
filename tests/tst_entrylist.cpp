// The tree as a list of add-ons: each entry's row names it and carries a tick that switches it,
// the tree's menu, the other simulator's file, and the marks of a list that starts nothing.

#include "filehistory.h"
#include "form1harness.h"
#include "launchfilewriter.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QPointer>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QUndoStack>

#include <memory>

namespace {

// A launch file of these entries, each given as the elements inside its Launch.Addon.
QByteArray listFile(const QStringList &entries, const QByteArray &listDisabled = "False")
{
    // Four elements come before the entries: Descr, Filename, Disabled and Launch.ManualLoad take
    // rows 0 to 3 of the tree, so the first entry is row 4. The tests count on this: row 2 is the
    // document's own Disabled, and node 5 is the first child of the first entry.
    QByteArray xml = "<SimBase.Document Type=\"Launch\" version=\"1,0\">\r\n"
                     "  <Descr>Launch</Descr>\r\n  <Filename>exe.xml</Filename>\r\n"
                     "  <Disabled>"
        + listDisabled
        + "</Disabled>\r\n"
          "  <Launch.ManualLoad>False</Launch.ManualLoad>\r\n";
    // The entry's text goes in unescaped, so a caller passes well-formed elements. An empty string
    // gives a Launch.Addon without children, and an empty list gives a document without entries.
    for (const QString &entry : entries)
        xml += "  <Launch.Addon>" + entry.toUtf8() + "</Launch.Addon>\r\n";
    return xml + "</SimBase.Document>\r\n";
}

// The tree as the bytes a save would produce, for comparing two states of it as a whole. Nothing
// goes to disk.
QByteArray written(AddonStructure &structure)
{
    QByteArray bytes;
    QString error;
    // A failed write becomes the result, so the comparison that follows prints the reason in place
    // of the expected XML.
    if (!saveTreeToXml(structure, &bytes, &error))
        return "<not written: " + error.toUtf8() + '>';
    return bytes;
}

// The stack is looked up among the form's child objects, at any depth, and dereferenced unchecked:
// the form has to own one. Its count tells how many steps an action cost, its index how many of
// them are done.
QUndoStack &undoStack(Run &run)
{
    return *run.form.findChild<QUndoStack *>();
}

// The window's keys, with the window active as the desktop leaves it after a menu closed.
void press(Run &run, const QKeySequence &keys)
{
    // Shortcuts reach a window while it is active, and a popup that closed may have left it
    // inactive.
    if (!run.form.isActiveWindow()) {
        run.form.activateWindow();
        QApplication::setActiveWindow(&run.form);
    }
    // On a timeout this returns from press alone: no key is sent, and the calling test goes on to
    // its own checks.
    QTRY_VERIFY(run.form.isActiveWindow());
    // The keys go to the widget that has the focus, so a text box gets the first chance at them as
    // it would with a user typing. The tree stands in when nothing has the focus.
    QWidget *focused = QApplication::focusWidget();
    QTest::keySequence(focused ? focused : run.tree(), keys);
}

// The row's text as the tree shows it and as a screen reader reads its name.
QString accessibleName(QTreeView *tree, const QModelIndex &node)
{
    // The two texts in angle brackets stand for a missing table or cell. They match no row's text,
    // so the comparison in the test fails and shows which of the two was missing.
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(tree);
    if (!view || !view->tableInterface())
        return QStringLiteral("<no table>");
    // Top-level rows only: the table of a tree counts its visible rows, laid out.
    tree->visualRect(node);
    // The node's own row number serves as the table's row, which holds while no row above it is
    // expanded. With Alpha open and its two children shown, Beta is row 5 of the model but row 7
    // of the table. Tests that expanded the tree collapse it before they ask.
    QAccessibleInterface *cell = view->tableInterface()->cellAt(node.row(), 0);
    return cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
}

// Where the row's check box is drawn.
QPoint checkBoxOf(QTreeView *tree, const QModelIndex &node)
{
    // Scrolling comes first, because the rectangle taken below is in viewport coordinates and is
    // empty for a row that has none on screen.
    tree->scrollTo(node);
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.rect = tree->visualRect(node);
    // The style places the indicator by these features and the text, as it does for a row with a
    // tick. Without HasCheckIndicator it would reserve no room for one. The centre returned is in
    // viewport coordinates, so the click has to go to the viewport.
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = node.data().toString();
    return tree->style()
        ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree)
        .center();
}

// The tree's menu as it opens: each entry's text, "(off)" after one that is disabled, "-" for a
// separator. Then chooses the entry named choose with the keyboard, or closes the menu with Esc.
struct MenuVisit
{
    // In the order of the menu, separators included, so that one comparison checks texts, order
    // and enabled state together.
    QStringList shown;
    // Tells a menu that never came from one that came, since shown is empty in the first case.
    bool opened = false;
    QPointer<QTimer> poll; // until the menu opened
    // No later menu is answered for this visit.
    void stop() { delete poll; }
};

// Has to be called before the event that opens the menu is sent. The timer fires from the event
// loop that runs while the menu is open, so the visit is filled in by the time the call that sent
// the event returns. An empty choose matches no entry and just reads the menu.
std::shared_ptr<MenuVisit> whenTreeMenuOpens(const QString &choose)
{
    // Shared between the caller and, while it runs, the slot: the caller reads the results after
    // the menu closed.
    auto visit = std::make_shared<MenuVisit>();
    auto *poll = new QTimer;
    poll->setInterval(10);
    visit->poll = poll;
    // The visit holds the timer, the timer's slot no visit: a visit let go stops its poll.
    QObject::connect(
        poll, &QTimer::timeout, [poll, visit = std::weak_ptr<MenuVisit>(visit), choose] {
            // Holding the lock keeps the visit alive to the end of this call, even while the key
            // sent below runs whatever the chosen entry does.
            const std::shared_ptr<MenuVisit> seen = visit.lock();
            // No popup yet, or one with another object name, leaves the poll running for the next
            // turn 10 ms later.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!seen || !menu || menu->objectName() != QLatin1String("treeMenu"))
                return;
            // Stopped before a key is sent: the chosen action may run an event loop of its own, in
            // which the poll would fire again.
            poll->stop();
            // A timer cannot be deleted outright inside its own slot. Until the deferred deletion
            // happens stop() may delete it first, and afterwards the QPointer is null and stop()
            // does nothing.
            poll->deleteLater();
            seen->opened = true;
            QAction *chosen = nullptr;
            // The loop goes on after a match, because shown needs the entries behind it as well.
            for (QAction *action : menu->actions()) {
                if (action->isSeparator()) {
                    seen->shown << QStringLiteral("-");
                    continue;
                }
                seen->shown << action->text() + (action->isEnabled() ? "" : " (off)");
                // A disabled entry is listed but not chosen. Asked for "Move up" on the first
                // add-on, the visit records "Move up (off)", finds nothing to choose and closes
                // the menu with Esc.
                if (action->text() == choose && action->isEnabled())
                    chosen = action;
            }
            if (chosen) {
                // Return triggers the active entry, so the entry is made active first, without
                // depending on its position in the menu.
                menu->setActiveAction(chosen);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                // Without this the menu would stay open, and the call that opened it would not
                // return.
                QTest::keyClick(menu, Qt::Key_Escape);
            }
        });
    poll->start();
    return visit;
}

// Opens the tree's menu on the selected row with Shift+F10 and chooses an entry of it.
MenuVisit chooseFromMenu(Run &run, const QString &choose)
{
    // The poll is started before the key press, which comes back after the menu has closed again.
    const std::shared_ptr<MenuVisit> visit = whenTreeMenuOpens(choose);
    run.tree()->setFocus();
    QTest::keyClick(run.tree(), Qt::Key_F10, Qt::ShiftModifier);
    // If no menu opened, the poll is still running here and would answer the next menu of the
    // test. The copy returned then has opened false and shown empty.
    visit->stop();
    return *visit;
}

// The rows of three-addons.xml as the file has them, which is where an undone move has to lead
// back to.
QString abcRows()
{
    return QStringLiteral("Launch.Addon \u00b7 Alpha|Launch.Addon \u00b7 Beta|"
                          "Launch.Addon \u00b7 Gamma");
}

// The display texts of the top-level rows from row 4 on, joined with a bar. The four rows before
// them are the document's own elements in three-addons.xml as in listFile, and an empty result
// means that there are no entries.
QString rowTexts(Run &run)
{
    QStringList rows;
    AddonStructure &s = run.structure();
    for (int row = 4; row < s.rowCount(); ++row)
        rows << s.index(row, 0).data().toString();
    return rows.join(u'|');
}

} // namespace

// The tests share one pattern. A Prefix with the launch file comes first, then a Run that opens
// the form on it, then input through mouse, keys or menu, and last a comparison of row texts,
// written bytes and undo steps. The Run is declared after the Prefix, so it is gone before the
// files are.
class tst_EntryList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void rowText_data();
    void rowText();
    void rowTextFollowsEdits_data();
    void rowTextFollowsEdits();

    void tick_data();
    void tick();
    void tickShownInTheDisabledEditor();

    void treeMenu_data();
    void treeMenu();
    void menuOpensByMouseAndMenuKey();
    void moveUndoneAndRedone();

    void otherSimulator_data();
    void otherSimulator();
    void otherSimulatorInHeader_data();
    void otherSimulatorInHeader();

    void wholeListDisabled_data();
    void wholeListDisabled();
    void simConnectSettings_data();
    void simConnectSettings();

    void ctrlYRedoes_data();
    void ctrlYRedoes();
    void editorsAfterUndoAndRedo_data();
    void editorsAfterUndoAndRedo();

private:
    // The program's dialogs, answered from here. A test queues answers and files before the action
    // that asks for them, and reads questions, messages and errors afterwards.
    ScriptedDialogs m_dialogs;
};

// QtTest calls this before each data row too, so no row sees the file versions or the queued
// answers of the one before.
void tst_EntryList::init()
{
    QDir(FileHistory::standardRoot()).removeRecursively();
    // Assigning a fresh object clears the queues but keeps the address, which is what the
    // application is given below.
    m_dialogs = ScriptedDialogs();
    static_cast<Application *>(QCoreApplication::instance())->setDialogs(&m_dialogs);
}

// The init of a test cleans up before it, so what the last test left is removed here.
void tst_EntryList::cleanupTestCase()
{
    QDir(FileHistory::standardRoot()).removeRecursively();
}

// Besides the plain case, these rows fix the rule for picking the Name: the last one wins, the
// letter case of its label does not matter, and a missing or empty one leaves the label alone
// without the dot.
void tst_EntryList::rowText_data()
{
    QTest::addColumn<QString>("entry"); // what the entry holds
    QTest::addColumn<QString>("text");

    QTest::newRow("named") << "<Name>FSUIPC7</Name><Path>C:\\F\\fsuipc7.exe</Path>"
                           << "Launch.Addon \u00b7 FSUIPC7";
    QTest::newRow("umlauts and blanks") << "<Name>Höhen Messer</Name>"
                                        << "Launch.Addon \u00b7 Höhen Messer";
    QTest::newRow("the last Name counts") << "<Name>First</Name><Name>Second</Name>"
                                          << "Launch.Addon \u00b7 Second";
    QTest::newRow("Name in other letter case") << "<NAME>Loud</NAME>"
                                               << "Launch.Addon \u00b7 Loud";
    QTest::newRow("no Name") << "<Path>C:\\x.exe</Path>"
                             << "Launch.Addon";
    QTest::newRow("an empty Name") << "<Name></Name><Path>C:\\x.exe</Path>"
                                   << "Launch.Addon";
    QTest::newRow("no children") << ""
                                 << "Launch.Addon";
}

// The row shows the entry's Name after its label, and a screen reader reads the same; the label,
// the value and the lookups by label stay the node's own.
void tst_EntryList::rowText()
{
    QFETCH(QString, entry);
    QFETCH(QString, text);

    Prefix prefix;
    prefix.writeLaunchFile(listFile({ entry }));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    // The text shown is made for display alone. The model's label and value have to stay as they
    // were, because lookups go by the label.
    AddonStructure &s = run.structure();
    const QModelIndex row = s.index(4, 0);
    QCOMPARE(row.data(Qt::DisplayRole).toString(), text);
    QCOMPARE(accessibleName(run.tree(), row), text);
    QCOMPARE(s.label(row), QStringLiteral("Launch.Addon"));
    QCOMPARE(s.value(row), QString());
    // The lookup ignores letter case and is not misled by the text after the dot.
    QCOMPARE(s.childByLabel(QModelIndex(), u"launch.addon"), row);
    // Other rows show their labels alone.
    QCOMPARE(s.index(0, 0).data().toString(), QStringLiteral("Descr"));
    if (s.rowCount(row) > 0)
        QCOMPARE(s.index(0, 0, row).data().toString(), s.label(s.index(0, 0, row)));
}

// The ways a Name changes: typing into the text box, emptying it, choosing a program file for the
// Path, and adding an entry that comes with a Name.
enum class NameEdit { Type, Empty, Browse, NewAddOn };
Q_DECLARE_METATYPE(NameEdit)

void tst_EntryList::rowTextFollowsEdits_data()
{
    QTest::addColumn<NameEdit>("edit");
    QTest::addColumn<QString>("after"); // the entries' rows

    QTest::newRow("typing a Name") << NameEdit::Type
                                   << "Launch.Addon \u00b7 AlphaX|"
                                      "Launch.Addon \u00b7 Beta|"
                                      "Launch.Addon \u00b7 Gamma";
    QTest::newRow("emptying a Name") << NameEdit::Empty
                                     << "Launch.Addon|"
                                        "Launch.Addon \u00b7 Beta|"
                                        "Launch.Addon \u00b7 Gamma";
    // Choosing Gauge.Bridge.exe for the Path renames the entry as well. Just the last extension is
    // dropped, so the dot inside the name stays.
    QTest::newRow("->") << NameEdit::Browse
                        << "Launch.Addon \u00b7 Gauge.Bridge|"
                           "Launch.Addon \u00b7 Beta|"
                           "Launch.Addon \u00b7 Gamma";
    QTest::newRow("New AddOn") << NameEdit::NewAddOn
                               << "Launch.Addon \u00b7 Alpha|"
                                  "Launch.Addon \u00b7 Beta|"
                                  "Launch.Addon \u00b7 Gamma|"
                                  "Launch.Addon \u00b7 AddOn";
}

// The row's text and accessible name follow every change of the Name at once, and its undo and
// redo.
void tst_EntryList::rowTextFollowsEdits()
{
    QFETCH(NameEdit, edit);
    QFETCH(QString, after);

    Prefix prefix;
    prefix.writeLaunchFile(fixture(QStringLiteral("three-addons.xml")));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    const QString before = rowTexts(run);
    QCOMPARE(before,
        QStringLiteral("Launch.Addon \u00b7 Alpha|Launch.Addon \u00b7 Beta|"
                       "Launch.Addon \u00b7 Gamma"));
    // The children need rows of their own to be clicked. Node numbers count children too: Alpha is
    // 4, its Name 5 and its Path 6.
    run.tree()->expandAll();
    // three-addons.xml: Alpha 4 (Name 5, Path 6).
    switch (edit) {
    case NameEdit::Type:
        run.clickNode(5);
        QTest::mouseClick(run.edit(), Qt::LeftButton);
        // The cursor goes to the end first, so that the X makes AlphaX wherever the click put it.
        QTest::keyClick(run.edit(), Qt::Key_End);
        QTest::keyClicks(run.edit(), QStringLiteral("X"));
        break;
    case NameEdit::Empty:
        run.clickNode(5);
        run.edit()->selectAll();
        QTest::keyClick(run.edit(), Qt::Key_Delete);
        break;
    case NameEdit::Browse:
        run.clickNode(6);
        // Queued before the click, because the file is asked for while the click is being handled.
        m_dialogs.files << prefix.drivePath(QStringLiteral("Gauges/Gauge.Bridge.exe"));
        QTest::mouseClick(run.button("Button3"), Qt::LeftButton);
        break;
    case NameEdit::NewAddOn:
        QTest::mouseClick(run.button("Button1"), Qt::LeftButton);
        break;
    }
    QCOMPARE(rowTexts(run), after);
    run.tree()->collapseAll(); // the accessible table counts the rows shown
    // Taken once and used through undo and redo: each of these edits leaves Alpha the first entry.
    const QModelIndex alpha = run.structure().index(4, 0);
    QCOMPARE(accessibleName(run.tree(), alpha), after.section(u'|', 0, 0));

    // A single undo has to bring everything back, also where one action changed two values, as
    // choosing a file does with Path and Name.
    press(run, QKeySequence::Undo);
    QCOMPARE(rowTexts(run), before);
    QCOMPARE(accessibleName(run.tree(), alpha), before.section(u'|', 0, 0));
    press(run, QKeySequence::Redo);
    QCOMPARE(rowTexts(run), after);
}

// The three ways to switch an entry. They have to end in the same change of the file, so the
// expected children do not depend on the way taken.
enum class TickBy { Click, Space, Menu };
Q_DECLARE_METATYPE(TickBy)

void tst_EntryList::tick_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<TickBy>("by");
    QTest::addColumn<bool>("ticked"); // before
    QTest::addColumn<QString>("after"); // the entry's children after, Label=Value

    // The tick is the opposite of Disabled: a ticked entry has Disabled False or none at all. TRUE
    // in capitals counts as disabled too, and switching it writes False and leaves the element
    // where it stands, behind the Name.
    const QString on = "<Disabled>False</Disabled><Name>A</Name>";
    const QString off = "<Disabled>True</Disabled><Name>A</Name>";
    const QString loud = "<Name>A</Name><Disabled>TRUE</Disabled>";
    // A network path: not looked up, so never marked missing.
    const QString none = "<Name>A</Name><Path>\\\\server\\a.exe</Path>";
    QTest::newRow("click: off") << on << TickBy::Click << true << "Disabled=True,Name=A";
    QTest::newRow("click: on") << off << TickBy::Click << false << "Disabled=False,Name=A";
    QTest::newRow("Space: on from TRUE")
        << loud << TickBy::Space << false << "Name=A,Disabled=False";
    QTest::newRow("Space: off") << on << TickBy::Space << true << "Disabled=True,Name=A";
    // An entry without Disabled is ticked. Switching it off has to add the element, and it goes in
    // front of the Name. Switching one that has the element changes its value in place.
    QTest::newRow("click: off, Disabled added first")
        << none << TickBy::Click << true << "Disabled=True,Name=A,Path=\\\\server\\a.exe";
    QTest::newRow("Space: off, Disabled added first")
        << none << TickBy::Space << true << "Disabled=True,Name=A,Path=\\\\server\\a.exe";
    QTest::newRow("menu: Disable") << on << TickBy::Menu << true << "Disabled=True,Name=A";
    QTest::newRow("menu: Enable") << off << TickBy::Menu << false << "Disabled=False,Name=A";
    QTest::newRow("menu: Disable, Disabled added first")
        << none << TickBy::Menu << true << "Disabled=True,Name=A,Path=\\\\server\\a.exe";
}

// The tick on an entry's row switches it at once, as one step to undo; the grey and the tooltip
// follow.
void tst_EntryList::tick()
{
    QFETCH(QString, entry);
    QFETCH(TickBy, by);
    QFETCH(bool, ticked);
    QFETCH(QString, after);

    Prefix prefix;
    prefix.writeLaunchFile(listFile({ entry }));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    AddonStructure &s = run.structure();
    const QModelIndex row = s.index(4, 0);
    // Entries alone carry a tick. The document's own elements have neither the flag nor a check
    // state, so no box is drawn for them.
    QVERIFY(s.flags(row) & Qt::ItemIsUserCheckable);
    QVERIFY(!(s.flags(s.index(0, 0)) & Qt::ItemIsUserCheckable));
    QVERIFY(!s.index(0, 0).data(Qt::CheckStateRole).isValid());
    QCOMPARE(row.data(Qt::CheckStateRole).toInt(), int(ticked ? Qt::Checked : Qt::Unchecked));
    // The whole file is kept, so the undo below also proves that an added Disabled is taken out
    // again.
    const QByteArray before = written(s);

    switch (by) {
    case TickBy::Click:
        QTest::mouseClick(run.tree()->viewport(), Qt::LeftButton, {}, checkBoxOf(run.tree(), row));
        break;
    case TickBy::Space:
        run.clickNode(4);
        QTest::keyClick(run.tree(), Qt::Key_Space);
        break;
    case TickBy::Menu: {
        run.clickNode(4);
        // The menu names what it will do, not the state: a ticked entry offers Disable.
        const MenuVisit visit = chooseFromMenu(run, ticked ? "Disable" : "Enable");
        QVERIFY(visit.opened);
        break;
    }
    }
    QStringList children;
    for (int child = 0; child < s.rowCount(row); ++child)
        children << s.label(s.index(child, 0, row)) + u'=' + s.value(s.index(child, 0, row));
    QCOMPARE(children.join(u','), after);
    // From here on ticked still means the state before the switch, so the checks expect its
    // opposite. A row that was ticked is now grey, and its tooltip ends with the word disabled.
    QCOMPARE(row.data(Qt::CheckStateRole).toInt(), int(ticked ? Qt::Unchecked : Qt::Checked));
    QCOMPARE(marksShown(run.tree()), QStringList { ticked ? "A:grey" : "A:" });
    QCOMPARE(row.data(Qt::ToolTipRole).toString().endsWith(QLatin1String("\ndisabled")), ticked);
    // One step even where the switch both adds the element and sets its value.
    QCOMPARE(undoStack(run).count(), 1);

    press(run, QKeySequence::Undo);
    QCOMPARE(written(s), before);
    QCOMPARE(row.data(Qt::CheckStateRole).toInt(), int(ticked ? Qt::Checked : Qt::Unchecked));
    press(run, QKeySequence::Redo);
    QCOMPARE(row.data(Qt::CheckStateRole).toInt(), int(ticked ? Qt::Unchecked : Qt::Checked));
    QVERIFY(written(s) != before);
}

// While the entry's Disabled is selected, its check box shows a tick of the row at once.
void tst_EntryList::tickShownInTheDisabledEditor()
{
    Prefix prefix;
    prefix.writeLaunchFile(listFile({ "<Disabled>False</Disabled><Name>A</Name>" }));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    run.tree()->expandAll();
    run.clickNode(5); // the entry's Disabled
    QVERIFY(run.checkBox()->isVisible());
    // The editor shows the value of Disabled, the row shows whether the entry starts, so the two
    // boxes are opposite: the row's tick is set while this box is empty.
    QVERIFY(!run.checkBox()->isChecked());
    const QModelIndex row = run.structure().index(4, 0);
    // As the tree's check box does when it is clicked.
    QVERIFY(run.structure().setData(row, Qt::Unchecked, Qt::CheckStateRole));
    // The model is changed behind the editor's back here. The value and the box have to agree at
    // once, without the node being selected again.
    QCOMPARE(run.value(5), QStringLiteral("True"));
    QVERIFY(run.checkBox()->isChecked());
    press(run, QKeySequence::Undo);
    QCOMPARE(run.value(5), QStringLiteral("False"));
    QVERIFY(!run.checkBox()->isChecked());
}

// Nodes 4, 7 and 10 are Alpha, Beta and Gamma, each with two children in between. The rows cover
// each entry's effect, or its being off, on an add-on, and the short menu on a row that is none.
void tst_EntryList::treeMenu_data()
{
    QTest::addColumn<int>("selected"); // absolute index in three-addons.xml
    QTest::addColumn<bool>("folderThere"); // Alpha's and Beta's folders on drive C:
    QTest::addColumn<QString>("choose");
    QTest::addColumn<QStringList>("menu");
    QTest::addColumn<QString>("after"); // the entries' rows
    QTest::addColumn<QString>("effect"); // "folder", "clipboard", or empty
    QTest::addColumn<int>("steps"); // on the undo stack after

    const QString abc = "Launch.Addon \u00b7 Alpha|Launch.Addon \u00b7 Beta|"
                        "Launch.Addon \u00b7 Gamma";
    const QStringList beta { "Disable", "Move up", "Move down", "-", "Open the program's folder",
        "Copy path", "-", "Versions of this file…" };
    QStringList betaNoFolder = beta;
    // Index 4 is the entry that opens the folder, the separator at index 3 counted. It is off as
    // long as the folder does not exist.
    betaNoFolder[4] += " (off)";
    QTest::newRow("Move up") << 7 << false << "Move up" << betaNoFolder
                             << "Launch.Addon \u00b7 Beta|Launch.Addon \u00b7 Alpha|"
                                "Launch.Addon \u00b7 Gamma"
                             << "" << 1;
    QTest::newRow("Move down") << 7 << false << "Move down" << betaNoFolder
                               << "Launch.Addon \u00b7 Alpha|Launch.Addon \u00b7 Gamma|"
                                  "Launch.Addon \u00b7 Beta"
                               << "" << 1;
    // Asking for an entry that is off must change nothing: the rows stay in order and the undo
    // stack stays empty.
    QTest::newRow("the first cannot move up")
        << 4 << false << "Move up"
        << QStringList { "Disable", "Move up (off)", "Move down", "-",
               "Open the program's folder (off)", "Copy path", "-", "Versions of this file…" }
        << abc << "" << 0;
    QTest::newRow("the last cannot move down")
        << 10 << false << "Move down"
        << QStringList { "Disable", "Move up", "Move down (off)", "-",
               "Open the program's folder (off)", "Copy path", "-", "Versions of this file…" }
        << abc << "" << 0;
    QTest::newRow("Open the program's folder")
        << 7 << true << "Open the program's folder" << beta << abc << "folder" << 0;
    QTest::newRow("Copy path") << 7 << false << "Copy path" << betaNoFolder << abc << "clipboard"
                               << 0;
    QTest::newRow("a row that is no entry")
        << 0 << false << "" << QStringList { "Versions of this file…" } << abc << "" << 0;
}

// Every entry of the tree's menu, opened with Shift+F10 and chosen with the keyboard.
void tst_EntryList::treeMenu()
{
    QFETCH(int, selected);
    QFETCH(bool, folderThere);
    QFETCH(QString, choose);
    QFETCH(QStringList, menu);
    QFETCH(QString, after);
    QFETCH(QString, effect);
    QFETCH(int, steps);

    Prefix prefix;
    // Beta's Path is replaced by one that leads into the test's own prefix, so that its folder can
    // be made to exist or not.
    QByteArray file = fixture(QStringLiteral("three-addons.xml"));
    // The Paths where the prefix has its drive C:.
    file.replace(
        "C:\\Beta\\beta.exe", prefix.windowsPath(QStringLiteral("Beta/beta.exe")).toUtf8());
    prefix.writeLaunchFile(file);
    // Writing the program creates the folder Beta with it, which turns the menu's entry on.
    if (folderThere)
        prefix.writeFile(QStringLiteral("Beta/beta.exe"), "MZ");
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    run.clickNode(selected);
    // A known text, so that a row which copies nothing can check that the clipboard was left
    // alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    UrlCatcher catcher;
    // File links go to the catcher during the visit, and no file manager is started.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const MenuVisit visit = chooseFromMenu(run, choose);
    // Taken back before the first comparison: a failing one returns from the test, and Qt would be
    // left with a pointer to the local catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    QCOMPARE(visit.shown, menu);
    QCOMPARE(rowTexts(run), after);
    QCOMPARE(catcher.opened.size(), effect == QLatin1String("folder") ? 1 : 0);
    // Both sides are resolved to canonical paths, since the same folder can be reached through
    // links or be spelled differently.
    if (effect == QLatin1String("folder"))
        QCOMPARE(QFileInfo(catcher.opened.first().toLocalFile()).canonicalFilePath(),
            QFileInfo(prefix.drivePath(QStringLiteral("Beta"))).canonicalFilePath());
    // The Path as the file has it.
    QCOMPARE(QGuiApplication::clipboard()->text(),
        effect == QLatin1String("clipboard") ? prefix.windowsPath(QStringLiteral("Beta/beta.exe"))
                                             : QStringLiteral("before"));
    QCOMPARE(undoStack(run).count(), steps);
    // Where nothing was moved there is nothing to undo, and the checks below do not apply.
    if (steps == 0)
        return;
    // The moved entry is selected, and the move is undone as one step.
    QCOMPARE(
        run.tree()->currentIndex().data().toString(), QStringLiteral("Launch.Addon \u00b7 Beta"));
    press(run, QKeySequence::Undo);
    QCOMPARE(rowTexts(run), abcRows());
}

// The right mouse button and the Menu key open the same menu; on an empty part of the tree it
// has nothing for an entry.
void tst_EntryList::menuOpensByMouseAndMenuKey()
{
    Prefix prefix;
    prefix.writeLaunchFile(fixture(QStringLiteral("three-addons.xml")));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    // Row 5 among the top-level rows. The same entry is node 7 for clickNode, which counts the
    // children of Alpha as well.
    const QModelIndex beta = run.structure().index(5, 0);
    const QPoint onBeta = run.tree()->visualRect(beta).center();

    // Nothing has been selected yet, so the menu has to take its entry from the position of the
    // click.
    const auto byMouse = whenTreeMenuOpens(QStringLiteral("Disable"));
    QContextMenuEvent rightClick(
        QContextMenuEvent::Mouse, onBeta, run.tree()->viewport()->mapToGlobal(onBeta));
    QCoreApplication::sendEvent(run.tree()->viewport(), &rightClick);
    byMouse->stop();
    QVERIFY(byMouse->opened);
    QCOMPARE(byMouse->shown.first(), QStringLiteral("Disable"));
    QCOMPARE(beta.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    // With the Menu key it is the selected row that counts. The position sent with the event is
    // the tree's top left corner, and still Beta has to be switched back on.
    run.clickNode(7);
    const auto byKey = whenTreeMenuOpens(QStringLiteral("Enable"));
    QContextMenuEvent menuKey(
        QContextMenuEvent::Keyboard, QPoint(2, 2), run.tree()->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(run.tree(), &menuKey);
    byKey->stop();
    QVERIFY(byKey->opened);
    QCOMPARE(beta.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

    const auto empty = whenTreeMenuOpens(QString());
    // Two pixels above the lower edge of the viewport, which has to lie below the last row for
    // this to be an empty part of the tree.
    const QPoint below(5, run.tree()->viewport()->height() - 2);
    QContextMenuEvent onNothing(
        QContextMenuEvent::Mouse, below, run.tree()->viewport()->mapToGlobal(below));
    QCoreApplication::sendEvent(run.tree()->viewport(), &onNothing);
    // Leaves the 10 ms poll time for a few more turns before it is stopped.
    QTest::qWait(50);
    empty->stop();
    // No other simulator's file either: the versions of the file are all there is to offer.
    QVERIFY(empty->opened);
    QCOMPARE(empty->shown, QStringList { "Versions of this file…" });
}

// A move is one step: undone it stands where it was, redone where it went, and selected.
void tst_EntryList::moveUndoneAndRedone()
{
    Prefix prefix;
    prefix.writeLaunchFile(fixture(QStringLiteral("three-addons.xml")));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    const QByteArray before = written(run.structure());
    run.clickNode(10); // Gamma
    // The second visit follows without another click, which works because the moved entry stays
    // selected.
    QVERIFY(chooseFromMenu(run, QStringLiteral("Move up")).opened);
    QVERIFY(chooseFromMenu(run, QStringLiteral("Move up")).opened);
    const QString moved = "Launch.Addon \u00b7 Gamma|Launch.Addon \u00b7 Alpha|"
                          "Launch.Addon \u00b7 Beta";
    QCOMPARE(rowTexts(run), moved);
    QCOMPARE(run.tree()->currentIndex(), run.structure().index(4, 0));
    // Two moves are two steps; they are not merged. Gamma goes from row 6 to 5 to 4, and each undo
    // takes it back by one row.
    QCOMPARE(undoStack(run).count(), 2);
    press(run, QKeySequence::Undo);
    QCOMPARE(rowTexts(run),
        QStringLiteral("Launch.Addon \u00b7 Alpha|Launch.Addon \u00b7 Gamma|"
                       "Launch.Addon \u00b7 Beta"));
    QCOMPARE(run.tree()->currentIndex(), run.structure().index(5, 0));
    press(run, QKeySequence::Undo);
    QCOMPARE(written(run.structure()), before);
    press(run, QKeySequence::Redo);
    press(run, QKeySequence::Redo);
    QCOMPARE(rowTexts(run), moved);

    // The edits are unsaved, so closing asks. The answer has to be queued before close() is
    // called.
    m_dialogs.answers << QMessageBox::Yes;
    QVERIFY(run.form.close());
    const QByteArray saved = readBytes(prefix.launchPath());
    QVERIFY(saved.indexOf("Gamma") < saved.indexOf("Alpha"));
    QVERIFY(saved.indexOf("Alpha") < saved.indexOf("Beta"));
}

// Each row names the file opened first by its arguments, the answer to the question, and what has
// to follow from it in the caption and in the first file.
void tst_EntryList::otherSimulator_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("menuText");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("caption"); // after
    QTest::addColumn<bool>("firstSaved"); // the edit went into the first file

    const QString to2024 = "Open the 2024 simulator's exe.xml";
    QTest::newRow("Yes") << QStringList() << to2024 << QMessageBox::Yes
                         << "FS2024 Trelvane (exe.xml)" << true;
    QTest::newRow("No") << QStringList() << to2024 << QMessageBox::No << "FS2024 Trelvane (exe.xml)"
                        << false;
    QTest::newRow("Cancel") << QStringList() << to2024 << QMessageBox::Cancel
                            << "FS2020 Trelvane (exe.xml)" << false;
    QTest::newRow("dll.xml, -d") << QStringList { "-d" } << "Open the 2024 simulator's dll.xml"
                                 << QMessageBox::No << "FS2024 Trelvane (dll.xml)" << false;
    QTest::newRow("-2024, to 2020")
        << QStringList { "-2024" } << "Open the 2020 simulator's exe.xml" << QMessageBox::Yes
        << "FS2020 Trelvane (exe.xml)" << true;
}

// With both simulators' files there, the menu opens the other one in this window after the close
// question: Yes saves first, No drops the edits, Cancel stays.
void tst_EntryList::otherSimulator()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, menuText);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, caption);
    QFETCH(bool, firstSaved);

    const bool dll = arguments.contains(QStringLiteral("-d"));
    const bool from2024 = arguments.contains(QStringLiteral("-2024"));
    const QString name = dll ? QStringLiteral("dll.xml") : QStringLiteral("exe.xml");
    Prefix prefix;
    const QString file2020 = SimulatorCache + name;
    const QString file2024 = SimulatorCache2024 + name;
    // The two files have different entries, so the rows shown later tell which one was opened.
    prefix.writeFile(file2020, fixture(QStringLiteral("three-addons.xml")));
    prefix.writeFile(file2024, listFile({ "<Name>Only2024</Name>" }));
    const QString first = from2024 ? file2024 : file2020;
    const QByteArray firstBefore = readBytes(prefix.drivePath(first));
    // The options are read from a full argument list, whose first element is the program's name.
    arguments.prepend(QStringLiteral("trelvane"));
    Run run(m_dialogs, startup::startOptionsFrom(arguments));
    QVERIFY(run.showActive());
    // Adds an entry. Without an unsaved change there would be no question to answer.
    QTest::mouseClick(run.button("Button1"), Qt::LeftButton); // an edit to save or drop
    const QString firstRows = rowTexts(run);

    m_dialogs.answers << answer;
    // Descr is no add-on, so the menu holds just the versions, a separator and the other
    // simulator's file.
    run.clickNode(0);
    const MenuVisit visit = chooseFromMenu(run, menuText);
    QCOMPARE(visit.shown, QStringList({ "Versions of this file…", "-", menuText }));
    QCOMPARE(m_dialogs.questions.size(), 1);
    QCOMPARE(run.form.windowTitle(), caption);
    // The file differs from its first state exactly when the edit was saved. The bytes on disk are
    // read again here, not taken from the tree.
    QCOMPARE(readBytes(prefix.drivePath(first)) != firstBefore, firstSaved);
    // After Cancel the edited rows are still shown and the step can still be undone.
    if (answer == QMessageBox::Cancel) {
        QCOMPARE(rowTexts(run), firstRows);
        QCOMPARE(undoStack(run).count(), 1);
        return;
    }
    QCOMPARE(rowTexts(run),
        from2024 ? QStringLiteral("Launch.Addon \u00b7 Alpha|Launch.Addon \u00b7 Beta|"
                                  "Launch.Addon \u00b7 Gamma")
                 : QStringLiteral("Launch.Addon \u00b7 Only2024"));
    // The steps belonged to the first file, and none of them may be applied to the one now shown.
    QCOMPARE(undoStack(run).count(), 0);
    QCOMPARE(run.visibleEditors(), QStringList());
    QCOMPARE(run.label("Label3")->isVisibleTo(&run.form), !dll);
    // Away from Windows the tooltip has a second line, the path as the system itself names it.
    QString whereTheFileIs = prefix.windowsPath(from2024 ? file2020 : file2024);
#ifndef Q_OS_WIN
    whereTheFileIs += u'\n' + prefix.drivePath(from2024 ? file2020 : file2024);
#endif
    QCOMPARE(run.label("Label1")->toolTip(), whereTheFileIs);
    // The menu now leads back; Yes at the close saves the file now shown.
    const MenuVisit back = chooseFromMenu(run, QString());
    // An empty choice reads the menu and closes it. No row was selected in the new file, so again
    // there are the versions, a separator and the way to the other file.
    QCOMPARE(back.shown.size(), 3);
    QVERIFY(back.shown.last().startsWith(QLatin1String("Open the ")));
    QCOMPARE(m_dialogs.errors, QStringList());
}

// The hint is expected when both simulators have a file of the same name and no argument chose
// between them. A dll.xml on the other side does not count for an exe.xml.
void tst_EntryList::otherSimulatorInHeader_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("files"); // launch files on drive C:
    QTest::addColumn<QString>("line"); // the tooltip's line after the paths

    const QString exe2020 = SimulatorCache + "exe.xml";
    const QString exe2024 = SimulatorCache2024 + "exe.xml";
    QTest::newRow("both")
        << false << QStringList() << QStringList { exe2020, exe2024 }
        << "The 2024 simulator's exe.xml is there too: \"Open the 2024 simulator's "
           "exe.xml\" in the tree's menu opens it.";
    QTest::newRow("both, German")
        << true << QStringList() << QStringList { exe2020, exe2024 }
        << "Die exe.xml des Simulators 2024 gibt es auch: „exe.xml des Simulators 2024 öffnen“ im "
           "Menü der Baumansicht öffnet sie.";
    QTest::newRow("both, -2020 named")
        << false << QStringList { "-2020" } << QStringList { exe2020, exe2024 } << "";
    QTest::newRow("only 2020") << false << QStringList() << QStringList { exe2020 } << "";
    QTest::newRow("2024 has only a dll.xml")
        << false << QStringList() << QStringList { exe2020, SimulatorCache2024 + "dll.xml" } << "";
}

// Without -2020 or -2024, the header's tooltip says that the other simulator's file is there too.
void tst_EntryList::otherSimulatorInHeader()
{
    QFETCH(bool, german);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, files);
    QFETCH(QString, line);

    // Created before the Run, so the form is built with the German texts in place, and destroyed
    // after it. Without german it stays empty and the texts are English.
    std::optional<GermanTexts> texts;
    if (german) {
        texts.emplace();
        QVERIFY(texts->loaded());
    }
    Prefix prefix;
    for (const QString &file : files)
        prefix.writeFile(file, fixture(QStringLiteral("three-addons.xml")));
    arguments.prepend(QStringLiteral("trelvane"));
    Run run(m_dialogs, startup::startOptionsFrom(arguments));
    const QStringList lines = run.label("Label1")->toolTip().split(u'\n');
    QCOMPARE(lines.first(), prefix.windowsPath(SimulatorCache + "exe.xml"));
    // An empty line means that no hint is expected. The last line is then a path, which does not
    // equal the empty text, so both sides are false.
    QCOMPARE(lines.last() == line, !line.isEmpty());
}

// The value is read without regard to letter case, so true counts like True. For False neither a
// sign nor a tooltip is expected.
void tst_EntryList::wholeListDisabled_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("toolTip"); // empty: no mark

    QTest::newRow("True") << false << QByteArray("True")
                          << "The whole list is disabled: the simulator starts none of these "
                             "add-ons.";
    QTest::newRow("true, German")
        << true << QByteArray("true")
        << "Die ganze Liste ist abgeschaltet: der Simulator startet keines dieser AddOns.";
    QTest::newRow("False") << false << QByteArray("False") << "";
}

// The document's own Disabled, when true, carries the warning sign and says why; the mark
// follows the check box.
void tst_EntryList::wholeListDisabled()
{
    QFETCH(bool, german);
    QFETCH(QByteArray, value);
    QFETCH(QString, toolTip);

    std::optional<GermanTexts> texts;
    if (german) {
        texts.emplace();
        QVERIFY(texts->loaded());
    }
    Prefix prefix;
    prefix.writeLaunchFile(listFile({ "<Name>A</Name>" }, value));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    const QModelIndex disabled = run.structure().index(2, 0);
    // Icons have no comparison of their own, so both are drawn at 16 by 16 and compared as images.
    const QImage warning
        = run.tree()->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16).toImage();
    // Asks the model anew at each call, so the same check serves before and after the switch.
    const auto marked = [&] {
        const QVariant icon = disabled.data(Qt::DecorationRole);
        return icon.isValid() && icon.value<QIcon>().pixmap(16, 16).toImage() == warning;
    };
    QCOMPARE(marked(), !toolTip.isEmpty());
    QCOMPARE(disabled.data(Qt::ToolTipRole).toString(), toolTip);
    // Another Disabled, of an entry, is no such mark.
    QVERIFY(!run.structure()
                 .index(0, 0, run.structure().index(4, 0))
                 .data(Qt::DecorationRole)
                 .isValid());

    // Switched with its check box, the mark follows.
    run.clickNode(2);
    // The click goes near the left edge, where the box itself is drawn, and not to the middle of a
    // widget that may be wider than its text.
    QTest::mouseClick(run.checkBox(), Qt::LeftButton, {}, QPoint(7, 8));
    run.clickNode(0);
    // The expectation is now reversed: True became False and lost its sign, False became True and
    // gained one.
    QCOMPARE(marked(), toolTip.isEmpty());
    QCOMPARE(disabled.data(Qt::ToolTipRole).toString().isEmpty(), !toolTip.isEmpty());
}

// Two conditions bring the message: SimConnect elements are there, and no add-on entry is. Each of
// the last two rows breaks one of them.
void tst_EntryList::simConnectSettings_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message"); // empty: none

    const QByteArray simConnect = "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\r\n"
                                  "<SimBase.Document Type=\"SimConnect\" version=\"1,0\">\r\n"
                                  "  <Descr>SimConnect Server Configuration</Descr>\r\n"
                                  "  <SimConnect.Comm>\r\n    <Protocol>IPv4</Protocol>\r\n"
                                  "    <Port>500</Port>\r\n  </SimConnect.Comm>\r\n"
                                  "</SimBase.Document>\r\n";
    QTest::newRow("SimConnect.xml as exe.xml")
        << false << simConnect
        << "%1 holds SimConnect settings and no add-on entries, as a SimConnect.xml saved under "
           "this name would. It is shown as it is.";
    QTest::newRow("German") << true << simConnect
                            << "%1 enthält SimConnect-Einstellungen und keine AddOn-Einträge, wie "
                               "eine unter diesem Namen gespeicherte SimConnect.xml. Sie wird "
                               "angezeigt, wie sie ist.";
    // With the type changed to Launch the message still comes, so it is the elements that decide
    // and not the document's type.
    QByteArray launchType = simConnect;
    launchType.replace("Type=\"SimConnect\"", "Type=\"Launch\"");
    QTest::newRow("its elements, any document type")
        << false << launchType
        << "%1 holds SimConnect settings and no add-on entries, as a SimConnect.xml saved under "
           "this name would. It is shown as it is.";
    QByteArray withEntry = simConnect;
    withEntry.replace("</SimBase.Document>",
        "  <Launch.Addon><Name>A</Name></Launch.Addon>\r\n</SimBase.Document>");
    QTest::newRow("with an entry") << false << withEntry << "";
    QTest::newRow("an empty launch list") << false << listFile({}) << "";
}

// A file of SimConnect settings opens with a box that says what it is, and is shown unchanged.
void tst_EntryList::simConnectSettings()
{
    QFETCH(bool, german);
    QFETCH(QByteArray, file);
    QFETCH(QString, message);

    std::optional<GermanTexts> texts;
    if (german) {
        texts.emplace();
        QVERIFY(texts->loaded());
    }
    Prefix prefix;
    prefix.writeLaunchFile(file);
    Run run(m_dialogs);
    const QString path = prefix.windowsPath(SimulatorCache + "exe.xml");
    // The message is already there once the Run is constructed, without the window being shown.
    // The %1 in the expected text is replaced by the path in its Windows form.
    QCOMPARE(
        m_dialogs.messages, message.isEmpty() ? QStringList() : QStringList { message.arg(path) });
    QCOMPARE(m_dialogs.errors, QStringList());
    if (!message.isEmpty())
        QCOMPARE(run.topLevel(), QStringList({ "Descr", "SimConnect.Comm" }));
}

// Text boxes handle undo and redo keys themselves, so the row with the focus left in the box
// checks that the window's step is the one taken.
void tst_EntryList::ctrlYRedoes_data()
{
    QTest::addColumn<bool>("inTextBox");
    QTest::newRow("the tree") << false;
    QTest::newRow("the text box") << true;
}

// Ctrl+Y redoes on every system, also while the text box has the focus.
void tst_EntryList::ctrlYRedoes()
{
    QFETCH(bool, inTextBox);

    Prefix prefix;
    // No launch file was written, and node 0 still reads Launch: the form has a list to edit in
    // that case too.
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    run.clickNode(0);
    QTest::mouseClick(run.edit(), Qt::LeftButton);
    QTest::keyClick(run.edit(), Qt::Key_End);
    QTest::keyClicks(run.edit(), QStringLiteral("X"));
    if (!inTextBox)
        run.tree()->setFocus();
    // The keys are spelled out, because the standard Redo sequence differs between systems and may
    // not be Ctrl+Y at all.
    press(run, QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(run.value(0), QStringLiteral("Launch"));
    press(run, QKeySequence(Qt::CTRL | Qt::Key_Y));
    QCOMPARE(run.value(0), QStringLiteral("LaunchX"));
    QCOMPARE(run.edit()->text(), QStringLiteral("LaunchX"));
    // An index of 1 shows that the step was redone on the stack and not made again as a second
    // one.
    QCOMPARE(undoStack(run).index(), 1);
}

// Two actions that change the tree and select a node while nothing was selected before.
enum class Step { Clear, NewAddOn };
Q_DECLARE_METATYPE(Step)

void tst_EntryList::editorsAfterUndoAndRedo_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QStringList>("afterUndo");
    QTest::addColumn<QStringList>("afterRedo");

    // Redoing a step selects its node again and brings that node's editors: the text box after
    // clearing, a button and a label after adding an entry.
    QTest::newRow("Clear Structure") << Step::Clear << QStringList() << QStringList { "Edit1" };
    QTest::newRow("New AddOn") << Step::NewAddOn << QStringList()
                               << QStringList { "Button2", "Label2" };
}

// After an undo or redo the editors are those of the node selected, or none: with nothing
// selected before the step, no text box is left to take typing that no node keeps.
void tst_EntryList::editorsAfterUndoAndRedo()
{
    QFETCH(Step, step);
    QFETCH(QStringList, afterUndo);
    QFETCH(QStringList, afterRedo);

    Prefix prefix;
    prefix.writeLaunchFile(fixture(QStringLiteral("three-addons.xml")));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    // The case under test needs an empty selection to return to, so a form that selects a row by
    // itself would make the rest meaningless.
    QVERIFY(!run.tree()->currentIndex().isValid());
    QTest::mouseClick(run.button(step == Step::Clear ? "Button5" : "Button1"), Qt::LeftButton);
    const QByteArray after = written(run.structure());
    press(run, QKeySequence::Undo);
    QVERIFY(!run.tree()->currentIndex().isValid());
    QCOMPARE(run.visibleEditors(), afterUndo);
    const QByteArray undone = written(run.structure());
    // Goes to whatever has the focus after the undo. The written file must not change by it.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
    QCOMPARE(written(run.structure()), undone);
    press(run, QKeySequence::Redo);
    QCOMPARE(written(run.structure()), after);
    QCOMPARE(run.visibleEditors(), afterRedo);
}

// Written out because the tests need the program's own Application class, and because the home
// folder has to be settled before that object exists.
int main(int argc, char *argv[])
{
#ifndef Q_OS_WIN
    // A home of its own: every test empties the history in the test's data folder.
    const QTemporaryDir home;
    // The folder is declared before the application, so it is removed after the application is
    // gone. If it cannot be made the run is aborted, since the tests delete data below the home
    // folder.
    if (!home.isValid() || !qputenv("HOME", QFile::encodeName(home.path())))
        qFatal("no temporary home: %s", qPrintable(home.errorString()));
#endif
    Application app(argc, argv);
    // Tests close their window. By default the last one closed would ask the application to quit,
    // and later tests in the same process still need its event loop.
    app.setQuitOnLastWindowClosed(false);
    // Switches QStandardPaths to its test locations. It has to come before the tests run, because
    // init deletes the history folder with everything in it.
    QStandardPaths::setTestModeEnabled(true);
    tst_EntryList test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_entrylist.moc"
