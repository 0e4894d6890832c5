// Reading hostile launch files of a few MB, each beside a floor measured in the same run: a plain
// launch file of about the same size.
#include "addonstructure.h"
#include "launchfilereader.h"
#include "launchfilewriter.h"
#include "markuplimits.h"

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype FileSize = 4 * 1024 * 1024;

QByteArray attributes(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += " a" + QByteArray::number(i) + "=\"\"";
    return text;
}

// The floor: add-on entries as the simulator writes them.
QByteArray plainFile()
{
    AddonStructure structure;
    structure.buildDefaultStructure(QStringLiteral("exe.xml"));
    QByteArray bytes;
    while (bytes.size() < FileSize) {
        for (int i = 0; i < 500; ++i)
            structure.appendAddonEntry(LaunchMode::Exe);
        saveTreeToXml(structure, &bytes, nullptr);
    }
    return bytes;
}

// Elements that each carry as many attributes as the reader accepts.
QByteArray elementsAtTheLimit()
{
    const QByteArray element = "<a" + attributes(MaxAttributesPerElement) + "/>";
    QByteArray bytes = "<SimBase.Document Type=\"Launch\" version=\"1,0\">";
    while (bytes.size() < FileSize)
        bytes += element;
    return bytes + "</SimBase.Document>";
}

// One element with as many attributes as fit: refused before the XML reader sees it.
QByteArray oneElementFarBeyond()
{
    QByteArray bytes = "<SimBase.Document";
    for (int i = 0; bytes.size() < FileSize; i += 1000)
        bytes += attributes(1000).replace(" a", " b" + QByteArray::number(i) + "_");
    return bytes + "></SimBase.Document>";
}

void read(benchmark::State &state, const QByteArray &bytes, bool accepted)
{
    for (auto _ : state) {
        AddonStructure structure;
        QString rootName;
        if (loadTreeFromXml(bytes, structure, &rootName) != accepted)
            state.SkipWithError("unexpected outcome");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_ReadPlainFile(benchmark::State &state)
{
    static const QByteArray bytes = plainFile();
    read(state, bytes, true);
}
BENCHMARK(BM_ReadPlainFile)->Unit(benchmark::kMillisecond);

void BM_ReadElementsAtTheAttributeLimit(benchmark::State &state)
{
    static const QByteArray bytes = elementsAtTheLimit();
    read(state, bytes, true);
}
BENCHMARK(BM_ReadElementsAtTheAttributeLimit)->Unit(benchmark::kMillisecond);

void BM_RefuseOneElementWithTooManyAttributes(benchmark::State &state)
{
    static const QByteArray bytes = oneElementFarBeyond();
    read(state, bytes, false);
}
BENCHMARK(BM_RefuseOneElementWithTooManyAttributes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
