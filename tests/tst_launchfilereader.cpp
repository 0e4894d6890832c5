/*
 * Checks how the bytes of a launch file become an AddonStructure, and which files are refused.
 * Most tests take rows of raw bytes, pass them to loadTreeFromXml() and compare the tree as
 * dumpTree() lines, the header values or the reason given for a refusal. The limits in
 * markuplimits.h are tried from both sides: a file exactly at a limit reads, one step beyond is
 * refused. Further tests hold two other pieces of code to the reader's behaviour: the name rules
 * of xmlnames.h and the comparison done by xmlReadsAs().
 */
#include "addonentries.h"
#include "addonstructure.h"
#include "filebytes.h"
#include "launchfile.h"
#include "launchfilereader.h"
#include "markuplimits.h"
#include "shownstructure.h"
#include "treedump.h"
#include "xmlnames.h"

#include <QtTest>

#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>

// Reading launch file bytes into the structure: what becomes a node, what becomes a value, and
// which files are refused.
class tst_LaunchFileReader : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the
    // test of the same name, which then runs once for each row. QFETCH finds a column by its name
    // and type, so a renamed or retyped column has to change in both slots.
    void reads_data();
    void reads();
    void instructionsAreNoSettings_data();
    void instructionsAreNoSettings();
    void header_data();
    void header();
    void declaredEncodings_data();
    void declaredEncodings();
    void undecodableEncodings_data();
    void undecodableEncodings();
    void refuses_data();
    void refuses();
    void refusesHostileMarkup_data();
    void refusesHostileMarkup();
    void elementLimit_data();
    void elementLimit();
    void launchFileBeyondTheElementLimitIsUnreadable();
    void namesAsTheReaderTakesThem_data();
    void namesAsTheReaderTakesThem();
    void everyCharacterOfANameAsTheReaderTakesIt();
    void readsAsWhatTheReaderBuilds_data();
    void readsAsWhatTheReaderBuilds();
};

