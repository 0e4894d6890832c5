/*
 * Builds the dialog that lists the kept versions and compares the current one with the list on
 * screen. The constructor reads each version once, to count its entries and note whether it can be
 * read; showDifferences() reads the current one again whenever the selection changes. Row n of the
 * tree is element n of both m_versions and m_readable, so the tree has to keep its insertion
 * order. The button only records the version and accepts the dialog, and the caller then asks
 * chosen().
 */
#include "versionsdialog.h"

#include "addonstructure.h"
#include "listdifference.h"
#include "safefile.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Looks at the top level only and skips nodes that are not add-on entries, so the number can be
// lower than the row count.
int entryCount(const AddonStructure &structure)
{
    int count = 0;
    for (int row = 0; row < structure.rowCount(); ++row)
        count += structure.isAddonEntry(structure.index(row, 0)) ? 1 : 0;
    return count;
}

} // namespace

// The shown structure is kept by reference and compared on each selection, so it must outlive the
// dialog.
VersionsDialog::VersionsDialog(
    const QList<KeptVersion> &versions, const AddonStructure &shown, QWidget *parent)
    : QDialog(parent)
    , m_versions(versions)
    , m_shown(shown)
{
    setObjectName(QStringLiteral("VersionsDialog"));
    setWindowTitle(tr("Versions"));
    auto *layout = new QVBoxLayout(this);

    auto *listTitle = new QLabel(versions.isEmpty()
            ? tr("No earlier version of this file is kept yet. Each save keeps the one it "
                 "replaces.")
            : tr("Earlier versions of this file, newest first:"),
        this);
    listTitle->setWordWrap(true);
    layout->addWidget(listTitle);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("versionList"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({ tr("Date and time"), tr("Kind"), tr("Entries") });
    m_list->setAccessibleName(tr("Earlier versions"));
    listTitle->setBuddy(m_list);
    for (const KeptVersion &version : versions) {
        // Each version is read into a fresh structure that is dropped at the end of the pass; only
        // the count and the readable flag remain.
        AddonStructure structure;
        bool damaged = false;
        QString error;
        const bool readable = readKeptVersion(version.path, structure, &damaged, &error);
        // Appended for unreadable versions too, or the flags would no longer line up with the
        // rows.
        m_readable << readable;
        QString kind = kindText(version.kind);
        // Damage changes only the text of the kind. The button goes by readable, so a damaged
        // version that could still be read can be put back.
        if (damaged)
            kind = tr("%1, damaged").arg(kind);
        const QString entries
            = readable ? QString::number(entryCount(structure)) : tr("cannot be read");
        auto *item = new QTreeWidgetItem(
            m_list, { QLocale().toString(version.time, QLocale::ShortFormat), kind, entries });
        item->setToolTip(0, safefile::nativePath(version.path));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_list, 2);

    m_differencesTitle = new QLabel(this);
    m_differencesTitle->setWordWrap(true);
    layout->addWidget(m_differencesTitle);
    m_differences = new QListWidget(this);
    m_differences->setObjectName(QStringLiteral("differences"));
    m_differences->setAccessibleName(tr("Differences"));
    m_differencesTitle->setBuddy(m_differences);
    layout->addWidget(m_differences, 3);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_putBack = buttons->addButton(tr("&Put this list back"), QDialogButtonBox::ActionRole);
    m_putBack->setObjectName(QStringLiteral("putBack"));
    m_putBack->setToolTip(tr("The list on screen becomes this version's list, as one step that "
                             "Ctrl+Z takes back. Nothing is written before you save."));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_putBack, &QPushButton::clicked, this, [this] {
        // Without a current item the row is -1, and the click is then ignored, as it is for an
        // unreadable version.
        const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
        if (row < 0 || !m_readable.value(row))
            return;
        m_chosen = m_versions.at(row);
        accept();
    });
    layout->addWidget(buttons);

    connect(m_list, &QTreeWidget::currentItemChanged, this, &VersionsDialog::showDifferences);
    if (!versions.isEmpty())
        m_list->setCurrentItem(m_list->topLevelItem(0));
    // With no versions there is no current item and no signal, so this direct call is what
    // disables the button.
    showDifferences();
    resize(760, 480);
}

void VersionsDialog::selectVersion(int row)
{
    // Making another item current emits currentItemChanged, which runs showDifferences().
    m_list->setCurrentItem(m_list->topLevelItem(row));
}

void VersionsDialog::showDifferences()
{
    // Cleared before the early returns, so that no lines of the previously selected version stay
    // behind.
    m_differences->clear();
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    m_putBack->setEnabled(row >= 0 && m_readable.value(row));
    if (row < 0) {
        m_differencesTitle->clear();
        return;
    }
    AddonStructure version;
    bool damaged = false;
    QString error;
    if (!readKeptVersion(m_versions.at(row).path, version, &damaged, &error)) {
        // The reason takes the title's place, and the list below stays empty.
        m_differencesTitle->setText(error);
        return;
    }
    // The version goes first and the list on screen second, so the lines tell what changed since
    // the version was kept.
    const QStringList lines
        = listdifference::describe(listdifference::difference(version, m_shown));
    if (lines.isEmpty())
        m_differencesTitle->setText(tr("The list on screen is the same as this version."));
    else
        m_differencesTitle->setText(tr("What the list on screen has changed since this version:"));
    // Added ahead of the differences, and also when there are none, since a list read in part may
    // look the same.
    if (damaged)
        m_differences->addItem(tr("This file is damaged: its list is what could be read of it."));
    m_differences->addItems(lines);
}
