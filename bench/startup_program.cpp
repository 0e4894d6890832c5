// The program's start-up as main() does it, on the launch file in the folder given as the first
// argument; prints the time from the parent's start (second argument) to the tree's first paint,
// and the peak memory, then ends.
#include "application.h"
#include "barewindow.h"
#include "dialogs.h"
#include "fakesystem.h"
#include "form1.h"

#include <QTreeView>

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const qint64 t0 = QByteArray(argv[2]).toLongLong();
    Application app(argc, argv);
    Application::setApplicationName(QString::fromLatin1(applicationTitle));
    const FakeSystem system(folder);
    WidgetDialogs dialogs;
    app.setDialogs(&dialogs);
    TForm1 Form1(QString(), system, dialogs);
    reportFirstPaint(Form1.findChild<QTreeView *>(QStringLiteral("tree"))->viewport(), t0);
    Form1.show();
    return Application::exec();
}
