#ifndef STRUCTURECOMMANDS_H
#define STRUCTURECOMMANDS_H

#include "addonstructure.h"

#include <QList>
#include <QUndoCommand>

#include <memory>

// A node named by its rows from the top level down. The undo stack replays commands in order, so
// a path recorded when a command ran names the same node when it is undone or redone.
using RowPath = QList<int>;
RowPath rowPathOf(const QModelIndex &node);
QModelIndex indexAt(const AddonStructure &structure, const RowPath &path);

// One change to the structure as a step to undo. A command changes the model only, in redo()
// (which QUndoStack::push runs the first time) and undo(); the views hear of it from the model.
// It also names the node that a step is about, which the window selects once the step has been
// undone or redone.
class StructureCommand : public QUndoCommand
{
public:
    virtual RowPath shownAfterUndo() const = 0;
    virtual RowPath shownAfterRedo() const = 0;
};

// The node to select after a step of the undo stack (one command, or a macro of several) was
// undone or redone: that of the command that ran last. Empty for a step of no StructureCommand.
RowPath shownAfterUndo(const QUndoCommand &step);
RowPath shownAfterRedo(const QUndoCommand &step);

// One node's value. Consecutive typing into the same node's text box is one step.
class SetValueCommand : public StructureCommand
{
public:
    SetValueCommand(AddonStructure &structure, const RowPath &node, const QString &oldValue,
        const QString &newValue, bool typing);

    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;
    void redo() override;
    void undo() override;
    RowPath shownAfterUndo() const override { return m_node; }
    RowPath shownAfterRedo() const override { return m_node; }

private:
    AddonStructure &m_structure;
    RowPath m_node;
    QString m_old;
    QString m_new;
    bool m_typing;
};

// New AddOn: the template of the mode appended at the top level.
class AddEntryCommand : public StructureCommand
{
public:
    AddEntryCommand(AddonStructure &structure, LaunchMode mode, const RowPath &selectedBefore);

    void redo() override;
    void undo() override;
    RowPath shownAfterUndo() const override { return m_selectedBefore; }
    RowPath shownAfterRedo() const override { return { m_row }; }

private:
    AddonStructure &m_structure;
    LaunchMode m_mode;
    RowPath m_selectedBefore;
    int m_row = -1;
};

// Del AddOn: the entry's subtree is taken out and kept, to go back at its row.
class RemoveEntryCommand : public StructureCommand
{
public:
    RemoveEntryCommand(AddonStructure &structure, const RowPath &entry);

    void redo() override;
    void undo() override;
    RowPath shownAfterUndo() const override { return m_entry; }
    RowPath shownAfterRedo() const override { return { 0 }; } // the first node

private:
    AddonStructure &m_structure;
    RowPath m_entry;
    AddonTree m_taken;
};

// Clear Structure: the old top-level nodes are kept whole while the default structure stands.
class ClearCommand : public StructureCommand
{
public:
    // filename: the "Filename" of the default structure.
    ClearCommand(AddonStructure &structure, const RowPath &selectedBefore, const QString &filename);

    void redo() override;
    void undo() override;
    RowPath shownAfterUndo() const override { return m_selectedBefore; }
    RowPath shownAfterRedo() const override { return { 0 }; } // the first node

private:
    AddonStructure &m_structure;
    RowPath m_selectedBefore;
    QString m_filename;
    // The old tree, taken out whole (one model reset, whatever its size).
    AddonTree m_taken;
};

// An earlier version's list put back: the whole tree and the header replaced, the old ones kept
// whole to go back.
class ReplaceListCommand : public StructureCommand
{
public:
    ReplaceListCommand(AddonStructure &structure, const RowPath &selectedBefore, AddonTree tree,
        const QString &rootType, const QString &rootVersion);

    void redo() override;
    void undo() override;
    RowPath shownAfterUndo() const override { return m_selectedBefore; }
    RowPath shownAfterRedo() const override { return { 0 }; } // the first node

private:
    void swap();

    AddonStructure &m_structure;
    RowPath m_selectedBefore;
    // The list that is not on screen: the version's before redo(), the replaced one after it.
    AddonTree m_other;
    QString m_otherType;
    QString m_otherVersion;
};

// An entry switched on or off: its last "Disabled" becomes "False" or "True". An entry without
// one gets a "Disabled" of "True" as its first child when it is switched off; one without it is
// on already.
class EnableEntryCommand : public StructureCommand
{
public:
    EnableEntryCommand(AddonStructure &structure, const RowPath &entry, bool enabled);

    void redo() override;
    void undo() override;
    RowPath shownAfterUndo() const override { return m_entry; }
    RowPath shownAfterRedo() const override { return m_entry; }

private:
    AddonStructure &m_structure;
    RowPath m_entry;
    bool m_enabled;
    QString m_old; // the value it had, when it had one
    bool m_added = false; // the entry had no "Disabled": the command added it
};

// An entry moved among its siblings: taken out at row from, and put back at row to of the
// siblings that are left.
class MoveEntryCommand : public StructureCommand
{
public:
    MoveEntryCommand(AddonStructure &structure, const RowPath &entry, int to);

    void redo() override;
    void undo() override;
    RowPath shownAfterUndo() const override { return m_parent + RowPath { m_from }; }
    RowPath shownAfterRedo() const override { return m_parent + RowPath { m_to }; }

private:
    void move(int from, int to);

    AddonStructure &m_structure;
    RowPath m_parent;
    int m_from;
    int m_to;
};

#endif // STRUCTURECOMMANDS_H
