/*
 * Checks the rules for reading a launch file's labels and settings, and then the lookups built on
 * those rules. The tests are table-driven: a slot ending in _data fills rows, and the slot of the
 * same name runs once for each row and fetches its columns. The first tests put plain strings to
 * launchformat. The later ones build a small structure in memory, ask addonentries about it, and
 * where a window mark exists compare that answer with the mark. Every structure is local to one
 * run, so no test depends on what another left behind.
 */
#include "addonentries.h"
#include "addonstructure.h"
#include "launchformat.h"
#include "shownstructure.h"

#include <QtTest>

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here. A slot whose name ends in _data is not run as a test of its own but supplies the rows of
// its partner, so the two names have to be changed together.
class tst_LaunchFormat : public QObject
{
    Q_OBJECT

private slots:
    void sameLabel_data();
    void sameLabel();
    void isTrue_data();
    void isTrue();
    void xmlSpace_data();
    void xmlSpace();
    void labelKinds_data();
    void labelKinds();
    void entryRule_data();
    void entryRule();
    void addFillsTheWholeTemplate_data();
    void addFillsTheWholeTemplate();
    void listedAboveAsTheWindowMarks_data();
    void listedAboveAsTheWindowMarks();
    void entriesOfTheSameFile_data();
    void entriesOfTheSameFile();
    void entriesOfTheName_data();
    void entriesOfTheName();
    void entriesFoundAmongMany_data();
    void entriesFoundAmongMany();
};

// The rows fix a comparison that folds A to Z and nothing else. Paths and Names follow a wider
// rule, tested further down, so the two kinds of comparison cannot be swapped for each other.
void tst_LaunchFormat::sameLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("same");

    QTest::newRow("the same") << "Path"
                              << "Path" << true;
    QTest::newRow("ASCII letters in either case") << "LAUNCH.addon"
                                                  << "Launch.Addon" << true;
    // The test compares each pair in both orders, so this row also covers a label that is longer
    // than the one it is compared with.
    QTest::newRow("a prefix") << "Nam"
                              << "Name" << false;
    QTest::newRow("longer") << "Names"
                            << "Name" << false;
    QTest::newRow("empty and empty") << ""
                                     << "" << true;
    QTest::newRow("letters beyond ASCII keep their case")
        << QString::fromUtf8("Ärger") << QString::fromUtf8("ärger") << false;
    QTest::newRow("the same letters beyond ASCII")
        << QString::fromUtf8("Ärger") << QString::fromUtf8("Ärger") << true;
    // Unicode folding would take the Kelvin sign for a k and the long s for an s.
    QTest::newRow("Kelvin sign is no k") << QString::fromUtf8("\u212Aey") << "key" << false;
    QTest::newRow("long s is no s")
        << QString::fromUtf8("SimBa\u017Fe.Document") << "SimBase.Document" << false;
    // Unicode lowercases U+0130 to an i followed by a combining dot, and Turkish rules make it a
    // plain i. Neither may turn this label into a setting's name.
    QTest::newRow("dotted capital I is no i")
        << QString::fromUtf8("D\u0130sabled") << "Disabled" << false;
}

// One letter-case rule for every label, in the window, the console program and the recovery.
void tst_LaunchFormat::sameLabel()
{
    QFETCH(QString, label);
    QFETCH(QString, other);
    QFETCH(bool, same);

    QCOMPARE(launchformat::sameLabel(label, other), same);
    QCOMPARE(launchformat::sameLabel(other, label), same);
    // Equal keys have to mean the same label and different keys different labels. A change to the
    // folding in sameLabel therefore needs the same change in labelKey, or a lookup by key would
    // disagree with a direct comparison.
    QCOMPARE(launchformat::labelKey(label) == launchformat::labelKey(other), same);
}

void tst_LaunchFormat::isTrue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("on");

    QTest::newRow("True") << "True" << true;
    QTest::newRow("capitals") << "TRUE" << true;
    QTest::newRow("mixed") << "tRuE" << true;
    QTest::newRow("False") << "False" << false;
    // Just the word True, in any letter case, switches a setting on. Other common spellings of yes
    // read as off.
    QTest::newRow("yes") << "yes" << false;
    QTest::newRow("1") << "1" << false;
    // The value is compared as it stands, without trimming, so one leading space is enough to make
    // it read as off.
    QTest::newRow("white space around") << " True" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_LaunchFormat::isTrue()
{
    QFETCH(QString, value);
    QFETCH(bool, on);

    QCOMPARE(launchformat::isTrue(value), on);
    // What is written reads back as what was meant.
    QVERIFY(launchformat::isTrue(launchformat::booleanText(true)));
    QVERIFY(!launchformat::isTrue(launchformat::booleanText(false)));
}

