#include "structurecommands.h"

RowPath rowPathOf(const QModelIndex &node)
{
    RowPath path;
    for (QModelIndex n = node; n.isValid(); n = n.parent())
        path.prepend(n.row());
    return path;
}

QModelIndex indexAt(const AddonStructure &structure, const RowPath &path)
{
    QModelIndex node;
    for (int row : path) {
        node = structure.index(row, 0, node);
        if (!node.isValid())
            return {};
    }
    return node;
}

namespace {

// The first node, which Del AddOn and Clear Structure select.
RowPath firstNode(const AddonStructure &structure)
{
    return structure.rowCount() > 0 ? RowPath { 0 } : RowPath {};
}

} // namespace

SetValueCommand::SetValueCommand(AddonStructure &structure, const StructureView &view,
    const RowPath &node, const QString &oldValue, const QString &newValue, bool typing)
    : m_structure(structure)
    , m_view(view)
    , m_node(node)
    , m_old(oldValue)
    , m_new(newValue)
    , m_typing(typing)
{ }

int SetValueCommand::id() const
{
    return m_typing ? 1 : -1;
}

bool SetValueCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = static_cast<const SetValueCommand *>(other);
    if (!next->m_typing || next->m_node != m_node)
        return false;
    m_new = next->m_new;
    return true;
}

void SetValueCommand::redo()
{
    m_structure.setValue(indexAt(m_structure, m_node), m_new);
    if (!m_first)
        m_view.show(m_node);
    m_first = false;
}

void SetValueCommand::undo()
{
    m_structure.setValue(indexAt(m_structure, m_node), m_old);
    m_view.show(m_node);
}

AddEntryCommand::AddEntryCommand(AddonStructure &structure, const StructureView &view,
    LaunchMode mode, const RowPath &selectedBefore)
    : m_structure(structure)
    , m_view(view)
    , m_mode(mode)
    , m_selectedBefore(selectedBefore)
{ }

void AddEntryCommand::redo()
{
    if (!m_first)
        m_view.release();
    m_row = m_structure.appendAddonEntry(m_mode).row();
    if (!m_first)
        m_view.show({ m_row });
    m_first = false;
}

void AddEntryCommand::undo()
{
    m_view.release();
    m_structure.removeSubtree(m_structure.index(m_row, 0));
    m_view.show(m_selectedBefore);
}

RemoveEntryCommand::RemoveEntryCommand(
    AddonStructure &structure, const StructureView &view, const RowPath &entry)
    : m_structure(structure)
    , m_view(view)
    , m_entry(entry)
{ }

void RemoveEntryCommand::redo()
{
    m_view.release();
    m_taken = m_structure.takeSubtree(indexAt(m_structure, m_entry));
    if (!m_first)
        m_view.show(firstNode(m_structure));
    m_first = false;
}

void RemoveEntryCommand::undo()
{
    m_view.release();
    m_structure.insertSubtree(indexAt(m_structure, m_entry.mid(0, m_entry.size() - 1)),
        m_entry.last(), std::move(m_taken));
    m_view.show(m_entry);
}

ClearCommand::ClearCommand(AddonStructure &structure, const StructureView &view,
    const RowPath &selectedBefore, const QString &filename)
    : m_structure(structure)
    , m_view(view)
    , m_selectedBefore(selectedBefore)
    , m_filename(filename)
{ }

void ClearCommand::redo()
{
    m_view.release();
    m_taken = m_structure.replaceTree(nullptr);
    m_structure.buildDefaultStructure(m_filename);
    if (!m_first)
        m_view.show(firstNode(m_structure));
    m_first = false;
}

void ClearCommand::undo()
{
    m_view.release();
    m_structure.replaceTree(std::move(m_taken));
    m_view.show(m_selectedBefore);
}
