/*
 * Checks how a tree of labelled nodes is turned into launch file XML and back, and how such a file
 * is loaded from and saved to disk. The formatting tests build a tree, from line dumps or from XML
 * bytes, and compare the written bytes exactly. The disk tests write bytes into a temporary
 * folder, load them through a LaunchFile, change the tree, save, and then look at the file, its
 * copies and the rest of the folder. Functions ending in _data supply the rows, and init() gives
 * each row a new folder, so rows can all use the same file name. One test instead shares files
 * made in its data function, because they must have aged before its first row runs.
 */
#include "addonstructure.h"
#include "filehistory.h"
#include "launchfile.h"
#include "launchfilereader.h"
#include "launchfilewriter.h"
#include "markuplimits.h"
#include "treedump.h"

#include "testfiles.h"

#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Compares byte arrays line by line first, so a failure names the line that differs.
bool sameBytes(const QByteArray &actual, const QByteArray &expected)
{
    // The whole arrays decide the result; splitting into lines only serves the message and happens
    // only after a mismatch.
    if (actual == expected)
        return true;
    const QList<QByteArray> a = actual.split('\n');
    const QList<QByteArray> e = expected.split('\n');
    for (int i = 0; i < qMax(a.size(), e.size()); ++i) {
        const QByteArray al = a.value(i, "<missing>");
        const QByteArray el = e.value(i, "<missing>");
        if (al != el) {
            // Percent-encoding makes invisible bytes visible: a carriage return prints as %0D and
            // the two bytes of ü as %C3%BC. The characters passed as exceptions stay as they are,
            // so the markup remains legible.
            qWarning("line %d differs:\n  actual:   %s\n  expected: %s", i + 1,
                al.toPercentEncoding(" <>/=\"").constData(),
                el.toPercentEncoding(" <>/=\"").constData());
            break;
        }
    }
    return false;
}

QStringList corpusFiles(bool malformed)
{
    // The file name alone sorts the corpus into two groups: a name holding "-malformed-" goes to
    // the malformed tests and any other .xml file to the round trip. A new sample therefore joins
    // a test by its name, without a change here.
    QStringList files;
    const QDir dir(QStringLiteral(TEST_DATA_DIR "/corpus"));
    for (const QString &name : dir.entryList({ QStringLiteral("*.xml") }, QDir::Files)) {
        if (name.contains(QLatin1String("-malformed-")) == malformed)
            files << dir.filePath(name);
    }
    return files;
}

} // namespace

// Writing the structure in the launch file layout, and the launch file on disk: backup, safe
// save, and what happens to files that cannot be read.
class tst_LaunchFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void goldenDefaultWithAddon();
    void goldenReadsAndWritesBackUnchanged();
    void layout_data();
    void layout();
    void manyDistinctNamesWriteBack();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void refusesWhatCannotBeReadBack_data();
    void refusesWhatCannotBeReadBack();
    void formatIntoTheRoomOfAnEarlierOne_data();
    void formatIntoTheRoomOfAnEarlierOne();
    void formatInPiecesAsInOne_data();
    void formatInPiecesAsInOne();
    void writesMarkupNodes_data();
    void writesMarkupNodes();
    void markupRoundTrip_data();
    void markupRoundTrip();

    void corpusRoundTrip_data();
    void corpusRoundTrip();
    void corpusMalformed_data();
    void corpusMalformed();

    void loadWritesBackupOfTheBytesRead();
    void loadUnreadable_data();
    void loadUnreadable();
    void loadRecovered_data();
    void loadRecovered();
    void backupFailureIsReportedAndFileStillRead();
    void saveFailsWithPathAndReason_data();
    void saveFailsWithPathAndReason();
    void refusedSaveLeavesFileUntouched();
    void unreadableFileIsKeptBeforeItIsReplaced();
    void emptyUnreadableFileIsNotKept();
    void readableFileIsNotCopied();
    void unreadableReason_data();
    void unreadableReason();
    void sizeLimit_data();
    void sizeLimit();
    void versionOnDiskBeforeSave_data();
    void versionOnDiskBeforeSave();
    void everyChangeByAnotherProgramIsKept();
    void writeDuringTheSaveIsKept_data();
    void writeDuringTheSaveIsKept();
    void writeToALongUnchangedFileIsKept_data();
    void writeToALongUnchangedFileIsKept();
    void writeRightAfterASaveIsKept_data();
    void writeRightAfterASaveIsKept();
    void historyKeepsOnlyWhatTheSaveReplaces_data();
    void historyKeepsOnlyWhatTheSaveReplaces();
    void saveKeepsTheFileAttributes_data();
    void saveKeepsTheFileAttributes();

private:
    // Holds the files of the row that is running; replaced in init(), so no test may count on
    // files left by an earlier one.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Launch files last written some seconds before their test.
    std::unique_ptr<QTemporaryDir> m_oldFiles;
};

void tst_LaunchFile::init()
{
    // Qt Test calls init() before each data row, not just once per function. Assigning the new
    // folder destroys the previous QTemporaryDir, which removes its folder with all the files in
    // it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_LaunchFile::goldenDefaultWithAddon()
{
    // The golden file pins the default structure as well as the layout: a change to the defaults
    // of buildDefaultStructure() or appendAddonEntry() shows up here as a differing line.
    AddonStructure s;
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    s.appendAddonEntry(LaunchMode::Exe);

    const QByteArray golden
        = readBytes(QStringLiteral(TEST_DATA_DIR "/golden/default-with-addon.xml"));
    // The size guards the golden file itself. If a checkout turned its CRLF line ends into LF, it
    // would be shorter than 402 bytes and fail here, before the formatter is blamed for the
    // difference.
    QCOMPARE(golden.size(), 402);
    QVERIFY(sameBytes(format(s), golden));
}

void tst_LaunchFile::goldenReadsAndWritesBackUnchanged()
{
    const QString golden = QStringLiteral(TEST_DATA_DIR "/golden/default-with-addon.xml");
    const QString path = m_dir->filePath(QStringLiteral("exe.xml"));
    // The save below replaces the file, so it works on a copy and leaves the golden file alone.
    // QFile::copy() does not overwrite, which is why it needs the empty folder from init().
    QVERIFY(QFile::copy(golden, path));

    LaunchFile file(path);
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);
    QString error;
    QVERIFY2(file.save(s, &error), qPrintable(error));
    // No edit lies between load and save, so the save must reproduce the file byte for byte,
    // including its line ends and the empty line at its end.
    QVERIFY(sameBytes(readBytes(path), readBytes(golden)));
}

void tst_LaunchFile::layout_data()
{
    QTest::addColumn<QStringList>("tree"); // "Label=value", two blanks a level, as dumpTree
    QTest::addColumn<QByteArray>("expected"); // lines between the document element's tags

    // In text only the ampersand and the angle brackets become references; the backslashes and
    // double quotes stay as typed, which keeps Windows paths legible in the file.
    QTest::newRow("escaping in text")
        << QStringList { "Path=C:\\R&D\\<new>\\\"x\".exe" }
        << QByteArray("  <Path>C:\\R&amp;D\\&lt;new&gt;\\\"x\".exe</Path>\r\n");
    // The expected bytes spell out the UTF-8 form: two bytes for ü and three for the euro sign,
    // rather than numeric references.
    QTest::newRow("non-ASCII as UTF-8 characters")
        << QStringList { QStringLiteral("Path=C:\\Users\\Jürgen\\€.exe") }
        << QByteArray("  <Path>C:\\Users\\J\xC3\xBCrgen\\\xE2\x82\xAC.exe</Path>\r\n");
    // Three blanks, nothing and a tab all end as the same empty-element tag, so a value made only
    // of white space is not kept. valuesRoundTrip() shows the reading side of this rule.
    QTest::newRow("whitespace-only values as empty-element tags")
        << QStringList { "CommandLine=   ", "Path=", "Name=\t" }
        << QByteArray("  <CommandLine/>\r\n  <Path/>\r\n  <Name/>\r\n");
    QTest::newRow("blanks around text kept, none added")
        << QStringList { "CommandLine= -auto " }
        << QByteArray("  <CommandLine> -auto </CommandLine>\r\n");
    // A node with children and no text puts each child on its own line, two blanks deeper; D has
    // neither text nor children and so becomes an empty-element tag.
    QTest::newRow("nested containers")
        << QStringList { "A=", "  B=", "    C=c", "  D=" }
        << QByteArray("  <A>\r\n    <B>\r\n      <C>c</C>\r\n    </B>\r\n    <D/>\r\n"
                      "  </A>\r\n");
    // No line break may come between "note" and the tag of B, since it would be read back as part
    // of the text. After B no text stands in the way, and C gets its own line again.
    QTest::newRow("container with text shares its line with the first child")
        << QStringList { "A=note", "  B=b", "  C=c" }
        << QByteArray("  <A>note  <B>b</B>\r\n    <C>c</C>\r\n  </A>\r\n");
    // XML parsers turn a literal carriage return into a line feed, so only the reference &#13;
    // brings it back as it was. The line feed needs no such help.
    QTest::newRow("line feed kept, carriage return as reference")
        << QStringList { "CommandLine=a\nb\rc" }
        << QByteArray("  <CommandLine>a\nb&#13;c</CommandLine>\r\n");
}

// Builds a tree from lines of the form "Label=value", where each pair of leading blanks means one
// level down. A line may be at most one level deeper than the line before it, or its parent would
// be looked up past the end of the list.
static void buildFromDump(AddonStructure &s, const QStringList &tree)
{
    QList<QModelIndex> parents; // parents[depth] is the open node at that depth
    for (const QString &line : tree) {
        int depth = 0;
        // mid() gives a shorter string near the end of the line, so the loop stops even on a line
        // made of blanks only.
        while (line.mid(2 * depth, 2) == QLatin1String("  "))
            ++depth;
        const QString rest = line.mid(2 * depth);
        // The first equals sign divides the line, so a value may hold further ones but a label may
        // not. A line without any would give -1, and the whole line would become both label and
        // value.
        const int eq = rest.indexOf(u'=');
        const QString label = rest.left(eq);
        const QString value = rest.mid(eq + 1);
        const QModelIndex node = depth == 0 ? s.appendTopLevel(label, value)
                                            : s.appendChild(parents.at(depth - 1), label, value);
        // Shrinking the list closes the deeper nodes. For "A=", "  B=", "    C=c", "  D=" it holds
        // A, B and C after the third line; D has depth 1, so it is attached to parents[0], which
        // is A, and the list shrinks to A and D.
        parents.resize(depth + 1);
        parents[depth] = node;
    }
}

