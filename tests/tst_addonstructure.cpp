/*
 * Drives an AddonStructure, a Qt item model of labelled nodes with values, through building,
 * appending, removing, moving and replacing subtrees. A typical test builds the four-node default
 * tree, adds entries below it, makes one kind of change and compares the whole tree with the
 * expected lines from dumpTree. Many tests also use nodeCount, nodeValues, absoluteIndex and
 * nodeAt, which number the nodes in pre-order from 0, so expected positions follow from the sizes
 * of the subtrees before them. Tests that touch row bookkeeping attach a QAbstractItemModelTester
 * before the first change, so that the model's signals are checked throughout. No state is shared
 * between the tests.
 */
#include "addonstructure.h"
#include "treedump.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {

// Entries "Launch.Addon" with a Name and the given Path (none: no Path child) and Disabled value.
QModelIndex appendEntry(AddonStructure &s, const QString &name, const QString &path,
    const QString &disabled = QStringLiteral("False"))
{
    // The children come in the order Disabled, Name, Path, without the ManualLoad that
    // appendAddonEntry puts second, so fixed row numbers from the other tests do not fit these
    // entries.
    const QModelIndex entry = s.appendTopLevel(QStringLiteral("Launch.Addon"), QString());
    s.appendChild(entry, QStringLiteral("Disabled"), disabled);
    s.appendChild(entry, QStringLiteral("Name"), name);
    // Null and empty differ here: QString() leaves the Path child out, while an empty but non-null
    // string adds a Path with an empty value.
    if (!path.isNull())
        s.appendChild(entry, QStringLiteral("Path"), path);
    return entry;
}

