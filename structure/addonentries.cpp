/*
 * Carries out a script's requests on add-on entries through the public functions of AddonStructure
 * and keeps no state of its own. Lookups start at entries(), which scans the top-level rows, and
 * reach a setting through the model's childByLabel. Settings are written through setSetting, which
 * compares before it writes; the boolean form first compares by meaning. The results are combined
 * upward, so addOrUpdate and setDisabled return true when at least one setting was altered.
 */
#include "addonentries.h"

#include <QPersistentModelIndex>

#include <vector>

namespace addonentries {

namespace {

// Any other text counts as false, also the empty value that settingValue gives for a missing
// child.
bool isTrue(const QString &value)
{
    return asciiLower(value) == QLatin1String("true");
}

QString booleanText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

// The parent test leaves out a Launch.Addon nested in another node: only direct children of the
// root count here.
bool isEntry(const AddonStructure &structure, const QModelIndex &node)
{
    return node.isValid() && !node.parent().isValid()
        && asciiLower(structure.label(node)) == QLatin1String("launch.addon");
}

QModelIndexList entries(const AddonStructure &structure)
{
    QModelIndexList found;
    for (int row = 0; row < structure.rowCount(); ++row) {
        const QModelIndex node = structure.index(row, 0);
        if (isEntry(structure, node))
            found << node;
    }
    return found;
}

QModelIndexList entriesNamed(const AddonStructure &structure, const QString &name)
{
    QModelIndexList found;
    for (const QModelIndex &entry : entries(structure)) {
        // A missing Name also reads as empty, so without the validity test a search for "" would
        // find entries that have no Name at all.
        if (setting(structure, entry, QStringLiteral("Name")).isValid()
            && settingValue(structure, entry, QStringLiteral("Name"))
                    .compare(name, Qt::CaseInsensitive)
                == 0)
            found << entry;
    }
    return found;
}

QModelIndex setting(const AddonStructure &structure, const QModelIndex &entry, const QString &label)
{
    return structure.childByLabel(entry, label);
}

QString settingValue(
    const AddonStructure &structure, const QModelIndex &entry, const QString &label)
{
    return structure.value(setting(structure, entry, label));
}

bool isDisabled(const AddonStructure &structure, const QModelIndex &entry)
{
    return isTrue(settingValue(structure, entry, QStringLiteral("Disabled")));
}

bool setSetting(
    AddonStructure &structure, const QModelIndex &entry, const QString &label, const QString &value)
{
    const QModelIndex child = setting(structure, entry, label);
    if (!child.isValid()) {
        // A missing child is added even for an empty value, and that counts as a change.
        structure.appendChild(entry, label, value);
        return true;
    }
    // Compared exactly: "addon" to "AddOn" is a change.
    if (structure.value(child) == value)
        return false;
    structure.setValue(child, value);
    return true;
}

bool setBooleanSetting(
    AddonStructure &structure, const QModelIndex &entry, const QString &label, bool on)
{
    const QModelIndex child = setting(structure, entry, label);
    // With on false, a present value such as "0" or "no" stays as it is, since it already reads as
    // false.
    if (child.isValid() && isTrue(structure.value(child)) == on)
        return false;
    return setSetting(structure, entry, label, booleanText(on));
}

namespace {

bool apply(
    AddonStructure &structure, const QModelIndex &entry, LaunchMode mode, const Settings &settings)
{
    // In the template's order, so that a setting the entry lacks is added where a new entry has it.
    bool changed
        = setBooleanSetting(structure, entry, QStringLiteral("Disabled"), settings.disabled);
    // The operator |= evaluates its right side even when changed is already true; a
    // short-circuiting || would leave the later settings unwritten.
    changed
        |= setBooleanSetting(structure, entry, QStringLiteral("ManualLoad"), settings.manualLoad);
    changed |= setSetting(structure, entry, QStringLiteral("Name"), settings.name);
    changed |= setSetting(structure, entry, QStringLiteral("Path"), settings.path);
    if (mode == LaunchMode::Exe) {
        changed
            |= setSetting(structure, entry, QStringLiteral("CommandLine"), settings.commandLine);
        changed |= setBooleanSetting(
            structure, entry, QStringLiteral("NewConsole"), settings.newConsole);
    }
    return changed;
}

} // namespace

bool addOrUpdate(AddonStructure &structure, LaunchMode mode, const Settings &settings)
{
    const QModelIndexList named = entriesNamed(structure, settings.name);
    if (named.isEmpty()) {
        // The template's own values, such as Disabled "True" and Name "AddOn", are overwritten at
        // once by the settings.
        apply(structure, structure.appendAddonEntry(mode), mode, settings);
        return true;
    }
    bool changed = false;
    // apply adds children only below an entry, so the top-level rows stay put and the collected
    // indexes remain usable.
    for (const QModelIndex &entry : named)
        changed |= apply(structure, entry, mode, settings);
    return changed;
}

bool setDisabled(AddonStructure &structure, const QModelIndexList &entries, bool disabled)
{
    bool changed = false;
    for (const QModelIndex &entry : entries) {
        // An entry without "Disabled" is already enabled: enabling it adds nothing.
        if (!disabled && !isDisabled(structure, entry))
            continue;
        // Disabling an entry without the setting adds it as "True".
        changed |= setBooleanSetting(structure, entry, QStringLiteral("Disabled"), disabled);
    }
    return changed;
}

void remove(AddonStructure &structure, const QModelIndexList &entries)
{
    // Rows move up as entries go: hold on to the entries themselves, not to their rows.
    std::vector<QPersistentModelIndex> held(entries.begin(), entries.end());
    // An entry listed twice is removed once: its second persistent index is invalid by then, and
    // removeSubtree ignores that.
    for (const QPersistentModelIndex &entry : held)
        structure.removeSubtree(entry);
}

} // namespace addonentries
