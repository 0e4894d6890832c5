#include "addonstructure.h"

#include "filecheck.h"
#include "markupnodes.h"

#include <QSet>

#include <algorithm>

using launchformat::isEntry;
using launchformat::isTrue;
using launchformat::sameLabel;

namespace {

// The top-level "Disabled" of the document, the last one when it lists two.
bool switchesWholeListOff(const AddonNode &node)
{
    return !node.parent().parent() && sameLabel(node.label(), launchformat::Disabled)
        && node.parent().childByLabel(launchformat::Disabled) == node && isTrue(node.value());
}

// QString::toCaseFolded() for a text of Latin-1 characters, without looking each one up in
// Unicode's tables (most paths are such a text); false for any other text. Latin-1 folds A-Z and
// À-Þ but × to the letter 32 further on; µ folds to the Greek μ, outside Latin-1, and is left to
// Qt like every character beyond.
bool foldLatin1(const QString &text, QString &folded)
{
    const qsizetype size = text.size();
    const QChar *in = text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        if (in[i].unicode() >= 0x100 || in[i].unicode() == 0xb5)
            return false;
    }
    folded = QString(size, Qt::Uninitialized);
    QChar *out = folded.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = in[i].unicode();
        const bool upper = (c >= u'A' && c <= u'Z') || (c >= 0xc0 && c <= 0xde && c != 0xd7);
        out[i] = QChar(upper ? char16_t(c + 32) : c);
    }
    return true;
}

} // namespace

// The settings of an add-on entry that its row shows; the last child of each name counts.
struct AddonStructure::EntrySettings
{
    // Name and path are null when the entry has no such child, which is not the same as a child
    // with an empty value: the tool tip shows a line for the latter.
    AddonNode name;
    AddonNode path;
    bool disabled = false;
};

AddonStructure::AddonStructure(QObject *parent)
    : QAbstractItemModel(parent)
{ }

AddonStructure::~AddonStructure() = default;

QModelIndex AddonStructure::appendTopLevel(const QString &label, const QString &value)
{
    // A single node also travels as a small tree, so that insertNodes is the one place that
    // announces and indexes new rows.
    AddonTree node;
    node.appendChild(AddonTree::RootId, label, value);
    return insertNodes(AddonTree::RootId, rowCount(), std::move(node));
}

QModelIndex AddonStructure::appendChild(
    const QModelIndex &parent, const QString &label, const QString &value)
{
    // An invalid parent does not mean the top level here: it yields a null node and nothing is
    // added.
    const AddonNode parentNode = nodeOf(parent);
    if (!parentNode)
        return {};
    AddonTree node;
    node.appendChild(AddonTree::RootId, label, value);
    return insertNodes(parentNode.id(), parentNode.childCount(), std::move(node));
}

// Inserts the children of the subtree's root, not that root itself, and returns the index of the
// first. The row must lie between 0 and the parent's child count; insertSubtree checks this, the
// other callers pass the count itself.
QModelIndex AddonStructure::insertNodes(NodeId parent, int row, AddonTree subtree)
{
    const int count = subtree.root().childCount();
    if (count == 0)
        return {};
    // Qt wants the last row inclusive and the call before the tree changes: two nodes at row 3 are
    // announced as 3 to 4.
    beginInsertRows(indexOf(m_tree.node(parent)), row, row + count - 1);
    const NodeId first = m_tree.insertTree(parent, row, std::move(subtree));
    endInsertRows();
    // The path index stores ids of m_tree, so the new nodes can enter it only once they are in
    // that tree.
    QList<NodeId> touched;
    const AddonNode under = m_tree.node(parent);
    for (int i = row; i < row + count; ++i)
        indexSubtree(under.child(i), touched);
    parentChanged(parent, touched);
    rowsChanged(touched);
    return indexOf(m_tree.node(first));
}

void AddonStructure::parentChanged(NodeId parent, QList<NodeId> &touched)
{
    // The root has no row to repaint and no path to index.
    if (parent == AddonTree::RootId)
        return;
    // A parent's colour, icon and tool tip are drawn from its children, so its own row changes
    // with them.
    touched << parent;
    reindexEntry(m_tree.node(parent), touched);
}

void AddonStructure::buildDefaultStructure(const QString &filename)
{
    for (const launchformat::TemplateChild &child : launchformat::headerTemplate()) {
        appendTopLevel(child.label.toString(),
            sameLabel(child.label, launchformat::Filename) ? filename : child.value.toString());
    }
}

