/*
 * Carries out the undoable edits of the structure. Commands aimed at a node store its row path and
 * turn it into an index with indexAt() whenever they run, because a plain model index does not
 * outlast inserted or removed rows. Commands that take nodes out keep the tree in a member and
 * move it back, so redo() and undo() must alternate, as the undo stack makes them do. The free
 * functions shownAfterUndo() and shownAfterRedo() pick the node to select from a command or a
 * macro.
 */
#include "structurecommands.h"

#include "launchformat.h"

RowPath rowPathOf(const QModelIndex &node)
{
    // Climbs from the node to the top, putting each row in front: the first child of top-level row
    // 2 gives { 2, 0 }. An invalid index gives an empty path.
    RowPath path;
    for (QModelIndex n = node; n.isValid(); n = n.parent())
        path.prepend(n.row());
    return path;
}

QModelIndex indexAt(const AddonStructure &structure, const RowPath &path)
{
    // An empty path returns the invalid index, which stands for the top level as a parent. A row
    // that does not exist returns the same, so the result alone does not tell the two apart.
    QModelIndex node;
    for (int row : path) {
        node = structure.index(row, 0, node);
        if (!node.isValid())
            return {};
    }
    return node;
}

// A macro undoes its commands from the last to the first and redoes them from the first.
RowPath shownAfterUndo(const QUndoCommand &step)
{
    if (const auto *command = dynamic_cast<const StructureCommand *>(&step))
        return command->shownAfterUndo();
    // Child 0 is undone last, so its node is the one to show; the recursion covers macros inside
    // macros.
    return step.childCount() > 0 ? shownAfterUndo(*step.child(0)) : RowPath();
}

RowPath shownAfterRedo(const QUndoCommand &step)
{
    if (const auto *command = dynamic_cast<const StructureCommand *>(&step))
        return command->shownAfterRedo();
    return step.childCount() > 0 ? shownAfterRedo(*step.child(step.childCount() - 1)) : RowPath();
}

SetValueCommand::SetValueCommand(AddonStructure &structure, const RowPath &node,
    const QString &oldValue, const QString &newValue, bool typing)
    : m_structure(structure)
    , m_node(node)
    , m_old(oldValue)
    , m_new(newValue)
    , m_typing(typing)
{ }

int SetValueCommand::id() const
{
    // The stack does not try to merge commands with id -1; typing commands share 1, so consecutive
    // ones reach mergeWith().
    return m_typing ? 1 : -1;
}

bool SetValueCommand::mergeWith(const QUndoCommand *other)
{
    // The cast relies on the stack offering only commands with an equal id. Another command class
    // that returned 1 would break it.
    const auto *next = static_cast<const SetValueCommand *>(other);
    if (!next->m_typing || next->m_node != m_node)
        return false;
    // m_old stays as it is: typing "a", then "ab", into an empty value leaves one step from "" to
    // "ab".
    m_new = next->m_new;
    return true;
}

void SetValueCommand::redo()
{
    m_structure.setValue(indexAt(m_structure, m_node), m_new);
}

void SetValueCommand::undo()
{
    m_structure.setValue(indexAt(m_structure, m_node), m_old);
}

AddEntryCommand::AddEntryCommand(
    AddonStructure &structure, LaunchMode mode, const RowPath &selectedBefore)
    : m_structure(structure)
    , m_mode(mode)
    , m_selectedBefore(selectedBefore)
{ }

void AddEntryCommand::redo()
{
    // The row is noted for undo() and for shownAfterRedo(), which has no valid row to give before
    // the first run.
    m_row = m_structure.appendAddonEntry(m_mode).row();
}

void AddEntryCommand::undo()
{
    m_structure.removeSubtree(m_structure.index(m_row, 0));
}

RemoveEntryCommand::RemoveEntryCommand(AddonStructure &structure, const RowPath &entry)
    : m_structure(structure)
    , m_entry(entry)
{ }

void RemoveEntryCommand::redo()
{
    m_taken = m_structure.takeSubtree(indexAt(m_structure, m_entry));
}

