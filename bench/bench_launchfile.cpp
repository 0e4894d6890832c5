// Reading and writing launch files of 10 to 100 000 add-on entries, each beside its floor: what
// Qt alone needs to parse the same bytes, or to save them.
#include "addonstructure.h"
#include "filebytes.h"
#include "filehistory.h"
#include "launchfile.h"
#include "launchfiledata.h"
#include "launchfilereader.h"
#include "launchfilerecovery.h"
#include "launchfilewriter.h"
#include "memoryuse.h"
#include "xmlfloor.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// One folder for the run, one generated file per size.
QString launchFilePath(int entries)
{
    static QTemporaryDir folder;
    static std::map<int, QString> paths;
    auto found = paths.find(entries);
    if (found != paths.end())
        return found->second;
    const QString path = folder.filePath(QStringLiteral("exe-%1.xml").arg(entries));
    writeBytes(path, generatedLaunchFile(entries));
    paths.emplace(entries, path);
    return path;
}

void setBytes(benchmark::State &state, qint64 bytes)
{
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["entries"] = double(state.range(0));
}

// The program's read: the file into the structure, and its backup written.
void BM_Read(benchmark::State &state)
{
    const QString path = launchFilePath(int(state.range(0)));
    for (auto _ : state) {
        auto structure = std::make_unique<AddonStructure>();
        LaunchFile launchFile(path);
        const LoadReport report = launchFile.load(*structure);
        if (report.outcome != LoadReport::Outcome::Loaded || !report.backupError.isEmpty())
            state.SkipWithError("the generated file did not load");
        benchmark::DoNotOptimize(structure->rowCount());
        // Freeing the tree is not part of reading it.
        state.PauseTiming();
        structure.reset();
        state.ResumeTiming();
    }
    setBytes(state, QFile(path).size());
}

// The parse alone: the bytes already in memory into the structure.
void BM_Parse(benchmark::State &state)
{
    const QByteArray bytes = readBytes(launchFilePath(int(state.range(0))));
    for (auto _ : state) {
        auto structure = std::make_unique<AddonStructure>();
        QString rootName;
        if (!loadTreeFromXml(bytes, *structure, &rootName))
            state.SkipWithError("the generated file did not parse");
        state.PauseTiming();
        structure.reset();
        state.ResumeTiming();
    }
    setBytes(state, bytes.size());
}

// The recovery of a damaged file: the same file cut before its last end tag, all its entries
// brought back. Beside the strict parse of the whole file. Its memory is counted once, against
// the size of the cut file: the most the recovery took beyond the bytes it was given, the tree it
// leaves included.
void BM_Recover(benchmark::State &state)
{
    QByteArray bytes = readBytes(launchFilePath(int(state.range(0))));
    bytes.truncate(bytes.lastIndexOf("</SimBase.Document>"));
    {
        const MemoryUse memory;
        AddonStructure structure;
        Recovery recovery;
        if (!recoverTreeFromXml(bytes, structure, &recovery))
            state.SkipWithError("the cut file was not recovered");
        state.counters["file_MB"] = double(bytes.size()) / (1 << 20);
        state.counters["peak_bytes_per_file_byte"]
            = double(memory.peakSinceStart()) / double(bytes.size());
    }
    for (auto _ : state) {
        auto structure = std::make_unique<AddonStructure>();
        Recovery recovery;
        if (!recoverTreeFromXml(bytes, *structure, &recovery)
            || recovery.entries != int(state.range(0)))
            state.SkipWithError("the cut file was not recovered whole");
        state.PauseTiming();
        structure.reset();
        state.ResumeTiming();
    }
    setBytes(state, bytes.size());
}

// Floor: Qt's parser over every token of the same file, keeping nothing.
void BM_ReadFloor(benchmark::State &state)
{
    const QString path = launchFilePath(int(state.range(0)));
    parseEveryToken(state, path);
    setBytes(state, QFile(path).size());
}

struct Loaded
{
    AddonStructure structure;
    QByteArray bytes; // what the writer makes of it
};

