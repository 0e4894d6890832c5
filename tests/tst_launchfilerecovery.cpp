/*
 * Feeds damaged, cut and sound launch files to recoverTreeFromXml and compares what it gives back
 * with expected trees. A tree is flattened to a list of lines by dumpTree, so that one comparison
 * covers names, values, order and nesting. The strict reader, loadTreeFromXml, is the yardstick:
 * it must refuse the damaged rows, agree with the repair on sound files, and mostly also read back
 * what the repair writes. Besides the tree, the Recovery result is checked for the number of
 * entries, the line where damage begins (0 for none) and whether a root was found. Test data comes
 * partly from byte strings built here and partly from files under DataDir.
 */
#include "addonstructure.h"
#include "launchfilereader.h"
#include "launchfilerecovery.h"
#include "markuplimits.h"
#include "treedump.h"

#include "testfiles.h"

#include <QtTest>

#include <QStringEncoder>

// Reading damaged launch files: each kind of damage that installers and hand edits leave, the
// real damaged files of the corpus, every cut of a sound file, and sound files, which read exactly
// as the XML reader reads them.
class tst_LaunchFileRecovery : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds these slots by name: a slot runs once for each row that its partner ending in
    // _data adds. The last two slots have no such partner and run once.
    void damageKinds_data();
    void damageKinds();
    void nothingFound_data();
    void nothingFound();
    void readerLimitsStay_data();
    void readerLimitsStay();
    void repairStopsAtTheNodeLimit_data();
    void repairStopsAtTheNodeLimit();
    void realDamagedFiles_data();
    void realDamagedFiles();
    void soundFilesReadAsTheReaderReadsThem_data();
    void soundFilesReadAsTheReaderReadsThem();
    void undeclaredPrefixAsTheReaderTakesIt_data();
    void undeclaredPrefixAsTheReaderTakesIt();
    void everyCutOfASoundFile_data();
    void everyCutOfASoundFile();
    void repairedFileIsWrittenInTheLayout();
    void failureLeavesTheStructure();
};

// The build must define TEST_DATA_DIR as a quoted string, since QStringLiteral takes nothing but a
// literal.
static const QString DataDir = QStringLiteral(TEST_DATA_DIR);
static const QByteArray Root = "<SimBase.Document Type=\"Launch\" version=\"1,0\">\n";
static const QByteArray Header = "  <Descr>Launch</Descr>\n  <Filename>exe.xml</Filename>\n"
                                 "  <Disabled>False</Disabled>\n"
                                 "  <Launch.ManualLoad>False</Launch.ManualLoad>\n";
static const QByteArray End = "</SimBase.Document>\n";

// Gives an entry of exactly five lines. The rows below damage it by replacing pieces of this text,
// indentation and line break included, so a change of layout here would make those replacements
// match nothing. Name and path go in unescaped and must hold no markup.
static QByteArray entry(const QByteArray &name, const QByteArray &path)
{
    return "  <Launch.Addon>\n    <Disabled>False</Disabled>\n    <Name>" + name
        + "</Name>\n    <Path>" + path + "</Path>\n  </Launch.Addon>\n";
}

// The dump lines that a sound entry() reads to. Children of the root stand without indentation, an
// entry's children two blanks in.
static QStringList entryTree(const QString &name, const QString &path)
{
    return { "Launch.Addon=", "  Disabled=False", "  Name=" + name, "  Path=" + path };
}

// The first line is the one that recovered() builds from the root, the other four are dump lines.
// Rows that expect the root without a header take just first().
static const QStringList HeaderTree { "SimBase.Document  Type=Launch  Version=1,0", "Descr=Launch",
    "Filename=exe.xml", "Disabled=False", "Launch.ManualLoad=False" };

// The header line and the tree, as one list.
static QStringList recovered(const AddonStructure &s, const Recovery &recovery)
{
    QStringList lines;
    // A missing root gets a line of its own, so a row can tell it apart from a root whose type and
    // version merely equal the defaults.
    lines << (recovery.rootFound ? recovery.rootName + QStringLiteral("  Type=") + s.rootType()
                + QStringLiteral("  Version=") + s.rootVersion()
                                 : QStringLiteral("no document element"));
    return lines + dumpTree(s);
}

// Reads with the strict reader and gives lines of the same form as recovered(), so the two can be
// compared directly. The lines are built even when the read fails: look at ok before using them.
static QStringList readStrictly(const QByteArray &bytes, bool *ok)
{
    AddonStructure s;
    QString rootName;
    *ok = loadTreeFromXml(bytes, s, &rootName);
    QStringList lines { rootName + QStringLiteral("  Type=") + s.rootType()
        + QStringLiteral("  Version=") + s.rootVersion() };
    return lines + dumpTree(s);
}

