#ifndef SHOWNSTRUCTURE_H
#define SHOWNSTRUCTURE_H

#include "addonstructure.h"

#include <QVariant>

// The launch file's structure as the window's tree shows it: beside the model's row texts and
// ticks, an add-on entry's tooltip (also read out as its accessible description), the colour of
// a disabled entry and the marks of a missing file and of a second start.
class ShownStructure : public AddonStructure
{
    Q_OBJECT

public:
    using AddonStructure::AddonStructure;

    // How a marked row looks, from the window's palette and style: the text colour of a disabled
    // entry (Qt::ForegroundRole), the icon of an entry whose file is missing and that of an entry
    // listed twice (Qt::DecorationRole). The warning icon also marks a top-level "Disabled" that
    // switches the whole list off.
    void setEntryLook(const QVariant &disabledForeground, const QVariant &missingFileIcon,
        const QVariant &listedTwiceIcon);

    // For an add-on entry ("Launch.Addon"): its Name and Path, "disabled" where it is, and why it
    // is marked (its file missing, its Path listed by an earlier entry), one per line, so that
    // entries differ before they are opened. Empty for other nodes.
    QString addonToolTip(const QModelIndex &entry) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QVariant m_disabledForeground;
    QVariant m_missingFileIcon;
    QVariant m_listedTwiceIcon;
};

#endif // SHOWNSTRUCTURE_H
