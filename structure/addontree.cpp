/*
 * Keeps a whole tree in flat tables and links nodes by number instead of by pointer. New nodes
 * pass through newNode(), which stores label and value, fills a slot and links it into the
 * parent's children. A subtree changes trees by being copied before its originals are freed, so
 * its nodes get new numbers and older handles to them no longer hold. A dropped text is at first
 * only counted; compactTexts() later rewrites the buffer, which moves the texts that remain.
 */
#include "addontree.h"

#include "launchformat.h"

#include <new>
#include <utility>

AddonNode AddonNode::parent() const
{
    const AddonTree::NodeId parent = m_tree->slot(m_id).parent;
    return parent == AddonTree::NoNode ? AddonNode() : AddonNode(m_tree, parent);
}

int AddonNode::row() const
{
    return int(m_tree->slot(m_id).row);
}

AddonNode AddonNode::childByLabel(QStringView label) const
{
    // From the end, so that of two children with the same label the later one is found.
    for (int row = childCount() - 1; row >= 0; --row) {
        const AddonNode candidate = child(row);
        if (launchformat::sameLabel(candidate.label(), label))
            return candidate;
    }
    return {};
}

// Index 0 is taken in each table up front, because 0 has a meaning of its own: the empty label,
// the empty text, no children, and the root's slot.
AddonTree::AddonTree()
{
    m_labels.emplace_back();
    m_labelIndex.insert(QString(), 0);
    m_texts = { 0, 0 }; // the empty text
    m_childLists.emplace_back();
    m_slots.push_back(Slot { 0, 0, NoNode, 0, 0 });
}

// Swapping with a freshly built tree leaves other with a root and its reserved zero entries, so it
// can be filled again.
AddonTree::AddonTree(AddonTree &&other)
    : AddonTree()
{
    swap(other);
}

AddonTree &AddonTree::operator=(AddonTree &&other)
{
    AddonTree taken(std::move(other));
    swap(taken);
    return *this;
}

AddonTree::~AddonTree() = default;

// Handles point at the tree object and not at its tables: after a swap, a handle looks up its
// number in the contents that came in.
void AddonTree::swap(AddonTree &other)
{
    m_slots.swap(other.m_slots);
    m_freeSlots.swap(other.m_freeSlots);
    m_labels.swap(other.m_labels);
    m_labelIndex.swap(other.m_labelIndex);
    m_recentLabels.swap(other.m_recentLabels);
    m_texts.swap(other.m_texts);
    std::swap(m_unusedTexts, other.m_unusedTexts);
    m_childLists.swap(other.m_childLists);
    m_freeChildLists.swap(other.m_freeChildLists);
}

// A freed number can be given to a new node, so true does not prove that it is still the same
// node.
bool AddonTree::contains(NodeId id) const
{
    return id < m_slots.size() && m_slots[id].label != FreeSlot;
}

AddonTree::NodeId AddonTree::appendChild(NodeId parent, const QString &label, QStringView value)
{
    return newNode(parent, childCountOf(m_slots[parent]), label, value);
}

AddonTree::NodeId AddonTree::insertChild(
    NodeId parent, int row, const QString &label, QStringView value)
{
    return newNode(parent, row, label, value);
}

void AddonTree::setValue(NodeId node, QStringView value)
{
    const quint32 place = storeText(value);
    releaseText(m_slots[node].value);
    // The slot must name the new text before compaction runs, which keeps only texts that a slot
    // refers to.
    m_slots[node].value = place;
    compactTexts();
}

QString AddonTree::labelOf(const Slot &slot) const
{
    return slot.label & InText ? textAt(slot.label & ~InText).toString() : m_labels[slot.label];
}

AddonTree::NodeId AddonTree::newNode(
    NodeId parent, int row, const QString &label, QStringView value)
{
    Q_ASSERT(contains(parent) && row >= 0 && row <= childCountOf(m_slots[parent]));
    const Slot made { labelIndex(label), storeText(value), parent, quint32(row), 0 };
    NodeId id;
    if (m_freeSlots.empty()) {
        id = NodeId(m_slots.size());
        m_slots.push_back(made);
    } else {
        // The slot freed last is used first, so numbers say nothing about the order of nodes.
        id = m_freeSlots.back();
        m_freeSlots.pop_back();
        m_slots[id] = made;
    }
    // Linking comes last, since it renumbers later siblings through their slots; the new node's
    // own row is already set.
    insertChildId(parent, row, id);
    return id;
}