void tst_LaunchFileRecovery::damageKinds_data()
{
    // Each row gives the damaged bytes, the expected lines with the root first, the number of
    // entries that count as recovered, and the line, counted from 1, where damage is first seen.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("damagedLine");

    const QStringList alpha = entryTree("Alpha", "C:\\A\\a.exe");
    const QStringList beta = entryTree("Beta", "C:\\B\\b.exe");
    const QByteArray a = entry("Alpha", "C:\\A\\a.exe");
    const QByteArray b = entry("Beta", "C:\\B\\b.exe");
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\n";

    // Lines: 1 declaration, 2 root, 3-6 header, 7-11 first entry, 12-16 second entry.
    QTest::newRow("entry pasted after the root's end")
        << decl + Root + Header + a + End + b << HeaderTree + alpha + beta << 2 << 13;
    QTest::newRow("entries in a second root: its repeated header is dropped")
        << decl + Root + Header + a + End + Root + Header + b + End << HeaderTree + alpha + beta
        << 2 << 13;
    QTest::newRow("</Launch.Addon> missing: the next entry does not sit inside")
        << decl + Root + Header + QByteArray(a).replace("  </Launch.Addon>\n", "") + b + End
        << HeaderTree + alpha + beta << 2 << 7;
    QTest::newRow("</Launch.Addon> missing before the root's end")
        << decl + Root + Header + a + QByteArray(b).replace("  </Launch.Addon>\n", "") + End
        << HeaderTree + alpha + beta << 2 << 12;
    QTest::newRow("<\\Path> written for </Path>")
        << decl + Root + Header + QByteArray(a).replace("</Path>", "<\\Path>") + b + End
        << HeaderTree + alpha + beta << 2 << 10;
    QTest::newRow("</path> in other letter case")
        << decl + Root + Header + QByteArray(a).replace("</Path>", "</path>") + b + End
        << HeaderTree + alpha + beta << 2 << 10;
    QTest::newRow("</Path cut off: the value ends at the next tag")
        << decl + Root + Header + QByteArray(a).replace("</Path>", "</Path") + b + End
        << HeaderTree + alpha + beta << 2 << 10;
    QTest::newRow("end tag missing: the child ends where the next child begins") << decl + Root
            + Header
            + QByteArray(a)
                  .replace("</Name>", "")
                  .replace("<Path>C:\\A\\a.exe</Path>", "<Path>C:\\A\\a.exe")
            + b + End << HeaderTree + alpha + beta << 2 << 9;
    QTest::newRow("second XML declaration in the middle")
        << decl + Root + Header + a + decl + b + End << HeaderTree + alpha + beta << 2 << 12;
    // The second root has no header of its own, and its mark, declaration and start tag leave
    // nothing in the tree.
    QTest::newRow("byte-order mark in the middle")
        << decl + Root + Header + a + End + "\xEF\xBB\xBF" + decl + Root + b + End
        << HeaderTree + alpha + beta << 2 << 13;
    QTest::newRow("NUL bytes in the middle")
        << decl + Root + Header + a + QByteArray(40, '\0') + "\n" + b + End
        << HeaderTree + alpha + beta << 2 << 12;
    QTest::newRow("a browser's line above the root")
        << "This XML file does not appear to have any style information associated with it. "
           "The document tree is shown below.\n"
            + Root + Header + a + End
        << HeaderTree + alpha << 1 << 1;
    // Loose text appears in four places: between entries, inside the third entry, after it, and
    // behind the root's end. None of it may become a value or a node.
    QTest::newRow("text between elements and lines that are not markup")
        << decl + Root + Header + a + "Here comes the second one:\n" + b
            + QByteArray(b).replace("<Name>", "see below\n    <Name>") + "}\n" + End + "<<<\n"
        << HeaderTree + alpha + beta + beta << 3 << 12;
    // In XML a comment ends only at "-->", so read strictly this one would run on over the second
    // entry.
    QTest::newRow("comment ending in --!> (a later entry is not swallowed)")
        << decl + Root + Header + a + "  <!-- NEW APPLICATIONS TO START HERE --!>\n" + b + End
        << HeaderTree + alpha + beta << 2 << 12;
    QTest::newRow("comment holding --, and a sound comment that stays")
        << decl + Root + Header + "  <!-- a -- b -->\n  <!-- kept -->\n" + a + End
        << HeaderTree + QStringList { "#comment= kept " } + alpha << 1 << 7;
    // "<!" followed by anything but DOCTYPE, "--" or "[CDATA[" is no document type declaration:
    // it is passed over up to its '>'.
    for (const char *comment : { "<!- NEW APPLICATIONS TO START HERE ->", "<! -- x -->", "<!-x-->",
             "<!doctype x>", "<!ELEMENT x ANY>", "<!>", "<![CDATA x]>" })
        QTest::newRow(qPrintable(QStringLiteral("hand-made markup %1").arg(comment)))
            << decl + Root + Header + a + "  " + comment + "\n" + b + End
            << HeaderTree + alpha + beta << 2 << 12;
    // Outside every entry, only an entry's own setting makes an entry; other elements are debris.
    const QByteArray stray = QByteArray("</x><y>").repeated(200);
    QTest::newRow("</x><y> 200 times between entries: nothing invented")
        << decl + Root + Header + a + "  " + stray + "\n" + b + End << HeaderTree + alpha + beta
        << 2 << 12;
    // Of 200 start tags the expected tree keeps a single y without a value, and the entry after
    // them stays whole.
    QTest::newRow("</x><y> 200 times in the header: the first <y> is the header's")
        << decl + Root + Header + "  " + stray + "\n" + a + End
        << HeaderTree + QStringList { "y=" } + alpha << 1 << 7;
    QTest::newRow("an unknown element with settings inside, between entries: passed over whole")
        << decl + Root + Header + a + "  <Extra><Name>X</Name><Path>C:\\x.exe</Path></Extra>\n" + b
            + "</Extra>" + End
        << HeaderTree + alpha + beta << 2 << 12;
    QTest::newRow("a header name again after the header, not an entry's setting") << decl + Root
            + Header + "  <Descr>Again</Descr>\n  <Filename>x</Filename>\n" + a + "</Bogus>"
            + End << HeaderTree + alpha << 1 << 7;
    QTest::newRow("settings after the last entry become one entry; unknown ones between them go")
        << decl + Root + Header + a
            + "  <Name>Gamma</Name>\n  <Junk/>\n  <Path>C:\\G\\g.exe</Path>\n</Bogus>" + End
        << HeaderTree + alpha
            + QStringList { "Launch.Addon=", "  Name=Gamma", "  Path=C:\\G\\g.exe" }
        << 2 << 12;
    // The tree holds two entries but the count is 1: an entry counts only with a Name or a Path,
    // and this one has just Disabled.
    QTest::newRow("an entry of only settings that name nothing is kept, not counted")
        << decl + Root + Header + a + "  <Disabled>True</Disabled>\n</Bogus>" + End
        << HeaderTree + alpha + QStringList { "Launch.Addon=", "  Disabled=True" } << 1 << 12;
    // Elements left open inside an entry end at the entry's end tag, however many: the entry
    // keeps them as its children, and the entries around it are whole.
    for (const int count : { 5, 127, 128, 300 }) {
        QByteArray hopeless = "  <Launch.Addon>\n    <Name>Hopeless</Name>\n    ";
        QStringList hopelessTree { "Launch.Addon=", "  Name=Hopeless" };
        for (int i = 0; i < count; ++i) {
            const QByteArray name = i % 2 ? "b" : "a";
            hopeless += "<" + name + ">";
            hopelessTree << "  " + QString::fromLatin1(name) + "=";
        }
        QTest::newRow(qPrintable(
            QStringLiteral("an entry of %1 unclosed tags between two sound ones").arg(count)))
            << decl + Root + Header + a + hopeless + "\n  </Launch.Addon>\n" + b + End
            << HeaderTree + alpha + hopelessTree + beta << 3 << 14;
    }
    QTest::newRow("entry without its <Launch.Addon> start tag, after another entry")
        << decl + Root + Header + a + QByteArray(b).replace("  <Launch.Addon>\n", "") + End
        << HeaderTree + alpha + beta << 2 << 12;
    QTest::newRow("entry without its <Launch.Addon> start tag, after the header")
        << decl + Root + Header + QByteArray(a).replace("  <Launch.Addon>\n", "") + b + End
        << HeaderTree + alpha + beta << 2 << 7;
    QTest::newRow("two entries without any entry tags, the file damaged elsewhere") << decl + Root
            + Header
            + QByteArray(a).replace("  <Launch.Addon>\n", "").replace("  </Launch.Addon>\n", "")
            + QByteArray(b).replace("  <Launch.Addon>\n", "").replace("  </Launch.Addon>\n", "")
            + "</SimBase.Document" << HeaderTree + alpha + beta << 2 << 7;
    // The tag <Path> has 6 characters, so 8 leave "C:" of the value. A half-read path must not
    // pass for a whole one: the child is dropped, while Disabled and Name stay and the entry
    // counts.
    QTest::newRow("cut off in the middle of an entry: the complete children stay")
        << decl + Root + Header + a + b.left(b.indexOf("<Path>") + 8)
        << HeaderTree + alpha + QStringList { "Launch.Addon=", "  Disabled=False", "  Name=Beta" }
        << 2 << 15;
    QTest::newRow("cut off right after an entry's start tag: the empty entry goes") << decl + Root
            + Header + a + "  <Launch.Addon>\n    <Disa" << HeaderTree + alpha << 1 << 13;
    QByteArray many = decl + Root + Header;
    QStringList manyTree = HeaderTree;
    // Taken literally, each entry would sit inside the one before and the depth would reach twice
    // the limit. The repair must end an entry where the next begins, so the result stays flat.
    for (int i = 0; i < 2 * MaxLaunchFileDepth; ++i) {
        many += QByteArray(a).replace("  </Launch.Addon>\n", "");
        manyTree += alpha;
    }
    QTest::newRow("more entries without end tags than the reader nests")
        << many + End << manyTree << 2 * MaxLaunchFileDepth << 7;
    QTest::newRow("duplicated entries stay duplicated")
        << decl + Root + Header + a + a + End + a << HeaderTree + alpha + alpha + alpha << 3 << 18;
    QTest::newRow("root start tag missing: header from the program, entries kept")
        << decl + a + End << QStringList { "no document element" } + alpha << 1 << 2;
    // Nodes keep the order of the bytes: the entry stands before the header settings, because the
    // root's start tag came after it.
    QTest::newRow("root start tag after the entries: its header is found")
        << decl + a + Root + Header + End << HeaderTree.mid(0, 1) + alpha + HeaderTree.mid(1) << 1
        << 2;
    QTest::newRow("values as written, references decoded, a lone & kept")
        << decl + Root
            + "  <Launch.Addon>\n    <Name>R&amp;D &#228; &#x20AC;</Name>\n"
              "    <Path>C:\\Games & Sims\\x.exe</Path>\n    <CommandLine>  -a \"b\"  "
              "</CommandLine>\n  </Launch.Addon>\n"
        << QStringList { HeaderTree.first(),
               "Launch.Addon=", QStringLiteral("  Name=R&D \u00E4 \u20AC"),
               "  Path=C:\\Games & Sims\\x.exe", "  CommandLine=  -a \"b\"  " }
        << 1 << 5;
    // The declared encoding makes the byte F6 sound here. What is damaged is the end: neither the
    // entry nor the root is closed, and the last line with content, 4, is reported.
    QTest::newRow("declared Windows-1252: an umlaut as declared")
        << decl + Root + "  <Launch.Addon>\n    <Path>C:\\J\xF6rg\\a.exe</Path>\n"
        << QStringList { HeaderTree.first(),
               "Launch.Addon=", QStringLiteral("  Path=C:\\J\u00F6rg\\a.exe") }
        << 1 << 4;
    QTest::newRow("declared UTF-8, a Windows-1252 byte: read as Windows shows it")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + Root
            + "  <Launch.Addon>\n    <Name>\xE2\x82\xAC</Name>\n    <Path>C:\\J\xF6rg\\a.exe</Path>"
              "\n  </Launch.Addon>\n"
        << QStringList { HeaderTree.first(), "Launch.Addon=", QStringLiteral("  Name=\u20AC"),
               QStringLiteral("  Path=C:\\J\u00F6rg\\a.exe") }
        << 1 << 5;
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QTest::newRow("UTF-16 with a byte-order mark")
        << QByteArray(utf16.encode(QString::fromUtf8(
               "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + Root + a + "<Launch.Addon>\n")))
        << QStringList { HeaderTree.first() } + alpha << 1 << 8;
    // The reader takes no instruction target with a colon, and no element prefix that is not
    // declared: the repaired file would not read at all.
    QTest::newRow("an instruction target with a colon is passed over")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + Root + Header + "<?a:b x?>\n" + a
            + QByteArray(b).replace("  </Launch.Addon>\n", "") + End
        << HeaderTree + alpha + beta << 2 << 7;
    QTest::newRow("declared Windows-1252: an element with a prefix is passed over")
        << decl + Root + Header + QByteArray(a).replace("<Name>", "<a:b>x</a:b><Name>")
            + QByteArray(b).replace("  </Launch.Addon>\n", "") + End
        << HeaderTree + alpha + beta << 2 << 9;
    // However many blanks stand before its name, an end tag is told by that name.
    QTest::newRow("blanks before a stray </Launch.Addon>: it still ends the entry it stands for")
        << decl + Root + Header
            + QByteArray(a)
                  .replace("  <Launch.Addon>\n", "")
                  .replace("</Launch.Addon>", "</" + QByteArray(300, ' ') + "Launch.Addon>")
            + "  <CommandLine>-x</CommandLine>\n" + b + End
        << HeaderTree + alpha + QStringList { "Launch.Addon=", "  CommandLine=-x" } + beta << 2
        << 7;
    QTest::newRow("root attributes in other order, a blank before >, the end tag missing")
        << decl + "<SimBase.Document version=\"1,0\" Type=\"SimConnect\" >\n" + a
        << QStringList { "SimBase.Document  Type=SimConnect  Version=1,0" } + alpha << 1 << 7;
}

void tst_LaunchFileRecovery::damageKinds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, tree);
    QFETCH(int, entries);
    QFETCH(int, damagedLine);

    // Guards the row itself: bytes that the strict reader accepts would test nothing about repair.
    // A replace() that no longer matches its text could bring that about.
    bool sound = true;
    readStrictly(bytes, &sound);
    QVERIFY2(!sound, "the fixture is not damaged");

    AddonStructure s;
    Recovery recovery;
    QVERIFY(recoverTreeFromXml(bytes, s, &recovery));
    QCOMPARE(recovered(s, recovery), tree);
    QCOMPARE(recovery.entries, entries);
    QCOMPARE(recovery.damagedLine, damagedLine);

    // What was recovered is written as a file that the reader reads to the same tree. (A
    // comment node is refused by the writer as it is for a sound file.)
    QByteArray written;
    QString error;
    // The writer may refuse only because of a comment node. Any other error fails the row.
    if (!saveTreeToXml(s, &written, &error)) {
        QVERIFY2(error.contains(QLatin1String("#comment")), qPrintable(error));
        return;
    }
    bool ok = false;
    const QStringList reread = readStrictly(written, &ok);
    QVERIFY2(ok, written.constData());
    // The root line is left out, since a tree recovered without a root has a placeholder there
    // that no written file can give back.
    QCOMPARE(reread.mid(1), dumpTree(s));
}

void tst_LaunchFileRecovery::nothingFound_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blank lines") << QByteArray("\r\n\r\n  \n");
    QTest::newRow("only a declaration")
        << QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\n");
    QTest::newRow("plain text") << QByteArray("Launch list of my add-ons: none yet.\n");
    QTest::newRow("NUL bytes only") << QByteArray(4096, '\0');
    // The length is given because the bytes contain NUL: without it the array would end after the
    // first 3 of its 10 bytes.
    QTest::newRow("executable file") << QByteArray("MZ\x90\x00\x03\x00\x00\x00\x04\x00", 10);
    QByteArray binary;
    // The factor is odd, so every 256 steps run through all byte values once. The 4096 bytes thus
    // hold each value 16 times, '<' and '>' among them, and are the same in every run.
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 7919 + 13) % 256);
    // Well-formed elements with names foreign to a launch file: finding markup alone must not
    // count as success.
    binary.insert(1000, "<a><b>x</b>");
    QTest::newRow("binary bytes with markup-like pieces, none of a launch file") << binary;
    // A root start tag without its '>' is no root. everyCutOfASoundFile() draws the same border.
    QTest::newRow("the root's start tag cut off")
        << QByteArray("<?xml version=\"1.0\"?>\n<SimBase.Document Type=\"Lau");
    QTest::newRow("stray characters") << QByteArray("<<<>>> & </> <!>");
}

