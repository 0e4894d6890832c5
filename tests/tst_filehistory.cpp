/*
 * Exercises the store that keeps the old bytes of a launch file before a save overwrites them,
 * first directly through keepBeforeReplacing and then through LaunchFile::save. Each test that
 * writes files works in its own temporary folder, with the history root as a sibling of the launch
 * file. Where version names matter a stepping clock is set, because the names carry the time of
 * keeping. The launch file has to hold its old content when keepBeforeReplacing runs, as that
 * content is what ends up in the history. The failure tests put a plain file where a folder is
 * needed and check that nothing is overwritten.
 */
#include "addonstructure.h"
#include "filebytes.h"
#include "filehistory.h"
#include "launchfile.h"
#include "treedump.h"

#include <QtTest>

#include <cerrno>

namespace {

// A clock that starts at a fixed local time and moves on by the given seconds at each reading.
std::function<QDateTime()> steppingClock(int secondsPerReading)
{
    // The time lives behind a shared pointer because std::function copies its callable: every copy
    // then advances one common clock, and the lambda can change the time without being mutable.
    // With a step of 10 the readings are 14:02:33, 14:02:43 and 14:02:53.
    auto next = std::make_shared<QDateTime>(QDate(2024, 5, 1), QTime(14, 2, 33));
    return [next, secondsPerReading] {
        const QDateTime now = *next;
        *next = next->addSecs(secondsPerReading);
        return now;
    };
}

QStringList fileNames(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

} // namespace

// The versions of a launch file that saving replaces.
class tst_FileHistory : public QObject
{
    Q_OBJECT

private slots:
    void keep_data();
    void keep();
    void newestTwentyDistinct();
    void sameSecond();
    void folderPerFile();
    void folderCannotBeMade();
    void errorsNameTheSystemsReason_data();
    void errorsNameTheSystemsReason();
    void standardRootIsTheProgramsOwn();
    void saveKeepsReplacedBytes();
    void failedHistoryStopsTheSave();
};

void tst_FileHistory::keep_data()
{
    QTest::addColumn<QByteArrayList>("contents"); // the file before each save; empty: no file
    QTest::addColumn<QByteArray>("replacement"); // what every save writes
    QTest::addColumn<QStringList>("names"); // kept versions, newest first
    QTest::addColumn<QByteArrayList>("kept");

    QTest::newRow("a new version")
        << QByteArrayList { "A" } << QByteArray("N") << QStringList { "2024-05-01_14-02-33.xml" }
        << QByteArrayList { "A" };
    QTest::newRow("no file yet") << QByteArrayList { QByteArray() } << QByteArray("N")
                                 << QStringList() << QByteArrayList();
    // Unlike the null array of the row before, QByteArray("") is empty but not null, so keep()
    // does write a file, of zero bytes. Both cases leave no version behind.
    QTest::newRow("an empty file") << QByteArrayList { QByteArray("") } << QByteArray("N")
                                   << QStringList() << QByteArrayList();
    // The file already holds the bytes about to be written, so nothing would be lost and no
    // version is kept.
    QTest::newRow("a save that changes nothing")
        << QByteArrayList { "N" } << QByteArray("N") << QStringList() << QByteArrayList();
    // A is kept at the first clock reading, second 33, and B ten seconds later at 43; versions are
    // listed newest first, hence B before A.
    QTest::newRow("two versions") << QByteArrayList { "A", "B" } << QByteArray("N")
                                  << QStringList { "2024-05-01_14-02-43.xml",
                                         "2024-05-01_14-02-33.xml" }
                                  << QByteArrayList { "B", "A" };
    // A version seen again moves to its newest date instead of being kept twice.
    QTest::newRow("a repeated version")
        << QByteArrayList { "A", "B", "A" } << QByteArray("N")
        << QStringList { "2024-05-01_14-02-53.xml", "2024-05-01_14-02-43.xml" }
        << QByteArrayList { "A", "B" };
}

void tst_FileHistory::keep()
{
    QFETCH(QByteArrayList, contents);
    QFETCH(QByteArray, replacement);
    QFETCH(QStringList, names);
    QFETCH(QByteArrayList, kept);

    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    FileHistory history(dir.filePath(QStringLiteral("history")));
    history.setClock(steppingClock(10));
    for (const QByteArray &content : contents) {
        // Removing the file first makes a null content mean that no file is there, even when an
        // earlier round wrote one.
        QFile::remove(launchPath);
        if (!content.isNull())
            writeBytes(launchPath, content);
        QString error;
        QVERIFY2(history.keepBeforeReplacing(launchPath, replacement, &error), qPrintable(error));
    }
    const QStringList versions = history.versions(launchPath);
    QCOMPARE(fileNames(versions), names);
    QByteArrayList bytes;
    for (const QString &version : versions)
        bytes << readBytes(version);
    QCOMPARE(bytes, kept);
    if (!versions.isEmpty()) {
        // The folder says which file it belongs to.
        QCOMPARE(readBytes(QFileInfo(versions.first()).dir().filePath(QStringLiteral("path.txt"))),
            QDir::toNativeSeparators(launchPath).toUtf8() + '\n');
    }
}

void tst_FileHistory::newestTwentyDistinct()
{
    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    FileHistory history(dir.filePath(QStringLiteral("history")));
    history.setClock(steppingClock(60));
    QCOMPARE(FileHistory::DefaultLimit, 20);
    for (int n = 1; n <= 21; ++n) {
        writeBytes(launchPath, "version " + QByteArray::number(n));
        QString error;
        QVERIFY2(history.keepBeforeReplacing(launchPath, "new", &error), qPrintable(error));
        // The count grows with each save up to 20 and then stays there: 20 after the 20th save and
        // still 20 after the 21st.
        QCOMPARE(history.versions(launchPath).size(), qMin(n, 20));
    }
    // The 21st pushed out the first.
    const QStringList versions = history.versions(launchPath);
    QCOMPARE(readBytes(versions.first()), QByteArray("version 21"));
    // The 21st reading comes 20 steps of 60 seconds after 14:02:33, which is 14:22:33.
    QCOMPARE(QFileInfo(versions.first()).fileName(), QStringLiteral("2024-05-01_14-22-33.xml"));
    QCOMPARE(readBytes(versions.last()), QByteArray("version 2"));
    QCOMPARE(QDir(history.folderFor(launchPath)).entryList(QDir::Files).size(), 21); // + path.txt
}

void tst_FileHistory::sameSecond()
{
    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    FileHistory history(dir.filePath(QStringLiteral("history")));
    // A step of 0 gives all three versions the same second, so the time alone cannot keep their
    // names apart.
    history.setClock(steppingClock(0));
    for (const char *content : { "first", "second", "third" }) {
        writeBytes(launchPath, content);
        QVERIFY(history.keepBeforeReplacing(launchPath, "new", nullptr));
    }
    const QStringList versions = history.versions(launchPath);
    // The first version of a second has the plain name and later ones get _02 and _03. As "_"
    // sorts after ".", descending name order is still newest first.
    QCOMPARE(fileNames(versions),
        QStringList({ "2024-05-01_14-02-33_03.xml", "2024-05-01_14-02-33_02.xml",
            "2024-05-01_14-02-33.xml" }));
    QCOMPARE(readBytes(versions.first()), QByteArray("third"));
}

void tst_FileHistory::folderPerFile()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("other")));
    const FileHistory history(dir.filePath(QStringLiteral("history")));
    const QString exe = dir.filePath(QStringLiteral("exe.xml"));
    const QString dll = dir.filePath(QStringLiteral("dll.xml"));
    const QString otherExe = dir.filePath(QStringLiteral("other/exe.xml"));
    QVERIFY(history.folderFor(exe) != history.folderFor(dll));
    QVERIFY(history.folderFor(exe) != history.folderFor(otherExe));
    // Two spellings of one path must lead to one folder, or the versions of a file would be split
    // between two histories.
    QCOMPARE(history.folderFor(exe), history.folderFor(dir.filePath(QStringLiteral("./exe.xml"))));
    QVERIFY(QFileInfo(history.folderFor(exe)).fileName().startsWith(QLatin1String("exe.xml-")));
    QCOMPARE(QFileInfo(history.folderFor(exe)).path(), dir.filePath(QStringLiteral("history")));
}

