/*
 * Drives the real main window from end to end: a launch file is laid out on a made-up drive, the
 * window opens on it, mouse clicks and key presses act on it, and the tests then compare the
 * editors, the node values and the bytes on disk. Most tests build a Prefix (the drive) first and
 * a Run (the window) second, because the window reads its launch file while it is created. Dialogs
 * do not open on screen in most tests: m_dialogs hands out prepared answers and file names and
 * records what would have been shown, so answers must be queued before the click or close that
 * asks for them. Nodes are addressed by their number in pre-order, parents before children,
 * counting from 0.
 */
#include "addonentries.h"
#include "filehistory.h"
#include "form1harness.h"
#include "launchfile.h"
#include "launchfilelock.h"
#include "launchfilewriter.h"

#include <QAccessible>
#include <QAction>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QUndoStack>

#include <algorithm>
#include <chrono>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// Qt Test runs the private slots as tests in the order of declaration, and a slot whose name ends
// in _data fills the table for the slot of the same name without that ending. Those two names and
// the column names given to addColumn and QFETCH are matched as text at run time, so a renamed
// column shows up only when the test runs.
class tst_Form1 : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot by its name before every row of every test, and cleanupTestCase()
    // once after the last one. Renaming either would turn it into an ordinary test.
    void init();
    void cleanupTestCase();

    void controlPlaces_data();
    void controlPlaces();
    void resizingMovesNothing();
    void tabOrder();
    void treeSettings();
    void texts_data();
    void texts();
    void germanStandardButtons_data();
    void germanStandardButtons();
    void germanFileDialog();
    void fontInPoints();
    void captionsFit_data();
    void captionsFit();
    void logo();
    void accessibleTexts_data();
    void accessibleTexts();
    void everyControlDescribed();
    void logoIsAnAccessibleLink();
    void helpKeyOpensWebPage();
    void addonRowToolTip_data();
    void addonRowToolTip();

    void entryMarks_data();
    void entryMarks();
    void marksFollowChanges_data();
    void marksFollowChanges();
    void marksFollowFilesWhenWindowActivated();

    void firstLoad_data();
    void firstLoad();
    void simulatorOnScreen_data();
    void simulatorOnScreen();
    void recoveredMessageInBothLanguages_data();
    void recoveredMessageInBothLanguages();
    void undoStartsFromTheRecoveredStructure();
    void nothingSelectedAtStart();
    void highlightOnlyWithFocus();
    void ctrlClickKeepsSelection();

    void editorForNode_data();
    void editorForNode();
    void typingStoresAtOnce();
    void selectingKeepsValue_data();
    void selectingKeepsValue();
    void checkBoxStoresIntoNodeOfEntry();
    void checkBoxRewritesValue_data();
    void checkBoxRewritesValue();
    void newSelectionStoresFocusedBoxFirst();

    void newAddOnTwice_data();
    void newAddOnTwice();
    void deleteAddOn_data();
    void deleteAddOn();
    void browse_data();
    void browse();
    void browseFilterNextTime_data();
    void browseFilterNextTime();
    void browseOpensInCompanionFolder();
    void browseStartFolder_data();
    void browseStartFolder();
    void typedPathStaysAsTyped();
    void clearStructure_data();
    void clearStructure();
    void undoRedo_data();
    void undoRedo();
    void undoKeys_data();
    void undoKeys();
    void selectingIsNoStep();
    void editorsFollowTheModel_data();
    void editorsFollowTheModel();
    void removedSelectionSelectsNoNeighbour_data();
    void removedSelectionSelectsNoNeighbour();

    void closeQuestion_data();
    void closeQuestion();
    void boxAfterSaveHoldsNoLock();
    void failedSaveKeepsWindowOpen();
    void saveWaitsForTheConsoleProgramsLock();
    void everyCloseAsksAgainAfterAFailedSave_data();
    void everyCloseAsksAgainAfterAFailedSave();
    void clearedListKeptInHistory();
    void backupFailureShownAndFileStillRead();
    void yesKeepsUnreadableFileBeforeReplacingIt_data();
    void yesKeepsUnreadableFileBeforeReplacingIt();
    void yesKeepsAnotherProgramsVersionAndSaysWhere();
    void yesAppliesTheWindowsChangesToAnotherProgramsVersion_data();
    void yesAppliesTheWindowsChangesToAnotherProgramsVersion();
    void failedSaveReasonInGerman();
    void titleBarCloseStoresCheckBoxFirst();
    void realCloseQuestion_data();
    void realCloseQuestion();
    void logOffAnswerHoldsForThatLogOffOnly_data();
    void logOffAnswerHoldsForThatLogOffOnly();
    void logOffCancelledByTheUser();

    void errorInEventHandling_data();
    void errorInEventHandling();
    void errorInFormCreate();

private:
    // Shared by all tests and handed by reference to each Run. Queued answers and files go in;
    // messages, errors, questions and openDialogs come out. The two callbacks whileFileDialogOpen
    // and whileError run while a dialog counts as open.
    ScriptedDialogs m_dialogs;
};

// Runs before each data row, so no row sees the history, the queued answers or the recorded boxes
// of the one before. A test that counts history versions, such as clearedListKeptInHistory(),
// depends on starting from none.
void tst_Form1::init()
{
    // Saves keep the replaced versions in the program's data folder: the test's own, emptied.
    QDir(FileHistory::standardRoot()).removeRecursively();
    // Assigning a fresh object in place also drops callbacks left by a test that ended early.
    // Those lambdas hold references to that test's local variables and must not run later. The
    // address stays the same, so a pointer to m_dialogs stays good.
    m_dialogs = ScriptedDialogs();
    static_cast<Application *>(QCoreApplication::instance())->setDialogs(&m_dialogs);
}

// init() empties the history only before a test, so what the last test saved is removed here.
void tst_Form1::cleanupTestCase()
{
    QDir(FileHistory::standardRoot()).removeRecursively();
}

// The places are in the window's coordinates. The visible column is the state just after opening,
// when no node is selected and the editors are hidden. Edit1 and CheckBox1 overlap (rows 66 to 86
// and 68 to 84), so the window may show only one of them at a time.
void tst_Form1::controlPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("visible");

    QTest::newRow("Label3") << "Label3" << QRect(0, 5, 369, 13) << true;
    QTest::newRow("Label1") << "Label1" << QRect(0, 24, 457, 13) << true;
    QTest::newRow("Image1") << "Image1" << QRect(448, 16, 73, 33) << true;
    QTest::newRow("tree") << "tree" << QRect(0, 43, 217, 208) << true;
    QTest::newRow("Edit1") << "Edit1" << QRect(223, 66, 259, 21) << false;
    QTest::newRow("CheckBox1") << "CheckBox1" << QRect(223, 68, 259, 17) << false;
    QTest::newRow("Button3") << "Button3" << QRect(488, 66, 33, 21) << false;
    QTest::newRow("Button2") << "Button2" << QRect(223, 187, 83, 25) << false;
    QTest::newRow("Label2") << "Label2" << QRect(312, 192, 113, 13) << false;
    QTest::newRow("Button1") << "Button1" << QRect(223, 218, 83, 25) << true;
    QTest::newRow("Button5") << "Button5" << QRect(431, 187, 90, 25) << true;
    QTest::newRow("Button4") << "Button4" << QRect(431, 218, 90, 25) << true;
}

// Each row opens a window of its own. The controls are found by object name, so the names in the
// table are part of what the test pins down, as are the window's own name and its size of 529 by
// 250.
void tst_Form1::controlPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(bool, visible);

    Prefix prefix;
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    QCOMPARE(run.form.objectName(), QStringLiteral("Form1"));
    QCOMPARE(run.form.size(), QSize(529, 250));
    auto *control = run.form.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->isVisible(), visible);
}

// The places are noted after the window has been shown, so whatever showing does to them is
// already done. The window then grows from 529 by 250 to 800 by 600, and every direct child must
// keep its rectangle.
void tst_Form1::resizingMovesNothing()
{
    Prefix prefix;
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    QHash<QWidget *, QRect> before;
    for (QWidget *child : run.form.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        before.insert(child, child->geometry());
    run.form.resize(800, 600);
    // The window system may apply the new size later, so this waits. Comparing the children before
    // the resize had arrived would pass without testing anything.
    QTRY_COMPARE(run.form.size(), QSize(800, 600));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(it.key()->geometry(), it.value());
}

// Follows the focus chain, which is a ring, from the tree until it comes back to the tree. Hidden
// widgets stay in the chain, which is why the editors are listed although no node is selected.
void tst_Form1::tabOrder()
{
    Prefix prefix;
    Run run(m_dialogs);
    QStringList order;
    QWidget *widget = run.tree();
    do {
        // The check on the parent leaves out widgets inside the controls, such as a view's own
        // parts. Only controls that accept the Tab key and sit directly in the window count.
        if (widget->focusPolicy() & Qt::TabFocus && widget->parentWidget() == &run.form)
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != run.tree());
    QCOMPARE(order,
        QStringList({ "tree", "Edit1", "Button1", "Button2", "CheckBox1", "Button3", "Button4",
            "Button5" }));
    // With NoFocus a click on a label or on the logo leaves the focus where it was. That matters
    // for the check box, which stores its state when it loses the focus.
    for (const char *name : { "Label1", "Label2", "Label3", "Image1" })
        QCOMPARE(run.control<QWidget>(name)->focusPolicy(), Qt::NoFocus);

    // The tree is first in keyboard order and so has the focus when the window opens.
    QVERIFY(run.showActive());
    QCOMPARE(QApplication::focusWidget(), run.tree());
}

// Pins the view settings the other tests build on: with single selection one node decides which
// editor is shown, and without edit triggers a value cannot be changed in the tree itself.
void tst_Form1::treeSettings()
{
    Prefix prefix;
    Run run(m_dialogs);
    QTreeView *tree = run.tree();
    QVERIFY(tree->isHeaderHidden());
    QVERIFY(tree->rootIsDecorated());
    QCOMPARE(tree->indentation(), 19);
    QCOMPARE(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(tree->dragDropMode(), QAbstractItemView::NoDragDrop);
    QCOMPARE(tree->selectionMode(), QAbstractItemView::SingleSelection);
    // No button may be the default or become it by itself. In a QDialog such a button would answer
    // the Return key pressed in another control, so Return in the text box could add or delete an
    // entry.
    for (QPushButton *button :
        run.form.findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
}

// The control column holds an object name and the property column the Qt property read from that
// object, so captions, tooltips and window titles share one test. An empty start option means
// exe.xml, -d means dll.xml.
void tst_Form1::texts_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("startOption");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("expected");

    const QString exe;
    const QString dll = QStringLiteral("-d");
    QTest::newRow("exe caption") << false << exe << "Form1" << QByteArray("windowTitle")
                                 << "FS2020 Trelvane (exe.xml)";
    QTest::newRow("dll caption") << false << dll << "Form1" << QByteArray("windowTitle")
                                 << "FS2020 Trelvane (dll.xml)";
    QTest::newRow("dll caption, German")
        << true << dll << "Form1" << QByteArray("windowTitle") << "FS2020 Trelvane (dll.xml)";

    // Each line of this table becomes four test rows, text and tooltip in both languages, so the
    // six controls give 24 rows. The "->" caption is the same in both languages on purpose of the
    // table: only its tooltip is translated.
    const struct
    {
        const char *control;
        const char *english;
        const char *englishTip;
        const char *german;
        const char *germanTip;
    } rows[] = {
        { "Button1", "New AddOn", "Adds entries for a new addon", "Neues AddOn",
            "Ergänzt die Einträge für ein neues AddOn" },
        { "Button2", "Del AddOn", "Removes entries of the specified addon", "Lösche AddOn",
            "Entfernt die Einträge des nebenstehenden AddOns" },
        { "Button3", "->", "Opens a window to search the addon", "->",
            "Öffnet ein Fenster zum Suchen des AddOns" },
        { "Button4", "Exit", "Closes the program with a request for saving the structure", "Ende",
            "Beendet das Programm mit der Abfrage zum Speichern der Struktur" },
        { "Button5", "Clear Structure", "Clears the structure and defines a new", "Lösche Struktur",
            "Löscht die Struktur und legt eine neue an" },
        { "Label3", "Hint for making changes in dll.xml",
            "Create a new link.\nAdd the start option -d in the properties of the link at the end "
            "of the command line",
            "Hinweis zum Ändern der dll.xml",
            "Erzeugen Sie eine neue Verknüpfung.\nErgänzen Sie in den Eigenschaften die "
            "Startoption -d am Ende der Befehlszeile" },
    };
    for (const auto &row : rows) {
        QTest::addRow("%s, English", row.control)
            << false << exe << row.control << QByteArray("text") << QString::fromUtf8(row.english);
        QTest::addRow("%s tooltip, English", row.control)
            << false << exe << row.control << QByteArray("toolTip")
            << QString::fromUtf8(row.englishTip);
        QTest::addRow("%s, German", row.control)
            << true << exe << row.control << QByteArray("text") << QString::fromUtf8(row.german);
        QTest::addRow("%s tooltip, German", row.control)
            << true << exe << row.control << QByteArray("toolTip")
            << QString::fromUtf8(row.germanTip);
    }
    // texts() writes no launch file, so the header always reports a missing one here. The file
    // name inside the sentence follows the start option.
    QTest::newRow("header, missing file, German")
        << true << exe << "Label1" << QByteArray("text")
        << "Datei exe.xml wurde nicht gefunden oder ist leer, neue Struktur wurde erzeugt!";
    QTest::newRow("header, missing file, English")
        << false << exe << "Label1" << QByteArray("text")
        << "File exe.xml not found or empty, new structure is created!";
    QTest::newRow("header, missing dll.xml, German")
        << true << dll << "Label1" << QByteArray("text")
        << "Datei dll.xml wurde nicht gefunden oder ist leer, neue Struktur wurde erzeugt!";
}

void tst_Form1::texts()
{
    QFETCH(bool, german);
    QFETCH(QString, startOption);
    QFETCH(QString, control);
    QFETCH(QByteArray, property);
    QFETCH(QString, expected);

    // Declared before the window so that the German texts are in place while the window is built,
    // and still there when the window is destroyed, since local objects go in reverse order. In an
    // English row the optional stays empty and nothing is installed.
    std::optional<GermanTexts> texts;
    if (german) {
        texts.emplace();
        QVERIFY(texts->loaded());
    }
    Prefix prefix;
    Run run(m_dialogs, startOption);
    // findChild() searches only below the object it is called on, so the window itself has to be
    // picked by name first.
    QObject *object
        = control == QLatin1String("Form1") ? &run.form : run.form.findChild<QObject *>(control);
    QVERIFY(object);
    QCOMPARE(object->property(property.constData()).toString(), expected);
}

// Qt's German texts come from qt6-translations-l10n (set up by scripts/setup-debian.sh); the
// Windows package ships them in a "translations" folder beside the program.
#ifdef Q_OS_WIN
#define REQUIRE_QT_GERMAN(texts)                                                                   \
    if (!(texts).qtLoaded())                                                                       \
    QSKIP("qtbase_de.qm is not installed beside this test program")
#else
// A macro and not a function, because QVERIFY2 and QSKIP work by returning from the function they
// stand in. Inside a helper they would leave only the helper, and the test would go on without
// Qt's German texts. On Windows a missing file skips the test, elsewhere it fails it.
#define REQUIRE_QT_GERMAN(texts)                                                                   \
    QVERIFY2((texts).qtLoaded(), "qtbase_de.qm not found: install qt6-translations-l10n")
#endif

// The ampersand comes before the letter that serves as access key. realCloseQuestion() relies on
// the J of "&Ja" and the N of "&Nein".
void tst_Form1::germanStandardButtons_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("button");
    QTest::addColumn<QString>("german");

    QTest::newRow("OK") << QMessageBox::Ok << "OK";
    QTest::newRow("Cancel") << QMessageBox::Cancel << "Abbrechen";
    QTest::newRow("Yes") << QMessageBox::Yes << "&Ja";
    QTest::newRow("No") << QMessageBox::No << "&Nein";
    QTest::newRow("Open") << QMessageBox::Open << QString::fromUtf8("Öffnen");
    QTest::newRow("Close") << QMessageBox::Close << QString::fromUtf8("Schließen");
}

// The box is never shown: the button gets its text when the box is created, which is why
// GermanTexts has to be there before it.
void tst_Form1::germanStandardButtons()
{
    QFETCH(QMessageBox::StandardButton, button);
    QFETCH(QString, german);

    GermanTexts texts;
    REQUIRE_QT_GERMAN(texts);
    QMessageBox box(
        QMessageBox::Critical, QString::fromLatin1(applicationTitle), QString(), button);
    QCOMPARE(box.button(button)->text(), german);
}

// Checks Qt's own words in the file dialog, not the program's. The dialog is inspected while it
// counts as open, through the callback, because it is gone once the click returns.
void tst_Form1::germanFileDialog()
{
    GermanTexts texts;
    REQUIRE_QT_GERMAN(texts);
    Prefix prefix;
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    QTest::mouseClick(run.button("Button1"), Qt::LeftButton);
    // A new window without a launch file has the nodes 0 to 3 (Descr, Filename, Disabled,
    // Launch.ManualLoad). New AddOn appends an entry as node 4 with Disabled 5, ManualLoad 6, Name
    // 7 and Path 8. Other tests use the same numbers.
    run.clickNode(8); // the new entry's "Path"
    QVERIFY(run.button("Button3")->isVisible());

    QStringList shown;
    // The labels and the button box are looked up by the object names Qt gives them in its own
    // dialog. A child that is not found adds nothing to the list, and the comparison at the end
    // then fails with the shorter list.
    m_dialogs.whileFileDialogOpen = [&shown](QFileDialog &dialog) {
        for (const char *name : { "lookInLabel", "fileNameLabel", "fileTypeLabel" }) {
            if (auto *label = dialog.findChild<QLabel *>(QString::fromLatin1(name)))
                shown << label->text();
        }
        if (auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))) {
            for (QAbstractButton *button : box->buttons())
                shown << button->text();
        }
    };
    // An empty file name stands for a cancelled dialog, so the entry keeps its values.
    m_dialogs.files << QString();
    QTest::mouseClick(run.button("Button3"), Qt::LeftButton);
    QCOMPARE(shown,
        QStringList({ "Suchen in:", "Datei&name:", "Dateien des Typs:",
            QString::fromUtf8("&Öffnen"), "Abbrechen" }));
}