// Bytes that hold no element: the structure stays as it was, as for any unreadable file.
void tst_LaunchFileRecovery::nothingFound()
{
    QFETCH(QByteArray, bytes);

    AddonStructure s;
    // Starts from a filled structure, so that a failed recovery which cleared or replaced it would
    // show in the dump.
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    const QStringList before = dumpTree(s);
    Recovery recovery;
    QVERIFY(!recoverTreeFromXml(bytes, s, &recovery));
    QCOMPARE(dumpTree(s), before);
    QCOMPARE(recovery.entries, 0);
}

void tst_LaunchFileRecovery::readerLimitsStay_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray deep = QByteArray("<a>").repeated(MaxLaunchFileDepth + 2);
    QTest::newRow("nested deeper than the reader goes, cut off at the end")
        << Root + "<Launch.Addon><Name>x</Name>" + deep + "<b>x</b>";
    // These tags all match, so it is the depth alone that has to stop both readers.
    QTest::newRow("nested deeper than the reader goes, end tags all there")
        << Root + deep + QByteArray("</a>").repeated(MaxLaunchFileDepth + 2) + End;
    QByteArray attributes;
    // The loop runs up to and including the limit, which gives one attribute too many. The numbers
    // keep the names distinct, as a repeated attribute would be an error of another kind.
    for (int i = 0; i <= MaxAttributesPerElement; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"\"";
    QTest::newRow("too many attributes") << Root + "<Launch.Addon" + attributes + ">";
    QTest::newRow("document type declaration")
        << "<!DOCTYPE x [<!ENTITY e \"x\">]>" + Root + "<Launch.Addon><Name>&e;</Name>";
}

