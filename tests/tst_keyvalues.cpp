/*
 * Checks three layers that build on each other: KeyValues text parsed into a tree of entries, that
 * tree reduced to a list of library folders, and the folders gathered from real files below a
 * temporary home. Each layer has a table of rows and one test slot that runs once per row. Trees
 * are flattened to lines of text and folder paths cut down to their part below the home, so that
 * plain string lists can be compared. Failure is an empty optional in the first two layers, kept
 * apart from a successful but empty result.
 */
#include "filebytes.h"
#include "wine/keyvalues.h"
#include "wine/protonprefix.h"

#include <QtTest>

using platform::MaxSteamLibraries;
using platform::steamLibraryFolders;

namespace {

// One line per entry, indented by depth: key=value for a string, key{ for a block.
void dump(const std::vector<platform::KeyValue> &entries, const QString &indent, QStringList &out)
{
    // Depth shows only as leading spaces and closing braces get no line, so an empty block and a
    // block with children start alike: "a b"{} inside root gives just " a b{".
    for (const platform::KeyValue &entry : entries) {
        if (entry.isBlock) {
            out << indent + entry.key + u'{';
            dump(entry.children, indent + u' ', out);
        } else {
            out << indent + entry.key + u'=' + entry.value;
        }
    }
}

} // namespace

// Steam's KeyValues text and the library folders that libraryfolders.vdf lists.
class tst_KeyValues : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its table by name: parse_data() runs first, then parse() once for
    // each row. Renaming one without the other breaks the pair.
    void parse_data();
    void parse();
    void libraryFolders_data();
    void libraryFolders();
    void steamLibraries_data();
    void steamLibraries();
};

void tst_KeyValues::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("wellFormed");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("quoted, tabs and blocks")
        << QByteArray("\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/u/Steam\"\n"
                      "\t\t\"apps\"\n\t\t{\n\t\t\t\"1250410\"\t\t\"1024\"\n\t\t}\n\t}\n}\n")
        << true
        << QStringList { "libraryfolders{", " 0{", "  path=/home/u/Steam", "  apps{",
               "   1250410=1024" };
    // In the raw string the backslashes reach the parser as written. Escaped backslashes and
    // quotes become one character, \n and \t become a newline and a tab, and the unknown \q keeps
    // its backslash.
    QTest::newRow("escapes") << QByteArray(R"("k" "C:\\Games\\Steam \"x\"\n\t\q")") << true
                             << QStringList { "k=C:\\Games\\Steam \"x\"\n\t\\q" };
    QTest::newRow("bare strings, comments, braces on one line")
        << QByteArray("// made by hand\nroot { key value // a comment\n\"a b\"{}}\r\n") << true
        << QStringList { "root{", " key=value", " a b{" };
    // An empty key and an empty value still make an entry, which dump() writes as a lone "=".
    QTest::newRow("empty strings") << QByteArray("\"\" \"\"") << true << QStringList { "=" };
    QTest::newRow("UTF-8 with byte order mark")
        << QByteArray("\xEF\xBB\xBF\"p\" \"/home/j\xC3\xBCrgen\"") << true
        << QStringList { "p=/home/jürgen" };
    QTest::newRow("nothing") << QByteArray() << true << QStringList();
    // Line n, counted from 0, is n spaces and "a{", so the last of the 64 blocks has 63 spaces.
    // Together with the 65-level row this pins the limit from both sides.
    QStringList deepest;
    for (int depth = 0; depth < 64; ++depth)
        deepest << QString(depth, u' ') + QStringLiteral("a{");
    QTest::newRow("64 levels") << QByteArray("a{").repeated(64) + QByteArray("}").repeated(64)
                               << true << deepest;

    QTest::newRow("unterminated string") << QByteArray("\"k\" \"/home/u") << false << QStringList();
    QTest::newRow("backslash at the end") << QByteArray("\"k\" \"v\\") << false << QStringList();
    QTest::newRow("block left open") << QByteArray("\"a\" { \"b\" \"c\"") << false << QStringList();
    QTest::newRow("brace too many") << QByteArray("\"a\" { } }") << false << QStringList();
    QTest::newRow("key without a value") << QByteArray("\"a\" { \"b\" }") << false << QStringList();
    QTest::newRow("key at the end") << QByteArray("\"a\"") << false << QStringList();
    QTest::newRow("block without a key") << QByteArray("{ \"a\" \"b\" }") << false << QStringList();
    QTest::newRow("65 levels") << QByteArray("a{").repeated(65) + QByteArray("}").repeated(65)
                               << false << QStringList();
    // The blocks are never closed, so the text is malformed anyway. The row matters for its depth:
    // a parser that recursed once per level without a limit could exhaust the stack before it
    // reached the end.
    QTest::newRow("a million levels")
        << QByteArray("a{").repeated(1000000) << false << QStringList();
}