// The families the window asks for; on Linux, Liberation Sans (fonts-liberation) is the one
// installed by the set-up.
bool windowFontInstalled(const QWidget &window, QString *found)
{
    // QFontInfo describes the font the system really uses, while window.font() holds the
    // wished-for families. The wish came true only when the used family is one of them. The found
    // name is filled in either way, because callers put it into their skip message.
    const QFontInfo info(window.font());
    *found = info.family();
    return window.font().families().contains(info.family());
}

void tst_Form1::fontInPoints()
{
    Prefix prefix;
    Run run(m_dialogs);
    // Qt reports a pixel size of -1 for a font that was set in points. Points follow the screen's
    // resolution: 8 points at 96 dpi are 8 x 96 / 72 = 10.67, which rounds to the 11 pixels
    // expected below.
    QCOMPARE(run.form.font().pointSize(), 8);
    QCOMPARE(run.form.font().pixelSize(), -1); // not fixed in pixels
    QString family;
    if (!windowFontInstalled(run.form, &family))
        QSKIP(qPrintable(QStringLiteral("None of the window's fonts is installed (got %1): "
                                        "install fonts-liberation")
                             .arg(family)));
    // At 96 dpi, 8 points are the 11 pixels the window was designed for.
    if (run.form.logicalDpiY() == 96)
        QCOMPARE(QFontInfo(run.form.font()).pixelSize(), 11);
}

void tst_Form1::captionsFit_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("startOption");
    QTest::addColumn<QString>("control");

    for (const bool german : { false, true }) {
        const char *language = german ? "German" : "English";
        for (const char *control :
            { "Button1", "Button2", "Button3", "Button4", "Button5", "Label3", "Label1" })
            QTest::addRow("%s, %s", control, language) << german << QString() << control;
        QTest::addRow("Label1 in dll mode, %s", language) << german << "-d"
                                                          << "Label1";
        QTest::addRow("CheckBox1 with Launch.ManualLoad, %s", language)
            << german << QString() << "CheckBox1";
    }
}

// Each caption's text, in the window's font, lies inside the room its control gives text and
// runs under no other control.
void tst_Form1::captionsFit()
{
    QFETCH(bool, german);
    QFETCH(QString, startOption);
    QFETCH(QString, control);

    std::optional<GermanTexts> texts;
    if (german) {
        texts.emplace();
        QVERIFY(texts->loaded());
    }
    // No launch file is written, so Label1 shows its long sentence about the missing file, which
    // is the hard case for the header.
    Prefix prefix;
    Run run(m_dialogs, startOption);
    QVERIFY(run.showActive());
    QString family;
    if (!windowFontInstalled(run.form, &family))
        QSKIP(qPrintable(QStringLiteral("None of the window's fonts is installed (got %1): "
                                        "install fonts-liberation")
                             .arg(family)));
    // Done in every row, not only in the one for the check box: with this node selected the check
    // box is visible and so counts as a neighbour in the overlap check below. Button2 and Button3
    // are hidden then, but their size and caption can still be measured.
    run.clickNode(3); // Launch.ManualLoad: the check box with the longest caption
    QCOMPARE(run.checkBox()->text(), QStringLiteral("Launch.ManualLoad"));

    auto *widget = run.control<QWidget>(control.toLatin1().constData());
    QVERIFY(widget);
    QString text = widget->property("text").toString();
    QVERIFY(!text.isEmpty());
    text.remove(u'&'); // no caption has an access key, but an ampersand would not be drawn
    const QFontMetrics metrics(widget->font());
    const int textWidth = metrics.horizontalAdvance(text);

    // The room for text, in the control's own coordinates.
    QRect room = widget->rect();
    // A button loses part of its area to its frame and a check box to the box itself, so the style
    // is asked what is left for the text. The option must carry the caption and the widget's
    // state, as it does when the style paints the control. Labels keep their whole rectangle.
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    } else if (auto *box = qobject_cast<QCheckBox *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    }
    // Built before the checks so that all three failures below can show the same measurements,
    // with the font and size really used.
    const QString measured = QStringLiteral("%1: \"%2\" is %3 px wide, %4 px high in %5 %6 px; "
                                            "the control has room for %7 x %8")
                                 .arg(control, text)
                                 .arg(textWidth)
                                 .arg(metrics.height())
                                 .arg(QFontInfo(widget->font()).family())
                                 .arg(QFontInfo(widget->font()).pixelSize())
                                 .arg(room.width())
                                 .arg(room.height());
    QVERIFY2(textWidth <= room.width(), qPrintable(measured));
    QVERIFY2(metrics.ascent() + metrics.descent() <= room.height(), qPrintable(measured));

    // Where the text is drawn: labels from their left edge, buttons centred in their room.
    QRect drawn(QPoint(room.left(), room.top()), QSize(textWidth, room.height()));
    // Half of the unused width goes to the left of a button's text. A text 50 pixels wide in a
    // room 80 wide that begins at 4 is drawn from 4 + 15 = 19.
    if (qobject_cast<QPushButton *>(widget))
        drawn.moveLeft(room.left() + (room.width() - textWidth) / 2);
    // So far the rectangle is in the control's own coordinates. The neighbours' geometry() is in
    // those of the window, so it has to be moved before the two can be compared.
    drawn.translate(widget->pos());
    for (QWidget *other : run.form.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hidden controls are passed over, because some share their place with others: Edit1 lies
        // where the check box is shown.
        if (other == widget || !other->isVisible())
            continue;
        QVERIFY2(!drawn.intersects(other->geometry()),
            qPrintable(measured + QStringLiteral(", and runs under ") + other->objectName()));
    }
}

// The picture is 200 by 84 pixels and its label 73 by 33, so scaled contents are what makes the
// whole logo visible.
void tst_Form1::logo()
{
    Prefix prefix;
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    auto *image = run.label("Image1");
    QVERIFY(image->hasScaledContents());
    QCOMPARE(image->pixmap().size(), QSize(200, 84));
    QCOMPARE(image->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(image->toolTip(), QStringLiteral("Trelvane Tools\nhttps://example.org/trelvane"));
    QVERIFY(!run.form.windowIcon().isNull());

    UrlCatcher catcher;
    // Sends https addresses to the catcher, so the click opens no browser on the machine that runs
    // the tests. The handler is taken away again before the comparison: a failing QCOMPARE returns
    // at once and would leave Qt with a handler whose object is gone.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QTest::mouseClick(image, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(catcher.opened, QList<QUrl>({ QUrl(QStringLiteral("https://example.org/trelvane")) }));
}

// The name column is what a screen reader would read out. Inside an add-on entry the name of the
// add-on follows in brackets, so that the Path fields of several entries can be told apart. A
// top-level node has no such addition.
void tst_Form1::accessibleTexts_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("startOption");
    QTest::addColumn<int>("selected"); // absolute index in editors.xml, -1 for none
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");

    const QString exe;
    QTest::newRow("tree") << false << exe << -1 << "tree"
                          << "Structure of exe.xml";
    QTest::newRow("tree, dll mode") << false << "-d" << -1 << "tree"
                                    << "Structure of dll.xml";
    QTest::newRow("tree, German") << true << exe << -1 << "tree"
                                  << "Struktur der exe.xml";
    QTest::newRow("text box before any selection") << false << exe << -1 << "Edit1"
                                                   << "Value";
    QTest::newRow("text box, top-level node") << false << exe << 0 << "Edit1"
                                              << "Value of Descr";
    QTest::newRow("text box, an add-on's Path") << false << exe << 8 << "Edit1"
                                                << "Value of Path (Kestrow Panel Bridge)";
    QTest::newRow("text box, an add-on's Path, German") << true << exe << 8 << "Edit1"
                                                        << "Wert von Path (Kestrow Panel Bridge)";
    // Node 13 is the Path of the entry without a Name, so the brackets are left out altogether and
    // not shown empty.
    QTest::newRow("text box, an add-on without a name") << false << exe << 13 << "Edit1"
                                                        << "Value of Path";
    QTest::newRow("check box, top level") << false << exe << 3 << "CheckBox1"
                                          << "Launch.ManualLoad";
    QTest::newRow("check box, an add-on's Disabled") << false << exe << 5 << "CheckBox1"
                                                     << "Disabled (Kestrow Panel Bridge)";
    QTest::newRow("browse button") << false << exe << 8 << "Button3"
                                   << "Browse for the add-on's file";
    QTest::newRow("browse button, German") << true << exe << 8 << "Button3"
                                           << "Datei des AddOns suchen";
    QTest::newRow("delete button keeps its caption") << false << exe << 4 << "Button2"
                                                     << "Del AddOn";
    QTest::newRow("logo") << false << exe << -1 << "Image1"
                          << "Web page of Trelvane Tools";
}

void tst_Form1::accessibleTexts()
{
    QFETCH(bool, german);
    QFETCH(QString, startOption);
    QFETCH(int, selected);
    QFETCH(QString, control);
    QFETCH(QString, name);

    std::optional<GermanTexts> texts;
    if (german) {
        texts.emplace();
        QVERIFY(texts->loaded());
    }
    Prefix prefix;
    // The fixture is written under the name the start option asks for. Under the other name the
    // window would not find it and would show the default nodes, and the node numbers in the table
    // would no longer fit.
    prefix.writeLaunchFile(fixture(QStringLiteral("editors.xml")),
        startOption.isEmpty() ? QStringLiteral("exe.xml") : QStringLiteral("dll.xml"));
    Run run(m_dialogs, startOption);
    QVERIFY(run.showActive());
    if (selected >= 0)
        run.clickNode(selected);
    auto *widget = run.control<QWidget>(control.toLatin1().constData());
    QVERIFY(widget);
    // The interface belongs to Qt's accessibility cache, so it is not deleted here. It reads the
    // widget's present state whenever it is asked.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

// Every control has a name and a description for assistive technology; the visible texts are
// those of the texts() table.
void tst_Form1::everyControlDescribed()
{
    // Hidden controls are checked too, since findChildren() does not look at visibility. A control
    // added to the window without a description therefore fails here at once.
    Prefix prefix;
    prefix.writeLaunchFile(fixture(QStringLiteral("editors.xml")));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    run.clickNode(8); // a Path: text box and browse button
    for (QWidget *control :
        run.form.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (control->objectName() == QLatin1String("Label2"))
            continue; // shows an add-on's name, which is its accessible name; empty here
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY(accessible);
        QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), qPrintable(control->objectName()));
        QVERIFY2(!accessible->text(QAccessible::Description).isEmpty(),
            qPrintable(control->objectName()));
    }
    QAccessibleInterface *button3 = QAccessible::queryAccessibleInterface(run.button("Button3"));
    QCOMPARE(button3->text(QAccessible::Description),
        QStringLiteral("Opens a window to search the addon"));
    QCOMPARE(run.button("Button3")->text(), QStringLiteral("->"));

    // The same interface is asked twice with another node selected in between, so the description
    // must follow the selection. Node 4 has a Name and is named in the text, node 11 has none and
    // falls back to the general tooltip.
    run.clickNode(4); // the add-on entry: the delete button names the add-on
    QAccessibleInterface *button2 = QAccessible::queryAccessibleInterface(run.button("Button2"));
    QCOMPARE(button2->text(QAccessible::Description),
        QStringLiteral("Removes the entries of the add-on Kestrow Panel Bridge"));
    run.clickNode(11); // an entry without a name: the tooltip describes the button
    QCOMPARE(button2->text(QAccessible::Description),
        QStringLiteral("Removes entries of the specified addon"));
}

// For assistive technology the picture must be a link that can be pressed, not just an image with
// a mouse handler. The press goes through the action interface without any mouse event, and it has
// to open the same page as a click.
void tst_Form1::logoIsAnAccessibleLink()
{
    Prefix prefix;
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    QAccessibleInterface *logo = QAccessible::queryAccessibleInterface(run.label("Image1"));
    QVERIFY(logo);
    QCOMPARE(logo->role(), QAccessible::Link);
    QCOMPARE(logo->text(QAccessible::Description),
        QStringLiteral("Opens https://example.org/trelvane in the web browser. F1 opens it too."));
    QAccessibleActionInterface *actions = logo->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList { QAccessibleActionInterface::pressAction() });

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    actions->doAction(QAccessibleActionInterface::pressAction());
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(catcher.opened, QList<QUrl>({ QUrl(QStringLiteral("https://example.org/trelvane")) }));
}

// The key goes to the tree, which has the focus at start, so this shows that help does not depend
// on the focus being on the logo.
void tst_Form1::helpKeyOpensWebPage()
{
    Prefix prefix;
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    QCOMPARE(QApplication::focusWidget(), run.tree());

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QTest::keySequence(run.tree(), QKeySequence::HelpContents);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(catcher.opened, QList<QUrl>({ QUrl(QStringLiteral("https://example.org/trelvane")) }));
}

// The nodes are those of editors.xml: 4 is an entry with a Name, 11 one without, and 8 is a
// setting inside an entry and has no tooltip. A line for the Name appears only if there is one,
// and the state is mentioned only for a disabled entry.
void tst_Form1::addonRowToolTip_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<int>("node");
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("enabled entry") << false << 4
                                   << "Name: Kestrow Panel Bridge\n"
                                      "Path: C:\\Addons\\Kestrow\\PanelBridge.exe";
    QTest::newRow("disabled entry without a name")
        << false << 11 << "Path: C:\\Tools\\Nameless.exe\ndisabled";
    QTest::newRow("disabled entry without a name, German")
        << true << 11 << "Pfad: C:\\Tools\\Nameless.exe\ndeaktiviert";
    QTest::newRow("not an entry") << false << 8 << QString();
}

// The window is never shown here. The tooltip comes from the model, so it can be read without the
// view.
void tst_Form1::addonRowToolTip()
{
    QFETCH(bool, german);
    QFETCH(int, node);
    QFETCH(QString, toolTip);

    std::optional<GermanTexts> texts;
    if (german) {
        texts.emplace();
        QVERIFY(texts->loaded());
    }
    Prefix prefix;
    prefix.writeLaunchFile(fixture(QStringLiteral("editors.xml")));
    Run run(m_dialogs);
    QCOMPARE(run.node(node).data(Qt::ToolTipRole).toString(), toolTip);
}

// A launch file of add-on entries, each a Disabled, Name and Path (none when the path is null).
QByteArray entriesFile(const QList<QStringList> &entries)
{
    // The four settings before the entries put the first entry at top-level row 4. Each entry
    // needs at least the Disabled and the Name; a third text becomes the Path. The texts go in
    // unescaped, so they must not contain characters that mean something in XML.
    QByteArray xml = "<SimBase.Document Type=\"Launch\" version=\"1,0\">\r\n"
                     "  <Descr>Launch</Descr>\r\n  <Filename>exe.xml</Filename>\r\n"
                     "  <Disabled>False</Disabled>\r\n"
                     "  <Launch.ManualLoad>False</Launch.ManualLoad>\r\n";
    for (const QStringList &entry : entries) {
        xml += "  <Launch.Addon>\r\n    <Disabled>" + entry.at(0).toUtf8() + "</Disabled>\r\n"
            + "    <Name>" + entry.at(1).toUtf8() + "</Name>\r\n";
        if (entry.size() > 2)
            xml += "    <Path>" + entry.at(2).toUtf8() + "</Path>\r\n";
        xml += "  </Launch.Addon>\r\n";
    }
    return xml + "</SimBase.Document>\r\n";
}

// The same Windows path as Windows reads it, in capitals and with forward slashes.
QString otherSpelling(const QString &windowsPath)
{
    // For example, C:\Addons\a.exe becomes C:/ADDONS/A.EXE, which Windows takes for the same file.
    return windowsPath.toUpper().replace(u'\\', u'/');
}

// The marks column has the form "name:marks", with several marks joined by a plus sign. The rows
// match the nine entries written in entryMarks(), at the top-level rows 4 to 12. The state True
// counts in any spelling of case.
void tst_Form1::entryMarks_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<int>("row"); // the entry's top-level row
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QStringList>("lines"); // of the tooltip after Name and Path

    QTest::newRow("enabled, file there") << false << 4 << "A:" << QStringList();
    QTest::newRow("disabled True") << false << 5 << "B:grey" << QStringList { "disabled" };
    QTest::newRow("disabled true") << false << 6 << "C:grey" << QStringList { "disabled" };
    QTest::newRow("disabled TRUE") << false << 7 << "D:grey" << QStringList { "disabled" };
    QTest::newRow("file missing") << false << 8 << "Gone:missing"
                                  << QStringList { "File not found" };
    QTest::newRow("file missing, German")
        << true << 8 << "Gone:missing" << QStringList { "Datei nicht gefunden" };
    QTest::newRow("network path: not looked up") << false << 9 << "Share:" << QStringList();
    QTest::newRow("listed twice, other case and slashes")
        << false << 10 << "A:twice" << QStringList { "Also listed above: started twice" };
    QTest::newRow("listed twice, German")
        << true << 10 << "A:twice"
        << QStringList { "Schon weiter oben eingetragen: wird zweimal gestartet" };
    QTest::newRow("without Path") << false << 11 << "Bare:" << QStringList();
    // Entry 12 has the path of entry 8 in small letters. The file is missing for both, but only
    // the later one is marked as listed twice, so the first listing keeps "Gone:missing".
    QTest::newRow("disabled, missing and listed twice: one icon")
        << false << 12 << "Gone:grey+missing"
        << QStringList { "disabled", "File not found", "Also listed above: started twice" };
}

