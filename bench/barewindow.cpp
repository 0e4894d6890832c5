/*
 * Fills a plain Qt window from an XML launch file and reports when its rows have painted. A row's
 * value lives under Qt::UserRole in column 0 of its tree item: loading sets it, selecting the row
 * copies it into the line edit and check box, and editing either one writes it back to the current
 * item. The timing helpers are event filters on a viewport that let each paint go ahead and act
 * from a zero-delay timer, so they need a running event loop.
 */
#include "barewindow.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

BareWindow::BareWindow()
{
    resize(529, 250);
    tree = new QTreeWidget(this);
    tree->setGeometry(0, 43, 217, 208);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    edit = new QLineEdit(this);
    edit->setGeometry(223, 66, 259, 21);
    check = new QCheckBox(this);
    check->setGeometry(223, 96, 259, 17);
    check->installEventFilter(this);
    connect(tree, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem *current) { currentChanged(current); });
    // textEdited fires for the user's typing but not for setText(), so filling the edit in
    // currentChanged() does not write back to the item.
    connect(edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (QTreeWidgetItem *item = tree->currentItem())
            item->setData(0, Qt::UserRole, text);
    });
}

bool BareWindow::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    QList<QTreeWidgetItem *> topLevel;
    std::vector<QTreeWidgetItem *> open;
    // Counts the open elements, root included, while the stack leaves the root out. For root >
    // Launch.Addon > Name, depth reaches 3 with two items on the stack.
    int depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (depth++ == 0)
                break;
            if (open.empty()) {
                open.push_back(new QTreeWidgetItem(QStringList(xml.name().toString())));
                topLevel.append(open.back());
            } else {
                open.push_back(
                    new QTreeWidgetItem(open.back(), QStringList(xml.name().toString())));
            }
            break;
        case QXmlStreamReader::EndElement:
            // Depth 1 after a close means a direct child of the root has just ended. Its children
            // are all there by now, which showEntry() needs to find Name and Disabled.
            if (--depth == 1)
                showEntry(open.back());
            // The root was never pushed, so its own end, at depth 0, must not pop.
            if (depth > 0)
                open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty() && !xml.isWhitespace())
                open.back()->setData(0, Qt::UserRole, xml.text().toString());
            break;
        default:
            break;
        }
    }
    if (xml.hasError()) {
        // The items are not in the tree yet, so they are freed here, children along with their
        // parents, and the tree keeps its earlier content.
        qDeleteAll(topLevel);
        return false;
    }
    tree->clear();
    tree->addTopLevelItems(topLevel);
    return true;
}

// An add-on entry's row as the program shows it: its Name after the label, and a tick while it
// is enabled.
void BareWindow::showEntry(QTreeWidgetItem *item)
{
    // An exact match: once a name has been added to the label, a second call for the same item
    // does nothing.
    if (item->text(0) != QLatin1String("Launch.Addon"))
        return;
    QString name;
    bool disabled = false;
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem *child = item->child(i);
        if (child->text(0) == QLatin1String("Name"))
            name = child->data(0, Qt::UserRole).toString();
        else if (child->text(0) == QLatin1String("Disabled"))
            disabled = child->data(0, Qt::UserRole).toString() == QLatin1String("True");
    }
    if (!name.isEmpty())
        item->setText(0, QStringLiteral("Launch.Addon \u00b7 ") + name);
    // An entry without a Disabled child counts as enabled. Setting a state is also what makes the
    // row show a tick box at all.
    item->setCheckState(0, disabled ? Qt::Unchecked : Qt::Checked);
}

void BareWindow::currentChanged(QTreeWidgetItem *current)
{
    if (!current)
        return;
    const QString value = current->data(0, Qt::UserRole).toString();
    edit->setText(value);
    check->setText(current->text(0));
    check->setChecked(value == QLatin1String("True"));
}

// The check box's state reaches the item when the box loses focus, not on each click. The base
// class's answer lets the event go on to the box.
bool BareWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == check && event->type() == QEvent::FocusOut) {
        if (QTreeWidgetItem *item = tree->currentItem())
            item->setData(0, Qt::UserRole,
                check->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    }
    return QWidget::eventFilter(watched, event);
}

