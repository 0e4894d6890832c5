// The console program as an installer and a script wait for it: `add`, `enable` and `list` as
// whole processes on a generated launch file, each beside xmlstarlet doing the same on the same
// file (adding an entry of two settings in place; setting the last disabled entry's Disabled to
// False in place; printing every entry's Name and Path). list also looks up every entry's
// program in a Wine prefix that holds some of them.
#include "filebytes.h"
#include "launchfiledata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>

namespace {

// One folder for the run, one generated file per size.
QString launchFilePath(int entries)
{
    static QTemporaryDir root;
    static std::map<int, QString> paths;
    auto found = paths.find(entries);
    if (found != paths.end())
        return found->second;
    const QString path = root.filePath(QStringLiteral("exe-%1.xml").arg(entries));
    writeBytes(path, generatedLaunchFile(entries));
    paths.emplace(entries, path);
    return path;
}

// The console program's data (history, locks) in a home of its own.
QProcessEnvironment ownHome()
{
    static QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("WINEPREFIX"), home.filePath(QStringLiteral("no-prefix")));
    return environment;
}

// The same home with a Wine prefix whose drive C: holds the generated entries' makers' folders
// and some of their programs (installGeneratedPrograms), so that list looks files up as it would
// in a real installation rather than stopping at a drive that is not there.
QProcessEnvironment homeWithPrograms(int entries)
{
    static QTemporaryDir home;
    static std::map<int, int> installed; // programs of each prefix
    const QString prefix = home.filePath(QStringLiteral("prefix-%1").arg(entries));
    if (installed.find(entries) == installed.end())
        installed.emplace(entries, installGeneratedPrograms(prefix, entries));
    QProcessEnvironment environment = ownHome();
    environment.insert(QStringLiteral("WINEPREFIX"), prefix);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")); // English answers
    return environment;
}

bool run(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &environment = ownHome(), QByteArray *output = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    const bool done = process.waitForFinished(600000)
        && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (output)
        *output = process.readAllStandardOutput();
    return done;
}

QString console()
{
    return QStringLiteral(TRELVANE_CLI);
}

QString xmlstarlet()
{
    static const QString found = QStandardPaths::findExecutable(QStringLiteral("xmlstarlet"));
    return found;
}