// Every entry's row shows at a glance what its tooltip says, and the tooltip's lines are the
// row's accessible description.
void tst_Form1::entryMarks()
{
    QFETCH(bool, german);
    QFETCH(int, row);
    QFETCH(QString, marks);
    QFETCH(QStringList, lines);

    std::optional<GermanTexts> texts;
    if (german) {
        texts.emplace();
        QVERIFY(texts->loaded());
    }
    // Four small files are created and the fifth path is left without one, so that the only "File
    // not found" marks come from that path. The content "MZ" does not matter to this test.
    Prefix prefix;
    QStringList there;
    for (const char *name : { "a.exe", "b.exe", "c.exe", "d.exe" }) {
        const QString relative = QStringLiteral("Addons/") + QLatin1String(name);
        prefix.writeFile(relative, "MZ");
        there << prefix.windowsPath(relative);
    }
    const QString gone = prefix.windowsPath(QStringLiteral("Addons/gone.exe"));
    prefix.writeLaunchFile(entriesFile({
        { "False", "A", there.at(0) },
        { "True", "B", there.at(1) },
        { "true", "C", there.at(2) },
        { "TRUE", "D", there.at(3) },
        { "False", "Gone", gone },
        { "False", "Share", "\\\\server\\share\\Tools\\tool.exe" },
        { "False", "A", otherSpelling(there.at(0)) },
        { "False", "Bare" },
        { "True", "Gone", gone.toLower() },
    }));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    AddonStructure &s = run.structure();
    // Four settings and nine entries. Checked first, because every row number below counts on it.
    QCOMPARE(s.rowCount(), 13);

    // Answers come from another thread; the missing file's comes after every one asked before.
    marksShown(run.tree());
    QTRY_VERIFY(s.data(s.index(8, 0), Qt::DecorationRole).isValid());
    const QModelIndex entry = s.index(row, 0);
    // The list of marks has entries only, so the entry at top-level row 4 is the first in it, at
    // 0.
    QCOMPARE(marksShown(run.tree()).at(row - 4), marks);

    QStringList expected { QStringLiteral("Name: ") + entryName(s, entry) };
    // The expected tooltip is put together from the entry's own values, so the spelling of the
    // path must be shown as it stands in the file, also for the entry with capitals and forward
    // slashes. An entry without a Path gets no line for it.
    for (int child = 0; child < s.rowCount(entry); ++child) {
        if (s.label(s.index(child, 0, entry)) == QLatin1String("Path"))
            expected << (german ? "Pfad: " : "Path: ") + s.value(s.index(child, 0, entry));
    }
    expected << lines;
    QCOMPARE(entry.data(Qt::ToolTipRole).toString(), expected.join(u'\n'));

    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(run.tree());
    QVERIFY(tree && tree->tableInterface());
    // Qt's accessible table for a tree counts the rows the tree shows. This is the same as the
    // top-level row only as long as no entry is expanded.
    QAccessibleInterface *cell = tree->tableInterface()->cellAt(row, 0);
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Description), expected.join(u'\n'));

    // The grey is the palette's disabled text, which differs from the text of enabled rows.
    QVERIFY(run.tree()->palette().color(QPalette::Disabled, QPalette::Text)
        != run.tree()->palette().color(QPalette::Active, QPalette::Text));
}

// The ways to change an entry through the window, each turned into clicks or keys by the switch in
// marksFollowChanges(). A new value needs a case there and a row in the table below.
enum class MarkAction { TypePath, UntickDisabled, Browse, NewAddOn, DelAddOn, Clear };
Q_DECLARE_METATYPE(MarkAction)

void tst_Form1::marksFollowChanges_data()
{
    QTest::addColumn<MarkAction>("action");
    QTest::addColumn<QStringList>("after");

    // Before: A enabled; B disabled; C disabled with A's Path in other spelling.
    QTest::newRow("typing a Path")
        << MarkAction::TypePath << QStringList { "A:", "B:grey", "C:grey+missing" };
    // Unticking takes away C's grey. The file it points to is still A's, so the mark for the
    // second listing stays.
    QTest::newRow("the check box")
        << MarkAction::UntickDisabled << QStringList { "A:", "B:grey", "C:twice" };
    // Choosing a file replaces the Path, enables the entry and names it after the file. The chosen
    // file exists and is listed once, so C loses both of its marks. Its name remains C, because
    // the file is called C.exe.
    QTest::newRow("Browse") << MarkAction::Browse << QStringList { "A:", "B:grey", "C:" };
    QTest::newRow("New AddOn") << MarkAction::NewAddOn
                               << QStringList { "A:", "B:grey", "C:grey+twice", "AddOn:grey" };
    // C did not change itself here: with A gone, its path is listed only once. The marks of one
    // entry can thus depend on another entry being removed.
    QTest::newRow("Del AddOn") << MarkAction::DelAddOn << QStringList { "B:grey", "C:grey" };
    QTest::newRow("Clear Structure") << MarkAction::Clear << QStringList();
}

// The marks follow every change at once, and undo and redo, each entry told through a report of
// its own row.
void tst_Form1::marksFollowChanges()
{
    // Runs one action, then undo, then redo, and compares the marks after each. It also looks at
    // how the model announced the change: a view keeps its state best when only the rows concerned
    // are reported.
    QFETCH(MarkAction, action);
    QFETCH(QStringList, after);

    Prefix prefix;
    const QString a = prefix.windowsPath(QStringLiteral("Addons/a.exe"));
    prefix.writeFile(QStringLiteral("Addons/a.exe"), "MZ");
    prefix.writeFile(QStringLiteral("Addons/b.exe"), "MZ");
    prefix.writeFile(QStringLiteral("Other/C.exe"), "MZ");
    prefix.writeLaunchFile(entriesFile({
        { "False", "A", a },
        { "True", "B", prefix.windowsPath(QStringLiteral("Addons/b.exe")) },
        { "True", "C", otherSpelling(a) },
    }));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    const QStringList before { "A:", "B:grey", "C:grey+twice" };
    // Waits until the answers about the files have arrived. The recorder is created only after
    // that, so it does not mix late answers with the changes caused by the action.
    QTRY_COMPARE(marksShown(run.tree()), before);

    // Nodes: A 4 (Disabled 5, Name 6, Path 7), B 8, C 12 (Disabled 13, Name 14, Path 15).
    ChangeRecorder recorder(run.structure());
    switch (action) {
    case MarkAction::TypePath:
        // Every key is stored at once, so the path passes through many unfinished values on the
        // way. Only the finished path matters, and since its file was never looked up before, this
        // is the one action that has to wait for the disk.
        run.clickNode(15);
        run.edit()->selectAll();
        QTest::keyClicks(run.edit(), prefix.windowsPath(QStringLiteral("Nowhere/c.exe")));
        break;
    case MarkAction::UntickDisabled:
        run.clickNode(13);
        // The point lies on the little box at the left edge of the control. The click gives the
        // check box the focus, and it is the loss of that focus at the next click that stores the
        // value.
        QTest::mouseClick(run.checkBox(), Qt::LeftButton, {}, QPoint(7, 8));
        run.clickNode(12); // leaving the box stores "False"
        break;
    case MarkAction::Browse:
        run.clickNode(15);
        m_dialogs.files << prefix.drivePath(QStringLiteral("Other/C.exe"));
        QTest::mouseClick(run.button("Button3"), Qt::LeftButton);
        break;
    case MarkAction::NewAddOn:
        QTest::mouseClick(run.button("Button1"), Qt::LeftButton);
        break;
    case MarkAction::DelAddOn:
        run.clickNode(4);
        QTest::mouseClick(run.button("Button2"), Qt::LeftButton);
        break;
    case MarkAction::Clear:
        QTest::mouseClick(run.button("Button5"), Qt::LeftButton);
        break;
    }
    // No answer from the disk is needed for what was known before.
    if (action != MarkAction::TypePath)
        QCOMPARE(marksShown(run.tree()), after);
    // Repeated with waiting for every action, so answers that are still on their way have the
    // chance to change a mark wrongly, and TypePath gets the time for its first look at the disk.
    QTRY_COMPARE(marksShown(run.tree()), after);

    // Each entry that kept its place and changed its marks was reported alone.
    const auto checkReported = [&](const QStringList &from, const QStringList &to) {
        QVERIFY2(!recorder.rows.contains(QStringLiteral("<range>")),
            qPrintable(recorder.rows.join(u',')));
        // A reset tells the view to read everything again, so no single row needs to be reported.
        if (recorder.rows.contains(QStringLiteral("<reset>")))
            return;
        // An entry is found in both lists by the part before the colon. For the check box, C goes
        // from "C:grey+twice" to "C:twice", so a report for C must be there; A and B stay the same
        // and need none. Entries that were added or removed have no partner and are passed over.
        for (const QString &marks : to) {
            const QString name = marks.section(u':', 0, 0);
            const auto old = std::find_if(from.cbegin(), from.cend(),
                [&](const QString &m) { return m.section(u':', 0, 0) == name; });
            if (old != from.cend() && *old != marks)
                QVERIFY2(recorder.rows.contains(name), qPrintable(recorder.rows.join(u',')));
        }
    };
    checkReported(before, after);
    // A failing QVERIFY2 inside the lambda returns from the lambda only. Without this question the
    // test would go on after a failure.
    if (QTest::currentTestFailed())
        return;

    auto *undo = run.form.findChild<QAction *>(QStringLiteral("undoAction"));
    auto *redo = run.form.findChild<QAction *>(QStringLiteral("redoAction"));
    // Emptied before each step, so that a report from the action cannot stand in for one that undo
    // should have made.
    recorder.rows.clear();
    undo->trigger();
    QTRY_COMPARE(marksShown(run.tree()), before);
    checkReported(after, before);
    if (QTest::currentTestFailed())
        return;
    recorder.rows.clear();
    redo->trigger();
    QTRY_COMPARE(marksShown(run.tree()), after);
    checkReported(before, after);
}

// A file that comes or goes while the user is in another window shows when the window is
// activated again.
void tst_Form1::marksFollowFilesWhenWindowActivated()
{
    // The file does not exist when the window opens, so the entry starts as missing, and the mark
    // has to change in both directions.
    Prefix prefix;
    const QString relative = QStringLiteral("Later/later.exe");
    prefix.writeLaunchFile(entriesFile({ { "False", "Later", prefix.windowsPath(relative) } }));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    QTRY_COMPARE(marksShown(run.tree()), QStringList { "Later:missing" });

    QWidget other;
    // Another window has to take the activation first: a window that is already active gets no
    // event when it is activated once more. The waits make sure that each change has really
    // happened before the next one begins.
    const auto activateAgain = [&] {
        other.show();
        other.activateWindow();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        run.form.activateWindow();
        QApplication::setActiveWindow(&run.form);
        QVERIFY(QTest::qWaitForWindowActive(&run.form));
    };
    prefix.writeFile(relative, "MZ");
    activateAgain();
    // The new answer about the file arrives some time after the window became active, so the marks
    // are compared with waiting.
    QTRY_COMPARE(marksShown(run.tree()), QStringList { "Later:" });
    QVERIFY(QFile::remove(prefix.drivePath(relative)));
    activateAgain();
    QTRY_COMPARE(marksShown(run.tree()), QStringList { "Later:missing" });
}

// Null and empty are two different cases in the file column: QByteArray() writes no file,
// QByteArray("") writes one without content. Only the second brings up a message, although both
// lead to the same header and the default nodes.
void tst_Form1::firstLoad_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file at all
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("topLevel");

    const QStringList defaults { "Descr", "Filename", "Disabled", "Launch.ManualLoad" };
    const QString notFound
        = QStringLiteral("File exe.xml not found or empty, new structure is created!");
    const QStringList unreadable { "File is empty or incorrect!" };
    // The bytes contain zeros, so the length has to be given: a conversion from a plain C string
    // would stop at the first of them. The 1 is subtracted for the terminating zero that the
    // compiler adds.
    static const char binary[] = "MZ\x90\x00\x03\x00\x00\x00 binary";
    const QByteArray binaryBytes(binary, sizeof binary - 1);
    QTest::newRow("missing") << QByteArray() << QStringList() << notFound << defaults;
    QTest::newRow("empty") << QByteArray("") << unreadable << notFound << defaults;
    QTest::newRow("not XML") << binaryBytes << unreadable << notFound << defaults;
    QTest::newRow("read") << fixture(QStringLiteral("three-addons.xml")) << QStringList()
                          << "SimBase.Document  Type=Launch  Version=1,0"
                          << QStringList { "Descr", "Filename", "Disabled", "Launch.ManualLoad",
                                 "Launch.Addon=Alpha", "Launch.Addon=Beta", "Launch.Addon=Gamma" };

    // A damaged file: the same box, with a second paragraph; the header of the recovered root.
    QByteArray unclosed = fixture(QStringLiteral("three-addons.xml"));
    // Only the first entry loses its end tag, so the other two then stand inside it. All three
    // must still come back side by side, as the expected top level shows.
    const qsizetype firstEnd = unclosed.indexOf("</Launch.Addon>");
    QVERIFY(firstEnd > 0);
    unclosed.remove(firstEnd, int(qstrlen("</Launch.Addon>")));
    // The damage is reported at the line where the unclosed entry begins, not where reading
    // finally failed. The line breaks before the first start tag, plus one, give that line.
    const int line = int(unclosed.left(unclosed.indexOf("<Launch.Addon>")).count('\n')) + 1;
    QTest::newRow("damaged: an entry's end tag missing")
        << unclosed
        << QStringList { "File is empty or incorrect!\n\n3 add-on entries were recovered. The "
                         "file is damaged from line "
               + QString::number(line)
               + " on; it will be kept as a copy when you save the repaired list." }
        << "SimBase.Document  Type=Launch  Version=1,0"
        << QStringList { "Descr", "Filename", "Disabled", "Launch.ManualLoad", "Launch.Addon=Alpha",
               "Launch.Addon=Beta", "Launch.Addon=Gamma" };
    QTest::newRow("damaged: the root's start tag missing")
        << QByteArray("<?xml version=\"1.0\"?>\n<Launch.Addon>\n<Name>Solo</Name>\n"
                      "</Launch.Addon>\n</SimBase.Document>\n")
        << QStringList { "File is empty or incorrect!\n\n1 add-on entry was recovered. The file "
                         "is damaged from line 2 on; it will be kept as a copy when you save the "
                         "repaired list." }
        << notFound << QStringList { "Launch.Addon=Solo" };
    // The half-written Descr is dropped, which leaves a root without any nodes. This still counts
    // as recovered with 0 entries: the header is that of the root, and no default structure takes
    // its place.
    QTest::newRow("damaged: only the root's start tag")
        << QByteArray("<SimBase.Document Type=\"Launch\" version=\"1,0\">\n<Descr>Lau")
        << QStringList { "File is empty or incorrect!\n\n0 add-on entries were recovered. The "
                         "file is damaged from line 2 on; it will be kept as a copy when you save "
                         "the repaired list." }
        << "SimBase.Document  Type=Launch  Version=1,0" << QStringList();
}

// The window is not shown, because the file is read and the messages are raised while it is
// created.
void tst_Form1::firstLoad()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, messages);
    QFETCH(QString, header);
    QFETCH(QStringList, topLevel);

    // The English forms of texts with a number, as the program installs them.
    QTranslator plurals;
    // Without these texts the sentences would not choose between "1 add-on entry was" and "3
    // add-on entries were". They have to be installed before the window is created, since that is
    // when the message is put together.
    QVERIFY(loadEnglishPlurals(plurals));
    QCoreApplication::installTranslator(&plurals);
    Prefix prefix;
    if (!file.isNull())
        prefix.writeLaunchFile(file);
    Run run(m_dialogs);
    QCoreApplication::removeTranslator(&plurals);
    QCOMPARE(run.label("Label1")->text(), header);
    QCOMPARE(run.topLevel(), topLevel);
    QCOMPARE(m_dialogs.messages, messages);
    QCOMPARE(m_dialogs.errors, QStringList());
    // One message without a line break means that nothing could be recovered. As with no file at
    // all, the window then has its default structure, where node 1 is Filename with the plain
    // name. A recovered structure may have something else at node 1, or nothing.
    const bool unchanged = messages.size() == 1 && !messages.first().contains(u'\n');
    if (unchanged || file.isNull())
        QCOMPARE(run.value(1), QStringLiteral("exe.xml"));
    // No backup of a file that was not read whole.
    QCOMPARE(QFile::exists(prefix.launchFolder() + QStringLiteral("exe.bak")),
        messages.isEmpty() && !file.isNull());
}

// The number of entries decides between the singular and the plural form in both languages. The
// reported line is 4 in every row, whatever the number of entries.
void tst_Form1::recoveredMessageInBothLanguages_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("message");

    QTest::newRow("English, three entries")
        << false << 3
        << "File is empty or incorrect!\n\n3 add-on entries were recovered. The file is damaged "
           "from line 4 on; it will be kept as a copy when you save the repaired list.";
    QTest::newRow("English, one entry")
        << false << 1
        << "File is empty or incorrect!\n\n1 add-on entry was recovered. The file is damaged "
           "from line 4 on; it will be kept as a copy when you save the repaired list.";
    QTest::newRow("German, three entries")
        << true << 3
        << QStringLiteral("Die Datei ist leer oder fehlerhaft!\n\n3 AddOn-Einträge wurden "
                          "wiederhergestellt. Die Datei ist ab Zeile 4 beschädigt; sie wird als "
                          "Kopie aufbewahrt, wenn Sie die reparierte Liste speichern.");
    QTest::newRow("German, one entry")
        << true << 1
        << QStringLiteral("Die Datei ist leer oder fehlerhaft!\n\n1 AddOn-Eintrag wurde "
                          "wiederhergestellt. Die Datei ist ab Zeile 4 beschädigt; sie wird als "
                          "Kopie aufbewahrt, wenn Sie die reparierte Liste speichern.");
}