void tst_LaunchFile::layout()
{
    QFETCH(QStringList, tree);
    QFETCH(QByteArray, expected);

    AddonStructure s;
    buildFromDump(s, tree);
    // No root type or version is set, so this also checks that a new structure is written with
    // Type "Launch" and version "1,0". The rows supply only the lines between the root's tags; the
    // file ends with an empty line.
    QVERIFY(sameBytes(format(s),
        "<SimBase.Document Type=\"Launch\" version=\"1,0\">\r\n" + expected
            + "</SimBase.Document>\r\n\r\n"));
}

// Past the first few hundred names a name is kept with its node, not shared: each is still
// written as its own.
void tst_LaunchFile::manyDistinctNamesWriteBack()
{
    // The same bytes are the input and the expected output, so they must already be in the layout
    // the formatter writes: two blanks of indent, CRLF and an empty line at the end.
    QByteArray bytes = "<SimBase.Document Type=\"Launch\" version=\"1,0\">\r\n";
    // Gives a thousand different names but only seven different values. For i = 999 the line is
    // <n0999>5</n0999>, since 999 % 7 is 5; padding to four digits gives the names one length.
    for (int i = 0; i < 1000; ++i) {
        const QByteArray name = "n" + QByteArray::number(i).rightJustified(4, '0');
        bytes += "  <" + name + ">" + QByteArray::number(i % 7) + "</" + name + ">\r\n";
    }
    bytes += "</SimBase.Document>\r\n\r\n";

    AddonStructure s;
    QString rootName;
    QString error;
    QVERIFY2(loadTreeFromXml(bytes, s, &rootName, &error), qPrintable(error));
    // Looks at the last name right after reading, so a name mixed up by the reader is told apart
    // from one mixed up by the writer.
    QCOMPARE(s.label(s.index(999, 0)), QStringLiteral("n0999"));
    QVERIFY(sameBytes(format(s), bytes));
}

void tst_LaunchFile::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    // What the element's value must be after reading. It differs from the value only in the row of
    // blanks; the root's attributes are always compared with the value itself.
    QTest::addColumn<QString>("readBack");

    QTest::newRow("markup characters") << "C:\\R&D\\<x>\\\"q\" 'a'.exe"
                                       << "C:\\R&D\\<x>\\\"q\" 'a'.exe";
    QTest::newRow("umlaut and euro")
        << QStringLiteral("C:\\Jürgen\\€") << QStringLiteral("C:\\Jürgen\\€");
    // One character above U+FFFF is a pair of surrogates in a QString but a single four-byte
    // sequence in UTF-8, so the writer must join the two halves.
    QTest::newRow("outside the BMP")
        << QStringLiteral("\U0001F6E9") << QStringLiteral("\U0001F6E9");
    // The element loses its blanks, as it is written as an empty-element tag, while the same three
    // blanks in the root's version attribute must survive.
    QTest::newRow("three blanks read back empty") << "   "
                                                  << "";
    // In an attribute even a plain line feed is at risk, because an XML parser turns a literal one
    // into a blank. The row passes only if the line breaks come back unchanged from both the
    // attribute and the element.
    QTest::newRow("line breaks") << "a\r\nb\rc\nd"
                                 << "a\r\nb\rc\nd";
    // The ampersands must be escaped themselves; written as they are, this text would read back as
    // "& A".
    QTest::newRow("entity-like text") << "&amp; &#65;"
                                      << "&amp; &#65;";
}

void tst_LaunchFile::valuesRoundTrip()
{
    QFETCH(QString, value);
    QFETCH(QString, readBack);

    AddonStructure s;
    // A value of white space only is not tried as the root type: for three blanks the type is
    // "Launch" while the version still gets the blanks.
    s.setRootType(value.trimmed().isEmpty() ? QStringLiteral("Launch") : value);
    s.setRootVersion(value);
    s.appendTopLevel(QStringLiteral("Path"), value);

    AddonStructure again;
    QString rootName;
    QString error;
    QVERIFY2(loadTreeFromXml(format(s), again, &rootName, &error), qPrintable(error));
    // The three comparisons differ on purpose: the element is held to readBack, the version
    // attribute to the exact value, and the type to whatever the first structure was given.
    QCOMPARE(again.value(again.index(0, 0)), readBack);
    QCOMPARE(again.rootVersion(), value);
    QCOMPARE(again.rootType(), s.rootType());
}

void tst_LaunchFile::refusesWhatCannotBeReadBack_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("named"); // what the reason must mention

    // clang-format off
    QTest::newRow("comment holding two hyphens") << "#comment" << "a -- b" << "a -- b";
    // The closing mark would follow the hyphen directly and give "<!-- a--->", which holds two
    // hyphens in a row before the end and is not allowed in XML.
    QTest::newRow("comment ending with a hyphen") << "#comment" << " a-" << " a-";
    // A comment cannot hold references, so a carriage return has no form in it that would survive
    // reading. Here the reason names the kind of node, where the hyphen rows quote the text.
    QTest::newRow("comment holding a carriage return") << "#comment" << "a\rb" << "#comment";
    QTest::newRow("comment holding a control character") << "#comment" << "a\x01" << "#comment";
    // The first "]]>" ends a CDATA section, so the rest of the value would fall outside it, and a
    // section has no way to escape its own end.
    QTest::newRow("CDATA holding its own end") << "#cdata-section" << "a]]>b" << "a]]>b";
    QTest::newRow("CDATA holding a carriage return") << "#cdata-section" << "a\rb"
                                                     << "#cdata-section";
    QTest::newRow("text holding a control character") << "#text" << "a\x02" << "#text";
    QTest::newRow("instruction holding its own end") << "?pi" << "a?>b" << "a?>b";
    // White space separates an instruction's target from its data, so a blank or line break at the
    // start of the data would be taken for the separator and lost on reading.
    QTest::newRow("instruction data starting with a blank") << "?pi" << " a" << " a";
    QTest::newRow("instruction data starting with a line break") << "?pi" << "\na" << "\na";
    QTest::newRow("instruction holding a carriage return") << "?pi" << "a\rb" << "pi";
    QTest::newRow("instruction holding a control character") << "?pi" << "a\x01" << "pi";
    // XML reserves the target "xml" in upper and lower case alike, hence the second row with mixed
    // letters.
    QTest::newRow("instruction named xml") << "?xml" << "version=\"1.0\"" << "xml";
    QTest::newRow("instruction named xml in other letters") << "?XmL" << "" << "XmL";
    // The label is only the question mark that makes it an instruction, which leaves an empty
    // target; the reason must show it as a pair of quotes with nothing between.
    QTest::newRow("instruction without a target") << "?" << "a" << "";
    QTest::newRow("instruction target with a blank") << "?a b" << "" << "a b";
    QTest::newRow("instruction target with a colon") << "?a:b" << "c" << "a:b";
    // A label that starts with # selects a kind of node, such as #comment, #text or
    // #cdata-section; another one is refused rather than written as an element.
    QTest::newRow("unknown #name") << "#document" << "" << "#document";
    QTest::newRow("name with a blank") << "Add On" << "" << "Add On";
    QTest::newRow("name starting with a digit") << "1st" << "" << "1st";
    QTest::newRow("name starting with a colon") << ":Name" << "" << ":Name";
    QTest::newRow("name of two colons") << "a:b:c" << "" << "a:b:c";
    // The name is kept in a variable because the row needs it twice: as the label, and as the text
    // the reason must quote exactly, although the last character cannot be seen.
    const QString byteOrderMarkName = QStringLiteral("Name") + QChar(0xFEFF);
    QTest::newRow("name ending in a zero-width no-break space") << byteOrderMarkName << ""
                                                                << byteOrderMarkName;
    QTest::newRow("empty name") << "" << "" << "";
    // Half of a surrogate pair stands for no character and has no UTF-8 form, so neither a name
    // nor a value can carry it.
    const QString loneSurrogateName = QStringLiteral("Name") + QChar(0xD800);
    QTest::newRow("name with a lone surrogate") << loneSurrogateName << "" << loneSurrogateName;
    QTest::newRow("control character") << "Path" << QStringLiteral("C:\\a\x01.exe") << "Path";
    // Built from a QChar, since a C string literal would end at the NUL and give an empty value,
    // which can be written.
    QTest::newRow("NUL") << "Name" << QString(QChar(0)) << "Name";
    QTest::newRow("lone surrogate") << "Name" << QString(QChar(0xD800)) << "Name";
    QTest::newRow("non-character") << "Name" << QString(QChar(0xFFFF)) << "Name";
    // clang-format on
}

void tst_LaunchFile::refusesWhatCannotBeReadBack()
{
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(QString, named);

    AddonStructure s;
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    // The node under test sits inside an entry of an otherwise writable structure, so the refusal
    // must come from a check that reaches below the top level.
    const QModelIndex entry = s.appendAddonEntry(LaunchMode::Dll);
    s.appendChild(entry, label, value);

    // The marker shows that saveTreeToXml() leaves its output alone on failure.
    // saveTreeToXmlInto() behaves differently: its buffer is empty after a failure, as the tests
    // further down check.
    QByteArray bytes = "untouched";
    QString error;
    QVERIFY(!saveTreeToXml(s, &bytes, &error));
    QCOMPARE(bytes, QByteArray("untouched"));
    // Searching with the quotes around the name makes the match exact, and it gives the rows with
    // an empty name something to look for: two quotes in a row.
    QVERIFY2(error.contains(u'"' + named + u'"'), qPrintable(error));
}

