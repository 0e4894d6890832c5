/*
 * Checks how the bytes of a launch file are kept before a save replaces them, how the save then
 * records what it wrote, and how both are listed afterwards. The tests drive keepBeforeReplacing
 * and recordWritten either directly or through LaunchFile::save, and read the results back through
 * versions, lastWritten and keptVersions. Within one save the order is fixed: the old bytes are
 * kept first, the new file goes into place, and the record comes last, so a failure before the
 * replacement stops the save while a later one becomes a notice. Tests that touch files each work
 * in their own QTemporaryDir and share no state. Where names, times or order matter, a scripted
 * clock usually stands in for the real one.
 */
#include "addonentries.h"
#include "addonstructure.h"
#include "bytesdigest.h"
#include "filebytes.h"
#include "filehistory.h"
#include "keptbefore.h"
#include "keptversions.h"
#include "launchfile.h"
#include "launchfilereader.h"
#include "launchfilewriter.h"
#include "safefile.h"
#include "treedump.h"

#include <QtTest>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

// A clock that starts at a fixed local time and moves on by the given seconds at each reading.
std::function<QDateTime()> steppingClock(int secondsPerReading)
{
    // The time sits behind a shared pointer because std::function copies its target: every copy of
    // the clock then goes on from the same moment instead of starting over at 14:02:33.
    auto next = std::make_shared<QDateTime>(QDate(2024, 5, 1), QTime(14, 2, 33));
    return [next, secondsPerReading] {
        // The reading is taken before the step, so the first call gives the start time itself.
        // With a step of 10 the readings are 14:02:33, 14:02:43, 14:02:53.
        const QDateTime now = *next;
        *next = next->addSecs(secondsPerReading);
        return now;
    };
}

// Strips the folders and leaves the order alone, so a comparison of the names also checks the
// order of the versions.
QStringList fileNames(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

// Works on its own copy of the list, so the caller's oldest-first list stays usable for further
// slices.
QStringList newestFirst(QStringList paths)
{
    std::reverse(paths.begin(), paths.end());
    return paths;
}

} // namespace

// The versions of a launch file that saving replaces.
class tst_FileHistory : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests. A slot whose name ends in _data is no test: it
    // fills the table for the slot of the same name, which then runs once for each row and fetches
    // the columns by name.
    void keep_data();
    void keep();
    void newestTwentyDistinct();
    void sameSecond();
    void folderPerFile();
    void folderCannotBeMade();
    void errorsNameTheSystemsReason_data();
    void errorsNameTheSystemsReason();
    void prunesOnlyTheListed();
    void listThatIsNotWholeCountsAsNone_data();
    void listThatIsNotWholeCountsAsNone();
    void recordNamesTheListByItsFirstLine_data();
    void recordNamesTheListByItsFirstLine();
    void recordsWhatWasSaved_data();
    void recordsWhatWasSaved();
    void keptVersionsOfEveryKind();
    void versionSizeLimit_data();
    void versionSizeLimit();
    void recordCopiesTheFileJustWritten_data();
    void recordCopiesTheFileJustWritten();
    void standardRootIsTheProgramsOwn();
    void saveKeepsReplacedBytes();
    void savedListedBeforeWhatItReplaced();
    void savedListedBeforeTheBackupOfTheSameSecond();
    void failedHistoryStopsTheSave();
    void failureAfterTheSaveIsTold_data();
    void failureAfterTheSaveIsTold();
};

void tst_FileHistory::keep_data()
{
    // A null QByteArray means that no file exists and an empty one that the file has no bytes. The
    // two are separate rows, though both are expected to leave nothing in the history.
    QTest::addColumn<QByteArrayList>("contents"); // the file before each save; empty: no file
    QTest::addColumn<QByteArray>("replacement"); // what every save writes
    QTest::addColumn<QStringList>("names"); // kept versions, newest first
    QTest::addColumn<QByteArrayList>("kept");

    // The expected names follow from the ten-second clock in keep(): one kept version takes the
    // first reading, 14-02-33.
    QTest::newRow("a new version")
        << QByteArrayList { "A" } << QByteArray("N") << QStringList { "2024-05-01_14-02-33.xml" }
        << QByteArrayList { "A" };
    QTest::newRow("no file yet") << QByteArrayList { QByteArray() } << QByteArray("N")
                                 << QStringList() << QByteArrayList();
    QTest::newRow("an empty file") << QByteArrayList { QByteArray("") } << QByteArray("N")
                                   << QStringList() << QByteArrayList();
    // The bytes on disk equal the bytes about to be written, so nothing would be lost and no
    // version is expected.
    QTest::newRow("a save that changes nothing")
        << QByteArrayList { "N" } << QByteArray("N") << QStringList() << QByteArrayList();
    // A is kept at the first reading, 14:02:33, and B at the second, 14:02:43; the expected lists
    // put B first because they run from newest to oldest.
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

// Plays a series of saves. Before each one the launch file is set to the row's next content and
// keepBeforeReplacing is told what would replace it. The replacement itself is never written, so
// the versions that appear come from the contents column alone.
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
        // The file of the round before must go first, or a row whose content is null would still
        // find it there.
        QFile::remove(launchPath);
        if (!content.isNull())
            writeBytes(launchPath, content);
        QString error;
        QVERIFY2(keepBeforeReplacing(history, launchPath, replacement, &error), qPrintable(error));
    }
    // The listing is checked twice, by name and by bytes, since a right name over the wrong
    // content would otherwise pass.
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