// The plain box keeps its first text and says in a second paragraph what came back, in the
// language of the system; the header is the recovered root's in both.
void tst_Form1::recoveredMessageInBothLanguages()
{
    QFETCH(bool, german);
    QFETCH(int, entries);
    QFETCH(QString, message);

    std::optional<GermanTexts> texts;
    QTranslator plurals;
    if (german) {
        texts.emplace();
        QVERIFY(texts->loaded());
    } else {
        QVERIFY(loadEnglishPlurals(plurals));
        QCoreApplication::installTranslator(&plurals);
    }
    QByteArray file = "<SimBase.Document Type=\"Launch\" version=\"1,0\">\n"
                      "<Descr>Launch</Descr>\n</SimBase.Document>\n";
    for (int i = 0; i < entries; ++i)
        file += "<Launch.Addon><Name>N" + QByteArray::number(i) + "</Name></Launch.Addon>\n";
    Prefix prefix;
    prefix.writeLaunchFile(file);
    Run run(m_dialogs);
    // Also reached in the German rows, where this translator was never installed. Qt then just
    // reports that there was nothing to remove.
    QCoreApplication::removeTranslator(&plurals);
    QCOMPARE(m_dialogs.messages, QStringList { message });
    QCOMPARE(
        run.label("Label1")->text(), QStringLiteral("SimBase.Document  Type=Launch  Version=1,0"));
    // The recovered entries join Descr at the top level: three entries give four rows.
    QCOMPARE(run.structure().rowCount(), 1 + entries);
}

// Covers how the file to edit is chosen. Without an option for the year, the simulator that has
// the file of the chosen mode wins. With -2020 or -2024 that simulator is taken even if its file
// is not there and the other one's is. The order of the options does not matter.
void tst_Form1::simulatorOnScreen_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    // Launch files written on drive C:, or folders made (ending with a slash).
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("file"); // the launch file edited, on drive C:
    QTest::addColumn<bool>("read"); // it was there and was read

    const QString cache2020 = SimulatorCache;
    const QString cache2024 = SimulatorCache2024;
    QTest::newRow("FS2020 file") << QStringList() << QStringList { cache2020 + "exe.xml" }
                                 << "FS2020 Trelvane (exe.xml)" << cache2020 + "exe.xml" << true;
    QTest::newRow("FS2024 file") << QStringList() << QStringList { cache2024 + "exe.xml" }
                                 << "FS2024 Trelvane (exe.xml)" << cache2024 + "exe.xml" << true;
    // The FS2020 folder exists and has a launch file, but not the one asked for with -d. The
    // choice must look for dll.xml itself and not just for a simulator.
    QTest::newRow("-d: FS2024 dll.xml, FS2020 has only exe.xml")
        << QStringList { "-d" } << QStringList { cache2020 + "exe.xml", cache2024 + "dll.xml" }
        << "FS2024 Trelvane (dll.xml)" << cache2024 + "dll.xml" << true;
    QTest::newRow("-2024 -d beside an FS2020 dll.xml")
        << QStringList { "-2024", "-d" } << QStringList { cache2020 + "dll.xml", cache2024 }
        << "FS2024 Trelvane (dll.xml)" << cache2024 + "dll.xml" << false;
    QTest::newRow("-2020 beside an FS2024 file")
        << QStringList { "-2020" } << QStringList { cache2024 + "exe.xml" }
        << "FS2020 Trelvane (exe.xml)" << cache2020 + "exe.xml" << false;
    QTest::newRow("-d -2024, nothing there")
        << QStringList { "-d", "-2024" } << QStringList() << "FS2024 Trelvane (dll.xml)"
        << cache2024 + "dll.xml" << false;
}

void tst_Form1::simulatorOnScreen()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, places);
    QFETCH(QString, caption);
    QFETCH(QString, file);
    QFETCH(bool, read);

    // The drive starts without the usual launch folder. Otherwise the folder of one simulator
    // would be there in every row and would influence the choice.
    Prefix prefix(false);
    for (const QString &place : places) {
        if (place.endsWith(u'/'))
            QVERIFY(QDir().mkpath(prefix.drivePath(place)));
        else
            prefix.writeFile(place, fixture(QStringLiteral("three-addons.xml")));
    }
    // A command line begins with the program's name, and the options are read from the whole line.
    // The table lists only what comes after the name.
    arguments.prepend(QStringLiteral("trelvane"));
    Run run(m_dialogs, startup::startOptionsFrom(arguments));

    QCOMPARE(run.form.windowTitle(), caption);
    // The header's tooltip names the file as the simulator does; under Wine also as it is here.
    QString whereTheFileIs = prefix.windowsPath(file);
#ifndef Q_OS_WIN
    whereTheFileIs += u'\n' + prefix.drivePath(file);
#endif
    QCOMPARE(run.label("Label1")->toolTip(), whereTheFileIs);
    const QString name = QFileInfo(file).fileName();
    QCOMPARE(run.label("Label1")->text(),
        read ? QStringLiteral("SimBase.Document  Type=Launch  Version=1,0")
             : QStringLiteral("File %1 not found or empty, new structure is created!").arg(name));
    // The window is not shown in this test, so isVisible() would be false for every control.
    // isVisibleTo() tells whether the label would appear together with the window. The hint
    // explains how to get to dll.xml and so belongs to exe mode only.
    QCOMPARE(run.label("Label3")->isVisibleTo(&run.form), name == QLatin1String("exe.xml"));
    QCOMPARE(m_dialogs.errors, QStringList());
}

// The tree has the focus but no current node, so no editor is on show and the user cannot change a
// value by typing right after the start.
void tst_Form1::nothingSelectedAtStart()
{
    Prefix prefix;
    prefix.writeLaunchFile(fixture(QStringLiteral("editors.xml")));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    QCOMPARE(QApplication::focusWidget(), run.tree());
    QVERIFY(!run.tree()->currentIndex().isValid());
    QCOMPARE(run.visibleEditors(), QStringList());

    // The first key press selects the first node, not the second.
    QTest::keyClick(run.tree(), Qt::Key_Down);
    // Both the current node and the selection are checked, because Qt keeps them apart: a node can
    // be current without being selected, and the editors would then belong to a node that is not
    // highlighted.
    QCOMPARE(run.tree()->currentIndex(), run.node(0));
    QVERIFY(run.tree()->selectionModel()->isSelected(run.node(0)));
    QCOMPARE(run.visibleEditors(), QStringList { "Edit1" });
    QCOMPARE(run.edit()->text(), QStringLiteral("Launch"));
}

// Without the focus the selection gets the background colour and so cannot be seen, while the node
// stays selected. The palettes are copied at each stage, because the tree's own palette changes
// with the focus.
void tst_Form1::highlightOnlyWithFocus()
{
    Prefix prefix;
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    run.select(0);
    const QPalette focused = run.tree()->palette();
    QVERIFY(focused.color(QPalette::Highlight) != focused.color(QPalette::Base));
    run.button("Button1")->setFocus(Qt::TabFocusReason);
    const QPalette unfocused = run.tree()->palette();
    QCOMPARE(unfocused.color(QPalette::Highlight), unfocused.color(QPalette::Base));
    run.tree()->setFocus(Qt::TabFocusReason);
    QCOMPARE(run.tree()->palette().color(QPalette::Highlight), focused.color(QPalette::Highlight));
}

// In single selection a click with Ctrl on the selected node normally takes the selection away.
// The editor would then still be shown for a node that no longer looks selected.
void tst_Form1::ctrlClickKeepsSelection()
{
    Prefix prefix;
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    run.clickNode(0);
    const QModelIndex first = run.node(0);
    QTest::mouseClick(run.tree()->viewport(), Qt::LeftButton, Qt::ControlModifier,
        run.tree()->visualRect(first).center());
    // The node whose editor is shown stays the one shown as selected.
    QCOMPARE(run.tree()->currentIndex(), first);
    QVERIFY(run.tree()->selectionModel()->isSelected(first));
    QCOMPARE(run.visibleEditors(), QStringList { "Edit1" });
}

void tst_Form1::editorForNode_data()
{
    // editors.xml in pre-order: 0 Descr, 1 Filename, 2 Disabled "yes", 3 Launch.ManualLoad
    // "TRUE", 4 Launch.Addon, 5 Disabled, 6 ManualLoad, 7 Name, 8 Path, 9 CommandLine -fast,
    // 10 NewConsole "1", 11 Launch.Addon without Name, 12 Disabled, 13 Path.
    QTest::addColumn<int>("before");
    // Two nodes are selected one after the other, so that each row also shows what the first one
    // leaves behind: its editors must disappear and its texts must be replaced.
    QTest::addColumn<int>("node");
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<QString>("editText");
    QTest::addColumn<QString>("checkCaption");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("name");

    QTest::newRow("Descr after Path")
        << 8 << 0 << QStringList { "Edit1" } << "Launch" << QString() << false << QString();
    // Only the word true ticks the box, in any case. The spelling in the file is not touched by
    // this, and the text box, although hidden, is loaded with the same value.
    QTest::newRow("Launch.ManualLoad TRUE after entry")
        << 4 << 3 << QStringList { "CheckBox1" } << "TRUE"
        << "Launch.ManualLoad" << true << QString();
    // "yes", like "1" below, is not taken for true, so the box is empty although a reader might
    // expect a tick.
    QTest::newRow("Disabled yes after Launch.ManualLoad")
        << 3 << 2 << QStringList { "CheckBox1" } << "yes"
        << "Disabled" << false << QString();
    QTest::newRow("NewConsole 1") << 0 << 10 << QStringList { "CheckBox1" } << "1"
                                  << "NewConsole" << false << QString();
    QTest::newRow("Path after Disabled")
        << 2 << 8 << QStringList { "Edit1", "Button3" } << "C:\\Addons\\Kestrow\\PanelBridge.exe"
        << QString() << false << QString();
    QTest::newRow("CommandLine") << 8 << 9 << QStringList { "Edit1" } << "-fast" << QString()
                                 << false << QString();
    QTest::newRow("entry after Path") << 8 << 4 << QStringList { "Button2", "Label2" } << QString()
                                      << QString() << false << "Kestrow Panel Bridge";
    // Label2 showed the name of the entry selected before. With no Name to show it has to be
    // hidden, or the old name would stand beside the delete button of another entry.
    QTest::newRow("entry without Name after named entry")
        << 4 << 11 << QStringList { "Button2" } << QString() << QString() << false << QString();
}

// At the end all 14 values are compared with the file. Words such as "yes", "TRUE" and "1" must
// survive being shown in a check box, which itself knows only two states. They are rewritten only
// when the box has had the focus and is left, as checkBoxRewritesValue() shows.
void tst_Form1::editorForNode()
{
    QFETCH(int, before);
    QFETCH(int, node);
    QFETCH(QStringList, visible);
    QFETCH(QString, editText);
    QFETCH(QString, checkCaption);
    QFETCH(bool, checked);
    QFETCH(QString, name);

    Prefix prefix;
    prefix.writeLaunchFile(fixture(QStringLiteral("editors.xml")));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    run.select(before);
    run.select(node);

    QCOMPARE(run.visibleEditors(), visible);
    QCOMPARE(run.edit()->text(), editText);
    if (visible.contains(QLatin1String("CheckBox1"))) {
        QCOMPARE(run.checkBox()->text(), checkCaption);
        QCOMPARE(run.checkBox()->isChecked(), checked);
    }
    if (visible.contains(QLatin1String("Label2")))
        QCOMPARE(run.label("Label2")->text(), name);
    // Selecting shows the values; it changes none of them.
    QCOMPARE(nodeValues(run.structure()),
        (QStringList { "Launch", "exe.xml", "yes", "TRUE", "", "False", "False",
            "Kestrow Panel Bridge", "C:\\Addons\\Kestrow\\PanelBridge.exe", "-fast", "1", "",
            "True", "C:\\Tools\\Nameless.exe" }));
}

// The text box stores each key as it is typed, unlike the check box, which waits until it is left.
void tst_Form1::typingStoresAtOnce()
{
    Prefix prefix;
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    run.clickNode(0);
    QVERIFY(run.edit()->isVisible());
    run.edit()->setFocus(Qt::MouseFocusReason);
    // Puts the cursor behind the text and drops any selection that came with the focus. Typing
    // over selected text would replace "Launch" and not extend it.
    QTest::keyClick(run.edit(), Qt::Key_End);
    QTest::keyClicks(run.edit(), QStringLiteral(" 2"));
    QCOMPARE(run.value(0), QStringLiteral("Launch 2"));

    // Going to the next node and back shows that loading the text box for Filename writes nothing
    // into it, and that the typed text stayed with Descr.
    run.clickNode(1);
    QCOMPARE(run.edit()->text(), QStringLiteral("exe.xml"));
    run.clickNode(0);
    QCOMPARE(run.edit()->text(), QStringLiteral("Launch 2"));
    QCOMPARE(run.value(1), QStringLiteral("exe.xml"));
}

// Values that a line edit could shorten or change when they are loaded. QLineEdit takes 32767
// characters unless told otherwise, so a text of 40000 would come back cut if it were stored from
// the box again.
void tst_Form1::selectingKeepsValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("longer than a line edit's default limit") << QString(40000, u'x');
    QTest::newRow("line break") << "first line\nsecond line";
    QTest::newRow("blanks around") << "  padded  ";
    QTest::newRow("non-ASCII") << "C:\\Users\\Jürgen\\Ölpumpe.exe";
}

// The value is put into the model directly, as if it had come from the file. Selecting node 0
// loads it into the text box and selecting node 1 replaces it there. Neither step may write back
// to node 0.
void tst_Form1::selectingKeepsValue()
{
    QFETCH(QString, value);
    Prefix prefix;
    Run run(m_dialogs);
    run.structure().setValue(run.node(0), value);
    run.select(0);
    QCOMPARE(run.value(0), value);
    run.select(1);
    QCOMPARE(run.value(0), value);
}

// Follows one click through the order the window has to keep: the box is ticked, the model still
// has the old value, and only the move to another node stores it.
void tst_Form1::checkBoxStoresIntoNodeOfEntry()
{
    Prefix prefix;
    prefix.writeLaunchFile(fixture(QStringLiteral("editors.xml")));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    run.tree()->expandAll();
    run.clickNode(5); // the entry's Disabled, "False"
    QVERIFY(run.checkBox()->isVisible());
    QVERIFY(!run.checkBox()->isChecked());

    QTest::mouseClick(run.checkBox(), Qt::LeftButton, {}, QPoint(7, 8)); // on the box
    QCOMPARE(QApplication::focusWidget(), run.checkBox());
    QVERIFY(run.checkBox()->isChecked());
    QCOMPARE(run.value(5), QStringLiteral("False")); // stored only when the box is left

    // The order inside this click is what matters. The state must go to node 5 before the box is
    // loaded for node 6. The other way round, the tick would be lost or would end up in
    // ManualLoad.
    run.clickNode(6); // ManualLoad, "False"
    QCOMPARE(run.value(5), QStringLiteral("True"));
    QCOMPARE(run.value(6), QStringLiteral("False"));
    QCOMPARE(run.checkBox()->text(), QStringLiteral("ManualLoad"));
    QVERIFY(!run.checkBox()->isChecked());
}

// The box is not clicked in any of these rows: it only gets the focus and loses it again. The
// stored column shows what this alone does to the value: the state on show is written as "True" or
// "False", so "yes" becomes "False".
void tst_Form1::checkBoxRewritesValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("stored");

    QTest::newRow("TRUE") << "TRUE" << true << "True";
    QTest::newRow("true") << "true" << true << "True";
    QTest::newRow("yes") << "yes" << false << "False";
    QTest::newRow("1") << "1" << false << "False";
    QTest::newRow("false") << "false" << false << "False";
    QTest::newRow("empty") << "" << false << "False";
}

void tst_Form1::checkBoxRewritesValue()
{
    QFETCH(QString, value);
    QFETCH(bool, ticked);
    QFETCH(QString, stored);

    Prefix prefix;
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    // Set in the model before the node is selected, so that the box is loaded from this very
    // spelling.
    run.structure().setValue(run.node(2), value); // the top-level Disabled
    run.clickNode(2);
    QCOMPARE(run.checkBox()->isChecked(), ticked);

    // Tab order with Edit1 and Button2 hidden: tree, Button1, CheckBox1, Button4.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), run.checkBox());
    // Arriving at the box leaves the value alone. The rewriting belongs to the next key press,
    // which takes the focus away.
    QCOMPARE(run.value(2), value);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), run.button("Button4"));
    QCOMPARE(run.value(2), stored);
}

// The same order as in checkBoxStoresIntoNodeOfEntry(), but the selection changes without a click
// into the tree. The focus is thus not moved by the mouse, and the storing depends on the box
// being hidden.
void tst_Form1::newSelectionStoresFocusedBoxFirst()
{
    Prefix prefix;
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    run.clickNode(2); // Disabled "False"
    run.checkBox()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(run.checkBox(), Qt::Key_Space);
    QVERIFY(run.checkBox()->isChecked());

    // Selected while the box still has the focus: the box hides, which stores its state into
    // the old node, before it is loaded for the new one.
    run.select(3); // Launch.ManualLoad "False"
    QCOMPARE(run.value(2), QStringLiteral("True"));
    QCOMPARE(run.value(3), QStringLiteral("False"));
    QCOMPARE(run.checkBox()->text(), QStringLiteral("Launch.ManualLoad"));
    QVERIFY(!run.checkBox()->isChecked());
}