// Whether the XML reader, as the launch file is read, takes name for an element.
static bool readerTakesName(const QString &name)
{
    // The name stands in an empty element inside <r>, so one that breaks out of its tag leaves the
    // document malformed. With "a>" the text becomes <r><a>/></r>, where </r> meets the open a and
    // the reader reports an error.
    QXmlStreamReader xml(QStringLiteral("<r><") + name + QStringLiteral("/></r>"));
    // With namespace processing on, a name such as "a:b" would fail for its undeclared prefix,
    // although its characters are allowed.
    xml.setNamespaceProcessing(false);
    // atEnd() also turns true after an error, so the loop ends for malformed text too and
    // hasError() tells the two endings apart.
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

// Rows that give only a body are put between these two. Root carries the same Type and version
// that a new structure starts with, so a test of the header needs other values to show that they
// were read.
static const QByteArray Root = "<SimBase.Document Type=\"Launch\" version=\"1,0\">";
static const QByteArray End = "</SimBase.Document>";

// " a0=\"\" a1=\"\" ...": that many attributes, all of different names.
static QByteArray attributes(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += " a" + QByteArray::number(i) + "=\"\"";
    return text;
}

void tst_LaunchFileReader::reads_data()
{
    // The body goes between Root and End, so the unindented lines in expected are the children of
    // the document element, which has no line itself. Each line is label=value, with two blanks of
    // indent for each level.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");

    // Three rows share this result: line breaks, tabs and blanks between elements must leave no
    // trace in the tree.
    const QStringList entry { "Launch.Addon=", "  Name=Tool", "  Path=C:\\Tool\\tool.exe" };
    QTest::newRow("no whitespace between elements") << QByteArray(
        "<Launch.Addon><Name>Tool</Name><Path>C:\\Tool\\tool.exe</Path>"
        "</Launch.Addon>") << entry;
    QTest::newRow("indented with tabs and CR LF")
        << QByteArray("\r\n\t<Launch.Addon>\r\n\t\t<Name>Tool</Name>\r\n\t\t<Path>"
                      "C:\\Tool\\tool.exe</Path>\r\n\t</Launch.Addon>\r\n")
        << entry;
    QTest::newRow("indented with spaces, blank lines")
        << QByteArray("\n\n  <Launch.Addon>\n    <Name>Tool</Name>\n\n    <Path>"
                      "C:\\Tool\\tool.exe</Path>\n  </Launch.Addon>\n")
        << entry;
    // Whitespace alone counts as no value, even in an element without children. The next row shows
    // the limit of that rule: once there is other text, its outer blanks belong to the value.
    QTest::newRow("empty element and whitespace-only element are empty leaves")
        << QByteArray("<CommandLine></CommandLine><Path/><Name>  \n </Name>")
        << QStringList { "CommandLine=", "Path=", "Name=" };
    QTest::newRow("blanks inside a value stay")
        << QByteArray("<Path>  C:\\a b\\c.exe </Path>") << QStringList { "Path=  C:\\a b\\c.exe " };
    // Named, decimal and hexadecimal references are all covered: &#228; is ä and &#x20AC; is €.
    QTest::newRow("references are expanded")
        << QByteArray("<Path>C:\\R&amp;D\\&lt;x&gt;&#228;&#x20AC;.exe</Path>")
        << QStringList { QStringLiteral("Path=C:\\R&D\\<x>ä€.exe") };
    QTest::newRow("comment becomes a #comment node holding its text")
        << QByteArray("<!-- added by an installer --><Descr>Launch</Descr>")
        << QStringList { "#comment= added by an installer ", "Descr=Launch" };
    // The value of Path stays empty and the text moves to a #cdata-section child, so code that
    // looks only at the value of Path finds nothing here.
    QTest::newRow("lone CDATA section is a child, not a value")
        << QByteArray("<Path><![CDATA[C:\\x.exe]]></Path>")
        << QStringList { "Path=", "  #cdata-section=C:\\x.exe" };
    // The same text is a value or a node depending on what stands beside it: Tool alone would give
    // Name=Tool, but next to Hint it becomes a #text child and the value of Name is empty.
    QTest::newRow("text beside an element is mixed content") << QByteArray(
        "<Name>Tool<Hint>x</Hint></Name>") << QStringList { "Name=", "  #text=Tool", "  Hint=x" };
    // Exactly the permitted number of attributes, which must still read. One attribute more is
    // refused in refusesHostileMarkup().
    QTest::newRow("attributes up to the limit on an inner element are not read")
        << "<Launch.Addon" + attributes(MaxAttributesPerElement) + "><Name>x</Name></Launch.Addon>"
        << QStringList { "Launch.Addon=", "  Name=x" };
    // Looks like a start tag with a hundred attributes. Inside a comment, a CDATA section or an
    // instruction it is mere content, so it has to come back unchanged and must not count towards
    // the attribute limit.
    const QByteArray manyEquals = "<a " + QByteArray("b=c ").repeated(100) + ">";
    QTest::newRow("equals signs in text, comments, CDATA and instructions are no attributes")
        << "<Path>" + QByteArray("a=b ").repeated(100) + "</Path><!--" + manyEquals
            + "--><Name><![CDATA[" + manyEquals + "]]></Name><?pi " + manyEquals + "?>"
        << QStringList { "Path=" + QString("a=b ").repeated(100),
               "#comment=" + QString::fromLatin1(manyEquals),
               "Name=", "  #cdata-section=" + QString::fromLatin1(manyEquals),
               "?pi=" + QString::fromLatin1(manyEquals) };
    QTest::newRow("text after an element is a #text node too")
        << QByteArray("<Name><Hint>x</Hint> Tool </Name>")
        << QStringList { "Name=", "  Hint=x", "  #text= Tool " };
    QTest::newRow("text split by a comment is two #text nodes")
        << QByteArray("<Name>To<!-- c -->ol</Name>")
        << QStringList { "Name=", "  #text=To", "  #comment= c ", "  #text=ol" };
    // Whitespace-only text beside other children is layout and makes no #text node. Otherwise this
    // Path would have three children.
    QTest::newRow("layout beside a CDATA section is dropped") << QByteArray(
        "<Path>\r\n  <![CDATA[x]]>\r\n</Path>") << QStringList { "Path=", "  #cdata-section=x" };
    // XML turns CR LF into LF, in CDATA too, which is why the expected text holds only \n. The
    // characters of &amp; stay five characters, since references are not expanded there.
    QTest::newRow("CDATA keeps markup characters and line breaks as they are")
        << QByteArray("<Path><![CDATA[a<b>&amp;\r\nc]]></Path>")
        << QStringList { "Path=", "  #cdata-section=a<b>&amp;\nc" };
    // The whitespace around To&ol belongs to a text that holds more than whitespace, so it stays,
    // with its line breaks as LF. The line break after <Hint/> is a text of its own, only
    // whitespace, and is dropped.
    QTest::newRow("mixed text keeps its layout and expanded references")
        << QByteArray("<Name>\r\n  To&amp;ol\r\n  <Hint/>\r\n</Name>")
        << QStringList { "Name=", "  #text=\n  To&ol\n  ", "  Hint=" };
    // The value is one blank, the &, two blanks (one typed, one from &#32;), then x and <. The
    // pieces must be joined before anything is judged as whitespace, or the blanks between them
    // would be lost.
    QTest::newRow("text split by references is one value")
        << QByteArray("<Name> &amp; &#32;x&lt;</Name>") << QStringList { "Name= &  x<" };
    QTest::newRow("text in the document element is a top-level #text node")
        << QByteArray("Tool<Descr>Launch</Descr>") << QStringList { "#text=Tool", "Descr=Launch" };
    QTest::newRow("processing instruction is named by its target and holds its data")
        << QByteArray("<?installer step=2?><Descr>Launch</Descr>")
        << QStringList { "?installer=step=2", "Descr=Launch" };
    // Only the whitespace between target and data is removed. The blank before ?> stays, and &amp;
    // is not expanded, because an instruction's data is not markup.
    QTest::newRow("processing instruction inside an entry keeps its data as it is")
        << QByteArray("<Launch.Addon><?Disabled  x &amp; <y> ?></Launch.Addon>")
        << QStringList { "Launch.Addon=", "  ?Disabled=x &amp; <y> " };
    QTest::newRow("attributes of entries are not kept")
        << QByteArray("<Launch.Addon id=\"7\"><Name lang=\"en\">Tool</Name></Launch.Addon>")
        << QStringList { "Launch.Addon=", "  Name=Tool" };
    QTest::newRow("entry without children is an empty leaf")
        << QByteArray("<Launch.Addon/>") << QStringList { "Launch.Addon=" };
    QTest::newRow("empty document element") << QByteArray() << QStringList();
    // The document element is the first level, so one <a> less than the limit fits inside it. With
    // a limit of 4 there would be three: "a=", then "a=" indented by two, then "a=x" indented by
    // four. The loop writes the lines without a value and the last line is added after it.
    QTest::newRow("nesting at the depth limit")
        << QByteArray("<a>").repeated(MaxLaunchFileDepth - 1) + "x"
            + QByteArray("</a>").repeated(MaxLaunchFileDepth - 1)
        << [] {
               QStringList lines;
               for (int depth = 0; depth < MaxLaunchFileDepth - 2; ++depth)
                   lines << QString(2 * depth, u' ') + "a=";
               lines << QString(2 * (MaxLaunchFileDepth - 2), u' ') + "a=x";
               return lines;
           }();
}

void tst_LaunchFileReader::reads()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);

    AddonStructure s;
    QString rootName;
    QString error;
    QVERIFY2(loadTreeFromXml(Root + body + End, s, &rootName, &error), qPrintable(error));
    QCOMPARE(dumpTree(s), expected);
    // The name of the document element is handed back through its own argument, as the tree holds
    // only what is inside that element.
    QCOMPARE(rootName, QStringLiteral("SimBase.Document"));
}