// Makes one distinct version more than the limit allows. The history must grow by one each time up
// to twenty and then stay there, dropping the oldest.
void tst_FileHistory::newestTwentyDistinct()
{
    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    FileHistory history(dir.filePath(QStringLiteral("history")));
    history.setClock(steppingClock(60));
    // The counts and names below are worked out for a limit of 20, so a changed default is
    // reported here first.
    QCOMPARE(FileHistory::DefaultLimit, 20);
    for (int n = 1; n <= 21; ++n) {
        writeBytes(launchPath, "version " + QByteArray::number(n));
        QString error;
        QVERIFY2(keepBeforeReplacing(history, launchPath, "new", &error), qPrintable(error));
        // For n from 1 to 20 the size is n; at n = 21 it stays 20.
        QCOMPARE(history.versions(launchPath).size(), qMin(n, 20));
    }
    // The 21st pushed out the first.
    const QStringList versions = history.versions(launchPath);
    // With a clock of one minute per reading, version 21 is stamped 20 minutes after the start,
    // 14:22:33. That also shows that the clock is read once for each version kept.
    QCOMPARE(readBytes(versions.first()), QByteArray("version 21"));
    QCOMPARE(QFileInfo(versions.first()).fileName(), QStringLiteral("2024-05-01_14-22-33.xml"));
    QCOMPARE(readBytes(versions.last()), QByteArray("version 2"));
    // + path.txt and versions.txt
    QCOMPARE(QDir(history.folderFor(launchPath)).entryList(QDir::Files).size(), 22);
}

// The clock stands still, so all three versions want the same name. The first gets the plain one
// and the later ones get _02 and _03; none may overwrite another.
void tst_FileHistory::sameSecond()
{
    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    FileHistory history(dir.filePath(QStringLiteral("history")));
    history.setClock(steppingClock(0));
    for (const char *content : { "first", "second", "third" }) {
        writeBytes(launchPath, content);
        // The null error pointer is deliberate here: callers that do not want the message may
        // leave it out.
        QVERIFY(keepBeforeReplacing(history, launchPath, "new", nullptr));
    }
    const QStringList versions = history.versions(launchPath);
    // The suffix carries the order within a second, so the highest number is listed first.
    QCOMPARE(fileNames(versions),
        QStringList({ "2024-05-01_14-02-33_03.xml", "2024-05-01_14-02-33_02.xml",
            "2024-05-01_14-02-33.xml" }));
    QCOMPARE(readBytes(versions.first()), QByteArray("third"));
}

// Two launch files may share a name in different folders, so the history folder has to depend on
// the whole path and not only on the name. A path spelled with "./" still means the same file and
// must lead to the same folder.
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
    QCOMPARE(history.folderFor(exe), history.folderFor(dir.filePath(QStringLiteral("./exe.xml"))));
    // The readable file name at the front lets a person find the folder; what follows the dash is
    // left open by this test.
    QVERIFY(QFileInfo(history.folderFor(exe)).fileName().startsWith(QLatin1String("exe.xml-")));
    QCOMPARE(QFileInfo(history.folderFor(exe)).path(), dir.filePath(QStringLiteral("history")));
}

// A plain file occupies the path of the history root, so no folder can be made there. Keeping must
// then return false with a message that names the launch file, and leave that file as it was.
void tst_FileHistory::folderCannotBeMade()
{
    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    writeBytes(launchPath, "A");
    // A file where the history root should be.
    const QString root = dir.filePath(QStringLiteral("history"));
    writeBytes(root, "not a folder");
    FileHistory history(root);
    QString error;
    QVERIFY(!keepBeforeReplacing(history, launchPath, "N", &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(launchPath)), qPrintable(error));
    QCOMPARE(readBytes(launchPath), QByteArray("A"));
}

void tst_FileHistory::errorsNameTheSystemsReason_data()
{
    // Each row blocks one level of the path data/history/<folder of the file>. The second column
    // says which level the message must name, which differs from the first for the link.
    QTest::addColumn<QString>("inTheWay"); // what stands where a folder of the history goes
    QTest::addColumn<QString>("named"); // the folder the message names: root, folder or data

    QTest::newRow("a file at the history root") << "root"
                                                << "root";
    QTest::newRow("a file at the file's own folder") << "folder"
                                                     << "folder";
    QTest::newRow("a file in place of the data folder") << "data"
                                                        << "data";
#ifndef Q_OS_WIN
    // The link leads to a real folder, so the system itself would follow it without an error. The
    // refusal is the history's own, and so is its wording.
    QTest::newRow("a link at the history root") << "link"
                                                << "root";
#endif
}

// What stops the history is named as the system names it, after the folder it stopped at.
void tst_FileHistory::errorsNameTheSystemsReason()
{
    QFETCH(QString, inTheWay);
    QFETCH(QString, named);

    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    writeBytes(launchPath, "A");
    // The root lies one level down inside a data folder, unlike in the other tests, so that the
    // parent of the root can be blocked as well.
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString root = QDir(data).filePath(QStringLiteral("history"));
    FileHistory history(root);
    if (inTheWay == QLatin1String("root")) {
        QVERIFY(QDir().mkpath(data));
        writeBytes(root, "not a folder");
    } else if (inTheWay == QLatin1String("folder")) {
        // The root must exist before a file can be put where the launch file's own folder would
        // go.
        QVERIFY(QDir().mkpath(root));
        writeBytes(history.folderFor(launchPath), "not a folder");
    } else if (inTheWay == QLatin1String("data")) {
        writeBytes(data, "not a folder");
    } else {
        // The link needs its parent folder, and its target is made as a real folder so that the
        // only thing wrong with the root is that it is a link.
        QVERIFY(QDir().mkpath(data));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), root));
    }
    QString error;
    QVERIFY(!keepBeforeReplacing(history, launchPath, "N", &error));
