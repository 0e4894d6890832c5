#ifndef LISTDIFFERENCE_H
#define LISTDIFFERENCE_H

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AddonStructure;

// How one launch list differs from another: the add-on entries one has and the other not, and
// the settings that differ between entries both have. Entries are matched by their Name (letter
// case ignored); where a Name stands more than once in either list, by Name and Path (as Windows
// compares paths), and entries alike in both in their order.
namespace listdifference {

// One add-on entry as a difference names it.
struct Entry
{
    QString name;
    QString path;
    // Its place among the entries (addonentries::entries()) of the earlier and the later list;
    // -1 where it is not in that list.
    int before = -1;
    int after = -1;
};

// A setting that differs: an entry's (its Name, Path...), or one of the file's own (the
// top-level nodes that are no entry, such as the Disabled that switches every add-on off: then
// entry is empty and its places -1). A value is missing where the list has no such setting. Two
// values that are the same boolean word in different letter case are no difference.
struct SettingChange
{
    Entry entry;
    QString setting; // the label as the later list spells it, or the earlier where it is gone
    std::optional<QString> before;
    std::optional<QString> after;
};

struct Difference
{
    QList<Entry> added; // in the later list's order
    QList<Entry> removed; // in the earlier list's order
    // The file's own settings first, then the entries' in the later list's order, each entry's
    // in the order of its settings there, the settings it lost last.
    QList<SettingChange> changed;

    bool isEmpty() const { return added.isEmpty() && removed.isEmpty() && changed.isEmpty(); }
};

// What changed from the list `before` to the list `after`.
Difference difference(const AddonStructure &before, const AddonStructure &after);

// The difference for the user, one line per entry added or removed and per setting changed:
// "Added Gamma (C:\\Gamma\\gamma.exe)", "Beta: Disabled changed from \"False\" to \"True\"".
QStringList describe(const Difference &difference);

} // namespace listdifference

#endif // LISTDIFFERENCE_H
