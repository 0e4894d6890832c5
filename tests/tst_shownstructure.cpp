#include "filecheck.h"
#include "shownstructure.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {

// Answers from a table; paths not in it stay not known until answer() is called.
class TableFileCheck : public FileCheck
{
public:
    QHash<QString, State> states;
    State fileState(const QString &path) override { return states.value(path, State::NotKnown); }
    void answer(const QString &path, State state)
    {
        states.insert(path, state);
        emit answered({ path });
    }
};

// Entries "Launch.Addon" with a Name and the given Path (none: no Path child) and Disabled value.
QModelIndex appendEntry(AddonStructure &s, const QString &name, const QString &path,
    const QString &disabled = QStringLiteral("False"))
{
    const QModelIndex entry = s.appendTopLevel(QStringLiteral("Launch.Addon"), QString());
    s.appendChild(entry, QStringLiteral("Disabled"), disabled);
    s.appendChild(entry, QStringLiteral("Name"), name);
    if (!path.isNull())
        s.appendChild(entry, QStringLiteral("Path"), path);
    return entry;
}

QModelIndex childLabelled(const AddonStructure &s, const QModelIndex &entry, const QString &label)
{
    for (int row = 0; row < s.rowCount(entry); ++row) {
        if (s.label(s.index(row, 0, entry)) == label)
            return s.index(row, 0, entry);
    }
    return {};
}

// Each top-level entry as "Name:" and its marks, read from the roles the views ask for.
QStringList marksOf(const AddonStructure &s)
{
    QStringList rows;
    for (int row = 0; row < s.rowCount(); ++row) {
        const QModelIndex top = s.index(row, 0);
        QStringList found;
        if (s.data(top, Qt::ForegroundRole).isValid())
            found << s.data(top, Qt::ForegroundRole).toString();
        if (s.data(top, Qt::DecorationRole).isValid())
            found << s.data(top, Qt::DecorationRole).toString();
        rows << s.value(childLabelled(s, top, QStringLiteral("Name"))) + u':' + found.join(u'+');
    }
    return rows;
}

// Names of the entries, and labels of other nodes, whose rows were reported changed, one row
// at a time; "<range>" for a report over more than one row.
class ChangeRecorder
{
public:
    explicit ChangeRecorder(AddonStructure &s)
    {
        QObject::connect(&s, &QAbstractItemModel::dataChanged, &m_context,
            [this, &s](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                if (topLeft != bottomRight) {
                    rows << QStringLiteral("<range>");
                    return;
                }
                const QModelIndex name = childLabelled(s, topLeft, QStringLiteral("Name"));
                rows << (name.isValid() ? s.value(name) : s.label(topLeft));
            });
    }
    QStringList rows;

private:
    QObject m_context;
};

} // namespace

// The tree's rows as the window shows them: the tooltip, the colour of a disabled entry and the
// marks, with stand-in looks ("grey", "missing", "twice") for the palette's and the style's.
class tst_ShownStructure : public QObject
{
    Q_OBJECT

private slots:
    void entryMarks_data();
    void entryMarks();
    void listedTwiceFollowsChanges();
    void fileAnswerReportsEntriesOfThatPath();
};

void tst_ShownStructure::entryMarks_data()
{
    QTest::addColumn<QString>("disabled");
    QTest::addColumn<QString>("path"); // null: no Path child
    QTest::addColumn<QString>("earlierPath"); // an entry before it; null: none
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QStringList>("toolTipLines"); // after Name and Path

    const QString none;
    QTest::newRow("enabled, file there") << "False"
                                         << "C:\\There\\a.exe" << none << "" << QStringList();
    QTest::newRow("disabled") << "True"
                              << "C:\\There\\a.exe" << none << "grey" << QStringList { "disabled" };
    QTest::newRow("disabled, lower case")
        << "true"
        << "C:\\There\\a.exe" << none << "grey" << QStringList { "disabled" };
    QTest::newRow("disabled, capitals")
        << "TRUE"
        << "C:\\There\\a.exe" << none << "grey" << QStringList { "disabled" };
    QTest::newRow("disabled, mixed case")
        << "tRuE"
        << "C:\\There\\a.exe" << none << "grey" << QStringList { "disabled" };
    QTest::newRow("yes is not disabled") << "yes"
                                         << "C:\\There\\a.exe" << none << "" << QStringList();
    QTest::newRow("file missing") << "False"
                                  << "C:\\Gone\\b.exe" << none << "missing"
                                  << QStringList { "File not found" };
    QTest::newRow("answer not in yet") << "False"
                                       << "D:\\Slow\\c.exe" << none << "" << QStringList();
    QTest::newRow("same Path in other case and slashes")
        << "False"
        << "c:/there/A.EXE"
        << "C:\\There\\a.exe"
        << "twice" << QStringList { "Also listed above: started twice" };
    QTest::newRow("an earlier different Path") << "False"
                                               << "C:\\There\\a.exe"
                                               << "C:\\There\\other.exe"
                                               << "" << QStringList();
    QTest::newRow("missing and listed twice: one icon")
        << "True"
        << "C:\\Gone\\b.exe"
        << "c:\\gone\\B.exe"
        << "grey+missing"
        << QStringList { "disabled", "File not found", "Also listed above: started twice" };
    QTest::newRow("no Path") << "False" << QString() << none << "" << QStringList();
    QTest::newRow("empty Paths are no second start") << "False"
                                                     << ""
                                                     << ""
                                                     << "" << QStringList();
}