void tst_LaunchFileReader::instructionsAreNoSettings_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("disabled"); // the first entry
    // An empty string marks the row whose first entry has neither setting. The test then expects
    // an empty entry name and an empty Path as well, and otherwise A and C:\a.exe.
    QTest::addColumn<QString>("toolTip"); // the first entry's Name and Path

    const QByteArray name = "<Name>A</Name>";
    const QByteArray path = "<Path>C:\\a.exe</Path>";
    // clang-format off
    QTest::newRow("Disabled after the setting")
        << "<Launch.Addon>" + name + path + "<Disabled>False</Disabled><?Disabled True?>"
           "</Launch.Addon>" << 1 << false << "Name: A\nPath: C:\\a.exe";
    // The last tooltip line comes from the Disabled element. The instruction differs in letter
    // case and has no data, so a lookup that ignores case and took instructions could find it
    // instead.
    QTest::newRow("Disabled in other letters without data after the setting")
        << "<Launch.Addon>" + name + path + "<Disabled>True</Disabled><?disabled?></Launch.Addon>"
        << 1 << true << "Name: A\nPath: C:\\a.exe\ndisabled";
    QTest::newRow("Disabled alone") << "<Launch.Addon>" + name + path + "<?Disabled True?>"
        "</Launch.Addon>" << 1 << false << "Name: A\nPath: C:\\a.exe";
    // The instruction comes first and says False. A lookup that stopped at the first node with
    // that name would miss the element behind it.
    QTest::newRow("Disabled setting after the instruction still counts")
        << "<Launch.Addon>" + name + path + "<?Disabled False?><Disabled>True</Disabled>"
           "</Launch.Addon>" << 1 << true << "Name: A\nPath: C:\\a.exe\ndisabled";
    QTest::newRow("Name and Path after the settings")
        << "<Launch.Addon>" + name + path + "<?Name B?><?Path C:\\b.exe?></Launch.Addon>"
        << 1 << false << "Name: A\nPath: C:\\a.exe";
    QTest::newRow("Name and Path alone") << QByteArray("<Launch.Addon><?Name B?><?Path C:\\b.exe?>"
        "</Launch.Addon>") << 1 << false << "";
    // One instruction stands before the entry and one after it, so both the count and the choice
    // of the first entry would go wrong if instructions were taken.
    QTest::newRow("Launch.Addon at the top level is no entry")
        << "<?Launch.Addon x?><Launch.Addon>" + name + path + "</Launch.Addon><?Launch.Addon?>"
        << 1 << false << "Name: A\nPath: C:\\a.exe";
    // clang-format on
}

// A processing instruction named like a setting or an entry is neither: the window's marks and
// tooltip, the console program's lookups and a save all take elements only. The tree shows it by
// its target.
void tst_LaunchFileReader::instructionsAreNoSettings()
{
    QFETCH(QByteArray, body);
    QFETCH(int, entries);
    QFETCH(bool, disabled);
    QFETCH(QString, toolTip);

    ShownStructure s;
    QString rootName;
    QString error;
    QVERIFY2(loadTreeFromXml(Root + body + End, s, &rootName, &error), qPrintable(error));
    const QModelIndexList found = addonentries::entries(s);
    // A failed QCOMPARE leaves the test here, and the rows all expect one entry, so first() below
    // is not called on an empty list.
    QCOMPARE(found.size(), entries);
    const QModelIndex entry = found.first();
    QCOMPARE(addonentries::isDisabled(s, entry), disabled);
    QCOMPARE(s.data(entry, Qt::ToolTipRole).toString(), toolTip);
    QCOMPARE(s.entryName(entry), toolTip.isEmpty() ? QString() : QStringLiteral("A"));
    QCOMPARE(addonentries::settingValue(s, entry, QStringLiteral("Path")),
        toolTip.isEmpty() ? QString() : QStringLiteral("C:\\a.exe"));
    int instructions = 0;
    for (const QModelIndex &node : preOrder(s)) {
        const QString label = s.label(node);
        if (!label.startsWith(u'?'))
            continue;
        // The label keeps the leading ? that tells an instruction from an element, while the text
        // displayed leaves it out: ?Disabled is shown as Disabled.
        ++instructions;
        QCOMPARE(s.data(node, Qt::DisplayRole).toString(), label.mid(1));
    }
    // Makes sure the loop did meet the instructions: they are ignored as settings but still stand
    // in the tree. Counting "<?" works because the bodies hold no XML declaration; the last row
    // has two.
    QCOMPARE(instructions, body.count("<?"));
}