void tst_LaunchFile::formatInPiecesAsInOne_data()
{
    QTest::addColumn<QStringList>("tree"); // top-level nodes, as buildFromDump takes them
    QTest::addColumn<bool>("written");

    // Repeats a group of dump lines and puts the number of the round in place of each %n, so every
    // round differs and a piece written twice or in the wrong order changes the bytes.
    const auto repeated = [](const QStringList &nodes, int times) {
        QStringList tree;
        for (int i = 0; i < times; ++i) {
            for (const QString &node : nodes)
                tree << QString(node).replace(QLatin1String("%n"), QString::number(i));
        }
        return tree;
    };
    // Only lines without indent count as top-level nodes, so these 150 rounds of three lines give
    // 150 of them. The next row has three per round, 450 in all, so pieces can also begin at a
    // text.
    QTest::newRow("entries") << repeated(
        { "Launch.Addon=", "  Name=Kestrow %n", "  Path=C:\\Zubehör\\%n.exe" }, 150)
                             << true;
    // Wherever a piece begins, a text before it, written or empty, keeps its line.
    QTest::newRow("texts between the entries")
        << repeated({ "Launch.Addon=", "  Name=%n", "#text=between %n", "#text=" }, 150) << true;
    // Texts have no line breaks between them, so all 150 run together on one line; a break added
    // at the start of a piece would show at once.
    QTest::newRow("texts only") << repeated({ "#text=t%n" }, 150) << true;
    QTest::newRow("comments, instructions and a text at the end")
        << repeated({ "#comment= note %n ", "?pi=data %n", "Descr=d&<%n>" }, 100)
            + QStringList { "#text=end" }
        << true;
    // The first failure in the file's order is the one told, as a single pass tells it.
    QStringList twoFaults = repeated({ "Launch.Addon=", "  Name=%n" }, 300);
    twoFaults[301] = QStringLiteral("  Name=\u0001").replace(QLatin1String("\u0001"), QChar(1));
    twoFaults[500] = QStringLiteral("bad name=");
    QTest::newRow("two faults in different pieces") << twoFaults << false;
    QStringList lastFault = repeated({ "Launch.Addon=", "  Name=%n" }, 300);
    // The last line is the Name of entry 299, so every node before it can be written and the
    // failure still has to empty the whole buffer.
    lastFault.last() = QStringLiteral("  Name=\u0001").replace(QLatin1String("\u0001"), QChar(1));
    QTest::newRow("a fault in the last piece") << lastFault << false;
}

// A large file's document element is formatted in pieces at once: the bytes, and the reason of a
// failure, are those of a single pass, however many the pieces.
void tst_LaunchFile::formatInPiecesAsInOne()
{
    QFETCH(QStringList, tree);
    QFETCH(bool, written);

    AddonStructure s;
    buildFromDump(s, tree);
    // With at least 100 top-level nodes, even the split into 64 pieces has a node for each piece;
    // a smaller tree would not test the higher counts.
    QVERIFY(s.rowCount() >= 100);
    QByteArray whole;
    QString wholeReason;
    // A single piece is the yardstick: its bytes and its reason are what the loop below compares
    // each other count with.
    QCOMPARE(saveTreeToXmlInto(s, &whole, &wholeReason, 1), written);
    // These two lines state the contract for both outcomes: the buffer is empty exactly when the
    // format failed, and the reason is empty exactly when it succeeded.
    QCOMPARE(whole.isEmpty(), !written);
    QCOMPARE(wholeReason.isEmpty(), written);
    // The last count gives one piece to each top-level node, the finest split there is between
    // them.
    for (const int pieces : { 2, 3, 4, 7, 64, s.rowCount() }) {
        QByteArray bytes;
        QString reason;
        QCOMPARE(saveTreeToXmlInto(s, &bytes, &reason, pieces), written);
        QVERIFY2(sameBytes(bytes, whole), qPrintable(QString::number(pieces)));
        QCOMPARE(reason, wholeReason);
    }
}

void tst_LaunchFile::formatIntoTheRoomOfAnEarlierOne_data()
{
    QTest::addColumn<int>("before"); // entries of the structure formatted first
    QTest::addColumn<int>("after"); // and of the one formatted into its room

    QTest::newRow("smaller") << 400 << 3;
    QTest::newRow("a little larger") << 400 << 401;
    // Past the room of the first, a buffer not sized by a walk grows as it is written.
    QTest::newRow("many times larger") << 300 << 3000;
    // The count -1 asks structureWith() for a structure that cannot be written, so the second
    // format starts from the buffer a failed one left behind.
    QTest::newRow("after a failed format") << -1 << 300;
    // Formatted again and again, as saves do: the buffer keeps the size it needs.
    QTest::newRow("the same, many times") << 300 << 300;
}

// Formatting into the room of an earlier buffer gives the same bytes as formatting anew, whatever
// the buffer held and however large it is.
void tst_LaunchFile::formatIntoTheRoomOfAnEarlierOne()
{
    QFETCH(int, before);
    QFETCH(int, after);

    // Fills a structure with the given number of entries. A negative count skips the loop and adds
    // one entry with a comment holding two hyphens, which the formatter refuses.
    const auto structureWith = [](AddonStructure &s, int entries) {
        s.buildDefaultStructure(QStringLiteral("exe.xml"));
        for (int i = 0; i < entries; ++i) {
            const QModelIndex entry = s.appendAddonEntry(LaunchMode::Exe);
            // The é takes one character in the QString but two bytes in the output, so a buffer
            // sized by counting characters alone would come out too small.
            s.setValue(s.childByLabel(entry, u"Name"), QStringLiteral("Entry %1 é").arg(i));
        }
        if (entries < 0)
            s.appendChild(s.appendAddonEntry(LaunchMode::Exe), QStringLiteral("#comment"),
                QStringLiteral("a -- b"));
    };
    // Declared outside the block so that it outlives the first structure; the second format must
    // not depend on anything of the first but the buffer's room.
    QByteArray buffer;
    {
        AddonStructure first;
        structureWith(first, before);
        QString error;
        QCOMPARE(saveTreeToXmlInto(first, &buffer, &error), before >= 0);
        QCOMPARE(buffer.isEmpty(), before < 0);
        // format() starts anew, so this comparison shows that the first use of the buffer was
        // right before its reuse is tested.
        if (before >= 0)
            QCOMPARE(buffer, format(first));
    }
    AddonStructure second;
    structureWith(second, after);
    QString error;
    QVERIFY2(saveTreeToXmlInto(second, &buffer, &error), qPrintable(error));
    QVERIFY(sameBytes(buffer, format(second)));
    // Taken after one format into the reused buffer, this is the capacity against which the growth
    // over the next fifty formats is measured.
    const qsizetype room = buffer.capacity();
    // A save may hold on to the bytes it wrote while the next one formats.
    QByteArray held;
    // Holding a copy makes the two arrays share their bytes, so each new format has to give the
    // buffer memory of its own. If room were added in each round, fifty rounds would make that
    // plain.
    for (int i = 0; i < 50; ++i) {
        QVERIFY2(saveTreeToXmlInto(second, &buffer, &error), qPrintable(error));
        held = buffer;
    }
    QVERIFY(sameBytes(buffer, format(second)));
    // Twice the first capacity is the allowance: with a room of 40000 bytes, the buffer may end at
    // 80000 but not above.
    QVERIFY2(buffer.capacity() <= 2 * room,
        qPrintable(QStringLiteral("%1 -> %2").arg(room).arg(buffer.capacity())));
}

void tst_LaunchFile::writesMarkupNodes_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("written"); // the entry's lines between its Name and its end

    // The sibling before the node under test; its line has no line break at the end, because
    // whether one follows depends on the kind of the next node.
    const QByteArray name = "    <Name>AddOn</Name>";
    const QByteArray end = "\r\n  </Launch.Addon>";
    // clang-format off
    QTest::newRow("comment node") << "#comment" << "" << name + "\r\n    <!---->" + end;
    // An empty text leaves no trace, and the end tag goes on a line of its own as if the node were
    // not there. An empty comment or CDATA section is still written.
    QTest::newRow("text node") << "#text" << "" << name + end;
    QTest::newRow("cdata node") << "#cdata-section" << "" << name + "\r\n    <![CDATA[]]>" + end;
    QTest::newRow("comment with its text")
        << "#comment" << " NEW APPLICATIONS TO START HERE "
        << name + "\r\n    <!-- NEW APPLICATIONS TO START HERE -->" + end;
    // Nothing is escaped inside a comment: the "&amp;" of the value is written as these five
    // characters and not as an escaped ampersand. Single hyphens are allowed.
    QTest::newRow("comment with markup characters and a hyphen inside")
        << "#comment" << "<a>&amp; -x- \"q\"" << name + "\r\n    <!--<a>&amp; -x- \"q\"-->" + end;
    QTest::newRow("CDATA with markup characters") << "#cdata-section" << "C:\\R&D\\<x>.exe"
        << name + "\r\n    <![CDATA[C:\\R&D\\<x>.exe]]>" + end;
    // The text follows </Name> at once and the end tag follows the text on the same line, since a
    // line break on either side would become part of the text. Unlike comments and CDATA, the text
    // is escaped.
    QTest::newRow("text right after the element before it, end tag on the next line")
        << "#text" << " a&b<c> " << name + " a&amp;b&lt;c&gt; " + "</Launch.Addon>";
    // clang-format on
}

// Comments, CDATA sections and text between elements are written as what they are, in their
// place among the elements.
void tst_LaunchFile::writesMarkupNodes()
{
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(QByteArray, written);

    AddonStructure s;
    s.setRootType(QStringLiteral("Launch"));
    s.setRootVersion(QStringLiteral("1,0"));
    const QModelIndex entry = s.appendTopLevel(QStringLiteral("Launch.Addon"), QString());
    s.appendChild(entry, QStringLiteral("Name"), QStringLiteral("AddOn"));
    // Added after Name, so the rows show how the writer goes on from an element to another kind of
    // node and from that to the end tag.
    s.appendChild(entry, label, value);
    const QByteArray expected = "<SimBase.Document Type=\"Launch\" version=\"1,0\">\r\n"
                                "  <Launch.Addon>\r\n"
        + written + "\r\n</SimBase.Document>\r\n\r\n";
    QVERIFY(sameBytes(format(s), expected));
}

