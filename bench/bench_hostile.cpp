// Hostile inputs met before the window shows, each at two sizes beside a floor measured in the same
// run: reading the same bytes and counting their separators, keeping nothing. Each must
// grow with its input, never with its square:
// - a Local AppData value of many path parts, read from user.reg and mapped onto the prefix and
//   back;
// - a libraryfolders.vdf that lists very many folders;
// - a user.reg of keys nested as deep as Windows allows;
// - launch files of the smallest elements there are (empty, nested, each of a different name or
//   a different short value) up to the number of elements a launch file may have, whose
//   memory is counted against the file's size: the tree's after the read, and the most the
//   read took;
// - the window started on hostile launch files, up to the moment it is shown with what it read
//   (beside the same window started without a launch file): files beyond the reader's limits,
//   one far larger than a launch file may be, a 30 MB damaged one, and damage that the recovery
//   must not take for more than it is.
#include "addonstructure.h"
#include "dialogs.h"
#include "fakesystem.h"
#include "form1.h"
#include "launchfile.h"
#include "launchfiledata.h"
#include "launchfilereader.h"
#include "memoryuse.h"
#include "wine/protonprefix.h"
#include "wine/wineregistry.h"
#include "wine/winesystem.h"
#include "xmlfloor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

namespace {

QTemporaryDir &runFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// A file of the run; made once per name.
QString writtenFile(const QString &name, const std::function<QByteArray()> &make)
{
    static std::map<QString, QString> made;
    auto found = made.find(name);
    if (found != made.end())
        return found->second;
    const QString path = runFolder().filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(make()) < 0 || !file.flush())
        qFatal("cannot write %s", qPrintable(path));
    made.emplace(name, path);
    return path;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// The floor: the file read and its separators counted, one pass over the bytes.
void splitFloor(benchmark::State &state, const QString &path, char separator)
{
    for (auto _ : state) {
        const QByteArray bytes = readAll(path);
        benchmark::DoNotOptimize(bytes.count(separator));
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

const QStringList shellFolders { QStringLiteral("Software"), QStringLiteral("Microsoft"),
    QStringLiteral("Windows"), QStringLiteral("CurrentVersion"), QStringLiteral("Explorer"),
    QStringLiteral("Shell Folders") };

// A prefix whose Local AppData holds that many path parts below the user's folder.
QString longValuePrefix(int parts)
{
    const QString userReg = writtenFile(QStringLiteral("long-%1/user.reg").arg(parts), [parts] {
        return "WINE REGISTRY Version 2\n\n"
               "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell "
               "Folders] 0\n\"Local AppData\"=\"C:\\\\users\\\\steamuser"
            + QByteArray("\\\\part").repeated(parts) + "\"\n";
    });
    const QString prefix = QFileInfo(userReg).path();
    QDir(prefix).mkpath(QStringLiteral("drive_c/users/steamuser"));
    return prefix;
}

void BM_LongLocalAppData(benchmark::State &state)
{
    const QString prefix = longValuePrefix(int(state.range(0)));
    for (auto _ : state) {
        const platform::WineSystem system(prefix, QStringLiteral("C"), QStringLiteral("/"));
        const auto value = system.readString(platform::RootKey::CurrentUser,
            { QStringLiteral("Software"), QStringLiteral("Microsoft"), QStringLiteral("Windows"),
                QStringLiteral("CurrentVersion"), QStringLiteral("Explorer"),
                QStringLiteral("Shell Folders") },
            QStringLiteral("Local AppData"));
        if (!value)
            state.SkipWithError("the value did not read");
        const QString local = system.localPath(*value);
        benchmark::DoNotOptimize(system.windowsPath(local).size());
    }
    state.SetBytesProcessed(
        state.iterations() * QFile(prefix + QStringLiteral("/user.reg")).size());
}

void BM_LongLocalAppDataFloor(benchmark::State &state)
{
    splitFloor(state, longValuePrefix(int(state.range(0))) + QStringLiteral("/user.reg"), '\\');
}

// A home whose Steam lists that many library folders, each in a block of its own as Steam
// writes them.
QString manyLibrariesHome(int folders)
{
    const QString vdf = writtenFile(
        QStringLiteral("libraries-%1/.local/share/Steam/steamapps/libraryfolders.vdf").arg(folders),
        [folders] {
            QByteArray text = "\"libraryfolders\"\n{\n";
            for (int i = 0; i < folders; ++i)
                text += "\t\"" + QByteArray::number(i) + "\"\n\t{\n\t\t\"path\"\t\t\"/mnt/l/"
                    + QByteArray::number(i) + "\"\n\t}\n";
            return text + "}\n";
        });
    const auto listed = platform::parseLibraryFolders(readAll(vdf));
    if (!listed || listed->size() != folders)
        qFatal("the generated libraryfolders.vdf does not list its folders");
    return runFolder().filePath(QStringLiteral("libraries-%1").arg(folders));
}

void BM_ManyLibraryFolders(benchmark::State &state)
{
    const QString home = manyLibrariesHome(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::steamLibraryFolders(home).size());
}

void BM_ManyLibraryFoldersFloor(benchmark::State &state)
{
    splitFloor(state,
        manyLibrariesHome(int(state.range(0)))
            + QStringLiteral("/.local/share/Steam/steamapps/libraryfolders.vdf"),
        '"');
}

// A user.reg of about that many KiB of sections whose keys are 511 levels deep. Two such paths
// take turns, so that no section shares its path with the one before.
QString deepKeysFile(int kib)
{
    return writtenFile(QStringLiteral("deep-%1.reg").arg(kib), [kib] {
        const QByteArray below
            = QByteArray("\\\\k").repeated(platform::WineRegistry::MaxKeyDepth - 2);
        QByteArray text = "WINE REGISTRY Version 2\n\n";
        for (int i = 0; text.size() < qsizetype(kib) * 1024; ++i) {
            text += (i % 2 ? "[a" : "[b") + below + "\\\\n" + QByteArray::number(i)
                + "] 0\n\"v\"=\"x\"\n\n";
        }
        return text;
    });
}

void BM_DeepKeys(benchmark::State &state)
{
    const QString path = deepKeysFile(int(state.range(0)));
    for (auto _ : state) {
        platform::WineRegistry registry;
        if (!registry.load(path))
            state.SkipWithError("the registry did not read");
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

void BM_DeepKeysFloor(benchmark::State &state)
{
    splitFloor(state, deepKeysFile(int(state.range(0))), '\\');
}

// A launch file of elements elements, each made by element(i).
QString elementsFile(const QString &shape, int elements, QByteArray (*element)(int))
{
    return writtenFile(QStringLiteral("%1-%2/exe.xml").arg(shape).arg(elements), [=] {
        QByteArray text = "<SimBase.Document Type=\"Launch\" version=\"1,0\">";
        for (int i = 0; i < elements; ++i)
            text += element(i);
        return text + "</SimBase.Document>";
    });
}

// The smallest files for their number of nodes: empty elements, an element inside each, a
// different name each (kept with their nodes, not shared), a different short value each.
QString emptyElementsFile(int elements)
{
    return elementsFile(QStringLiteral("empty"), elements, [](int) { return QByteArray("<a/>"); });
}

QString nestedElementsFile(int elements)
{
    return elementsFile(
        QStringLiteral("nested"), elements / 2, [](int) { return QByteArray("<a><a/></a>"); });
}

QString distinctNamesFile(int elements)
{
    return elementsFile(QStringLiteral("names"), elements,
        [](int i) { return "<n" + QByteArray::number(i, 36) + "/>"; });
}

QString distinctValuesFile(int elements)
{
    return elementsFile(QStringLiteral("values"), elements,
        [](int i) { return "<a>" + QByteArray::number(i, 36) + "</a>"; });
}

QString plainFile(int entries)
{
    return writtenFile(QStringLiteral("plain-%1/exe.xml").arg(entries),
        [entries] { return generatedLaunchFile(entries); });
}

// The program's read of the file into the structure, as at start-up (no backup). Counted for
// each byte of the file: the memory the structure holds afterwards, and the most the process
// took beyond what it had before while reading (the bytes read and the parser's included).
void readLaunchFile(benchmark::State &state, const QString &path)
{
    {
        const MemoryUse memory;
        AddonStructure structure;
        LaunchFile file(path);
        file.setWritesBackup(false);
        if (file.load(structure).outcome != LoadReport::Outcome::Loaded)
            state.SkipWithError("the file did not read");
        const double fileSize = double(QFile(path).size());
        state.counters["tree_bytes_per_file_byte"]
            = double(memory.allocatedSinceStart()) / fileSize;
        state.counters["peak_bytes_per_file_byte"] = double(memory.peakSinceStart()) / fileSize;
    }
    for (auto _ : state) {
        auto structure = std::make_unique<AddonStructure>();
        LaunchFile file(path);
        file.setWritesBackup(false);
        benchmark::DoNotOptimize(file.load(*structure).outcome);
        state.PauseTiming();
        structure.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

void xmlFloor(benchmark::State &state, const QString &path)
{
    parseEveryToken(state, path);
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

void BM_EmptyElements(benchmark::State &state)
{
    readLaunchFile(state, emptyElementsFile(int(state.range(0))));
}

void BM_EmptyElementsFloor(benchmark::State &state)
{
    xmlFloor(state, emptyElementsFile(int(state.range(0))));
}

void BM_NestedElements(benchmark::State &state)
{
    readLaunchFile(state, nestedElementsFile(int(state.range(0))));
}

void BM_NestedElementsFloor(benchmark::State &state)
{
    xmlFloor(state, nestedElementsFile(int(state.range(0))));
}

void BM_DistinctNames(benchmark::State &state)
{
    readLaunchFile(state, distinctNamesFile(int(state.range(0))));
}

void BM_DistinctNamesFloor(benchmark::State &state)
{
    xmlFloor(state, distinctNamesFile(int(state.range(0))));
}

void BM_DistinctValues(benchmark::State &state)
{
    readLaunchFile(state, distinctValuesFile(int(state.range(0))));
}

void BM_DistinctValuesFloor(benchmark::State &state)
{
    xmlFloor(state, distinctValuesFile(int(state.range(0))));
}

// For comparison: the memory of a launch file as the simulator's users have them.
void BM_PlainEntries(benchmark::State &state)
{
    readLaunchFile(state, plainFile(int(state.range(0))));
}

void BM_PlainEntriesFloor(benchmark::State &state)
{
    xmlFloor(state, plainFile(int(state.range(0))));
}

// The window's boxes, answered at once: the message that a file was unreadable or repaired is
// counted, not shown.
class CountingDialogs : public Dialogs
{
public:
    int messages = 0;
    QMessageBox::StandardButton askToSave(QWidget *, const QString &) override
    {
        return QMessageBox::No;
    }
    void showMessage(QWidget *, const QString &) override { ++messages; }
    void showError(QWidget *, const QString &) override { ++messages; }
    QString chooseFile(QFileDialog &) override { return {}; }
    int runDialog(QDialog &) override { return QDialog::Rejected; }
};

// The program's window started on the exe.xml of folder (none there: the window starts on the
// default list), up to the moment it is shown and its events are done.
void startWindow(benchmark::State &state, const QString &folder)
{
    const FakeSystem system(folder);
    for (auto _ : state) {
        CountingDialogs dialogs;
        auto window = std::make_unique<TForm1>(QString(), system, dialogs);
        window->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        window.reset();
        QFile::remove(QDir(folder).filePath(QStringLiteral("exe.bak")));
        state.ResumeTiming();
    }
    const qint64 size = QFile(QDir(folder).filePath(QStringLiteral("exe.xml"))).size();
    state.SetBytesProcessed(state.iterations() * size);
}

const QByteArray hostileRoot = "<SimBase.Document Type=\"Launch\" version=\"1,0\">\r\n"
                               "  <Descr>Launch</Descr>\r\n";
const QByteArray hostileEnd = "</SimBase.Document>\r\n";

QByteArray soundEntry(const QByteArray &name)
{
    return "  <Launch.Addon>\r\n    <Name>" + name + "</Name>\r\n    <Path>C:\\" + name + "\\"
        + name + ".exe</Path>\r\n  </Launch.Addon>\r\n";
}

// The hostile launch files, each in a folder of its own, by name.
QByteArray hostileFile(const QString &name)
{
    if (name == u"limit-6MB")
        return hostileRoot + QByteArray("<a/>").repeated(1500000) + "<b>" + hostileEnd;
    if (name == u"limit-50MB")
        return hostileRoot + QByteArray("<a/>").repeated(12500000) + "<b>" + hostileEnd;
    if (name == u"larger-than-64MiB")
        return hostileRoot + QByteArray(MaxLaunchFileSize, ' ') + hostileEnd;
    if (name == u"damaged-30MB") {
        // The first entry's </Path> written as <\\Path>: damaged from its first lines on.
        QByteArray bytes = generatedLaunchFile(90000);
        return bytes.replace(bytes.indexOf("</Path>"), 7, "<\\Path>");
    }
    if (name == u"stray-elements")
        return hostileRoot + QByteArray("</x><y>").repeated(200) + soundEntry("Alpha") + hostileEnd;
    if (name == u"hand-made-comments")
        return hostileRoot + "<!- x ->\r\n<! -- y -->\r\n" + soundEntry("Alpha") + hostileEnd;
    if (name == u"entry-of-127-unclosed")
        return hostileRoot + soundEntry("Alpha") + "  <Launch.Addon><Name>Hopeless</Name>"
            + QByteArray("<a>").repeated(127) + "</Launch.Addon>\r\n" + soundEntry("Beta")
            + hostileEnd;
    qFatal("no hostile file %s", qPrintable(name));
}

QString hostileFolder(const QString &name)
{
    return QFileInfo(writtenFile(QStringLiteral("window-%1/exe.xml").arg(name), [name] {
        return hostileFile(name);
    })).path();
}

void BM_HostileToWindow(benchmark::State &state, const char *name)
{
    startWindow(state, hostileFolder(QString::fromLatin1(name)));
}

void BM_HostileToWindowFloor(benchmark::State &state)
{
    const QString folder = runFolder().filePath(QStringLiteral("window-none"));
    QDir().mkpath(folder);
    startWindow(state, folder);
}

BENCHMARK_CAPTURE(BM_HostileToWindow, limit_6MB, "limit-6MB")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileToWindow, limit_50MB, "limit-50MB")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileToWindow, larger_than_64MiB, "larger-than-64MiB")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileToWindow, damaged_30MB, "damaged-30MB")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileToWindow, stray_elements, "stray-elements")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileToWindow, hand_made_comments, "hand-made-comments")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileToWindow, entry_of_127_unclosed, "entry-of-127-unclosed")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileToWindowFloor)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LongLocalAppData)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLocalAppDataFloor)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
// 80 000 folders make about 3.4 MB, below the 4 MiB a libraryfolders.vdf may have.
BENCHMARK(BM_ManyLibraryFolders)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyLibraryFoldersFloor)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepKeys)->Arg(1024)->Arg(8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepKeysFloor)->Arg(1024)->Arg(8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyElements)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyElementsFloor)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedElements)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedElementsFloor)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistinctNames)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistinctNamesFloor)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistinctValues)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistinctValuesFloor)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainEntries)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainEntriesFloor)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    std::_Exit(0);
}