// Each run starts from the generated file: the copy is made outside the time.
void timedOnCopy(benchmark::State &state, const QString &program,
    const std::function<QStringList(const QString &)> &arguments)
{
    if (program.isEmpty()) {
        state.SkipWithError("xmlstarlet is not installed (scripts/setup-debian.sh)");
        return;
    }
    const QString original = launchFilePath(int(state.range(0)));
    const QString copy = QFileInfo(original).dir().filePath(QStringLiteral("exe.xml"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        QFile::copy(original, copy);
        state.ResumeTiming();
        if (!run(program, arguments(copy)))
            state.SkipWithError("the command failed");
    }
    state.counters["entries"] = double(state.range(0));
}

void BM_ConsoleAdd(benchmark::State &state)
{
    timedOnCopy(state, console(), [](const QString &file) {
        return QStringList { QStringLiteral("--file"), file, QStringLiteral("add"),
            QStringLiteral("--name"), QStringLiteral("Dial Bridge"), QStringLiteral("--path"),
            QStringLiteral("C:\\Program Files\\Dial Bridge\\bridge.exe") };
    });
}

void BM_ConsoleAddFloor(benchmark::State &state)
{
    timedOnCopy(state, xmlstarlet(), [](const QString &file) {
        return QStringList { QStringLiteral("ed"), QStringLiteral("-L"), QStringLiteral("-s"),
            QStringLiteral("/SimBase.Document"), QStringLiteral("-t"), QStringLiteral("elem"),
            QStringLiteral("-n"), QStringLiteral("Launch.Addon"), QStringLiteral("-s"),
            QStringLiteral("/SimBase.Document/Launch.Addon[last()]"), QStringLiteral("-t"),
            QStringLiteral("elem"), QStringLiteral("-n"), QStringLiteral("Name"),
            QStringLiteral("-v"), QStringLiteral("Dial Bridge"), QStringLiteral("-s"),
            QStringLiteral("/SimBase.Document/Launch.Addon[last()]"), QStringLiteral("-t"),
            QStringLiteral("elem"), QStringLiteral("-n"), QStringLiteral("Path"),
            QStringLiteral("-v"), QStringLiteral("C:\\Program Files\\Dial Bridge\\bridge.exe"),
            file };
    });
}

// The last entry of the generated file that is disabled.
QString lastDisabledName(int entries)
{
    int entry = entries - 1;
    while (entry > 0 && !generated::isDisabled(entry))
        --entry;
    return generated::nameOf(entry);
}

void BM_ConsoleEnable(benchmark::State &state)
{
    const QString name = lastDisabledName(int(state.range(0)));
    timedOnCopy(state, console(), [&name](const QString &file) {
        return QStringList { QStringLiteral("--file"), file, QStringLiteral("enable"), name };
    });
}

void BM_ConsoleEnableFloor(benchmark::State &state)
{
    const QString name = lastDisabledName(int(state.range(0)));
    timedOnCopy(state, xmlstarlet(), [&name](const QString &file) {
        return QStringList { QStringLiteral("ed"), QStringLiteral("-L"), QStringLiteral("-u"),
            QStringLiteral("/SimBase.Document/Launch.Addon[Name='%1']/Disabled").arg(name),
            QStringLiteral("-v"), QStringLiteral("False"), file };
    });
}

void BM_ConsoleList(benchmark::State &state)
{
    const int entries = int(state.range(0));
    const QString file = launchFilePath(entries);
    const QProcessEnvironment environment = homeWithPrograms(entries);
    const QStringList arguments { QStringLiteral("--file"), file, QStringLiteral("list") };
    // The programs that are there are found, the others not: the look-ups went through the prefix.
    QByteArray listed;
    if (!run(console(), arguments, environment, &listed)
        || listed.count("\tfile found") != (entries + 49) / 50
        || listed.count("\tfile not found") != entries - (entries + 49) / 50) {
        state.SkipWithError("list did not find the installed programs");
        return;
    }
    for (auto _ : state) {
        if (!run(console(), arguments, environment))
            state.SkipWithError("the command failed");
    }
    state.counters["entries"] = double(state.range(0));
}

void BM_ConsoleListFloor(benchmark::State &state)
{
    const QString file = launchFilePath(int(state.range(0)));
    if (xmlstarlet().isEmpty()) {
        state.SkipWithError("xmlstarlet is not installed (scripts/setup-debian.sh)");
        return;
    }
    for (auto _ : state) {
        if (!run(xmlstarlet(),
                { QStringLiteral("sel"), QStringLiteral("-t"), QStringLiteral("-m"),
                    QStringLiteral("/SimBase.Document/Launch.Addon"), QStringLiteral("-v"),
                    QStringLiteral("Name"), QStringLiteral("-o"), QStringLiteral("\t"),
                    QStringLiteral("-v"), QStringLiteral("Path"), QStringLiteral("-n"), file }))
            state.SkipWithError("xmlstarlet failed");
    }
    state.counters["entries"] = double(state.range(0));
}

// What no console program made with Qt does in less: a program that starts Qt Core and ends,
// beside xmlstarlet's add to the smallest file.
void BM_QtConsoleStart(benchmark::State &state)
{
    for (auto _ : state) {
        if (!run(QStringLiteral(QT_CONSOLE_START), {}))
            state.SkipWithError("the program failed");
    }
}

// What any safe writer made with Qt takes for the same add: a Qt console program that reads the
// file, writes its bytes with the entry to a new file, syncs it, puts it in place and syncs the
// folder (bench/safeadd_qtconsole.cpp), beside xmlstarlet's add.
void BM_QtConsoleSafeAdd(benchmark::State &state)
{
    timedOnCopy(state, QStringLiteral(QT_CONSOLE_SAFE_ADD), [](const QString &file) {
        return QStringList { file, QStringLiteral("Dial Bridge"),
            QStringLiteral("C:\\Program Files\\Dial Bridge\\bridge.exe") };
    });
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(8)->Arg(100000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ConsoleAdd)->Apply(sizes);
BENCHMARK(BM_ConsoleAddFloor)->Apply(sizes);
BENCHMARK(BM_ConsoleEnable)->Apply(sizes);
BENCHMARK(BM_ConsoleEnableFloor)->Apply(sizes);
BENCHMARK(BM_ConsoleList)->Apply(sizes);
BENCHMARK(BM_QtConsoleStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtConsoleSafeAdd)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleListFloor)->Apply(sizes);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