// What the reader refuses for its limits is not read by another way. (Entries that only lack
// their end tags are not nested, however many there are.)
void tst_LaunchFileRecovery::readerLimitsStay()
{
    QFETCH(QByteArray, bytes);

    AddonStructure s;
    // No Recovery object is passed: the caller may do without the details.
    QVERIFY(!recoverTreeFromXml(bytes, s, nullptr));
    QCOMPARE(nodeCount(s), 0);
}

void tst_LaunchFileRecovery::repairStopsAtTheNodeLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("nodes"); // -1: refused

    // The stray end tag comes first: the reader stops there, before it counts the nodes.
    const QByteArray entries = QByteArray("<Launch.Addon/>").repeated(MaxLaunchFileElements);
    // The dropped </x> adds no node and the root is not counted, so exactly the limit is reached
    // and must still pass. These empty entries are closed and stay, unlike one that is cut off
    // after its start tag.
    QTest::newRow("damaged, then as many nodes as the reader takes")
        << Root + "</x>" + entries + End << MaxLaunchFileElements;
    // A comment is a node too and goes one beyond the limit.
    QTest::newRow("damaged, then one node more")
        << Root + "</x>" + entries + "<!--c-->" + End << -1;
    QTest::newRow("damaged, then one entry more, cut off")
        << Root + "</x>" + entries + "<Launch.Addon/>" << -1;
}

