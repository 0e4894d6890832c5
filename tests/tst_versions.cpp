#include "filehistory.h"
#include "form1harness.h"
#include "keptbefore.h"
#include "keptversions.h"
#include "launchfilereader.h"
#include "launchfilewriter.h"

#include <QListWidget>
#include <QTreeWidget>
#include <QUndoStack>

// The window's versions: the dialog that lists the kept versions of the launch file with what
// differs in each, putting one back as one step that only Yes writes, and the box at start that
// tells what another program removed or changed since this program's last save.

namespace {

// A launch file of these entries, each given as the elements inside its Launch.Addon.
QByteArray listFile(const QStringList &entries)
{
    QByteArray xml = "<SimBase.Document Type=\"Launch\" version=\"1,0\">\r\n"
                     "  <Descr>Launch</Descr>\r\n  <Filename>exe.xml</Filename>\r\n"
                     "  <Disabled>False</Disabled>\r\n"
                     "  <Launch.ManualLoad>False</Launch.ManualLoad>\r\n";
    for (const QString &entry : entries)
        xml += "  <Launch.Addon>" + entry.toUtf8() + "</Launch.Addon>\r\n";
    return xml + "</SimBase.Document>\r\n";
}

QString entry(const QString &name, bool disabled = false)
{
    return QStringLiteral("<Disabled>%1</Disabled><Name>%2</Name><Path>C:\\%2\\%2.exe</Path>")
        .arg(disabled ? QStringLiteral("True") : QStringLiteral("False"), name);
}

QByteArray written(AddonStructure &structure)
{
    QByteArray bytes;
    QString error;
    if (!saveTreeToXml(structure, &bytes, &error))
        return "<not written: " + error.toUtf8() + '>';
    return bytes;
}

// The bytes as the window writes their list.
QByteArray formatted(const QByteArray &bytes)
{
    AddonStructure structure;
    QString rootName;
    if (!loadTreeFromXml(bytes, structure, &rootName))
        return "<not a launch file>";
    return written(structure);
}

QStringList entryNames(Run &run)
{
    QStringList names;
    for (int row = 0; row < run.structure().rowCount(); ++row)
        names << run.structure().entryName(run.structure().index(row, 0));
    names.removeAll(QString());
    return names;
}

// What the dialog showed of the version chosen.
struct Seen
{
    QStringList kinds; // the kind column, newest first
    QStringList entries; // the entries column
    QStringList differences;
};

// Answers the versions dialog: selects the first version of that kind and, when putBack, puts
// it back.
std::function<int(QDialog &)> chooseVersion(const QString &kind, bool putBack, Seen *seen)
{
    return [=](QDialog &dialog) {
        dialog.show();
        auto *list = dialog.findChild<QTreeWidget *>(QStringLiteral("versionList"));
        auto *differences = dialog.findChild<QListWidget *>(QStringLiteral("differences"));
        auto *button = dialog.findChild<QPushButton *>(QStringLiteral("putBack"));
        if (!list || !differences || !button)
            return int(QDialog::Rejected);
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            seen->kinds << list->topLevelItem(row)->text(1);
            seen->entries << list->topLevelItem(row)->text(2);
        }
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            if (list->topLevelItem(row)->text(1).startsWith(kind)) {
                list->setCurrentItem(list->topLevelItem(row));
                break;
            }
        }
        for (int row = 0; row < differences->count(); ++row)
            seen->differences << differences->item(row)->text();
        if (!putBack)
            return int(QDialog::Rejected);
        QTest::mouseClick(button, Qt::LeftButton);
        return dialog.result();
    };
}

} // namespace

class tst_Versions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void putBack_data();
    void putBack();
    void closedWithoutChoosing();
    void boxValueComparedToo();
    void noEditorAfterPutBack();
    void startBox_data();
    void startBox();
    void germanTexts();

private:
    ScriptedDialogs m_dialogs;
};

void tst_Versions::init()
{
    QDir(FileHistory::standardRoot()).removeRecursively();
    m_dialogs = ScriptedDialogs();
    static_cast<Application *>(QCoreApplication::instance())->setDialogs(&m_dialogs);
}

void tst_Versions::cleanupTestCase()
{
    QDir(FileHistory::standardRoot()).removeRecursively();
}