#ifdef Q_OS_WIN
    QString reason = qt_error_string(267); // ERROR_DIRECTORY
#else
    // A file standing where a folder is needed gives "not a directory" here. The text comes from
    // qt_error_string, as it depends on the system and its language.
    QString reason = qt_error_string(ENOTDIR);
#endif
    if (inTheWay == QLatin1String("link"))
        reason = QStringLiteral("it is a link");
    // Turns the row's word into the path the message should hold. In the "data" row the blocked
    // folder is the parent of the root, so the message must name that and not the deeper folder
    // that was wanted.
    const QString folder = named == QLatin1String("root") ? root
        : named == QLatin1String("data")                  ? data
                                                          : history.folderFor(launchPath);
    // The whole message is compared, not just parts of it, so the launch file, the folder and the
    // reason must each stand in their place.
    QCOMPARE(error,
        QStringLiteral("Could not keep the earlier version of %1 in %2: %3")
            .arg(QDir::toNativeSeparators(launchPath), QDir::toNativeSeparators(folder), reason));
    // Whatever the obstacle, the launch file must still hold its old bytes.
    QCOMPARE(readBytes(launchPath), QByteArray("A"));
}

// Starts from a folder full of versions but without versions.txt. The history must then be read
// from the file names, and pruning may remove only what the limit pushes out of that reading, not
// every surplus file in the folder.
void tst_FileHistory::prunesOnlyTheListed()
{
    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    FileHistory history(dir.filePath(QStringLiteral("history")));
    const QString folder = history.folderFor(launchPath);
    // No save has run yet, so the test makes the folder itself.
    QVERIFY(QDir().mkpath(folder));
    // Thirty versions of an earlier program, which kept no list: one a day in May 2024.
    QStringList earlier;
    for (int day = 1; day <= 30; ++day) {
        earlier << QDir(folder).filePath(
            QStringLiteral("2024-05-%1_10-00-00.xml").arg(day, 2, 10, QLatin1Char('0')));
        writeBytes(earlier.last(), "day " + QByteArray::number(day));
    }
    // Names that are no version of this file are none of its history.
    writeBytes(QDir(folder).filePath(QStringLiteral("2024-06-01_10-00-00.bak")), "other");
    writeBytes(QDir(folder).filePath(QStringLiteral("notes.xml")), "other");
    // Without a list, the twenty newest names count. Index 10 is day 11, so days 11 to 30 are
    // expected, and the .bak file and notes.xml are left out.
    QCOMPARE(history.versions(launchPath), newestFirst(earlier.mid(10)));

    // The clock gives 1 May 2024, 14:02:33, which is earlier than nearly all the names already
    // there. The new version must still come first, so once a list exists its order decides and
    // not the dates in the names.
    history.setClock(steppingClock(1));
    writeBytes(launchPath, "now");
    QString error;
    QVERIFY2(keepBeforeReplacing(history, launchPath, "N", &error), qPrintable(error));
    const QStringList versions = history.versions(launchPath);
    QCOMPARE(versions.size(), 20);
    QCOMPARE(readBytes(versions.first()), QByteArray("now"));
    // One place of the twenty went to the new version, which leaves nineteen: index 11 onwards,
    // days 12 to 30.
    QCOMPARE(versions.mid(1), newestFirst(earlier.mid(11)));
    // The oldest of the twenty went; the ten before them were never looked at and stay.
    QVERIFY(!QFileInfo::exists(earlier.at(10)));
    for (int day = 0; day < 10; ++day)
        QVERIFY(QFileInfo::exists(earlier.at(day)));
    // From now on the list is the history: a version put there by hand is not in it.
    writeBytes(QDir(folder).filePath(QStringLiteral("2030-01-01_00-00-00.xml")), "by hand");
    // Had the folder been searched again, the name from 2030 would now lead the result.
    QCOMPARE(history.versions(launchPath), versions);
}

// Each row leaves versions.txt, or the record beside it, in some state after four saves and says
// whether the list still counts. A list without a digest line is accepted, since an earlier
// program wrote it so; a list that contradicts its digest line is not.
void tst_FileHistory::listThatIsNotWholeCountsAsNone_data()
{
    QTest::addColumn<QString>("tampering"); // what happens to the list after the last save
    QTest::addColumn<bool>("recorded"); // whether a save's record followed the last version
    QTest::addColumn<bool>("trusted");

    QTest::newRow("as written") << "" << false << true;
    QTest::newRow("as written and recorded") << "" << true << true;
    QTest::newRow("an earlier program's, without its digest") << "earlier" << false << true;
    QTest::newRow("recorded by an earlier program") << "earlier record" << true << true;
    // A save writes the list over in place, unsynced: after a power cut it may be any of these.
    QTest::newRow("cut short") << "cut" << false << false;
    QTest::newRow("cut after its first line") << "first line" << false << false;
    QTest::newRow("the names of the list before") << "older names" << false << false;
    QTest::newRow("the list before's tail after the names") << "older tail" << false << false;
    QTest::newRow("zeros after the names") << "zeros" << false << false;
    // This list is whole and agrees with its own digest line. Only the record, which names the
    // first line of a newer list, can show that it is out of date, so the row needs a record to
    // have been written.
    QTest::newRow("the list before, which the record does not name")
        << "older list" << true << false;
}