void tst_LaunchFile::markupRoundTrip_data()
{
    QTest::addColumn<QByteArray>("body"); // inside the document element, as read
    QTest::addColumn<QByteArray>("written"); // the same, as written

    // Used by several rows as the element next to the markup under test; it starts with the line
    // break that follows the root's start tag or the node before it.
    const QByteArray descr = "\r\n  <Descr>Launch</Descr>";
    // clang-format off
    QTest::newRow("comment between entries, as install guides ask for")
        << QByteArray("<Descr>Launch</Descr>\n<!-- NEW APPLICATIONS TO START HERE -->\n"
                      "<Launch.Addon><Name>A</Name></Launch.Addon>")
        << descr + "\r\n  <!-- NEW APPLICATIONS TO START HERE -->\r\n  <Launch.Addon>\r\n"
                   "    <Name>A</Name>\r\n  </Launch.Addon>\r\n";
    // The line break inside the comment changes from CRLF to LF because an XML parser reads every
    // line end as a line feed, and a comment has no way to write the carriage return as a
    // reference.
    QTest::newRow("comment over several lines inside an entry")
        << QByteArray("<Launch.Addon>\r\n<!-- line one\r\n  line two -->\r\n"
                      "<Name>A</Name></Launch.Addon>")
        << QByteArray("\r\n  <Launch.Addon>\r\n    <!-- line one\n  line two -->\r\n"
                      "    <Name>A</Name>\r\n  </Launch.Addon>\r\n");
    // The section stays a node of its own below Path and is not merged into its value. The line
    // breaks written around it are white space only and do not come back as text.
    QTest::newRow("CDATA section as a path")
        << QByteArray("<Path><![CDATA[C:\\R&D\\<x>.exe]]></Path>")
        << QByteArray("\r\n  <Path>\r\n    <![CDATA[C:\\R&D\\<x>.exe]]>\r\n  </Path>\r\n");
    QTest::newRow("text before an element")
        << QByteArray("<Name>Tool<Hint>x</Hint></Name>")
        << QByteArray("\r\n  <Name>Tool<Hint>x</Hint>\r\n  </Name>\r\n");
    // The text is the last child, so the end tag has to follow it directly; its two blanks belong
    // to the value and are kept.
    QTest::newRow("text after an element, with blanks")
        << QByteArray("<Name><Hint>x</Hint> Tool </Name>")
        << QByteArray("\r\n  <Name>\r\n    <Hint>x</Hint> Tool </Name>\r\n");
    // Neither side of the comment may gain a line break, or "To" and "ol" would come back with
    // blanks that were not in the file.
    QTest::newRow("text on both sides of a comment")
        << QByteArray("<Name>To<!-- c -->ol</Name>")
        << QByteArray("\r\n  <Name>To<!-- c -->ol</Name>\r\n");
    QTest::newRow("text beside a CDATA section")
        << QByteArray("<Name>a<![CDATA[<b>]]>c</Name>")
        << QByteArray("\r\n  <Name>a<![CDATA[<b>]]>c</Name>\r\n");
    // The blanks around "To&ol" belong to a text that holds more than white space, so they are
    // kept, with LF line ends. The line break after Hint is white space only and is replaced by
    // the writer's own.
    QTest::newRow("text with its own layout and references")
        << QByteArray("<Name>\r\n  To&amp;ol\r\n  <Hint/>\r\n</Name>")
        << QByteArray("\r\n  <Name>\n  To&amp;ol\n  <Hint/>\r\n  </Name>\r\n");
    // The rule for texts holds for the document element too: with a text first and last, no line
    // break is written after its start tag or before its end tag.
    QTest::newRow("text in the document element")
        << QByteArray("Tool<Descr>Launch</Descr> end")
        << QByteArray("Tool<Descr>Launch</Descr> end");
    QTest::newRow("instruction without data")
        << QByteArray("<Launch.Addon><?Disabled?></Launch.Addon>")
        << QByteArray("\r\n  <Launch.Addon>\r\n    <?Disabled?>\r\n  </Launch.Addon>\r\n");
    // The instruction must stay an instruction and keep its place between Name and Path, even
    // though its target reads like the label of a setting.
    QTest::newRow("instruction named like a setting, between two settings")
        << QByteArray("<Launch.Addon><Name>A</Name><?Disabled True?><Path>C:\\a.exe</Path>"
                      "</Launch.Addon>")
        << QByteArray("\r\n  <Launch.Addon>\r\n    <Name>A</Name>\r\n    <?Disabled True?>\r\n"
                      "    <Path>C:\\a.exe</Path>\r\n  </Launch.Addon>\r\n");
    // Instruction data is passed through without decoding or escaping, so "&amp;" stays as it is,
    // and blanks inside and at the end are kept. Only CRLF becomes LF, as in comments.
    QTest::newRow("instruction data with markup characters, blanks and a line break")
        << QByteArray("<?tool a<b>&amp;\"c\"  d \r\n e ?><Descr>Launch</Descr>")
        << "\r\n  <?tool a<b>&amp;\"c\"  d \n e ?>" + descr + "\r\n";
    // Only a question mark directly followed by a greater-than sign ends an instruction, so with a
    // blank between them the two are ordinary data.
    QTest::newRow("instruction with a question mark and a greater-than sign apart")
        << QByteArray("<?tool a? >b?><Descr>Launch</Descr>")
        << "\r\n  <?tool a? >b?>" + descr + "\r\n";
    QTest::newRow("instruction beyond ASCII")
        << QByteArray("<?J\xC3\xBCrgen \xE2\x82\xAC\xF0\x9F\x9B\xA9?><Descr>Launch</Descr>")
        << "\r\n  <?J\xC3\xBCrgen \xE2\x82\xAC\xF0\x9F\x9B\xA9?>" + descr + "\r\n";
    QTest::newRow("instruction inside a text")
        << QByteArray("<Name>To<?pi x?>ol</Name>")
        << QByteArray("\r\n  <Name>To<?pi x?>ol</Name>\r\n");
    // With no text beside it, the instruction gets a line of its own; the row before it shows the
    // same instruction staying in line between two halves of a text.
    QTest::newRow("instruction as the only child of a setting")
        << QByteArray("<Path><?pi x?></Path>")
        << QByteArray("\r\n  <Path>\r\n    <?pi x?>\r\n  </Path>\r\n");
    QTest::newRow("comment as the only child")
        << QByteArray("<Launch.Addon><!-- nothing yet --></Launch.Addon>")
        << QByteArray("\r\n  <Launch.Addon>\r\n    <!-- nothing yet -->\r\n  </Launch.Addon>\r\n");
    // clang-format on
}

// A file with comments, CDATA sections, processing instructions or text between elements writes,
// and what it writes reads back to the same tree and values, and writes the same bytes again.
void tst_LaunchFile::markupRoundTrip()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, written);

    const QByteArray root = "<SimBase.Document Type=\"Launch\" version=\"1,0\">";
    AddonStructure first;
    QString rootName;
    QString error;
    QVERIFY2(loadTreeFromXml(root + body + "</SimBase.Document>", first, &rootName, &error),
        qPrintable(error));
    const QByteArray bytes = format(first);
    // The first write may change the layout of the input, so it is compared with the row's
    // expected form and not with the body that was read.
    QVERIFY(sameBytes(bytes, root + written + "</SimBase.Document>\r\n\r\n"));

    AddonStructure second;
    QVERIFY2(loadTreeFromXml(bytes, second, &rootName, &error), qPrintable(error));
    // The tree must be the same after a second reading, and the second write must equal the first:
    // from here on, further saves change nothing.
    QCOMPARE(dumpTree(second), dumpTree(first));
    QVERIFY(sameBytes(format(second), bytes));
}

void tst_LaunchFile::corpusRoundTrip_data()
{
    QTest::addColumn<QString>("path");
    // Each row is named after its file, so a failing sample can be seen from the test output
    // alone.
    for (const QString &path : corpusFiles(false))
        QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
}

// Every well-formed file from the field reads, writes and reads again to the same tree, and the
// written form is stable.
void tst_LaunchFile::corpusRoundTrip()
{
    QFETCH(QString, path);

    AddonStructure first;
    QString rootName;
    QString error;
    QVERIFY2(loadTreeFromXml(readBytes(path), first, &rootName, &error), qPrintable(error));
    // Two empty trees would pass the comparisons below, so the file must have given at least one
    // node.
    QVERIFY(nodeCount(first) > 0);
    const QByteArray written = format(first);

    AddonStructure second;
    QVERIFY2(loadTreeFromXml(written, second, &rootName, &error), qPrintable(error));
    QCOMPARE(dumpTree(second), dumpTree(first));
    // Type and version are attributes of the root, kept apart from the nodes, so they get
    // comparisons of their own.
    QCOMPARE(second.rootType(), first.rootType());
    QCOMPARE(second.rootVersion(), first.rootVersion());
    QVERIFY(sameBytes(format(second), written));
}

void tst_LaunchFile::corpusMalformed_data()
{
    QTest::addColumn<QString>("path");
    for (const QString &path : corpusFiles(true))
        QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
}

void tst_LaunchFile::corpusMalformed()
{
    QFETCH(QString, path);

    // Backup and copies go beside the file that is loaded, so the sample is copied into the
    // temporary folder to keep the corpus folder as it is.
    const QString launch = m_dir->filePath(QStringLiteral("exe.xml"));
    QVERIFY(QFile::copy(path, launch));
    LaunchFile file(launch);
    AddonStructure s;
    const LoadReport report = file.load(s);
    // Recovered, each with its add-on entries and the line where it is damaged; no backup of a
    // file that was not read whole.
    QCOMPARE(report.outcome, LoadReport::Outcome::Recovered);
    QVERIFY(report.recoveredEntries > 0);
    QVERIFY(report.damagedLine > 1);
    QVERIFY(nodeCount(s) > 0);
    QVERIFY(!QFile::exists(file.backupPath()));
}

void tst_LaunchFile::loadWritesBackupOfTheBytesRead()
{
    const QString path = m_dir->filePath(QStringLiteral("dll.xml"));
    // The encoding, the tab and the LF line ends all differ from what the formatter writes, so a
    // backup made by formatting the tree instead of copying the bytes would not match.
    const QByteArray original = "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\n"
                                "<SimBase.Document Type=\"Launch\" version=\"1,0\">\n"
                                "\t<Descr>Launch</Descr>\n\t<Filename>dll.xml</Filename>\n"
                                "</SimBase.Document>\n";
    writeBytes(path, original);
    // A backup from an earlier run is already there; the load must replace it and not stop at it.
    writeBytes(m_dir->filePath(QStringLiteral("dll.bak")), "an older backup");

    LaunchFile file(path);
    QCOMPARE(file.backupPath(), m_dir->filePath(QStringLiteral("dll.bak")));
    AddonStructure s;
    const LoadReport report = file.load(s);

    QCOMPARE(report.outcome, LoadReport::Outcome::Loaded);
    QCOMPARE(report.header, QStringLiteral("SimBase.Document  Type=Launch  Version=1,0"));
    QVERIFY(report.backupError.isEmpty());
    QCOMPARE(readBytes(file.backupPath()), original);
    QCOMPARE(dumpTree(s), QStringList({ "Descr=Launch", "Filename=dll.xml" }));
    // Loading writes only the backup; the launch file itself must keep its bytes until a save.
    QCOMPARE(readBytes(path), original);
}

