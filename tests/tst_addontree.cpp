#include "addontree.h"

#include <QRandomGenerator>
#include <QtTest>

#include <vector>

namespace {

// The same tree as plain nested values: what the table of numbers must always amount to.
struct PlainNode
{
    QString label;
    QString value;
    std::vector<PlainNode> children;
};

void dump(const PlainNode &node, int depth, QStringList &out)
{
    for (const PlainNode &child : node.children) {
        out << QString(depth, u' ') + child.label + u'=' + child.value;
        dump(child, depth + 1, out);
    }
}

QStringList dump(const PlainNode &root)
{
    QStringList out;
    dump(root, 0, out);
    return out;
}

// The tree's lines, checking on the way that every node knows its parent and its row.
void dump(const AddonNode &node, int depth, QStringList &out)
{
    for (int row = 0; row < node.childCount(); ++row) {
        const AddonNode child = node.child(row);
        if (child.parent() != node || child.row() != row)
            out << QStringLiteral("<wrong parent or row>");
        out << QString(depth, u' ') + child.label().toString() + u'=' + child.value().toString();
        dump(child, depth + 1, out);
    }
}

QStringList dump(const AddonTree &tree)
{
    QStringList out;
    dump(tree.root(), 0, out);
    return out;
}

int countOf(const PlainNode &node)
{
    int count = 1;
    for (const PlainNode &child : node.children)
        count += countOf(child);
    return count;
}

// The plain node at a position in pre-order (0: the root), with the tree's node there.
struct Found
{
    PlainNode *plain;
    AddonNode node;
};

Found nth(PlainNode &plain, const AddonNode &node, int &remaining)
{
    if (remaining == 0)
        return { &plain, node };
    --remaining;
    for (size_t row = 0; row < plain.children.size(); ++row) {
        const Found found = nth(plain.children[row], node.child(int(row)), remaining);
        if (found.plain)
            return found;
    }
    return { nullptr, {} };
}

} // namespace

class tst_AddonTree : public QObject
{
    Q_OBJECT

private slots:
    void manyChangesKeepEveryNodeAndString();
    void handlesOfOtherNodesStayGood();
    void nodeCountFollowsEveryChange();
};

// Nodes are added, changed, taken out into trees of their own and put back anywhere, with more
// different names than the tree shares and values that come and go, so that every freed slot
// and list of children is used again and the buffer of texts is rewritten. After each step the
// tree reads as the plain one.
void tst_AddonTree::manyChangesKeepEveryNodeAndString()
{
    QRandomGenerator random(20261215);
    AddonTree tree;
    PlainNode plain;
    std::vector<std::pair<AddonTree, PlainNode>> takenOut;
    const auto someLabel = [&random] {
        return QStringLiteral("n%1").arg(random.bounded(400)); // beyond the shared names
    };
    // Now and then a long one, so that the texts no node holds any more add up and are dropped.
    const auto someValue = [&random] {
        if (random.bounded(3) == 0)
            return QString();
        return QString(random.bounded(10) == 0 ? 300 : 1, u'v')
            + QString::number(random.bounded(50));
    };

    for (int step = 0; step < 4000; ++step) {
        int position = int(random.bounded(countOf(plain)));
        Found at = nth(plain, tree.root(), position);
        switch (random.bounded(5)) {
        case 0:
        case 1: { // a new node anywhere among the children
            const int row = int(random.bounded(int(at.plain->children.size()) + 1));
            const QString label = someLabel();
            const QString value = someValue();
            const AddonTree::NodeId id = tree.insertChild(at.node.id(), row, label, value);
            QCOMPARE(tree.node(id).label(), label);
            at.plain->children.insert(at.plain->children.begin() + row, { label, value, {} });
            break;
        }
        case 2: { // a new value
            if (at.node == tree.root())
                break;
            const QString value = someValue();
            tree.setValue(at.node.id(), value);
            at.plain->value = value;
            break;
        }
        case 3: { // taken out whole
            if (at.node == tree.root())
                break;
            const AddonNode parent = at.node.parent();
            const int row = at.node.row();
            int parentPosition = 0;
            for (int p = 0; p < countOf(plain); ++p) {
                int remaining = p;
                if (nth(plain, tree.root(), remaining).node == parent) {
                    parentPosition = p;
                    break;
                }
            }
            PlainNode *plainParent = nth(plain, tree.root(), parentPosition).plain;
            AddonTree taken = tree.takeSubtree(at.node.id());
            PlainNode takenPlain = std::move(plainParent->children[size_t(row)]);
            plainParent->children.erase(plainParent->children.begin() + row);
            QCOMPARE(dump(taken), dump(PlainNode { {}, {}, { takenPlain } }));
            takenOut.emplace_back(std::move(taken), std::move(takenPlain));
            break;
        }
        case 4: { // a tree taken out earlier goes back in, or is dropped
            if (takenOut.empty())
                break;
            auto [subtree, subtreePlain] = std::move(takenOut.back());
            takenOut.pop_back();
            if (random.bounded(4) == 0)
                break;
            const int row = int(random.bounded(int(at.plain->children.size()) + 1));
            const AddonTree::NodeId first = tree.insertTree(at.node.id(), row, std::move(subtree));
            QVERIFY(subtree.isEmpty());
            QCOMPARE(tree.node(first).label(), subtreePlain.label);
            at.plain->children.insert(at.plain->children.begin() + row, std::move(subtreePlain));
            break;
        }
        }
        QCOMPARE(dump(tree), dump(plain));
    }
    QVERIFY(countOf(plain) > 50); // the walk built a tree, not only took it apart
}

