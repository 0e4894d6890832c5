#ifndef ADDONTREE_H
#define ADDONTREE_H

#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <deque>
#include <vector>

class AddonTree;

// One node of an AddonTree, handed out by value: its element name (label), its value, its parent,
// its row among its siblings and its children in order. A handle stays good while its node is in
// the tree, whatever nodes around it come and go; a default-made one stands for no node.
class AddonNode
{
public:
    AddonNode() = default;

    explicit operator bool() const { return m_tree != nullptr; }
    bool operator==(const AddonNode &other) const
    {
        return m_tree == other.m_tree && m_id == other.m_id;
    }
    bool operator!=(const AddonNode &other) const { return !(*this == other); }

    // The texts of label and value stay good until the tree changes.
    QStringView label() const;
    QStringView value() const;
    // None for the root.
    AddonNode parent() const;
    // Position among the parent's children; 0 for the root.
    int row() const;
    int childCount() const;
    AddonNode child(int row) const;
    // The last child with that label, ASCII letters compared in either case: a setting that an
    // entry lists twice counts with its last value. None when there is none.
    AddonNode childByLabel(QStringView label) const;

    // The node's number in its tree, which the model keeps in its indexes.
    quint32 id() const { return m_id; }

    // Ask the memory for the node's value, or the list of its children, now, to be read a little
    // later: those of a large file lie far apart, and a walk over many of them would otherwise
    // wait for each in turn.
    void prefetchValue() const;
    void prefetchChildren() const;

private:
    friend class AddonTree;
    AddonNode(const AddonTree *tree, quint32 id)
        : m_tree(tree)
        , m_id(id)
    { }

    const AddonTree *m_tree = nullptr;
    quint32 m_id = 0;
};

// A launch file's elements as a tree below an invisible root, whose children are the top-level
// nodes. Every element is a node, and the smallest element, <a/>, takes four bytes of the file:
// so a node is a record of five numbers in one table, naming its label, its value and its
// children, rather than an object of its own. Element names repeat and are kept once each; values
// lie one after the other in one buffer. A file of the smallest elements there are takes less
// than ten times its size.
//
// A tree that is not in a model (a reader's tree under construction, a subtree taken out for
// later) is changed through these functions directly; a tree inside an AddonStructure only
// through the structure, so that the views hear of it.
class AddonTree
{
public:
    using NodeId = quint32;
    static constexpr NodeId RootId = 0;
    static constexpr NodeId NoNode = 0xFFFFFFFFu; // the root's parent

    AddonTree();
    // A tree moved from is left empty, ready for use.
    AddonTree(AddonTree &&other);
    AddonTree &operator=(AddonTree &&other);
    AddonTree(const AddonTree &) = delete;
    AddonTree &operator=(const AddonTree &) = delete;
    ~AddonTree();

    AddonNode root() const { return { this, RootId }; }
    // None when id names no node of this tree.
    AddonNode node(NodeId id) const { return contains(id) ? AddonNode(this, id) : AddonNode(); }
    bool contains(NodeId id) const;
    // No node below the root.
    bool isEmpty() const { return root().childCount() == 0; }
    // The nodes below the root, as the reader counts them against its limit.
    qsizetype nodeCount() const { return qsizetype(m_slots.size() - m_freeSlots.size()) - 1; }

    // Adds a node after the last child of parent and returns it.
    NodeId appendChild(NodeId parent, const QString &label, QStringView value = {});
    // Adds a node at row (0 to the parent's child count) and returns it.
    NodeId insertChild(NodeId parent, int row, const QString &label, QStringView value = {});
    void setValue(NodeId node, QStringView value);
    // Room for that many more code units of labels and values, so that a reader that knows about
    // how much text comes does not move what it stored so far as the buffer grows.
    void reserveTexts(qsizetype units) { m_texts.reserve(m_texts.size() + size_t(units)); }

    // Moves the node with its subtree out into a tree of its own, as its one top-level node.
    AddonTree takeSubtree(NodeId node);
    // Moves the top-level nodes of other, with their subtrees, under parent from row on, in their
    // order, and returns the first of them (NoNode when other is empty). other is left empty.
    NodeId insertTree(NodeId parent, int row, AddonTree &&other);

    void swap(AddonTree &other);

private:
    friend class AddonNode;

