/*
 * Checks which entries and settings listdifference reports between two launch lists, and how it
 * words them. A table row holds two lists as XML bytes, built by launchList from short
 * descriptions, and the expected lines. The test reads both into an AddonStructure with
 * loadTreeFromXml and hands them to listdifference::difference, earlier list first. One test turns
 * the result into compact lines with the helpers here, which also show positions; the other
 * compares the sentences of listdifference::describe. Both comparisons are order-sensitive, so the
 * sequence of lines is part of what is checked.
 */
#include "addonstructure.h"
#include "launchfilereader.h"
#include "listdifference.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A launch list from short descriptions: the file's own settings ("Disabled=False"), then one
// string per entry, its settings in order ("Name=Tool;Path=C:\\a.exe").
QByteArray launchList(const QStringList &entries, const QString &fileSettings = {})
{
    // Skipping empty parts makes an empty description yield no elements, so a list without
    // settings of its own gets none. A semicolon separates settings, so a value cannot contain
    // one.
    const auto elements = [](const QString &settings) {
        QByteArray xml;
        for (const QString &setting : settings.split(u';', Qt::SkipEmptyParts)) {
            const QString label = setting.section(u'=', 0, 0);
            // Takes everything after the first equals sign, so a value may hold further ones:
            // "CommandLine=-x=1" gives the value "-x=1".
            const QString value = setting.section(u'=', 1);
            // The value is escaped and may hold characters such as & or <, but the label goes in
            // as it is and must be a valid element name.
            xml += '<' + label.toUtf8() + '>' + value.toHtmlEscaped().toUtf8() + "</"
                + label.toUtf8() + '>';
        }
        return xml;
    };
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<SimBase.Document Type=\"Launch\" version=\"1,0\"><Descr>Launch</Descr>"
        + elements(fileSettings);
    for (const QString &entry : entries)
        xml += "<Launch.Addon>" + elements(entry) + "</Launch.Addon>";
    return xml + "</SimBase.Document>";
}

QString place(int n)
{
    return n < 0 ? QStringLiteral("-") : QString::number(n);
}

// With no earlier place and the later place 1, the tail reads "->1": a dash, the separator, then
// the number.
QString entryText(const listdifference::Entry &entry)
{
    return entry.name + u'|' + entry.path + u' ' + place(entry.before) + u'>' + place(entry.after);
}

// Quotes tell an empty value, shown as "", from a missing setting, shown as none.
QString valueText(const std::optional<QString> &value)
{
    return value ? u'"' + *value + u'"' : QStringLiteral("none");
}

// The difference as lines: "added Name|Path before>after", "removed ...", "changed ...: setting
// before -> after".
QStringList lines(const listdifference::Difference &difference)
{
    QStringList lines;
    // The groups come out as added, removed, changed, whatever the positions in the lists; the
    // expected rows are written in that sequence.
    for (const auto &entry : difference.added)
        lines << u"added "_s + entryText(entry);
    for (const auto &entry : difference.removed)
        lines << u"removed "_s + entryText(entry);
    for (const auto &change : difference.changed)
        lines << u"changed "_s + entryText(change.entry) + u": "_s + change.setting + u' '
                + valueText(change.before) + u" -> "_s + valueText(change.after);
    return lines;
}

} // namespace

// How one launch list differs from another, entry by entry and setting by setting.
class tst_ListDifference : public QObject
{
    Q_OBJECT

private slots:
    void difference_data();
    void difference();
    void describe_data();
    void describe();
};