void tst_LaunchFile::loadUnreadable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    // The length is given because the bytes hold a NUL: without it the array would end after three
    // bytes instead of five.
    QTest::newRow("not XML") << QByteArray("MZ\x90\x00\x03", 5);
    // Well-formed up to its end but without a document element, so there is nothing to read a tree
    // or a header from.
    QTest::newRow("only a declaration") << QByteArray("<?xml version=\"1.0\"?>\n");
}

void tst_LaunchFile::loadUnreadable()
{
    QFETCH(QByteArray, bytes);

    const QString path = m_dir->filePath(QStringLiteral("exe.xml"));
    writeBytes(path, bytes);
    LaunchFile file(path);
    AddonStructure s;
    // The structure is filled before the load so that the count of 0 below shows that a failed
    // load empties it, and does not leave old nodes for a later save.
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    const LoadReport report = file.load(s);

    QCOMPARE(report.outcome, LoadReport::Outcome::Unreadable);
    QVERIFY(report.header.isEmpty());
    QCOMPARE(nodeCount(s), 0);
    // Without a backup, a good one left by an earlier run would not be overwritten by bytes that
    // could not be read.
    QVERIFY(!QFile::exists(file.backupPath()));
    QCOMPARE(readBytes(path), bytes);
}

void tst_LaunchFile::loadRecovered_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("damagedLine");

    // An entry with neither Name nor Path is kept but brings no add-on back: not counted.
    QTest::newRow("unclosed entry")
        << QByteArray("<SimBase.Document><Launch.Addon></SimBase.Document>")
        << "SimBase.Document  Type=Launch  Version=1,0" << QStringList { "Launch.Addon=" } << 0
        << 1;
    // The Name is what makes the entry count: 1 here against 0 in the row above. The root has no
    // attributes, and the header still shows Launch and 1,0.
    QTest::newRow("unclosed entry with a Name")
        << QByteArray("<SimBase.Document><Launch.Addon><Name>A</Name></SimBase.Document>")
        << "SimBase.Document  Type=Launch  Version=1,0"
        << QStringList { "Launch.Addon=", "  Name=A" } << 1 << 1;
    QTest::newRow("entry after the root's end")
        << QByteArray("<SimBase.Document Type=\"Launch\" version=\"1,0\">\n"
                      "<Descr>Launch</Descr>\n</SimBase.Document>\n"
                      "<Launch.Addon><Name>Late</Name></Launch.Addon>\n")
        << "SimBase.Document  Type=Launch  Version=1,0"
        << QStringList { "Descr=Launch", "Launch.Addon=", "  Name=Late" } << 1 << 4;
    QTest::newRow("hand-made comment: no document type declaration")
        << QByteArray("<SimBase.Document>\n<!- x ->\n<Launch.Addon><Name>A</Name></Launch.Addon>\n"
                      "</SimBase.Document>")
        << "SimBase.Document  Type=Launch  Version=1,0"
        << QStringList { "Launch.Addon=", "  Name=A" } << 1 << 2;
    // The header describes the root's start tag, so without one it stays empty, although the entry
    // is still recovered and counted.
    QTest::newRow("no root start tag: no header")
        << QByteArray("<Launch.Addon><Name>A</Name></Launch.Addon>\n</SimBase.Document>") << ""
        << QStringList { "Launch.Addon=", "  Name=A" } << 1 << 1;
}

// A damaged file gives back what can be read of it: no backup (it was not read whole), and the
// first save keeps the damaged bytes as the unreadable-file copy before it writes the repaired
// structure, which the reader then reads as it is.
void tst_LaunchFile::loadRecovered()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, header);
    QFETCH(QStringList, tree);
    QFETCH(int, entries);
    QFETCH(int, damagedLine);

    const QString path = m_dir->filePath(QStringLiteral("exe.xml"));
    writeBytes(path, bytes);
    LaunchFile file(path);
    AddonStructure s;
    const LoadReport report = file.load(s);

    QCOMPARE(report.outcome, LoadReport::Outcome::Recovered);
    QCOMPARE(report.header, header);
    QCOMPARE(dumpTree(s), tree);
    QCOMPARE(report.recoveredEntries, entries);
    QCOMPARE(report.damagedLine, damagedLine);
    QVERIFY2(!report.reason.isEmpty(), "the reader's reason stays with the report");
    QVERIFY(!QFile::exists(file.backupPath()));
    // The load has changed nothing on disk, so the damaged bytes are still there for the save
    // below to keep.
    QCOMPARE(readBytes(path), bytes);

    QString error;
    QVERIFY2(file.save(s, &error), qPrintable(error));
    QCOMPARE(readBytes(file.unreadableCopyPath()), bytes);
    QVERIFY(sameBytes(readBytes(path), format(s)));
    // A new LaunchFile knows nothing of the earlier load, so a result of Loaded shows that the
    // saved file is whole in itself.
    LaunchFile again(path);
    AddonStructure reread;
    QCOMPARE(again.load(reread).outcome, LoadReport::Outcome::Loaded);
    QCOMPARE(dumpTree(reread), tree);
}

void tst_LaunchFile::backupFailureIsReportedAndFileStillRead()
{
    const QString path = m_dir->filePath(QStringLiteral("exe.xml"));
    writeBytes(path, "<SimBase.Document><Descr>Launch</Descr></SimBase.Document>");
    // A folder where the backup should go: nothing can replace it.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("exe.bak")));

    LaunchFile file(path);
    AddonStructure s;
    const LoadReport report = file.load(s);

    QCOMPARE(report.outcome, LoadReport::Outcome::Loaded);
    // Messages show paths with the platform's own separators, so the expected path is converted
    // first; on Windows the plain Qt path with forward slashes would not be found.
    QVERIFY2(report.backupError.contains(QDir::toNativeSeparators(file.backupPath())),
        qPrintable(report.backupError));
    QCOMPARE(dumpTree(s), QStringList { "Descr=Launch" });
}

void tst_LaunchFile::saveFailsWithPathAndReason_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing folder") << "no-such-folder/exe.xml";
    QTest::newRow("a folder in the way") << "folder";
}

void tst_LaunchFile::saveFailsWithPathAndReason()
{
    QFETCH(QString, name);

    // Made for both rows although only the second one aims at it: there the target path is a
    // folder and cannot be replaced by a file.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    const QString path = m_dir->filePath(name);
    LaunchFile file(path);
    AddonStructure s;
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    QString error;
    QVERIFY(!file.save(s, &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    // The reason follows the path.
    QVERIFY2(error.size() > QDir::toNativeSeparators(path).size() + 20, qPrintable(error));
}

void tst_LaunchFile::refusedSaveLeavesFileUntouched()
{
    const QString path = m_dir->filePath(QStringLiteral("exe.xml"));
    const QByteArray original
        = "<SimBase.Document><!-- keep --><Descr>x</Descr></SimBase.Document>";
    writeBytes(path, original);
    LaunchFile file(path);
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);
    // A comment edited into one that a comment cannot carry.
    s.setValue(s.index(0, 0), QStringLiteral("keep -- this"));

    QString error;
    // The comment is the root's first child, hence index (0, 0) above. Its new text holds two
    // hyphens, so the save fails while formatting, with the file not yet touched.
    QVERIFY(!file.save(s, &error));
    QVERIFY2(error.contains(QLatin1String("keep -- this")), qPrintable(error));
    QCOMPARE(readBytes(path), original);
    // exe.bak comes from the load. The list shows that the refused save left neither a temporary
    // file nor a copy behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList({ "exe.bak", "exe.xml" }));
}

void tst_LaunchFile::unreadableFileIsKeptBeforeItIsReplaced()
{
    const QString path = m_dir->filePath(QStringLiteral("exe.xml"));
    const QByteArray damaged = "<SimBase.Document><Launch.Addon><Name>Kept</Name>"
                               "</SimBase.Document>";
    writeBytes(path, damaged);

    LaunchFile file(path);
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Recovered);
    // The recovered nodes are thrown away on purpose: what is saved no longer holds the entry
    // "Kept", so the copy is the only place where it survives.
    s.clear();
    s.buildDefaultStructure(QStringLiteral("exe.xml"));

    QString error;
    QVERIFY2(file.save(s, &error), qPrintable(error));
    const QString copy = file.unreadableCopyPath();
    QVERIFY(!copy.isEmpty());
    // The copy keeps the base name and the .xml ending around "unreadable-", eight digits, a
    // hyphen and six digits. The pattern ends at $, so nothing may follow the ending.
    QVERIFY2(QRegularExpression(QStringLiteral("/exe\\.unreadable-\\d{8}-\\d{6}\\.xml$"))
                 .match(copy)
                 .hasMatch(),
        qPrintable(copy));
    QCOMPARE(readBytes(copy), damaged);
    QVERIFY(sameBytes(readBytes(path), format(s)));

    // A second save in the same run replaces what the program wrote: no further copy.
    QVERIFY2(file.save(s, &error), qPrintable(error));
    QCOMPARE(QDir(m_dir->path()).entryList({ QStringLiteral("*.unreadable-*") }).size(), 1);
}

void tst_LaunchFile::emptyUnreadableFileIsNotKept()
{
    const QString path = m_dir->filePath(QStringLiteral("exe.xml"));
    writeBytes(path, QByteArray());
    LaunchFile file(path);
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Unreadable);
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    QString error;
    QVERIFY2(file.save(s, &error), qPrintable(error));
    // With no bytes there is nothing to lose, so the path stays empty although the load was
    // Unreadable; a copy depends on both the outcome and the content.
    QVERIFY(file.unreadableCopyPath().isEmpty());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList { "exe.xml" });
}

void tst_LaunchFile::readableFileIsNotCopied()
{
    const QString path = m_dir->filePath(QStringLiteral("exe.xml"));
    writeBytes(path, "<SimBase.Document><Descr>Launch</Descr></SimBase.Document>");
    LaunchFile file(path);
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);
    QString error;
    QVERIFY2(file.save(s, &error), qPrintable(error));
    // The backup from the load is the only other file: a file that was read whole and not changed
    // since needs no further copy.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList({ "exe.bak", "exe.xml" }));
}