// An entry in exe.xml has two settings more than one in dll.xml: CommandLine and NewConsole.
void tst_Form1::newAddOnTwice_data()
{
    QTest::addColumn<QString>("startOption");
    QTest::addColumn<int>("children");
    QTest::newRow("exe mode") << QString() << 6;
    QTest::newRow("dll mode") << "-d" << 4;
}

void tst_Form1::newAddOnTwice()
{
    QFETCH(QString, startOption);
    QFETCH(int, children);

    Prefix prefix;
    Run run(m_dialogs, startOption);
    QVERIFY(run.showActive());
    QTest::mouseClick(run.button("Button1"), Qt::LeftButton);
    QTest::mouseClick(run.button("Button1"), Qt::LeftButton);

    // In exe mode the first entry is node 4 with six children, so the second is 4 + 1 + 6 = 11 and
    // the whole tree has 11 + 1 + 6 = 18 nodes. In dll mode the second is node 9 of 14.
    const int first = 4;
    const int second = first + 1 + children;
    QCOMPARE(nodeCount(run.structure()), second + 1 + children);
    QCOMPARE(run.topLevel().mid(4), QStringList({ "Launch.Addon=AddOn", "Launch.Addon=AddOn" }));
    // The first, empty value is that of the entry node itself. A new entry is disabled and has no
    // Path until the user chooses a file. The name is the same for both entries, so names are not
    // unique.
    QStringList expected { "", "True", "False", "AddOn", "" };
    if (children == 6)
        expected << ""
                 << "True";
    QCOMPARE(nodeValues(run.structure()).mid(first, 1 + children), expected);
    QCOMPARE(nodeValues(run.structure()).mid(second), expected);

    // The newest entry is selected and opened and the one before it is closed again, so the user
    // sees just the settings to be filled in.
    QCOMPARE(run.tree()->currentIndex(), run.node(second));
    QVERIFY(run.tree()->isExpanded(run.node(second)));
    QVERIFY(!run.tree()->isExpanded(run.node(first)));
    QCOMPARE(QApplication::focusWidget(), run.tree());
    QCOMPARE(run.visibleEditors(), QStringList({ "Button2", "Label2" }));
    QCOMPARE(run.label("Label2")->text(), QStringLiteral("AddOn"));
}

// In three-addons.xml each entry has a Name and a Path, so Alpha is node 4, Beta 7 and Gamma 10.
// The values column has an empty text for each entry node.
void tst_Form1::deleteAddOn_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("node");
    QTest::addColumn<QStringList>("topLevel");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("middle of three")
        << "three-addons.xml" << 7
        << QStringList { "Descr", "Filename", "Disabled", "Launch.ManualLoad", "Launch.Addon=Alpha",
               "Launch.Addon=Gamma" }
        << QStringList { "Launch", "exe.xml", "False", "False", "", "Alpha", "C:\\Alpha\\alpha.exe",
               "", "Gamma", "C:\\Gamma\\gamma.exe" };
    // An entry without any setting is left in the list when the button is pressed. The selection,
    // the scroll position and the editors still go back to the top, as the common checks of this
    // test require.
    QTest::newRow("entry without children stays")
        << "childless-addon.xml" << 1
        << QStringList { "Descr", "Launch.Addon", "Launch.Addon=Kept" }
        << QStringList { "Launch", "", "", "Kept" };
}

void tst_Form1::deleteAddOn()
{
    QFETCH(QString, file);
    QFETCH(int, node);
    QFETCH(QStringList, topLevel);
    QFETCH(QStringList, values);

    Prefix prefix;
    prefix.writeLaunchFile(fixture(file));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    // Opens and scrolls the tree first, so that the closed nodes and the scroll bar at 0 checked
    // below are the work of the button and not just the state from the start.
    run.tree()->expandAll();
    run.tree()->scrollToBottom();
    run.select(node);
    QVERIFY(run.button("Button2")->isVisible());
    QTest::mouseClick(run.button("Button2"), Qt::LeftButton);

    QCOMPARE(run.topLevel(), topLevel);
    QCOMPARE(nodeValues(run.structure()), values);
    QCOMPARE(run.tree()->currentIndex(), run.node(0));
    for (int i = 0; i < nodeCount(run.structure()); ++i)
        QVERIFY(!run.tree()->isExpanded(run.node(i)));
    QCOMPARE(run.tree()->verticalScrollBar()->value(), 0);
    QCOMPARE(QApplication::focusWidget(), run.tree());
    QCOMPARE(run.visibleEditors(), QStringList { "Edit1" });
    QCOMPARE(run.edit()->text(), QStringLiteral("Launch"));
}

// The entry column is the new entry in pre-order after the dialog: the node itself, Disabled,
// ManualLoad, Name and Path, and in exe mode CommandLine and NewConsole. Choosing a file fills in
// the Path, takes the Name from the file name and turns Disabled from "True" to "False".
void tst_Form1::browse_data()
{
    QTest::addColumn<QString>("startOption");
    QTest::addColumn<QString>("chosen"); // empty: cancelled; <drive_c> is the prefix's drive_c
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("entry");

    // Only the last extension is cut off for the Name, so Gauge.Bridge.exe gives "Gauge.Bridge"
    // and not "Gauge".
    QTest::newRow("exe, two dots in the name")
        << QString() << "/opt/Sim Tools/Gauge.Bridge.exe"
        << "exe-Files (*.exe)"
        << QStringList { "", "False", "False", "Gauge.Bridge",
               storedPath("/opt/Sim Tools/Gauge.Bridge.exe"), "", "True" };
    QTest::newRow("dll") << "-d"
                         << "/opt/lib/panel.dll"
                         << "dll-Files (*.dll)"
                         << QStringList { "", "False", "False", "panel",
                                storedPath("/opt/lib/panel.dll") };
    QTest::newRow("no extension") << QString() << "/opt/bin/starter"
                                  << "exe-Files (*.exe)"
                                  << QStringList { "", "False", "False", "starter",
                                         storedPath("/opt/bin/starter"), "", "True" };
    QTest::newRow("inside the prefix: drive C:")
        << QString() << "<drive_c>/Program Files/Kestrow Bridge/Brücke.exe"
        << "exe-Files (*.exe)"
        << QStringList { "", "False", "False", "Brücke",
               "<windows>Program Files/Kestrow Bridge/Brücke.exe", "", "True" };
    // The values are those of a fresh entry. A cancelled dialog must not enable it or empty its
    // name.
    QTest::newRow("cancelled") << QString() << QString() << "exe-Files (*.exe)"
                               << QStringList { "", "True", "False", "AddOn", "", "", "True" };
}

void tst_Form1::browse()
{
    QFETCH(QString, startOption);
    QFETCH(QString, chosen);
    QFETCH(QString, filter);
    QFETCH(QStringList, entry);

    Prefix prefix;
    if (chosen.startsWith(QLatin1String("<drive_c>/"))) {
        // Cuts off "<drive_c>/", which has ten characters; what is left is the path relative to
        // the drive. The "<windows>" mark in the expected values has nine. The real folder is only
        // known once the prefix exists, hence the marks in the table.
        const QString relative = chosen.mid(10);
        prefix.writeFile(relative, "MZ");
        chosen = prefix.drivePath(relative);
    }
    // A file on drive C: is stored as C:\... under Wine, as the Windows path itself on Windows.
    for (QString &value : entry) {
        if (value.startsWith(QLatin1String("<windows>")))
            value = prefix.windowsPath(value.mid(9));
    }
    Run run(m_dialogs, startOption);
    QVERIFY(run.showActive());
    QTest::mouseClick(run.button("Button1"), Qt::LeftButton);
    run.clickNode(8); // the new entry's Path
    QCOMPARE(run.visibleEditors(), QStringList({ "Edit1", "Button3" }));

    m_dialogs.files << chosen;
    QTest::mouseClick(run.button("Button3"), Qt::LeftButton);

    QCOMPARE(m_dialogs.openDialogs.size(), 1);
    const auto &dialog = m_dialogs.openDialogs.first();
    // Both filters are offered in both modes; the mode only decides which of them is selected at
    // first.
    QCOMPARE(dialog.nameFilters, QStringList({ "exe-Files (*.exe)", "dll-Files (*.dll)" }));
    QCOMPARE(dialog.selectedNameFilter, filter);
    // The first four values are the default settings, so the comparison begins with the entry
    // itself. Its Path is then at index 4 of the list, which is also what the text box must show.
    QCOMPARE(nodeValues(run.structure()).mid(4), entry);
    QCOMPARE(run.edit()->text(), entry.at(4));
    QCOMPARE(run.visibleEditors(), QStringList({ "Edit1", "Button3" }));
}

void tst_Form1::browseFilterNextTime_data()
{
    QTest::addColumn<QString>("startOption");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("nextTime");

    // Exe mode keeps what the user picked; dll mode always opens on the dll filter.
    QTest::newRow("exe mode keeps dll filter") << QString() << "dll-Files (*.dll)"
                                               << "dll-Files (*.dll)";
    QTest::newRow("dll mode returns to dll filter") << "-d"
                                                    << "exe-Files (*.exe)"
                                                    << "dll-Files (*.dll)";
}

// Opens the dialog twice in one window and looks at the filter the second one starts with.
void tst_Form1::browseFilterNextTime()
{
    QFETCH(QString, startOption);
    QFETCH(QString, picked);
    QFETCH(QString, nextTime);

    Prefix prefix;
    Run run(m_dialogs, startOption);
    QVERIFY(run.showActive());
    QTest::mouseClick(run.button("Button1"), Qt::LeftButton);
    run.clickNode(8);
    m_dialogs.whileFileDialogOpen
        = [picked](QFileDialog &dialog) { dialog.selectNameFilter(picked); };
    // Two empty names, one for each dialog: both are cancelled. The filter must be kept even
    // though no file was chosen with it.
    m_dialogs.files << QString() << QString();
    QTest::mouseClick(run.button("Button3"), Qt::LeftButton);
    // Taken away before the second dialog, which would otherwise be switched to the picked filter
    // as well and could not show what the window chose.
    m_dialogs.whileFileDialogOpen = nullptr;
    // Leaves the Path and comes back to it, so the choice must live longer than one visit to the
    // editor.
    run.select(7);
    run.select(8);
    QTest::mouseClick(run.button("Button3"), Qt::LeftButton);
    QCOMPARE(m_dialogs.openDialogs.size(), 2);
    QCOMPARE(m_dialogs.openDialogs.at(1).selectedNameFilter, nextTime);
}

void tst_Form1::browseOpensInCompanionFolder()
{
    Prefix prefix;
    // Pretends that a companion product is installed, with its folder on the test's drive. The
    // dialog then starts there.
    prefix.installCompanion(QStringLiteral("Kestrow"));
    const QString bridge = prefix.drivePath(QStringLiteral("Kestrow/Bridge.exe"));
    prefix.writeFile(QStringLiteral("Kestrow/Bridge.exe"), "MZ");
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    QTest::mouseClick(run.button("Button1"), Qt::LeftButton);
    run.clickNode(8);

    // The user picks a file in the dialog; the next time it opens without a file name.
    m_dialogs.whileFileDialogOpen = [bridge](QFileDialog &dialog) { dialog.selectFile(bridge); };
    m_dialogs.files << bridge << QString();
    QTest::mouseClick(run.button("Button3"), Qt::LeftButton);
    m_dialogs.whileFileDialogOpen = nullptr;
    QTest::mouseClick(run.button("Button3"), Qt::LeftButton);

    QCOMPARE(m_dialogs.openDialogs.size(), 2);
    QCOMPARE(m_dialogs.openDialogs.first().directory,
        QFileInfo(prefix.drivePath(QStringLiteral("Kestrow"))).absoluteFilePath());
    // The second dialog may name a folder at most. A file name left over from the first one would
    // let a careless Open choose the old file again.
    for (const QString &selected : m_dialogs.openDialogs.at(1).selectedFiles)
        QVERIFY2(QFileInfo(selected).isDir(), qPrintable(selected));
    QCOMPARE(run.value(8), prefix.windowsPath(QStringLiteral("Kestrow/Bridge.exe")));
}

// Only a chosen file is turned into a Windows path; what the user types is the user's own.
void tst_Form1::browseStartFolder_data()
{
    // The rows follow the order in which a folder is looked for: the companion's folder, then the
    // folder of the entry's Path if it exists, then drive C:. The file itself need not exist for
    // the second. A network path or a relative one is not followed.
    QTest::addColumn<bool>("companion");
    QTest::addColumn<QString>("path"); // "<C>": drive C:'s Windows path; "<C/>": with slashes
    QTest::addColumn<QString>("expected"); // a folder on drive C:, <companion> or <drive C>

    QTest::newRow("companion folder first") << true << "<C>Tools/Bridge/x.exe"
                                            << "<companion>";
    QTest::newRow("folder of the Path") << false << "<C>Tools/Bridge/x.exe"
                                        << "Tools/Bridge";
    QTest::newRow("folder of the Path, file missing") << false << "<C>Tools/Bridge/gone.exe"
                                                      << "Tools/Bridge";
    QTest::newRow("folder of the Path, forward slashes") << false << "<C/>Tools/Bridge/x.exe"
                                                         << "Tools/Bridge";
    QTest::newRow("folder not there") << false << "<C>Nowhere/x.exe"
                                      << "<drive C>";
    QTest::newRow("empty Path") << false << ""
                                << "<drive C>";
    QTest::newRow("network path") << false << "\\\\server\\share\\x.exe"
                                  << "<drive C>";
    QTest::newRow("relative path") << false << "Tools\\Bridge\\x.exe"
                                   << "<drive C>";
}

// Without a companion product the open dialog starts where the entry's file is; else, under Wine,
// on drive C:, not in a hidden folder; on Windows where it started before.
void tst_Form1::browseStartFolder()
{
    QFETCH(bool, companion);
    QFETCH(QString, path);
    QFETCH(QString, expected);

    Prefix prefix;
    prefix.writeFile(QStringLiteral("Tools/Bridge/x.exe"), "MZ");
    if (companion)
        prefix.installCompanion(QStringLiteral("Kestrow"));
    // The marks have three and four characters. "<C/>" does not begin with "<C>", so the order of
    // the two checks does not matter, and a path without a mark is used as it is.
    if (path.startsWith(QLatin1String("<C>")))
        path = prefix.windowsPath(path.mid(3));
    else if (path.startsWith(QLatin1String("<C/>")))
        path = prefix.windowsPath(path.mid(4)).replace(u'\\', u'/');
    prefix.writeLaunchFile(entriesFile({ { "False", "X", path } }));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    // This entry comes from entriesFile() and has no ManualLoad: entry 4, Disabled 5, Name 6, Path
    // 7. In an entry made with New AddOn the Path is one further, at 8.
    run.select(7); // the entry's Path
    QVERIFY(run.button("Button3")->isVisible());
    m_dialogs.files << QString();
    QTest::mouseClick(run.button("Button3"), Qt::LeftButton);
    QCOMPARE(m_dialogs.openDialogs.size(), 1);

    if (expected == QLatin1String("<companion>"))
        expected = prefix.drivePath(QStringLiteral("Kestrow"));
    else if (expected == QLatin1String("<drive C>"))
#ifdef Q_OS_WIN
        expected = QCoreApplication::applicationDirPath(); // the program's folder, as before
#else
        expected = prefix.drivePath(QString());
#endif
    else
        expected = prefix.drivePath(expected);
    // Both sides are resolved to their real place, because the temporary folder may be reached
    // through a symbolic link. Qt returns an empty text for a folder that does not exist, so the
    // expected folder must really be there for the comparison to mean something.
    QCOMPARE(QFileInfo(m_dialogs.openDialogs.first().directory).canonicalFilePath(),
        QFileInfo(expected).canonicalFilePath());
}

void tst_Form1::typedPathStaysAsTyped()
{
    Prefix prefix;
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    QTest::mouseClick(run.button("Button1"), Qt::LeftButton);
    run.clickNode(8); // the new entry's Path
    run.edit()->setFocus(Qt::MouseFocusReason);
    // A path as the machine running the test writes it. The file dialog would have turned it into
    // a Windows path; typed in, it must stay letter for letter, also after leaving the node and
    // coming back.
    const QString typed = prefix.drivePath(QStringLiteral("Program Files/Tool.exe"));
    QTest::keyClicks(run.edit(), typed);
    QCOMPARE(run.value(8), typed);
    run.clickNode(7);
    run.clickNode(8);
    QCOMPARE(run.value(8), typed);
}

// After a successful read the Filename setting of the new structure has the full path of the file.
// When nothing could be read it has just the name.
void tst_Form1::clearStructure_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file
    QTest::addColumn<bool>("fullPath");

    QTest::newRow("after a read") << fixture(QStringLiteral("three-addons.xml")) << true;
    QTest::newRow("after a missing file") << QByteArray() << false;
    QTest::newRow("after an unreadable file") << QByteArray("") << false;
}

void tst_Form1::clearStructure()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, fullPath);

    Prefix prefix;
    if (!file.isNull())
        prefix.writeLaunchFile(file);
    const QByteArray before = readBytes(prefix.launchPath());
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    // Adds an entry first, so that there is something to clear even when the window started with
    // the default structure.
    QTest::mouseClick(run.button("Button1"), Qt::LeftButton);
    QTest::mouseClick(run.button("Button5"), Qt::LeftButton);

    // After a read, the path of the file as the simulator names it.
    const QString loaded = prefix.windowsPath(SimulatorCache + QStringLiteral("exe.xml"));
    const QString filename = fullPath ? loaded : QStringLiteral("exe.xml");
    QCOMPARE(nodeValues(run.structure()), QStringList({ "Launch", filename, "False", "False" }));
    QCOMPARE(run.topLevel(), QStringList({ "Descr", "Filename", "Disabled", "Launch.ManualLoad" }));
    QCOMPARE(run.tree()->currentIndex(), run.node(0));
    QCOMPARE(QApplication::focusWidget(), run.tree());
    QCOMPARE(run.visibleEditors(), QStringList { "Edit1" });
    // Clearing changes the window's list only. The file, present or not, stays as it was until the
    // user answers Yes to the question at the end.
    QCOMPARE(readBytes(prefix.launchPath()), before);
}