void tst_Versions::putBack_data()
{
    QTest::addColumn<QString>("kind"); // the version put back
    QTest::addColumn<QStringList>("entries"); // its entries, as the list then shows them
    QTest::addColumn<QStringList>("differences"); // shown for it in the dialog

    QTest::newRow("before a save") << "before a save" << QStringList { "Alpha", "Beta", "Gamma" }
                                   << QStringList { "Removed Gamma (C:\\Gamma\\Gamma.exe)" };
    QTest::newRow("another program's version")
        << "another program's version" << QStringList { "Alpha", "Beta", "Delta" }
        << QStringList { "Removed Delta (C:\\Delta\\Delta.exe)",
               "Beta (C:\\Beta\\Beta.exe): Disabled changed from \"True\" to \"False\"" };
    // A damaged copy comes back as far as the recovery reads it.
    QTest::newRow("a damaged file")
        << "damaged file" << QStringList { "Alpha", "Epsilon" }
        << QStringList { "This file is damaged: its list is what could be read of it.",
               "Added Beta (C:\\Beta\\Beta.exe)", "Removed Epsilon (C:\\Epsilon\\Epsilon.exe)" };
    QTest::newRow("the file as read at start")
        << "as read at start" << QStringList { "Alpha", "Beta" } << QStringList();
}

// The chosen version replaces the list on screen as one step; nothing is written until Yes,
// which keeps the replaced file in the history.
void tst_Versions::putBack()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, differences);

    Prefix prefix;
    const QByteArray present = listFile({ entry("Alpha"), entry("Beta") });
    prefix.writeLaunchFile(present);
    const QString launchPath = prefix.launchPath();
    FileHistory history(FileHistory::standardRoot());
    history.setClock([] { return QDateTime(QDate(2024, 5, 1), QTime(10, 0)); });
    writeBytes(launchPath, listFile({ entry("Alpha"), entry("Beta"), entry("Gamma") }));
    QVERIFY(keepBeforeReplacing(history, launchPath, present, nullptr));
    writeBytes(launchPath, present);
    writeBytes(prefix.launchFolder() + "exe.changed-20240501-120000.xml",
        listFile({ entry("Alpha"), entry("Beta", true), entry("Delta") }));
    writeBytes(prefix.launchFolder() + "exe.unreadable-20240501-110000.xml",
        listFile({ entry("Alpha"), entry("Epsilon") }).replace("</Launch.Addon>\r\n<", "<"));

    Run run(m_dialogs);
    QVERIFY(run.showActive());
    QCOMPARE(m_dialogs.messages, QStringList());
    const QByteArray shown = written(run.structure());
    Seen seen;
    m_dialogs.dialogAnswers << chooseVersion(kind, true, &seen);
    QVERIFY(QMetaObject::invokeMethod(&run.form, "showVersions"));
    // Newest first: exe.bak, written at this start.
    QCOMPARE(seen.kinds,
        QStringList({ "as read at start", "another program's version", "damaged file, damaged",
            "before a save" }));
    QCOMPARE(seen.entries, QStringList({ "2", "3", "2", "3" }));
    QCOMPARE(seen.differences, differences);

    QCOMPARE(entryNames(run), entries);
    QCOMPARE(readBytes(launchPath), present);
    QUndoStack &undo = *run.form.findChild<QUndoStack *>();
    QCOMPARE(undo.count(), 1);
    const QByteArray putBack = written(run.structure());
    undo.undo();
    QCOMPARE(written(run.structure()), shown);
    undo.redo();
    QCOMPARE(written(run.structure()), putBack);

    m_dialogs.answers << QMessageBox::Yes;
    QVERIFY(run.form.close());
    QCOMPARE(readBytes(launchPath), putBack);
    // The file it replaced is the newest of the history, as after every save.
    const QStringList versions = history.versions(launchPath);
    QVERIFY(!versions.isEmpty());
    QCOMPARE(readBytes(versions.first()), present);
    QCOMPARE(m_dialogs.errors, QStringList());
}

