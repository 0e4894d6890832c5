// A save into a history folder that holds a million files, beside the same save into an empty
// history (the floor): the save looks at the versions its list names, never at the whole folder.
#include "addonstructure.h"
#include "filehistory.h"
#include "launchfile.h"
#include "launchfiledata.h"
#include "launchfilereader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <memory>

namespace {

constexpr int ManyFiles = 1000000;

// A launch file and its history root, the history's folder for it filled with `files` empty
// files named as versions are ("2020-01-01_00-00-00_000001.xml" ...).
struct Setting
{
    QTemporaryDir folder;
    QString launchPath = folder.filePath(QStringLiteral("exe.xml"));
    QString root = folder.filePath(QStringLiteral("history"));
    AddonStructure structures[2];

    explicit Setting(int files)
    {
        QString rootName;
        for (int i = 0; i < 2; ++i) {
            if (!loadTreeFromXml(generatedLaunchFile(10 + i), structures[i], &rootName))
                qFatal("the generated file does not read");
        }
        const QString history = FileHistory(root).folderFor(launchPath);
        QDir().mkpath(history);
        for (int n = 0; n < files; ++n) {
            const QByteArray name = QFile::encodeName(QDir(history).filePath(
                QStringLiteral("2020-01-01_00-00-00_%1.xml").arg(n, 6, 10, QLatin1Char('0'))));
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0)
                qFatal("cannot make %s", name.constData());
            ::close(fd);
        }
    }
};

Setting &setting(int files)
{
    static std::unique_ptr<Setting> empty;
    static std::unique_ptr<Setting> many;
    std::unique_ptr<Setting> &slot = files == 0 ? empty : many;
    if (!slot)
        slot = std::make_unique<Setting>(files);
    return *slot;
}

// Two lists in turn, so that every save keeps the version it replaces. With forgetList, each save
// first meets the folder as an earlier program left it, without its list.
void save(benchmark::State &state, int files, bool forgetList)
{
    Setting &s = setting(files);
    LaunchFile launchFile(s.launchPath);
    launchFile.setHistory(FileHistory(s.root));
    const QString list = QDir(FileHistory(s.root).folderFor(s.launchPath))
                             .filePath(QStringLiteral("versions.txt"));
    int turn = 0;
    for (auto _ : state) {
        if (forgetList) {
            state.PauseTiming();
            QFile::remove(list);
            state.ResumeTiming();
        }
        QString error;
        if (!launchFile.save(s.structures[turn++ % 2], &error))
            state.SkipWithError(qPrintable(error));
    }
    state.counters["files"] = double(files);
    // The process's peak so far: the floor runs first, so a save that held the folder's names
    // would show here.
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_SaveIntoLargeHistory(benchmark::State &state)
{
    save(state, ManyFiles, false);
}

// The first save after an earlier program: the folder without its list.
void BM_SaveIntoLargeHistoryWithoutList(benchmark::State &state)
{
    save(state, ManyFiles, true);
}

// Floor: the same save into an empty history.
void BM_SaveIntoLargeHistoryFloor(benchmark::State &state)
{
    save(state, 0, false);
}

} // namespace

BENCHMARK(BM_SaveIntoLargeHistoryFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveIntoLargeHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveIntoLargeHistoryWithoutList)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