// Builds a good list, damages it, and then tells from the result which source was used: the list
// alone gives the four kept versions, while a search of the folder also finds a file added by
// hand.
void tst_FileHistory::listThatIsNotWholeCountsAsNone()
{
    QFETCH(QString, tampering);
    QFETCH(bool, recorded);
    QFETCH(bool, trusted);

    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    FileHistory history(dir.filePath(QStringLiteral("history")));
    history.setClock(steppingClock(60));
    const QString list
        = QDir(history.folderFor(launchPath)).filePath(QStringLiteral("versions.txt"));
    QByteArray listBefore;
    for (int n = 1; n <= 4; ++n) {
        // Read before the save, so after the loop this holds the list as it was after the third
        // save, one version behind the final one.
        listBefore = readBytes(list);
        writeBytes(launchPath, "version " + QByteArray::number(n));
        QString error;
        QVERIFY2(keepBeforeReplacing(history, launchPath, "new", &error), qPrintable(error));
        // The record comes after the version has been kept, as in a real save, so that it names
        // the list that save has just written.
        if (recorded)
            QVERIFY2(history.recordWritten(launchPath, "new", &error), qPrintable(error));
    }
    const QString record
        = QDir(history.folderFor(launchPath)).filePath(QStringLiteral("written.txt"));
    const QStringList kept = history.versions(launchPath);
    QCOMPARE(kept.size(), 4);
    // A version put there by hand is in the history only when the folder is looked at.
    const QString byHand
        = QDir(history.folderFor(launchPath)).filePath(QStringLiteral("2030-01-01_00-00-00.xml"));
    // Written after the last save, so the list cannot contain it.
    writeBytes(byHand, "by hand");

    const QByteArray whole = readBytes(list);
    // Splits the list into its digest line, newline included, and the names below it. The check
    // after it makes sure both parts exist, as the cases below would otherwise change nothing.
    const qsizetype firstLine = whole.indexOf('\n') + 1;
    QVERIFY(firstLine > 0 && firstLine < whole.size());
    if (tampering == "earlier")
        writeBytes(list, whole.mid(firstLine));
    else if (tampering == "cut")
        writeBytes(list, whole.left(whole.size() - 5));
    else if (tampering == "first line")
        writeBytes(list, whole.left(firstLine));
    else if (tampering == "older names")
        writeBytes(list, whole.left(firstLine) + listBefore.mid(listBefore.indexOf('\n') + 1));
    else if (tampering == "older tail")
        writeBytes(list, whole + listBefore.mid(listBefore.lastIndexOf('\n', -2) + 1));
    else if (tampering == "zeros")
        writeBytes(list, whole + QByteArray(100, '\0'));
    else if (tampering == "older list")
        writeBytes(list, listBefore);
    else if (tampering == "earlier record") // its digest and time only
        writeBytes(record, readBytes(record).split('\n').mid(0, 2).join('\n') + '\n');
    // When the list does not count, the file from 2030 has the newest name and leads the result.
    // Five versions are below the limit of twenty, so the four kept ones all follow it.
    QCOMPARE(history.versions(launchPath), trusted ? kept : QStringList { byHand } + kept);
}

// The record's third line repeats the first line of the version list, which ties the two files
// together. The rows cover what happens when that first line is missing, incomplete or far too
// long: the record then names no list, and its third line is empty.
void tst_FileHistory::recordNamesTheListByItsFirstLine_data()
{
    QTest::addColumn<QByteArray>("list"); // versions.txt as the record finds it
    QTest::addColumn<QByteArray>("named"); // the record's third line

    QTest::newRow("a list with its digest line")
        << QByteArray("# XXH3-128 00ff\n2024-05-01_14-02-33.xml\n")
        << QByteArray("# XXH3-128 00ff");
    QTest::newRow("an earlier program's list")
        << QByteArray("2024-05-01_14-02-33.xml\n") << QByteArray();
    // Without a newline the first line cannot be known to be complete, so it must not be taken as
    // the list's name.
    QTest::newRow("a list cut short in its first line")
        << QByteArray("# XXH3-128 00") << QByteArray();
    QTest::newRow("a first line longer than any digest line")
        << QByteArray("# ") + QByteArray(5000, 'x') + "\n2024-05-01_14-02-33.xml\n"
        << QByteArray();
    QTest::newRow("no list") << QByteArray() << QByteArray();
}

// Puts a given versions.txt in place and records a save beside it. An odd list must not make the
// record fail; it may only leave the third line empty.
void tst_FileHistory::recordNamesTheListByItsFirstLine()
{
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, named);

    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    FileHistory history(dir.filePath(QStringLiteral("history")));
    history.setClock(steppingClock(0));
    const QString folder = history.folderFor(launchPath);
    QVERIFY(QDir().mkpath(folder));
    // A null value stands for "no list", so no file is made for that row.
    if (!list.isNull())
        writeBytes(QDir(folder).filePath(QStringLiteral("versions.txt")), list);
    QString error;
    QVERIFY2(history.recordWritten(launchPath, "saved", &error), qPrintable(error));
    // Lines count from zero, so value(2) is the third. It gives an empty array when the line is
    // absent, so a missing line and an empty one pass alike.
    QCOMPARE(readBytes(QDir(folder).filePath(QStringLiteral("written.txt"))).split('\n').value(2),
        named);
    // The record reads back whatever the list held.
    QVERIFY(history.lastWritten(launchPath));
}