// The repair counts what it writes and stops beyond the reader's limit of nodes, as the reader
// would stop on the repaired document; the structure stays as it was.
void tst_LaunchFileRecovery::repairStopsAtTheNodeLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, nodes);

    AddonStructure s;
    Recovery recovery;
    QCOMPARE(recoverTreeFromXml(bytes, s, &recovery), nodes >= 0);
    QCOMPARE(recovery.tooManyNodes, nodes < 0);
    // For a refused row -1 becomes 0, the node count of the fresh structure that must stay
    // untouched.
    QCOMPARE(nodeCount(s), std::max(nodes, 0));
    if (nodes >= 0)
        QCOMPARE(recovery.entries, 0); // empty entries bring no add-on back
}

void tst_LaunchFileRecovery::realDamagedFiles_data()
{
    QTest::addColumn<QString>("file");
    const QStringList names = QDir(DataDir + QStringLiteral("/corpus"))
                                  .entryList({ "exe-malformed-*.xml" }, QDir::Files, QDir::Name);
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << name;
    // Guards against a wrong folder or missing files, which would leave few rows or none and let
    // the test pass without testing anything. A new file that matches the pattern is picked up by
    // itself but needs its stored tree.
    QVERIFY(names.size() >= 7);
}

// The damaged files that users posted read to the trees stored in data/trees/recovered (with the
// entries count and damaged line on the first line). TRELVANE_WRITE_TREES=1 writes them anew.
void tst_LaunchFileRecovery::realDamagedFiles()
{
    QFETCH(QString, file);

    const QByteArray bytes = readBytes(DataDir + QStringLiteral("/corpus/") + file);
    AddonStructure s;
    Recovery recovery;
    QVERIFY(recoverTreeFromXml(bytes, s, &recovery));
    const QStringList lines = QStringList { QStringLiteral("entries %1, damaged from line %2")
                                                .arg(recovery.entries)
                                                .arg(recovery.damagedLine) }
        + recovered(s, recovery);
    const QByteArray actual = lines.join(u'\n').toUtf8() + '\n';

    const QString storedPath = DataDir + QStringLiteral("/trees/recovered/") + file + ".txt";
    // With the variable set, the stored file is replaced before it is read, so the comparison
    // below cannot fail on a changed tree. Look over the new files before keeping them.
    if (qEnvironmentVariableIntValue("TRELVANE_WRITE_TREES") == 1) {
        QDir().mkpath(QFileInfo(storedPath).path());
        writeBytes(storedPath, actual);
    }
    const QByteArray expected = readBytes(storedPath);
    // Prints the whole result on a mismatch, with its line breaks as they are, for comparison with
    // the stored file.
    if (actual != expected)
        qWarning().noquote() << "recovered:\n" + QString::fromUtf8(actual);
    QCOMPARE(actual, expected);

    bool ok = false;
    // The repaired tree, once written, must be readable by the strict reader and give the same
    // nodes. The root line is skipped as in damageKinds().
    QCOMPARE(readStrictly(format(s), &ok).mid(1), dumpTree(s));
    QVERIFY(ok);
}

