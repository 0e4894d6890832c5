/*
 * Checks a start without a display at two levels. One test calls missingDisplayMessage() inside
 * this process with a chosen environment and argument list and looks at the text it returns. The
 * other starts the built program as a child process and judges its exit status, exit code and
 * standard error. Both first clear the names in displayVariables, so the desktop that runs the
 * tests cannot change the outcome.
 */
#include "application.h"

#include <QProcess>
#include <QtTest>

// Start of the program on a system that cannot show its window.
class tst_Main : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot with the _data suffix first and then the plain one once per row, so
    // the two names of a pair must change together.
    void missingDisplay_data();
    void missingDisplay();
    void programWithoutDisplay_data();
    void programWithoutDisplay();
};

namespace {

const char *const displayVariables[] = { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" };

// Sets the variables for as long as the object lives and puts the old values back.
class Environment
{
public:
    // A listed variable that values lacks ends up unset, not inherited. Names outside
    // displayVariables are ignored, since the loop never looks them up.
    explicit Environment(const QHash<QByteArray, QByteArray> &values)
    {
        for (const char *name : displayVariables) {
            // Tells a variable that was set but empty from one that was unset; only the first is
            // saved and later put back.
            if (qEnvironmentVariableIsSet(name))
                m_saved.insert(name, qgetenv(name));
            qunsetenv(name);
            if (values.contains(name))
                qputenv(name, values.value(name));
        }
    }
    ~Environment()
    {
        for (const char *name : displayVariables) {
            // Unsetting first removes a variable that the test introduced and that has no saved
            // value.
            qunsetenv(name);
            if (m_saved.contains(name))
                qputenv(name, m_saved.value(name));
        }
    }

private:
    QHash<QByteArray, QByteArray> m_saved;
};

} // namespace

void tst_Main::missingDisplay_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<bool>("missing");

    const QByteArrayList none;
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << none << true;
    QTest::newRow("DISPLAY") << QByteArray(":0") << QByteArray() << QByteArray() << none << false;
    QTest::newRow("WAYLAND_DISPLAY")
        << QByteArray() << QByteArray("wayland-0") << QByteArray() << none << false;
    QTest::newRow("QT_QPA_PLATFORM")
        << QByteArray() << QByteArray() << QByteArray("offscreen") << none << false;
    QTest::newRow("-platform argument") << QByteArray() << QByteArray() << QByteArray()
                                        << QByteArrayList { "-platform", "offscreen" } << false;
    QTest::newRow("-d alone") << QByteArray() << QByteArray() << QByteArray()
                              << QByteArrayList { "-d" } << true;
}

void tst_Main::missingDisplay()
{
#if !defined(Q_OS_UNIX) || defined(Q_OS_DARWIN)
    QSKIP("Only X11 and Wayland systems start without a display.");
#else
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, platform);
    QFETCH(QByteArrayList, arguments);
    QFETCH(bool, missing);

    QHash<QByteArray, QByteArray> values;
    // An empty column means unset: the name stays out of values, so the variable is not set to an
    // empty string.
    if (!display.isEmpty())
        values.insert("DISPLAY", display);
    if (!wayland.isEmpty())
        values.insert("WAYLAND_DISPLAY", wayland);
    if (!platform.isEmpty())
        values.insert("QT_QPA_PLATFORM", platform);
    // Needs a name: a temporary would restore the old variables before missingDisplayMessage()
    // runs.
    const Environment environment(values);

    // Owns the characters that argv points at, so it must be complete before the loop takes the
    // pointers. The "-platform" row gives three arguments, program name included.
    QByteArrayList storage { "trelvane" };
    storage << arguments;
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    const QString message = missingDisplayMessage(int(argv.size()), argv.data());
    QCOMPARE(!message.isEmpty(), missing);
    if (missing)
        QVERIFY2(
            message.contains(QStringLiteral("needs a graphical display")), qPrintable(message));
#endif
}

void tst_Main::programWithoutDisplay_data()
{
    QTest::addColumn<QString>("display"); // empty: unset
    QTest::addColumn<QString>("said");

    QTest::newRow("no display set") << QString() << "needs a graphical display";
    // A display that nobody serves: Qt's own fatal error, without the abort.
    QTest::newRow("display that cannot be reached") << ":64999"
                                                    << "FSX Trelvane cannot open its window.";
}

void tst_Main::programWithoutDisplay()
{
#if !defined(Q_OS_UNIX) || defined(Q_OS_DARWIN)
    QSKIP("Only X11 and Wayland systems start without a display.");
#else
    QFETCH(QString, display);
    QFETCH(QString, said);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : displayVariables)
        environment.remove(QString::fromLatin1(name));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    // The launch file must not be touched: point the registry at nowhere.
    environment.insert(QStringLiteral("WINEPREFIX"), QStringLiteral("/nonexistent-prefix"));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TRELVANE_PROGRAM), {});
    // Also false if the program never started, so a wrong path and a run beyond 30 seconds both
    // stop here.
    QVERIFY2(program.waitForFinished(30000), qPrintable(program.errorString()));
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    // Comes before the exit code, which means something only after a normal exit.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit); // no abort, no core dump
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(errors.contains(said), qPrintable(errors));
#endif
}

// Creates a QCoreApplication, which needs no display of its own.
QTEST_GUILESS_MAIN(tst_Main)
#include "tst_main.moc"
