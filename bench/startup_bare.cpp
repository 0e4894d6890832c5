// The floor for the start-up: a bare Qt window with a QTreeWidget fed the same launch file.
// Arguments and output as the program's start-up probe.
#include "barewindow.h"

#include <QApplication>
#include <QDir>
#include <QTreeWidget>

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const qint64 t0 = QByteArray(argv[2]).toLongLong();
    QApplication app(argc, argv);
    BareWindow window;
    if (!window.load(QDir(folder).filePath(QStringLiteral("exe.xml"))))
        return 1;
    reportFirstPaint(window.tree->viewport(), t0);
    window.show();
    return QApplication::exec();
}