// Every launch file of tests/data that the reader reads.
static QStringList soundFiles()
{
    QStringList files;
    const QDir data(DataDir);
    // The folders may hold damaged files as well. The strict reader decides which count as sound,
    // not their names, so a file that it stops reading silently leaves this list.
    for (const QString folder : { "corpus", "encodings", "golden", "window" }) {
        for (const QString &name :
            QDir(data.filePath(folder)).entryList({ "*.xml" }, QDir::Files, QDir::Name)) {
            const QString path = data.filePath(folder + u'/' + name);
            bool ok = false;
            readStrictly(readBytes(path), &ok);
            if (ok)
                files << path;
        }
    }
    return files;
}

void tst_LaunchFileRecovery::soundFilesReadAsTheReaderReadsThem_data()
{
    QTest::addColumn<QString>("path");
    const QStringList files = soundFiles();
    for (const QString &path : files)
        QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
    // Notices when the list shrinks to ten files or fewer, for example because the reader begins
    // to refuse what it used to read.
    QVERIFY(files.size() > 10);
}

void tst_LaunchFileRecovery::soundFilesReadAsTheReaderReadsThem()
{
    QFETCH(QString, path);

    const QByteArray bytes = readBytes(path);
    bool ok = false;
    const QStringList strict = readStrictly(bytes, &ok);
    QVERIFY(ok);
    AddonStructure s;
    Recovery recovery;
    QVERIFY(recoverTreeFromXml(bytes, s, &recovery));
    QVERIFY(recovery.rootFound);
    // Recovery must change nothing in a sound file: root line and nodes equal the strict reading,
    // and a damaged line of 0 stands for no damage.
    QCOMPARE(recovered(s, recovery), strict);
    QCOMPARE(recovery.damagedLine, 0);
}