// Compares labels exactly and returns the first match, unlike the model's own childByLabel, which
// ignores ASCII case and returns the last. A test can thus find a node without relying on the
// look-up rule that childByLabel() tests.
QModelIndex childLabelled(const AddonStructure &s, const QModelIndex &entry, const QString &label)
{
    for (int row = 0; row < s.rowCount(entry); ++row) {
        if (s.label(s.index(row, 0, entry)) == label)
            return s.index(row, 0, entry);
    }
    // An invalid index stands for "no such child"; callers have to expect it.
    return {};
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. Each test makes its own AddonStructure,
// so the order of the slots does not matter.
class tst_AddonStructure : public QObject
{
    Q_OBJECT

private slots:
    void defaultStructure();
    void addonEntry_data();
    void addonEntry();
    void entryAfterContainerGetsItsOwnValues();
    void removingMiddleEntryShiftsLaterValues();
    void removingLastNodeOfNestedSubtree();
    void clearThenDefaultLeavesFourNodes();
    void childOfEarlierNodeKeepsValuesInStep();
    void absoluteIndexAndNodeAtAgree();
    void setValueChangesOnlyThatNode();
    void modelStaysConsistent();
    void takeAndInsertSubtree_data();
    void takeAndInsertSubtree();
    void rowsFollowInsertAndRemove();
    void subtreeTakenOutGoesBackIntact();
    void insertSubtreeRefusesWhatIsNotItsOwn();
    void replaceTreeTakesDetachedTree();

    void setValueReportsNodeAndEntry();
    void childByLabel_data();
    void childByLabel();
};

void tst_AddonStructure::defaultStructure()
{
    AddonStructure s;
    s.buildDefaultStructure(QStringLiteral("dll.xml"));
    // The four nodes are all top-level, and only the Filename value comes from the argument. The
    // root's type and version are not nodes: they do not show in the dump and are read separately
    // below.
    QCOMPARE(dumpTree(s),
        QStringList(
            { "Descr=Launch", "Filename=dll.xml", "Disabled=False", "Launch.ManualLoad=False" }));
    QCOMPARE(s.rootType(), QStringLiteral("Launch"));
    QCOMPARE(s.rootVersion(), QStringLiteral("1,0"));
}

void tst_AddonStructure::addonEntry_data()
{
    QTest::addColumn<LaunchMode>("mode");
    QTest::addColumn<QStringList>("expected");
    // A new entry starts disabled and with an empty Path in both modes. The two leading blanks are
    // dumpTree's indentation for children of a top-level node.
    const QStringList common { "Launch.Addon=", "  Disabled=True", "  ManualLoad=False",
        "  Name=AddOn", "  Path=" };
    // An exe entry is the common five nodes plus two, seven in all; a dll entry stays at five. The
    // position arithmetic in the other tests rests on these two sizes.
    QTest::newRow("exe") << LaunchMode::Exe
                         << common + QStringList { "  CommandLine=", "  NewConsole=True" };
    QTest::newRow("dll") << LaunchMode::Dll << common;
}

void tst_AddonStructure::addonEntry()
{
    QFETCH(LaunchMode, mode);
    QFETCH(QStringList, expected);

    AddonStructure s;
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    const QModelIndex entry = s.appendAddonEntry(mode);

    // The default nodes take positions 0 to 3, so the first entry is at 4. The count is then 4 + 7
    // = 11 for exe and 4 + 5 = 9 for dll.
    QCOMPARE(absoluteIndex(s, entry), 4);
    QCOMPARE(nodeCount(s), 4 + expected.size());
    // One value per node, the empty ones included: a missing or surplus value would shift the
    // values of all nodes after it.
    QCOMPARE(nodeValues(s).size(), nodeCount(s));
    QCOMPARE(dumpTree(s).mid(4), expected);
}

void tst_AddonStructure::entryAfterContainerGetsItsOwnValues()
{
    AddonStructure s;
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    const QModelIndex first = s.appendAddonEntry(LaunchMode::Exe);
    // Row 2 of an entry is its Name: Disabled 0, ManualLoad 1, Name 2, Path 3, then CommandLine 4
    // and NewConsole 5 for exe.
    s.setValue(s.index(2, 0, first), QStringLiteral("First"));
    const QModelIndex second = s.appendAddonEntry(LaunchMode::Exe);

    // 4 default nodes and the 7 of the first entry come before it. If only the top-level rows were
    // counted, the position would be 5 and the second entry would read the first one's values.
    QCOMPARE(absoluteIndex(s, second), 11);
    QCOMPARE(s.value(s.index(2, 0, first)), QStringLiteral("First"));
    QCOMPARE(s.value(s.index(2, 0, second)), QStringLiteral("AddOn"));
    // The leading empty string is the value of the Launch.Addon node itself; its six children
    // follow in row order.
    QCOMPARE(nodeValues(s).mid(11), QStringList({ "", "True", "False", "AddOn", "", "", "True" }));
}

void tst_AddonStructure::removingMiddleEntryShiftsLaterValues()
{
    AddonStructure s;
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    for (const char *name : { "One", "Two", "Three" }) {
        const QModelIndex entry = s.appendAddonEntry(LaunchMode::Dll);
        s.setValue(s.index(2, 0, entry), QString::fromLatin1(name));
        s.setValue(s.index(3, 0, entry), QStringLiteral("C:\\%1.dll").arg(name));
    }

    // Top-level rows 0 to 3 are the defaults, so the entries are at rows 4, 5 and 6, and row 5 is
    // "Two". Its five nodes are positions 9 to 13; "Three" moves from 14 down to 9 and must bring
    // its values along.
    s.removeSubtree(s.index(5, 0));

    QCOMPARE(nodeCount(s), 4 + 5 + 5);
    const QStringList tree = dumpTree(s);
    QCOMPARE(tree.mid(4),
        QStringList({ "Launch.Addon=", "  Disabled=True", "  ManualLoad=False", "  Name=One",
            "  Path=C:\\One.dll", "Launch.Addon=", "  Disabled=True", "  ManualLoad=False",
            "  Name=Three", "  Path=C:\\Three.dll" }));
}

void tst_AddonStructure::removingLastNodeOfNestedSubtree()
{
    AddonStructure s;
    const QModelIndex a = s.appendTopLevel(QStringLiteral("A"), QString());
    const QModelIndex b = s.appendChild(a, QStringLiteral("B"), QString());
    s.appendChild(b, QStringLiteral("C"), QStringLiteral("c"));
    s.appendTopLevel(QStringLiteral("D"), QStringLiteral("d"));

    // B goes together with its child C, so two values have to leave the list: "", "", "c", "d"
    // becomes "", "d". Dropping just one would leave D with the value "c".
    s.removeSubtree(b);

    QCOMPARE(dumpTree(s), QStringList({ "A=", "D=d" }));
    QCOMPARE(nodeValues(s), QStringList({ "", "d" }));
}

void tst_AddonStructure::clearThenDefaultLeavesFourNodes()
{
    AddonStructure s;
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    s.appendAddonEntry(LaunchMode::Exe);
    // clear() has to empty the values along with the nodes; leftovers would put the rebuilt
    // default nodes out of step.
    s.clear();
    QCOMPARE(nodeCount(s), 0);
    QCOMPARE(s.rowCount(), 0);
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    QCOMPARE(nodeCount(s), 4);
    QCOMPARE(s.rowCount(), 4);
}

// Appending below a node that is not at the end of the list puts the value right after that
// node's subtree, not at the end.
void tst_AddonStructure::childOfEarlierNodeKeepsValuesInStep()
{
    AddonStructure s;
    const QModelIndex a = s.appendTopLevel(QStringLiteral("A"), QString());
    s.appendChild(a, QStringLiteral("A1"), QStringLiteral("a1"));
    s.appendTopLevel(QStringLiteral("B"), QStringLiteral("b"));
    // Before this call b is at position 2. The new child takes that position, after A and A1, and
    // b moves on to 3.
    s.appendChild(a, QStringLiteral("A2"), QStringLiteral("a2"));

    QCOMPARE(dumpTree(s), QStringList({ "A=", "  A1=a1", "  A2=a2", "B=b" }));
    QCOMPARE(nodeValues(s), QStringList({ "", "a1", "a2", "b" }));
}

void tst_AddonStructure::absoluteIndexAndNodeAtAgree()
{
    AddonStructure s;
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    s.appendAddonEntry(LaunchMode::Exe);
    s.appendAddonEntry(LaunchMode::Dll);
    // The tree has 4 + 7 + 5 = 16 nodes, so this covers positions 0 to 15, crossing from children
    // back to the top level twice.
    for (int i = 0; i < nodeCount(s); ++i) {
        const QModelIndex node = nodeAt(s, i);
        QVERIFY2(node.isValid(), qPrintable(QString::number(i)));
        QCOMPARE(absoluteIndex(s, node), i);
    }
    // Positions just outside the range, here -1 and 16, give an invalid index, and the invalid
    // index in turn has the position -1.
    QVERIFY(!nodeAt(s, -1).isValid());
    QVERIFY(!nodeAt(s, nodeCount(s)).isValid());
    QCOMPARE(absoluteIndex(s, QModelIndex()), -1);
    QCOMPARE(s.label(nodeAt(s, 4)), QStringLiteral("Launch.Addon"));
    // The entry is at 4 and its six children at 5 to 10, so NewConsole is the last of them and the
    // dll entry begins at 11.
    QCOMPARE(s.label(nodeAt(s, 10)), QStringLiteral("NewConsole"));
    QCOMPARE(s.label(nodeAt(s, 11)), QStringLiteral("Launch.Addon"));
}

void tst_AddonStructure::setValueChangesOnlyThatNode()
{
    AddonStructure s;
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    const QModelIndex entry = s.appendAddonEntry(LaunchMode::Exe);
    QStringList expected = nodeValues(s);
    s.setValue(s.index(3, 0, entry), QStringLiteral("C:\\x.exe"));
    // Path is row 3 of the entry at 4: 4 + 1 + 3 = 8. The sum works because the children before it
    // are leaves.
    expected[8] = QStringLiteral("C:\\x.exe");
    QCOMPARE(nodeValues(s), expected);
}

void tst_AddonStructure::modelStaysConsistent()
{
    AddonStructure s;
    // Created before the first change, since the tester checks the signals as they arrive. With
    // the QtTest mode an inconsistency is reported as a failure of this test.
    QAbstractItemModelTester tester(&s, QAbstractItemModelTester::FailureReportingMode::QtTest);
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    const QModelIndex entry = s.appendAddonEntry(LaunchMode::Exe);
    s.appendAddonEntry(LaunchMode::Dll);
    s.removeSubtree(entry);
    s.removeSubtree(s.index(0, 0));
    s.clear();
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    QCOMPARE(s.rowCount(), 4);
    QCOMPARE(s.data(s.index(3, 0)).toString(), QStringLiteral("Launch.ManualLoad"));
    QVERIFY(!(s.flags(s.index(0, 0)) & Qt::ItemIsEditable));
}

void tst_AddonStructure::takeAndInsertSubtree_data()
{
    QTest::addColumn<int>("taken"); // absolute index of the node taken out
    // The parent is given as a position in the tree before the take, whereas insertRow counts the
    // rows that remain after it.
    QTest::addColumn<int>("insertParent"); // -1: top level
    QTest::addColumn<int>("insertRow");
    QTest::addColumn<QStringList>("after"); // the tree after the insert, dumpTree form

    // Default structure, entry A (exe, Name "A"), entry B (dll, Name "B").
    const QStringList a { "Launch.Addon=", "  Disabled=True", "  ManualLoad=False", "  Name=A",
        "  Path=", "  CommandLine=", "  NewConsole=True" };
    const QStringList b { "Launch.Addon=", "  Disabled=True", "  ManualLoad=False", "  Name=B",
        "  Path=" };
    const QStringList defaults { "Descr=Launch", "Filename=exe.xml", "Disabled=False",
        "Launch.ManualLoad=False" };
    QTest::newRow("back at its row") << 4 << -1 << 4 << defaults + a + b;
    // Without A five top-level rows are left, the four defaults and B, so row 5 is the place
    // behind the last one.
    QTest::newRow("at the end") << 4 << -1 << 5 << defaults + b + a;
    // B is at 4 + 7 = 11. Its five nodes land at the front and push every other node back by five.
    QTest::newRow("at the top") << 11 << -1 << 0 << b + defaults + a;
    // A leaf taken and put back as the last child of its entry: Name moves behind Path.
    QStringList leafMoved = defaults + a
        + QStringList { "Launch.Addon=", "  Disabled=True", "  ManualLoad=False",
              "  Path=", "  Name=B" };
    // Name of entry B is 11 + 1 + 2 = 14. Once it is out, Disabled, ManualLoad and Path remain,
    // and row 3 is behind them.
    QTest::newRow("a child, last in its parent") << 14 << 11 << 3 << leafMoved;
}

void tst_AddonStructure::takeAndInsertSubtree()
{
    QFETCH(int, taken);
    QFETCH(int, insertParent);
    QFETCH(int, insertRow);
    QFETCH(QStringList, after);

    AddonStructure s;
    QAbstractItemModelTester tester(&s, QAbstractItemModelTester::FailureReportingMode::QtTest);
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    // The entry is appended by the inner call first; the index it returns is the parent in which
    // row 2, the Name, is looked up.
    s.setValue(s.index(2, 0, s.appendAddonEntry(LaunchMode::Exe)), QStringLiteral("A"));
    s.setValue(s.index(2, 0, s.appendAddonEntry(LaunchMode::Dll)), QStringLiteral("B"));
    const QStringList before = dumpTree(s);

    const QModelIndex node = nodeAt(s, taken);
    // Read before the take, because the node's index must not be used once its rows have left the
    // model.
    const QString label = s.label(node);
    const int size = nodeCount(s);
    AddonTree subtree = s.takeSubtree(node);
    // A taken subtree is a tree of its own whose root holds the taken node as its single child,
    // also when that node is a leaf.
    QCOMPARE(subtree.root().childCount(), 1);
    QCOMPARE(subtree.root().child(0).label(), label);
    QVERIFY(nodeCount(s) < size);

    // The parent is looked up after the take: absolute indexes past the taken node moved.
    const QModelIndex parent = insertParent < 0 ? QModelIndex()
        : insertParent < taken                  ? nodeAt(s, insertParent)
                                                : nodeAt(s, insertParent - (size - nodeCount(s)));
    const QModelIndex inserted = s.insertSubtree(parent, insertRow, std::move(subtree));
    QVERIFY(inserted.isValid());
    QCOMPARE(s.label(inserted), label);
    QCOMPARE(nodeCount(s), size);
    QCOMPARE(dumpTree(s), after);
    if (after == before)
        QCOMPARE(nodeAt(s, taken), inserted);

    // Rows that are not the tree's are refused.
    AddonTree one;
    one.appendChild(AddonTree::RootId, QStringLiteral("X"));
    // rowCount() itself is a valid row and appends, as the "at the end" case shows; one more is
    // out of range. The refusal shows as an invalid index.
    QVERIFY(!s.insertSubtree(QModelIndex(), s.rowCount() + 1, std::move(one)).isValid());
    // The invalid index stands for the top level, which cannot be taken out as a subtree; an empty
    // tree comes back.
    QVERIFY(s.takeSubtree(QModelIndex()).isEmpty());
}

// Each node carries its row; after removals and insertions in the middle every row the model
// reports must be the node's real position, and its parent the real parent.
void tst_AddonStructure::rowsFollowInsertAndRemove()
{
    AddonStructure s;
    QAbstractItemModelTester tester(&s, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int i = 0; i < 6; ++i)
        s.appendAddonEntry(LaunchMode::Exe);
    // Row 1 goes first, then row 0, leaving four entries. X at row 2 splits them into two and two,
    // and the last removal takes Path, row 3, from the first entry.
    s.removeSubtree(s.index(1, 0));
    s.removeSubtree(s.index(0, 0));
    AddonTree x;
    x.appendChild(AddonTree::RootId, QStringLiteral("X"));
    s.insertSubtree(QModelIndex(), 2, std::move(x));
    s.removeSubtree(s.index(3, 0, s.index(0, 0)));

    QCOMPARE(s.rowCount(), 5);
    QCOMPARE(s.label(s.index(2, 0)), QStringLiteral("X"));
    QCOMPARE(s.rowCount(s.index(0, 0)), 5);
    for (int row = 0; row < s.rowCount(); ++row) {
        const QModelIndex top = s.index(row, 0);
        QCOMPARE(s.nodeOf(top).row(), row);
        QCOMPARE(s.parent(top), QModelIndex());
        for (int childRow = 0; childRow < s.rowCount(top); ++childRow) {
            const QModelIndex child = s.index(childRow, 0, top);
            QCOMPARE(s.nodeOf(child).row(), childRow);
            QCOMPARE(s.parent(child), top);
        }
    }
    // Three whole entries of 7 nodes, the one without Path with 6, and X: 28.
    QCOMPARE(nodeCount(s), 3 * 7 + 6 + 1);
    QCOMPARE(nodeValues(s).size(), nodeCount(s));
}

void tst_AddonStructure::subtreeTakenOutGoesBackIntact()
{
    AddonStructure s;
    QAbstractItemModelTester tester(&s, QAbstractItemModelTester::FailureReportingMode::QtTest);
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    const QModelIndex entry = s.appendAddonEntry(LaunchMode::Exe);
    s.setValue(s.index(2, 0, entry), QStringLiteral("Gauge"));
    s.appendAddonEntry(LaunchMode::Dll);
    const QStringList before = dumpTree(s);
    // A persistent index is kept up to date by the model's row signals. It has to turn invalid
    // when the entry leaves, which a plain QModelIndex could not show.
    const QPersistentModelIndex name = s.index(2, 0, entry);

    AddonTree taken = s.takeSubtree(entry);
    QCOMPARE(taken.root().childCount(), 1);
    // takenEntry reads from the tree in taken, so these checks have to come before that tree is
    // moved back into the model.
    const AddonNode takenEntry = taken.root().child(0);
    QCOMPARE(takenEntry.parent(), taken.root());
    QCOMPARE(takenEntry.childCount(), 6);
    QCOMPARE(takenEntry.child(2).value(), QStringLiteral("Gauge"));
    QCOMPARE(nodeCount(s), 4 + 5);
    QVERIFY(!name.isValid());

    const QModelIndex back = s.insertSubtree(QModelIndex(), 4, std::move(taken));
    QCOMPARE(absoluteIndex(s, back), 4);
    QCOMPARE(dumpTree(s), before);
    QCOMPARE(nodeCount(s), 4 + 7 + 5);
}

void tst_AddonStructure::insertSubtreeRefusesWhatIsNotItsOwn()
{
    AddonStructure s;
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    AddonStructure other;
    other.buildDefaultStructure(QStringLiteral("exe.xml"));

    // Gives a fresh tree for each call, since insertSubtree takes its tree by move. With a filled
    // tree, only the row or the parent can be the cause of the refusal.
    const auto oneNode = [] {
        AddonTree tree;
        tree.appendChild(AddonTree::RootId, QStringLiteral("X"));
        return tree;
    };
    // Four rows allow 0 to 4, so 5 and -1 are the nearest rows outside the range.
    QVERIFY(!s.insertSubtree(QModelIndex(), 5, oneNode()).isValid());
    QVERIFY(!s.insertSubtree(QModelIndex(), -1, oneNode()).isValid());
    // An index belongs to the model that made it. Row 0 exists in both models, so the row alone
    // would not tell the foreign index apart.
    QVERIFY(!s.insertSubtree(other.index(0, 0), 0, oneNode()).isValid());
    QVERIFY(!s.insertSubtree(QModelIndex(), 0, AddonTree()).isValid());
    QVERIFY(s.takeSubtree(other.index(0, 0)).isEmpty());
    // The top level is not a parent for appendChild; appendTopLevel adds nodes there.
    QVERIFY(!s.appendChild(QModelIndex(), QStringLiteral("X"), QString()).isValid());
    QVERIFY(!s.appendChild(other.index(0, 0), QStringLiteral("X"), QString()).isValid());
    // A refusal must leave both models as they were, with no half-done insert or take.
    QCOMPARE(nodeCount(s), 4);
    QCOMPARE(nodeCount(other), 4);
}

void tst_AddonStructure::replaceTreeTakesDetachedTree()
{
    AddonStructure s;
    QAbstractItemModelTester tester(&s, QAbstractItemModelTester::FailureReportingMode::QtTest);
    s.buildDefaultStructure(QStringLiteral("exe.xml"));

    AddonTree tree;
    // While the tree is detached, nodes are addressed by the number appendChild returns, with
    // RootId for the top level; model indexes exist only once the tree is in a model.
    const AddonTree::NodeId a = tree.appendChild(AddonTree::RootId, QStringLiteral("A"));
    tree.appendChild(a, QStringLiteral("A1"), QStringLiteral("a1"));
    tree.appendChild(a, QStringLiteral("A2"), QStringLiteral("a2"));
    tree.appendChild(AddonTree::RootId, QStringLiteral("B"), QStringLiteral("b"));
    QCOMPARE(tree.node(a).child(1).row(), 1);
    // The model hands back the tree it held before, so the caller owns it and can still read the
    // default nodes from it.
    const AddonTree old = s.replaceTree(std::move(tree));
    QCOMPARE(old.root().childCount(), 4);
    QCOMPARE(old.root().child(3).label(), QStringLiteral("Launch.ManualLoad"));

    QCOMPARE(dumpTree(s), QStringList({ "A=", "  A1=a1", "  A2=a2", "B=b" }));
    // Old and new tree both have four nodes, so the count alone would not prove the exchange; the
    // dump above does.
    QCOMPARE(nodeCount(s), 4);
    // A, A1 and A2 take positions 0 to 2, so B, although at top-level row 1, is at 3.
    QCOMPARE(absoluteIndex(s, s.index(1, 0)), 3);
}

// Makes a main without a GUI application, which the model does not need here. The tests defined
// further down run too: the class declares them, and the moc file included next, needed because
// the Q_OBJECT class is in a .cpp, lists them.
QTEST_GUILESS_MAIN(tst_AddonStructure)
#include "tst_addonstructure.moc"

// A Path typed into an entry reaches the views as a change of the Path's row and of the entry's
// row (its tooltip and marks), each reported alone.
void tst_AddonStructure::setValueReportsNodeAndEntry()
{
    AddonStructure s;
    QAbstractItemModelTester tester(&s, QAbstractItemModelTester::FailureReportingMode::QtTest);
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    const QModelIndex entry = appendEntry(s, QStringLiteral("Alpha"), QStringLiteral("C:\\a.exe"));
    // Attached only after the entry is built, so that it counts nothing but the signals of
    // setValue.
    QSignalSpy spy(&s, &QAbstractItemModel::dataChanged);
    const QModelIndex path = childLabelled(s, entry, QStringLiteral("Path"));
    s.setValue(path, QStringLiteral("C:\\b.exe"));
    QCOMPARE(spy.size(), 2);
    // A set, because the order of the two signals is left open. With exactly two signals, finding
    // both indexes in it also shows that neither was reported twice.
    QSet<QModelIndex> reported;
    for (const QList<QVariant> &signal : spy) {
        // First and last index of the reported range are the same: one node per signal, not a span
        // of rows.
        QCOMPARE(signal.at(0).value<QModelIndex>(), signal.at(1).value<QModelIndex>());
        reported.insert(signal.at(0).value<QModelIndex>());
    }
    QCOMPARE(reported, QSet<QModelIndex>({ path, entry }));

    // A top-level leaf has no entry above it.
    spy.clear();
    s.setValue(s.index(0, 0), QStringLiteral("Changed"));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<QModelIndex>(), s.index(0, 0));
}