void tst_ShownStructure::entryMarks()
{
    QFETCH(QString, disabled);
    QFETCH(QString, path);
    QFETCH(QString, earlierPath);
    QFETCH(QString, marks);
    QFETCH(QStringList, toolTipLines);

    TableFileCheck check;
    check.states.insert(QStringLiteral("C:\\There\\a.exe"), FileCheck::State::Present);
    check.states.insert(QStringLiteral("c:/there/A.EXE"), FileCheck::State::Present);
    check.states.insert(QStringLiteral("C:\\There\\other.exe"), FileCheck::State::Present);
    check.states.insert(QStringLiteral("C:\\Gone\\b.exe"), FileCheck::State::Missing);
    check.states.insert(QStringLiteral("c:\\gone\\B.exe"), FileCheck::State::Missing);
    ShownStructure s;
    QAbstractItemModelTester tester(&s, QAbstractItemModelTester::FailureReportingMode::QtTest);
    s.setEntryLook(QStringLiteral("grey"), QStringLiteral("missing"), QStringLiteral("twice"));
    s.setFileCheck(&check);
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    if (!earlierPath.isNull())
        appendEntry(s, QStringLiteral("Earlier"), earlierPath);
    const QModelIndex entry = appendEntry(s, QStringLiteral("Tested"), path, disabled);

    QCOMPARE(marksOf(s).last(), QStringLiteral("Tested:") + marks);
    QStringList lines { QStringLiteral("Name: Tested") };
    if (!path.isNull())
        lines << QStringLiteral("Path: ") + path;
    lines << toolTipLines;
    QCOMPARE(s.data(entry, Qt::ToolTipRole).toString(), lines.join(u'\n'));
    QCOMPARE(s.data(entry, Qt::AccessibleDescriptionRole).toString(), lines.join(u'\n'));
    // The settings below the entry carry no marks.
    const QModelIndex child = s.index(0, 0, entry);
    QVERIFY(!s.data(child, Qt::ForegroundRole).isValid());
    QVERIFY(!s.data(child, Qt::DecorationRole).isValid());
    QCOMPARE(s.data(child, Qt::ToolTipRole).toString(), QString());
}