void tst_LaunchFileReader::header_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("rootType");
    QTest::addColumn<QString>("rootVersion");

    QTest::newRow("simulator's header")
        << QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\r\n"
                      "<SimBase.Document Type=\"Launch\" version=\"1,0\"/>")
        << "Launch"
        << "1,0";
    QTest::newRow("reversed, with extra attribute")
        << QByteArray("<SimBase.Document version=\"2,1\" id=\"x\" Type=\"SimConnect\" />")
        << "SimConnect"
        << "2,1";
    // An attribute that is present but empty replaces the default with an empty string. Only a
    // missing one leaves Launch and 1,0 in place, as the next row shows.
    QTest::newRow("empty attributes")
        << QByteArray("<SimBase.Document Type=\"\" version=\"\"/>") << ""
        << "";
    QTest::newRow("missing attributes keep the defaults")
        << QByteArray("<SimBase.Document/>") << "Launch"
        << "1,0";
    // type and Version are not Type and version, so both are passed over and the defaults remain.
    QTest::newRow("names compare with case")
        << QByteArray("<SimBase.Document type=\"x\" Version=\"9\"/>") << "Launch"
        << "1,0";
}

void tst_LaunchFileReader::header()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, rootType);
    QFETCH(QString, rootVersion);

    // The structure must be new for each row, since the defaults expected for missing attributes
    // are the values it starts with.
    AddonStructure s;
    QString rootName;
    QVERIFY(loadTreeFromXml(file, s, &rootName));
    QCOMPARE(s.rootType(), rootType);
    QCOMPARE(s.rootVersion(), rootVersion);
}

void tst_LaunchFileReader::declaredEncodings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("path");

    const QString path = QStringLiteral("C:\\Users\\Jürgen\\Tool.exe");
    const QByteArray body = "<SimBase.Document><Path>%1</Path></SimBase.Document>";
    // Builds the file as bytes, with the path already encoded by the caller, so the declaration
    // and the real encoding are chosen separately. The replacement is made in a copy because body
    // serves for all calls.
    auto declared = [&body](const char *encoding, const QByteArray &path) {
        return "<?xml version=\"1.0\" encoding=\"" + QByteArray(encoding) + "\"?>"
            + QByteArray(body).replace("%1", path);
    };
    QTest::newRow("Windows-1252") << declared("Windows-1252", path.toLatin1()) << path;
    // Bytes where Windows-1252 and ISO-8859-1 differ: the euro sign and the curly quotes.
    QTest::newRow("Windows-1252 above Latin-1") << declared("windows-1252",
        "C:\\\x84"
        "Flug\x93\\\x80\\t\x9c.exe") << QStringLiteral("C:\\„Flug“\\€\\tœ.exe");
    // The two bytes C4 80 are Ä€ in Windows-1252 but also valid UTF-8 for the single letter Ā. A
    // reader that tried UTF-8 first would succeed with the wrong text, so the declaration has to
    // decide.
    QTest::newRow("cp1252 in single quotes")
        << "<?xml version='1.0' encoding='cp1252'?>" + QByteArray(body).replace("%1", "\xC4\x80")
        << QStringLiteral("Ä€");
    QTest::newRow("ISO-8859-1") << declared("ISO-8859-1", path.toLatin1()) << path;
    // Read as ISO-8859-1, A4 would be ¤ and BD would be ½, so the row fails if the two encodings
    // are treated alike.
    QTest::newRow("ISO-8859-15: A4 is the euro sign")
        << declared("ISO-8859-15", "C:\\\xA4\xFC\xBD.exe") << QStringLiteral("C:\\€üœ.exe");
    QTest::newRow("US-ASCII") << declared("US-ASCII", "C:\\Tool.exe")
                              << QStringLiteral("C:\\Tool.exe");
    // An encoding only Qt knows (through ICU; not every Qt has it): the declaration is read as
    // ASCII, what follows it in the encoding it names.
    const QByteArray latin2Path = "C:\\\xA3\xF3"
                                  "d\xBC\\Tool.exe";
    // The bytes A3 F3 64 BC are Łódź in ISO-8859-2. The literal is split before the d because d is
    // a hex digit and would otherwise be taken into the escape \xF3.
    if (QStringDecoder("ISO-8859-2").isValid())
        QTest::newRow("ISO-8859-2, decoded by Qt")
            << declared("ISO-8859-2", latin2Path) << QStringLiteral("C:\\Łódź\\Tool.exe");
    QTest::newRow("UTF-8 declared") << declared("UTF-8", path.toUtf8()) << path;
    QTest::newRow("UTF-8 with byte-order mark")
        << "\xEF\xBB\xBF" + declared("UTF-8", path.toUtf8()) << path;
    QTest::newRow("no declaration") << QByteArray(body).replace("%1", path.toUtf8()) << path;
    QString utf16 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>")
        + QString::fromLatin1(body).replace(QStringLiteral("%1"), path);
    // utf16() gives the units in the byte order of the machine, and the mark is stored in the same
    // order, so mark and text agree on either kind of machine.
    utf16.prepend(QChar::ByteOrderMark);
    QTest::newRow("UTF-16 with byte-order mark")
        << QByteArray(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2) << path;
    // Without a byte-order mark the declaration's "<?" shows the byte order.
    const QString bare = utf16.mid(1);
    QTest::newRow("UTF-16LE without byte-order mark")
        << QByteArray(QStringEncoder(QStringEncoder::Utf16LE).encode(bare)) << path;
    QTest::newRow("UTF-16BE without byte-order mark")
        << QByteArray(QStringEncoder(QStringEncoder::Utf16BE).encode(bare)) << path;
    // Here the declaration itself names the byte order. In the two rows above it says only UTF-16,
    // which leaves the order open.
    QTest::newRow("UTF-16BE declared as UTF-16BE, without byte-order mark") << QByteArray(
        QStringEncoder(QStringEncoder::Utf16BE)
            .encode(QString(bare).replace(QStringLiteral("UTF-16"), QStringLiteral("UTF-16BE"))))
                                                                            << path;
}