QModelIndex AddonStructure::appendAddonEntry(LaunchMode mode)
{
    // Built apart and added as one row, so that the views see one insertion.
    AddonTree built;
    const NodeId entry = built.appendChild(AddonTree::RootId, launchformat::Entry.toString());
    for (const launchformat::TemplateChild &child : launchformat::entryTemplate(mode))
        built.appendChild(entry, child.label.toString(), child.value.toString());
    return insertNodes(AddonTree::RootId, rowCount(), std::move(built));
}

void AddonStructure::removeSubtree(const QModelIndex &node)
{
    takeSubtree(node);
}

AddonTree AddonStructure::takeSubtree(const QModelIndex &node)
{
    const AddonNode taken = nodeOf(node);
    if (!taken)
        return {};
    // Noted now, because after the removal the node can no longer be asked for its parent.
    const NodeId parent = taken.parent().id();
    // Out of the index first, while its nodes are still in the tree.
    QList<NodeId> touched;
    unindexSubtree(taken, touched);
    beginRemoveRows(indexOf(taken.parent()), taken.row(), taken.row());
    AddonTree subtree = m_tree.takeSubtree(taken.id());
    endRemoveRows();
    // Only now does the parent read without the removed child: if that was its Path, the entry
    // leaves the index or falls back to another Path child.
    parentChanged(parent, touched);
    rowsChanged(touched);
    return subtree;
}

QModelIndex AddonStructure::insertSubtree(const QModelIndex &parent, int row, AddonTree subtree)
{
    // An invalid parent means the top level, while an index of another model gives a null node and
    // is refused. A row equal to the child count appends.
    const AddonNode parentNode = parent.isValid() ? nodeOf(parent) : root();
    if (!parentNode || row < 0 || row > parentNode.childCount())
        return {};
    return insertNodes(parentNode.id(), row, std::move(subtree));
}

void AddonStructure::clear()
{
    replaceTree({});
}

AddonTree AddonStructure::replaceTree(AddonTree tree)
{
    beginResetModel();
    // The hashes hold ids of the old tree, which must not be looked up in the new one. The next
    // call of listedEarlier builds them again.
    m_entriesIndexed = false;
    m_entriesByPath.clear();
    m_pathKeyOf.clear();
    // After the swap the parameter holds the old tree, which is what gets returned.
    m_tree.swap(tree);
    endResetModel();
    // The old tree is handed over only after the views have let go of it.
    return tree;
}

QString AddonStructure::label(const QModelIndex &node) const
{
    const AddonNode n = nodeOf(node);
    return n ? n.label().toString() : QString();
}

QString AddonStructure::value(const QModelIndex &node) const
{
    const AddonNode n = nodeOf(node);
    return n ? n.value().toString() : QString();
}

QModelIndex AddonStructure::childByLabel(const QModelIndex &parent, QStringView label) const
{
    const AddonNode p = parent.isValid() ? nodeOf(parent) : root();
    return p ? indexOf(p.childByLabel(label)) : QModelIndex();
}

QString AddonStructure::entryName(const QModelIndex &entry) const
{
    return entry.isValid() ? value(childByLabel(entry, launchformat::Name)) : QString();
}

QString AddonStructure::rowText(const QModelIndex &node) const
{
    const AddonNode n = nodeOf(node);
    if (!n)
        return {};
    const AddonNode name = isEntry(n) ? n.childByLabel(launchformat::Name) : AddonNode();
    if (!name || name.value().isEmpty())
        return shownLabel(n.label());
    QString text = n.label().toString();
    text += QStringLiteral(" \u00b7 ");
    text += name.value();
    return text;
}

bool AddonStructure::isAddonEntry(const QModelIndex &node) const
{
    const AddonNode n = nodeOf(node);
    return n && isEntry(n);
}

bool AddonStructure::isEnabledEntry(const QModelIndex &entry) const
{
    const AddonNode n = nodeOf(entry);
    return n && isEntry(n) && !entrySettings(n).disabled;
}

bool AddonStructure::isWholeListDisabled() const
{
    const AddonNode disabled = root().childByLabel(launchformat::Disabled);
    return disabled && isTrue(disabled.value());
}

void AddonStructure::setValue(const QModelIndex &node, const QString &value)
{
    const AddonNode n = nodeOf(node);
    if (!n)
        return;
    m_tree.setValue(n.id(), value);
    QList<NodeId> touched { n.id() };
    const AddonNode parent = n.parent();
    if (parent != root()) {
        touched << parent.id();
        if (sameLabel(n.label(), launchformat::Path))
            reindexEntry(parent, touched);
    }
    rowsChanged(touched);
}