// Closed without "Put this list back", the dialog changes nothing; Ctrl+H opens it too.
void tst_Versions::closedWithoutChoosing()
{
    Prefix prefix;
    prefix.writeLaunchFile(listFile({ entry("Alpha") }));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    const QByteArray shown = written(run.structure());
    Seen seen;
    m_dialogs.dialogAnswers << chooseVersion(QStringLiteral("as read at start"), false, &seen);
    QTest::keySequence(run.tree(), QKeySequence(Qt::CTRL | Qt::Key_H));
    QCOMPARE(m_dialogs.dialogAnswers.size(), 0);
    QCOMPARE(seen.kinds, QStringList { "as read at start" });
    QCOMPARE(seen.differences, QStringList());
    QCOMPARE(written(run.structure()), shown);
    QCOMPARE(run.form.findChild<QUndoStack *>()->count(), 0);
}

// A tick in the check box that has the focus is stored before the dialog compares the list on
// screen with the versions.
void tst_Versions::boxValueComparedToo()
{
    Prefix prefix;
    prefix.writeLaunchFile(listFile({ entry("Alpha") }));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    run.clickNode(5); // Alpha's Disabled, "False"
    QTest::mouseClick(run.checkBox(), Qt::LeftButton, {}, QPoint(7, 8));
    QCOMPARE(QApplication::focusWidget(), run.checkBox());
    Seen seen;
    m_dialogs.dialogAnswers << chooseVersion(QStringLiteral("as read at start"), false, &seen);
    QTest::keySequence(run.checkBox(), QKeySequence(Qt::CTRL | Qt::Key_H));
    QCOMPARE(m_dialogs.dialogAnswers.size(), 0);
    QCOMPARE(seen.differences,
        QStringList {
            "Alpha (C:\\Alpha\\Alpha.exe): Disabled changed from \"False\" to \"True\"" });
    QCOMPARE(run.value(5), QStringLiteral("True"));
    QCOMPARE(run.form.findChild<QUndoStack *>()->count(), 1);
}

// The list put back has no node selected: no text box stays to take typing that no node keeps.
void tst_Versions::noEditorAfterPutBack()
{
    Prefix prefix;
    prefix.writeLaunchFile(listFile({ entry("Alpha") }));
    Run run(m_dialogs);
    QVERIFY(run.showActive());
    run.clickNode(0); // Descr, in the text box
    QCOMPARE(run.visibleEditors(), QStringList { "Edit1" });
    Seen seen;
    m_dialogs.dialogAnswers << chooseVersion(QStringLiteral("as read at start"), true, &seen);
    QTest::keySequence(run.tree(), QKeySequence(Qt::CTRL | Qt::Key_H));
    QCOMPARE(m_dialogs.dialogAnswers.size(), 0);
    QCOMPARE(run.form.findChild<QUndoStack *>()->count(), 1);
    QCOMPARE(run.visibleEditors(), QStringList());
}

void tst_Versions::startBox_data()
{
    QTest::addColumn<QByteArray>("saved"); // what this program wrote last
    QTest::addColumn<QByteArray>("present"); // the launch file at start
    QTest::addColumn<QStringList>("changes"); // the box's lines of changes; empty: no box

    const QByteArray two = listFile({ entry("Alpha"), entry("Beta") });
    QTest::newRow("an entry removed") << two << listFile({ entry("Alpha") })
                                      << QStringList { "Removed Beta (C:\\Beta\\Beta.exe)" };
    QTest::newRow("an entry switched off")
        << two << listFile({ entry("Alpha"), entry("Beta", true) })
        << QStringList { "Beta (C:\\Beta\\Beta.exe): Disabled changed from \"False\" to \"True\"" };
    QTest::newRow("an entry removed and one added")
        << two << listFile({ entry("Beta"), entry("Gamma") })
        << QStringList { "Removed Alpha (C:\\Alpha\\Alpha.exe)" };
    QTest::newRow("entries only added")
        << two << listFile({ entry("Alpha"), entry("Beta"), entry("Gamma") }) << QStringList();
    QTest::newRow("another layout of the same list")
        << two << QByteArray(two).replace("\r\n", "\n") << QStringList();
    QTest::newRow("the file this program wrote") << two << two << QStringList();
    QStringList twelve;
    QStringList lines;
    for (int n = 1; n <= 12; ++n) {
        twelve << entry(QStringLiteral("E%1").arg(n, 2, 10, QLatin1Char('0')));
        if (n <= 10)
            lines
                << QStringLiteral("Removed E%1 (C:\\E%1\\E%1.exe)").arg(n, 2, 10, QLatin1Char('0'));
    }
    lines << QStringLiteral("and 2 more");
    QTest::newRow("twelve entries removed") << listFile(twelve) << listFile({}) << lines;
}

