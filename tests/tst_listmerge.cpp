/*
 * Checks listmerge::applyChanges, which carries the step from a base list to the window's list
 * over into a third version. build turns text rows into an AddonStructure through loadTreeFromXml,
 * and described turns a list back into the same text, so a merged list compares with plain
 * strings, order included. The third list is changed in place and holds the merged result, while
 * the returned difference tells what the other program brought in, measured from the window's
 * list.
 */
#include "addonentries.h"
#include "addonstructure.h"
#include "launchfilereader.h"
#include "listmerge.h"

#include <QtTest>

// The window's changes applied to another program's version of the list: which entry stands for
// which, and whose value a setting keeps.

namespace {

// A list of entries given as "Name|Path|Disabled"; "list Disabled|True" sets the list's own
// Disabled instead.
bool build(AddonStructure &list, const QStringList &entries)
{
    QByteArray bytes = "<SimBase.Document Type=\"Launch\" version=\"1,0\"><Descr>Launch</Descr>";
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(u'|');
        if (parts.first().startsWith(QLatin1String("list "))) {
            // Drops the five characters of "list ", so "list Disabled|True" becomes a Disabled
            // element directly under the root.
            const QByteArray label = parts.first().mid(5).toUtf8();
            bytes += '<' + label + '>' + parts.value(1).toUtf8() + "</" + label + '>';
            continue;
        }
        // value() gives an empty text for a missing part, so a shorter row still writes all three
        // elements. The text is not escaped; a row must not contain & or <.
        bytes += "<Launch.Addon><Name>" + parts.value(0).toUtf8() + "</Name><Path>"
            + parts.value(1).toUtf8() + "</Path><Disabled>" + parts.value(2).toUtf8()
            + "</Disabled></Launch.Addon>";
    }
    bytes += "</SimBase.Document>";
    QString rootName;
    QString reason;
    return loadTreeFromXml(bytes, list, &rootName, &reason);
}

QStringList described(const AddonStructure &list)
{
    QStringList entries;
    // An empty index stands for the root, so this finds the list's own Disabled and not an
    // entry's. It is put first, so expected rows must name it first too.
    const QModelIndex disabled = list.childByLabel({}, u"Disabled");
    if (disabled.isValid())
        entries << QStringLiteral("list Disabled|") + list.value(disabled);
    for (const QModelIndex &entry : addonentries::entries(list))
        entries << QStringList { addonentries::settingValue(list, entry, u"Name"),
            addonentries::settingValue(list, entry, u"Path"),
            addonentries::settingValue(list, entry, u"Disabled") }
                       .join(u'|');
    return entries;
}

} // namespace

class tst_ListMerge : public QObject
{
    Q_OBJECT

private slots:
    void applyChanges_data();
    void applyChanges();
};

void tst_ListMerge::applyChanges_data()
{
    QTest::addColumn<QStringList>("base"); // as the window read it
    QTest::addColumn<QStringList>("ours"); // as the window has it
    QTest::addColumn<QStringList>("theirs"); // as another program wrote it
    QTest::addColumn<QStringList>("merged");
    QTest::addColumn<int>("brought"); // lines of the difference from ours to merged

    const QString a1 = QStringLiteral("A|C:\\a1.exe|False");
    const QString a2 = QStringLiteral("A|C:\\a2.exe|False");
    const QString b = QStringLiteral("B|C:\\b.exe|False");
    QTest::newRow("the window changed nothing: the other's list")
        << QStringList { a1, b } << QStringList { a1, b } << QStringList { b } << QStringList { b }
        << 1;
    // Path picks the second A for the window's True. Only B is new to the window, hence 1.
    QTest::newRow("a Name twice: the entry of the same Path")
        << QStringList { a1, a2 } << QStringList { a1, "A|C:\\a2.exe|True" }
        << QStringList { a1, a2, b } << QStringList { a1, "A|C:\\a2.exe|True", b } << 1;
    // The Name no longer matches, so Path does, ignoring letter case and slash direction. The
    // other's spelling stays; only the window's True is carried over.
    QTest::newRow("an entry the other renamed: found by its Path")
        << QStringList { a1 } << QStringList { "A|C:\\a1.exe|True" }
        << QStringList { "Renamed|c:/A1.EXE|False" } << QStringList { "Renamed|c:/A1.EXE|True" }
        << 2;
    // The merged list equals the window's, so nothing was brought: 0.
    QTest::newRow("both added the same Name: the window's entry")
        << QStringList { b } << QStringList { b, "X|C:\\window.exe|False" }
        << QStringList { b, "X|C:\\other.exe|True" } << QStringList { b, "X|C:\\window.exe|False" }
        << 0;
    // X keeps its place before B, its neighbour in the window's list, and not the top: A stands in
    // front of it.
    QTest::newRow("an entry added first stays first")
        << QStringList { b } << QStringList { "X|C:\\x.exe|False", b } << QStringList { a1, b }
        << QStringList { a1, "X|C:\\x.exe|False", b } << 1;
    QTest::newRow("the list's own Disabled: both set it, the window's value")
        << QStringList { "list Disabled|False", b } << QStringList { "list Disabled|True", b }
        << QStringList { "list Disabled|False", b, a1 }
        << QStringList { "list Disabled|True", b, a1 } << 1;
    QTest::newRow("the window removed what the other removed too")
        << QStringList { a1, b } << QStringList { b } << QStringList { b } << QStringList { b }
        << 0;
}

void tst_ListMerge::applyChanges()
{
    QFETCH(QStringList, base);
    QFETCH(QStringList, ours);
    QFETCH(QStringList, theirs);
    QFETCH(QStringList, merged);
    QFETCH(int, brought);

    AddonStructure baseList;
    AddonStructure ourList;
    AddonStructure theirList;
    QVERIFY(build(baseList, base));
    QVERIFY(build(ourList, ours));
    QVERIFY(build(theirList, theirs));
    const listdifference::Difference difference
        = listmerge::applyChanges(baseList, ourList, theirList);
    QCOMPARE(described(theirList), merged);
    QCOMPARE(listdifference::describe(difference).size(), brought);
    // The window's own list is left as it is.
    QCOMPARE(described(ourList), ours);
}

QTEST_GUILESS_MAIN(tst_ListMerge)
#include "tst_listmerge.moc"