bool AddonStructure::isFileMissing(const QModelIndex &entry) const
{
    const AddonNode n = nodeOf(entry);
    return n && isEntry(n) && missingFile(entrySettings(n));
}

bool AddonStructure::isListedAbove(const QModelIndex &entry) const
{
    const AddonNode n = nodeOf(entry);
    return n && isEntry(n) && listedEarlier(n);
}

bool AddonStructure::switchesWholeListOff(const QModelIndex &node) const
{
    const AddonNode n = nodeOf(node);
    return n && ::switchesWholeListOff(n);
}

void AddonStructure::setFileCheck(FileCheck *check)
{
    // Without this the former check would go on reporting its answers here. A null check is
    // allowed and switches the missing-file mark off.
    if (m_fileCheck)
        disconnect(m_fileCheck, nullptr, this, nullptr);
    m_fileCheck = check;
    if (check)
        connect(check, &FileCheck::answered, this, &AddonStructure::filesAnswered);
}

AddonStructure::EntrySettings AddonStructure::entrySettings(const AddonNode &entry) const
{
    EntrySettings settings;
    settings.name = entry.childByLabel(launchformat::Name);
    settings.path = entry.childByLabel(launchformat::Path);
    const AddonNode disabled = entry.childByLabel(launchformat::Disabled);
    settings.disabled = disabled && isTrue(disabled.value());
    return settings;
}

bool AddonStructure::missingFile(const EntrySettings &settings) const
{
    // Any state other than Missing gives no mark; when an answer arrives later, filesAnswered has
    // the rows drawn again.
    return settings.path && !settings.path.value().isEmpty() && m_fileCheck
        && m_fileCheck->fileState(settings.path.value().toString()) == FileCheck::State::Missing;
}

bool AddonStructure::listedEarlier(const AddonNode &entry) const
{
    indexEntries();
    const QString key = m_pathKeyOf.value(entry.id());
    if (key.isEmpty())
        return false;
    const auto [first, last] = m_entriesByPath.equal_range(key);
    return std::any_of(first, last, [this, &entry](NodeId other) {
        return other != entry.id() && m_tree.node(other).row() < entry.row(); // both top level
    });
}

void AddonStructure::indexEntries() const
{
    if (m_entriesIndexed)
        return;
    m_entriesIndexed = true;
    const AddonNode top = root();
    m_entriesByPath.reserve(top.childCount());
    m_pathKeyOf.reserve(top.childCount());
    for (int row = 0; row < top.childCount(); ++row) {
        const AddonNode child = top.child(row);
        if (isEntry(child))
            addToIndex(child, nullptr);
    }
}

void AddonStructure::addToIndex(const AddonNode &entry, QList<NodeId> *touched) const
{
    const EntrySettings settings = entrySettings(entry);
    if (!settings.path || settings.path.value().isEmpty())
        return; // a Path that names nothing is no second start
    const QString key = windowsPathKey(settings.path.value().toString());
    if (touched)
        *touched << m_entriesByPath.values(key);
    m_entriesByPath.insert(key, entry.id());
    m_pathKeyOf.insert(entry.id(), key);
}

void AddonStructure::removeFromIndex(const AddonNode &entry, QList<NodeId> &touched)
{
    // The key comes from the hash and not from the tree, where setValue has already overwritten
    // the old path.
    const QString key = m_pathKeyOf.take(entry.id());
    if (key.isEmpty())
        return;
    m_entriesByPath.remove(key, entry.id());
    // The entries left under the key may lose their mark: with the first of two gone, the second
    // is no longer a repeat.
    touched << m_entriesByPath.values(key);
}

// Entries stand at the top level only: a subtree put in or taken out below it holds none.
void AddonStructure::indexSubtree(const AddonNode &node, QList<NodeId> &touched)
{
    if (m_entriesIndexed && isEntry(node))
        addToIndex(node, &touched);
}

void AddonStructure::unindexSubtree(const AddonNode &node, QList<NodeId> &touched)
{
    if (m_entriesIndexed && isEntry(node))
        removeFromIndex(node, touched);
}

// After a change of the entry's children: its Path may be another one now.
void AddonStructure::reindexEntry(const AddonNode &entry, QList<NodeId> &touched)
{
    if (!m_entriesIndexed || !isEntry(entry))
        return;
    removeFromIndex(entry, touched);
    addToIndex(entry, &touched);
}