void tst_LaunchFormat::xmlSpace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("space");

    // An empty text counts as white space because it holds no character that is anything else.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("the four") << " \t\r\n" << true;
    QTest::newRow("a letter among them") << " \tx\n" << false;
    // XML knows four white space characters: space, tab, carriage return and line feed. Qt's own
    // QChar::isSpace also accepts this one and the three in the rows below, so it cannot stand in
    // for isXmlSpace.
    QTest::newRow("no-break space") << QString::fromUtf8("\u00A0") << false;
    QTest::newRow("form feed") << "\f" << false;
    QTest::newRow("vertical tab") << "\v" << false;
    QTest::newRow("ideographic space") << QString::fromUtf8("\u3000") << false;
}

void tst_LaunchFormat::xmlSpace()
{
    QFETCH(QString, text);
    QFETCH(bool, space);

    QCOMPARE(launchformat::isXmlSpace(text), space);
    // Rows of a single character go through the overload for one code unit as well, so both forms
    // have to agree. U+00A0, for example, is refused as a string and as a character.
    if (text.size() == 1)
        QCOMPARE(launchformat::isXmlSpace(text.at(0).unicode()), space);
}

// The four answers are independent columns because a label can be in several groups at once.
// Header and entryOnly do exclude each other: a label that is valid in both places, such as
// Disabled, counts as a header setting and not as an entry-only one.
void tst_LaunchFormat::labelKinds_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("boolean");
    QTest::addColumn<bool>("header");
    QTest::addColumn<bool>("entryOnly");
    QTest::addColumn<bool>("vocabulary");

    QTest::newRow("Disabled: both") << "disabled" << true << true << false << true;
    // ManualLoad and Launch.ManualLoad are two labels, not two spellings of one: the first belongs
    // to an entry, the second to the header.
    QTest::newRow("ManualLoad: an entry's") << "MANUALLOAD" << true << false << true << true;
    QTest::newRow("Launch.ManualLoad: the header's")
        << "Launch.ManualLoad" << true << true << false << true;
    QTest::newRow("NewConsole") << "NewConsole" << true << false << true << true;
    QTest::newRow("Name") << "Name" << false << false << true << true;
    QTest::newRow("Path") << "path" << false << false << true << true;
    QTest::newRow("CommandLine") << "CommandLine" << false << false << true << true;
    QTest::newRow("Descr") << "Descr" << false << true << false << true;
    QTest::newRow("Filename") << "FileName" << false << true << false << true;
    // Element names are part of the vocabulary without being settings, so the first three answers
    // are false and the last is true.
    QTest::newRow("the entry") << "Launch.Addon" << false << false << false << true;
    QTest::newRow("the document element") << "simbase.document" << false << false << false << true;
    QTest::newRow("unknown") << "Group" << false << false << false << false;
    // Labels match as a whole. Disable lacks the last letter of Disabled and is as unknown as any
    // foreign word.
    QTest::newRow("a prefix of a setting") << "Disable" << false << false << false << false;
}

// The window's check box, the recovery's header and entries: one list of labels.
void tst_LaunchFormat::labelKinds()
{
    QFETCH(QString, label);
    QFETCH(bool, boolean);
    QFETCH(bool, header);
    QFETCH(bool, entryOnly);
    QFETCH(bool, vocabulary);

    QCOMPARE(launchformat::isBooleanSetting(label), boolean);
    QCOMPARE(launchformat::isHeaderSetting(label), header);
    QCOMPARE(launchformat::isEntryOnlySetting(label), entryOnly);
    QCOMPARE(launchformat::isVocabulary(label), vocabulary);
}