// The record counts only while the copy beside it still matches. A copy that was changed, cut,
// zeroed, left from the save before or removed must make lastWritten find nothing.
void tst_FileHistory::recordsWhatWasSaved_data()
{
    QTest::addColumn<QString>("tampering"); // what happens to the record after it is written
    QTest::addColumn<bool>("found");

    QTest::newRow("as written") << "" << true;
    QTest::newRow("the copy changed") << "copy" << false;
    QTest::newRow("the copy gone") << "no copy" << false;
    QTest::newRow("the record cut short") << "record" << false;
    // A digest under another algorithm's name cannot be checked against the copy by this program's
    // own digest, and the record is still expected to be found.
    QTest::newRow("another digest algorithm") << "algorithm" << true;
    // The copy is not synced: after a power cut it may be any of these.
    QTest::newRow("the copy cut short") << "cut" << false;
    // The zeros are as many as the bytes saved, so a check of the size alone would not notice this
    // case.
    QTest::newRow("the copy zero-filled") << "zeros" << false;
    QTest::newRow("the copy of the save before") << "older" << false;
}

// Records two saves in a row, tampers with the record or its copy, and looks at what lastWritten
// makes of it.
void tst_FileHistory::recordsWhatWasSaved()
{
    QFETCH(QString, tampering);
    QFETCH(bool, found);

    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    FileHistory history(dir.filePath(QStringLiteral("history")));
    history.setClock(steppingClock(0));
    // Before the first save there is no record, and that must read as an empty result.
    QVERIFY(!history.lastWritten(launchPath));
    const QByteArray bytes = "<SimBase.Document/>\r\n";
    QString error;
    // The earlier record gives the "older" row a real predecessor, and shows in the other rows
    // that a second record replaces the first.
    QVERIFY2(history.recordWritten(launchPath, "older", &error), qPrintable(error));
    QVERIFY2(history.recordWritten(launchPath, bytes, &error), qPrintable(error));
    const QString folder = history.folderFor(launchPath);
    const QString record = QDir(folder).filePath(QStringLiteral("written.txt"));
    const QString copy = QDir(folder).filePath(QStringLiteral("written.xml"));
    // "record" keeps 20 bytes, which ends inside the first line: "XXH3-128 " takes nine of them
    // and leaves eleven characters of the digest. "algorithm" exchanges only the first line and
    // keeps everything from its newline on.
    if (tampering == QLatin1String("copy"))
        writeBytes(copy, "<other/>");
    else if (tampering == QLatin1String("no copy"))
        QVERIFY(QFile::remove(copy));
    else if (tampering == QLatin1String("record"))
        writeBytes(record, readBytes(record).left(20));
    else if (tampering == QLatin1String("algorithm"))
        writeBytes(record, "Sha1 0123" + readBytes(record).mid(readBytes(record).indexOf('\n')));
    else if (tampering == QLatin1String("cut"))
        writeBytes(copy, bytes.left(bytes.size() / 2));
    else if (tampering == QLatin1String("zeros"))
        writeBytes(copy, QByteArray(bytes.size(), '\0'));
    else if (tampering == QLatin1String("older"))
        writeBytes(copy, "older");

    const std::optional<FileHistory::Written> written = history.lastWritten(launchPath);
    QCOMPARE(bool(written), found);
    if (!found)
        return;
    QCOMPARE(written->copyPath, copy);
    QCOMPARE(readBytes(written->copyPath), bytes);
    // This holds for the "algorithm" row too, where the record's first line says "Sha1 0123". The
    // digest returned must therefore be that of the copy's bytes and not the one written in the
    // record.
    QCOMPARE(written->digest, BytesDigest::of(bytes));
    QCOMPARE(written->time, QDateTime(QDate(2024, 5, 1), QTime(14, 2, 33)));
    if (tampering.isEmpty()) {
        // The digest is written out with the name of its algorithm.
        QCOMPARE(
            readBytes(record).split('\n').first(), "XXH3-128 " + BytesDigest::of(bytes).toHex());
    }
}

void tst_FileHistory::recordCopiesTheFileJustWritten_data()
{
    QTest::addColumn<QString>("write"); // what another program does to the file before the record
    QTest::addColumn<bool>("folder"); // whether the history folder is there before the save

    // Each of the three writes is tried with and without the history folder, which gives six rows.
    for (const bool folder : { true, false }) {
        const char *const where = folder ? "" : ", no history folder yet";
        QTest::addRow("nothing%s", where) << "" << folder;
        QTest::addRow("writes the same size in place%s", where) << "in place" << folder;
        QTest::addRow("writes another size in place%s", where) << "longer" << folder;
    }
}

