#ifndef VERSIONSDIALOG_H
#define VERSIONSDIALOG_H

#include "keptversions.h"

#include <QDialog>

#include <optional>

class AddonStructure;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

// The kept versions of the launch file, newest first, each with its date and time, its kind and
// its number of entries; for the one selected, what differs between it and the list on screen.
// "Put this list back" closes it with that version chosen; nothing is changed here.
class VersionsDialog : public QDialog
{
    Q_OBJECT

public:
    VersionsDialog(
        const QList<KeptVersion> &versions, const AddonStructure &shown, QWidget *parent = nullptr);

    // The version to put back; none when the dialog was closed without.
    std::optional<KeptVersion> chosen() const { return m_chosen; }
    // Selects the version of that row (from 0, newest first), as a click does.
    void selectVersion(int row);

private:
    void showDifferences();

    QList<KeptVersion> m_versions;
    QList<bool> m_readable;
    const AddonStructure &m_shown;
    std::optional<KeptVersion> m_chosen;
    QTreeWidget *m_list = nullptr;
    QLabel *m_differencesTitle = nullptr;
    QListWidget *m_differences = nullptr;
    QPushButton *m_putBack = nullptr;
};

#endif // VERSIONSDIALOG_H
