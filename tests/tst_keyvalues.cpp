#include "keyvalues.h"
#include "protonprefix.h"

#include <QtTest>

namespace {

// One line per entry, indented by depth: key=value for a string, key{ for a block.
void dump(const std::vector<platform::KeyValue> &entries, const QString &indent, QStringList &out)
{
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
    void parse_data();
    void parse();
    void libraryFolders_data();
    void libraryFolders();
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
    QTest::newRow("escapes") << QByteArray(R"("k" "C:\\Games\\Steam \"x\"\n\t\q")") << true
                             << QStringList { "k=C:\\Games\\Steam \"x\"\n\t\\q" };
    QTest::newRow("bare strings, comments, braces on one line")
        << QByteArray("// made by hand\nroot { key value // a comment\n\"a b\"{}}\r\n") << true
        << QStringList { "root{", " key=value", " a b{" };
    QTest::newRow("empty strings") << QByteArray("\"\" \"\"") << true << QStringList { "=" };
    QTest::newRow("UTF-8 with byte order mark")
        << QByteArray("\xEF\xBB\xBF\"p\" \"/home/j\xC3\xBCrgen\"") << true
        << QStringList { "p=/home/jürgen" };
    QTest::newRow("nothing") << QByteArray() << true << QStringList();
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
    QTest::newRow("a million levels")
        << QByteArray("a{").repeated(1000000) << false << QStringList();
}

void tst_KeyValues::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, wellFormed);
    QFETCH(QStringList, entries);

    const auto parsed = platform::parseKeyValues(text);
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
    QTest::newRow("path that is a block")
        << QByteArray(R"("libraryfolders" { "0" { "path" { } } })") << true << QStringList();
    QTest::newRow("no libraryfolders block")
        << QByteArray(R"("appstate" { "0" "/a" })") << false << QStringList();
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

QTEST_GUILESS_MAIN(tst_KeyValues)
#include "tst_keyvalues.moc"