quint32 AddonTree::labelIndex(const QString &label)
{
    // A reader hands the same few strings again and again: each is known by where its characters
    // are, which stays so while the kept copy shares them.
    quint32 &recent = m_recentLabels[(quintptr(label.constData()) >> 4) % m_recentLabels.size()];
    if (m_labels[recent].constData() == label.constData()
        && m_labels[recent].size() == label.size())
        return recent;
    const auto known = m_labelIndex.constFind(label);
    if (known != m_labelIndex.cend()) {
        recent = *known;
        return *known;
    }
    // The empty label counts towards the limit, which leaves 255 shared names besides it.
    if (m_labels.size() < MaxSharedLabels) {
        const quint32 index = quint32(m_labels.size());
        m_labels.push_back(label);
        m_labelIndex.insert(label, index);
        recent = index;
        return index;
    }
    return storeText(label) | InText;
}

quint32 AddonTree::storeText(QStringView text)
{
    if (text.isEmpty())
        return 0;
    // A text of this tree (another node's value) moves when the buffer grows.
    if (text.utf16() >= m_texts.data() && text.utf16() < m_texts.data() + m_texts.size())
        return storeText(text.toString());
    // A place is 31 bits (a label's place carries InText): a tree holds up to 4 GiB of text.
    const size_t place = m_texts.size();
    if (place + 2 + size_t(text.size()) >= InText)
        throw std::bad_alloc();
    // Low half first: a length of 70000 is stored as 4464 and 1, since 65536 + 4464 = 70000.
    m_texts.push_back(char16_t(text.size() & 0xFFFF));
    m_texts.push_back(char16_t(quint64(text.size()) >> 16));
    m_texts.insert(m_texts.end(), text.utf16(), text.utf16() + text.size());
    return quint32(place);
}

void AddonTree::releaseText(quint32 place)
{
    // Place 0 is shared by all empty texts and is not counted. A text of 5 units counts as 7, with
    // its length.
    if (place != 0)
        m_unusedTexts += 2 + size_t(textAt(place).size());
}

// Texts that no node holds any more are dropped once they make half the buffer: so edits cost
// their texts' size at most twice, and their time once more, spread over the edits.
void AddonTree::compactTexts()
{
    // With 5000 unused units, a buffer of 9000 is rewritten and one of 12000 is left alone.
    if (m_unusedTexts < 4096 || m_unusedTexts * 2 < m_texts.size())
        return;
    std::vector<char16_t> kept;
    kept.reserve(m_texts.size() - m_unusedTexts);
    kept = { 0, 0 };
    const auto keep = [this, &kept](quint32 place) {
        const QStringView text = textAt(place);
        const quint32 newPlace = quint32(kept.size());
        kept.push_back(m_texts[place]);
        kept.push_back(m_texts[place + 1]);
        kept.insert(kept.end(), text.utf16(), text.utf16() + text.size());
        return newPlace;
    };
    for (Slot &node : m_slots) {
        // FreeSlot has the InText bit set too, so without this test a free slot's label would be
        // read as a place in the buffer.
        if (node.label == FreeSlot)
            continue;
        if (node.value)
            node.value = keep(node.value);
        if (node.label & InText)
            node.label = keep(node.label & ~InText) | InText;
    }
    m_texts.swap(kept);
    m_unusedTexts = 0;
}

void AddonTree::insertChildId(NodeId parent, int row, NodeId child)
{
    Slot &owner = m_slots[parent];
    // The first child sits in the parent's slot itself; a list is made only when a second one
    // comes.
    if (owner.children == 0) {
        owner.children = child | OneChild;
        return;
    }
    if (owner.children & OneChild) {
        const NodeId only = owner.children & ~OneChild;
        if (m_freeChildLists.empty()) {
            owner.children = quint32(m_childLists.size());
            m_childLists.emplace_back();
        } else {
            owner.children = m_freeChildLists.back();
            m_freeChildLists.pop_back();
        }
        m_childLists[owner.children].push_back(only);
    }
    // Taken only now, because adding a list above may move the lists already there.
    std::vector<NodeId> &siblings = m_childLists[owner.children];
    siblings.insert(siblings.begin() + row, child);
    // Inserting at row 1 among A, B and C moves B to row 2 and C to row 3.
    renumberFrom(siblings, size_t(row) + 1);
}

