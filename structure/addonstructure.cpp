#include "addonstructure.h"

AddonNode::AddonNode(QString label, QString value)
    : m_label(std::move(label))
    , m_value(std::move(value))
{ }

AddonNode::~AddonNode() = default;

int AddonNode::subtreeSize() const
{
    int size = 1;
    for (const auto &child : m_children)
        size += child->subtreeSize();
    return size;
}

AddonNode *AddonNode::appendChild(QString label, QString value)
{
    return appendChild(std::make_unique<AddonNode>(std::move(label), std::move(value)));
}

AddonNode *AddonNode::appendChild(std::unique_ptr<AddonNode> child)
{
    return insertChild(childCount(), std::move(child));
}

AddonNode *AddonNode::insertChild(int row, std::unique_ptr<AddonNode> child)
{
    AddonNode *added = child.get();
    added->m_parent = this;
    // An add-on entry has six settings: room for them at once instead of growing four times.
    if (m_children.capacity() == 0)
        m_children.reserve(8);
    m_children.insert(m_children.begin() + row, std::move(child));
    renumberFrom(row);
    return added;
}

std::unique_ptr<AddonNode> AddonNode::takeChild(int row)
{
    std::unique_ptr<AddonNode> taken = std::move(m_children[size_t(row)]);
    m_children.erase(m_children.begin() + row);
    renumberFrom(row);
    taken->m_parent = nullptr;
    taken->m_row = 0;
    return taken;
}

void AddonNode::renumberFrom(int row)
{
    for (size_t i = size_t(row); i < m_children.size(); ++i)
        m_children[i]->m_row = int(i);
}