void tst_AddonStructure::childByLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("row"); // -1: none

    // The entry's children: Disabled, Name, NAME, Path, Ärger.
    QTest::newRow("lower case finds the last of two") << "name" << 2;
    QTest::newRow("mixed case") << "nAmE" << 2;
    QTest::newRow("upper case") << "PATH" << 3;
    QTest::newRow("only once") << "Disabled" << 0;
    QTest::newRow("a prefix is not the label") << "Nam" << -1;
    QTest::newRow("missing") << "CommandLine" << -1;
    // Only A to Z are folded. The small ä does not match the label's capital Ä, while the next
    // row, spelled like the label, finds it at row 4.
    QTest::newRow("letters beyond ASCII keep their case") << QString::fromUtf8("ärger") << -1;
    QTest::newRow("the same letters beyond ASCII") << QString::fromUtf8("Ärger") << 4;
}

// A setting is looked up by its label, ASCII letters in either case; one listed twice counts
// with its last value, in the window, the row's tooltip and the console program alike.
void tst_AddonStructure::childByLabel()
{
    QFETCH(QString, label);
    QFETCH(int, row);

    AddonStructure s;
    const QModelIndex entry = s.appendTopLevel(QStringLiteral("Launch.Addon"), QString());
    s.appendChild(entry, QStringLiteral("Disabled"), QStringLiteral("False"));
    s.appendChild(entry, QStringLiteral("Name"), QStringLiteral("First"));
    s.appendChild(entry, QStringLiteral("NAME"), QStringLiteral("Second"));
    s.appendChild(entry, QStringLiteral("Path"), QStringLiteral("C:\\a.exe"));
    s.appendChild(entry, QString::fromUtf8("Ärger"), QString());

    const QModelIndex found = s.childByLabel(entry, label);
    // Maps "not found" to the -1 of the table, so one comparison serves both outcomes.
    QCOMPARE(found.isValid() ? found.row() : -1, row);
    if (found.isValid())
        QCOMPARE(found.parent(), entry);
    // entryName follows the same rule as childByLabel: of Name and NAME the later one counts,
    // whatever its case.
    QCOMPARE(s.entryName(entry), QStringLiteral("Second"));
    QCOMPARE(s.entryName(s.index(0, 0, entry)), QString()); // a node without a Name
    // With the invalid index as parent the search runs over the top-level nodes, again without
    // regard to ASCII case.
    QCOMPARE(s.childByLabel(QModelIndex(), QStringLiteral("LAUNCH.ADDON")), entry); // top level
    QCOMPARE(s.entryName(QModelIndex()), QString());
}