namespace {

// The changes that undoRedo() makes. Several does four of them in a row, so its row needs four
// undo steps. The others are one step each, even where they change more than one value.
enum class Action {
    TypeIntoDescr,
    TickCheckBox,
    PassThroughCheckBox,
    Browse,
    NewAddOn,
    DelMiddleAddOn,
    DelNestedAddOn,
    ClearStructure,
    Several,
};

// The bytes that a save would write, without touching the disk. Comparing them covers labels,
// values, order and nesting at once. A failure comes back as text, so it can be read in the failed
// comparison.
QByteArray written(AddonStructure &structure)
{
    QByteArray bytes;
    QString error;
    if (!saveTreeToXml(structure, &bytes, &error))
        return "<not written: " + error.toUtf8() + '>';
    return bytes;
}

// The editors the window shows, with what they show.
QString shown(Run &run)
{
    // An example is "CheckBox1=Disabled off". Hidden editors are left out, because they may still
    // hold the text of an earlier node.
    QStringList parts;
    if (run.edit()->isVisible())
        parts << QStringLiteral("Edit1=") + run.edit()->text();
    if (run.checkBox()->isVisible())
        parts << QStringLiteral("CheckBox1=%1 %2")
                     .arg(run.checkBox()->text(), run.checkBox()->isChecked() ? "on" : "off");
    if (run.label("Label2")->isVisible())
        parts << QStringLiteral("Label2=") + run.label("Label2")->text();
    return parts.join(QStringLiteral(", "));
}

void pressKeys(const QKeySequence &keys)
{
    // The keys go to whatever has the focus, as they would from a keyboard, so the shortcut must
    // work from there. A failure here returns from this helper only, while the test itself goes on
    // and fails at its next comparison.
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keySequence(focused, keys);
}

} // namespace

Q_DECLARE_METATYPE(Action)

void tst_Form1::undoRedo_data()
{
    // The shownAfterUndo column tells which node is selected after the last undo: the one that was
    // selected or edited when the change was made, with its old value. Deleting Beta and taking it
    // back thus shows Beta again.
    QTest::addColumn<QString>("file");
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("shownAfterUndo");

    QTest::newRow("typing, one step")
        << "editors.xml" << Action::TypeIntoDescr << 1 << "Edit1=Launch";
    QTest::newRow("ticking the check box")
        << "editors.xml" << Action::TickCheckBox << 1 << "CheckBox1=Launch.ManualLoad on";
    // The value goes back from "False" to "yes", which looks the same in the check box. The
    // written bytes are what tells the two apart.
    QTest::newRow("passing through the check box rewrites yes")
        << "editors.xml" << Action::PassThroughCheckBox << 1 << "CheckBox1=Disabled off";
    QTest::newRow("browse: path, name and state")
        << "editors.xml" << Action::Browse << 1 << "Edit1=C:\\Tools\\Nameless.exe";
    QTest::newRow("New AddOn") << "three-addons.xml" << Action::NewAddOn << 1 << "Edit1=Launch";
    QTest::newRow("Del AddOn, the middle one")
        << "three-addons.xml" << Action::DelMiddleAddOn << 1 << "Label2=Beta";
    QTest::newRow("Del AddOn inside another node")
        << "nested-addon.xml" << Action::DelNestedAddOn << 1 << "Label2=Inner";
    QTest::newRow("Clear Structure")
        << "three-addons.xml" << Action::ClearStructure << 1 << "Edit1=C:\\Beta\\beta.exe";
    QTest::newRow("several steps") << "three-addons.xml" << Action::Several << 4 << "Edit1=Launch";
}

// Each change to the structure is undone with the platform's undo key and redone with its redo
// key; the file that Yes would write is compared byte for byte.
void tst_Form1::undoRedo()
{
    // Goes back and forth twice, since a step could come back whole the first time and differ the
    // second, for instance when a deleted entry is put back as a new node. The window is then
    // closed with Yes, so the bytes of the last redo are also compared with the real file.
    QFETCH(QString, file);
    QFETCH(Action, action);
    QFETCH(int, steps);
    QFETCH(QString, shownAfterUndo);

    Prefix prefix;
    prefix.writeLaunchFile(fixture(file));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    const QByteArray before = written(run.structure());

    const auto typeIntoDescr = [&] {
        run.clickNode(0);
        QTest::mouseClick(run.edit(), Qt::LeftButton);
        QTest::keyClicks(run.edit(), QStringLiteral(" more"));
    };
    const auto newAddOn = [&] { QTest::mouseClick(run.button("Button1"), Qt::LeftButton); };
    // The new entry is appended at the end, so Beta is node 7 also when newAddOn() came first, as
    // it does in the case with several steps.
    const auto delMiddle = [&] {
        run.clickNode(7); // Beta
        QTest::mouseClick(run.button("Button2"), Qt::LeftButton);
    };
    const auto clear = [&] { QTest::mouseClick(run.button("Button5"), Qt::LeftButton); };
    switch (action) {
    case Action::TypeIntoDescr:
        typeIntoDescr();
        break;
    case Action::TickCheckBox:
        run.clickNode(3); // Launch.ManualLoad "TRUE"
        QTest::mouseClick(run.checkBox(), Qt::LeftButton, {}, QPoint(7, 8));
        run.clickNode(0); // leaving the box stores "False"
        break;
    case Action::PassThroughCheckBox:
        run.clickNode(2); // Disabled "yes"
        run.checkBox()->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), run.checkBox());
        run.clickNode(13); // out again: "False"; on to the nameless entry's Path
        QCOMPARE(run.value(2), QStringLiteral("False"));
        break;
    case Action::Browse:
        run.clickNode(13); // the nameless entry's Path
        // The file is not created: choosing it sets Path, Name and Disabled whether or not it is
        // there. These are three values, but one press of the undo key has to bring all of them
        // back.
        m_dialogs.files << prefix.drivePath(QStringLiteral("Gauges/Gauge.Bridge.exe"));
        QTest::mouseClick(run.button("Button3"), Qt::LeftButton);
        run.clickNode(13);
        break;
    case Action::NewAddOn:
        run.clickNode(0);
        newAddOn();
        break;
    case Action::DelMiddleAddOn:
        delMiddle();
        break;
    case Action::DelNestedAddOn:
        run.tree()->expandAll();
        run.clickNode(4); // Launch.Addon "Inner" inside "Group"
        QTest::mouseClick(run.button("Button2"), Qt::LeftButton);
        break;
    case Action::ClearStructure:
        run.clickNode(9); // Beta's Path
        clear();
        break;
    case Action::Several:
        typeIntoDescr();
        newAddOn();
        delMiddle();
        clear();
        break;
    }
    const QByteArray after = written(run.structure());
    // If the action had changed nothing, every comparison after undo would pass without having
    // tested undo.
    QVERIFY(after != before);

    for (int i = 0; i < steps; ++i)
        pressKeys(QKeySequence::Undo);
    QCOMPARE(written(run.structure()), before);
    QCOMPARE(shown(run), shownAfterUndo);
    // One press too many has to be harmless, and it must not remove anything from what redo can
    // bring back.
    pressKeys(QKeySequence::Undo); // nothing left to undo
    QCOMPARE(written(run.structure()), before);

    for (int i = 0; i < steps; ++i)
        pressKeys(QKeySequence::Redo);
    QCOMPARE(written(run.structure()), after);
    for (int i = 0; i < steps; ++i)
        pressKeys(QKeySequence::Undo);
    QCOMPARE(written(run.structure()), before);
    for (int i = 0; i < steps; ++i)
        pressKeys(QKeySequence::Redo);

    m_dialogs.answers << QMessageBox::Yes;
    // close() returns false if the window refuses to close, so this also shows that the save went
    // through.
    QVERIFY(run.form.close());
    QCOMPARE(m_dialogs.errors, QStringList());
    QCOMPARE(readBytes(prefix.launchPath()), after);
}

// Combines each undo key of the platform with each redo key, so the number of rows depends on the
// system the test runs on.
void tst_Form1::undoKeys_data()
{
    QTest::addColumn<QKeySequence>("undoKeys");
    QTest::addColumn<QKeySequence>("redoKeys");
    for (const QKeySequence &undo : QKeySequence::keyBindings(QKeySequence::Undo)) {
        for (const QKeySequence &redo : QKeySequence::keyBindings(QKeySequence::Redo))
            QTest::addRow("%s, %s", qPrintable(undo.toString()), qPrintable(redo.toString()))
                << undo << redo;
    }
}

// Every key the platform has for undo and redo works, also while the text box has the focus.
void tst_Form1::undoKeys()
{
    QFETCH(QKeySequence, undoKeys);
    QFETCH(QKeySequence, redoKeys);

    Prefix prefix;
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    run.clickNode(0);
    QTest::mouseClick(run.edit(), Qt::LeftButton);
    QTest::keyClicks(run.edit(), QStringLiteral("X"));
    QCOMPARE(QApplication::focusWidget(), run.edit());
    // The stack is looked at directly, because the text alone cannot tell whose undo was at work:
    // the line edit has an undo of its own that would give the same letters.
    auto *stack = run.form.findChild<QUndoStack *>();
    QVERIFY(stack);
    // Typing one letter made exactly one step. After undo the step is still on the stack, with the
    // index moved to 0, and that is what makes redo possible.
    QCOMPARE(stack->count(), 1);
    QTest::keySequence(run.edit(), undoKeys);
    QCOMPARE(run.value(0), QStringLiteral("Launch"));
    QCOMPARE(run.edit()->text(), QStringLiteral("Launch"));
    // The window's undo, not the text box's own, which would be a new change.
    QCOMPARE(stack->index(), 0);
    QVERIFY(stack->canRedo());
    QTest::keySequence(run.edit(), redoKeys);
    QCOMPARE(stack->index(), 1);
    QCOMPARE(run.value(0), QStringLiteral("LaunchX"));
    QCOMPARE(run.edit()->text(), QStringLiteral("LaunchX"));
}

// Merely selecting nodes changes nothing, so there is nothing to undo.
void tst_Form1::selectingIsNoStep()
{
    // The nodes used here show the text box or the buttons, not the check box, which rewrites a
    // value when it is left after having had the focus. If selecting a node had made a step, the
    // undo key would find something to take back.
    Prefix prefix;
    prefix.writeLaunchFile(fixture(QStringLiteral("editors.xml")));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    for (int node : { 0, 1, 8, 4, 0 })
        run.clickNode(node);
    auto *undo = run.form.findChild<QAction *>(QStringLiteral("undoAction"));
    QVERIFY(undo);
    const QByteArray before = written(run.structure());
    pressKeys(QKeySequence::Undo);
    QCOMPARE(written(run.structure()), before);
    QCOMPARE(run.value(1), QStringLiteral("exe.xml"));
}

// The first three rows change what is on show: the selected value itself, or the Name of the
// selected entry, which stands in Label2. The last one changes a node elsewhere, and the editor
// must not be loaded with its value.
void tst_Form1::editorsFollowTheModel_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("changed");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shownAfter");

    // three-addons.xml: Disabled 2; Alpha 4 (Name 5, Path 6); Beta 7 (Name 8, Path 9).
    QTest::newRow("the selected Path") << 9 << 9 << "C:\\Other\\b.exe"
                                       << "Edit1=C:\\Other\\b.exe";
    QTest::newRow("the selected entry's Name") << 7 << 8 << "Renamed"
                                               << "Label2=Renamed";
    QTest::newRow("the selected check box") << 2 << 2 << "True"
                                            << "CheckBox1=Disabled on";
    QTest::newRow("another entry's Path") << 9 << 6 << "C:\\x.exe"
                                          << "Edit1=C:\\Beta\\beta.exe";
}

// A value changed in the model, not through an editor, shows in the editors at once; loading it
// is no change of its own, so nothing goes on the undo stack.
void tst_Form1::editorsFollowTheModel()
{
    QFETCH(int, selected);
    QFETCH(int, changed);
    QFETCH(QString, value);
    QFETCH(QString, shownAfter);

    Prefix prefix;
    prefix.writeLaunchFile(fixture(QStringLiteral("three-addons.xml")));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    run.clickNode(selected);
    // Goes to the model directly, past the editors and the undo commands. The editor has to load
    // the new value without sending it back as if the user had typed it, and the empty stack shows
    // that.
    run.structure().setValue(run.node(changed), value);
    QCOMPARE(shown(run), shownAfter);
    QCOMPARE(run.value(changed), value);
    auto *stack = run.form.findChild<QUndoStack *>();
    QVERIFY(stack);
    QCOMPARE(stack->count(), 0);
}

// Node 9 is Beta's Path, so it disappears because its parent is removed and not because it is
// removed itself.
void tst_Form1::removedSelectionSelectsNoNeighbour_data()
{
    QTest::addColumn<int>("selected");
    QTest::newRow("the entry") << 7;
    QTest::newRow("a setting of it") << 9;
}

// The selected node or its entry removed from the model: no neighbour becomes the selected node.
void tst_Form1::removedSelectionSelectsNoNeighbour()
{
    QFETCH(int, selected);

    Prefix prefix;
    prefix.writeLaunchFile(fixture(QStringLiteral("three-addons.xml")));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    run.clickNode(selected);
    // When the current row is removed, Qt's item views move on to a neighbour by themselves. The
    // editors would then belong to an entry the user never selected, and the next key or click on
    // Del AddOn would hit that one.
    run.structure().removeSubtree(run.node(7)); // Beta
    QVERIFY(!run.tree()->currentIndex().isValid());
    QVERIFY(!run.tree()->selectionModel()->hasSelection());
    QCOMPARE(run.form.findChild<QUndoStack *>()->count(), 0);
}

void tst_Form1::closeQuestion_data()
{
    QTest::addColumn<QString>("startOption");
    QTest::addColumn<QByteArray>("file"); // null: no file at start
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QByteArray>("written"); // null: no file afterwards

    // Read when the table is filled. The file holds the default structure with one new entry,
    // which is what the test makes with a single click on New AddOn.
    const QByteArray golden
        = readBytes(QStringLiteral(TEST_DATA_DIR "/golden/default-with-addon.xml"));
    const QByteArray editors = fixture(QStringLiteral("editors.xml"));
    QTest::newRow("Yes writes the layout")
        << QString() << QByteArray() << QMessageBox::Yes << true << golden;
    QTest::newRow("No leaves the file as it was")
        << QString() << editors << QMessageBox::No << true << editors;
    QTest::newRow("No writes nothing")
        << QString() << QByteArray() << QMessageBox::No << true << QByteArray();
    QTest::newRow("Cancel keeps the window")
        << QString() << editors << QMessageBox::Cancel << false << editors;
    // The exact bytes in dll mode: Windows line ends, an empty Path as a single tag, an empty line
    // at the end, and no CommandLine or NewConsole.
    QTest::newRow("Yes in dll mode")
        << "-d" << QByteArray() << QMessageBox::Yes << true
        << QByteArray("<SimBase.Document Type=\"Launch\" version=\"1,0\">\r\n"
                      "  <Descr>Launch</Descr>\r\n"
                      "  <Filename>dll.xml</Filename>\r\n"
                      "  <Disabled>False</Disabled>\r\n"
                      "  <Launch.ManualLoad>False</Launch.ManualLoad>\r\n"
                      "  <Launch.Addon>\r\n"
                      "    <Disabled>True</Disabled>\r\n"
                      "    <ManualLoad>False</ManualLoad>\r\n"
                      "    <Name>AddOn</Name>\r\n"
                      "    <Path/>\r\n"
                      "  </Launch.Addon>\r\n"
                      "</SimBase.Document>\r\n\r\n");
}

void tst_Form1::closeQuestion()
{
    QFETCH(QString, startOption);
    QFETCH(QByteArray, file);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, closed);
    QFETCH(QByteArray, written);

    const QString name
        = startOption.isEmpty() ? QStringLiteral("exe.xml") : QStringLiteral("dll.xml");
    Prefix prefix;
    if (!file.isNull())
        prefix.writeLaunchFile(file, name);
    Run run(m_dialogs, startOption);
    QVERIFY(run.showActive());
    // Every row makes a change before closing. With a file present a text is changed as well, so
    // that No and Cancel have edits to keep away from the disk.
    QTest::mouseClick(run.button("Button1"), Qt::LeftButton);
    if (!file.isNull()) {
        run.clickNode(0);
        QTest::keyClicks(run.edit(), QStringLiteral("changed"));
    }

    // The answer has to be there before the click on Exit, because the question is asked and
    // answered within that click.
    m_dialogs.answers << answer;
    QTest::mouseClick(run.button("Button4"), Qt::LeftButton);

    QCOMPARE(m_dialogs.questions, QStringList { "Save tree items to " + name + " file?" });
    QCOMPARE(run.form.isVisible(), !closed);
    QCOMPARE(m_dialogs.errors, QStringList());
    // A null value means that no file may exist after closing. This differs from an empty file,
    // which readBytes() alone might not show.
    if (written.isNull())
        QVERIFY(!QFile::exists(prefix.launchPath(name)));
    else
        QCOMPARE(readBytes(prefix.launchPath(name)), written);
}

