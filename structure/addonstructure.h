#ifndef ADDONSTRUCTURE_H
#define ADDONSTRUCTURE_H

#include <QAbstractItemModel>
#include <QStringList>

#include <memory>
#include <vector>

// Which launch file a run edits: exe.xml (programs) or dll.xml (libraries).
enum class LaunchMode { Exe, Dll };

// The launch file in memory: the tree of element names that the window shows, and NodeValues, the
// value of every node in pre-order (entry i belongs to the node with absolute index i), plus the
// header of the document element. This class is the only code that changes either list; every
// operation keeps them in step.
class AddonStructure : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit AddonStructure(QObject *parent = nullptr);
    ~AddonStructure() override;

    // Header of the document element and the name the default structure puts into "Filename".
    QString rootType() const { return m_rootType; }
    void setRootType(const QString &type) { m_rootType = type; }
    QString rootVersion() const { return m_rootVersion; }
    void setRootVersion(const QString &version) { m_rootVersion = version; }
    QString launchFileName() const { return m_launchFileName; }
    void setLaunchFileName(const QString &name) { m_launchFileName = name; }

    // Building. A node's value enters NodeValues at the node's absolute index.
    QModelIndex appendTopLevel(const QString &label, const QString &value);
    QModelIndex appendChild(const QModelIndex &parent, const QString &label, const QString &value);
    void buildDefaultStructure();
    QModelIndex appendAddonEntry(LaunchMode mode);

    // Removes the node, all its descendants and their values.
    void removeSubtree(const QModelIndex &node);
    void clear();

    // A subtree out of the tree: labels, values and children, as takeSubtree() hands it over.
    struct DetachedNode
    {
        QString label;
        QString value;
        std::vector<std::unique_ptr<DetachedNode>> children;
    };
    // Takes the node with its subtree and their values out of the tree; nullptr for an invalid
    // index. insertSubtree() puts such a subtree back under parent (invalid: top level) at row (0
    // to rowCount(parent)) and returns its index; invalid when parent or row is not one of this
    // tree's.
    std::unique_ptr<DetachedNode> takeSubtree(const QModelIndex &node);
    QModelIndex insertSubtree(
        const QModelIndex &parent, int row, std::unique_ptr<DetachedNode> subtree);

    QString label(const QModelIndex &node) const;
    QString value(const QModelIndex &node) const;
    void setValue(const QModelIndex &node, const QString &value);

    // Position in the pre-order enumeration of the whole forest, from 0; -1 for an invalid index.
    int absoluteIndex(const QModelIndex &node) const;
    // The node at an absolute index; invalid when out of range.
    QModelIndex nodeAt(int absoluteIndex) const;
    int nodeCount() const { return int(m_nodeValues.size()); }
    const QStringList &nodeValues() const { return m_nodeValues; }

    // QAbstractItemModel: one column, the labels, read-only.
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // For an add-on entry ("Launch.Addon"): its Name and Path, and "disabled" where it is. Shown
    // as the row's tooltip (Qt::ToolTipRole), so that entries differ before they are opened.
    QString addonToolTip(const QModelIndex &entry) const;

private:
    struct Node;

    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(const Node *node) const;
    int absoluteIndexOf(const Node *node) const;
    QModelIndex appendNode(Node *parent, const QString &label, const QString &value);

    std::unique_ptr<Node> m_root; // invisible: its children are the top-level nodes
    QStringList m_nodeValues;
    QString m_rootType = QStringLiteral("Launch");
    QString m_rootVersion = QStringLiteral("1,0");
    QString m_launchFileName = QStringLiteral("exe.xml");
};

#endif // ADDONSTRUCTURE_H
