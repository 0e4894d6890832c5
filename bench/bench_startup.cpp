// Start-up to the window shown, and the peak memory on the way, for the program and for a bare
// Qt window with the same items, each started as its own process on the same generated file; and
// the end of each after its window is closed, as a user waits for it.
#include "filebytes.h"
#include "launchfiledata.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>

namespace {

// Makes the folder for a size on first request and returns the same one afterwards, so the program
// and its floor read the same file, and repeated calls by the benchmark library generate nothing
// again.
QString folderWith(int entries)
{
    static QTemporaryDir root;
    static std::map<int, QString> folders;
    auto found = folders.find(entries);
    if (found != folders.end())
        return found->second;
    const QString folder = root.filePath(QString::number(entries));
    QDir().mkpath(folder);
    writeBytes(QDir(folder).filePath(QStringLiteral("exe.xml")), generatedLaunchFile(entries));
    folders.emplace(entries, folder);
    return folder;
}

qint64 monotonicNs()
{
    // CLOCK_MONOTONIC has one origin for all processes on the machine, so a moment read here can
    // be compared with one read in a child process. Changes to the wall clock do not disturb it.
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The child prints two fields, the time in milliseconds and the peak memory in KB: "250 51200"
// gives an iteration of 0.25 s and a peak of 50 MB.
void startUp(benchmark::State &state, const char *program)
{
    const QString folder = folderWith(int(state.range(0)));
    // The child programs must lie in the same folder as this executable.
    const QString executable
        = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(program));
    double peakKb = 0;
    for (auto _ : state) {
        QProcess process;
        // Standard error goes to the console, which leaves standard output with the measurements
        // alone.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The moment is taken before the process is created, so a span counted from it includes
        // the creation and loading of the process.
        process.start(executable, { folder, QString::number(monotonicNs()) });
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError("the start-up program failed");
            break;
        }
        const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
        state.SetIterationTime(fields.value(0).toDouble() / 1000);
        // The counter shows the highest peak of all iterations, not their mean.
        peakKb = std::max(peakKb, fields.value(1).toDouble());
    }
    state.counters["peak_MB"] = peakKb / 1024;
    state.counters["entries"] = double(state.range(0));
}

void BM_StartUp(benchmark::State &state)
{
    startUp(state, "bench_startup_program");
}

void BM_StartUpFloor(benchmark::State &state)
{
    startUp(state, "bench_startup_bare");
}

// A Wine prefix that holds some of the generated entries' programs (installGeneratedPrograms).
QString prefixWith(int entries)
{
    // Lives until the process ends, so the floor finds the prefix that the program's benchmark
    // installed for the same size.
    static QTemporaryDir root;
    static std::map<int, QString> prefixes;
    auto found = prefixes.find(entries);
    if (found != prefixes.end())
        return found->second;
    const QString prefix = root.filePath(QString::number(entries));
    installGeneratedPrograms(prefix, entries);
    prefixes.emplace(entries, prefix);
    return prefix;
}

// From the window's close (the probe prints that moment) to the process's exit.
void endAfterClose(benchmark::State &state, const char *program)
{
    const int entries = int(state.range(0));
    const QString folder = folderWith(entries);
    const QString prefix = prefixWith(entries);
    const QString executable
        = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(program));
    for (auto _ : state) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(executable, { folder, prefix });
        const bool ended = process.waitForFinished(600000);
        // Read as soon as the wait returns, before the output is fetched and parsed, so that this
        // work does not count as part of the exit.
        const qint64 exited = monotonicNs();
        const qint64 closed = process.readAllStandardOutput().trimmed().toLongLong();
        // Output that is not a number parses as 0, which the test on closed refuses; a close later
        // than the exit would give a negative time.
        if (!ended || process.exitCode() != 0 || closed <= 0 || closed > exited) {
            state.SkipWithError("the end probe failed");
            break;
        }
        state.SetIterationTime(double(exited - closed) / 1e9);
    }
    state.counters["entries"] = double(entries);
}

void BM_EndAfterClose(benchmark::State &state)
{
    endAfterClose(state, "bench_end_program");
}

void BM_EndAfterCloseFloor(benchmark::State &state)
{
    endAfterClose(state, "bench_end_bare");
}

void sizes(benchmark::internal::Benchmark *b)
{
    // With manual time the library reports what SetIterationTime was given, not the time the loop
    // took in this process.
    b->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_StartUp)->Apply(sizes);
BENCHMARK(BM_StartUpFloor)->Apply(sizes);
BENCHMARK(BM_EndAfterClose)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndAfterCloseFloor)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The children inherit this environment, so their windows need no display unless the caller
    // chose a platform. This process has only a QCoreApplication and opens no window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