// Clear Structure and Yes replace the user's list; the history still holds it, while exe.bak
// stays the file as it was read.
void tst_Form1::clearedListKeptInHistory()
{
    // Two copies with two purposes are checked: the history keeps the version that a save
    // replaced, while exe.bak is written when the file is read.
    Prefix prefix;
    const QByteArray original = fixture(QStringLiteral("three-addons.xml"));
    prefix.writeLaunchFile(original);
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    QTest::mouseClick(run.button("Button5"), Qt::LeftButton);
    m_dialogs.answers << QMessageBox::Yes;
    QVERIFY(run.form.close());
    QCOMPARE(m_dialogs.errors, QStringList());

    // A new object on the same root folder, so the version is found through the disk and not
    // through anything the window remembers. Exactly one version is expected, since init() emptied
    // the folder and the window saved once.
    const FileHistory history(FileHistory::standardRoot());
    const QStringList versions = history.versions(prefix.launchPath());
    QCOMPARE(versions.size(), 1);
    QCOMPARE(readBytes(versions.first()), original);
    QCOMPARE(readBytes(prefix.launchFolder() + QStringLiteral("exe.bak")), original);
    QVERIFY(!readBytes(prefix.launchPath()).contains("Alpha"));
}

// Yes takes the lock the console program takes: a save waits while a run holds it, and the
// change of neither is lost.
void tst_Form1::saveWaitsForTheConsoleProgramsLock()
{
    // The lock is taken by the test in place of the console program, on the same folder and the
    // same file path that a save uses. Both must match, or the two would not exclude each other.
    Prefix prefix;
    prefix.writeLaunchFile(fixture(QStringLiteral("three-addons.xml")));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    QTest::mouseClick(run.button("Button5"), Qt::LeftButton); // Clear Structure

    auto held
        = std::make_unique<LaunchFileLock>(LaunchFileLock::standardFolder(), prefix.launchPath());
    QString error;
    QVERIFY2(held->lock(0, &error), qPrintable(error));
    // Let go from another thread: the window waits in its own.
    constexpr int HeldMs = 400;
    // Started before the window is closed, because close() does not come back until the save has
    // the lock. Without this thread nobody would ever let go of it.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(HeldMs));
        held->unlock();
    });
    QElapsedTimer waited;
    waited.start();
    m_dialogs.answers << QMessageBox::Yes;
    // The result is only kept here and checked after join(). A QVERIFY that fails returns at once,
    // and destroying a std::thread that has not been joined ends the whole program.
    const bool closed = run.form.close();
    const qint64 elapsed = waited.elapsed();
    releaser.join();
    QVERIFY(closed);
    QCOMPARE(m_dialogs.errors, QStringList());
    // The thread may begin its sleep slightly before the clock is started, so the measured time
    // can be a little under 400 ms. At least 350 ms must have passed, which is far more than a
    // save that did not wait would need.
    QVERIFY2(elapsed >= HeldMs - 50, qPrintable(QString::number(elapsed)));
    QVERIFY(!readBytes(prefix.launchPath()).contains("Alpha"));
}

// A box after a save waits for the user; the console program's runs do not wait with it.
void tst_Form1::boxAfterSaveHoldsNoLock()
{
    Prefix prefix(false); // the LocalCache folder does not exist: the save fails
    Run run(m_dialogs);
    QVERIFY(run.showActive());

    // Stays as it is if the callback never runs, so the last comparison cannot pass just because
    // no box appeared.
    QString lockError = QStringLiteral("no box was shown");
    // Runs while the error box counts as open and tries to take the same lock without waiting. If
    // the window still held it, the attempt would fail and lockError would have a text. The
    // callback uses local variables, so it is removed again before they go out of scope.
    m_dialogs.whileError = [&] {
        LaunchFileLock other(LaunchFileLock::standardFolder(), prefix.launchPath());
        lockError.clear();
        other.lock(0, &lockError);
    };
    m_dialogs.answers << QMessageBox::Yes;
    QVERIFY(!run.form.close());
    m_dialogs.whileError = nullptr;
    QCOMPARE(m_dialogs.errors.size(), 1);
    QCOMPARE(lockError, QString());
}

// A Yes that cannot be carried out must not cost the user the list: the close is refused, the box
// names the file, and no half-written file is left behind.
void tst_Form1::failedSaveKeepsWindowOpen()
{
    Prefix prefix(false); // the LocalCache folder does not exist
    Run run(m_dialogs);
    QVERIFY(run.showActive());

    m_dialogs.answers << QMessageBox::Yes;
    QVERIFY(!run.form.close());
    QVERIFY(run.form.isVisible());
    QCOMPARE(m_dialogs.errors.size(), 1);
    QVERIFY2(m_dialogs.errors.first().contains(QDir::toNativeSeparators(prefix.launchPath())),
        qPrintable(m_dialogs.errors.first()));
    QVERIFY(!QFile::exists(prefix.launchPath()));

    // The user can still leave without saving.
    m_dialogs.answers << QMessageBox::No;
    QVERIFY(run.form.close());
    // Asked once for the failed Yes and once for the No. The second close brings no new error, as
    // No does not try to write.
    QCOMPARE(m_dialogs.questions.size(), 2);
    QCOMPARE(m_dialogs.errors.size(), 1);
}

// Two ways for a save to fail: the folder for the file is missing, or the name is taken by a
// folder. In the second case the launch folder exists, and the failure comes at the file itself.
void tst_Form1::everyCloseAsksAgainAfterAFailedSave_data()
{
    QTest::addColumn<bool>("folderInTheWay"); // else the launch folder does not exist

    QTest::newRow("the folder does not exist") << false;
    QTest::newRow("a folder named exe.xml") << true;
}

// With the real boxes, as the user meets them: Yes fails, the error box is dismissed, and then
// Exit and a close request from the window system each ask the question again.
void tst_Form1::everyCloseAsksAgainAfterAFailedSave()
{
    QFETCH(bool, folderInTheWay);

    Prefix prefix(folderInTheWay);
    if (folderInTheWay)
        QVERIFY(QDir().mkpath(prefix.launchPath()));

    // Answers each box as it opens: the close question with the next answer, the error box by
    // its OK button (and a plain message box at start, should there be one).
    QList<QMessageBox::StandardButton> answers;
    // One entry for each box in the order they appear. The lists and the pointer are declared
    // before the timer and the window, so they are still there for every box that opens.
    QStringList seen;
    QStringList errors;
    // A QPointer becomes null when its box is deleted. A later box that happens to get the same
    // address is therefore not taken for the one already answered.
    QPointer<QMessageBox> last;
    QTimer poll;
    poll.setInterval(10);
    // A real box runs its own event loop inside the click that opened it, so the test cannot go on
    // to answer it in its next line. The timer fires within that loop. Boxes already answered or
    // not yet visible are passed over, so each box is clicked once.
    connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == last || !box->isVisible())
            return;
        last = box;
        if (box->icon() == QMessageBox::NoIcon) {
            box->button(QMessageBox::Ok)->click();
        } else if (box->icon() == QMessageBox::Question) {
            seen << QStringLiteral("question");
            // When the list has run out, the answer is Cancel. An unexpected question then shows
            // up as a wrong count and does not leave the test waiting for good.
            box->button(answers.isEmpty() ? QMessageBox::Cancel : answers.takeFirst())->click();
        } else {
            seen << QStringLiteral("error");
            // As it reads: the box joins the characters of a path with invisible ones.
            QString text = box->text();
            // Removes word joiners and zero-width spaces and turns no-break spaces into ordinary
            // ones. What remains is the text as it is read, which can be searched for the plain
            // path.
            text.remove(QChar(0x2060)).remove(QChar(0x200B)).replace(QChar(0x00A0), u' ');
            errors << text;
            box->button(QMessageBox::Ok)->click();
        }
    });
    // Started before the window is created, because a message box may already appear while the
    // file is read.
    poll.start();
    WidgetDialogs dialogs;
    Run run(dialogs);
    QVERIFY(run.showActive());
    run.clickNode(0);
    QTest::keyClicks(run.edit(), QStringLiteral(" edited"));
    const QString edited = run.value(0);

    answers << QMessageBox::Yes;
    QTest::mouseClick(run.button("Button4"), Qt::LeftButton);
    QTRY_COMPARE(seen, QStringList({ "question", "error" }));
    QVERIFY(run.form.isVisible());
    QVERIFY2(errors.value(0).contains(QDir::toNativeSeparators(prefix.launchPath())),
        qPrintable(errors.value(0)));
    // The failed save must leave the edit in the list, as the user may still want to save it once
    // the cause is gone.
    QCOMPARE(run.value(0), edited);

    // Exit, as the user presses it next, without a click elsewhere first.
    answers << QMessageBox::Cancel;
    QTest::mouseClick(run.button("Button4"), Qt::LeftButton);
    QTRY_COMPARE(seen.size(), 3);
    QCOMPARE(seen.last(), QStringLiteral("question"));
    QVERIFY(run.form.isVisible());

    // The window system's close request (the title bar's close button, Alt+F4).
    answers << QMessageBox::Cancel;
    // Sent to the QWindow beneath the form, which is the way a request from the window system
    // takes. It is a different path from the Exit button and from calling close(), and it has to
    // lead to the same question.
    QCloseEvent request;
    QCoreApplication::sendEvent(run.form.windowHandle(), &request);
    QTRY_COMPARE(seen.size(), 4);
    QCOMPARE(seen.last(), QStringLiteral("question"));
    QVERIFY(!request.isAccepted());
    QVERIFY(run.form.isVisible());

#ifdef Q_OS_WIN
    // On Windows' own platform (real windows, under Wine in an X server): the message that the
    // title bar's close button sends.
    if (QGuiApplication::platformName() == QLatin1String("windows")) {
        answers << QMessageBox::Cancel;
        // The message is only posted, so it is handled when the event loop runs next. This is why
        // the question is waited for.
        QVERIFY(PostMessageW(reinterpret_cast<HWND>(run.form.winId()), WM_CLOSE, 0, 0));
        QTRY_COMPARE(seen.size(), 5);
        QCOMPARE(seen.last(), QStringLiteral("question"));
        QVERIFY(run.form.isVisible());
    }
#endif

    // No ends it, and the file stays as it was.
    const qsizetype asked = seen.size();
    answers << QMessageBox::No;
    QTest::mouseClick(run.button("Button4"), Qt::LeftButton);
    QTRY_VERIFY(!run.form.isVisible());
    QCOMPARE(seen.size(), asked + 1);
    QCOMPARE(QFileInfo(prefix.launchPath()).isDir(), folderInTheWay);
}

// The file can be read but not backed up. Both must be told apart: one error for the backup, no
// message about the content, and the three entries in the list.
void tst_Form1::backupFailureShownAndFileStillRead()
{
    Prefix prefix;
    prefix.writeLaunchFile(fixture(QStringLiteral("three-addons.xml")));
    // A folder where exe.bak should go: the backup cannot be written.
    QVERIFY(QDir(prefix.launchFolder()).mkdir(QStringLiteral("exe.bak")));

    Run run(m_dialogs);
    QCOMPARE(m_dialogs.errors.size(), 1);
    QVERIFY2(m_dialogs.errors.first().contains(
                 QDir::toNativeSeparators(prefix.launchFolder() + QStringLiteral("exe.bak"))),
        qPrintable(m_dialogs.errors.first()));
    QCOMPARE(m_dialogs.messages, QStringList());
    QCOMPARE(
        run.label("Label1")->text(), QStringLiteral("SimBase.Document  Type=Launch  Version=1,0"));
    QCOMPARE(run.topLevel().mid(4),
        QStringList({ "Launch.Addon=Alpha", "Launch.Addon=Beta", "Launch.Addon=Gamma" }));

    m_dialogs.answers << QMessageBox::No;
    QVERIFY(run.form.close());
}

// Undo starts from what was recovered: there is nothing to take back at first, and a change
// taken back gives the recovered structure again.
void tst_Form1::undoStartsFromTheRecoveredStructure()
{
    // The entry's end tag is missing, so the structure comes from the recovery: one Descr and one
    // entry, without the other default settings. The undo stack has to begin there and not at an
    // empty or default structure.
    Prefix prefix;
    prefix.writeLaunchFile("<SimBase.Document Type=\"Launch\" version=\"1,0\">\n"
                           "<Descr>Launch</Descr>\n<Launch.Addon><Name>Kept</Name>\n"
                           "</SimBase.Document>\n");
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    const QStringList recovered { "Descr", "Launch.Addon=Kept" };
    QCOMPARE(run.topLevel(), recovered);
    const QByteArray before = written(run.structure());

    // Pressed before any change. If loading the recovered nodes had been put on the stack, this
    // would take the list away from the user.
    pressKeys(QKeySequence::Undo);
    QCOMPARE(written(run.structure()), before);
    run.clickNode(0);
    QTest::mouseClick(run.button("Button1"), Qt::LeftButton); // New AddOn
    QCOMPARE(run.topLevel(), recovered + QStringList { "Launch.Addon=AddOn" });
    pressKeys(QKeySequence::Undo);
    QCOMPARE(written(run.structure()), before);
    pressKeys(QKeySequence::Undo);
    QCOMPARE(run.topLevel(), recovered);

    m_dialogs.answers << QMessageBox::No;
    QVERIFY(run.form.close());
}

// Only the beginning of the saved file is compared. For the repaired list this is the whole layout
// up to the closing tag, for the default structure it is enough to tell that it was written.
void tst_Form1::yesKeepsUnreadableFileBeforeReplacingIt_data()
{
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QByteArray>("writtenStart");

    QTest::newRow("recovered: Yes writes the repaired list")
        << QByteArray("<SimBase.Document><Launch.Addon><Name>Kept</Name></SimBase.Document>")
        << QByteArray("<SimBase.Document Type=\"Launch\" version=\"1,0\">\r\n  <Launch.Addon>\r\n"
                      "    <Name>Kept</Name>\r\n  </Launch.Addon>\r\n</SimBase.Document>\r\n");
    QTest::newRow("nothing recovered: Yes writes the default structure")
        << QByteArray("\x01\x02 not a launch file \x03")
        << QByteArray(
               "<SimBase.Document Type=\"Launch\" version=\"1,0\">\r\n  <Descr>Launch</Descr>"
               "\r\n  <Filename>exe.xml</Filename>\r\n");
}

// A damaged file may still hold entries the simulator launches: Yes keeps its bytes under a name
// of their own before the repaired list or the default structure replaces it.
void tst_Form1::yesKeepsUnreadableFileBeforeReplacingIt()
{
    QFETCH(QByteArray, damaged);
    QFETCH(QByteArray, writtenStart);

    Prefix prefix;
    prefix.writeLaunchFile(damaged);
    Run run(m_dialogs);
    QCOMPARE(m_dialogs.messages.size(), 1);
    QVERIFY(m_dialogs.messages.first().startsWith(QLatin1String("File is empty or incorrect!")));

    m_dialogs.answers << QMessageBox::Yes;
    QVERIFY(run.form.close());
    QCOMPARE(m_dialogs.errors, QStringList());
    // The copy's name has a part that changes from save to save, so it is found by a pattern.
    // Exactly one must match, and it must have the bytes from before the save.
    const QStringList copies
        = QDir(prefix.launchFolder()).entryList({ QStringLiteral("exe.unreadable-*.xml") });
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readBytes(prefix.launchFolder() + copies.first()), damaged);
    QVERIFY2(readBytes(prefix.launchPath()).startsWith(writtenStart),
        readBytes(prefix.launchPath()).constData());
}

// An installer that adds its entry while the window is open does not lose it to Yes.
void tst_Form1::yesKeepsAnotherProgramsVersionAndSaysWhere()
{
    Prefix prefix;
    prefix.writeLaunchFile(fixture(QStringLiteral("three-addons.xml")));
    Run run(m_dialogs);
    QCOMPARE(m_dialogs.errors, QStringList());

    const QByteArray installed = fixture(QStringLiteral("three-addons.xml"))
                                     .replace("</SimBase.Document>",
                                         "<Launch.Addon><Name>Installed</Name></Launch.Addon>"
                                         "</SimBase.Document>");
    // Written after the window has read the file and before it saves. The save must therefore
    // compare the file on disk with what was read at the start, and not just replace it.
    prefix.writeLaunchFile(installed);
    m_dialogs.answers << QMessageBox::Yes;
    QVERIFY(run.form.close());

    const QStringList copies
        = QDir(prefix.launchFolder()).entryList({ QStringLiteral("exe.changed-*.xml") });
    QCOMPARE(copies.size(), 1);
    const QString copy = prefix.launchFolder() + copies.first();
    QCOMPARE(readBytes(copy), installed);
    // The save succeeded and the window closed, but the notice is given through the same box as
    // errors. It tells where the other program's version is kept and which entry came from it.
    QCOMPARE(m_dialogs.errors.size(), 1);
    QVERIFY2(m_dialogs.errors.first().contains(QDir::toNativeSeparators(copy)),
        qPrintable(m_dialogs.errors.first()));
    // The installer's entry is in the saved list, and the box names it.
    QVERIFY(readBytes(prefix.launchPath()).contains("<Name>Installed</Name>"));
    QVERIFY2(m_dialogs.errors.first().contains(QLatin1String("Added Installed")),
        qPrintable(m_dialogs.errors.first()));
}

namespace {

// A launch file of entries given as "Name|Path|Disabled".
QByteArray launchFileOf(const QStringList &entries)
{
    // Writes the form that entriesOf() reads back, so tables can use one short text for an entry
    // in both directions. Missing parts become empty settings. The texts go in unescaped, so they
    // must not contain XML's special characters.
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<SimBase.Document Type=\"Launch\" version=\"1,0\">\n"
                       "  <Descr>Launch</Descr>\n  <Filename>exe.xml</Filename>\n";
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(u'|');
        bytes += "  <Launch.Addon>\n    <Disabled>" + parts.value(2).toUtf8()
            + "</Disabled>\n    <Name>" + parts.value(0).toUtf8() + "</Name>\n    <Path>"
            + parts.value(1).toUtf8() + "</Path>\n  </Launch.Addon>\n";
    }
    return bytes + "</SimBase.Document>\n";
}

