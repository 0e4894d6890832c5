#ifndef ADDONSTRUCTURE_H
#define ADDONSTRUCTURE_H

#include "addontree.h"
#include "launchformat.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariant>

// A Path as Windows compares it: letter case and / against \ do not matter, and "." and ".."
// parts are resolved.
QString windowsPathKey(const QString &path);

class FileCheck;

// The launch file in memory: the tree of nodes that the window shows, each holding its own value,
// plus the header of the document element. This class is the only code that changes a tree it
// holds, and it tells the views of every change. A walk of the tree in pre-order meets the
// elements in the order the file lists them.
class AddonStructure : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit AddonStructure(QObject *parent = nullptr);
    ~AddonStructure() override;

    // Header of the document element.
    QString rootType() const { return m_rootType; }
    void setRootType(const QString &type) { m_rootType = type; }
    QString rootVersion() const { return m_rootVersion; }
    void setRootVersion(const QString &version) { m_rootVersion = version; }

    // Building: each adds one node after the last child of its parent.
    QModelIndex appendTopLevel(const QString &label, const QString &value);
    QModelIndex appendChild(const QModelIndex &parent, const QString &label, const QString &value);
    // The top-level nodes of a new launch file (launchformat::headerTemplate()); filename is the
    // value of its "Filename".
    void buildDefaultStructure(const QString &filename);
    // A new add-on entry from the mode's template, after the last top-level node, in one row.
    QModelIndex appendAddonEntry(LaunchMode mode);

    // Removes the node with all its descendants.
    void removeSubtree(const QModelIndex &node);
    void clear();

    // Takes the node with its subtree out of the tree and hands it over intact, as the one
    // top-level node of a tree of its own; an empty tree for an invalid index. insertSubtree()
    // puts the top-level nodes of such a tree back under parent (invalid: top level) at row (0 to
    // rowCount(parent)) and returns the index of the first; invalid when parent or row is not
    // one of this tree's, or the tree is empty.
    AddonTree takeSubtree(const QModelIndex &node);
    QModelIndex insertSubtree(const QModelIndex &parent, int row, AddonTree subtree);

    // Replaces the whole tree with tree, in one model reset, and hands the old tree over.
    AddonTree replaceTree(AddonTree tree);

    QString label(const QModelIndex &node) const;
    QString value(const QModelIndex &node) const;
    // The last child of parent (invalid: the top level) with that label (see
    // AddonNode::childByLabel); invalid when there is none.
    QModelIndex childByLabel(const QModelIndex &parent, QStringView label) const;
    // An add-on entry's name: the value of its last "Name" child, as the label beside "Del AddOn"
    // shows it; empty when it has none, and for an invalid index. Asked of another node, the
    // same for its "Name" child.
    QString entryName(const QModelIndex &entry) const;
    // An add-on entry's row text: "Launch.Addon \u00b7 Name" (its label, a middle dot and its
    // entryName()); without a name the label alone, and for every other node what it shows for
    // its label (a processing instruction its target). It is also the row's accessible name; the
    // label stays the node's own.
    QString rowText(const QModelIndex &node) const;
    // True for an add-on entry whose last "Disabled" is not "true" (in any letter case).
    bool isEnabledEntry(const QModelIndex &entry) const;
    bool isAddonEntry(const QModelIndex &node) const;
    // The views show no values, but an add-on entry's row shows its settings (tooltip, colour,
    // marks): dataChanged() goes out for the node and for its parent, and for every entry whose
    // "listed twice" mark the change of a Path turns on or off.
    void setValue(const QModelIndex &node, const QString &value);

    // What an add-on entry's row is marked for; the window decides how it looks. The file its Path
    // names is missing (asked of the file check; false while its answer is not known). An earlier
    // entry names the same file, so that the simulator starts it twice. False for other nodes.
    bool isFileMissing(const QModelIndex &entry) const;
    bool isListedAbove(const QModelIndex &entry) const;
    // True for the document's own top-level "Disabled" (the last one) when it is "true": it
    // switches the whole list off.
    bool switchesWholeListOff(const QModelIndex &node) const;
    // Asked whether an entry's file exists; without one no entry is marked missing.
    void setFileCheck(FileCheck *check);

    // The root of the tree: its children are the top-level nodes. Read-only access for code that
    // walks the whole tree (the writer).
    AddonNode root() const { return m_tree.root(); }
    // The nodes of the tree below its root.
    qsizetype nodeCount() const { return m_tree.nodeCount(); }
    // None for an invalid index or one of another model.
    AddonNode nodeOf(const QModelIndex &index) const;

    // QAbstractItemModel: one column, the row texts, read-only but for the tick of an entry
    // (Qt::CheckStateRole, ticked while it is enabled). Tooltips, colours and icons are the
    // window's. A tick does not change the model here:
    // setData() asks for it through entryEnabledRequested(), so that the window makes it a step
    // it can undo.
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // True when the document's own top-level "Disabled" is "true": the simulator then starts none
    // of the entries.
    bool isWholeListDisabled() const;

signals:
    // The user ticked an entry (enabled) or cleared its tick.
    void entryEnabledRequested(const QModelIndex &entry, bool enabled);

private:
    using NodeId = AddonTree::NodeId;
    struct EntrySettings;
    EntrySettings entrySettings(const AddonNode &entry) const;
    bool missingFile(const EntrySettings &settings) const;
    bool listedEarlier(const AddonNode &entry) const;

    // Entries by their Path as Windows compares it, for the "listed twice" mark. Built when a
    // view first asks for the marks, kept up to date from then on.
    void indexEntries() const;
    void indexSubtree(const AddonNode &node, QList<NodeId> &touched);
    void unindexSubtree(const AddonNode &node, QList<NodeId> &touched);
    void reindexEntry(const AddonNode &entry, QList<NodeId> &touched);
    void addToIndex(const AddonNode &entry, QList<NodeId> *touched) const;
    void removeFromIndex(const AddonNode &entry, QList<NodeId> &touched);
    void filesAnswered(const QStringList &paths);
    void rowsChanged(const QList<NodeId> &nodes);

    QModelIndex indexOf(const AddonNode &node) const;
    // Puts the top-level nodes of subtree under parent at row, telling the views.
    QModelIndex insertNodes(NodeId parent, int row, AddonTree subtree);
    // After nodes were added under parent or taken from it: the parent entry's settings may have
    // changed, and entries of the same Path their marks.
    void parentChanged(NodeId parent, QList<NodeId> &touched);

    AddonTree m_tree;
    QString m_rootType = launchformat::DefaultType.toString();
    QString m_rootVersion = launchformat::DefaultVersion.toString();

    QPointer<FileCheck> m_fileCheck;
    mutable bool m_entriesIndexed = false;
    mutable QMultiHash<QString, NodeId> m_entriesByPath;
    mutable QHash<NodeId, QString> m_pathKeyOf;
};

#endif // ADDONSTRUCTURE_H