void tst_LaunchFile::unreadableReason_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    // The 70000 attributes take five bytes each, about 350 kB, far below the size limit, so it is
    // their number that is refused and not the size of the file.
    QTest::newRow("too many attributes: refused before parsing")
        << "<SimBase.Document" + QByteArray(" a=\"\"").repeated(70000) + "></SimBase.Document>"
        << QStringLiteral("attributes");
    QTest::newRow("document type declaration")
        << QByteArray("<!DOCTYPE x><SimBase.Document/>") << QStringLiteral("document type");
    // Beyond a limit, nothing is recovered, however damaged the rest of the file is.
    const QByteArray root = "<SimBase.Document Type=\"Launch\" version=\"1,0\">";
    // About 4 MB of empty elements, again well below the size limit. The entry after them is
    // damaged but recoverable, and the tree must stay empty all the same.
    QTest::newRow("a node more than the limit, then a damaged tag")
        << root + QByteArray("<a/>").repeated(MaxLaunchFileElements + 1)
            + "<Launch.Addon><Name>A</Name></SimBase.Document>"
        << QStringLiteral("more than 1000000 elements");
    // The root is the first level, so as many nested elements as the limit allows reach one level
    // too deep: 1 + 128 = 129.
    QTest::newRow("nested deeper than the limit, all closed, then a missing end tag")
        << root + QByteArray("<a>").repeated(MaxLaunchFileDepth)
            + QByteArray("</a>").repeated(MaxLaunchFileDepth) + "<Launch.Addon><Name>A</Name>"
        << QStringLiteral("elements nested deeper than 128 levels");
    // The stray end tag comes first, so the ordinary reading stops before it has counted any
    // entry; the limit must then be kept by the repair itself.
    QTest::newRow("damaged first, then a node more than the limit: the repair stops there too")
        << root + "</x>" + QByteArray("<Launch.Addon/>").repeated(MaxLaunchFileElements + 1)
            + "</SimBase.Document>"
        << QStringLiteral("more than 1000000 elements");
    // One attribute more than allowed in a single element, inside a file that a repair could
    // otherwise mend because only the end tag of Path is missing.
    QTest::newRow("too many attributes inside an entry, then a missing end tag")
        << root + "<Launch.Addon><Name"
            + QByteArray(" a=\"\"").repeated(MaxAttributesPerElement + 1)
            + ">A</Name><Path>C:\\a.exe</Launch.Addon></SimBase.Document>"
        << QStringLiteral("attributes");
    QTest::newRow("document type declaration, then a missing end tag")
        << "<!DOCTYPE x>" + root + "<Launch.Addon><Name>A</Launch.Addon></SimBase.Document>"
        << QStringLiteral("document type");
    // The only row that is recovered: unreadableReason() tells it from the limits by the word
    // "line" at the start of its expected reason.
    QTest::newRow("not well-formed: the parser's position")
        << QByteArray("<SimBase.Document>\n<Descr></SimBase.Document>") << QStringLiteral("line 2");
}

// The user sees the program's fixed text; the reason stays with the report.
void tst_LaunchFile::unreadableReason()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    const QString path = m_dir->filePath(QStringLiteral("exe.xml"));
    writeBytes(path, bytes);
    LaunchFile file(path);
    AddonStructure s;
    const LoadReport report = file.load(s);
    // A file that is only not well-formed is recovered; the reader's reason stays all the same.
    const bool limit = !reason.startsWith(QLatin1String("line"));
    QCOMPARE(
        report.outcome, limit ? LoadReport::Outcome::Unreadable : LoadReport::Outcome::Recovered);
    QVERIFY2(report.reason.contains(reason), qPrintable(report.reason));
    if (limit)
        QCOMPARE(nodeCount(s), 0);
    QVERIFY(!QFile::exists(file.backupPath()));
}

void tst_LaunchFile::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<LoadReport::Outcome>("outcome");

    // Both sides of the boundary are tried, so a comparison that refuses the limit itself fails as
    // surely as one that lets a byte more through.
    QTest::newRow("64 MiB: read") << MaxLaunchFileSize << LoadReport::Outcome::Loaded;
    QTest::newRow("a byte more: unreadable")
        << MaxLaunchFileSize + 1 << LoadReport::Outcome::Unreadable;
}

// A launch file larger than the limit is refused before it is parsed, whatever it holds.
void tst_LaunchFile::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(LoadReport::Outcome, outcome);

    QByteArray bytes = "<SimBase.Document Type=\"Launch\" version=\"1,0\"><Descr>Launch</Descr>"
                       "</SimBase.Document>";
    // Fills the file up to the wanted size with blanks after the root's end tag, where XML allows
    // white space. Both rows are thus well-formed, and only the size can make the difference.
    bytes += QByteArray(size - bytes.size(), ' ');
    const QString path = m_dir->filePath(QStringLiteral("exe.xml"));
    writeBytes(path, bytes);
    // Gives the 64 MiB back before the load takes memory for the same bytes again.
    bytes.clear();
    LaunchFile file(path);
    AddonStructure s;
    const LoadReport report = file.load(s);
    QCOMPARE(report.outcome, outcome);
    if (outcome == LoadReport::Outcome::Loaded) {
        QCOMPARE(dumpTree(s), QStringList { "Descr=Launch" });
    } else {
        QCOMPARE(report.reason, QStringLiteral("larger than 64 MiB"));
        QCOMPARE(nodeCount(s), 0);
    }
}

void tst_LaunchFile::versionOnDiskBeforeSave_data()
{
    QTest::addColumn<QByteArray>("atStart"); // null: no file at start
    QTest::addColumn<QByteArray>("beforeSave"); // null: no file when Yes is answered
    QTest::addColumn<QString>("copy"); // the kind of copy kept, or empty for none

    const QByteArray readable = "<SimBase.Document Type=\"Launch\" version=\"1,0\">"
                                "<Descr>Launch</Descr></SimBase.Document>";
    const QByteArray withEntry = "<SimBase.Document Type=\"Launch\" version=\"1,0\">"
                                 "<Descr>Launch</Descr><Launch.Addon><Name>Installed</Name>"
                                 "</Launch.Addon></SimBase.Document>";
    const QByteArray damaged = "<SimBase.Document><Launch.Addon></SimBase.Document>";

    QTest::newRow("an installer added an entry: changed copy")
        << readable << withEntry << QStringLiteral("changed");
    // The test removes and rewrites the file in each row, so it is a new file on disk even here;
    // only a comparison of the bytes can tell that nothing changed.
    QTest::newRow("written again with the same bytes: no copy")
        << readable << readable << QString();
    QTest::newRow("made by another program after a start without one: changed copy")
        << QByteArray() << withEntry << QStringLiteral("changed");
    // QByteArray("") is empty but not null, so an empty file is written, while the null array in
    // the next row leaves no file at all. The test tells the two apart by isNull().
    QTest::newRow("emptied by another program: nothing to keep")
        << readable << QByteArray("") << QString();
    QTest::newRow("removed by another program: nothing to keep")
        << readable << QByteArray() << QString();
    QTest::newRow("unreadable, left alone: unreadable copy")
        << damaged << damaged << QStringLiteral("unreadable");
    // The bytes that could not be read are gone by the time of the save. What is kept is the other
    // program's version, and it is named as changed although the load had failed.
    QTest::newRow("unreadable, then rewritten by another program: changed copy")
        << damaged << withEntry << QStringLiteral("changed");
    QTest::newRow("empty at start, then filled by another program: changed copy")
        << QByteArray("") << withEntry << QStringLiteral("changed");
    // A file of more than a mebibyte has its digest taken while it is read.
    const QByteArray entries
        = QByteArray("<Launch.Addon><Name>Tool</Name></Launch.Addon>\n").repeated(30000);
    // Each entry is 47 bytes long, so 30000 of them make 1410000 bytes, more than the 1048576 of a
    // mebibyte.
    const QByteArray large
        = "<SimBase.Document Type=\"Launch\" version=\"1,0\">" + entries + "</SimBase.Document>";
    // replace() changes the array it is called on, so it works on a copy and leaves the original
    // for the rows below.
    const QByteArray largeWithEntry = QByteArray(large).replace("</SimBase.Document>",
        "<Launch.Addon><Name>Installed</Name></Launch.Addon></SimBase.Document>");
    QTest::newRow("large, an installer added an entry: changed copy")
        << large << largeWithEntry << QStringLiteral("changed");
    QTest::newRow("large, written again with the same bytes: no copy")
        << large << large << QString();
    QTest::newRow("large and unreadable, left alone: unreadable copy") << "<SimBase.Document>"
            + entries << "<SimBase.Document>" + entries << QStringLiteral("unreadable");
}

// Before Yes replaces the file, bytes the program did not write or could not read are kept
// under a name that says why; the user is told where another program's version went.
void tst_LaunchFile::versionOnDiskBeforeSave()
{
    QFETCH(QByteArray, atStart);
    QFETCH(QByteArray, beforeSave);
    QFETCH(QString, copy);

    const QString path = m_dir->filePath(QStringLiteral("exe.xml"));
    // Made without a path and given one by setPath(), so this way of setting up a LaunchFile is
    // covered beside the constructor used by the other tests.
    LaunchFile file;
    file.setPath(path);
    AddonStructure s;
    // A null array means a start without a file: nothing is written or loaded, and the LaunchFile
    // has no earlier bytes to compare with at the save.
    if (!atStart.isNull()) {
        writeBytes(path, atStart);
        file.load(s);
    }
    QFile::remove(path);
    if (!beforeSave.isNull())
        writeBytes(path, beforeSave);
    s.clear();
    s.buildDefaultStructure(QStringLiteral("exe.xml"));

    QString error;
    QString notice;
    QVERIFY2(file.save(s, &error, &notice), qPrintable(error));
    QVERIFY(sameBytes(readBytes(path), format(s)));

    // The hyphen in the pattern matches both kinds of copy but neither exe.xml nor the backup
    // exe.bak.
    const QStringList copies
        = QDir(m_dir->path()).entryList({ QStringLiteral("exe.*-*.xml") }, QDir::Files);
    if (copy.isEmpty()) {
        QCOMPARE(copies, QStringList());
        QVERIFY(notice.isEmpty());
        return;
    }
    QCOMPARE(copies.size(), 1);
    const QString copyPath = m_dir->filePath(copies.first());
    QVERIFY2(QRegularExpression(QStringLiteral("^exe\\.%1-\\d{8}-\\d{6}\\.xml$").arg(copy))
                 .match(copies.first())
                 .hasMatch(),
        qPrintable(copies.first()));
    QCOMPARE(readBytes(copyPath), beforeSave);
    if (copy == QLatin1String("changed")) {
        QCOMPARE(file.changedCopyPath(), copyPath);
        QVERIFY2(notice.contains(QDir::toNativeSeparators(copyPath)), qPrintable(notice));
        QVERIFY2(notice.contains(QDir::toNativeSeparators(path)), qPrintable(notice));
    } else {
        QCOMPARE(file.unreadableCopyPath(), copyPath);
        // A copy of an unreadable file causes no notice; only another program's version does, and
        // that notice names both the copy and the launch file.
        QVERIFY(notice.isEmpty());
    }
}

