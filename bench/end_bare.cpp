// The floor for the program's end: the bare Qt window on the same launch file, closed the same
// way once its last rows have painted. Arguments and output as the program's end probe.
#include "barewindow.h"

#include <QApplication>
#include <QDir>
#include <QTreeWidget>

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QApplication app(argc, argv);
    BareWindow window;
    if (!window.load(QDir(folder).filePath(QStringLiteral("exe.xml"))))
        return 1;
    afterLastRowsPainted(window.tree, [&window] {
        printMoment();
        window.close();
    });
    window.show();
    return QApplication::exec();
}