Loaded &loaded(int entries)
{
    static std::map<int, std::unique_ptr<Loaded>> cache;
    std::unique_ptr<Loaded> &slot = cache[entries];
    if (!slot) {
        slot = std::make_unique<Loaded>();
        QString rootName;
        if (!loadTreeFromXml(generatedLaunchFile(entries), slot->structure, &rootName)
            || !saveTreeToXml(slot->structure, &slot->bytes, nullptr))
            qFatal("the generated file does not read and write");
    }
    return *slot;
}

QString savePath()
{
    static QTemporaryDir folder;
    return folder.filePath(QStringLiteral("exe.xml"));
}

// The program's save: the structure formatted and written through a temporary file.
void BM_Write(benchmark::State &state)
{
    Loaded &data = loaded(int(state.range(0)));
    LaunchFile launchFile(savePath());
    for (auto _ : state) {
        QString error;
        if (!launchFile.save(data.structure, &error))
            state.SkipWithError(qPrintable(error));
    }
    setBytes(state, data.bytes.size());
}

Loaded &loadedWithOneMore(int entries)
{
    static std::map<int, std::unique_ptr<Loaded>> cache;
    std::unique_ptr<Loaded> &slot = cache[entries];
    if (!slot) {
        slot = std::make_unique<Loaded>();
        QString rootName;
        if (!loadTreeFromXml(generatedLaunchFile(entries + 1), slot->structure, &rootName)
            || !saveTreeToXml(slot->structure, &slot->bytes, nullptr))
            qFatal("the generated file does not read and write");
    }
    return *slot;
}

// The save as Yes makes it: the history on, each save replacing the version before with another
// (one entry more or less), which the history keeps.
void BM_WriteWithHistory(benchmark::State &state)
{
    const int entries = int(state.range(0));
    Loaded *versions[] = { &loaded(entries), &loadedWithOneMore(entries) };
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("exe.xml"));
    writeBytes(path, versions[1]->bytes);
    LaunchFile launchFile(path);
    launchFile.setHistory(FileHistory(folder.filePath(QStringLiteral("history"))));
    {
        AddonStructure read;
        if (launchFile.load(read).outcome != LoadReport::Outcome::Loaded)
            state.SkipWithError("the generated file did not load");
    }
    int next = 0;
    for (auto _ : state) {
        QString error;
        if (!launchFile.save(versions[next]->structure, &error))
            state.SkipWithError(qPrintable(error));
        next = 1 - next;
    }
    // Each save keeps what it replaced; the same bytes kept before go.
    if (launchFile.history().versions(path).size() != std::min<qint64>(2, state.iterations()))
        state.SkipWithError("the history did not keep what each save replaced");
    setBytes(state, versions[0]->bytes.size());
}

// The format alone: the structure into the bytes of the file, in memory, in the room of the
// format before, as a save formats.
void BM_Format(benchmark::State &state)
{
    Loaded &data = loaded(int(state.range(0)));
    QByteArray bytes;
    for (auto _ : state) {
        QString error;
        if (!saveTreeToXmlInto(data.structure, &bytes, &error))
            state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(bytes.size());
    }
    setBytes(state, data.bytes.size());
}

// Floor: the same bytes, already made, saved through QSaveFile.
void BM_WriteFloor(benchmark::State &state)
{
    Loaded &data = loaded(int(state.range(0)));
    const QString path = savePath();
    for (auto _ : state) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data.bytes) != data.bytes.size()
            || !file.commit())
            state.SkipWithError("QSaveFile failed");
    }
    setBytes(state, data.bytes.size());
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Read)->Apply(sizes);
BENCHMARK(BM_ReadFloor)->Apply(sizes);
BENCHMARK(BM_Parse)->Apply(sizes);
BENCHMARK(BM_Recover)->Apply(sizes);
BENCHMARK(BM_Write)->Apply(sizes);
BENCHMARK(BM_WriteWithHistory)->Apply(sizes);
BENCHMARK(BM_WriteFloor)->Apply(sizes);
BENCHMARK(BM_Format)->Apply(sizes);

} // namespace

BENCHMARK_MAIN();