void tst_LaunchFileReader::declaredEncodings()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, path);

    AddonStructure s;
    QString rootName;
    QString error;
    QVERIFY2(loadTreeFromXml(file, s, &rootName, &error), qPrintable(error));
    QCOMPARE(dumpTree(s), QStringList { QStringLiteral("Path=") + path });
}

// An encoding that cannot be decoded is refused with a reason that names it.
void tst_LaunchFileReader::undecodableEncodings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");

    QTest::newRow("unknown encoding")
        << "<?xml version=\"1.0\" encoding=\"x-no-such\"?>" + Root + End << "x-no-such";
    // FC is ü in Latin-1. US-ASCII has no such byte, and the file must be refused, not read as if
    // a wider encoding had been declared.
    QTest::newRow("byte above 0x7F in US-ASCII")
        << "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>" + Root + "<Path>J\xFCrgen</Path>" + End
        << "US-ASCII";
    // Read on, the byte would come back from a save as a replacement character.
    if (QStringDecoder("Windows-1253").isValid())
        QTest::newRow("byte that Windows-1253 leaves undefined, decoded by Qt")
            << "<?xml version=\"1.0\" encoding=\"Windows-1253\"?>\n" + Root
                + "\n<Path>C:\\Marc\xFF</Path>" + End
            << "line 3 holds bytes that are not Windows-1253";
}

void tst_LaunchFileReader::undecodableEncodings()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);

    AddonStructure s;
    QString rootName;
    QString error;
    QVERIFY(!loadTreeFromXml(file, s, &rootName, &error));
    QVERIFY2(error.contains(reason, Qt::CaseInsensitive), qPrintable(error));
}

void tst_LaunchFileReader::refuses_data()
{
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("only whitespace") << QByteArray(" \r\n");
    QTest::newRow("only a declaration") << QByteArray("<?xml version=\"1.0\"?>");
    QTest::newRow("unclosed entry") << Root + "<Launch.Addon><Name>x</Name>" + End;
    QTest::newRow("two document elements") << Root + End + Root + End;
    QTest::newRow("entry after the document element") << Root + End + "<Launch.Addon/>";
    QTest::newRow("undeclared entity") << Root + "<Path>&nbsp;</Path>" + End;
    // A document type declaration is refused even when it declares no entities, so the two rows
    // after it never depend on how entities would be expanded.
    QTest::newRow("document type declaration") << "<!DOCTYPE SimBase.Document>" + Root + End;
    QTest::newRow("internal entity expansion")
        << "<!DOCTYPE SimBase.Document [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
            + Root + "<Path>&b;</Path>" + End;
    QTest::newRow("external entity")
        << "<!DOCTYPE SimBase.Document [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + Root
            + "<Path>&x;</Path>" + End;
    // Together with the document element this is one level more than the limit. The row at the
    // limit in reads_data() has one <a> less.
    QTest::newRow("nesting beyond the depth limit") << Root
            + QByteArray("<a>").repeated(MaxLaunchFileDepth)
            + QByteArray("</a>").repeated(MaxLaunchFileDepth) + End;
    QTest::newRow("deeply nested, unclosed") << Root + QByteArray("<a>").repeated(100000);
    QTest::newRow("encoding that does not exist")
        << "<?xml version=\"1.0\" encoding=\"x-no-such\"?>" + Root + End;
    // The XML reader itself would drop these NULs and read on.
    const QByteArray hiddenNul = Root + "<Path>]]" + QByteArray(1, '\0') + "</Path>" + End;
    QTest::newRow("a NUL after ]]") << hiddenNul;
    QTest::newRow("a NUL after ]], Windows-1252")
        << "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + hiddenNul;
    // The size is taken from the byte array because the text holds a NUL and its length can't be
    // found from the pointer. Each of these ASCII characters is one unit of two bytes, hence the
    // factor 2.
    QTest::newRow("a NUL after ]], UTF-16 with its byte-order mark") << QByteArray("\xFF\xFE")
            + QByteArray(reinterpret_cast<const char *>(QString::fromLatin1(hiddenNul).utf16()),
                2 * hiddenNul.size());
}