// The first column is a keyword that the test turns into a position in the tree. In the top,
// nested and inside-entry rows the label is the same, so the parent alone decides the answer.
void tst_LaunchFormat::entryRule_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("entry");

    QTest::newRow("at the top level") << "top" << true;
    QTest::newRow("at the top level, other letter case") << "top-lower" << true;
    QTest::newRow("inside another element") << "nested" << false;
    QTest::newRow("inside an entry") << "inside-entry" << false;
    QTest::newRow("another label at the top level") << "other" << false;
}

// An entry is a "Launch.Addon" child of the document element: the one the simulator starts. The
// window's marks and tooltip, the console program's list and its edits all follow that rule.
void tst_LaunchFormat::entryRule()
{
    QFETCH(QString, where);
    QFETCH(bool, entry);

    ShownStructure s;
    const QModelIndex first = s.appendTopLevel(QStringLiteral("Launch.Addon"), QString());
    s.appendChild(first, QStringLiteral("Name"), QStringLiteral("First"));
    // The node under test gets the same file in other letter case and with forward slashes. Were
    // it taken for an entry, it would be the second to start that program.
    s.appendChild(first, QStringLiteral("Path"), QStringLiteral("C:\\same.exe"));
    QModelIndex node;
    if (where == u"top" || where == u"top-lower" || where == u"other") {
        node = s.appendTopLevel(where == u"other" ? QStringLiteral("Launch.Addons")
                : where == u"top"                 ? QStringLiteral("Launch.Addon")
                                                  : QStringLiteral("launch.addon"),
            QString());
    } else {
        // For "nested" the parent is a new top-level Group; for "inside-entry" it is the first
        // entry itself. In both cases the node has the right label but the wrong parent.
        const QModelIndex parent
            = where == u"nested" ? s.appendTopLevel(QStringLiteral("Group"), QString()) : first;
        node = s.appendChild(parent, QStringLiteral("Launch.Addon"), QString());
    }
    s.appendChild(node, QStringLiteral("Name"), QStringLiteral("Second"));
    s.appendChild(node, QStringLiteral("Path"), QStringLiteral("c:/SAME.exe"));
    // A plain text stands in for the picture of the duplicate mark, so the decoration can be
    // compared as a string. The other two looks stay null and read as an empty string.
    s.setEntryLook(QVariant(), QVariant(), QStringLiteral("twice"));

    // The rule is asked for in several ways: of the node, of the index, in the list of entries and
    // in the search by Name. They have to agree, since the window and the console program use
    // different ones.
    QCOMPARE(launchformat::isEntry(s.nodeOf(node)), entry);
    QCOMPARE(addonentries::isEntry(s, node), entry);
    QCOMPARE(addonentries::entries(s).contains(node), entry);
    QCOMPARE(addonentries::entriesNamed(s, QStringLiteral("second")).size(), entry ? 1 : 0);
    // Only a second entry starts the program twice.
    QCOMPARE(s.data(node, Qt::DecorationRole).toString(), entry ? "twice" : "");
    QCOMPARE(s.addonToolTip(node).isEmpty(), !entry);
    // The first entry has none above it, so it carries no mark even when the second names the same
    // file.
    QCOMPARE(s.data(first, Qt::DecorationRole).toString(), QString());
    QVERIFY(launchformat::isEntry(s.nodeOf(first)));
    // The root has no parent to be a child of, and a default-constructed node stands for nothing.
    // Both have to be answered with false.
    QVERIFY(!launchformat::isEntry(s.root()));
    QVERIFY(!launchformat::isEntry(AddonNode()));
}

void tst_LaunchFormat::addFillsTheWholeTemplate_data()
{
    QTest::addColumn<LaunchMode>("mode");
    QTest::newRow("exe") << LaunchMode::Exe;
    QTest::newRow("dll") << LaunchMode::Dll;
}

