#include "addontree.h"

#include <utility>

bool sameLabel(QStringView label, QStringView other)
{
    if (label.size() != other.size())
        return false;
    const auto lower
        = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (lower(label.at(i).unicode()) != lower(other.at(i).unicode()))
            return false;
    }
    return true;
}

const QString &AddonNode::label() const
{
    return m_tree->labelOf(m_tree->slot(m_id));
}

const QString &AddonNode::value() const
{
    return m_tree->m_texts[m_tree->slot(m_id).value];
}

AddonNode AddonNode::parent() const
{
    const AddonTree::NodeId parent = m_tree->slot(m_id).parent;
    return parent == AddonTree::NoNode ? AddonNode() : AddonNode(m_tree, parent);
}

int AddonNode::row() const
{
    return int(m_tree->slot(m_id).row);
}

int AddonNode::childCount() const
{
    const std::vector<AddonTree::NodeId> *children = m_tree->childrenOf(m_tree->slot(m_id));
    return children ? int(children->size()) : 0;
}

AddonNode AddonNode::child(int row) const
{
    return { m_tree, (*m_tree->childrenOf(m_tree->slot(m_id)))[size_t(row)] };
}

AddonNode AddonNode::childByLabel(QStringView label) const
{
    for (int row = childCount() - 1; row >= 0; --row) {
        const AddonNode candidate = child(row);
        if (sameLabel(candidate.label(), label))
            return candidate;
    }
    return {};
}

AddonTree::AddonTree()
{
    m_labels.emplace_back();
    m_labelIndex.insert(QString(), 0);
    m_texts.emplace_back();
    m_childLists.emplace_back();
    m_slots.push_back(Slot { 0, 0, NoNode, 0, 0 });
}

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

void AddonTree::swap(AddonTree &other)
{
    m_slots.swap(other.m_slots);
    m_freeSlots.swap(other.m_freeSlots);
    m_labels.swap(other.m_labels);
    m_labelIndex.swap(other.m_labelIndex);
    m_texts.swap(other.m_texts);
    m_freeTexts.swap(other.m_freeTexts);
    m_childLists.swap(other.m_childLists);
    m_freeChildLists.swap(other.m_freeChildLists);
}

bool AddonTree::contains(NodeId id) const
{
    return id < m_slots.size() && m_slots[id].label != FreeSlot;
}

AddonTree::NodeId AddonTree::appendChild(NodeId parent, const QString &label, QString value)
{
    return newNode(parent, AddonNode(this, parent).childCount(), label, std::move(value));
}

AddonTree::NodeId AddonTree::insertChild(
    NodeId parent, int row, const QString &label, QString value)
{
    return newNode(parent, row, label, std::move(value));
}

void AddonTree::setValue(NodeId node, QString value)
{
    Slot &changed = m_slots[node];
    releaseText(changed.value);
    changed.value = storeText(std::move(value));
}

const QString &AddonTree::labelOf(const Slot &slot) const
{
    return slot.label & OwnedLabel ? m_texts[slot.label & ~OwnedLabel] : m_labels[slot.label];
}

const std::vector<AddonTree::NodeId> *AddonTree::childrenOf(const Slot &slot) const
{
    return slot.children ? &m_childLists[slot.children] : nullptr;
}

AddonTree::NodeId AddonTree::newNode(NodeId parent, int row, const QString &label, QString value)
{
    Q_ASSERT(contains(parent) && row >= 0 && row <= node(parent).childCount());
    const Slot made { labelIndex(label), storeText(std::move(value)), parent, quint32(row), 0 };
    NodeId id;
    if (m_freeSlots.empty()) {
        id = NodeId(m_slots.size());
        m_slots.push_back(made);
    } else {
        id = m_freeSlots.back();
        m_freeSlots.pop_back();
        m_slots[id] = made;
    }
    std::vector<NodeId> &siblings = childList(parent);
    siblings.insert(siblings.begin() + row, id);
    renumberFrom(siblings, size_t(row) + 1);
    return id;
}

quint32 AddonTree::labelIndex(const QString &label)
{
    const auto known = m_labelIndex.constFind(label);
    if (known != m_labelIndex.cend())
        return *known;
    if (m_labels.size() < MaxSharedLabels) {
        const quint32 index = quint32(m_labels.size());
        m_labels.push_back(label);
        m_labelIndex.insert(label, index);
        return index;
    }
    return storeText(label) | OwnedLabel;
}

quint32 AddonTree::storeText(QString text)
{
    if (text.isEmpty())
        return 0;
    if (m_freeTexts.empty()) {
        m_texts.push_back(std::move(text));
        return quint32(m_texts.size() - 1);
    }
    const quint32 index = m_freeTexts.back();
    m_freeTexts.pop_back();
    m_texts[index] = std::move(text);
    return index;
}

void AddonTree::releaseText(quint32 index)
{
    if (index == 0)
        return;
    m_texts[index] = QString();
    m_freeTexts.push_back(index);
}

std::vector<AddonTree::NodeId> &AddonTree::childList(NodeId parent)
{
    Slot &owner = m_slots[parent];
    if (owner.children == 0) {
        if (m_freeChildLists.empty()) {
            owner.children = quint32(m_childLists.size());
            m_childLists.emplace_back();
        } else {
            owner.children = m_freeChildLists.back();
            m_freeChildLists.pop_back();
        }
    }
    return m_childLists[owner.children];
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
    taken.copySubtree(*this, node, RootId, 0);

    const Slot &leaving = m_slots[node];
    Slot &parent = m_slots[leaving.parent];
    std::vector<NodeId> &siblings = m_childLists[parent.children];
    siblings.erase(siblings.begin() + leaving.row);
    renumberFrom(siblings, leaving.row);
    if (siblings.empty()) {
        // A list of no children is no list: its memory goes back, its place is reused.
        std::vector<NodeId>().swap(siblings);
        m_freeChildLists.push_back(parent.children);
        parent.children = 0;
    }
    release(node);
    return taken;
}

AddonTree::NodeId AddonTree::insertTree(NodeId parent, int row, AddonTree &&other)
{
    const AddonTree from(std::move(other));
    const AddonNode top = from.root();
    NodeId first = NoNode;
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
        const AddonNode original(&from, source);
        return newNode(under, at, original.label(), original.value());
    };
    const NodeId top = copyOf(node, parent, row);
    std::vector<std::pair<NodeId, NodeId>> pending { { node, top } }; // source, copy
    while (!pending.empty()) {
        const auto [source, copy] = pending.back();
        pending.pop_back();
        const AddonNode original(&from, source);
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
        if (freed.children) {
            std::vector<NodeId> &children = m_childLists[freed.children];
            pending.insert(pending.end(), children.begin(), children.end());
            std::vector<NodeId>().swap(children);
            m_freeChildLists.push_back(freed.children);
        }
        releaseText(freed.value);
        if (freed.label & OwnedLabel)
            releaseText(freed.label & ~OwnedLabel);
        freed = Slot { FreeSlot, 0, NoNode, 0, 0 };
        m_freeSlots.push_back(id);
    }
}