// The "listed twice" mark goes to the later entry of the same Path and moves with every change:
// each entry whose mark changes is reported, one row at a time.
void tst_ShownStructure::listedTwiceFollowsChanges()
{
    ShownStructure s;
    QAbstractItemModelTester tester(&s, QAbstractItemModelTester::FailureReportingMode::QtTest);
    s.setEntryLook(QStringLiteral("grey"), QStringLiteral("missing"), QStringLiteral("twice"));
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    appendEntry(s, QStringLiteral("A"), QStringLiteral("C:\\x.exe"));
    const QModelIndex b = appendEntry(s, QStringLiteral("B"), QStringLiteral("C:\\y.exe"));
    appendEntry(s, QStringLiteral("C"), QStringLiteral("c:/X.exe"));
    QCOMPARE(marksOf(s).mid(4), QStringList({ "A:", "B:", "C:twice" }));

    ChangeRecorder recorder(s);
    // B takes A's Path: B is listed twice now, C still (after A).
    s.setValue(childLabelled(s, b, QStringLiteral("Path")), QStringLiteral("C:/x.EXE"));
    QCOMPARE(marksOf(s).mid(4), QStringList({ "A:", "B:twice", "C:twice" }));
    QVERIFY2(recorder.rows.contains(QStringLiteral("B")), qPrintable(recorder.rows.join(u',')));
    QVERIFY(!recorder.rows.contains(QStringLiteral("<range>")));

    // A goes: B is the first of its Path.
    recorder.rows.clear();
    AddonTree a = s.takeSubtree(s.index(4, 0));
    QCOMPARE(marksOf(s).mid(4), QStringList({ "B:", "C:twice" }));
    QVERIFY2(recorder.rows.contains(QStringLiteral("B")), qPrintable(recorder.rows.join(u',')));

    // A comes back after C: now A is listed twice.
    recorder.rows.clear();
    s.insertSubtree({}, s.rowCount(), std::move(a));
    QCOMPARE(marksOf(s).mid(4), QStringList({ "B:", "C:twice", "A:twice" }));

    // ... and back before B: B is listed twice again, A not.
    a = s.takeSubtree(s.index(s.rowCount() - 1, 0));
    recorder.rows.clear();
    s.insertSubtree({}, 4, std::move(a));
    QCOMPARE(marksOf(s).mid(4), QStringList({ "A:", "B:twice", "C:twice" }));
    QVERIFY2(recorder.rows.contains(QStringLiteral("B")), qPrintable(recorder.rows.join(u',')));

    // Removing B's Path node takes B out of the comparison.
    recorder.rows.clear();
    s.removeSubtree(childLabelled(s, s.index(5, 0), QStringLiteral("Path")));
    QCOMPARE(marksOf(s).mid(4), QStringList({ "A:", "B:", "C:twice" }));
    QVERIFY2(recorder.rows.contains(QStringLiteral("B")), qPrintable(recorder.rows.join(u',')));

    // A new tree starts afresh.
    AddonTree tree;
    const AddonTree::NodeId first
        = tree.appendChild(AddonTree::RootId, QStringLiteral("Launch.Addon"));
    tree.appendChild(first, QStringLiteral("Name"), QStringLiteral("D"));
    tree.appendChild(first, QStringLiteral("Path"), QStringLiteral("C:\\x.exe"));
    const AddonTree::NodeId second
        = tree.appendChild(AddonTree::RootId, QStringLiteral("launch.addon"));
    tree.appendChild(second, QStringLiteral("Name"), QStringLiteral("E"));
    tree.appendChild(second, QStringLiteral("PATH"), QStringLiteral("C:\\X.exe"));
    s.replaceTree(std::move(tree));
    QCOMPARE(marksOf(s), QStringList({ "D:", "E:twice" }));
}

// An answer that comes later reaches every entry of that Path, in whatever spelling.
void tst_ShownStructure::fileAnswerReportsEntriesOfThatPath()
{
    TableFileCheck check;
    ShownStructure s;
    s.setEntryLook(QStringLiteral("grey"), QStringLiteral("missing"), QStringLiteral("twice"));
    s.setFileCheck(&check);
    appendEntry(s, QStringLiteral("A"), QStringLiteral("C:\\Gone\\x.exe"));
    appendEntry(s, QStringLiteral("B"), QStringLiteral("C:\\y.exe"));
    appendEntry(s, QStringLiteral("C"), QStringLiteral("c:/gone/X.EXE"));
    QCOMPARE(marksOf(s), QStringList({ "A:", "B:", "C:twice" }));

    ChangeRecorder recorder(s);
    check.answer(QStringLiteral("C:\\Gone\\x.exe"), FileCheck::State::Missing);
    QStringList reported = recorder.rows;
    reported.sort();
    QCOMPARE(reported, QStringList({ "A", "C" }));
    QCOMPARE(marksOf(s).first(), QStringLiteral("A:missing"));
    QCOMPARE(marksOf(s).at(1), QStringLiteral("B:"));

    // An answer for a path that no entry names any more (its entry was deleted meanwhile).
    recorder.rows.clear();
    check.answer(QStringLiteral("C:\\Deleted\\z.exe"), FileCheck::State::Missing);
    QVERIFY(recorder.rows.isEmpty());
    QVERIFY(s.data(s.index(0, 0), Qt::ToolTipRole)
                .toString()
                .endsWith(QStringLiteral("\nFile not found")));
}

QTEST_GUILESS_MAIN(tst_ShownStructure)
#include "tst_shownstructure.moc"