void tst_LaunchFileRecovery::undeclaredPrefixAsTheReaderTakesIt_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QString document = QStringLiteral("<SimBase.Document z:y=\"\">r</SimBase.Document>");
    // The document is plain ASCII, so its bytes are the same in each encoding named here and only
    // the declaration differs.
    const auto declared = [&document](const char *encoding) {
        return "<?xml version=\"1.0\" encoding=\"" + QByteArray(encoding) + "\"?>"
            + document.toLatin1();
    };
    // The reader refuses a prefix nothing declares in what it decodes itself, and takes it in
    // what it is handed decoded.
    QTest::newRow("UTF-8") << document.toUtf8();
    QTest::newRow("Windows-1252") << declared("Windows-1252");
    QTest::newRow("Windows-1251") << declared("Windows-1251");
    // This encoder is created without the flag for a byte-order mark, so the two bytes are put in
    // front by hand.
    QTest::newRow("UTF-16 with a byte-order mark")
        << QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE).encode(document);
}

// A file the reader reads is recovered as it is read, undamaged; one it refuses is not.
void tst_LaunchFileRecovery::undeclaredPrefixAsTheReaderTakesIt()
{
    QFETCH(QByteArray, bytes);

    bool ok = false;
    // The rows do not say whether the reader accepts them. Its answer is taken here, and the
    // recovery is measured against it.
    const QStringList strict = readStrictly(bytes, &ok);
    AddonStructure s;
    Recovery recovery;
    const bool found = recoverTreeFromXml(bytes, s, &recovery);
    if (!ok) {
        // Without a decoder for the encoding (as in a Qt without ICU) nothing is recovered.
        QVERIFY(!found || recovery.damagedLine > 0);
        return;
    }
    QVERIFY(found);
    QCOMPARE(recovery.damagedLine, 0);
    QCOMPARE(recovered(s, recovery), strict);
}

void tst_LaunchFileRecovery::everyCutOfASoundFile_data()
{
    soundFilesReadAsTheReaderReadsThem_data();
}

// A sound file cut off at any byte gives back every entry that was complete before the cut, in
// a tree that is the start of the whole file's tree, and that writes as a readable file.
void tst_LaunchFileRecovery::everyCutOfASoundFile()
{
    QFETCH(QString, path);

    const QByteArray bytes = readBytes(path);
    AddonStructure whole;
    Recovery wholeRecovery;
    QVERIFY(recoverTreeFromXml(bytes, whole, &wholeRecovery));
    const QStringList wholeTree = dumpTree(whole);
    // The offset just behind the '>' of the root's start tag. From this cut on, something must be
    // recovered; before it, failure is allowed.
    const qsizetype rootTagEnd = bytes.indexOf('>', bytes.indexOf("<SimBase.Document")) + 1;
    QVERIFY(rootTagEnd > 0);

    // Where each entry directly under the root ends, in the bytes and in the whole tree's lines.
    std::vector<qsizetype> entryEnds;
    // Captures the slash of an end tag, the name, and the slash of an element closed in itself. A
    // name has to begin with a letter, which passes over declarations, instructions and comment
    // openings.
    static const QRegularExpression tag(
        QStringLiteral("<(/?)([A-Za-z][A-Za-z0-9._:-]*)[^>]*?(/?)>"));
    // Latin-1 turns each byte into one character, so the match positions are byte offsets and can
    // be compared with the cut.
    const QString latin = QString::fromLatin1(bytes);
    int depth = 0;
    for (auto match = tag.globalMatch(latin); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        // An element closed in itself leaves the depth alone. At depth 1 it is directly under the
        // root, so an empty entry ends right here.
        if (!m.captured(3).isEmpty()) {
            if (depth == 1 && m.captured(2) == QLatin1String("Launch.Addon"))
                entryEnds.push_back(m.capturedEnd());
            continue;
        }
        // The root's start tag raises the depth to 1 and an entry's to 2. An end tag that brings
        // it back to 1 therefore closes a child of the root, and deeper elements are not taken for
        // entries.
        if (m.captured(1).isEmpty()) {
            ++depth;
        } else if (--depth == 1 && m.captured(2) == QLatin1String("Launch.Addon")) {
            entryEnds.push_back(m.capturedEnd());
        }
    }
    std::vector<qsizetype> entrySubtreeEnds;
    std::vector<bool> entryNamed; // has a Name or a Path: counted as recovered
    for (qsizetype line = 0; line < wholeTree.size(); ++line) {
        if (wholeTree[line] != QLatin1String("Launch.Addon="))
            continue;
        // Moves to the first line without indentation, one past the entry's last. With four header
        // lines and an entry of three children, the entry is at index 4 and its end is 8.
        qsizetype end = line + 1;
        bool named = false;
        for (; end < wholeTree.size() && wholeTree[end].startsWith(u' '); ++end)
            named = named || wholeTree[end].startsWith(QLatin1String("  Name="))
                || wholeTree[end].startsWith(QLatin1String("  Path="));
        entrySubtreeEnds.push_back(end);
        entryNamed.push_back(named);
    }
    // Both lists are in file order, so equal sizes let one index stand for the same entry in the
    // bytes and in the tree.
    QCOMPARE(entryEnds.size(), entrySubtreeEnds.size());

    // Runs from the empty file to the whole one, both included.
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        const QByteArray part = bytes.left(cut);
        AddonStructure s;
        Recovery recovery;
        const bool found = recoverTreeFromXml(part, s, &recovery);
        const QString where = QStringLiteral("cut at byte %1").arg(cut);
        if (!found) {
            QVERIFY2(cut < rootTagEnd, qPrintable(where));
            continue;
        }
        QVERIFY2(recovery.rootFound, qPrintable(where));
        QCOMPARE(s.rootType(), whole.rootType());
        QCOMPARE(s.rootVersion(), whole.rootVersion());
        const QStringList tree = dumpTree(s);
        // The tree of a cut file must equal the first lines of the whole tree. A value cut in
        // half, an invented node or a changed order would break this.
        QVERIFY2(tree == wholeTree.mid(0, tree.size()), qPrintable(where));
        // Every entry whose end tag lies before the cut is there with all its children, and
        // counts when it has a Name or a Path.
        int complete = 0;
        int completeNamed = 0;
        // An end offset lies one past the tag's last byte, so an entry that ends at 100 is
        // complete from cut 100 on. The flag is read with the old index before the index moves on.
        while (complete < int(entryEnds.size()) && entryEnds[size_t(complete)] <= cut)
            completeNamed += entryNamed[size_t(complete++)] ? 1 : 0;
        // More may be counted than are complete: an entry cut after its Name counts before its end
        // tag is reached.
        QVERIFY2(recovery.entries >= completeNamed, qPrintable(where));
        // The tree must reach at least to the end of the last complete entry. With the comparison
        // above, this proves that all its children are there.
        if (complete > 0)
            QVERIFY2(tree.size() >= entrySubtreeEnds[size_t(complete - 1)], qPrintable(where));
        bool sound = false;
        readStrictly(part, &sound);
        // Damage is reported exactly when the strict reader refuses the part. A cut that takes off
        // only blank lines behind the root's end leaves a sound file.
        QVERIFY2(sound == (recovery.damagedLine == 0), qPrintable(where));
    }
}