void BareWindow::newEntry()
{
    auto *entry = new QTreeWidgetItem(QStringList(QStringLiteral("Launch.Addon")));
    const char *const settings[][2] = { { "Disabled", "True" }, { "ManualLoad", "False" },
        { "Name", "AddOn" }, { "Path", "" }, { "CommandLine", "" }, { "NewConsole", "True" } };
    for (const auto &setting : settings) {
        auto *child = new QTreeWidgetItem(entry, QStringList(QString::fromLatin1(setting[0])));
        child->setData(0, Qt::UserRole, QString::fromLatin1(setting[1]));
    }
    // Must follow the loop, since it reads the children: here it gives the label "Launch.Addon ·
    // AddOn" without a tick.
    showEntry(entry);
    tree->addTopLevelItem(entry);
    // Runs currentChanged(), which empties the edit, as the entry itself has no value.
    tree->setCurrentItem(entry);
    tree->collapseAll();
    entry->setExpanded(true);
    tree->scrollToItem(entry, QAbstractItemView::PositionAtTop);
}

void BareWindow::deleteEntry()
{
    // Deleting an item also removes its row and its children; with no current item this deletes
    // null, which does nothing.
    delete tree->currentItem();
    QTreeWidgetItem *first = tree->topLevelItem(0);
    tree->setCurrentItem(first);
    tree->collapseAll();
    tree->scrollToItem(first, QAbstractItemView::PositionAtTop);
}

void BareWindow::clearStructure()
{
    tree->clear();
    const char *const nodes[][2] = { { "Descr", "Launch" }, { "Filename", "exe.xml" },
        { "Disabled", "False" }, { "Launch.ManualLoad", "False" } };
    for (const auto &node : nodes) {
        auto *item = new QTreeWidgetItem(tree, QStringList(QString::fromLatin1(node[0])));
        item->setData(0, Qt::UserRole, QString::fromLatin1(node[1]));
    }
    tree->setCurrentItem(tree->topLevelItem(0));
    tree->scrollToItem(tree->topLevelItem(0), QAbstractItemView::PositionAtTop);
}

double millisecondsSince(qint64 t0)
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Subtracts as integers and only then converts, so no nanoseconds are lost to rounding in
    // large clock values. With t0 = 5000000000 and a clock at 5 s 250000000 ns the result is
    // 250.0.
    return double(qint64(now.tv_sec) * 1000000000 + now.tv_nsec - t0) / 1e6;
}

qint64 peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // A blank line still holds its newline, so an empty result means the end of the file or a
    // failed read.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        // "VmHWM:   12345 kB" loses its label and outer spaces, then gives 12345 as the part
        // before the first space.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

namespace {

class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *viewport, qint64 t0)
        : m_viewport(viewport)
        , m_t0(t0)
    { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_viewport && event->type() == QEvent::Paint && !m_seen) {
            // Later paints may arrive before the timer fires; the flag keeps them from queuing a
            // second report.
            m_seen = true;
            // Reported once the paint in progress has been finished.
            QTimer::singleShot(0, [t0 = m_t0] {
                std::printf("%.3f %lld\n", millisecondsSince(t0), peakMemoryKb());
                // _Exit() does not flush stdio buffers, so without this the line could be lost
                // when stdout is a pipe.
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    QWidget *m_viewport;
    qint64 m_t0;
    bool m_seen = false;
};

} // namespace

void reportFirstPaint(QWidget *viewport, qint64 t0)
{
    viewport->installEventFilter(new FirstPaint(viewport, t0));
}

qint64 monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

namespace {

// Counts the viewport's paints: the first leads to the scroll, the second to the callback, and
// later ones do nothing. The view owns the filter, and the timers use it as context, so neither
// step runs once the view is gone.
class AfterLastRows : public QObject
{
public:
    AfterLastRows(QAbstractScrollArea *view, std::function<void()> then)
        : QObject(view)
        , m_view(view)
        , m_then(std::move(then))
    { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_view->viewport() || event->type() != QEvent::Paint)
            return false;
        ++m_paints;
        if (m_paints == 1) {
            QTimer::singleShot(0, this, [this] {
                m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum());
                // When all rows already fit, setValue() changes nothing; this still asks for the
                // second paint that the callback waits for.
                m_view->viewport()->update();
            });
        } else if (m_paints == 2) {
            QTimer::singleShot(0, this, m_then);
        }
        return false;
    }

private:
    QAbstractScrollArea *m_view;
    std::function<void()> m_then;
    int m_paints = 0;
};

} // namespace

void afterLastRowsPainted(QAbstractScrollArea *view, std::function<void()> then)
{
    view->viewport()->installEventFilter(new AfterLastRows(view, std::move(then)));
}

void printMoment()
{
    std::printf("%lld\n", monotonicNs());
    std::fflush(stdout);
}
