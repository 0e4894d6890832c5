#include "addonstructure.h"

#include <functional>

struct AddonStructure::Node
{
    QString label;
    Node *parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;

    int row() const
    {
        const auto &siblings = parent->children;
        for (size_t i = 0; i < siblings.size(); ++i) {
            if (siblings[i].get() == this)
                return int(i);
        }
        return -1;
    }

    // Number of nodes in this subtree, the node itself included.
    int subtreeSize() const
    {
        int size = 1;
        for (const auto &child : children)
            size += child->subtreeSize();
        return size;
    }
};

AddonStructure::AddonStructure(QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(std::make_unique<Node>())
{ }

AddonStructure::~AddonStructure() = default;

QModelIndex AddonStructure::appendTopLevel(const QString &label, const QString &value)
{
    return appendNode(m_root.get(), label, value);
}

QModelIndex AddonStructure::appendChild(
    const QModelIndex &parent, const QString &label, const QString &value)
{
    Node *parentNode = nodeOf(parent);
    if (!parentNode)
        return {};
    return appendNode(parentNode, label, value);
}

QModelIndex AddonStructure::appendNode(Node *parent, const QString &label, const QString &value)
{
    // The new node follows the last node of the parent's subtree in pre-order. While a file is
    // read or a template built that is the very end of the list; checking the rightmost path
    // first keeps reading linear.
    const Node *last = m_root.get();
    while (!last->children.empty())
        last = last->children.back().get();
    bool atEnd = false;
    for (const Node *n = last; n; n = n->parent) {
        if (n == parent) {
            atEnd = true;
            break;
        }
    }
    const int valueIndex
        = atEnd ? int(m_nodeValues.size()) : absoluteIndexOf(parent) + parent->subtreeSize();

    const int row = int(parent->children.size());
    beginInsertRows(indexOf(parent), row, row);
    auto node = std::make_unique<Node>();
    node->label = label;
    node->parent = parent;
    Node *added = node.get();
    parent->children.push_back(std::move(node));
    m_nodeValues.insert(valueIndex, value);
    endInsertRows();
    return indexOf(added);
}

void AddonStructure::buildDefaultStructure()
{
    appendTopLevel(QStringLiteral("Descr"), QStringLiteral("Launch"));
    appendTopLevel(QStringLiteral("Filename"), m_launchFileName);
    appendTopLevel(QStringLiteral("Disabled"), QStringLiteral("False"));
    appendTopLevel(QStringLiteral("Launch.ManualLoad"), QStringLiteral("False"));
}

QModelIndex AddonStructure::appendAddonEntry(LaunchMode mode)
{
    // A new entry starts disabled until its file has been chosen.
    const QModelIndex entry = appendTopLevel(QStringLiteral("Launch.Addon"), QString());
    appendChild(entry, QStringLiteral("Disabled"), QStringLiteral("True"));
    appendChild(entry, QStringLiteral("ManualLoad"), QStringLiteral("False"));
    appendChild(entry, QStringLiteral("Name"), QStringLiteral("AddOn"));
    appendChild(entry, QStringLiteral("Path"), QString());
    if (mode == LaunchMode::Exe) {
        appendChild(entry, QStringLiteral("CommandLine"), QString());
        appendChild(entry, QStringLiteral("NewConsole"), QStringLiteral("True"));
    }
    return entry;
}

void AddonStructure::removeSubtree(const QModelIndex &node)
{
    Node *n = nodeOf(node);
    if (!n)
        return;
    const int first = absoluteIndexOf(n);
    const int count = n->subtreeSize();
    const int row = n->row();
    beginRemoveRows(node.parent(), row, row);
    m_nodeValues.remove(first, count);
    n->parent->children.erase(n->parent->children.begin() + row);
    endRemoveRows();
}

std::unique_ptr<AddonStructure::DetachedNode> AddonStructure::takeSubtree(const QModelIndex &node)
{
    const Node *n = nodeOf(node);
    if (!n)
        return nullptr;
    // The values follow the nodes in pre-order from the node's absolute index.
    int valueIndex = absoluteIndexOf(n);
    const std::function<std::unique_ptr<DetachedNode>(const Node *)> detach
        = [&](const Node *from) {
              auto detached = std::make_unique<DetachedNode>();
              detached->label = from->label;
              detached->value = m_nodeValues.at(valueIndex++);
              for (const auto &child : from->children)
                  detached->children.push_back(detach(child.get()));
              return detached;
          };
    std::unique_ptr<DetachedNode> subtree = detach(n);
    removeSubtree(node);
    return subtree;
}

QModelIndex AddonStructure::insertSubtree(
    const QModelIndex &parent, int row, std::unique_ptr<DetachedNode> subtree)
{
    Node *parentNode = parent.isValid() ? nodeOf(parent) : m_root.get();
    if (!parentNode || !subtree || row < 0 || row > int(parentNode->children.size()))
        return {};
    int valueIndex;
    if (row < int(parentNode->children.size()))
        valueIndex = absoluteIndexOf(parentNode->children[size_t(row)].get());
    else if (parentNode == m_root.get())
        valueIndex = int(m_nodeValues.size());
    else
        valueIndex = absoluteIndexOf(parentNode) + parentNode->subtreeSize();

    QStringList values;
    const std::function<std::unique_ptr<Node>(const DetachedNode &, Node *)> attach
        = [&](const DetachedNode &from, Node *under) {
              auto node = std::make_unique<Node>();
              node->label = from.label;
              node->parent = under;
              values << from.value;
              for (const auto &child : from.children)
                  node->children.push_back(attach(*child, node.get()));
              return node;
          };
    beginInsertRows(parent, row, row);
    std::unique_ptr<Node> node = attach(*subtree, parentNode);
    Node *inserted = node.get();
    parentNode->children.insert(parentNode->children.begin() + row, std::move(node));
    for (int i = 0; i < values.size(); ++i)
        m_nodeValues.insert(valueIndex + i, values.at(i));
    endInsertRows();
    return indexOf(inserted);
}

void AddonStructure::clear()
{
    beginResetModel();
    m_root->children.clear();
    m_nodeValues.clear();
    endResetModel();
}

QString AddonStructure::label(const QModelIndex &node) const
{
    const Node *n = nodeOf(node);
    return n ? n->label : QString();
}

QString AddonStructure::value(const QModelIndex &node) const
{
    const int i = absoluteIndex(node);
    return i < 0 ? QString() : m_nodeValues.at(i);
}

void AddonStructure::setValue(const QModelIndex &node, const QString &value)
{
    const int i = absoluteIndex(node);
    if (i >= 0)
        m_nodeValues[i] = value;
}

int AddonStructure::absoluteIndex(const QModelIndex &node) const
{
    const Node *n = nodeOf(node);
    return n ? absoluteIndexOf(n) : -1;
}

int AddonStructure::absoluteIndexOf(const Node *node) const
{
    // Every ancestor and every earlier sibling subtree on the way up comes before the node.
    int index = 0;
    for (const Node *n = node; n != m_root.get(); n = n->parent) {
        for (const auto &sibling : n->parent->children) {
            if (sibling.get() == n)
                break;
            index += sibling->subtreeSize();
        }
        if (n->parent != m_root.get())
            ++index;
    }
    return index;
}

QModelIndex AddonStructure::nodeAt(int absoluteIndex) const
{
    if (absoluteIndex < 0 || absoluteIndex >= nodeCount())
        return {};
    // Skip whole subtrees that end before the index, descend into the one that holds it.
    const Node *parent = m_root.get();
    int remaining = absoluteIndex;
    for (;;) {
        for (const auto &child : parent->children) {
            const int size = child->subtreeSize();
            if (remaining < size) {
                if (remaining == 0)
                    return indexOf(child.get());
                --remaining;
                parent = child.get();
                break;
            }
            remaining -= size;
        }
    }
}

AddonStructure::Node *AddonStructure::nodeOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Node *>(index.internalPointer());
}