void tst_LaunchFile::everyChangeByAnotherProgramIsKept()
{
    const QString path = m_dir->filePath(QStringLiteral("exe.xml"));
    writeBytes(path, "<SimBase.Document><Descr>Launch</Descr></SimBase.Document>");
    LaunchFile file(path);
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);
    const auto copies = [this] {
        // The pattern leaves the end of the name open, so a copy with something added to its name
        // to keep it apart from an earlier one is counted as well.
        return QDir(m_dir->path()).entryList({ QStringLiteral("exe.changed-*") }).size();
    };

    const QByteArray first = "<SimBase.Document><Descr>first</Descr></SimBase.Document>";
    writeBytes(path, first);
    QString error;
    QString notice;
    QVERIFY2(file.save(s, &error, &notice), qPrintable(error));
    QCOMPARE(copies(), 1);
    // changedCopyPath() names the latest copy; after the second change below it points to the new
    // one.
    QCOMPARE(readBytes(file.changedCopyPath()), first);

    // What the program wrote itself is not kept.
    notice.clear();
    QVERIFY2(file.save(s, &error, &notice), qPrintable(error));
    QCOMPARE(copies(), 1);
    QVERIFY(notice.isEmpty());

    // A second change after the program's save is kept too, under a name of its own.
    const QByteArray second = "<SimBase.Document><Descr>second</Descr></SimBase.Document>";
    writeBytes(path, second);
    QVERIFY2(file.save(s, &error, &notice), qPrintable(error));
    // Both copies may be made within moments of each other, so the second must find a free name
    // instead of replacing the first.
    QCOMPARE(copies(), 2);
    QCOMPARE(readBytes(file.changedCopyPath()), second);
    QVERIFY2(notice.contains(QDir::toNativeSeparators(file.changedCopyPath())), qPrintable(notice));
}

void tst_LaunchFile::writeDuringTheSaveIsKept_data()
{
    QTest::addColumn<QString>("write"); // what another program does at the last moment
    QTest::addColumn<bool>("kept"); // whether a changed copy holds its version

    QTest::newRow("writes into the file") << "in place" << true;
    QTest::newRow("replaces the file by a new one") << "new file" << true;
    QTest::newRow("writes the same bytes again") << "same bytes" << false;
    QTest::newRow("removes the file") << "remove" << false;
    QTest::newRow("makes the file after a start without one") << "create" << true;
}

// Another program that writes the launch file between the save's check and the moment the new
// file takes its place: its version is kept as the changed copy, never lost.
void tst_LaunchFile::writeDuringTheSaveIsKept()
{
    QFETCH(QString, write);
    QFETCH(bool, kept);

    const QString path = m_dir->filePath(QStringLiteral("exe.xml"));
    const QByteArray original = "<SimBase.Document Type=\"Launch\" version=\"1,0\">"
                                "<Descr>Launch</Descr></SimBase.Document>";
    const QByteArray installed = "<SimBase.Document Type=\"Launch\" version=\"1,0\">"
                                 "<Descr>Launch</Descr><Launch.Addon><Name>Installed</Name>"
                                 "</Launch.Addon></SimBase.Document>";
    // In the "create" row the folder is empty at the start; there file.exists() is false and the
    // structure is built instead of loaded.
    if (write != QLatin1String("create"))
        writeBytes(path, original);
    LaunchFile file(path);
    AddonStructure s;
    if (file.exists())
        QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);
    else
        s.buildDefaultStructure(QStringLiteral("exe.xml"));
    s.appendAddonEntry(LaunchMode::Exe);

    // Counts the runs of the hook. Without the check further down, the rows that expect no copy
    // would also pass if the hook were never called.
    int calls = 0;
    // The hook runs inside save(), after its check of the file and before the new one takes its
    // place. A failing QVERIFY in it returns from the lambda only; the row is marked as failed but
    // the save goes on.
    file.setBeforeReplacing([&] {
        ++calls;
        if (write == QLatin1String("in place") || write == QLatin1String("create")) {
            writeBytes(path, installed);
        } else if (write == QLatin1String("new file")) {
            const QString other = m_dir->filePath(QStringLiteral("installer.tmp"));
            writeBytes(other, installed);
            // QFile::rename() does not overwrite, so the old file is removed first. The path then
            // leads to a different file from the one the save has looked at.
            QFile::remove(path);
            QVERIFY(QFile::rename(other, path));
        } else if (write == QLatin1String("same bytes")) {
            writeBytes(path, original);
        } else {
            QVERIFY(QFile::remove(path));
        }
    });
    QString error;
    QString notice;
    QVERIFY2(file.save(s, &error, &notice), qPrintable(error));
    QVERIFY(calls >= 1);
    QVERIFY(sameBytes(readBytes(path), format(s)));
    QStringList expected { "exe.xml" };
    // The backup is there only if the file was loaded, which leaves it out in the "create" row.
    if (QFile::exists(file.backupPath()))
        expected << "exe.bak";
    if (kept) {
        const QString copy = file.changedCopyPath();
        QCOMPARE(readBytes(copy), installed);
        QVERIFY2(notice.contains(QDir::toNativeSeparators(copy)), qPrintable(notice));
        expected << QFileInfo(copy).fileName();
    } else {
        QVERIFY(file.changedCopyPath().isEmpty());
        QVERIFY(notice.isEmpty());
    }
    // Nothing else is left beside the file: no temporary file, no old version.
    QDir folder(m_dir->path());
    // Hidden and system files are listed too, so a temporary file left with such an attribute
    // would still be noticed.
    QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Both lists are sorted in the same way, because the folder's listing ignores case by default
    // and the expected names were added in no special order.
    names.sort();
    expected.sort();
    QCOMPARE(names, expected);
}

namespace {

// The name goes in without escaping, so it must hold no markup characters. The size of the file
// depends on it alone: "Original" and "Inserted" have 8 characters each, "Installed add-on" has
// 16.
QByteArray launchFileNaming(const QByteArray &name)
{
    return "<SimBase.Document Type=\"Launch\" version=\"1,0\"><Descr>Launch</Descr>"
           "<Launch.Addon><Name>"
        + name + "</Name></Launch.Addon></SimBase.Document>";
}

} // namespace

void tst_LaunchFile::writeToALongUnchangedFileIsKept_data()
{
    QTest::addColumn<QString>("write"); // what another program does just before the exchange
    QTest::addColumn<bool>("kept");

    QTest::newRow("writes the same size in place") << "in place" << true;
    QTest::newRow("writes another size in place") << "longer" << true;
    QTest::newRow("renames a new file of the same size in") << "new file" << true;
    QTest::newRow("writes nothing") << "none" << false;

    // One file per row, all written now and left alone for longer than any file system's clock
    // tick: a save may then tell from the file's state alone that it was not written since.
    m_oldFiles = std::make_unique<QTemporaryDir>();
    QVERIFY(m_oldFiles->isValid());
    // The folder names are the same words as the rows' write column, because the test finds its
    // file through that column. A new row needs its word here too.
    for (const char *row : { "in place", "longer", "new file", "none" }) {
        QVERIFY(QDir(m_oldFiles->path()).mkpath(QLatin1String(row)));
        writeBytes(m_oldFiles->filePath(QLatin1String(row) + QStringLiteral("/exe.xml")),
            launchFileNaming("Original"));
    }
    // The data function runs once before all its rows, so this wait is paid once. It is longer
    // than the two-second steps in which a FAT file system stores write times.
    QTest::qSleep(2500);
}

// A file that nobody wrote for a while, written by another program between the save's read and
// the exchange: its version is kept as the changed copy whatever its size, and the history holds
// no bytes but those that were read.
void tst_LaunchFile::writeToALongUnchangedFileIsKept()
{
    QFETCH(QString, write);
    QFETCH(bool, kept);

    const QString folder = m_oldFiles->filePath(write);
    const QString path = QDir(folder).filePath(QStringLiteral("exe.xml"));
    const QByteArray original = launchFileNaming("Original");
    const QByteArray installed
        = launchFileNaming(write == QLatin1String("longer") ? "Installed add-on" : "Inserted");
    // Checks the test's own data: the same-size rows prove something only if the sizes are really
    // equal, and the other row only if they differ.
    QCOMPARE(installed.size() == original.size(), write != QLatin1String("longer"));
    QCOMPARE(readBytes(path), original);

    LaunchFile file(path);
    // Without a backup the folder holds only the launch file and any copy, which keeps the list at
    // the end short. The history goes to m_dir, outside the folder that is listed.
    file.setWritesBackup(false);
    file.setHistory(FileHistory(m_dir->filePath(QStringLiteral("history"))));
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);
    s.appendAddonEntry(LaunchMode::Exe);
    file.setBeforeReplacing([&] {
        if (write == QLatin1String("new file")) {
            const QString other = QDir(folder).filePath(QStringLiteral("installer.tmp"));
            writeBytes(other, installed);
            QFile::remove(path);
            QVERIFY(QFile::rename(other, path));
        } else if (write != QLatin1String("none")) {
            // Writes into the same file that the save has read, so the bytes that were read may no
            // longer be on disk when the save goes on.
            writeBytes(path, installed);
        }
    });
    QString error;
    QString notice;
    QVERIFY2(file.save(s, &error, &notice), qPrintable(error));
    QVERIFY(sameBytes(readBytes(path), format(s)));
    QStringList expected { "exe.xml" };
    if (kept) {
        QCOMPARE(readBytes(file.changedCopyPath()), installed);
        QVERIFY2(
            notice.contains(QDir::toNativeSeparators(file.changedCopyPath())), qPrintable(notice));
        expected << QFileInfo(file.changedCopyPath()).fileName();
    } else {
        QVERIFY(file.changedCopyPath().isEmpty());
        QVERIFY2(notice.isEmpty(), qPrintable(notice));
    }
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    expected.sort();
    QCOMPARE(names, expected);
    // After a write in place the number of versions is left open, but each one must hold the
    // original bytes. For the other rows the file that was read still exists or was replaced
    // whole, and exactly one version is expected.
    const QStringList versions = file.history().versions(path);
    // Nothing written over the file that was read: the history holds it.
    if (write != QLatin1String("in place") && write != QLatin1String("longer"))
        QCOMPARE(versions.size(), 1);
    for (const QString &version : versions)
        QCOMPARE(readBytes(version), original);
}

