#include "addonstructure.h"

#include "filecheck.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace {

// Two labels compared with ASCII letters in one case, without making a copy: it runs for every
// row the views paint.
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

bool isEntry(const AddonNode &node)
{
    return sameLabel(node.label(), u"launch.addon");
}

// A Path as Windows compares it: letter case and / against \ do not matter.
QString pathKey(const QString &path)
{
    QString key = path;
    key.replace(u'/', u'\\');
    return std::move(key).toCaseFolded(); // in place: no second copy
}

// True when a comes before b in the order of the file (pre-order).
bool comesBefore(const AddonNode *a, const AddonNode *b)
{
    if (a->parent() == b->parent())
        return a->row() < b->row();
    const auto rowsOf = [](const AddonNode *n) {
        std::vector<int> rows;
        for (; n->parent(); n = n->parent())
            rows.push_back(n->row());
        std::reverse(rows.begin(), rows.end());
        return rows;
    };
    const std::vector<int> rowsA = rowsOf(a);
    const std::vector<int> rowsB = rowsOf(b);
    // An ancestor is a prefix, and comes first.
    return std::lexicographical_compare(rowsA.begin(), rowsA.end(), rowsB.begin(), rowsB.end());
}

} // namespace

// The settings of an add-on entry that its row shows; the last child of each name counts.
struct AddonStructure::EntrySettings
{
    const AddonNode *name = nullptr;
    const AddonNode *path = nullptr;
    bool disabled = false;
};

// Every element of a file is a node, and the smallest element, <a/>, takes four bytes: the node
// is most of what such a file costs in memory. Its two strings, its parent, its row and a pointer
// to its children are all it holds (the children's list only exists where there are children).
static_assert(sizeof(AddonNode) <= 2 * sizeof(QString) + 3 * sizeof(void *),
    "a node holds its label, value, parent, row and children's list, nothing more");

AddonNode::AddonNode(QString label, QString value)
    : m_label(std::move(label))
    , m_value(std::move(value))
{ }

AddonNode::~AddonNode() = default;

const AddonNode *AddonNode::childByLabel(QStringView label) const
{
    for (int row = childCount() - 1; row >= 0; --row) {
        if (sameLabel(child(row)->label(), label))
            return child(row);
    }
    return nullptr;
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
    if (!m_children) {
        m_children = std::make_unique<Children>();
        // An add-on entry has six settings: room for them at once instead of growing four times.
        m_children->reserve(8);
    }
    m_children->insert(m_children->begin() + row, std::move(child));
    renumberFrom(row);
    return added;
}

std::unique_ptr<AddonNode> AddonNode::takeChild(int row)
{
    std::unique_ptr<AddonNode> taken = std::move((*m_children)[size_t(row)]);
    m_children->erase(m_children->begin() + row);
    renumberFrom(row);
    taken->m_parent = nullptr;
    taken->m_row = 0;
    return taken;
}

void AddonNode::renumberFrom(int row)
{
    for (size_t i = size_t(row); i < m_children->size(); ++i)
        (*m_children)[i]->m_row = int(i);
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
    beginInsertRows(indexOf(parent), row, row);
    const AddonNode *inserted = parent->insertChild(row, std::move(node));
    endInsertRows();
    // The parent entry's settings may have changed, and entries of the same Path their marks.
    QList<const AddonNode *> touched;
    indexSubtree(*inserted, touched);
    if (parent != m_root.get()) {
        touched << parent;
        reindexEntry(*parent, touched);
    }
    rowsChanged(touched);
    return indexOf(inserted);
}