    // A node. Its label is an index into m_labels, or with InText set the place of its text in
    // m_texts; its value is the place of its text in m_texts, 0 for none. Its children: 0 for
    // none, the one child's id with OneChild set, else an index into m_childLists.
    struct Slot
    {
        quint32 label;
        quint32 value;
        NodeId parent;
        quint32 row;
        quint32 children;
    };
    static_assert(sizeof(Slot) == 5 * sizeof(quint32), "a node is five numbers, nothing more");
    static constexpr quint32 InText = 0x80000000u;
    static constexpr quint32 OneChild = 0x80000000u;
    static constexpr quint32 FreeSlot = 0xFFFFFFFFu; // the label of a slot that holds no node
    // Beyond this many different element names a name is kept in m_texts with its node, so that
    // a file of distinct names costs no string object for each.
    static constexpr int MaxSharedLabels = 256;

    const Slot &slot(NodeId id) const { return m_slots[id]; }
    QStringView labelText(const Slot &slot) const;
    // A shared name as it is, without a copy of its characters.
    QString labelOf(const Slot &slot) const;
    QStringView textAt(quint32 place) const;
    int childCountOf(const Slot &slot) const;
    NodeId childOf(const Slot &slot, int row) const;

    NodeId newNode(NodeId parent, int row, const QString &label, QStringView value);
    quint32 labelIndex(const QString &label);
    quint32 storeText(QStringView text);
    void releaseText(quint32 place);
    void compactTexts();
    void insertChildId(NodeId parent, int row, NodeId child);
    void removeChildAt(NodeId parent, int row);
    void renumberFrom(const std::vector<NodeId> &children, size_t row);
    NodeId copySubtree(const AddonTree &from, NodeId node, NodeId parent, int row);
    void release(NodeId node);

    std::deque<Slot> m_slots; // a deque: it grows without moving, or copying, what it holds
    std::vector<NodeId> m_freeSlots;
    std::vector<QString> m_labels;
    QHash<QString, quint32> m_labelIndex;
    std::array<quint32, 16> m_recentLabels {}; // indexes into m_labels, by a label's address
    // Each text is its length in two code units, then its code units; the empty one is at 0. A
    // text no node holds any more stays until they make half the buffer.
    std::vector<char16_t> m_texts;
    size_t m_unusedTexts = 0;
    std::vector<std::vector<NodeId>> m_childLists; // of nodes with two children or more; [0] unused
    std::vector<quint32> m_freeChildLists;
};

// What the writer and the views ask of every node, inline: a call each would cost more than the
// look-up itself.

inline QStringView AddonTree::labelText(const Slot &slot) const
{
    return slot.label & InText ? textAt(slot.label & ~InText) : QStringView(m_labels[slot.label]);
}

inline QStringView AddonTree::textAt(quint32 place) const
{
    const qsizetype size = qsizetype(m_texts[place]) | qsizetype(m_texts[place + 1]) << 16;
    return QStringView(m_texts.data() + place + 2, size);
}

inline int AddonTree::childCountOf(const Slot &slot) const
{
    if (slot.children == 0)
        return 0;
    if (slot.children & OneChild)
        return 1;
    return int(m_childLists[slot.children].size());
}

inline AddonTree::NodeId AddonTree::childOf(const Slot &slot, int row) const
{
    if (slot.children & OneChild)
        return slot.children & ~OneChild;
    return m_childLists[slot.children][size_t(row)];
}

inline QStringView AddonNode::label() const
{
    return m_tree->labelText(m_tree->slot(m_id));
}

inline QStringView AddonNode::value() const
{
    return m_tree->textAt(m_tree->slot(m_id).value);
}

// As an instruction of its own: the compiler's prefetch built-in is dropped here as dead code.
template <typename T> inline void prefetch([[maybe_unused]] const T &at)
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm volatile("prefetcht0 %0" : : "m"(at));
#endif
}

inline void AddonNode::prefetchValue() const
{
    prefetch(m_tree->m_texts[m_tree->slot(m_id).value]);
}

inline void AddonNode::prefetchChildren() const
{
    const quint32 children = m_tree->slot(m_id).children;
    if (children != 0 && !(children & AddonTree::OneChild))
        prefetch(*m_tree->m_childLists[children].data());
}

inline int AddonNode::childCount() const
{
    return m_tree->childCountOf(m_tree->slot(m_id));
}

inline AddonNode AddonNode::child(int row) const
{
    return { m_tree, m_tree->childOf(m_tree->slot(m_id), row) };
}

#endif // ADDONTREE_H
