#ifndef ADDONENTRIES_H
#define ADDONENTRIES_H

#include "addonstructure.h"

#include <QHash>
#include <QModelIndexList>
#include <QString>

// The add-on entries of a launch file ("Launch.Addon" elements at the top level) as a script sees
// them: found by their Name, read and changed one setting at a time. A setting is read from and
// written to the last child of its label, the one the window shows beside "Del AddOn". Every
// change tells whether it altered the structure, so that a run that changes nothing writes
// nothing.
namespace addonentries {

// What "add" gives an entry: values for the settings of the mode's template, by label. A new
// entry gets "False" (a boolean) or empty text for a setting of the template that is not given;
// an entry that is there keeps it as it is.
class Settings
{
public:
    void set(QStringView label, const QString &value);
    void setBoolean(QStringView label, bool on);
    bool has(QStringView label) const;
    QString value(QStringView label) const;
    QString name() const { return value(launchformat::Name); }

private:
    QHash<QString, QString> m_values; // by launchformat::labelKey()
};

// An add-on entry as the simulator reads it (launchformat::isEntry()).
bool isEntry(const AddonStructure &structure, const QModelIndex &node);
// Every entry, in the file's order.
QModelIndexList entries(const AddonStructure &structure);
// The entries whose Name equals name, letter case ignored.
QModelIndexList entriesNamed(const AddonStructure &structure, const QString &name);

// The last child of the entry with that label (letters compared in ASCII lower case); invalid
// when there is none.
QModelIndex setting(const AddonStructure &structure, const QModelIndex &entry, QStringView label);
// Its value; empty when there is none.
QString settingValue(const AddonStructure &structure, const QModelIndex &entry, QStringView label);
// "True" in any letter case; an entry without "Disabled" is enabled.
bool isDisabled(const AddonStructure &structure, const QModelIndex &entry);

// Sets the value, adding the child after the last one when the entry has none. Returns whether the
// structure changed.
bool setSetting(
    AddonStructure &structure, const QModelIndex &entry, QStringView label, const QString &value);
// The same for "True" and "False": a value that already means the same, in any letter case, stays.
bool setBooleanSetting(
    AddonStructure &structure, const QModelIndex &entry, QStringView label, bool on);

// The entries whose Path names the same file as path, as Windows compares paths
// (windowsPathKey()); none for an empty path.
QModelIndexList entriesWithPath(const AddonStructure &structure, const QString &path);
// For each of entries(), in order: whether an entry above it names the same file in its Path
// (windowsPathKey()), so that the simulator would start that file twice. An empty Path names
// none. The window marks the same entries (AddonStructure keeps this answer up to date as the
// tree changes).
QList<bool> listedAbove(const AddonStructure &structure);
// The entries an "add" of these settings updates: those of its Name (letter case ignored) and,
// with matchPath, those whose Path names the same file, in the file's order.
QModelIndexList entriesToUpdate(
    const AddonStructure &structure, const Settings &settings, bool matchPath);
// Gives each of the entries the settings that were given, in place: an entry's Name changes only
// when it is another name, not merely in other letters, so a Name keeps the case the user gave
// it. When entries is empty, appends a new entry from the mode's template with the settings
// instead. Returns whether the structure changed.
bool addOrUpdate(AddonStructure &structure, LaunchMode mode, const Settings &settings,
    const QModelIndexList &entries);
// The same for the entries of settings' Name.
bool addOrUpdate(AddonStructure &structure, LaunchMode mode, const Settings &settings);
// A launch file that holds SimConnect's settings (SimConnect.xml saved under the launch file's
// name, a known mistake): its document says so, or its top-level elements do, and it lists no
// add-on.
bool holdsSimConnectSettings(const AddonStructure &structure);
// Enables or disables the entries; returns whether any changed.
bool setDisabled(AddonStructure &structure, const QModelIndexList &entries, bool disabled);
// Removes the entries with everything in them.
void remove(AddonStructure &structure, const QModelIndexList &entries);

} // namespace addonentries

#endif // ADDONENTRIES_H