void tst_LaunchFile::writeRightAfterASaveIsKept_data()
{
    QTest::addColumn<QString>("write"); // what another program does right after the first save
    QTest::addColumn<bool>("duringTheSave"); // or between the second save's read and exchange
    QTest::addColumn<bool>("kept");

    // Runs the four kinds of write twice: right after the first save, and from the hook inside the
    // second. The suffix in the row's name tells which half failed.
    for (const bool during : { false, true }) {
        const char *const when = during ? ", during the next save" : "";
        QTest::addRow("writes the same size in place%s", when) << "in place" << during << true;
        QTest::addRow("writes another size in place%s", when) << "longer" << during << true;
        QTest::addRow("renames a new file of the same size in%s", when)
            << "new file" << during << true;
        QTest::addRow("writes nothing%s", when) << "none" << during << false;
    }
}

// The file a save has just put in place, written by another program at once, within the same
// tick of the clock: the next save keeps that program's version as the changed copy.
void tst_LaunchFile::writeRightAfterASaveIsKept()
{
    QFETCH(QString, write);
    QFETCH(bool, duringTheSave);
    QFETCH(bool, kept);

    const QString path = m_dir->filePath(QStringLiteral("exe.xml"));
    writeBytes(path, launchFileNaming("Original"));
    LaunchFile file(path);
    file.setWritesBackup(false);
    file.setHistory(FileHistory(m_dir->filePath(QStringLiteral("history"))));
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);
    s.appendAddonEntry(LaunchMode::Exe);
    QString error;
    QVERIFY2(file.save(s, &error), qPrintable(error));
    // Taken from disk after the first save, so the other program's version differs from it in the
    // name only and has the same layout and entries.
    const QByteArray saved = readBytes(path);
    QByteArray installed = saved;
    if (write == QLatin1String("longer"))
        installed.replace("Original", "Installed add-on");
    else
        installed.replace("Original", "Inserted");
    // Replacing "Original" by "Inserted" keeps the size and "Installed add-on" adds 8 bytes. If
    // the first save had lost the name, nothing would be replaced and the "longer" row would stop
    // here.
    QCOMPARE(installed.size() == saved.size(), write != QLatin1String("longer"));

    const auto otherProgram = [&] {
        if (write == QLatin1String("new file")) {
            const QString other = m_dir->filePath(QStringLiteral("installer.tmp"));
            writeBytes(other, installed);
            QFile::remove(path);
            QVERIFY(QFile::rename(other, path));
        } else if (write != QLatin1String("none")) {
            QFile inPlace(path);
            // ReadWrite opens the existing file without emptying it, so the bytes are written over
            // the old ones from the start. The new version is never shorter, so no old bytes
            // remain at the end.
            QVERIFY(inPlace.open(QIODevice::ReadWrite));
            QCOMPARE(inPlace.write(installed), installed.size());
        }
    };
    if (duringTheSave)
        file.setBeforeReplacing(otherProgram);
    else
        otherProgram();
    // Another entry makes the second save differ from the first, so it has something to replace in
    // each row, even where no other program writes.
    s.appendAddonEntry(LaunchMode::Exe);
    QString notice;
    QVERIFY2(file.save(s, &error, &notice), qPrintable(error));
    QVERIFY(sameBytes(readBytes(path), format(s)));
    if (kept) {
        QCOMPARE(readBytes(file.changedCopyPath()), installed);
        QVERIFY2(
            notice.contains(QDir::toNativeSeparators(file.changedCopyPath())), qPrintable(notice));
    } else {
        QVERIFY(file.changedCopyPath().isEmpty());
        QVERIFY2(notice.isEmpty(), qPrintable(notice));
    }
    // The history holds the bytes of the first save, or another program's version where that
    // program wrote it before the second save read it; never bytes that were not in the file.
    const QStringList versions = file.history().versions(path);
    QVERIFY(!versions.isEmpty());
    for (const QString &version : versions) {
        const QByteArray bytes = readBytes(version);
        QVERIFY(bytes == launchFileNaming("Original") || bytes == saved
            || (!duringTheSave && bytes == installed));
    }
}

void tst_LaunchFile::historyKeepsOnlyWhatTheSaveReplaces_data()
{
    // "Second" and "Secund" are 6 characters each and "The second" is 10, so the middle row can be
    // told from the first by its bytes only, not by its size.
    QTest::addColumn<QByteArray>("next"); // what the second save writes, in place of "Second"
    QTest::addColumn<bool>("kept"); // whether the history keeps what that save replaces

    QTest::newRow("the same bytes") << QByteArray("Second") << false;
    QTest::newRow("other bytes of the same size") << QByteArray("Secund") << true;
    QTest::newRow("bytes of another size") << QByteArray("The second") << true;
}

// A save that writes the bytes the file holds already keeps no version of them; any other keeps
// what it replaces, whatever its size.
void tst_LaunchFile::historyKeepsOnlyWhatTheSaveReplaces()
{
    QFETCH(QByteArray, next);
    QFETCH(bool, kept);

    const QString path = m_dir->filePath(QStringLiteral("exe.xml"));
    writeBytes(path, launchFileNaming("First"));
    LaunchFile file(path);
    file.setWritesBackup(false);
    file.setHistory(FileHistory(m_dir->filePath(QStringLiteral("history"))));
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);
    QString error;
    // saveExactly() writes the given bytes and not the structure, so the test decides to the byte
    // what each version holds.
    QVERIFY2(file.saveExactly(launchFileNaming("Second"), &error), qPrintable(error));
    // The first save has replaced the file named "First", which is the one version so far; the
    // second save adds another only if its bytes differ.
    QCOMPARE(file.history().versions(path).size(), 1);
    QVERIFY2(file.saveExactly(launchFileNaming(next), &error), qPrintable(error));
    QCOMPARE(readBytes(path), launchFileNaming(next));
    const QStringList versions = file.history().versions(path);
    QCOMPARE(versions.size(), kept ? 2 : 1);
    // The newest version comes first in the list, so the oldest one, "First", is at its end in
    // every row, and "Second" leads the list only where it was kept.
    QCOMPARE(readBytes(versions.last()), launchFileNaming("First"));
    if (kept)
        QCOMPARE(readBytes(versions.first()), launchFileNaming("Second"));
}

// What a file has beside its bytes: on Windows its attributes, elsewhere its permission bits.
static unsigned fileAttributes(const QString &path)
{
#ifdef Q_OS_WIN
    const DWORD attributes
        = GetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str());
    // A file whose attributes cannot be read gives 0, which matches none of the rows. The mask
    // leaves out attributes that Windows or the file system may set by itself.
    return attributes == INVALID_FILE_ATTRIBUTES
        ? 0
        : attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
#else
    return unsigned(QFile::permissions(path));
#endif
}

static bool setFileAttributes(const QString &path, unsigned attributes)
{
#ifdef Q_OS_WIN
    // Sets the complete set of attributes and does not add to it: one that is not in the value is
    // cleared, so each row starts from a known state.
    return SetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str(), attributes);
#else
    return QFile::setPermissions(path, QFile::Permissions(attributes));
#endif
}

void tst_LaunchFile::saveKeepsTheFileAttributes_data()
{
    QTest::addColumn<unsigned>("attributes");
#ifdef Q_OS_WIN
    // Windows sets the archive attribute on files that are written, so each row includes it;
    // without it, the attributes after a save could differ for that reason alone.
    QTest::newRow("hidden") << unsigned(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    QTest::newRow("hidden and system")
        << unsigned(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    QTest::newRow("archive only") << unsigned(FILE_ATTRIBUTE_ARCHIVE);
#else
    using P = QFile::Permission;
    // On Unix, QFile::permissions() reports the rights of the owner and those of the current user
    // separately. Both are listed, so that the value read back equals the value that was set.
    QTest::newRow("owner only") << unsigned(
        P::ReadOwner | P::WriteOwner | P::ReadUser | P::WriteUser);
    QTest::newRow("group reads") << unsigned(
        P::ReadOwner | P::WriteOwner | P::ReadUser | P::WriteUser | P::ReadGroup);
    QTest::newRow("everyone reads and writes") << unsigned(P::ReadOwner | P::WriteOwner
        | P::ReadUser | P::WriteUser | P::ReadGroup | P::WriteGroup | P::ReadOther | P::WriteOther);
#endif
}

// Saved once by a read and once as a new version of a file another program wrote: the new file
// has the old one's attributes either way.
void tst_LaunchFile::saveKeepsTheFileAttributes()
{
    QFETCH(unsigned, attributes);
    const QString path = m_dir->filePath(QStringLiteral("exe.xml"));
    writeBytes(path, "<SimBase.Document><Descr>Launch</Descr></SimBase.Document>");
    QVERIFY(setFileAttributes(path, attributes));
    // Reads the attributes back before the save, so a file system that cannot hold them fails here
    // and not as an error of the save.
    QCOMPARE(fileAttributes(path), attributes);
    LaunchFile file(path);
    AddonStructure s;
    QCOMPARE(file.load(s).outcome, LoadReport::Outcome::Loaded);
    const QModelIndex descr = s.childByLabel({}, u"Descr");
    // The changed text makes the save write different bytes and also proves, further down, that
    // the file with these attributes is the new one.
    s.setValue(descr, QStringLiteral("Launch, saved"));
    QString error;
    QVERIFY2(file.save(s, &error), qPrintable(error));
    QVERIFY(readBytes(path).contains("Launch, saved"));
    QCOMPARE(fileAttributes(path), attributes);

    // The file now holds bytes the program did not write, so the next save also has to keep a
    // changed copy. The attributes must survive this way of saving as well.
    writeBytes(path, "<SimBase.Document><Descr>Another program's</Descr></SimBase.Document>");
    s.setValue(descr, QStringLiteral("Launch, saved again"));
    QString notice;
    QVERIFY2(file.save(s, &error, &notice), qPrintable(error));
    // Shows that the save really took the way with a copy; otherwise the last comparison would
    // only repeat the first.
    QVERIFY(!file.changedCopyPath().isEmpty());
    QVERIFY(readBytes(path).contains("Launch, saved again"));
    QCOMPARE(fileAttributes(path), attributes);
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included below
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_LaunchFile)
#include "tst_launchfile.moc"