QModelIndex AddonStructure::indexOf(const Node *node) const
{
    if (!node || node == m_root.get())
        return {};
    return createIndex(node->row(), 0, const_cast<Node *>(node));
}

QModelIndex AddonStructure::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const Node *p = parent.isValid() ? nodeOf(parent) : m_root.get();
    if (!p || row >= int(p->children.size()))
        return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex AddonStructure::parent(const QModelIndex &child) const
{
    const Node *n = nodeOf(child);
    return n ? indexOf(n->parent) : QModelIndex();
}

int AddonStructure::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const Node *p = parent.isValid() ? nodeOf(parent) : m_root.get();
    return p ? int(p->children.size()) : 0;
}

int AddonStructure::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant AddonStructure::data(const QModelIndex &index, int role) const
{
    const Node *n = nodeOf(index);
    if (n && role == Qt::ToolTipRole)
        return addonToolTip(index);
    if (!n || role != Qt::DisplayRole)
        return {};
    return n->label;
}

namespace {

QString asciiLower(const QString &text)
{
    QString lower = text;
    for (QChar &c : lower) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return lower;
}

} // namespace

QString AddonStructure::addonToolTip(const QModelIndex &entry) const
{
    if (asciiLower(label(entry)) != QLatin1String("launch.addon"))
        return {};
    QString name;
    QString path;
    bool hasName = false;
    bool hasPath = false;
    bool disabled = false;
    for (int row = 0; row < rowCount(entry); ++row) {
        const QModelIndex child = index(row, 0, entry);
        const QString childLabel = asciiLower(label(child));
        if (childLabel == QLatin1String("name")) {
            name = value(child);
            hasName = true;
        } else if (childLabel == QLatin1String("path")) {
            path = value(child);
            hasPath = true;
        } else if (childLabel == QLatin1String("disabled")) {
            disabled = asciiLower(value(child)) == QLatin1String("true");
        }
    }
    QStringList lines;
    if (hasName)
        lines << tr("Name: %1").arg(name);
    if (hasPath)
        lines << tr("Path: %1").arg(path);
    if (disabled)
        lines << tr("disabled");
    return lines.join(u'\n');
}

Qt::ItemFlags AddonStructure::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