// The record's copy is made from the save's new file before that file has a name, and holds the
// bytes saved even when another program writes the file once it is in place; without the
// history's folder, the record makes the folder and writes the copy itself.
void tst_FileHistory::recordCopiesTheFileJustWritten()
{
    QFETCH(QString, write);
    QFETCH(bool, folder);

    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    FileHistory history(dir.filePath(QStringLiteral("history")));
    // WrittenCopy::make runs before the record does, so the folder has to exist by now if the copy
    // is to be made from the new file.
    if (folder)
        QVERIFY(QDir().mkpath(history.folderFor(launchPath)));
    const QByteArray bytes = "<SimBase.Document><Descr>saved</Descr></SimBase.Document>\r\n";
    QString error;
    safefile::NewFile file;
    // Goes through the steps of a save by hand, since the test has to act between them: create and
    // write the new file, make the copy, sync, put the file in place, and only then record.
    QVERIFY2(file.create(launchPath, &error) && file.write(bytes, &error), qPrintable(error));
    FileHistory::WrittenCopy copy;
    copy.make(history, launchPath, file, bytes);
    QString replaced;
    QVERIFY2(file.sync(&error)
            && file.replaceKeepingOld(
                launchPath, &replaced, &error, [](bool, QString *) { return true; }),
        qPrintable(error));
    // There was no launch file before, so no old file can have been set aside.
    QVERIFY(replaced.isEmpty());
    QByteArray other;
    // "other" has as many letters as "saved", so the size stays the same and only the content
    // tells the files apart; "installed" makes the file four bytes longer.
    if (write == QLatin1String("in place"))
        other = QByteArray(bytes).replace("saved", "other");
    else if (write == QLatin1String("longer"))
        other = QByteArray(bytes).replace("saved", "installed");
    if (!other.isEmpty()) {
        // ReadWrite does not empty the file on opening, so the other program's bytes go over the
        // very file that was saved. A copy that shared its data with that file, as a hard link
        // does, would change along with it.
        QFile inPlace(launchPath);
        QVERIFY(inPlace.open(QIODevice::ReadWrite));
        QCOMPARE(inPlace.write(other), other.size());
        inPlace.close();
        QCOMPARE(readBytes(launchPath), other);
    }

    // Gets the bytes, their digest and the copy made earlier. The launch file may hold something
    // else by now, so the record must not be built from what is on disk.
    QVERIFY2(history.recordWritten(launchPath, bytes, &error, BytesDigest::of(bytes), &copy),
        qPrintable(error));
    const std::optional<FileHistory::Written> written = history.lastWritten(launchPath);
    QVERIFY(written);
    QCOMPARE(readBytes(written->copyPath), bytes);
    QCOMPARE(written->digest, BytesDigest::of(bytes));
    // Nothing but the record and its copy in the folder.
    QCOMPARE(QDir(history.folderFor(launchPath))
                 .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
        QStringList({ "written.txt", "written.xml" }));
}

// The standard history lies in the program's local data folder. A FileHistory built without a root
// is switched off, which is how a caller does without a history.
void tst_FileHistory::standardRootIsTheProgramsOwn()
{
    const QString root = FileHistory::standardRoot();
    QCOMPARE(QFileInfo(root).fileName(), QStringLiteral("history"));
    QCOMPARE(QFileInfo(root).path(),
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    QVERIFY(!FileHistory().isEnabled());
}

// Saves twice through LaunchFile and checks that each save kept the exact bytes it replaced. The
// blank line at the end of the original matters: a version written out again from the parsed tree,
// rather than copied, could lose it.
void tst_FileHistory::saveKeepsReplacedBytes()
{
    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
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
    // These bytes are what the second save replaces, so they are the newest kept version expected
    // below.
    const QByteArray once = readBytes(launchPath);
    structure.setValue(nodeAt(structure, 0), QStringLiteral("Changed twice"));
    QVERIFY2(file.save(structure, &error), qPrintable(error));

    // The history runs on the real clock here, so both saves may fall in the same second; the
    // order is still expected to hold.
    QStringList versions = file.history().versions(launchPath);
    QCOMPARE(versions.size(), 2);
    QCOMPARE(readBytes(versions.at(0)), once);
    QCOMPARE(readBytes(versions.at(1)), original);
    // The backup stays the file as it was read.
    QCOMPARE(readBytes(file.backupPath()), original);
}

// A save's record of what it wrote is never older than the version it replaced, however the
// seconds turn during the save: the versions are listed by their times, and the one this program
// saved last comes first.
void tst_FileHistory::savedListedBeforeWhatItReplaced()
{
    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    const QByteArray original = "<SimBase.Document Type=\"Launch\" version=\"1,0\">\r\n"
                                "  <Descr>Original</Descr>\r\n"
                                "</SimBase.Document>\r\n";
    writeBytes(launchPath, original);
    LaunchFile file(launchPath);
    FileHistory history(dir.filePath(QStringLiteral("history")));
    // Every reading of the clock a second after the one before.
    history.setClock(steppingClock(1));
    // The clock is set before the history is handed over, so the saves read it too.
    file.setHistory(history);
    AddonStructure structure;
    QCOMPARE(file.load(structure).outcome, LoadReport::Outcome::Loaded);
    QStringList expected;
    QByteArray before = original;
    for (const QString &text :
        { QStringLiteral("Changed once"), QStringLiteral("Changed twice") }) {
        structure.setValue(nodeAt(structure, 0), text);
        QString error;
        QVERIFY2(file.save(structure, &error), qPrintable(error));
        // Builds the expected list from the newest down. After two rounds it holds the file as
        // first changed and then the original; the last content, which nothing has replaced, goes
        // in front as "saved".
        expected.prepend(QStringLiteral("before-save ") + QString::fromUtf8(before));
        before = readBytes(launchPath);
    }
    expected.prepend(QStringLiteral("saved ") + QString::fromUtf8(before));

    QStringList listed;
    for (const KeptVersion &version : keptVersions(launchPath, file.history())) {
        // The backup's time is the file's own, not the history's clock.
        if (version.kind != KeptVersion::Kind::Backup)
            listed << kindName(version.kind) + u' ' + QString::fromUtf8(readBytes(version.path));
    }
    QCOMPARE(listed, expected);
}

// Keeping the old version is a condition of the save and not an extra: when it fails, the save
// must return false with a message and leave the launch file untouched.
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
    structure.buildDefaultStructure(QStringLiteral("exe.xml"));
    QString error;
    QVERIFY(!file.save(structure, &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(launchPath)), qPrintable(error));
    // What could not be kept is not replaced.
    QCOMPARE(
        readBytes(launchPath), QByteArray("<SimBase.Document Type=\"Launch\" version=\"1,0\"/>"));
}