AddonStructure::AddonStructure(QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(std::make_unique<AddonNode>())
{ }

AddonStructure::~AddonStructure() = default;

QModelIndex AddonStructure::appendTopLevel(const QString &label, const QString &value)
{
    return insertNode(
        m_root.get(), m_root->childCount(), std::make_unique<AddonNode>(label, value));
}

QModelIndex AddonStructure::appendChild(
    const QModelIndex &parent, const QString &label, const QString &value)
{
    AddonNode *parentNode = mutableNodeOf(parent);
    if (!parentNode)
        return {};
    return insertNode(
        parentNode, parentNode->childCount(), std::make_unique<AddonNode>(label, value));
}

QModelIndex AddonStructure::insertNode(AddonNode *parent, int row, std::unique_ptr<AddonNode> node)
{
    const int added = node->subtreeSize();
    beginInsertRows(indexOf(parent), row, row);
    const AddonNode *inserted = parent->insertChild(row, std::move(node));
    m_nodeCount += added;
    endInsertRows();
    return indexOf(inserted);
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
    // A new entry starts disabled until its file has been chosen. It is built apart and added
    // as one row, so that the views see one insertion.
    auto entry = std::make_unique<AddonNode>(QStringLiteral("Launch.Addon"), QString());
    entry->appendChild(QStringLiteral("Disabled"), QStringLiteral("True"));
    entry->appendChild(QStringLiteral("ManualLoad"), QStringLiteral("False"));
    entry->appendChild(QStringLiteral("Name"), QStringLiteral("AddOn"));
    entry->appendChild(QStringLiteral("Path"), QString());
    if (mode == LaunchMode::Exe) {
        entry->appendChild(QStringLiteral("CommandLine"), QString());
        entry->appendChild(QStringLiteral("NewConsole"), QStringLiteral("True"));
    }
    return insertNode(m_root.get(), m_root->childCount(), std::move(entry));
}

void AddonStructure::removeSubtree(const QModelIndex &node)
{
    takeSubtree(node);
}

std::unique_ptr<AddonNode> AddonStructure::takeSubtree(const QModelIndex &node)
{
    AddonNode *n = mutableNodeOf(node);
    if (!n)
        return nullptr;
    AddonNode *parent = n->parent();
    const int row = n->row();
    beginRemoveRows(indexOf(parent), row, row);
    std::unique_ptr<AddonNode> taken = parent->takeChild(row);
    m_nodeCount -= taken->subtreeSize();
    endRemoveRows();
    return taken;
}

QModelIndex AddonStructure::insertSubtree(
    const QModelIndex &parent, int row, std::unique_ptr<AddonNode> subtree)
{
    AddonNode *parentNode = parent.isValid() ? mutableNodeOf(parent) : m_root.get();
    if (!subtree || subtree->parent() || !parentNode || row < 0 || row > parentNode->childCount())
        return {};
    return insertNode(parentNode, row, std::move(subtree));
}

void AddonStructure::clear()
{
    replaceTree(nullptr);
}

std::unique_ptr<AddonNode> AddonStructure::replaceTree(std::unique_ptr<AddonNode> root)
{
    if (!root)
        root = std::make_unique<AddonNode>();
    beginResetModel();
    std::swap(m_root, root);
    m_nodeCount = m_root->subtreeSize() - 1;
    endResetModel();
    // The old tree is handed over only after the views have let go of it.
    return root;
}

QString AddonStructure::label(const QModelIndex &node) const
{
    const AddonNode *n = nodeOf(node);
    return n ? n->label() : QString();
}

QString AddonStructure::value(const QModelIndex &node) const
{
    const AddonNode *n = nodeOf(node);
    return n ? n->value() : QString();
}

void AddonStructure::setValue(const QModelIndex &node, const QString &value)
{
    if (AddonNode *n = mutableNodeOf(node))
        n->setValue(value);
}

int AddonStructure::absoluteIndex(const QModelIndex &node) const
{
    const AddonNode *n = nodeOf(node);
    if (!n)
        return -1;
    // Every ancestor and every earlier sibling subtree on the way up comes before the node.
    int index = 0;
    for (; n != m_root.get(); n = n->parent()) {
        const AddonNode *parent = n->parent();
        for (int row = 0; row < n->row(); ++row)
            index += parent->child(row)->subtreeSize();
        if (parent != m_root.get())
            ++index;
    }
    return index;
}

QModelIndex AddonStructure::nodeAt(int absoluteIndex) const
{
    if (absoluteIndex < 0 || absoluteIndex >= m_nodeCount)
        return {};
    // Skip whole subtrees that end before the index, descend into the one that holds it.
    const AddonNode *parent = m_root.get();
    int remaining = absoluteIndex;
    for (;;) {
        for (int row = 0; row < parent->childCount(); ++row) {
            const AddonNode *child = parent->child(row);
            if (remaining == 0)
                return indexOf(child);
            const int size = child->subtreeSize();
            if (remaining < size) {
                --remaining;
                parent = child;
                break;
            }
            remaining -= size;
        }
    }
}

QStringList AddonStructure::nodeValues() const
{
    QStringList values;
    values.reserve(m_nodeCount);
    struct Walker
    {
        QStringList &values;
        void walk(const AddonNode &parent)
        {
            for (int row = 0; row < parent.childCount(); ++row) {
                const AddonNode &child = *parent.child(row);
                values << child.value();
                walk(child);
            }
        }
    } walker { values };
    walker.walk(*m_root);
    return values;
}

const AddonNode *AddonStructure::nodeOf(const QModelIndex &index) const
{
    return mutableNodeOf(index);
}

AddonNode *AddonStructure::mutableNodeOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<AddonNode *>(index.internalPointer());
}

QModelIndex AddonStructure::indexOf(const AddonNode *node) const
{
    if (!node || node == m_root.get())
        return {};
    return createIndex(node->row(), 0, const_cast<AddonNode *>(node));
}

QModelIndex AddonStructure::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const AddonNode *p = parent.isValid() ? nodeOf(parent) : m_root.get();
    if (!p || row >= p->childCount())
        return {};
    return createIndex(row, 0, p->child(row));
}

QModelIndex AddonStructure::parent(const QModelIndex &child) const
{
    const AddonNode *n = nodeOf(child);
    return n ? indexOf(n->parent()) : QModelIndex();
}

int AddonStructure::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const AddonNode *p = parent.isValid() ? nodeOf(parent) : m_root.get();
    return p ? p->childCount() : 0;
}

int AddonStructure::columnCount(const QModelIndex &) const
{
    return 1;
}

bool AddonStructure::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant AddonStructure::data(const QModelIndex &index, int role) const
{
    const AddonNode *n = nodeOf(index);
    if (n && role == Qt::ToolTipRole)
        return addonToolTip(index);
    if (!n || role != Qt::DisplayRole)
        return {};
    return n->label();
}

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

QString asciiLower(const QString &text)
{
    QString lower = text;
    for (QChar &c : lower) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return lower;
}