void tst_FileHistory::folderCannotBeMade()
{
    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    writeBytes(launchPath, "A");
    // A file where the history root should be.
    const QString root = dir.filePath(QStringLiteral("history"));
    // A plain file in the way makes creating the folder fail whatever rights the user running the
    // test has, which a read-only folder would not do for an administrator.
    writeBytes(root, "not a folder");
    FileHistory history(root);
    QString error;
    QVERIFY(!history.keepBeforeReplacing(launchPath, "N", &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(launchPath)), qPrintable(error));
    // The launch file must come through the failed attempt untouched.
    QCOMPARE(readBytes(launchPath), QByteArray("A"));
}

void tst_FileHistory::errorsNameTheSystemsReason_data()
{
    QTest::addColumn<QString>("inTheWay"); // a file where a folder of the history goes

    QTest::newRow("the history root") << "root";
    QTest::newRow("the file's own folder") << "folder";
}

// What stops the history is named as the system names it, after the path.
void tst_FileHistory::errorsNameTheSystemsReason()
{
    QFETCH(QString, inTheWay);

    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    writeBytes(launchPath, "A");
    const QString root = dir.filePath(QStringLiteral("history"));
    FileHistory history(root);
    if (inTheWay == QLatin1String("root")) {
        writeBytes(root, "not a folder");
    } else {
        QVERIFY(QDir().mkpath(root));
        // folderFor works out the path without the folder being there, so the test can occupy
        // exactly the name the history will want.
        writeBytes(history.folderFor(launchPath), "not a folder");
    }
    QString error;
    QVERIFY(!history.keepBeforeReplacing(launchPath, "N", &error));
#ifdef Q_OS_WIN
    // The expected text is taken from the system by error number, not written out, so the
    // comparison holds in whatever language the system reports errors.
    const QString reason = qt_error_string(267); // ERROR_DIRECTORY
#else
    const QString reason = qt_error_string(ENOTDIR);
#endif
    QVERIFY2(error.endsWith(QStringLiteral(": ") + reason), qPrintable(error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(history.folderFor(launchPath))),
        qPrintable(error));
}