// The two rows fail at different points of recording. The first uses what the system says about a
// folder standing where a file should go, which varies, so only the start of that notice is
// checked.
void tst_FileHistory::failureAfterTheSaveIsTold_data()
{
    QTest::addColumn<bool>("fileThere"); // a launch file on disk before the save
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("cause"); // the end of the notice; empty: the system's own words

    QTest::newRow("the record's copy cannot be written") << true << "copy"
                                                         << "";
    QTest::newRow("memory runs out while recording")
        << false << "memory" << QString::fromLocal8Bit(std::strerror(ENOMEM));
}

// After the new file is in place the save stands: what fails then reaches the user in the save's
// notice.
void tst_FileHistory::failureAfterTheSaveIsTold()
{
    QFETCH(bool, fileThere);
    QFETCH(QString, failing);
    QFETCH(QString, cause);

    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    if (fileThere)
        writeBytes(launchPath, "<SimBase.Document Type=\"Launch\" version=\"1,0\"/>");
    FileHistory history(dir.filePath(QStringLiteral("history")));
    // Making this folder also makes the history folder around it, so the old version can still be
    // kept and only the record's copy is blocked.
    if (failing == u"copy") {
        // A folder where the copy of what was saved goes.
        QVERIFY(QDir().mkpath(QDir(history.folderFor(launchPath)).filePath("written.xml")));
    } else {
        // Only the record reads the clock when no earlier version is kept.
        history.setClock([]() -> QDateTime { throw std::bad_alloc(); });
    }
    LaunchFile file(launchPath);
    file.setHistory(history);
    AddonStructure structure;
    // Without a file there is nothing to load, and the entry is added to an empty structure.
    if (fileThere)
        QCOMPARE(file.load(structure).outcome, LoadReport::Outcome::Loaded);
    structure.appendTopLevel(QStringLiteral("Descr"), QStringLiteral("Saved"));
    QString error;
    QString notice;
    // The save must report success, since the new file is already in place; the failure is told in
    // the third argument only.
    QVERIFY2(file.save(structure, &error, &notice), qPrintable(error));
    QByteArray expected;
    QString formatError;
    // Writes the same structure out separately to learn which bytes the file should hold, so the
    // check does not depend on the exact form of the XML.
    QVERIFY(saveTreeToXml(structure, &expected, &formatError));
    QCOMPARE(readBytes(launchPath), expected);
    const QString told
        = "Could not record what was saved to " + QDir::toNativeSeparators(launchPath);
    QVERIFY2(notice.startsWith(told), qPrintable(notice));
    if (!cause.isEmpty())
        QCOMPARE(notice, told + ": " + cause);
}

// A launch list of the named entries, in the simulator's form.
QByteArray entriesFile(const QStringList &names)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                     "<SimBase.Document Type=\"Launch\" version=\"1,0\">\r\n";
    // The names are put in as they are, without escaping, so they must not contain characters that
    // mean something in XML. An empty list gives a valid document without entries.
    for (const QString &name : names)
        xml += "  <Launch.Addon>\r\n    <Name>" + name.toUtf8()
            + "</Name>\r\n  </Launch.Addon>\r\n";
    return xml + "</SimBase.Document>\r\n";
}

