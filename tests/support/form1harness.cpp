/*
 * Turns what a test would see on screen into plain strings, and supplies the paths and bytes it
 * compares them with. The tree readers ask the tree's own model for labels, values and roles, so
 * its model must be an AddonStructure. The modal box helper works by timer and has to be called
 * before the code that opens the box and blocks.
 */
#include "form1harness.h"

#include <QStyle>

QString storedPath(const QString &chosen)
{
#ifdef Q_OS_WIN
    // "/tmp/a.exe" becomes "Z:\tmp\a.exe" in the other branch.
    return QDir::toNativeSeparators(chosen);
#else
    return QStringLiteral("Z:") + QString(chosen).replace(u'/', u'\\');
#endif
}

QByteArray fixture(const QString &name)
{
    return readBytes(QStringLiteral(TEST_DATA_DIR "/window/") + name);
}

void whenModalBoxOpens(std::function<void(QWidget *)> handler)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, handler] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            // Stopped before the handler runs, since a handler that spins the event loop would
            // otherwise be called again for the same box.
            poll->stop();
            poll->deleteLater();
            handler(box);
        }
    });
    poll->start();
}

QString entryName(const AddonStructure &s, const QModelIndex &node)
{
    for (int row = 0; row < s.rowCount(node); ++row) {
        const QModelIndex child = s.index(row, 0, node);
        if (s.label(child) == QLatin1String("Name"))
            return s.value(child);
    }
    return s.label(node);
}

namespace {

QImage iconImage(const QVariant &icon)
{
    // Icons have no comparison of their own, so both sides are drawn at 16 by 16 and compared as
    // pixels.
    return icon.value<QIcon>().pixmap(16, 16).toImage();
}

} // namespace

QStringList marksShown(QTreeView *tree)
{
    const auto &s = *static_cast<const AddonStructure *>(tree->model());
    const QColor grey = tree->palette().color(QPalette::Disabled, QPalette::Text);
    const QImage warning = iconImage(tree->style()->standardIcon(QStyle::SP_MessageBoxWarning));
    const QImage information
        = iconImage(tree->style()->standardIcon(QStyle::SP_MessageBoxInformation));
    QStringList rows;
    for (int row = 0; row < s.rowCount(); ++row) {
        const QModelIndex top = s.index(row, 0);
        if (s.label(top) != QLatin1String("Launch.Addon"))
            continue;
        QStringList marks;
        const QVariant foreground = s.data(top, Qt::ForegroundRole);
        if (foreground.isValid())
            marks << (foreground.value<QColor>() == grey ? "grey" : "other colour");
        const QVariant icon = s.data(top, Qt::DecorationRole);
        if (icon.isValid()) {
            const QImage image = iconImage(icon);
            marks << (image == warning ? "missing" : image == information ? "twice" : "other icon");
        }
        // An entry X that is grey with a warning icon gives "X:grey+missing"; one without marks
        // gives "X:".
        rows << entryName(s, top) + u':' + marks.join(u'+');
    }
    return rows;
}
