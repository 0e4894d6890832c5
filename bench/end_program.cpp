// The program's end as main() has it, on the launch file in the folder given as the first
// argument, its entries' files looked up under the Wine prefix given as the second: once the
// last rows have painted the window is closed as a user closes it, nothing changed, and the
// close question is answered No. Prints the moment of that answer; the parent takes the time to
// the process's exit.
#include "application.h"
#include "barewindow.h"
#include "dialogs.h"
#include "fakesystem.h"
#include "form1.h"
#include "wine/winesystem.h"

#include <QTreeView>

namespace {

// No registry and the launch file in the given folder, as for the start-up; the entries' Windows
// paths mapped and looked up under the prefix, as under Wine or Proton.
class PrefixSystem : public FakeSystem
{
public:
    PrefixSystem(const QString &folder, const QString &prefix)
        : FakeSystem(folder)
        , m_wine(prefix, QStringLiteral("C"), folder)
    { }

    // The program's own folder, where the launch file is, stays a path of this system.
    QString localPath(const QString &windowsPath) const override
    {
        return windowsPath.startsWith(u'/') ? windowsPath : m_wine.localPath(windowsPath);
    }
    bool fileExists(const QString &localPath) const override
    {
        return m_wine.fileExists(localPath);
    }
    bool folderExists(const QString &localPath) const override
    {
        return m_wine.folderExists(localPath);
    }
    std::vector<bool> filesExist(
        const QStringList &windowsPaths, const std::atomic<bool> *stop) const override
    {
        return m_wine.filesExist(windowsPaths, stop);
    }

private:
    platform::WineSystem m_wine;
};

// The user's No to the close question, at once.
class AnswerNo : public WidgetDialogs
{
public:
    QMessageBox::StandardButton askToSave(QWidget *, const QString &) override
    {
        printMoment();
        return QMessageBox::No;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    Application app(argc, argv);
    Application::setApplicationName(QString::fromLatin1(applicationTitle));
    const PrefixSystem system(folder, prefix);
    AnswerNo dialogs;
    app.setDialogs(&dialogs);
    TForm1 Form1(QString(), system, dialogs);
    afterLastRowsPainted(
        Form1.findChild<QTreeView *>(QStringLiteral("tree")), [&Form1] { Form1.close(); });
    Form1.show();
    return Application::exec();
}