// Every kind of kept version, newest first, each read as far as it goes.
void tst_FileHistory::keptVersionsOfEveryKind()
{
    // Every file gets a different number of entries or a different time, so a line of the result
    // that comes from the wrong file can be told at once.
    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    FileHistory history(dir.filePath(QStringLiteral("history")));
    // 2024-05-01 14:02:33, then every hour.
    history.setClock(steppingClock(3600));
    writeBytes(launchPath, entriesFile({ "A" }));
    QVERIFY(keepBeforeReplacing(history, launchPath, "N", nullptr)); // 14:02:33
    writeBytes(launchPath, entriesFile({ "A", "B" }));
    QVERIFY(keepBeforeReplacing(history, launchPath, "N", nullptr)); // 15:02:33
    QVERIFY(history.recordWritten(launchPath, entriesFile({ "A", "B", "C" }), nullptr)); // 16:..
    const auto beside = [&](const char *name) { return dir.filePath(QLatin1String(name)); };
    // These files are written during the test, yet 15:30:00 is expected for them: their time is
    // taken from the name and not from the file system.
    writeBytes(beside("exe.changed-20240501-153000.xml"), entriesFile({ "D" }));
    writeBytes(beside("exe.changed-20240501-153000-2.xml"), entriesFile({ "D", "E" }));
    // The text breaks off inside the second entry. The first entry must still be read, and the
    // version reported as damaged and not as an error.
    writeBytes(beside("exe.unreadable-20240501-143000.xml"),
        "<SimBase.Document><Launch.Addon><Name>F</Name></Launch.Addon><Launch.Addon><Name>");
    writeBytes(beside("exe.bak"), entriesFile({}));
    // The backup's name holds no time, so its modification time counts. It is set after the
    // content is written, as writing would move it to the present.
    QFile backup(beside("exe.bak"));
    QVERIFY(backup.open(QIODevice::ReadWrite));
    QVERIFY(backup.setFileTime(
        QDateTime(QDate(2024, 5, 1), QTime(13, 0)), QFileDevice::FileModificationTime));
    backup.close();
    // Names that are none of the kept versions.
    writeBytes(beside("exe.changed-notes.xml"), entriesFile({ "X" }));
    writeBytes(beside("dll.changed-20240501-153000.xml"), entriesFile({ "X" }));
    writeBytes(beside("exe.changed-20240501-153000.bak"), entriesFile({ "X" }));

    QStringList listed;
    for (const KeptVersion &version : keptVersions(launchPath, history)) {
        AddonStructure structure;
        bool damaged = false;
        QString error;
        QVERIFY2(readKeptVersion(version.path, structure, &damaged, &error), qPrintable(error));
        listed << QStringLiteral("%1 %2 %3 %4%5")
                      .arg(kindName(version.kind), QFileInfo(version.path).fileName(),
                          version.time.toString(QStringLiteral("HH:mm:ss")))
                      .arg(addonentries::entries(structure).size())
                      .arg(damaged ? QStringLiteral(" damaged") : QString());
    }
    // The order is by time across all kinds. The two files of 15:30:00 show how a tie is settled:
    // the one with the higher number is the newer. The launch file itself is not listed.
    QCOMPARE(listed,
        QStringList({ "saved written.xml 16:02:33 3",
            "changed exe.changed-20240501-153000-2.xml 15:30:00 2",
            "changed exe.changed-20240501-153000.xml 15:30:00 1",
            "before-save 2024-05-01_15-02-33.xml 15:02:33 2",
            "unreadable exe.unreadable-20240501-143000.xml 14:30:00 1 damaged",
            "before-save 2024-05-01_14-02-33.xml 14:02:33 1", "backup exe.bak 13:00:00 0" }));

    AddonStructure structure;
    QString error;
    // Damage is tolerated only where some part of a launch file can be read. Plain text has none,
    // so reading must fail, here also with no place given for the damaged flag.
    writeBytes(beside("exe.changed-20240501-170000.xml"), "no markup at all");
    QVERIFY(
        !readKeptVersion(beside("exe.changed-20240501-170000.xml"), structure, nullptr, &error));
    QCOMPARE(error,
        QStringLiteral("Could not read %1: it is not a launch file")
            .arg(QDir::toNativeSeparators(beside("exe.changed-20240501-170000.xml"))));
}

// The backup is written as the file is read, to the millisecond; the record of a save in the
// same second, to the second: the save still comes first.
void tst_FileHistory::savedListedBeforeTheBackupOfTheSameSecond()
{
    QTemporaryDir dir;
    const QString launchPath = dir.filePath(QStringLiteral("exe.xml"));
    const QDateTime second(QDate(2024, 5, 1), QTime(14, 2, 33));
    FileHistory history(dir.filePath(QStringLiteral("history")));
    // A clock that stands still gives the record exactly 14:02:33.000.
    history.setClock([second] { return second; });
    writeBytes(launchPath, entriesFile({ "A", "B" }));
    QVERIFY(history.recordWritten(launchPath, entriesFile({ "A", "B" }), nullptr));
    const QString backupPath = LaunchFile::backupPathOf(launchPath);
    writeBytes(backupPath, entriesFile({ "A" }));
    QFile backup(backupPath);
    QVERIFY(backup.open(QIODevice::ReadWrite));
    // 999 milliseconds put the backup at 14:02:33.999, as late as possible within the record's
    // second. Sorting by the exact times would place it first.
    QVERIFY(backup.setFileTime(second.addMSecs(999), QFileDevice::FileModificationTime));
    backup.close();

    QStringList kinds;
    for (const KeptVersion &version : keptVersions(launchPath, history))
        kinds << kindName(version.kind);
    QCOMPARE(kinds, QStringList({ "saved", "backup" }));
}

// The limit itself is still allowed; the refusal starts one byte above it.
void tst_FileHistory::versionSizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("read");

    QTest::newRow("as large as the largest launch file") << MaxLaunchFileSize << true;
    QTest::newRow("one byte larger") << MaxLaunchFileSize + 1 << false;
}

// A version is read as the launch file it would become: one the program could not read back once
// put in place is refused.
void tst_FileHistory::versionSizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, read);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exe.changed-20240501-153000.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Sets the size without writing content. That is enough, because readVersionBytes is asked for
    // the bytes only and does not parse them.
    QVERIFY(file.resize(size));
    file.close();
    QString error;
    const std::optional<QByteArray> bytes = readVersionBytes(path, &error);
    QCOMPARE(bytes.has_value(), read);
    if (read)
        QCOMPARE(bytes->size(), size);
    else
        QCOMPARE(error,
            QStringLiteral("Could not read %1: it is too large")
                .arg(QDir::toNativeSeparators(path)));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_FileHistory)
#include "tst_filehistory.moc"
