// The console program's add made in the launch file's own bytes, beside its floor: the same file
// read by the program and its bytes written back unchanged through the same safe save.
#include "addonentries.h"
#include "addonstructure.h"
#include "filebytes.h"
#include "inplaceedit.h"
#include "launchfile.h"
#include "launchfiledata.h"
#include "launchformat.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

const QByteArray &original(int entries)
{
    static std::map<int, QByteArray> files;
    QByteArray &bytes = files[entries];
    if (bytes.isEmpty())
        bytes = generatedLaunchFile(entries);
    return bytes;
}

// The launch file as the run starts: the generated one, written afresh outside the time taken.
QString freshFile(benchmark::State &state, int entries)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("exe.xml"));
    state.PauseTiming();
    writeBytes(path, original(entries));
    state.ResumeTiming();
    return path;
}

void report(benchmark::State &state, int entries)
{
    state.SetBytesProcessed(state.iterations() * original(entries).size());
    state.counters["entries"] = double(entries);
}

// add --name --path of a new entry: read, the change on the structure, the edit of the bytes
// checked by reading them again, and the safe save.
void BM_InPlaceAdd(benchmark::State &state)
{
    const int entries = int(state.range(0));
    for (auto _ : state) {
        const QString path = freshFile(state, entries);
        auto structure = std::make_unique<AddonStructure>();
        LaunchFile launchFile(path);
        launchFile.setWritesBackup(false);
        if (launchFile.load(*structure).outcome != LoadReport::Outcome::Loaded) {
            state.SkipWithError("the generated file did not load");
            break;
        }
        InPlaceEdit edit(launchFile.bytesRead(), *structure);
        addonentries::Settings settings;
        settings.set(launchformat::Name, QStringLiteral("Dial Bridge"));
        settings.set(
            launchformat::Path, QStringLiteral("C:\\Program Files\\Dial Bridge\\bridge.exe"));
        addonentries::addOrUpdate(*structure, LaunchMode::Exe, settings);
        QString error;
        const std::optional<QByteArray> edited = edit.editedBytes(&error);
        if (!edited || !launchFile.saveExactly(*edited, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        state.PauseTiming();
        structure.reset();
        state.ResumeTiming();
    }
    report(state, entries);
}

// Floor: the same read, and the bytes read written back through the same safe save.
void BM_InPlaceAddFloor(benchmark::State &state)
{
    const int entries = int(state.range(0));
    for (auto _ : state) {
        const QString path = freshFile(state, entries);
        auto structure = std::make_unique<AddonStructure>();
        LaunchFile launchFile(path);
        launchFile.setWritesBackup(false);
        if (launchFile.load(*structure).outcome != LoadReport::Outcome::Loaded) {
            state.SkipWithError("the generated file did not load");
            break;
        }
        QString error;
        if (!launchFile.saveExactly(launchFile.bytesRead(), &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        state.PauseTiming();
        structure.reset();
        state.ResumeTiming();
    }
    report(state, entries);
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_InPlaceAdd)->Apply(sizes);
BENCHMARK(BM_InPlaceAddFloor)->Apply(sizes);

} // namespace

BENCHMARK_MAIN();
