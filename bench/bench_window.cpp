// The window's actions on a launch file of 100 000 add-on entries, each beside the bare
// QTreeWidget window doing the same.
#include "addonstructure.h"
#include "barewindow.h"
#include "dialogs.h"
#include "fakesystem.h"
#include "filebytes.h"
#include "form1.h"
#include "launchfiledata.h"
#include "launchfilereader.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QUndoStack>

#include <benchmark/benchmark.h>

namespace {

constexpr int Entries = 100000;
constexpr int HeaderNodes = 4;

QTemporaryDir *folder = nullptr;
QByteArray *fileBytes = nullptr;

QString launchFilePath()
{
    return QDir(folder->path()).filePath(QStringLiteral("exe.xml"));
}

// The program's window, started as main() starts it, on the generated file.
struct Program
{
    FakeSystem system { folder->path() };
    WidgetDialogs dialogs;
    TForm1 window { QString(), system, dialogs };
    QTreeView *tree = window.findChild<QTreeView *>(QStringLiteral("tree"));
    AddonStructure *structure = qobject_cast<AddonStructure *>(tree->model());
    QLineEdit *edit = window.findChild<QLineEdit *>(QStringLiteral("Edit1"));
    QCheckBox *check = window.findChild<QCheckBox *>(QStringLiteral("CheckBox1"));

    Program() { window.show(); }
    QPushButton *button(const char *name)
    {
        return window.findChild<QPushButton *>(QString::fromLatin1(name));
    }
    // The last entry's setting in the given row (0 Disabled, 2 Name, 3 Path).
    QModelIndex lastSetting(int row)
    {
        return structure->index(row, 0, structure->index(structure->rowCount() - 1, 0));
    }
    // Reads the file in again, as at start: with no steps to undo, so that the trees that earlier
    // Clear Structure steps keep for undo are freed here, outside the timed part.
    void reload()
    {
        window.findChild<QUndoStack *>()->clear();
        QString rootName;
        if (!loadTreeFromXml(*fileBytes, *structure, &rootName))
            qFatal("the generated file did not load");
    }
};

struct Bare
{
    BareWindow window;
    Bare()
    {
        reload();
        window.show();
    }
    QTreeWidgetItem *lastSetting(int row)
    {
        return window.tree->topLevelItem(window.tree->topLevelItemCount() - 1)->child(row);
    }
    void reload()
    {
        if (!window.load(launchFilePath()))
            qFatal("the bare window could not load the file");
    }
};

Program *program = nullptr;
Bare *bare = nullptr;

// Focus moves only inside the active window: each benchmark activates the window it drives.
void activate(QWidget *window)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        qFatal("the window did not become active");
}

void setup()
{
    folder = new QTemporaryDir;
    fileBytes = new QByteArray(generatedLaunchFile(Entries));
    writeBytes(launchFilePath(), *fileBytes);
    program = new Program;
    bare = new Bare;
}

// Selecting a node loads its editor: alternately the last entry's Path and its Name.
void BM_SelectNode(benchmark::State &state)
{
    activate(&program->window);
    const QModelIndex nodes[] = { program->lastSetting(3), program->lastSetting(2) };
    int i = 0;
    for (auto _ : state)
        program->tree->setCurrentIndex(nodes[i++ % 2]);
}

void BM_SelectNodeFloor(benchmark::State &state)
{
    activate(&bare->window);
    QTreeWidgetItem *items[] = { bare->lastSetting(3), bare->lastSetting(2) };
    int i = 0;
    for (auto _ : state)
        bare->window.tree->setCurrentItem(items[i++ % 2]);
}

// Scrolling the collapsed list down by a page and painting it, events included; from the top
// again at the end.
void scrollPages(benchmark::State &state, QTreeView *tree)
{
    tree->collapseAll();
    QScrollBar *bar = tree->verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        tree->viewport()->repaint();
        QCoreApplication::processEvents();
    }
}

void BM_ScrollPage(benchmark::State &state)
{
    activate(&program->window);
    scrollPages(state, program->tree);
}