// The README's example: an installer's entry pasted after the root's end, and an entry whose end
// tag is missing, written back in the launch file's layout.
void tst_LaunchFileRecovery::repairedFileIsWrittenInTheLayout()
{
    const QByteArray damaged = "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\n"
                               "<SimBase.Document Type=\"Launch\" version=\"1,0\">\n"
                               "  <Descr>Launch</Descr>\n"
                               "  <Filename>exe.xml</Filename>\n"
                               "  <Launch.Addon>\n"
                               "    <Name>Alpha</Name>\n"
                               "    <Path>C:\\Alpha\\alpha.exe<\\Path>\n"
                               "  <Launch.Addon>\n"
                               "    <Name>Beta</Name>\n"
                               "    <Path>C:\\Beta\\beta.exe</Path>\n"
                               "  </Launch.Addon>\n"
                               "</SimBase.Document>\n"
                               "<Launch.Addon><Name>Gamma</Name><Path>C:\\Gamma\\gamma.exe</Path>"
                               "</Launch.Addon>\n";
    // The written file differs from the input in more than the repair: it has no XML declaration,
    // its lines end in CR LF, the entry given on one line is spread out, and a blank line closes
    // it.
    const QByteArray repaired = "<SimBase.Document Type=\"Launch\" version=\"1,0\">\r\n"
                                "  <Descr>Launch</Descr>\r\n"
                                "  <Filename>exe.xml</Filename>\r\n"
                                "  <Launch.Addon>\r\n"
                                "    <Name>Alpha</Name>\r\n"
                                "    <Path>C:\\Alpha\\alpha.exe</Path>\r\n"
                                "  </Launch.Addon>\r\n"
                                "  <Launch.Addon>\r\n"
                                "    <Name>Beta</Name>\r\n"
                                "    <Path>C:\\Beta\\beta.exe</Path>\r\n"
                                "  </Launch.Addon>\r\n"
                                "  <Launch.Addon>\r\n"
                                "    <Name>Gamma</Name>\r\n"
                                "    <Path>C:\\Gamma\\gamma.exe</Path>\r\n"
                                "  </Launch.Addon>\r\n"
                                "</SimBase.Document>\r\n"
                                "\r\n";
    AddonStructure s;
    Recovery recovery;
    QVERIFY(recoverTreeFromXml(damaged, s, &recovery));
    QCOMPARE(recovery.entries, 3);
    QCOMPARE(recovery.damagedLine, 5);
    QCOMPARE(format(s), repaired);
}

void tst_LaunchFileRecovery::failureLeavesTheStructure()
{
    AddonStructure s;
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    // A type that the default structure would not have, so a reset to the defaults would be
    // noticed even with the same nodes.
    s.setRootType(QStringLiteral("Mine"));
    QVERIFY(!recoverTreeFromXml(QByteArray("\x01\x02\x03"), s, nullptr));
    // The default structure has four nodes, and the failed call must leave them.
    QCOMPARE(nodeCount(s), 4);
    QCOMPARE(s.rootType(), QStringLiteral("Mine"));
}

// The tests need no windows, so this main does without a GUI application. The include after it is
// needed because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(tst_LaunchFileRecovery)
#include "tst_launchfilerecovery.moc"