void tst_ListDifference::difference_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("expected");

    const QString a = QStringLiteral("Name=Alpha;Path=C:\\a.exe;Disabled=False");
    const QString b = QStringLiteral("Name=Beta;Path=C:\\b.exe;Disabled=False");
    const QString c = QStringLiteral("Name=Gamma;Path=C:\\c.exe;Disabled=False");

    QTest::newRow("the same list") << launchList({ a, b }) << launchList({ a, b }) << QStringList();
    QTest::newRow("the same entries in another order")
        << launchList({ a, b, c }) << launchList({ c, a, b }) << QStringList();
    QTest::newRow("an entry added") << launchList({ a, b }) << launchList({ a, c, b })
                                    << QStringList { u"added Gamma|C:\\c.exe ->1"_s };
    QTest::newRow("entries removed")
        << launchList({ a, b, c }) << launchList({ b })
        << QStringList { u"removed Alpha|C:\\a.exe 0>-"_s, u"removed Gamma|C:\\c.exe 2>-"_s };
    QTest::newRow("an entry switched off")
        << launchList({ a, b }) << launchList({ a, QString(b).replace(u"False"_s, u"True"_s) })
        << QStringList { u"changed Beta|C:\\b.exe 1>1: Disabled \"False\" -> \"True\""_s };
    // Disabled is compared as a boolean, so False and FALSE are equal. The Path in the next row is
    // compared as plain text, where a change of letter case counts.
    QTest::newRow("a boolean word in other letters")
        << launchList({ a }) << launchList({ QString(a).replace(u"False"_s, u"FALSE"_s) })
        << QStringList();
    QTest::newRow("a text in other letters")
        << launchList({ a }) << launchList({ QString(a).replace(u"a.exe"_s, u"A.exe"_s) })
        << QStringList { u"changed Alpha|C:\\A.exe 0>0: Path \"C:\\a.exe\" -> \"C:\\A.exe\""_s };
    // Within one entry the line for the new setting comes before the line for the one that is
    // gone.
    QTest::newRow("a setting gone and one new")
        << launchList({ a + u";CommandLine=-fast"_s }) << launchList({ a + u";NewConsole=True"_s })
        << QStringList { u"changed Alpha|C:\\a.exe 0>0: NewConsole none -> \"True\""_s,
               u"changed Alpha|C:\\a.exe 0>0: CommandLine \"-fast\" -> none"_s };
    // The last of two children of one label is the setting; the earlier one is not read.
    QTest::newRow("the last child of a label")
        << launchList({ u"Name=Alpha;Disabled=True;Disabled=False"_s })
        << launchList({ u"Name=Alpha;Disabled=False"_s }) << QStringList();
    QTest::newRow("a Name in other letters is the same entry")
        << launchList({ a }) << launchList({ QString(a).replace(u"Alpha"_s, u"ALPHA"_s) })
        << QStringList { u"changed ALPHA|C:\\a.exe 0>0: Name \"Alpha\" -> \"ALPHA\""_s };
    QTest::newRow("another Name is another entry")
        << launchList({ a }) << launchList({ QString(a).replace(u"Alpha"_s, u"Delta"_s) })
        << QStringList { u"added Delta|C:\\a.exe ->0"_s, u"removed Alpha|C:\\a.exe 0>-"_s };
    // Once a Name occurs twice, Path decides the pair, ignoring letter case and slash direction:
    // C:/Y/T.EXE belongs to the second Tool, hence 1>0. The Path itself still differs as text and
    // gets its own line.
    QTest::newRow("a repeated Name, matched by Path")
        << launchList({ u"Name=Tool;Path=C:\\x\\t.exe;Disabled=False"_s,
               u"Name=Tool;Path=C:\\y\\t.exe;Disabled=False"_s })
        << launchList({ u"Name=Tool;Path=C:/Y/T.EXE;Disabled=True"_s })
        << QStringList { u"removed Tool|C:\\x\\t.exe 0>-"_s,
               u"changed Tool|C:/Y/T.EXE 1>0: Path \"C:\\y\\t.exe\" -> \"C:/Y/T.EXE\""_s,
               u"changed Tool|C:/Y/T.EXE 1>0: Disabled \"False\" -> \"True\""_s };
    // One list repeating the Name is enough for Path to decide; pairing by order would match the
    // single earlier Tool with the entry at 0.
    QTest::newRow("a Name repeated only in the later list")
        << launchList({ u"Name=Tool;Path=C:\\x\\t.exe"_s })
        << launchList({ u"Name=Tool;Path=C:\\y\\t.exe"_s, u"Name=Tool;Path=C:\\x\\t.exe"_s })
        << QStringList { u"added Tool|C:\\y\\t.exe ->0"_s };
    // Where Path cannot decide either, order does: the only later entry pairs with the earlier one
    // at 0, even though the one at 1 has the same Disabled value.
    QTest::newRow("a repeated Name and Path, matched in order")
        << launchList({ u"Name=Tool;Path=C:\\t.exe;Disabled=False"_s,
               u"Name=Tool;Path=C:\\t.exe;Disabled=True"_s })
        << launchList({ u"Name=Tool;Path=C:\\t.exe;Disabled=True"_s })
        << QStringList { u"removed Tool|C:\\t.exe 1>-"_s,
               u"changed Tool|C:\\t.exe 0>0: Disabled \"False\" -> \"True\""_s };
    // The list's own settings are reported under an entry with an empty name and path and no place
    // in either list, which the helpers print as "| ->-".
    QTest::newRow("the file's own switch")
        << launchList({ a }, u"Disabled=False"_s) << launchList({ a }, u"Disabled=True"_s)
        << QStringList { u"changed | ->-: Disabled \"False\" -> \"True\""_s };
    // Two entries lacking a Name pair with each other, so a different Path is a change and not an
    // addition plus a removal.
    QTest::newRow("entries with no Name")
        << launchList({ u"Path=C:\\a.exe"_s }) << launchList({ u"Path=C:\\b.exe"_s })
        << QStringList { u"changed |C:\\b.exe 0>0: Path \"C:\\a.exe\" -> \"C:\\b.exe\""_s };
}