// The entries of a list as "Name|Path|Disabled", in its order.
QStringList entriesOf(const AddonStructure &list)
{
    // The order of the entries is kept, since the tests also pin down where an added entry ends up
    // in the list.
    QStringList entries;
    for (const QModelIndex &entry : addonentries::entries(list))
        entries << QStringList { addonentries::settingValue(list, entry, u"Name"),
            addonentries::settingValue(list, entry, u"Path"),
            addonentries::settingValue(list, entry, u"Disabled") }
                       .join(u'|');
    return entries;
}

} // namespace

void tst_Form1::yesAppliesTheWindowsChangesToAnotherProgramsVersion_data()
{
    // Each row has three versions of the list: what both sides started from, what the window made
    // of it, and what the other program wrote. The saved column is the result of applying the
    // window's changes to the other version, and told is what the box must mention.
    QTest::addColumn<QStringList>("read"); // the file as the window read it
    QTest::addColumn<QStringList>("edits"); // the window's: "set Name Setting value",
                                            // "remove Name", "add Name|Path|Disabled"
    QTest::addColumn<QStringList>("other"); // what another program wrote meanwhile
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QStringList>("told"); // what the box says came from the other program

    const QString alpha = QStringLiteral("Alpha|C:\\Alpha\\alpha.exe|False");
    const QString beta = QStringLiteral("Beta|C:\\Beta\\beta.exe|False");
    QTest::newRow("the other added an entry, the window changed another")
        << QStringList { alpha, beta } << QStringList { "set Alpha Disabled True" }
        << QStringList { alpha, beta, "Installed|C:\\Installed\\i.exe|False" }
        << QStringList { "Alpha|C:\\Alpha\\alpha.exe|True", beta,
               "Installed|C:\\Installed\\i.exe|False" }
        << QStringList { "Added Installed (C:\\Installed\\i.exe)" };
    // Beta is gone from the other version and the window did not touch it, so it stays gone. Delta
    // was added after Beta in the window and now follows Alpha.
    QTest::newRow("the other removed an entry, the window added one after it")
        << QStringList { alpha, beta } << QStringList { "add Delta|D:\\Delta\\delta.exe|False" }
        << QStringList { alpha } << QStringList { alpha, "Delta|D:\\Delta\\delta.exe|False" }
        << QStringList { "Removed Beta (C:\\Beta\\beta.exe)" };
    // Both changed Beta, but not the same setting, so both changes are kept: the new Path from the
    // other program and the new state from the window.
    QTest::newRow("the other changed an entry's Path, the window its Disabled")
        << QStringList { alpha, beta } << QStringList { "set Beta Disabled True" }
        << QStringList { alpha, "Beta|E:\\Moved\\beta.exe|False" }
        << QStringList { alpha, "Beta|E:\\Moved\\beta.exe|True" }
        << QStringList { "Path changed from \"C:\\Beta\\beta.exe\" to \"E:\\Moved\\beta.exe\"" };
    // Settings are weighed one by one. For the Path the window's value wins over the other
    // program's, while Disabled was changed only by the other program and is taken over. The box
    // has to mention just that one.
    QTest::newRow("both changed the same setting: the window's value stays")
        << QStringList { alpha, beta } << QStringList { "set Alpha Path F:\\Window\\alpha.exe" }
        << QStringList { "Alpha|G:\\Other\\alpha.exe|True", beta }
        << QStringList { "Alpha|F:\\Window\\alpha.exe|True", beta }
        << QStringList { "Disabled changed from \"False\" to \"True\"" };
    // Removing an entry in the window counts for more than a change the other program made to it.
    QTest::newRow("the window removed an entry the other changed")
        << QStringList { alpha, beta } << QStringList { "remove Beta" }
        << QStringList { alpha, "Beta|C:\\Beta\\beta.exe|True",
               "Installed|C:\\Installed\\i.exe|False" }
        << QStringList { alpha, "Installed|C:\\Installed\\i.exe|False" }
        << QStringList { "Added Installed" };
    // The reverse case: an entry that the window changed comes back although the other program
    // removed it. Alpha, which the window left alone, stays removed.
    QTest::newRow("the window changed an entry the other removed: it stays")
        << QStringList { alpha, beta } << QStringList { "set Beta Disabled True" }
        << QStringList { beta } << QStringList { "Beta|C:\\Beta\\beta.exe|True" }
        << QStringList { "Removed Alpha" };
}

// With the window open, another program (an installer) changes the file; Yes applies the
// window's own changes to that program's version, keeps that version as the changed copy, and
// the box says what came from the other program.
void tst_Form1::yesAppliesTheWindowsChangesToAnotherProgramsVersion()
{
    QFETCH(QStringList, read);
    QFETCH(QStringList, edits);
    QFETCH(QStringList, other);
    QFETCH(QStringList, saved);
    QFETCH(QStringList, told);

    Prefix prefix;
    prefix.writeLaunchFile(launchFileOf(read));
    Run run(m_dialogs);
    QCOMPARE(m_dialogs.errors, QStringList());
    AddonStructure &list = run.structure();
    for (const QString &edit : edits) {
        // The words are separated by single blanks, so names and values in the table must not
        // contain any. In "add" the entry is one word and is split once more at the bars.
        const QStringList words = edit.split(u' ');
        // The entry is looked up again for each edit, because an index from before an edit may no
        // longer be valid after it. For "set" and "remove" exactly one entry must have the name.
        const QModelIndexList named = addonentries::entriesNamed(list, words.value(1));
        if (words.first() == u"set") {
            QCOMPARE(named.size(), 1);
            QVERIFY(addonentries::setSetting(list, named.first(), words.value(2), words.value(3)));
        } else if (words.first() == u"remove") {
            QCOMPARE(named.size(), 1);
            addonentries::remove(list, named);
        } else {
            const QStringList parts = words.value(1).split(u'|');
            addonentries::Settings settings;
            settings.set(u"Name", parts.value(0));
            settings.set(u"Path", parts.value(1));
            settings.set(u"Disabled", parts.value(2));
            QVERIFY(addonentries::addOrUpdate(list, LaunchMode::Exe, settings));
        }
    }
    const QByteArray otherBytes = launchFileOf(other);
    // Replaces the file after the window's edits are made and before they are saved, which is the
    // moment that puts the two versions in conflict.
    prefix.writeLaunchFile(otherBytes);

    m_dialogs.answers << QMessageBox::Yes;
    QVERIFY(run.form.close());

    AddonStructure written;
    LaunchFile file(prefix.launchPath());
    // The check reads the file with the program's own reader, which would write a backup beside
    // it. That is switched off so that the check leaves the folder as the window left it.
    file.setWritesBackup(false);
    QCOMPARE(file.load(written).outcome, LoadReport::Outcome::Loaded);
    QCOMPARE(entriesOf(written), saved);
    // The window's own list must match the file too, so what the user sees is what was saved, with
    // the other program's changes in it.
    QCOMPARE(entriesOf(run.structure()), saved);
    const QStringList copies
        = QDir(prefix.launchFolder()).entryList({ QStringLiteral("exe.changed-*.xml") });
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readBytes(prefix.launchFolder() + copies.first()), otherBytes);
    QCOMPARE(m_dialogs.errors.size(), 1);
    for (const QString &text : told)
        QVERIFY2(m_dialogs.errors.first().contains(text), qPrintable(m_dialogs.errors.first()));
}

void tst_Form1::failedSaveReasonInGerman()
{
    GermanTexts texts;
    QVERIFY(texts.loaded());
    Prefix prefix(false);
    Run run(m_dialogs);
    QVERIFY(run.showActive());

    m_dialogs.answers << QMessageBox::Yes;
    QVERIFY(!run.form.close());
    QCOMPARE(m_dialogs.errors.size(), 1);
    // Only the beginning is compared. The reason after the colon can be worded differently from
    // one system to the next.
    QVERIFY2(m_dialogs.errors.first().startsWith(QDir::toNativeSeparators(prefix.launchPath())
                 + QStringLiteral(" konnte nicht geschrieben werden: ")),
        qPrintable(m_dialogs.errors.first()));
    m_dialogs.answers << QMessageBox::No;
    QVERIFY(run.form.close());
}

// The check box stores its value when it loses the focus, but closing the window by its title bar
// does not move the focus first. The tick must still reach the list before it is written, as the
// "True" in the expected file shows.
void tst_Form1::titleBarCloseStoresCheckBoxFirst()
{
    Prefix prefix;
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    run.clickNode(2); // Disabled "False"
    QTest::mouseClick(run.checkBox(), Qt::LeftButton, {}, QPoint(7, 8)); // on the box
    QVERIFY(run.checkBox()->isChecked());
    QCOMPARE(run.value(2), QStringLiteral("False"));

    // Closing from the title bar sends the close event to the window with the box focused.
    m_dialogs.answers << QMessageBox::Yes;
    QVERIFY(run.form.close());
    QCOMPARE(readBytes(prefix.launchPath()),
        QByteArray("<SimBase.Document Type=\"Launch\" version=\"1,0\">\r\n"
                   "  <Descr>Launch</Descr>\r\n"
                   "  <Filename>exe.xml</Filename>\r\n"
                   "  <Disabled>True</Disabled>\r\n"
                   "  <Launch.ManualLoad>False</Launch.ManualLoad>\r\n"
                   "</SimBase.Document>\r\n\r\n"));
}

// The letters work without Alt, as message boxes take the access keys of their buttons directly.
// Escape and Return both end in Cancel, so a key pressed by accident neither saves nor throws away
// anything.
void tst_Form1::realCloseQuestion_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QMessageBox::StandardButton>("answer");

    QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << QMessageBox::Cancel;
    QTest::newRow("Return takes the default, Cancel") << int(Qt::Key_Return) << QMessageBox::Cancel;
    QTest::newRow("j is Ja") << int(Qt::Key_J) << QMessageBox::Yes;
    QTest::newRow("n is Nein") << int(Qt::Key_N) << QMessageBox::No;
}

// Uses the real box and not the scripted one. No German texts are installed here, and still the
// title and the buttons are expected in German, while the question is shown just as it was passed
// in.
void tst_Form1::realCloseQuestion()
{
    QFETCH(int, key);
    QFETCH(QMessageBox::StandardButton, answer);

    QWidget parent;
    parent.resize(529, 250);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    QString title;
    QString text;
    QStringList buttons;
    QString defaultButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Has to be set up before askToSave(), which does not return until the box is closed. The
    // callback collects what the box shows and presses the key last, since this closes the box and
    // ends the call.
    whenModalBoxOpens([&](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        // The list from buttons() need not be in the order on screen, so it is sorted by position
        // from left to right before the captions are compared.
        QList<QAbstractButton *> list = box->buttons();
        std::sort(list.begin(), list.end(),
            [](QAbstractButton *a, QAbstractButton *b) { return a->x() < b->x(); });
        for (QAbstractButton *button : list)
            buttons << button->text();
        if (box->defaultButton())
            defaultButton = box->defaultButton()->text();
        QTest::keyClick(box, Qt::Key(key));
    });
    WidgetDialogs dialogs;
    QCOMPARE(
        dialogs.askToSave(&parent, QStringLiteral("Save tree items to exe.xml file?")), answer);
    QCOMPARE(title, QStringLiteral("Bestätigen"));
    QCOMPARE(text, QStringLiteral("Save tree items to exe.xml file?"));
    QCOMPARE(buttons, QStringList({ "&Ja", "&Nein", "Abbrechen" }));
    QCOMPARE(defaultButton, QStringLiteral("Abbrechen"));
    QCOMPARE(icon, QMessageBox::Question);
}

// The answer given at a log-off is tied to that log-off. If the session ends, the window must not
// ask again; if the log-off is called off, the answer must be forgotten.
void tst_Form1::logOffAnswerHoldsForThatLogOffOnly_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("logOffGoesOn");

    QTest::newRow("Yes, log-off goes on") << QMessageBox::Yes << true;
    QTest::newRow("No, log-off goes on") << QMessageBox::No << true;
    QTest::newRow("Yes, log-off cancelled") << QMessageBox::Yes << false;
    QTest::newRow("No, log-off cancelled") << QMessageBox::No << false;
}

// Swallows the application's Quit event, which would otherwise end every later event loop of
// this test program; the test then closes the windows as QApplication does on Quit.
class QuitSwallower : public QObject
{
public:
    int quits = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning true stops the event here, before the application acts on it. Every other
        // event and every other object passes untouched. The counter lets the test see that the
        // Quit really came this far.
        if (watched == qApp && event->type() == QEvent::Quit) {
            ++quits;
            return true;
        }
        return false;
    }
};

void tst_Form1::logOffAnswerHoldsForThatLogOffOnly()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, logOffGoesOn);

    Prefix prefix;
    // Installed before the window's own watcher, so it sees the Quit after the window did.
    QuitSwallower swallower;
    // Qt asks the filter that was installed last first. This one comes before the window in time
    // and therefore after it in the order of calls.
    qApp->installEventFilter(&swallower);
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    run.clickNode(0);
    QTest::keyClicks(run.edit(), QStringLiteral(" before"));

    m_dialogs.answers << answer;
    QVERIFY(run.form.queryEndSession());
    QCOMPARE(m_dialogs.questions.size(), 1);
    // With Yes the file is written as part of the answer, while the system is still waiting for
    // it. Saving later, when the session is ending, could be too late. With No there is still no
    // file.
    QCOMPARE(QFile::exists(prefix.launchPath()), answer == QMessageBox::Yes);

    if (logOffGoesOn) {
        // The session ends: the application quits and closes its windows without asking again.
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
        QCOMPARE(swallower.quits, 1);
        QApplication::closeAllWindows();
        QVERIFY(!run.form.isVisible());
        QCOMPARE(m_dialogs.questions.size(), 1);
    } else {
        // Another program cancelled the log-off: the user goes on editing, and a later close asks
        // again, so the new edit is not lost.
        QVERIFY(run.showActive());
        run.clickNode(0);
        QTest::keyClicks(run.edit(), QStringLiteral(" after"));
        m_dialogs.answers << QMessageBox::Yes;
        QVERIFY(run.form.close());
        QCOMPARE(m_dialogs.questions.size(), 2);
        // Both edits are in the file: the one from before the cancelled log-off and the one after
        // it. An answer remembered too long would have closed the window without the second
        // question and lost " after".
        QVERIFY(readBytes(prefix.launchPath()).contains("<Descr>Launch before after</Descr>"));
    }
    qApp->removeEventFilter(&swallower);
}

// Cancel refuses the log-off on the user's behalf: the query returns false, the window stays open
// and nothing is written.
void tst_Form1::logOffCancelledByTheUser()
{
    Prefix prefix;
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    m_dialogs.answers << QMessageBox::Cancel;
    QVERIFY(!run.form.queryEndSession());
    QVERIFY(run.form.isVisible());
    QVERIFY(!QFile::exists(prefix.launchPath()));
}

// An exception derived from std::exception has a text that can be shown. Anything else that is
// thrown, like the number in this test, has none and is reported with a fixed sentence.
void tst_Form1::errorInEventHandling_data()
{
    QTest::addColumn<bool>("standard");
    QTest::addColumn<QString>("shown");
    QTest::newRow("std::exception") << true << "Cannot open C:\\x\\exe.xml";
    QTest::newRow("anything else") << false << "Unknown error";
}

// Qt's event handling does not expect exceptions to pass through it, so the application object
// catches them where events are delivered. The box it shows goes to m_dialogs because init() set
// that as its dialogs.
void tst_Form1::errorInEventHandling()
{
    QFETCH(bool, standard);
    QFETCH(QString, shown);

    Thrower thrower;
    thrower.toThrow = [standard] {
        if (standard)
            throw std::runtime_error("Cannot open C:\\x\\exe.xml");
        throw 42;
    };
    QEvent event(QEvent::User);
    // Returns normally although the handler throws. If the exception came through, Qt Test would
    // report it here and the rest of the test would not run.
    QCoreApplication::sendEvent(&thrower, &event);
    QCOMPARE(m_dialogs.errors, QStringList { shown });

    // The program goes on with the next event.
    int handled = 0;
    // The same receiver and the same event are used again. The second delivery must work as usual
    // and add no further error box.
    thrower.toThrow = [&handled] { ++handled; };
    QCoreApplication::sendEvent(&thrower, &event);
    QCOMPARE(handled, 1);
    QCOMPARE(m_dialogs.errors.size(), 1);
}

void tst_Form1::errorInFormCreate()
{
    // A system whose registry breaks on first use.
    FakeSystem system(QStringLiteral("/nonexistent"));
    system.breakRegistry(QStringLiteral("The registry cannot be read."));
    // The constructor itself must not throw: it reports the error through the dialogs it was given
    // and leaves a window that can still be shown and has its captions. This test builds the form
    // by hand, because it needs a system that fails.
    TForm1 form(QString(), system, m_dialogs);
    QCOMPARE(m_dialogs.errors, QStringList { "The registry cannot be read." });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.findChild<QPushButton *>(QStringLiteral("Button1"))->text(),
        QStringLiteral("New AddOn"));
}

int main(int argc, char *argv[])
{
#ifndef Q_OS_WIN
    // The test's data folder (~/.qttest) in a home of its own: every test empties the history
    // there, and two runs from two build folders would otherwise empty each other's.
    const QTemporaryDir home;
    // Set before the application object exists and before a standard path is asked for, since
    // these are worked out from HOME. The folder is declared first and so removed last, after the
    // application has gone.
    if (!home.isValid() || !qputenv("HOME", QFile::encodeName(home.path())))
        qFatal("no temporary home: %s", qPrintable(home.errorString()));
#endif
    Application app(argc, argv);
    // Nearly every test closes the only window there is. With Qt's default this would ask the
    // application to quit, and the event loops of the tests that follow would end at once.
    app.setQuitOnLastWindowClosed(false);
    // Moves the standard folders to places meant for tests. It must come before any test runs,
    // because init() deletes the history folder with everything in it, and without this it would
    // be the user's own.
    QStandardPaths::setTestModeEnabled(true);
    tst_Form1 test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_form1.moc"