void AddonStructure::filesAnswered(const QStringList &paths)
{
    if (!m_entriesIndexed)
        return; // no view has asked for a mark yet
    QList<NodeId> touched;
    // Every entry of each path: the answer changes the mark of all of them. A path that no entry
    // names any more has none.
    for (const QString &path : paths)
        touched << m_entriesByPath.values(windowsPathKey(path));
    rowsChanged(touched);
}

// Tells the views of rows whose data changed, each once.
void AddonStructure::rowsChanged(const QList<NodeId> &nodes)
{
    QSet<NodeId> told;
    for (const NodeId id : nodes) {
        const AddonNode node = m_tree.node(id);
        // An id can be noted and its node removed before this runs, as with two entries of one
        // path inside the same removed subtree; the null test skips it.
        if (!node || node == root() || told.contains(id))
            continue;
        told.insert(id);
        const QModelIndex index = indexOf(node);
        // Without a list of roles the signal covers them all: colour, icon and tool tip alike.
        emit dataChanged(index, index);
    }
}

AddonNode AddonStructure::nodeOf(const QModelIndex &index) const
{
    // The internal id of another model's index could match a node here by chance, so such an index
    // is refused.
    if (!index.isValid() || index.model() != this)
        return {};
    return m_tree.node(AddonTree::NodeId(index.internalId()));
}

QModelIndex AddonStructure::indexOf(const AddonNode &node) const
{
    // Qt stands for the root with an invalid index, which is also why a top-level node reports no
    // parent.
    if (!node || node == root())
        return {};
    // The id names the node wherever it moves, but the row is that of this moment: an index kept
    // across edits has to be a persistent one.
    return createIndex(node.row(), 0, quintptr(node.id()));
}

QModelIndex AddonStructure::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const AddonNode p = parent.isValid() ? nodeOf(parent) : root();
    if (!p || row >= p.childCount())
        return {};
    // Made directly and not through indexOf, since the row is already known.
    return createIndex(row, 0, quintptr(p.child(row).id()));
}

QModelIndex AddonStructure::parent(const QModelIndex &child) const
{
    const AddonNode n = nodeOf(child);
    return n ? indexOf(n.parent()) : QModelIndex();
}

int AddonStructure::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only column 0 has children. An invalid index has column -1 and passes on
    // to the root.
    if (parent.column() > 0)
        return 0;
    const AddonNode p = parent.isValid() ? nodeOf(parent) : root();
    return p ? p.childCount() : 0;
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
    const AddonNode n = nodeOf(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return rowText(index);
    case Qt::CheckStateRole:
        if (!isEntry(n))
            return {};
        return entrySettings(n).disabled ? Qt::Unchecked : Qt::Checked;
    default:
        return {};
    }
}

Qt::ItemFlags AddonStructure::flags(const QModelIndex &index) const
{
    const AddonNode n = nodeOf(index);
    if (!n)
        return Qt::NoItemFlags;
    if (isEntry(n))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool AddonStructure::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const AddonNode n = nodeOf(index);
    if (role != Qt::CheckStateRole || !n || !isEntry(n))
        return false;
    const bool enabled = value.toInt() != Qt::Unchecked;
    if (enabled != !entrySettings(n).disabled)
        emit entryEnabledRequested(index, enabled);
    return true;
}

QString windowsPathKey(const QString &path)
{
    QString key = path;
    key.replace(u'/', u'\\');
    // "." and ".." name the folder itself and the one above it, as Windows resolves a path; a
    // ".." at the drive's root stays there. Only a path with such a part is taken apart.
    if (key.contains(QLatin1String("\\.")) || key.startsWith(u'.')) {
        const QStringList parts = key.split(u'\\');
        // What no ".." goes above: the server and share of a network path (\\server\share),
        // the drive ("C:") or the root ("\\"); nothing in a relative path.
        const qsizetype fixed = key.startsWith(QLatin1String("\\\\"))
            ? std::min<qsizetype>(4, parts.size())
            : (parts.constFirst().isEmpty() || parts.constFirst().endsWith(u':') ? 1 : 0);
        QStringList kept = parts.mid(0, fixed);
        for (qsizetype i = fixed; i < parts.size(); ++i) {
            const QString &part = parts.at(i);
            if (part == QLatin1String("."))
                continue;
            if (part != QLatin1String("..")) {
                kept << part;
            } else if (kept.size() > fixed && kept.constLast() != QLatin1String("..")) {
                kept.removeLast();
            } else if (fixed == 0) {
                kept << part; // a relative path keeps what lies above it
            }
        }
        key = kept.join(u'\\');
    }
    QString folded;
    if (foldLatin1(key, folded))
        return folded;
    return std::move(key).toCaseFolded(); // in place: no second copy
}