void tst_LaunchFileReader::refuses()
{
    QFETCH(QByteArray, file);

    AddonStructure s;
    // The structure starts with content and a Type of its own, so a reader that cleared it or
    // filled it in before finding the fault would be noticed.
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    s.setRootType(QStringLiteral("Before"));
    const QStringList before = dumpTree(s);
    QString rootName;
    QString error;
    QVERIFY(!loadTreeFromXml(file, s, &rootName, &error));
    QVERIFY(!error.isEmpty());
    // A refused file changes nothing.
    QCOMPARE(dumpTree(s), before);
    // The header is compared separately because it must survive too: several rows hold a complete
    // Root with Type="Launch" before the fault, and that must not replace Before.
    QCOMPARE(s.rootType(), QStringLiteral("Before"));
}

void tst_LaunchFileReader::refusesHostileMarkup_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");

    // The XML reader's time grows with the square of the attributes of one element: 200 000 on
    // the root took minutes. Such files are refused before the reader sees them.
    const QString limit = QStringLiteral("more than %1 attributes").arg(MaxAttributesPerElement);
    const QByteArray tooMany = attributes(MaxAttributesPerElement + 1);
    const QString inner = QString::fromLatin1(Root + "<Path" + tooMany + "/>" + End);
    QTest::newRow("one attribute too many on the root")
        << "<SimBase.Document" + tooMany + ">" + End << limit;
    QTest::newRow("200 000 attributes on the root (2.3 MB)")
        << "<SimBase.Document" + attributes(200000) + ">" + End << limit;
    QTest::newRow("too many attributes on an empty inner element")
        << Root + "<Launch.Addon" + tooMany + "/>" + End << limit;
    // Each value becomes '>"', so the attributes read a0='>"' a1='>"' and so on. A count that
    // ended the tag at the first > or confused the two kinds of quotes would see far fewer
    // attributes than there are.
    QTest::newRow("too many attributes, values holding > and quotes")
        << Root + "<Path" + QByteArray(tooMany).replace("\"\"", "'>\"'") + "/>" + End << limit;
    // In UTF-16 each character of the markup takes two bytes, so the attributes have to be counted
    // in the decoded text. The next row has neither mark nor declaration, which leaves only the
    // first bytes to show the encoding.
    QTest::newRow("too many attributes, in UTF-16 with a byte-order mark") << QByteArray(
        QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(inner))
                                                                           << limit;
    QTest::newRow("too many attributes, in UTF-16 without a byte-order mark")
        << QByteArray(QStringEncoder(QStringConverter::Utf16BE).encode(inner)) << limit;
    // The reader decodes the rest of the file anew in the encoding the declaration names.
    QStringEncoder ebcdic("IBM037");
    // Only the declaration is ASCII here; in IBM037 even < and = are other bytes, so a count over
    // the file taken as ASCII would find no attributes. The row exists only where Qt can encode
    // it.
    if (ebcdic.isValid())
        QTest::newRow("too many attributes, visible only in the declared encoding")
            << "<?xml version=\"1.0\" encoding=\"IBM037\"?>" + QByteArray(ebcdic.encode(inner))
            << limit;
    // The reader refuses these too, but only once it has parsed the whole declaration.
    QTest::newRow("document type declaration with a large internal subset")
        << "<!DOCTYPE SimBase.Document ["
            + QByteArray("<!ATTLIST a b CDATA #IMPLIED>").repeated(10000) + "]>" + Root + End
        << QStringLiteral("document type");
    // A NUL after "]]" is told by its line, also behind many NULs that follow something else.
    const QByteArray nul(1, '\0');
    const QByteArray lateNul
        = Root + "\n<Path>x]" + nul + "</Path>\n<Path>]]" + nul + "</Path>" + End;
    QTest::newRow("a NUL after ]] on the third line")
        << lateNul << QStringLiteral("line 3 holds a NUL character");
    const QByteArray manyNuls = Root + "\n<Path>" + ("]" + nul).repeated(100) + "]]"
        + nul.repeated(3) + "</Path>\n<Path>]]" + nul + "</Path>" + End;
    QTest::newRow("a NUL after ]] behind a hundred other NULs")
        << manyNuls << QStringLiteral("line 2 holds a NUL character");
    QTest::newRow("a NUL after ]] behind a hundred other NULs, in UTF-16") << QByteArray("\xFF\xFE")
            + QByteArray(reinterpret_cast<const char *>(QString::fromLatin1(manyNuls).utf16()),
                2 * manyNuls.size()) << QStringLiteral("line 2 holds a NUL character");
}

