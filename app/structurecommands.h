#ifndef STRUCTURECOMMANDS_H
#define STRUCTURECOMMANDS_H

#include "addonstructure.h"

#include <QList>
#include <QUndoCommand>

#include <functional>
#include <memory>
#include <vector>

// A node named by its rows from the top level down. The undo stack replays commands in order, so
// a path recorded when a command ran names the same node when it is undone or redone.
using RowPath = QList<int>;
RowPath rowPathOf(const QModelIndex &node);
QModelIndex indexAt(const AddonStructure &structure, const RowPath &path);

// What a command asks of the window when it is undone or redone (not when it first runs: the
// command's own handler shows its result then).
struct StructureView
{
    // Lets go of the selection before rows go or come.
    std::function<void()> release;
    // Selects the node (none for an empty path) and shows its editor.
    std::function<void(const RowPath &)> show;
};

// One node's value. Consecutive typing into the same node's text box is one step.
class SetValueCommand : public QUndoCommand
{
public:
    SetValueCommand(AddonStructure &structure, const StructureView &view, const RowPath &node,
        const QString &oldValue, const QString &newValue, bool typing);

    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;
    void redo() override;
    void undo() override;

private:
    AddonStructure &m_structure;
    StructureView m_view;
    RowPath m_node;
    QString m_old;
    QString m_new;
    bool m_typing;
    bool m_first = true;
};

// New AddOn: the template of the mode appended at the top level.
class AddEntryCommand : public QUndoCommand
{
public:
    AddEntryCommand(AddonStructure &structure, const StructureView &view, LaunchMode mode,
        const RowPath &selectedBefore);

    void redo() override;
    void undo() override;

private:
    AddonStructure &m_structure;
    StructureView m_view;
    LaunchMode m_mode;
    RowPath m_selectedBefore;
    int m_row = -1;
    bool m_first = true;
};

// Del AddOn: the entry's subtree is taken out and kept, to go back at its row.
class RemoveEntryCommand : public QUndoCommand
{
public:
    RemoveEntryCommand(AddonStructure &structure, const StructureView &view, const RowPath &entry);

    void redo() override;
    void undo() override;

private:
    AddonStructure &m_structure;
    StructureView m_view;
    RowPath m_entry;
    std::unique_ptr<AddonStructure::DetachedNode> m_taken;
    bool m_first = true;
};

// Clear Structure: the old top-level nodes are kept whole while the default structure stands.
class ClearCommand : public QUndoCommand
{
public:
    // filename: the "Filename" of the default structure.
    ClearCommand(AddonStructure &structure, const StructureView &view,
        const RowPath &selectedBefore, const QString &filename);

    void redo() override;
    void undo() override;

private:
    AddonStructure &m_structure;
    StructureView m_view;
    RowPath m_selectedBefore;
    QString m_filename;
    // The old tree, taken out whole (one model reset, whatever its size).
    std::unique_ptr<AddonNode> m_taken;
    bool m_first = true;
};

#endif // STRUCTURECOMMANDS_H