void tst_ListDifference::difference()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, expected);

    AddonStructure earlier;
    AddonStructure later;
    QString rootName;
    QVERIFY(loadTreeFromXml(before, earlier, &rootName));
    QVERIFY(loadTreeFromXml(after, later, &rootName));
    const listdifference::Difference difference = listdifference::difference(earlier, later);
    QCOMPARE(lines(difference), expected);
    // isEmpty must agree with the printed lines, so a result that prints nothing also has to
    // report itself empty.
    QCOMPARE(difference.isEmpty(), expected.isEmpty());
}

void tst_ListDifference::describe_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("lines");

    const QString a = QStringLiteral("Name=Alpha;Path=C:\\a.exe;Disabled=False");
    QTest::newRow("added and removed")
        << launchList({ a }) << launchList({ u"Name=Beta;Path=C:\\b.exe"_s })
        << QStringList { u"Added Beta (C:\\b.exe)"_s, u"Removed Alpha (C:\\a.exe)"_s };
    QTest::newRow("a setting changed, one new, one gone")
        << launchList({ a + u";CommandLine=-v"_s })
        << launchList({ QString(a).replace(u"False"_s, u"True"_s) + u";NewConsole=True"_s })
        << QStringList { u"Alpha (C:\\a.exe): Disabled changed from \"False\" to \"True\""_s,
               u"Alpha (C:\\a.exe): NewConsole added as \"True\""_s,
               u"Alpha (C:\\a.exe): CommandLine removed, was \"-v\""_s };
    QTest::newRow("the file's own setting")
        << launchList({}, u"Disabled=False"_s) << launchList({}, u"Disabled=True"_s)
        << QStringList { u"The whole list: Disabled changed from \"False\" to \"True\""_s };
    QTest::newRow("an entry without a Name or a Path")
        << launchList({ u"Name=Gone"_s }) << launchList({ u"Disabled=True"_s })
        << QStringList { u"Added an entry without a Name"_s, u"Removed Gone"_s };
    // Here the later entry has neither Name nor Path, so the title has to come from the earlier
    // one's Path.
    QTest::newRow("an entry that lost its Path")
        << launchList({ u"Path=C:\\p.exe"_s }) << launchList({ u"Disabled=True"_s })
        << QStringList { u"C:\\p.exe: Disabled added as \"True\""_s,
               u"C:\\p.exe: Path removed, was \"C:\\p.exe\""_s };
    // Chained QString::arg calls would replace a %1 or %2 that came in with a name or path; the
    // sentence must carry such text through unchanged.
    QTest::newRow("a value that looks like a placeholder")
        << launchList({ u"Name=%1;Path=%2"_s }) << launchList({ u"Name=%1;Path=%3"_s })
        << QStringList { u"%1 (%3): Path changed from \"%2\" to \"%3\""_s };
}

void tst_ListDifference::describe()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    // This local variable hides the helper lines() inside the function; the sentences are compared
    // directly.
    QFETCH(QStringList, lines);

    AddonStructure earlier;
    AddonStructure later;
    QString rootName;
    QVERIFY(loadTreeFromXml(before, earlier, &rootName));
    QVERIFY(loadTreeFromXml(after, later, &rootName));
    QCOMPARE(listdifference::describe(listdifference::difference(earlier, later)), lines);
}

QTEST_GUILESS_MAIN(tst_ListDifference)
#include "tst_listdifference.moc"
