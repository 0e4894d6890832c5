#ifndef INPLACEEDIT_H
#define INPLACEEDIT_H

#include "elementranges.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QModelIndex>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class AddonNode;
class AddonStructure;

// A change of a launch file made in its own bytes: the entries and settings the change touched
// are rewritten, added or taken out, and every other byte stays as it was (declaration, encoding,
// byte-order mark, line ends, indentation, comments, other programs' entries, text after the
// document element). Made from the bytes of a file and the structure the reader read from them,
// before the change (the structure must be exactly what the strict reader read from those bytes:
// the check of the edited bytes relies on it): from then on it follows what the structure reports
// of its changes, and editedBytes() gives the bytes with them.
//
// What it edits: a value replaces the element's text (<Path/> becomes <Path>...</Path>); a new
// setting goes after the entry's last child, a new entry after the last top-level node, each in
// the layout of its neighbours (one line where the neighbour stands on one line); a removed entry
// takes its bytes and, where nothing else stands on them, its lines. New text is in the file's
// own encoding, a character it cannot hold as a character reference.
class InPlaceEdit
{
public:
    InPlaceEdit(const QByteArray &bytes, AddonStructure &structure);

    // Where the elements lie in the bytes, which the edit looks for first: found apart, so that
    // it can be found while the reader reads the same bytes.
    class Scan
    {
    public:
        explicit Scan(const QByteArray &bytes);

    private:
        friend class InPlaceEdit;
        QByteArray m_bytes;
        std::optional<ElementRanges> m_ranges;
    };
    // With the scan made of the same bytes before (one of other bytes is made again).
    InPlaceEdit(const QByteArray &bytes, AddonStructure &structure, std::optional<Scan> scan);
    ~InPlaceEdit();
    InPlaceEdit(const InPlaceEdit &) = delete;
    InPlaceEdit &operator=(const InPlaceEdit &) = delete;

    // How the edited bytes were found to read as the structure.
    enum class Check {
        // Only what the change wrote read again, in the file's context (see InPlaceEditor::
        // provenLocally); the whole file where that does not prove it.
        Local,
        // The whole edited file read again.
        Whole,
    };

    // The bytes with the changes made to the structure since this was made. They are checked
    // before they are given: read with the strict reader, they give exactly the structure's tree
    // and header. Empty optional, with the reason, when the change cannot be made in place.
    // checked, when given, receives which check decided.
    std::optional<QByteArray> editedBytes(QString *reason, Check *checked = nullptr) const;

    // For tests: Whole reads every edited file whole, so that both checks can be compared.
    void setCheck(Check check) { m_check = check; }

private:
    struct Edit
    {
        qsizetype from = 0;
        qsizetype to = 0; // from == to: an insertion
        QByteArray text;
    };
    bool mapStructure();
    bool mapChildren(const AddonNode &parent, int parentElement, int first, int last);
    void mapSettings(const AddonNode &node, int first = 0, int last = -1);
    bool sameName(QStringView label, const ElementRanges::Element &element) const;
    static QString differsReason();
    void watch();
    void fail(const QString &reason);
    void recordInserted(const QModelIndex &parent, int first, int last);
    void recordRemoved(const QModelIndex &parent, int first, int last);
    void recordChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    // The element that a node of the structure was read from; -1 for none.
    int elementOf(quint32 node) const;

    QByteArray m_bytes;
    AddonStructure &m_structure;
    std::optional<ElementRanges> m_ranges;
    // By node id: the element it was read from, or -1.
    std::vector<int> m_elementOf;
    // The top-level nodes whose children are paired with elements too.
    QSet<quint32> m_settingsMapped;
    QString m_failure;
    // What the structure reported: nodes added (each with its subtree), the elements of nodes
    // taken out, nodes whose value was set, and the entries whose settings changed.
    QSet<quint32> m_inserted;
    std::vector<int> m_removedElements;
    QSet<quint32> m_changedValues;
    QSet<quint32> m_changedEntries;
    bool m_topLevelInserted = false;
    QList<QMetaObject::Connection> m_connections;
    // The header as read, which the local check needs unchanged.
    QString m_rootType;
    QString m_rootVersion;
    Check m_check = Check::Local;

    friend class InPlaceEditor;
};

#endif // INPLACEEDIT_H