void RemoveEntryCommand::undo()
{
    // The path without its last row names the parent; for a top-level entry { 3 } it is empty,
    // which means the top level. The tree is moved out here and taken anew by the next redo().
    m_structure.insertSubtree(indexAt(m_structure, m_entry.mid(0, m_entry.size() - 1)),
        m_entry.last(), std::move(m_taken));
}

ClearCommand::ClearCommand(
    AddonStructure &structure, const RowPath &selectedBefore, const QString &filename)
    : m_structure(structure)
    , m_selectedBefore(selectedBefore)
    , m_filename(filename)
{ }

void ClearCommand::redo()
{
    // Empties the model and keeps the old tree before the default structure is built. undo() puts
    // it back and drops the default tree that replaceTree() hands over.
    m_taken = m_structure.replaceTree({});
    m_structure.buildDefaultStructure(m_filename);
}

void ClearCommand::undo()
{
    m_structure.replaceTree(std::move(m_taken));
}

ReplaceListCommand::ReplaceListCommand(AddonStructure &structure, const RowPath &selectedBefore,
    AddonTree tree, const QString &rootType, const QString &rootVersion)
    : m_structure(structure)
    , m_selectedBefore(selectedBefore)
    , m_other(std::move(tree))
    , m_otherType(rootType)
    , m_otherVersion(rootVersion)
{ }

void ReplaceListCommand::swap()
{
    // An exchange is its own inverse, so redo() and undo() can share it. The header must be read
    // from the model before it is overwritten, or the replaced type and version would be lost.
    m_other = m_structure.replaceTree(std::move(m_other));
    const QString type = m_structure.rootType();
    const QString version = m_structure.rootVersion();
    m_structure.setRootType(m_otherType);
    m_structure.setRootVersion(m_otherVersion);
    m_otherType = type;
    m_otherVersion = version;
}

void ReplaceListCommand::redo()
{
    swap();
}

void ReplaceListCommand::undo()
{
    swap();
}

EnableEntryCommand::EnableEntryCommand(
    AddonStructure &structure, const RowPath &entry, bool enabled)
    : m_structure(structure)
    , m_entry(entry)
    , m_enabled(enabled)
{ }

void EnableEntryCommand::redo()
{
    const QModelIndex entry = indexAt(m_structure, m_entry);
    const QString value = launchformat::booleanText(!m_enabled);
    const QModelIndex disabled = m_structure.childByLabel(entry, launchformat::Disabled);
    // undo() depends on this flag to choose between restoring the old value and removing the added
    // node. When an entry without the node is switched on, neither method changes anything.
    m_added = !disabled.isValid();
    if (!m_added) {
        m_old = m_structure.value(disabled);
        m_structure.setValue(disabled, value);
    } else if (!m_enabled) {
        AddonTree added;
        added.appendChild(AddonTree::RootId, launchformat::Disabled.toString(), value);
        // Inserted at row 0, the row that undo() removes.
        m_structure.insertSubtree(entry, 0, std::move(added));
    }
}

void EnableEntryCommand::undo()
{
    const QModelIndex entry = indexAt(m_structure, m_entry);
    if (!m_added)
        m_structure.setValue(m_structure.childByLabel(entry, launchformat::Disabled), m_old);
    else if (!m_enabled)
        m_structure.removeSubtree(m_structure.index(0, 0, entry));
}

// The path must hold at least one row, since its last one is split off: { 4 } gives an empty
// parent path, the top level, and a starting row of 4.
MoveEntryCommand::MoveEntryCommand(AddonStructure &structure, const RowPath &entry, int to)
    : m_structure(structure)
    , m_parent(entry.mid(0, entry.size() - 1))
    , m_from(entry.last())
    , m_to(to)
{ }

void MoveEntryCommand::redo()
{
    move(m_from, m_to);
}

void MoveEntryCommand::undo()
{
    move(m_to, m_from);
}

void MoveEntryCommand::move(int from, int to)
{
    const QModelIndex parent = indexAt(m_structure, m_parent);
    AddonTree entry = m_structure.takeSubtree(m_structure.index(from, 0, parent));
    // The target row counts the siblings left after the taking. With A, B, C, D, moving from 0 to
    // 2 leaves B, C, D and gives B, C, A, D; moving from 2 to 0 restores the order.
    m_structure.insertSubtree(indexAt(m_structure, m_parent), to, std::move(entry));
}
