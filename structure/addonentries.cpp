#include "addonentries.h"

#include <QPersistentModelIndex>
#include <QSet>

#include <algorithm>
#include <array>
#include <vector>

namespace addonentries {

using launchformat::booleanText;
using launchformat::isTrue;

void Settings::set(QStringView label, const QString &value)
{
    m_values.insert(launchformat::labelKey(label), value);
}

void Settings::setBoolean(QStringView label, bool on)
{
    set(label, booleanText(on));
}

bool Settings::has(QStringView label) const
{
    return m_values.contains(launchformat::labelKey(label));
}

QString Settings::value(QStringView label) const
{
    return m_values.value(launchformat::labelKey(label));
}

bool isEntry(const AddonStructure &structure, const QModelIndex &node)
{
    return launchformat::isEntry(structure.nodeOf(node));
}

QModelIndexList entries(const AddonStructure &structure)
{
    QModelIndexList found;
    const AddonNode root = structure.root();
    for (int row = 0; row < root.childCount(); ++row) {
        if (launchformat::isEntry(root.child(row)))
            found << structure.index(row, 0);
    }
    return found;
}

namespace {

// False when windowsPathKey(path) cannot be key, told without making it: a path without a "." or
// ".." part has a key that ends with its last ASCII characters as the key folds them ('/' as '\\',
// capitals in lower case), since the key folds each character on its own. True otherwise.
bool mayHaveKey(QStringView path, QStringView key)
{
    for (qsizetype at = path.indexOf(u'.'); at >= 0; at = path.indexOf(u'.', at + 1)) {
        if (at == 0 || path.at(at - 1) == u'\\' || path.at(at - 1) == u'/')
            return true;
    }
    qsizetype inKey = key.size();
    for (qsizetype at = path.size() - 1; at >= 0 && path.at(at).unicode() < 0x80; --at) {
        char16_t c = path.at(at).unicode();
        if (c == u'/')
            c = u'\\';
        else if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (inKey == 0 || key.at(--inKey).unicode() != c)
            return false;
    }
    return true;
}

} // namespace

// Calls take(row, setting) with each entry's setting of the label (its last one), in the order of
// the entries. The settings of entries further on, and then their values, are asked of the
// memory early.
template <typename Take>
void forEachSetting(const AddonStructure &structure, QStringView label, const Take &take)
{
    constexpr int Ahead = 8;
    const AddonNode root = structure.root();
    const int count = root.childCount();
    const auto settingAt = [&](int row) {
        if (row + Ahead < count)
            root.child(row + Ahead).prefetchChildren();
        const AddonNode entry = root.child(row);
        const AddonNode setting
            = launchformat::isEntry(entry) ? entry.childByLabel(label) : AddonNode();
        if (setting)
            setting.prefetchValue();
        return setting;
    };
    std::array<AddonNode, Ahead> coming;
    for (int row = 0; row < std::min(count, Ahead); ++row)
        coming[size_t(row)] = settingAt(row);
    for (int row = 0; row < count; ++row) {
        AddonNode &slot = coming[size_t(row % Ahead)];
        const AddonNode setting = slot;
        slot = row + Ahead < count ? settingAt(row + Ahead) : AddonNode();
        if (setting)
            take(row, setting);
    }
}

QModelIndexList entriesNamed(const AddonStructure &structure, const QString &name)
{
    QModelIndexList found;
    // The value as it stands in the tree: no copy for each entry. Letter case is compared one
    // code unit against one, so a Name of another length is another Name.
    forEachSetting(structure, launchformat::Name, [&](int row, const AddonNode &setting) {
        if (setting.value().size() == name.size()
            && setting.value().compare(name, Qt::CaseInsensitive) == 0)
            found << structure.index(row, 0);
    });
    return found;
}

QModelIndex setting(const AddonStructure &structure, const QModelIndex &entry, QStringView label)
{
    return structure.childByLabel(entry, label);
}

QString settingValue(const AddonStructure &structure, const QModelIndex &entry, QStringView label)
{
    return structure.value(setting(structure, entry, label));
}

bool isDisabled(const AddonStructure &structure, const QModelIndex &entry)
{
    return isTrue(settingValue(structure, entry, launchformat::Disabled));
}

bool setSetting(
    AddonStructure &structure, const QModelIndex &entry, QStringView label, const QString &value)
{
    const QModelIndex child = setting(structure, entry, label);
    if (!child.isValid()) {
        structure.appendChild(entry, label.toString(), value);
        return true;
    }
    if (structure.value(child) == value)
        return false;
    structure.setValue(child, value);
    return true;
}

bool setBooleanSetting(
    AddonStructure &structure, const QModelIndex &entry, QStringView label, bool on)
{
    const QModelIndex child = setting(structure, entry, label);
    if (child.isValid() && isTrue(structure.value(child)) == on)
        return false;
    return setSetting(structure, entry, label, booleanText(on));
}

namespace {

// A new entry takes every setting of the template; an entry that is there only those given.
bool apply(AddonStructure &structure, const QModelIndex &entry, LaunchMode mode,
    const Settings &settings, bool isNew)
{
    // In the template's order, so that a setting the entry lacks is added where a new entry has it.
    bool changed = false;
    for (const launchformat::TemplateChild &child : launchformat::entryTemplate(mode)) {
        if (!isNew && !settings.has(child.label))
            continue;
        const QString value = settings.value(child.label);
        if (!isNew && launchformat::sameLabel(child.label, launchformat::Name)
            && settingValue(structure, entry, launchformat::Name)
                    .compare(value, Qt::CaseInsensitive)
                == 0)
            continue;
        changed |= child.boolean ? setBooleanSetting(structure, entry, child.label, isTrue(value))
                                 : setSetting(structure, entry, child.label, value);
    }
    return changed;
}

} // namespace

QModelIndexList entriesWithPath(const AddonStructure &structure, const QString &path)
{
    QModelIndexList found;
    if (path.isEmpty())
        return found;
    const QString key = windowsPathKey(path);
    forEachSetting(structure, launchformat::Path, [&](int row, const AddonNode &setting) {
        if (mayHaveKey(setting.value(), key) && windowsPathKey(setting.value().toString()) == key)
            found << structure.index(row, 0);
    });
    return found;
}

QList<bool> listedAbove(const AddonStructure &structure)
{
    QList<bool> listed;
    QSet<QString> pathsAbove;
    for (const QModelIndex &entry : entries(structure)) {
        const QString path = settingValue(structure, entry, launchformat::Path);
        const QString key = windowsPathKey(path);
        listed << (!path.isEmpty() && pathsAbove.contains(key));
        if (!path.isEmpty())
            pathsAbove.insert(key);
    }
    return listed;
}

QModelIndexList entriesToUpdate(
    const AddonStructure &structure, const Settings &settings, bool matchPath)
{
    const QModelIndexList named = entriesNamed(structure, settings.name());
    if (!matchPath)
        return named;
    const QModelIndexList sameFile = entriesWithPath(structure, settings.value(launchformat::Path));
    QModelIndexList found;
    for (const QModelIndex &entry : entries(structure)) {
        if (named.contains(entry) || sameFile.contains(entry))
            found << entry;
    }
    return found;
}

bool addOrUpdate(AddonStructure &structure, LaunchMode mode, const Settings &settings,
    const QModelIndexList &entries)
{
    if (entries.isEmpty()) {
        apply(structure, structure.appendAddonEntry(mode), mode, settings, true);
        return true;
    }
    bool changed = false;
    for (const QModelIndex &entry : entries)
        changed |= apply(structure, entry, mode, settings, false);
    return changed;
}

bool addOrUpdate(AddonStructure &structure, LaunchMode mode, const Settings &settings)
{
    return addOrUpdate(structure, mode, settings, entriesNamed(structure, settings.name()));
}

bool holdsSimConnectSettings(const AddonStructure &structure)
{
    bool simConnect = launchformat::sameLabel(structure.rootType(), u"simconnect");
    for (int row = 0; row < structure.rowCount(); ++row) {
        const QModelIndex top = structure.index(row, 0);
        if (isEntry(structure, top))
            return false;
        if (launchformat::labelKey(structure.label(top)).startsWith(QLatin1String("simconnect.")))
            simConnect = true;
    }
    return simConnect;
}

bool setDisabled(AddonStructure &structure, const QModelIndexList &entries, bool disabled)
{
    bool changed = false;
    for (const QModelIndex &entry : entries) {
        // An entry without "Disabled" is already enabled: enabling it adds nothing.
        if (!disabled && !isDisabled(structure, entry))
            continue;
        changed |= setBooleanSetting(structure, entry, launchformat::Disabled, disabled);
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
