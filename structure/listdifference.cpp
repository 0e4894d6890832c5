/*
 * Compares two launch lists and words the result for the user. difference() first compares the
 * settings that belong to the file itself, then pairs the entries of both lists by a key and
 * compares the settings within each pair; whatever finds no partner counts as added or removed.
 * Both comparisons reduce a node to its labels and values with settingsOf() and hand them to
 * compareSettings(). Entries are carried by their position in each list, so a caller can find the
 * node again. describe() works from the finished difference alone and needs neither list.
 */
#include "listdifference.h"

#include "addonentries.h"
#include "addonstructure.h"
#include "launchformat.h"

#include <QCoreApplication>
#include <QHash>

namespace listdifference {

namespace {

// One node's settings: the last child of each label, as the window and the console program read
// them, in the order their labels first appear. Texts and comments ("#text", "#comment") carry
// no setting.
struct Settings
{
    QStringList labels; // as spelled, first appearance
    QHash<QString, QString> values; // by the label in ASCII lower case
};

// An invalid parent stands for the top level, where skipEntries must be true so that entries are
// not taken for settings of the file.
Settings settingsOf(const AddonStructure &structure, const QModelIndex &parent, bool skipEntries)
{
    Settings settings;
    for (int row = 0; row < structure.rowCount(parent); ++row) {
        const QModelIndex child = structure.index(row, 0, parent);
        const QString label = structure.label(child);
        if (label.startsWith(u'#') || (skipEntries && addonentries::isEntry(structure, child)))
            continue;
        const QString key = launchformat::labelKey(label);
        // The label is noted once but the value is overwritten each time: "Path" = a followed by
        // "PATH" = b gives the label "Path" with the value b.
        if (!settings.values.contains(key))
            settings.labels << label;
        settings.values.insert(key, structure.value(child));
    }
    return settings;
}

// isTrue() alone would not do: it also takes any other text for off, so "False" and "abc" could
// not be told apart.
bool isBooleanWord(const QString &value)
{
    return launchformat::isTrue(value) || launchformat::sameLabel(value, u"false");
}

// "True" and "true" are the same, "abc" and "ABC" are not. Checking a is enough, since b must then
// be the same word.
bool sameValue(const QString &a, const QString &b)
{
    return a == b || (isBooleanWord(a) && launchformat::sameLabel(a, b));
}

void compareSettings(const Settings &before, const Settings &after, const Entry &entry,
    QList<SettingChange> &changed)
{
    const auto change = [&](const QString &label, const std::optional<QString> &was,
                            const std::optional<QString> &is) {
        if (was && is && sameValue(*was, *is))
            return;
        changed << SettingChange { entry, label, was, is };
    };
    // A missing setting gives no value, a setting without text an empty one, so adding an empty
    // setting still counts as a change.
    const auto valueIn = [](const Settings &settings, const QString &key) {
        const auto found = settings.values.constFind(key);
        return found == settings.values.cend() ? std::nullopt
                                               : std::optional<QString>(found.value());
    };
    for (const QString &label : after.labels) {
        const QString key = launchformat::labelKey(label);
        change(label, valueIn(before, key), valueIn(after, key));
    }
    // Labels present in both lists were handled above; this pass adds only those that are gone,
    // which puts them last.
    for (const QString &label : before.labels) {
        const QString key = launchformat::labelKey(label);
        if (!after.values.contains(key))
            change(label, valueIn(before, key), std::nullopt);
    }
}

struct ListEntry
{
    QModelIndex node;
    QString name;
    QString path;
    QString nameKey;
};

// The index in this list is the position that Entry::before and Entry::after carry, so the order
// of entries() must be kept.
QList<ListEntry> listEntries(const AddonStructure &structure)
{
    QList<ListEntry> list;
    for (const QModelIndex &entry : addonentries::entries(structure)) {
        const QString name = addonentries::settingValue(structure, entry, launchformat::Name);
        list << ListEntry { entry, name,
            addonentries::settingValue(structure, entry, launchformat::Path), name.toCaseFolded() };
    }
    return list;
}

} // namespace

Difference difference(const AddonStructure &before, const AddonStructure &after)
{
    Difference difference;
    // The default Entry() has both places at -1, by which describe() recognises a setting of the
    // file itself.
    compareSettings(
        settingsOf(before, {}, true), settingsOf(after, {}, true), Entry(), difference.changed);

    const QList<ListEntry> earlier = listEntries(before);
    const QList<ListEntry> later = listEntries(after);
    QHash<QString, int> nameCount;
    for (const ListEntry &entry : earlier)
        ++nameCount[entry.nameKey];
    QHash<QString, int> laterNameCount;
    for (const ListEntry &entry : later)
        ++laterNameCount[entry.nameKey];
    // The larger count of the two lists decides, so that both build the same kind of key. A Name
    // found once before and twice after counts 2, and its Path joins the key on both sides.
    for (auto it = laterNameCount.cbegin(); it != laterNameCount.cend(); ++it)
        nameCount[it.key()] = std::max(nameCount.value(it.key()), it.value());
    // A Name that stands once in each list is enough; a repeated one takes the Path with it.
    const auto matchKey = [&](const ListEntry &entry) {
        if (nameCount.value(entry.nameKey) < 2)
            return entry.nameKey;
        // With the Path in the key, a changed Path under a repeated Name shows as one entry
        // removed and one added, not as a changed setting.
        return entry.nameKey + u'\n' + windowsPathKey(entry.path);
    };

    // The earlier entries of each key, in their order; each later one takes the first left.
    QHash<QString, QList<int>> unmatched;
    // Going backwards and prepending leaves the positions ascending, so takeFirst() below yields
    // the earliest.
    for (int i = earlier.size() - 1; i >= 0; --i)
        unmatched[matchKey(earlier.at(i))].prepend(i);
    // The position in the later list for each earlier entry, -1 while it has none.
    QList<int> partner(earlier.size(), -1);
    for (int j = 0; j < later.size(); ++j) {
        const ListEntry &entry = later.at(j);
        QList<int> &candidates = unmatched[matchKey(entry)];
        if (candidates.isEmpty()) {
            difference.added << Entry { entry.name, entry.path, -1, j };
            continue;
        }
        const int i = candidates.takeFirst();
        partner[i] = j;
        // Named as the later list has it, or as the earlier one did where the later has nothing.
        const ListEntry &was = earlier.at(i);
        compareSettings(settingsOf(before, was.node, false), settingsOf(after, entry.node, false),
            Entry { entry.name.isEmpty() ? was.name : entry.name,
                entry.path.isEmpty() ? was.path : entry.path, i, j },
            difference.changed);
    }
    for (int i = 0; i < earlier.size(); ++i) {
        if (partner.at(i) < 0)
            difference.removed << Entry { earlier.at(i).name, earlier.at(i).path, i, -1 };
    }
    return difference;
}

namespace {

// An entry by its Name, with its Path where it has one, so that entries of one Name differ.
QString entryText(const Entry &entry)
{
    if (entry.path.isEmpty())
        return entry.name.isEmpty()
            ? QCoreApplication::translate("ListDifference", "an entry without a Name")
            : entry.name;
    // Both texts go into one arg() call, so a "%2" inside a Name is not replaced by the Path.
    return entry.name.isEmpty()
        ? entry.path
        : QCoreApplication::translate("ListDifference", "%1 (%2)").arg(entry.name, entry.path);
}

} // namespace

QStringList describe(const Difference &difference)
{
    QStringList lines;
    for (const Entry &entry : difference.added)
        lines << QCoreApplication::translate("ListDifference", "Added %1").arg(entryText(entry));
    for (const Entry &entry : difference.removed)
        lines << QCoreApplication::translate("ListDifference", "Removed %1").arg(entryText(entry));
    for (const SettingChange &change : difference.changed) {
        // An added, removed or paired entry has at least one place of 0 or more, so only the
        // file's own settings pass this test.
        const bool fileOwn = change.entry.before < 0 && change.entry.after < 0;
        const QString owner = fileOwn
            ? QCoreApplication::translate("ListDifference", "The whole list")
            : entryText(change.entry);
        if (change.before && change.after)
            lines << QCoreApplication::translate(
                "ListDifference", "%1: %2 changed from \"%3\" to \"%4\"")
                         .arg(owner, change.setting, *change.before, *change.after);
        else if (change.after)
            lines << QCoreApplication::translate("ListDifference", "%1: %2 added as \"%3\"")
                         .arg(owner, change.setting, *change.after);
        else
            lines << QCoreApplication::translate("ListDifference", "%1: %2 removed, was \"%3\"")
                         .arg(owner, change.setting, change.before.value_or(QString()));
    }
    return lines;
}

} // namespace listdifference