void tst_KeyValues::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, wellFormed);
    QFETCH(QStringList, entries);

    const auto parsed = platform::parseKeyValues(text);
    // QCOMPARE leaves the slot on a mismatch, so past this point an empty result is an expected
    // one and there is no tree to dump.
    QCOMPARE(parsed.has_value(), wellFormed);
    if (!parsed)
        return;
    QStringList lines;
    dump(*parsed, QString(), lines);
    QCOMPARE(lines, entries);
}

void tst_KeyValues::libraryFolders_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QStringList>("folders");

    // The string under contentstatsid must not turn up as a folder, nor the numbers inside apps.
    // The second block spells its key PATH, so keys have to match whatever their case.
    QTest::newRow("numbered blocks with a path") << QByteArray(R"("libraryfolders"
{
	"contentstatsid"		"-1234"
	"0"
	{
		"path"		"/home/u/.local/share/Steam"
		"label"		""
		"apps"
		{
			"228980"		"1"
		}
	}
	"1"
	{
		"PATH"		"/mnt/Flug \"Sim\" Library"
		"apps"
		{
			"1250410"		"150000000000"
		}
	}
})") << true << QStringList { "/home/u/.local/share/Steam", "/mnt/Flug \"Sim\" Library" };
    // Here folders and statistics are strings side by side, so only a numeric key marks a folder.
    QTest::newRow("older form: numbered strings") << QByteArray(R"("LibraryFolders"
{
	"TimeNextStatsReport"		"1690000000"
	"ContentStatsID"		"-1234"
	"1"		"/mnt/games/SteamLibrary"
	"2"		"D:\\SteamLibrary"
})") << true << QStringList { "/mnt/games/SteamLibrary", "D:\\SteamLibrary" };
    QTest::newRow("block without a path")
        << QByteArray(R"("libraryfolders" { "0" { "label" "x" } "1" { "path" "/b" } })") << true
        << QStringList { "/b" };
    // The libraryfolders block is there, so the result is an empty list and not a failure.
    QTest::newRow("path that is a block")
        << QByteArray(R"("libraryfolders" { "0" { "path" { } } })") << true << QStringList();
    QTest::newRow("no libraryfolders block")
        << QByteArray(R"("appstate" { "0" "/a" })") << false << QStringList();
    // The outer block stays open. Although "/a" was read in full, no partial list may come back.
    QTest::newRow("damaged") << QByteArray(R"("libraryfolders" { "0" { "path" "/a" })") << false
                             << QStringList();
}

void tst_KeyValues::libraryFolders()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, found);
    QFETCH(QStringList, folders);

    const auto parsed = platform::parseLibraryFolders(text);
    QCOMPARE(parsed.has_value(), found);
    if (parsed)
        QCOMPARE(*parsed, folders);
}

namespace {

// Folders below the home, "libs/<first>" to "libs/<last>".
QStringList libraries(int first, int last)
{
    QStringList folders;
    // Both ends are included: libraries(0, 99) gives 100 folders.
    for (int i = first; i <= last; ++i)
        folders << QStringLiteral("libs/%1").arg(i);
    return folders;
}

// A libraryfolders.vdf as Steam writes it, listing the folders below the home.
QByteArray libraryFile(const QString &home, const QStringList &folders)
{
    QByteArray text = "\"libraryfolders\"\n{\n";
    for (qsizetype i = 0; i < folders.size(); ++i) {
        // Paths go in without escaping, so folder names used in the rows must not contain quotes
        // or backslashes.
        text += "\t\"" + QByteArray::number(i) + "\"\n\t{\n\t\t\"path\"\t\t\""
            + QFile::encodeName(home + u'/' + folders.at(i)) + "\"\n\t}\n";
    }
    return text + "}\n";
}

} // namespace

