/*
 * Checks how startup::startOptionsFrom reads a command line into a launch mode, a simulator and
 * the raw start option. The data rows give the arguments without a program name and the expected
 * mode and simulator. The test puts a name in front, parses the list and compares the results.
 */
#include "startup.h"

#include <QtTest>

// The command line: which launch file (exe.xml, or dll.xml for -d) and which simulator (-2020,
// -2024) it asks for. Nothing here depends on the system, so both builds run the same table.
class tst_StartOptions : public QObject
{
    Q_OBJECT

private slots:
    void startOptions_data();
    void startOptions();
};

void tst_StartOptions::startOptions_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<LaunchMode>("mode");
    QTest::addColumn<QString>("simulator"); // "" when none is named

    const LaunchMode exe = LaunchMode::Exe;
    const LaunchMode dll = LaunchMode::Dll;
    QTest::newRow("no argument") << QStringList() << exe << "";
    QTest::newRow("-d") << QStringList { "-d" } << dll << "";
    QTest::newRow("-2024") << QStringList { "-2024" } << exe << "FS2024";
    QTest::newRow("-2020") << QStringList { "-2020" } << exe << "FS2020";
    QTest::newRow("-d -2024") << QStringList { "-d", "-2024" } << dll << "FS2024";
    QTest::newRow("-2024 -d") << QStringList { "-2024", "-d" } << dll << "FS2024";
    QTest::newRow("-2020 -d") << QStringList { "-2020", "-d" } << dll << "FS2020";
    // Case matters: -D is not -d.
    QTest::newRow("-D") << QStringList { "-D" } << exe << "";
    QTest::newRow("/d") << QStringList { "/d" } << exe << "";
    QTest::newRow("-2025") << QStringList { "-2025" } << exe << "";
    // An unknown option in first place, here -2025, leaves a -d behind it without effect, while
    // -2024 before -d gives Dll.
    QTest::newRow("-2025 -d: -d second only after a simulator")
        << QStringList { "-2025", "-d" } << exe << "";
    QTest::newRow("x -d") << QStringList { "x", "-d" } << exe << "";
    QTest::newRow("-D -2024") << QStringList { "-D", "-2024" } << exe << "FS2024";
    QTest::newRow("-2024 -D") << QStringList { "-2024", "-D" } << exe << "FS2024";
    QTest::newRow("-d -d") << QStringList { "-d", "-d" } << dll << "";
    QTest::newRow("first simulator option wins")
        << QStringList { "-2024", "-2020" } << exe << "FS2024";
    // Parsing stops after two arguments, so the -d in third place does not change the mode.
    QTest::newRow("third argument ignored")
        << QStringList { "-2024", "x", "-d" } << exe << "FS2024";
    QTest::newRow("simulator third ignored") << QStringList { "-d", "x", "-2024" } << dll << "";
    QTest::newRow("/2024") << QStringList { "/2024" } << exe << "";
}

void tst_StartOptions::startOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(LaunchMode, mode);
    QFETCH(QString, simulator);

    // Index 0 is the program's name; without it the first option would be taken for that name and
    // skipped.
    arguments.prepend(QStringLiteral("trelvane"));
    const startup::StartOptions options = startup::startOptionsFrom(arguments);
    QCOMPARE(options.mode, mode);
    // An absent simulator becomes a null QString, which QCOMPARE finds equal to the "" of the
    // table.
    QCOMPARE(options.simulator ? startup::simulatorName(*options.simulator) : QString(), simulator);
    // The first argument stays the start option, whatever it says.
    QCOMPARE(options.startOption, arguments.value(1));
}

QTEST_GUILESS_MAIN(tst_StartOptions)
#include "tst_startoptions.moc"