// "add" gives an entry every setting of the mode's template, in the template's order: a boolean
// not given is "False", a text not given is empty.
void tst_LaunchFormat::addFillsTheWholeTemplate()
{
    QFETCH(LaunchMode, mode);

    AddonStructure s;
    addonentries::Settings settings;
    settings.set(launchformat::Name, QStringLiteral("Tool"));
    settings.setBoolean(launchformat::ManualLoad, true);
    // The return value tells whether the structure changed: true for this first call, false for
    // the repeat at the end, which finds the Tool entry complete.
    QVERIFY(addonentries::addOrUpdate(s, mode, settings));

    // The structure started empty, without a header, so the added entry is at row 0.
    const QModelIndex entry = s.index(0, 0);
    const std::vector<launchformat::TemplateChild> &children = launchformat::entryTemplate(mode);
    // A failed QCOMPARE returns from the test, so the loop below can index children by row without
    // running past its end. The cast gives both sides the same type, which QCOMPARE requires.
    QCOMPARE(s.rowCount(entry), int(children.size()));
    for (int row = 0; row < s.rowCount(entry); ++row) {
        const launchformat::TemplateChild &child = children[size_t(row)];
        const QModelIndex node = s.index(row, 0, entry);
        QCOMPARE(s.label(node), child.label.toString());
        // The two settings that were given are tested before the boolean default. ManualLoad is a
        // boolean too, and would be expected to be "False" if the order were turned round.
        const QString expected = launchformat::sameLabel(child.label, launchformat::Name)
            ? QStringLiteral("Tool")
            : launchformat::sameLabel(child.label, launchformat::ManualLoad)
            ? QStringLiteral("True")
            : child.boolean ? QStringLiteral("False")
                            : QString();
        QCOMPARE(s.value(node), expected);
    }
    // The same settings again change nothing.
    QVERIFY(!addonentries::addOrUpdate(s, mode, settings));
}

void tst_LaunchFormat::listedAboveAsTheWindowMarks_data()
{
    QTest::addColumn<QStringList>("paths"); // one entry each; a null string: no Path
    QTest::addColumn<QList<bool>>("listed");

    QTest::newRow("different files")
        << QStringList { "C:\\a.exe", "C:\\b.exe" } << QList<bool> { false, false };
    // The first of several equal files stays unmarked and each later one is marked, which gives
    // false, true, true for three spellings of one path.
    QTest::newRow("the same file in other case and slashes") << QStringList { "C:\\Tools\\a.exe",
        "c:/tools/A.EXE", "C:\\TOOLS\\a.exe" } << QList<bool> { false, true, true };
    // Two empty Paths are equal as strings, so they need an exception of their own to stay
    // unmarked.
    QTest::newRow("empty Paths start nothing")
        << QStringList { "", "" } << QList<bool> { false, false };
    // The entry without a Path still takes its place in the result. The list has one value per
    // entry, so the repeat is found at position 2, not 1.
    QTest::newRow("an entry without a Path between") << QStringList { "C:\\a.exe", QString(),
        "C:\\a.exe" } << QList<bool> { false, false, true };
    // Letters beyond ASCII in either case are the same letter, as Unicode folds one letter.
    QTest::newRow("Latin letters beyond ASCII")
        << QStringList { "C:\\Ärger\\Öl Þ.exe", "c:\\äRGER\\öl þ.EXE", "C:\\ÿ.exe", "C:\\Ÿ.exe" }
        << QList<bool> { false, true, false, true };
    // The micro sign U+00B5 and the capital U+039C both fold to the small mu U+03BC, so the three
    // names are one file.
    QTest::newRow("micro sign and mu") << QStringList { "C:\\µ.exe", "C:\\μ.exe", "C:\\Μ.exe" }
                                       << QList<bool> { false, true, true };
    // These signs, U+00D7 and U+00F7, lie 0x20 apart, exactly like a capital and its small letter
    // in that range, for example U+00D6 and U+00F6. Folding by adding 0x20 to the whole range
    // would wrongly make them one.
    QTest::newRow("signs that are no letters")
        << QStringList { "C:\\×.exe", "C:\\÷.exe" } << QList<bool> { false, false };
    // Folding goes letter by letter and keeps the length. Full Unicode folding would turn the
    // sharp s into two letters and join these files.
    QTest::newRow("sharp s is no ss")
        << QStringList { "C:\\Straße.exe", "C:\\STRASSE.exe" } << QList<bool> { false, false };
}