void AddonStructure::buildDefaultStructure(const QString &filename)
{
    appendTopLevel(QStringLiteral("Descr"), QStringLiteral("Launch"));
    appendTopLevel(QStringLiteral("Filename"), filename);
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
    endRemoveRows();
    QList<const AddonNode *> touched;
    unindexSubtree(*taken, touched);
    if (parent != m_root.get()) {
        touched << parent;
        reindexEntry(*parent, touched);
    }
    rowsChanged(touched);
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
    m_entriesIndexed = false;
    m_entriesByPath.clear();
    m_pathKeyOf.clear();
    std::swap(m_root, root);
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

QModelIndex AddonStructure::childByLabel(const QModelIndex &parent, QStringView label) const
{
    const AddonNode *p = parent.isValid() ? nodeOf(parent) : m_root.get();
    return p ? indexOf(p->childByLabel(label)) : QModelIndex();
}

QString AddonStructure::entryName(const QModelIndex &entry) const
{
    return entry.isValid() ? value(childByLabel(entry, u"name")) : QString();
}

void AddonStructure::setValue(const QModelIndex &node, const QString &value)
{
    AddonNode *n = mutableNodeOf(node);
    if (!n)
        return;
    n->setValue(value);
    QList<const AddonNode *> touched { n };
    AddonNode *parent = n->parent();
    if (parent != m_root.get()) {
        touched << parent;
        if (sameLabel(n->label(), u"path"))
            reindexEntry(*parent, touched);
    }
    rowsChanged(touched);
}

void AddonStructure::setEntryLook(const QVariant &disabledForeground,
    const QVariant &missingFileIcon, const QVariant &listedTwiceIcon)
{
    m_disabledForeground = disabledForeground;
    m_missingFileIcon = missingFileIcon;
    m_listedTwiceIcon = listedTwiceIcon;
}

void AddonStructure::setFileCheck(FileCheck *check)
{
    if (m_fileCheck)
        disconnect(m_fileCheck, nullptr, this, nullptr);
    m_fileCheck = check;
    if (check)
        connect(check, &FileCheck::answered, this, &AddonStructure::filesAnswered);
}

AddonStructure::EntrySettings AddonStructure::entrySettings(const AddonNode &entry) const
{
    EntrySettings settings;
    settings.name = entry.childByLabel(u"name");
    settings.path = entry.childByLabel(u"path");
    const AddonNode *disabled = entry.childByLabel(u"disabled");
    settings.disabled = disabled && sameLabel(disabled->value(), u"true");
    return settings;
}

bool AddonStructure::missingFile(const EntrySettings &settings) const
{
    return settings.path && !settings.path->value().isEmpty() && m_fileCheck
        && m_fileCheck->fileState(settings.path->value()) == FileCheck::State::Missing;
}

bool AddonStructure::listedEarlier(const AddonNode &entry) const
{
    indexEntries();
    const QString key = m_pathKeyOf.value(&entry);
    if (key.isEmpty())
        return false;
    const auto [first, last] = m_entriesByPath.equal_range(key);
    return std::any_of(first, last, [&entry](const AddonNode *other) {
        return other != &entry && comesBefore(other, &entry);
    });
}

void AddonStructure::indexEntries() const
{
    if (m_entriesIndexed)
        return;
    m_entriesIndexed = true;
    m_entriesByPath.reserve(m_root->childCount());
    m_pathKeyOf.reserve(m_root->childCount());
    struct Walker
    {
        const AddonStructure &structure;
        void walk(const AddonNode &parent)
        {
            for (int row = 0; row < parent.childCount(); ++row) {
                const AddonNode &child = *parent.child(row);
                if (isEntry(child))
                    structure.addToIndex(child, nullptr); // its children are its settings
                else
                    walk(child);
            }
        }
    } walker { *this };
    walker.walk(*m_root);
}

void AddonStructure::addToIndex(const AddonNode &entry, QList<const AddonNode *> *touched) const
{
    const EntrySettings settings = entrySettings(entry);
    if (!settings.path || settings.path->value().isEmpty())
        return; // a Path that names nothing is no second start
    const QString key = pathKey(settings.path->value());
    if (touched)
        *touched << m_entriesByPath.values(key);
    m_entriesByPath.insert(key, &entry);
    m_pathKeyOf.insert(&entry, key);
}

void AddonStructure::removeFromIndex(const AddonNode &entry, QList<const AddonNode *> &touched)
{
    const QString key = m_pathKeyOf.take(&entry);
    if (key.isEmpty())
        return;
    m_entriesByPath.remove(key, &entry);
    touched << m_entriesByPath.values(key);
}

void AddonStructure::indexSubtree(const AddonNode &node, QList<const AddonNode *> &touched)
{
    if (!m_entriesIndexed)
        return;
    if (isEntry(node)) {
        addToIndex(node, &touched);
        return;
    }
    for (int row = 0; row < node.childCount(); ++row)
        indexSubtree(*node.child(row), touched);
}

void AddonStructure::unindexSubtree(const AddonNode &node, QList<const AddonNode *> &touched)
{
    if (!m_entriesIndexed)
        return;
    if (isEntry(node)) {
        removeFromIndex(node, touched);
        return;
    }
    for (int row = 0; row < node.childCount(); ++row)
        unindexSubtree(*node.child(row), touched);
}

// After a change of the entry's children: its Path may be another one now.
void AddonStructure::reindexEntry(const AddonNode &entry, QList<const AddonNode *> &touched)
{
    if (!m_entriesIndexed || !isEntry(entry))
        return;
    for (const AddonNode *above = entry.parent(); above; above = above->parent()) {
        if (isEntry(*above))
            return; // a setting of another entry, not an entry the simulator starts
    }
    removeFromIndex(entry, touched);
    addToIndex(entry, &touched);
}

void AddonStructure::filesAnswered(const QStringList &paths)
{
    if (!m_entriesIndexed)
        return; // no view has asked for a mark yet
    QList<const AddonNode *> touched;
    // Every entry of each path: the answer changes the mark of all of them. A path that no entry
    // names any more has none.
    for (const QString &path : paths)
        touched << m_entriesByPath.values(pathKey(path));
    rowsChanged(touched);
}

// Tells the views of rows whose data changed, each once; nodes no longer in the tree are left out.
void AddonStructure::rowsChanged(const QList<const AddonNode *> &nodes)
{
    QSet<const AddonNode *> told;
    for (const AddonNode *node : nodes) {
        if (!node || told.contains(node))
            continue;
        told.insert(node);
        const AddonNode *top = node;
        while (top->parent())
            top = top->parent();
        if (top != m_root.get())
            continue;
        const QModelIndex index = indexOf(node);
        emit dataChanged(index, index);
    }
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
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return n->label();
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return addonToolTip(index);
    case Qt::ForegroundRole:
        if (isEntry(*n) && entrySettings(*n).disabled)
            return m_disabledForeground;
        return {};
    case Qt::DecorationRole: {
        if (!isEntry(*n))
            return {};
        // One icon: a missing file matters more than a second start.
        if (missingFile(entrySettings(*n)))
            return m_missingFileIcon;
        if (listedEarlier(*n))
            return m_listedTwiceIcon;
        return {};
    }
    default:
        return {};
    }
}

QString AddonStructure::addonToolTip(const QModelIndex &entry) const
{
    const AddonNode *n = nodeOf(entry);
    if (!n || !isEntry(*n))
        return {};
    const EntrySettings settings = entrySettings(*n);
    QStringList lines;
    if (settings.name)
        lines << tr("Name: %1").arg(settings.name->value());
    if (settings.path)
        lines << tr("Path: %1").arg(settings.path->value());
    if (settings.disabled)
        lines << tr("disabled");
    if (missingFile(settings))
        lines << tr("File not found");
    if (listedEarlier(*n))
        lines << tr("Also listed above: started twice");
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
