#include "system.h"

#include "environmentguard.h"

#include <QtTest>

// The system the build was made for, on files that a test can make anywhere: whether a file or a
// folder is there, and the Windows path that a local path is written as.
class tst_System : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exists_data();
    void exists();
    void windowsPathOutsideThePrefix();
    void filesExistInOneGo_data();
    void filesExistInOneGo();

private:
    QTemporaryDir m_dir;
};

void tst_System::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Flight Simulator/Ångström")));
    QFile file(m_dir.filePath(QStringLiteral("Flight Simulator/exe.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void tst_System::exists_data()
{
    QTest::addColumn<QString>("path"); // below the temporary folder; "<empty>": an empty path
    QTest::addColumn<bool>("file");
    QTest::addColumn<bool>("folder");

    QTest::newRow("file") << "Flight Simulator/exe.xml" << true << false;
    QTest::newRow("folder") << "Flight Simulator" << false << true;
    QTest::newRow("folder with a separator at the end") << "Flight Simulator/" << false << true;
    QTest::newRow("non-ASCII folder") << "Flight Simulator/Ångström" << false << true;
    QTest::newRow("missing") << "Flight Simulator/dll.xml" << false << false;
    QTest::newRow("below a file") << "Flight Simulator/exe.xml/x" << false << false;
    QTest::newRow("empty") << "<empty>" << false << false;
}

void tst_System::exists()
{
    QFETCH(QString, path);
    QFETCH(bool, file);
    QFETCH(bool, folder);

    const QString local = path == QLatin1String("<empty>")
        ? QString()
        : QDir::toNativeSeparators(m_dir.path() + u'/' + path);
    const auto system = platform::createSystem();
    QCOMPARE(system->fileExists(local), file);
    QCOMPARE(system->folderExists(local), folder);
}

// The tests run without a Wine prefix: a path is written as Windows names it, which on Windows
// is the path itself and elsewhere the path on Wine's Z: drive.
void tst_System::windowsPathOutsideThePrefix()
{
    const QString local
        = QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("Flight Simulator/exe.xml")));
    const auto system = platform::createSystem();
#ifdef Q_OS_WIN
    const QString expected = local;
#else
    const QString expected = QStringLiteral("Z:") + QString(local).replace(u'/', u'\\');
#endif
    QCOMPARE(system->windowsPath(local), expected);
}

// Many files looked up at once are found as each one alone is: through the prefix's Z: drive
// under Wine, on the disk itself on Windows. Each row is one batch.
void tst_System::filesExistInOneGo_data()
{
    QTest::addColumn<QStringList>("paths"); // below the temporary folder
    QTest::addColumn<QString>("found"); // per path: F for a file, - for none

    QTest::newRow("one folder") << QStringList { "Flight Simulator/exe.xml",
        "Flight Simulator/dll.xml", "Flight Simulator/EXE.XML", "Flight Simulator/Ångström",
        "Flight Simulator/exe.xml" }
                                << "F-F-F";
    QTest::newRow("folders and what lies below a file") << QStringList { "Flight Simulator",
        "Flight Simulator/", "Flight Simulator/exe.xml/x", "Missing/exe.xml",
        "flight simulator/ÅNGSTRÖM/../exe.xml" } << "----F";
}

void tst_System::filesExistInOneGo()
{
    QFETCH(QStringList, paths);
    QFETCH(QString, found);

#ifndef Q_OS_WIN
    // Wine's own drive for the root folder.
    const EnvironmentGuard guard { "WINEPREFIX" };
    const QString prefix = m_dir.filePath(QStringLiteral("prefix"));
    QVERIFY(QDir().mkpath(prefix + QStringLiteral("/dosdevices")));
    QFile::link(QStringLiteral("/"), prefix + QStringLiteral("/dosdevices/z:"));
    qputenv("WINEPREFIX", QFile::encodeName(prefix));
#endif
    const auto system = platform::createSystem();
    QStringList windowsPaths;
    QString alone;
    for (const QString &path : paths) {
        windowsPaths << system->windowsPath(QDir::toNativeSeparators(m_dir.filePath(path)));
        alone += system->fileExists(system->localPath(windowsPaths.last())) ? u'F' : u'-';
    }
    QCOMPARE(alone, found);
    QString together;
    for (const bool file : system->filesExist(windowsPaths, nullptr))
        together += file ? u'F' : u'-';
    QCOMPARE(together, found);
    const std::atomic<bool> stopped { true };
    QVERIFY(system->filesExist(windowsPaths, &stopped).empty());
}

QTEST_GUILESS_MAIN(tst_System)
#include "tst_system.moc"