void tst_LaunchFileReader::refusesHostileMarkup()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);

    AddonStructure s;
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    const QStringList before = dumpTree(s);
    QString rootName;
    QString error;
    QVERIFY(!loadTreeFromXml(file, s, &rootName, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(dumpTree(s), before);
}

void tst_LaunchFileReader::elementLimit_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("nodes"); // in the tree read; -1: refused

    const int limit = MaxLaunchFileElements;
    const QByteArray empty = "<a/>";
    // The document element is not counted: exactly limit elements inside it give limit nodes, and
    // the file reads.
    QTest::newRow("a million empty elements: read") << Root + empty.repeated(limit) + End << limit;
    QTest::newRow("one element more: refused") << Root + empty.repeated(limit + 1) + End << -1;
    // An element holding a text, an empty element, a comment, a processing instruction and a
    // CDATA section: six nodes.
    const QByteArray six = "<a>t<b/><!--c--><?p?><![CDATA[d]]></a>";
    // With a limit of 1000000 this is 166666 groups of six, which make 999996 nodes, and 4 empty
    // elements for the rest. The row after it adds a fifth, which makes 1000001.
    QTest::newRow("a million nodes of every kind: read")
        << Root + six.repeated(limit / 6) + empty.repeated(limit % 6) + End << limit;
    QTest::newRow("one node more of every kind: refused")
        << Root + six.repeated(limit / 6) + empty.repeated(limit % 6 + 1) + End << -1;
    // The text is a top-level #text node, so the limit has to be checked for texts as well, even
    // for one that ends only with the document element.
    QTest::newRow("a text after the last element is one node more: refused")
        << Root + empty.repeated(limit) + "x" + End << -1;
}

// The tree a launch file reads into has at most a million nodes; a file with more is refused
// with that reason.
void tst_LaunchFileReader::elementLimit()
{
    QFETCH(QByteArray, file);
    QFETCH(int, nodes);

    AddonStructure s;
    QString rootName;
    QString error;
    QCOMPARE(loadTreeFromXml(file, s, &rootName, &error), nodes >= 0);
    if (nodes >= 0) {
        QCOMPARE(nodeCount(s), nodes);
    } else {
        // The limit is noticed only after a million nodes have been read, yet none of them may
        // remain in the structure.
        QCOMPARE(nodeCount(s), 0);
        QCOMPARE(error, QStringLiteral("more than 1000000 elements"));
    }
}

void tst_LaunchFileReader::launchFileBeyondTheElementLimitIsUnreadable()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("exe.xml"));
    // Takes the same oversized content through a real file and LaunchFile::load(), to show that
    // the refusal arrives there as the outcome Unreadable, with the reader's reason unchanged and
    // the structure empty.
    writeBytes(path, Root + QByteArray("<a/>").repeated(MaxLaunchFileElements + 1) + End);

    AddonStructure s;
    LaunchFile launchFile(path);
    const LoadReport report = launchFile.load(s);
    QCOMPARE(report.outcome, LoadReport::Outcome::Unreadable);
    QCOMPARE(report.reason, QStringLiteral("more than 1000000 elements"));
    QCOMPARE(nodeCount(s), 0);
}

// The writer and the recovery decide names with xmlNameLength(): the names they take must be
// the names the reader takes, or a file written or repaired would not read again.
void tst_LaunchFileReader::namesAsTheReaderTakesThem_data()
{
    QTest::addColumn<QString>("name");

    // The rows state no expected answer, since the test asks both sides and compares them. Colons
    // at the start, at the end, doubled and before a digit are tried because that is where rules
    // for names with prefixes and plain XML names part.
    for (const char *name : { "a", "_a", "a.b-c_1", "a:b", "xmlns:a", "a:_b", ":a", "a:", "a::b",
             "a:b:c", "a:1", "a:-b", "1a", "-a", ".a", "a b", "a/b" })
        QTest::newRow(name) << QString::fromLatin1(name);
    // Letters that XML 1.0 added in its fifth edition, which the reader does not know.
    QTest::newRow("zero-width no-break space") << QStringLiteral("xmer12\uFEFF");
    QTest::newRow("Latin letter DZ with caron") << QStringLiteral("a\u01C4");
    QTest::newRow("long s first") << QStringLiteral("\u017Fa");
    QTest::newRow("outside the basic plane") << QStringLiteral("a\U00010400");
    QTest::newRow("umlauts") << QStringLiteral("\u00C4rger:\u00FCber");
}

void tst_LaunchFileReader::namesAsTheReaderTakesThem()
{
    QFETCH(QString, name);
    // A string counts as a name only if the name found at position 0 reaches its end. A shorter
    // length means that other characters follow, which must make the reader fail too.
    QCOMPARE(xmlNameLength(name, 0) == name.size(), readerTakesName(name));
}