// The console program's "also listed above" and the window's mark are one answer.
void tst_LaunchFormat::listedAboveAsTheWindowMarks()
{
    QFETCH(QStringList, paths);
    QFETCH(QList<bool>, listed);

    ShownStructure s;
    s.setEntryLook(QVariant(), QVariant(), QStringLiteral("twice"));
    // A top-level node that is no entry comes first, so a result counted by top-level row instead
    // of by entry would be one place off.
    s.appendTopLevel(QStringLiteral("Descr"), QStringLiteral("Launch"));
    for (const QString &path : paths) {
        const QModelIndex entry = s.appendTopLevel(QStringLiteral("Launch.Addon"), QString());
        // Null and empty mean different things here: a null path leaves the Path node out, while
        // an empty one adds a node without text.
        if (!path.isNull())
            s.appendChild(entry, QStringLiteral("Path"), path);
    }
    QCOMPARE(addonentries::listedAbove(s), listed);
    QList<bool> marked;
    for (const QModelIndex &entry : addonentries::entries(s))
        marked << (s.data(entry, Qt::DecorationRole).toString() == u"twice");
    QCOMPARE(marked, listed);
}

void tst_LaunchFormat::entriesOfTheSameFile_data()
{
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("same");

    QTest::newRow("another file") << "C:\\Tools\\a.exe"
                                  << "C:\\Tools\\b.exe" << false;
    QTest::newRow("another folder") << "C:\\Tools\\a.exe"
                                    << "C:\\Tool\\a.exe" << false;
    // The listed path's file name ends in the one asked for, so comparing the ends of two names is
    // not enough.
    QTest::newRow("a longer name") << "C:\\Tools\\xa.exe"
                                   << "C:\\Tools\\a.exe" << false;
    QTest::newRow("other case and slashes") << "c:/tools/A.EXE"
                                            << "C:\\Tools\\a.exe" << true;
    QTest::newRow("umlauts in other case") << "C:\\\u00D6lm\u00FChle\\Starter.EXE"
                                           << "c:/\u00F6LM\u00DCHLE/starter.exe" << true;
    QTest::newRow("umlauts that differ") << "C:\\\u00D6lm\u00FChle\\Starter.exe"
                                         << "C:\\\u00D6lmuhle\\Starter.exe" << false;
    // The opposite of the rule for labels, where the Kelvin sign must not pass for a k.
    QTest::newRow("the Kelvin sign folds to k") << "C:\\\u212A.exe"
                                                << "C:\\k.exe" << true;
    QTest::newRow("and k to what it folds to") << "C:\\K.exe"
                                               << "C:\\\u212A.exe" << true;
    // The key resolves the path as text: ".." takes "Tools" away and leaves C:\a.exe.
    QTest::newRow("a .. part resolved") << "C:\\Tools\\..\\a.exe"
                                        << "C:\\a.exe" << true;
    QTest::newRow("a . part resolved") << "./a.exe"
                                       << "a.exe" << true;
    // Both paths are 16 characters long and share their last six, so neither the length nor the
    // ending tells them apart.
    QTest::newRow("names ending alike") << "C:\\Ölmühle\\a.exe"
                                        << "C:\\Marnoch\\a.exe" << false;
}

// add's "started twice" and --match-path: an entry's Path names the file asked for as Windows
// names files, exactly when both have the same key.
void tst_LaunchFormat::entriesOfTheSameFile()
{
    QFETCH(QString, listed);
    QFETCH(QString, asked);
    QFETCH(bool, same);

    QCOMPARE(windowsPathKey(listed) == windowsPathKey(asked), same);
    AddonStructure s;
    // An entry for another file goes in first, so the search has to pass over it and return the
    // index of the second entry, not just any hit.
    const QModelIndex other = s.appendAddonEntry(LaunchMode::Exe);
    s.setValue(
        addonentries::setting(s, other, launchformat::Path), QStringLiteral("C:\\other.exe"));
    const QModelIndex entry = s.appendAddonEntry(LaunchMode::Exe);
    s.setValue(addonentries::setting(s, entry, launchformat::Path), listed);
    QCOMPARE(addonentries::entriesWithPath(s, asked),
        same ? QModelIndexList { entry } : QModelIndexList {});
}

void tst_LaunchFormat::entriesOfTheName_data()
{
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("same");

    QTest::newRow("as written") << "Dial Bridge"
                                << "Dial Bridge" << true;
    QTest::newRow("other case") << "Dial Bridge"
                                << "dial BRIDGE" << true;
    QTest::newRow("umlauts in other case") << "M\u00FCller"
                                           << "M\u00DCLLER" << true;
    QTest::newRow("the Kelvin sign as k") << "\u212A"
                                          << "k" << true;
    QTest::newRow("a longer name") << "Dial Bridge"
                                   << "Dial Bridge 2" << false;
    QTest::newRow("a shorter one") << "Dial Bridge"
                                   << "Dial" << false;
    QTest::newRow("sharp s is no ss") << "Stra\u00DFe"
                                      << "STRASSE" << false;
    // The two names have the same length and differ in the last letter, so the comparison has to
    // run to the end.
    QTest::newRow("another letter") << "Dial Bridge"
                                    << "Dial Bridgf" << false;
}