void AddonTree::removeChildAt(NodeId parent, int row)
{
    Slot &owner = m_slots[parent];
    if (owner.children & OneChild) {
        owner.children = 0;
        return;
    }
    std::vector<NodeId> &siblings = m_childLists[owner.children];
    siblings.erase(siblings.begin() + row);
    renumberFrom(siblings, size_t(row));
    if (siblings.size() == 1) {
        // One child needs no list: its memory goes back, its place is used again.
        const NodeId only = siblings.front();
        // Swapped with an empty vector, since clear() would keep the memory.
        std::vector<NodeId>().swap(siblings);
        m_freeChildLists.push_back(owner.children);
        owner.children = only | OneChild;
    }
}

void AddonTree::renumberFrom(const std::vector<NodeId> &children, size_t row)
{
    for (size_t i = row; i < children.size(); ++i)
        m_slots[children[i]].row = quint32(i);
}

AddonTree AddonTree::takeSubtree(NodeId node)
{
    Q_ASSERT(contains(node) && node != RootId);
    AddonTree taken;
    // The copy needs the subtree still whole, and unlinking reads the node's parent and row, so
    // release() comes after both.
    taken.copySubtree(*this, node, RootId, 0);
    removeChildAt(m_slots[node].parent, int(m_slots[node].row));
    release(node);
    compactTexts();
    return taken;
}

AddonTree::NodeId AddonTree::insertTree(NodeId parent, int row, AddonTree &&other)
{
    const AddonTree from(std::move(other));
    const AddonNode top = from.root();
    NodeId first = NoNode;
    // Each top-level node lands one row further, which keeps their order; without any, NoNode is
    // returned.
    for (int i = 0; i < top.childCount(); ++i) {
        const NodeId inserted = copySubtree(from, top.child(i).id(), parent, row + i);
        if (i == 0)
            first = inserted;
    }
    return first;
}

// Copies node of from, with its subtree, under parent at row. A list of nodes still to copy
// stands in for recursion: the depth of a tree costs no stack.
AddonTree::NodeId AddonTree::copySubtree(const AddonTree &from, NodeId node, NodeId parent, int row)
{
    const auto copyOf = [this, &from](NodeId source, NodeId under, int at) {
        const Slot &original = from.slot(source);
        return newNode(under, at, from.labelOf(original), from.textAt(original.value));
    };
    const NodeId top = copyOf(node, parent, row);
    std::vector<std::pair<NodeId, NodeId>> pending { { node, top } }; // source, copy
    while (!pending.empty()) {
        // Copied out of the list, as the entry is gone after pop_back() and the loop below adds
        // new ones.
        const auto [source, copy] = pending.back();
        pending.pop_back();
        const AddonNode original(&from, source);
        // All children of a node are linked here in order, before any of them is expanded, so the
        // last-in, first-out list does not disturb sibling order.
        for (int i = 0; i < original.childCount(); ++i)
            pending.emplace_back(original.child(i).id(), copyOf(original.child(i).id(), copy, i));
    }
    return top;
}

// Frees the slots of node and its subtree, and what they hold. The node is no longer anyone's
// child.
void AddonTree::release(NodeId node)
{
    std::vector<NodeId> pending { node };
    while (!pending.empty()) {
        const NodeId id = pending.back();
        pending.pop_back();
        Slot &freed = m_slots[id];
        // The children are noted before the slot is overwritten, which would lose them.
        for (int row = 0; row < childCountOf(freed); ++row)
            pending.push_back(childOf(freed, row));
        if (freed.children && !(freed.children & OneChild)) {
            std::vector<NodeId>().swap(m_childLists[freed.children]);
            m_freeChildLists.push_back(freed.children);
        }
        releaseText(freed.value);
        if (freed.label & InText)
            releaseText(freed.label & ~InText);
        freed = Slot { FreeSlot, 0, NoNode, 0, 0 };
        m_freeSlots.push_back(id);
    }
}
