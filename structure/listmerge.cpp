#include "listmerge.h"

#include "addonentries.h"
#include "addonstructure.h"
#include "launchformat.h"

namespace listmerge {

namespace {

using listdifference::Entry;

// The entry of list that stands for the one named name with that Path: of the same Name, the one
// of the same Path where the Name stands more than once; failing the Name, the one of the same
// Path.
QModelIndex matching(const AddonStructure &list, const QString &name, const QString &path)
{
    const QString pathKey = windowsPathKey(path);
    const auto samePath = [&](const QModelIndex &entry) {
        return windowsPathKey(addonentries::settingValue(list, entry, launchformat::Path))
            == pathKey;
    };
    const QModelIndexList named = addonentries::entriesNamed(list, name);
    if (named.size() == 1)
        return named.first();
    for (const QModelIndex &entry : named) {
        if (samePath(entry))
            return entry;
    }
    if (!named.isEmpty())
        return named.first();
    if (path.isEmpty())
        return {};
    for (const QModelIndex &entry : addonentries::entries(list)) {
        if (samePath(entry))
            return entry;
    }
    return {};
}

QModelIndex matching(
    const AddonStructure &list, const AddonStructure &from, const QModelIndex &entry)
{
    return matching(list, addonentries::settingValue(from, entry, launchformat::Name),
        addonentries::settingValue(from, entry, launchformat::Path));
}

// A copy of the node with everything in it, as the one top-level node of a tree of its own.
void copyNode(const AddonNode &node, AddonTree &tree, AddonTree::NodeId parent)
{
    const AddonTree::NodeId copy = tree.appendChild(parent, node.label().toString(), node.value());
    for (int row = 0; row < node.childCount(); ++row)
        copyNode(node.child(row), tree, copy);
}

AddonTree copyOf(const AddonStructure &structure, const QModelIndex &node)
{
    AddonTree tree;
    copyNode(structure.nodeOf(node), tree, AddonTree::RootId);
    return tree;
}

// The row at which an entry of ours goes into theirs: after the entry that stands for the one
// before it in ours, or before the one that stands for the next; at the end when neither is there.
int rowFor(const AddonStructure &ours, const QModelIndexList &ourEntries, int place,
    const AddonStructure &theirs)
{
    for (int before = place - 1; before >= 0; --before) {
        const QModelIndex found = matching(theirs, ours, ourEntries.at(before));
        if (found.isValid())
            return found.row() + 1;
    }
    for (int after = place + 1; after < ourEntries.size(); ++after) {
        const QModelIndex found = matching(theirs, ours, ourEntries.at(after));
        if (found.isValid())
            return found.row();
    }
    return theirs.rowCount();
}

// Puts ours's entry into theirs: in place of the entry that stands for it, or as a new one.
void putEntry(const AddonStructure &ours, const QModelIndexList &ourEntries, int place,
    AddonStructure &theirs)
{
    const QModelIndex entry = ourEntries.at(place);
    int row;
    if (const QModelIndex found = matching(theirs, ours, entry); found.isValid()) {
        row = found.row();
        theirs.removeSubtree(found);
    } else {
        row = rowFor(ours, ourEntries, place, theirs);
    }
    theirs.insertSubtree({}, row, copyOf(ours, entry));
}

// Sets or removes one setting (the last child of its label) under parent.
void setSetting(AddonStructure &list, const QModelIndex &parent, const QString &label,
    const std::optional<QString> &value)
{
    QModelIndex node = list.childByLabel(parent, label);
    if (!node.isValid()) {
        // Labels are compared in ASCII lower case, as the reader of settings does.
        for (int row = list.rowCount(parent) - 1; row >= 0 && !node.isValid(); --row) {
            const QModelIndex child = list.index(row, 0, parent);
            if (launchformat::sameLabel(list.label(child), label)
                && !addonentries::isEntry(list, child))
                node = child;
        }
    }
    if (!value) {
        if (node.isValid())
            list.removeSubtree(node);
        return;
    }
    if (node.isValid())
        list.setValue(node, *value);
    else if (parent.isValid())
        list.appendChild(parent, label, *value);
    else
        list.appendTopLevel(label, *value);
}

} // namespace

listdifference::Difference applyChanges(
    const AddonStructure &base, const AddonStructure &ours, AddonStructure &theirs)
{
    const listdifference::Difference changes = listdifference::difference(base, ours);
    const QModelIndexList baseEntries = addonentries::entries(base);
    const QModelIndexList ourEntries = addonentries::entries(ours);

    for (const Entry &removed : changes.removed) {
        const QModelIndex found = matching(theirs, base, baseEntries.at(removed.before));
        if (found.isValid())
            theirs.removeSubtree(found);
    }
    // Each entry ours changed once, however many of its settings changed.
    QList<int> changedEntries;
    for (const listdifference::SettingChange &change : changes.changed) {
        if (change.entry.before < 0 && change.entry.after < 0) {
            setSetting(theirs, {}, change.setting, change.after);
            continue;
        }
        const QModelIndex found = matching(theirs, base, baseEntries.at(change.entry.before));
        if (!found.isValid()) {
            // Removed by the other program, changed by the window: the window's entry stays.
            if (!changedEntries.contains(change.entry.after))
                changedEntries << change.entry.after;
            continue;
        }
        setSetting(theirs, found, change.setting, change.after);
    }
    for (const int place : std::as_const(changedEntries))
        putEntry(ours, ourEntries, place, theirs);
    for (const Entry &added : changes.added)
        putEntry(ours, ourEntries, added.after, theirs);
    return listdifference::difference(ours, theirs);
}

} // namespace listmerge
