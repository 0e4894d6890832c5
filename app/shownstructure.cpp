/*
 * Gives rows of the add-on tree their tooltip, text colour and icon, and leaves the other roles to
 * AddonStructure. setEntryLook() supplies the colour and icons that data() hands out, while
 * addonToolTip() builds its text anew at each request.
 */
#include "shownstructure.h"

void ShownStructure::setEntryLook(const QVariant &disabledForeground,
    const QVariant &missingFileIcon, const QVariant &listedTwiceIcon)
{
    // No dataChanged is emitted here, so a view already showing the tree is not told to repaint.
    m_disabledForeground = disabledForeground;
    m_missingFileIcon = missingFileIcon;
    m_listedTwiceIcon = listedTwiceIcon;
}

QString ShownStructure::addonToolTip(const QModelIndex &entry) const
{
    if (!isAddonEntry(entry))
        return {};
    // Only what applies gets a line: a disabled entry with Name A, no Path and no other finding
    // gives "Name: A" and "disabled".
    QStringList lines;
    const QModelIndex name = childByLabel(entry, launchformat::Name);
    if (name.isValid())
        lines << tr("Name: %1").arg(value(name));
    const QModelIndex path = childByLabel(entry, launchformat::Path);
    if (path.isValid())
        lines << tr("Path: %1").arg(value(path));
    if (!isEnabledEntry(entry))
        lines << tr("disabled");
    if (isFileMissing(entry))
        lines << tr("File not found");
    if (isListedAbove(entry))
        lines << tr("Also listed above: started twice");
    return lines.join(u'\n');
}

QVariant ShownStructure::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        // Comes first, so this text replaces the entry's own tooltip.
        if (switchesWholeListOff(index))
            return tr("The whole list is disabled: the simulator starts none of these add-ons.");
        return addonToolTip(index);
    case Qt::ForegroundRole:
        if (isAddonEntry(index) && !isEnabledEntry(index))
            return m_disabledForeground;
        // An invalid QVariant leaves the view its normal text colour.
        return {};
    case Qt::DecorationRole:
        if (switchesWholeListOff(index))
            return m_missingFileIcon; // the style's warning sign
        // One icon: a missing file matters more than a second start.
        if (isFileMissing(index))
            return m_missingFileIcon;
        if (isListedAbove(index))
            return m_listedTwiceIcon;
        return {};
    default:
        return AddonStructure::data(index, role);
    }
}
