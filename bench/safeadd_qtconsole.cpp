// A Qt console program that adds an entry to a launch file as any safe writer made with Qt does:
// it reads the file, writes the same bytes with the entry before the document's end tag to a new
// file (QSaveFile), which is synced and then takes the file's name, and syncs the folder so that
// the new name is on the disk too. No check, no lock, no history: the floor of the console
// program's add of a small file. Arguments: the file, the entry's Name and its Path.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 1;
    const QString path = QFile::decodeName(argv[1]);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return 2;
    QByteArray bytes = in.readAll();
    in.close();
    const qsizetype end = bytes.lastIndexOf("</SimBase.Document>");
    if (end < 0)
        return 2;
    bytes.insert(end,
        QByteArray("  <Launch.Addon>\r\n"
                   "    <Disabled>False</Disabled>\r\n"
                   "    <ManualLoad>False</ManualLoad>\r\n"
                   "    <Name>")
            + argv[2]
            + "</Name>\r\n"
              "    <Path>"
            + argv[3]
            + "</Path>\r\n"
              "    <CommandLine/>\r\n"
              "    <NewConsole>False</NewConsole>\r\n"
              "  </Launch.Addon>\r\n");
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return 3;
    const int folder = ::open(
        QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    const bool synced = folder >= 0 && ::fsync(folder) == 0;
    if (folder >= 0)
        ::close(folder);
    return synced ? 0 : 3;
}