// enable, disable, remove and add find the entries of a Name with letter case ignored.
void tst_LaunchFormat::entriesOfTheName()
{
    QFETCH(QString, listed);
    QFETCH(QString, asked);
    QFETCH(bool, same);

    // This holds the row itself against Qt's case-insensitive comparison. The search by Name is
    // thereby bound to give the same answer as QString::compare.
    QCOMPARE(listed.compare(asked, Qt::CaseInsensitive) == 0, same);
    AddonStructure s;
    const QModelIndex other = s.appendAddonEntry(LaunchMode::Exe);
    s.setValue(addonentries::setting(s, other, launchformat::Name), QStringLiteral("Other"));
    const QModelIndex entry = s.appendAddonEntry(LaunchMode::Exe);
    s.setValue(addonentries::setting(s, entry, launchformat::Name), listed);
    QCOMPARE(addonentries::entriesNamed(s, asked),
        same ? QModelIndexList { entry } : QModelIndexList {});
}

void tst_LaunchFormat::entriesFoundAmongMany_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QList<int>>("matching"); // the entries with the Name and Path asked for

    QTest::newRow("one entry") << 1 << QList<int> { 0 };
    QTest::newRow("eight, the last") << 8 << QList<int> { 7 };
    QTest::newRow("nine, the first and the last") << 9 << QList<int> { 0, 8 };
    // Entry 7 matches and so keeps its Name and Path although 7 % 5 is 2. Entries 2, 12, 17, 22,
    // 27, 32 and 37 go without both.
    QTest::newRow("forty, spread out") << 40 << QList<int> { 0, 7, 8, 9, 16, 31, 38, 39 };
    QTest::newRow("forty, none") << 40 << QList<int> {};
}

// The entries of a Name and of a file are found in their order in lists of every length, among
// top-level nodes that are no entries and entries without those settings.
void tst_LaunchFormat::entriesFoundAmongMany()
{
    QFETCH(int, entries);
    QFETCH(QList<int>, matching);

    AddonStructure s;
    s.buildDefaultStructure(QStringLiteral("exe.xml"));
    const QString path = QStringLiteral("C:\\Tools\\tool.exe");
    QModelIndexList expected;
    for (int entry = 0; entry < entries; ++entry) {
        // A comment node goes before entries 1, 4, 7 and so on, so an entry's number and its
        // top-level row drift further apart down the list.
        if (entry % 3 == 1)
            s.appendChild(QModelIndex(), QStringLiteral("#comment"), QStringLiteral(" between "));
        const QModelIndex made = s.appendAddonEntry(LaunchMode::Exe);
        const bool match = matching.contains(entry);
        // These are plain indexes, collected while the structure still grows. They stay comparable
        // as long as new nodes go in behind them, so nothing may be inserted further up in this
        // loop.
        if (match)
            expected << made;
        if (!match && entry % 5 == 2)
            continue; // no Name, no Path
        // The other names begin with the one asked for, such as "Tool 3", so a match on the
        // beginning would return too many entries.
        s.setValue(addonentries::setting(s, made, launchformat::Name),
            match ? QStringLiteral("Tool") : QStringLiteral("Tool %1").arg(entry));
        s.setValue(addonentries::setting(s, made, launchformat::Path),
            match ? path : QStringLiteral("C:\\Tools\\tool%1.exe").arg(entry));
    }
    // The name is asked for in lower case, while the entries hold "Tool". The comparison covers
    // the order as well as the members of the list.
    QCOMPARE(addonentries::entriesNamed(s, QStringLiteral("tool")), expected);
    QCOMPARE(addonentries::entriesWithPath(s, path), expected);
}

// Creates a QCoreApplication without a GUI, which is enough because the decorations are texts. The
// moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(tst_LaunchFormat)
#include "tst_launchformat.moc"