// Every character of the Basic Multilingual Plane, and a sample of the planes beyond, at the
// start of a name and after its first letter.
void tst_LaunchFileReader::everyCharacterOfANameAsTheReaderTakesIt()
{
    // Starts behind the blank and goes one by one up to U+FFFF. From U+10000 it takes every 97th
    // character, about 10800 instead of a million, since two small documents are parsed for each.
    for (char32_t c = 0x21; c <= 0x10FFFF; c += c < 0x10000 ? 1 : 97) {
        // Surrogates are halves of a UTF-16 pair and no characters, so there is nothing to compare
        // for them.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        // Above U+FFFF this gives two UTF-16 units, so the character is kept as a string and not
        // as a single QChar.
        const QString character = QStringView(QChar::fromUcs4(c)).toString();
        // The two checks are separate because the sets differ: a digit or a hyphen may follow a
        // letter but not begin a name. QFAIL ends the test at the first character on which the
        // sides disagree.
        if (isNameStartChar(c) != readerTakesName(character))
            QFAIL(qPrintable(QStringLiteral("U+%1 at the start").arg(uint(c), 4, 16, QChar(u'0'))));
        if (isNameChar(c) != readerTakesName(u'a' + character))
            QFAIL(
                qPrintable(QStringLiteral("U+%1 after a letter").arg(uint(c), 4, 16, QChar(u'0'))));
    }
}

// xmlReadsAs() compares bytes with a structure as they are read: it holds exactly when the tree
// and header that loadTreeFromXml() builds from them are the structure's.
void tst_LaunchFileReader::readsAsWhatTheReaderBuilds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("other"); // the structure is read from these

    const QByteArray entry = "<Launch.Addon><Name>A</Name><Path>C:\\a.exe</Path></Launch.Addon>";
    const QByteArray file = Root + "\n  <Descr>Launch</Descr>\n  " + entry + "\n" + End;
    QTest::newRow("the same bytes") << file << file;
    // Only the whitespace between elements differs, so this pair must compare as equal although
    // the bytes do not.
    QTest::newRow("another layout, the same tree")
        << file << Root + "<Descr>Launch</Descr>\r\n\t" + entry + End;
    QTest::newRow("a value") << file << QByteArray(file).replace("C:\\a.exe", "C:\\b.exe");
    QTest::newRow("a value made empty") << file << QByteArray(file).replace("C:\\a.exe", "");
    QTest::newRow("a label's letter case")
        << file << QByteArray(file).replace("<Name>A</Name>", "<name>A</name>");
    QTest::newRow("a child more") << file
                                  << QByteArray(file).replace("</Launch.Addon>",
                                         "<Disabled>True</Disabled></Launch.Addon>");
    QTest::newRow("a top-level node more") << file << QByteArray(file).replace(End, entry + End);
    QTest::newRow("a comment's text") << QByteArray(file).replace(End, "<!-- a -->" + End)
                                      << QByteArray(file).replace(End, "<!-- b -->" + End);
    // The added comment turns the value A into a #text child, so Name changes from a leaf into a
    // node with two children while its text stays the same.
    QTest::newRow("a leaf or a text beside a comment")
        << file << QByteArray(file).replace("<Name>A</Name>", "<Name>A<!--x--></Name>");
    QTest::newRow("an element's text around a child") << QByteArray(file).replace("<Name>A</Name>",
        "<Name>A<b/></Name>") << QByteArray(file).replace("<Name>A</Name>", "<Name>B<b/></Name>");
    QTest::newRow("the header's Type")
        << file << QByteArray(file).replace("Type=\"Launch\"", "Type=\"SimConnect\"");
    // The missing Type leaves the default Launch, which is what the first file states, so the two
    // are expected to be equal.
    QTest::newRow("no Type reads as the one a structure starts with")
        << file << QByteArray(file).replace(" Type=\"Launch\"", "");
    QTest::newRow("an instruction's data") << QByteArray(file).replace(End, "<?pi one?>" + End)
                                           << QByteArray(file).replace(End, "<?pi two?>" + End);
    const QDir corpus(QStringLiteral(TEST_DATA_DIR "/corpus"));
    // The files chosen here must be readable, as the test verifies both loads before it compares.
    // Each one is compared with itself, which must hold, and with the small file above.
    for (const QString &name : corpus.entryList({ QStringLiteral("exe-[^m]*.xml") }, QDir::Files)) {
        const QByteArray bytes = readBytes(corpus.filePath(name));
        QTest::addRow("%s as itself", qPrintable(name)) << bytes << bytes;
        QTest::addRow("%s as the first file", qPrintable(name)) << bytes << file;
    }
}

void tst_LaunchFileReader::readsAsWhatTheReaderBuilds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, other);

    AddonStructure fromBytes;
    AddonStructure fromOther;
    QVERIFY(loadTreeFromXml(bytes, fromBytes, nullptr));
    QVERIFY(loadTreeFromXml(other, fromOther, nullptr));
    // The expected answer is worked out from the two trees and headers, not written in the rows,
    // so a new row needs only its two files.
    const bool same = dumpTree(fromBytes) == dumpTree(fromOther)
        && fromBytes.rootType() == fromOther.rootType()
        && fromBytes.rootVersion() == fromOther.rootVersion();
    QString error;
    QCOMPARE(xmlReadsAs(bytes, fromOther, &error), same);
    // The error is filled in for a mere difference too, not only for bytes that can't be read, and
    // stays empty when both agree.
    QCOMPARE(error.isEmpty(), same);
    // Both ways round.
    QCOMPARE(xmlReadsAs(other, fromBytes), same);
}

// The tests need no window, so a main function without a GUI application is enough. The include
// below is needed because the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_LaunchFileReader)
#include "tst_launchfilereader.moc"