void tst_KeyValues::steamLibraries_data()
{
    // What ~/.steam/steam's file lists, then ~/.local/share/Steam's, below the home; the
    // folders found after Steam's own two. libs/0 to libs/99 and the link libs/alias to libs/1
    // are there.
    QTest::addColumn<QStringList>("dotSteam");
    QTest::addColumn<QStringList>("localShare");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("in the order listed") << QStringList { "libs/2" } << libraries(0, 1)
                                         << QStringList { "libs/2", "libs/0", "libs/1" };
    // The first appearance decides the place: libs/1 stays ahead of libs/2 although it is listed
    // again at the end.
    QTest::newRow("a folder listed many times: once")
        << QStringList()
        << (QStringList(1000, QStringLiteral("libs/1")) + libraries(2, 2) + libraries(1, 1))
        << libraries(1, 2);
    QTest::newRow("a folder in both files: once")
        << libraries(1, 2) << libraries(2, 3) << libraries(1, 3);
    QTest::newRow("a folder and a link to it: once")
        << QStringList() << QStringList { "libs/1", "libs/alias", "libs/./1/" } << libraries(1, 1);
    QTest::newRow("Steam's own folder listed again: once")
        << QStringList() << QStringList { ".local/share/Steam", "libs/0" } << libraries(0, 0);
    QTest::newRow("the first 64 different folders")
        << QStringList() << libraries(0, 99) << libraries(0, MaxSteamLibraries - 1);
    // 1099 names are listed but only 100 differ. If repeats used up the limit, libs/0 would be the
    // sole result.
    QTest::newRow("names listed again do not count toward the 64")
        << QStringList() << (QStringList(1000, QStringLiteral("libs/0")) + libraries(1, 99))
        << libraries(0, MaxSteamLibraries - 1);
    // The first file supplies 40 folders, which leaves room for 24 from the second, libs/40 to
    // libs/63.
    QTest::newRow("the 64 over both files")
        << libraries(0, 39) << libraries(40, 99) << libraries(0, MaxSteamLibraries - 1);
    QStringList missing;
    for (int i = 0; i < MaxSteamLibraries; ++i)
        missing << QStringLiteral("gone/%1").arg(i);
    // libs/0 exists, but the missing names before it have used up the whole limit, so nothing is
    // expected.
    QTest::newRow("missing folders count toward the 64: they cost a look too")
        << QStringList() << (missing + libraries(0, 0)) << QStringList();
}

void tst_KeyValues::steamLibraries()
{
    QFETCH(QStringList, dotSteam);
    QFETCH(QStringList, localShare);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The temporary path may itself run through a link. Resolving it first keeps the prefix cut
    // off below the right length if the folders come back resolved.
    const QString home = QDir(dir.path()).canonicalPath();
    for (const QString &folder : libraries(0, 99))
        QVERIFY(QDir().mkpath(home + u'/' + folder));
    // The first argument is the existing folder, the second the link to create.
    QVERIFY(QFile::link(home + QStringLiteral("/libs/1"), home + QStringLiteral("/libs/alias")));
    const auto writeList = [&home](const QString &steam, const QStringList &folders) {
        QVERIFY(QDir().mkpath(home + u'/' + steam + QStringLiteral("/steamapps")));
        writeBytes(home + u'/' + steam + QStringLiteral("/steamapps/libraryfolders.vdf"),
            libraryFile(home, folders));
    };
    // Both Steam folders are real directories here, not links to one another, so they count as
    // two.
    writeList(QStringLiteral(".steam/steam"), dotSteam);
    writeList(QStringLiteral(".local/share/Steam"), localShare);

    QStringList found = steamLibraryFolders(home);
    // With a home of "/tmp/x", 7 characters go, the slash included, and "/tmp/x/libs/1" becomes
    // "libs/1".
    for (QString &folder : found)
        folder.remove(0, home.size() + 1);
    // Steam's own two folders lead even when both files list nothing, and they do not count toward
    // MaxSteamLibraries.
    QCOMPARE(found, QStringList({ ".steam/steam", ".local/share/Steam" }) + expected);
}

// The tests need no window system, so this main creates only a core application. The moc output is
// included after it because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_KeyValues)
#include "tst_keyvalues.moc"
