#ifndef LAUNCHFILEDATA_H
#define LAUNCHFILEDATA_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// A launch file of the given number of add-on entries in the simulator's layout: the four header
// nodes, then entries of seven nodes each (the entry and its six settings), with Windows paths
// that hold blanks and umlauts, as the programs of a large installation would.
namespace generated {
inline const char *const makers[]
    = { "Kestrow", "Flugwerk Südheide", "Marnoch", "Bärenfels Avionik", "Ölmühle Sim" };
inline const char *const kinds[]
    = { "Panel Suite", "Wetter Brücke", "Traffic Tool", "Gerätemanager", "Kartenüberblick" };
// Every seventh entry is disabled, from the first one on.
inline bool isDisabled(int entry)
{
    return entry % 7 == 0;
}
inline QString nameOf(int entry)
{
    return QStringLiteral("%1 %2 %3")
        .arg(QString::fromUtf8(makers[entry % 5]), QString::fromUtf8(kinds[(entry / 5) % 5]))
        .arg(entry);
}
} // namespace generated

inline QByteArray generatedLaunchFile(int entries)
{
    using generated::kinds;
    using generated::makers;
    QString text;
    text.reserve(qsizetype(entries) * 340 + 400);
    text += QStringLiteral("<SimBase.Document Type=\"Launch\" version=\"1,0\">\r\n"
                           "  <Descr>Launch</Descr>\r\n"
                           "  <Filename>exe.xml</Filename>\r\n"
                           "  <Disabled>False</Disabled>\r\n"
                           "  <Launch.ManualLoad>False</Launch.ManualLoad>\r\n");
    for (int i = 0; i < entries; ++i) {
        const QString maker = QString::fromUtf8(makers[i % 5]);
        const QString kind = QString::fromUtf8(kinds[(i / 5) % 5]);
        const QString name = generated::nameOf(i);
        text
            += QStringLiteral("  <Launch.Addon>\r\n"
                              "    <Disabled>%1</Disabled>\r\n"
                              "    <ManualLoad>False</ManualLoad>\r\n"
                              "    <Name>%2</Name>\r\n"
                              "    <Path>C:\\Program Files (x86)\\%3\\%4 %5\\Zubehör für "
                              "Flüge\\%4 Starter.exe</Path>\r\n"
                              "    <CommandLine>-fenster \"C:\\Users\\Jürgen Müller\\Documents\\%3 "
                              "%5.cfg\" -log</CommandLine>\r\n"
                              "    <NewConsole>%6</NewConsole>\r\n"
                              "  </Launch.Addon>\r\n")
                   .arg(generated::isDisabled(i) ? QStringLiteral("True") : QStringLiteral("False"),
                       name, maker, kind)
                   .arg(i)
                   .arg(i % 3 == 0 ? QStringLiteral("True") : QStringLiteral("False"));
    }
    text += QStringLiteral("</SimBase.Document>\r\n\r\n");
    return text.toUtf8();
}

// A Wine prefix for the generated file, as a large installation has it: drive C: (through its
// dosdevices link) holds the makers' folders, and the programs of every 50th entry are installed.
// Every entry has a program folder of its own; the others are not there. The disk spells some
// names in another case than the file: one maker's folder, and the last folder of every 200th
// entry, so that the look-ups match names without regard to case. Returns the number of programs
// installed.
inline int installGeneratedPrograms(const QString &prefix, int entries)
{
    const auto makerFolder = [](int entry) {
        const QString maker = QString::fromUtf8(generated::makers[entry % 5]);
        return entry % 5 == 4 ? maker.toLower() : maker;
    };
    const QString files = prefix + QStringLiteral("/drive_c/Program Files (x86)/");
    QDir().mkpath(prefix + QStringLiteral("/dosdevices"));
    QFile::link(QStringLiteral("../drive_c"), prefix + QStringLiteral("/dosdevices/c:"));
    for (int maker = 0; maker < 5; ++maker)
        QDir().mkpath(files + makerFolder(maker));
    int installed = 0;
    for (int i = 0; i < entries; i += 50) {
        const QString kind = QString::fromUtf8(generated::kinds[(i / 5) % 5]);
        const QString folder = files + makerFolder(i) + u'/' + kind + u' ' + QString::number(i)
            + u'/'
            + (i % 200 == 0 ? QStringLiteral("ZUBEHÖR FÜR FLÜGE")
                            : QStringLiteral("Zubehör für Flüge"));
        QDir().mkpath(folder);
        QFile program(folder + u'/' + kind + QStringLiteral(" Starter.exe"));
        if (program.open(QIODevice::WriteOnly))
            ++installed;
    }
    return installed;
}

#endif // LAUNCHFILEDATA_H