void tst_Versions::startBox()
{
    QFETCH(QByteArray, saved);
    QFETCH(QByteArray, present);
    QFETCH(QStringList, changes);

    Prefix prefix;
    prefix.writeLaunchFile(present);
    FileHistory history(FileHistory::standardRoot());
    history.setClock([] { return QDateTime(QDate(2024, 5, 1), QTime(10, 0)); });
    QVERIFY(history.recordWritten(prefix.launchPath(), saved, nullptr));

    Run run(m_dialogs);
    QCOMPARE(readBytes(prefix.launchPath()), present); // the box changes nothing
    if (changes.isEmpty()) {
        QCOMPARE(m_dialogs.messages, QStringList());
        return;
    }
    QCOMPARE(m_dialogs.messages.size(), 1);
    const QString when
        = QLocale().toString(QDateTime(QDate(2024, 5, 1), QTime(10, 0)), QLocale::ShortFormat);
    QCOMPARE(m_dialogs.messages.first(),
        QStringLiteral("Another program changed exe.xml since this program saved it on %1:\n\n")
                .arg(when)
            + changes.join(u'\n')
            + QStringLiteral(
                "\n\n\"Versions\" (Ctrl+H, or the tree's menu) has the list as it was."));

    // "Versions" has it: as this program saved it, with the same changes.
    Seen seen;
    m_dialogs.dialogAnswers << chooseVersion(
        QStringLiteral("as this program saved it"), true, &seen);
    QVERIFY(QMetaObject::invokeMethod(&run.form, "showVersions"));
    QCOMPARE(seen.kinds.first(), QStringLiteral("as read at start"));
    QVERIFY(seen.kinds.contains(QStringLiteral("as this program saved it")));
    QCOMPARE(written(run.structure()), formatted(saved));
}

void tst_Versions::germanTexts()
{
    GermanTexts german;
    QVERIFY(german.loaded());
    Prefix prefix;
    prefix.writeLaunchFile(listFile({ entry("Alpha") }));
    QVERIFY(FileHistory(FileHistory::standardRoot())
                .recordWritten(
                    prefix.launchPath(), listFile({ entry("Alpha"), entry("Beta") }), nullptr));
    Run run(m_dialogs);
    QCOMPARE(m_dialogs.messages.size(), 1);
    QVERIFY2(m_dialogs.messages.first().startsWith(
                 QStringLiteral("Ein anderes Programm hat exe.xml geändert")),
        qPrintable(m_dialogs.messages.first()));
    QVERIFY2(
        m_dialogs.messages.first().contains(QStringLiteral("Entfernt: Beta (C:\\Beta\\Beta.exe)")),
        qPrintable(m_dialogs.messages.first()));
    Seen seen;
    QString title;
    QString button;
    m_dialogs.dialogAnswers << [&](QDialog &dialog) {
        title = dialog.windowTitle();
        button = dialog.findChild<QPushButton *>(QStringLiteral("putBack"))->text();
        return chooseVersion(QStringLiteral("wie dieses Programm"), false, &seen)(dialog);
    };
    QVERIFY(QMetaObject::invokeMethod(&run.form, "showVersions"));
    QCOMPARE(title, QStringLiteral("Versionen"));
    QCOMPARE(button, QStringLiteral("Diese &Liste zurückholen"));
    QCOMPARE(seen.differences, QStringList { "Entfernt: Beta (C:\\Beta\\Beta.exe)" });
}

int main(int argc, char *argv[])
{
#ifndef Q_OS_WIN
    // The test's data folder (~/.qttest) in a home of its own, emptied by every test.
    const QTemporaryDir home;
    if (!home.isValid() || !qputenv("HOME", QFile::encodeName(home.path())))
        qFatal("no temporary home: %s", qPrintable(home.errorString()));
#endif
    Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QStandardPaths::setTestModeEnabled(true);
    tst_Versions test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_versions.moc"