// A node's handle and number stay good while other nodes come and go, and a removed node's
// number names no node until it is used again.
void tst_AddonTree::handlesOfOtherNodesStayGood()
{
    AddonTree tree;
    const AddonTree::NodeId entry = tree.appendChild(AddonTree::RootId, QStringLiteral("Entry"));
    const AddonTree::NodeId name
        = tree.appendChild(entry, QStringLiteral("Name"), QStringLiteral("A"));
    const AddonTree::NodeId path
        = tree.appendChild(entry, QStringLiteral("Path"), QStringLiteral("x"));
    const AddonNode pathNode = tree.node(path);

    tree.takeSubtree(name);
    QVERIFY(!tree.contains(name));
    QVERIFY(!tree.node(name));
    QCOMPARE(pathNode.row(), 0);
    QCOMPARE(pathNode.value(), QStringLiteral("x"));
    QCOMPARE(pathNode.parent(), tree.node(entry));

    tree.takeSubtree(path);
    QCOMPARE(tree.node(entry).childCount(), 0);
    const AddonTree::NodeId again = tree.appendChild(entry, QStringLiteral("Disabled"));
    QCOMPARE(tree.node(entry).childCount(), 1);
    QCOMPARE(tree.node(again).label(), QStringLiteral("Disabled"));
    QCOMPARE(tree.node(again).value(), QString());
    QVERIFY(!tree.node(AddonTree::NoNode));
    QVERIFY(!tree.root().parent());
}

// The count the reader's limit is checked against: every node below the root, whatever was added,
// taken out or put back, without a walk.
void tst_AddonTree::nodeCountFollowsEveryChange()
{
    AddonTree tree;
    QCOMPARE(tree.nodeCount(), 0);
    const AddonTree::NodeId entry = tree.appendChild(AddonTree::RootId, QStringLiteral("Entry"));
    tree.appendChild(entry, QStringLiteral("Name"), QStringLiteral("A"));
    tree.appendChild(entry, QStringLiteral("Path"), QStringLiteral("C:\\a.exe"));
    tree.appendChild(AddonTree::RootId, QStringLiteral("#comment"), QStringLiteral(" c "));
    QCOMPARE(tree.nodeCount(), 4);

    AddonTree taken = tree.takeSubtree(entry);
    QCOMPARE(tree.nodeCount(), 1);
    QCOMPARE(taken.nodeCount(), 3);
    // A freed number used again counts once.
    tree.appendChild(AddonTree::RootId, QStringLiteral("Descr"));
    QCOMPARE(tree.nodeCount(), 2);
    tree.insertTree(AddonTree::RootId, 0, std::move(taken));
    QCOMPARE(tree.nodeCount(), 5);
    QCOMPARE(taken.nodeCount(), 0);
}

QTEST_GUILESS_MAIN(tst_AddonTree)
#include "tst_addontree.moc"