void BM_ScrollPageFloor(benchmark::State &state)
{
    activate(&bare->window);
    scrollPages(state, bare->window.tree);
}

// One keystroke in the text box on the last Path: a letter, then a backspace.
void BM_Keystroke(benchmark::State &state)
{
    activate(&program->window);
    program->tree->setCurrentIndex(program->lastSetting(3));
    program->edit->setFocus();
    int i = 0;
    for (auto _ : state)
        QTest::keyClick(program->edit, i++ % 2 ? Qt::Key_Backspace : Qt::Key_A);
    program->tree->setFocus();
}

void BM_KeystrokeFloor(benchmark::State &state)
{
    activate(&bare->window);
    bare->window.tree->setCurrentItem(bare->lastSetting(3));
    bare->window.edit->setFocus();
    int i = 0;
    for (auto _ : state)
        QTest::keyClick(bare->window.edit, i++ % 2 ? Qt::Key_Backspace : Qt::Key_A);
    bare->window.tree->setFocus();
}

// The check box on the last entry's Disabled gets the focus and gives it back to the tree.
void BM_CheckBoxFocusInOut(benchmark::State &state)
{
    activate(&program->window);
    program->tree->setCurrentIndex(program->lastSetting(0));
    program->check->setFocus(Qt::TabFocusReason);
    if (!program->check->hasFocus())
        state.SkipWithError("the check box did not get the focus");
    for (auto _ : state) {
        program->check->setFocus(Qt::TabFocusReason);
        program->tree->setFocus(Qt::TabFocusReason);
    }
}

void BM_CheckBoxFocusInOutFloor(benchmark::State &state)
{
    activate(&bare->window);
    bare->window.tree->setCurrentItem(bare->lastSetting(0));
    bare->window.check->setFocus(Qt::TabFocusReason);
    if (!bare->window.check->hasFocus())
        state.SkipWithError("the check box did not get the focus");
    for (auto _ : state) {
        bare->window.check->setFocus(Qt::TabFocusReason);
        bare->window.tree->setFocus(Qt::TabFocusReason);
    }
}

void BM_NewAddOn(benchmark::State &state)
{
    activate(&program->window);
    for (auto _ : state)
        program->button("Button1")->click();
}

void BM_NewAddOnFloor(benchmark::State &state)
{
    activate(&bare->window);
    for (auto _ : state)
        bare->window.newEntry();
}

// Delete AddOn on the first entry, selected beforehand.
void BM_DeleteAddOn(benchmark::State &state)
{
    activate(&program->window);
    for (auto _ : state) {
        state.PauseTiming();
        program->tree->setCurrentIndex(program->structure->index(HeaderNodes, 0));
        state.ResumeTiming();
        program->button("Button2")->click();
    }
}

void BM_DeleteAddOnFloor(benchmark::State &state)
{
    activate(&bare->window);
    for (auto _ : state) {
        state.PauseTiming();
        bare->window.tree->setCurrentItem(bare->window.tree->topLevelItem(HeaderNodes));
        state.ResumeTiming();
        bare->window.deleteEntry();
    }
}

// Clear Structure on the whole file, read in again beforehand.
void BM_ClearStructure(benchmark::State &state)
{
    activate(&program->window);
    for (auto _ : state) {
        state.PauseTiming();
        program->reload();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        program->button("Button5")->click();
    }
}

void BM_ClearStructureFloor(benchmark::State &state)
{
    activate(&bare->window);
    for (auto _ : state) {
        state.PauseTiming();
        bare->reload();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        bare->window.clearStructure();
    }
}

BENCHMARK(BM_SelectNode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectNodeFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollPageFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckBoxFocusInOut)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckBoxFocusInOutFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewAddOn)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewAddOnFloor)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteAddOn)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteAddOnFloor)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearStructure)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearStructureFloor)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    setup();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The windows go with the process: tearing down 700 000 items proves nothing.
    std::fflush(stdout);
    std::_Exit(0);
}