void tst_FileHistory::standardRootIsTheProgramsOwn()
{
    const QString root = FileHistory::standardRoot();
    QCOMPARE(QFileInfo(root).fileName(), QStringLiteral("history"));
    QCOMPARE(QFileInfo(root).path(),
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    QVERIFY(!FileHistory().isEnabled());
}

void tst_FileHistory::saveKeepsReplacedBytes()
{
    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    // The CR LF line ends and the blank line at the end let the byte comparison below show whether
    // the raw file was kept or a rewritten form of it.
    const QByteArray original = "<SimBase.Document Type=\"Launch\" version=\"1,0\">\r\n"
                                "  <Descr>Original</Descr>\r\n"
                                "</SimBase.Document>\r\n\r\n";
    writeBytes(launchPath, original);
    LaunchFile file(launchPath);
    file.setHistory(FileHistory(dir.filePath(QStringLiteral("history"))));
    AddonStructure structure;
    QCOMPARE(file.load(structure).outcome, LoadReport::Outcome::Loaded);
    structure.setValue(nodeAt(structure, 0), QStringLiteral("Changed once"));
    QString error;
    QVERIFY2(file.save(structure, &error), qPrintable(error));
    // Read between the two saves, because the second save replaces these bytes and the history
    // must then hold exactly them.
    const QByteArray once = readBytes(launchPath);
    structure.setValue(nodeAt(structure, 0), QStringLiteral("Changed twice"));
    QVERIFY2(file.save(structure, &error), qPrintable(error));

    QStringList versions = file.history().versions(launchPath);
    // Two saves replaced two different contents: the original, and the result of the first save.
    // The newer one is at index 0.
    QCOMPARE(versions.size(), 2);
    QCOMPARE(readBytes(versions.at(0)), once);
    QCOMPARE(readBytes(versions.at(1)), original);
    // The backup stays the file as it was read.
    QCOMPARE(readBytes(file.backupPath()), original);
}

void tst_FileHistory::failedHistoryStopsTheSave()
{
    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    writeBytes(launchPath, "<SimBase.Document Type=\"Launch\" version=\"1,0\"/>");
    const QString root = dir.filePath(QStringLiteral("history"));
    writeBytes(root, "not a folder");
    LaunchFile file(launchPath);
    file.setHistory(FileHistory(root));
    AddonStructure structure;
    // The structure is built, not loaded, so the save is the first operation on the file; it still
    // finds existing bytes that the history would have to keep.
    structure.buildDefaultStructure(QStringLiteral("exe.xml"));
    QString error;
    QVERIFY(!file.save(structure, &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(launchPath)), qPrintable(error));
    // What could not be kept is not replaced.
    QCOMPARE(
        readBytes(launchPath), QByteArray("<SimBase.Document Type=\"Launch\" version=\"1,0\"/>"));
}

// Nothing here needs a window, so a QCoreApplication, which this macro creates, is enough.
QTEST_GUILESS_MAIN(tst_FileHistory)
#include "tst_filehistory.moc"
