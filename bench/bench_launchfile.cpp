#include "addonstructure.h"
#include "launchfilereader.h"
#include "launchfilewriter.h"

#include <benchmark/benchmark.h>

namespace {

void fill(AddonStructure &structure, int entries)
{
    structure.buildDefaultStructure();
    for (int i = 0; i < entries; ++i) {
        const QModelIndex entry = structure.appendAddonEntry(LaunchMode::Exe);
        structure.setValue(structure.index(3, 0, entry),
            QStringLiteral("C:\\Add-ons\\Program %1\\program.exe").arg(i));
    }
}

QByteArray launchFileWith(int entries)
{
    AddonStructure structure;
    fill(structure, entries);
    QByteArray bytes;
    saveTreeToXml(structure, &bytes, nullptr);
    return bytes;
}

void BM_Read(benchmark::State &state)
{
    const QByteArray bytes = launchFileWith(int(state.range(0)));
    for (auto _ : state) {
        AddonStructure structure;
        QString rootName;
        benchmark::DoNotOptimize(loadTreeFromXml(bytes, structure, &rootName));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Read)->Arg(10)->Arg(100)->Arg(1000);

void BM_Write(benchmark::State &state)
{
    AddonStructure structure;
    fill(structure, int(state.range(0)));
    for (auto _ : state) {
        QByteArray bytes;
        benchmark::DoNotOptimize(saveTreeToXml(structure, &bytes, nullptr));
    }
}
BENCHMARK(BM_Write)->Arg(10)->Arg(100)->Arg(1000);

// What the window does on every selection: find the node's value through its absolute index.
void BM_ValueOfLastNode(benchmark::State &state)
{
    AddonStructure structure;
    fill(structure, int(state.range(0)));
    const QModelIndex last = structure.nodeAt(structure.nodeCount() - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(structure.value(last));
}
BENCHMARK(BM_ValueOfLastNode)->Arg(10)->Arg(100)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
