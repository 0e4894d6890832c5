/*
 * Writes registry files, from a few bytes up to the size limit, and checks what WineRegistry's
 * load(), readString() and keyExists() answer. Most tests go through loadText(), which puts a
 * header above a body, stores both under a new name in a shared folder and loads the file;
 * hostileFiles() makes its own file, pipe, link or folder. The first tables fix the syntax:
 * escapes, value types, line ends and sections. The later ones fix the limits on size, depth and
 * entries. A refused load has to leave an empty registry, so the tests query it after a failure
 * too.
 */
#include "filebytes.h"
#include "wine/wineregistry.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using platform::WineRegistry;

class tst_WineRegistry : public QObject
{
    Q_OBJECT

private slots:
    void readString_data();
    void readString();
    void keyExists_data();
    void keyExists();
    void rejectedFiles_data();
    void rejectedFiles();
    void loadReplacesEarlierFile();
    void hostileFiles_data();
    void hostileFiles();
    void entryLimit_data();
    void entryLimit();
    void sectionsSharingTheirPath();

private:
    // Writes a registry file with Wine's header line above body and loads it.
    bool loadText(WineRegistry &registry, const QByteArray &body,
        const QByteArray &header = "WINE REGISTRY Version 2\n");

    QTemporaryDir m_dir;
    // Counts the files made so far. It goes into each name, so rows that share m_dir never write
    // to or load each other's file.
    int m_files = 0;
};

// Returns what load() returns, so a test can expect a refusal as well. rejectedFiles() is the one
// caller that passes a header of its own.
bool tst_WineRegistry::loadText(
    WineRegistry &registry, const QByteArray &body, const QByteArray &header)
{
    const QString fileName = m_dir.filePath(QStringLiteral("user%1.reg").arg(++m_files));
    writeBytes(fileName, header + body);
    return registry.load(fileName);
}

void tst_WineRegistry::readString_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");

    const QStringList key { QStringLiteral("Software"), QStringLiteral("Test") };
    // The number behind the bracket and the #time line stand between the key and its values and
    // have to be skipped. Many rows append a value without a line break, so a last line that ends
    // with the file is covered too.
    const QByteArray section = "\n[Software\\\\Test] 1797311591\n#time=1dd8c52faea2352\n";

    // Escapes in values
    QTest::newRow("plain") << section + R"("Name"="value")" << key << "Name" << true << "value";
    // A present but empty string must come back as an optional holding "", not as an optional
    // without a value.
    QTest::newRow("empty value is a value")
        << section + R"("Name"="")" << key << "Name" << true << "";
    QTest::newRow("backslash") << section + R"("Name"="C:\\users\\root\\")" << key << "Name" << true
                               << R"(C:\users\root\)";
    QTest::newRow("quote") << section + R"("Name"="say \"hi\"")" << key << "Name" << true
                           << R"(say "hi")";
    QTest::newRow("tab newline return")
        << section + R"("Name"="a\tb\nc\rd")" << key << "Name" << true << "a\tb\nc\rd";
    QTest::newRow("hex code unit") << section + R"("Name"="M\xfcller")" << key << "Name" << true
                                   << QStringLiteral("M\u00fcller");
    // With four digits the escape ends before a character that could be a hex digit itself:
    // \x00dc1 is Ü and 1, \x00dcber is Ü and ber.
    QTest::newRow("hex padded before a hex digit")
        << section + R"("Name"="\x00dc1 \x00dcber")" << key << "Name" << true
        << QStringLiteral("\u00dc1 \u00dcber");
    // Without the padding, d, c, b and e are all taken as digits. The result is the code unit
    // 0xDCBE, a lone surrogate that is kept as it is, and then r.
    QTest::newRow("hex takes at most four digits")
        << section + R"("Name"="\xdcber")" << key << "Name" << true
        << QString(QChar(char16_t(0xdcbe))) + u'r';
    // Each escape gives one UTF-16 code unit; D83D and DE00 together are U+1F600.
    QTest::newRow("hex surrogate pair") << section + R"("Name"="\xd83d\xde00")" << key << "Name"
                                        << true << QString::fromUcs4(U"\U0001F600");
    // y is no hex digit, so the backslash is dropped and x stays an ordinary letter.
    QTest::newRow("x without digits")
        << section + R"("Name"="\xyz")" << key << "Name" << true << "xyz";
    // An octal escape takes at most three digits: \33 is 0x1B, \1 is 0x01, and \0101 is \010,
    // which is 0x08, followed by the character 1. The expected 1 is added apart, as C++ would read
    // it as part of \x08.
    QTest::newRow("octal") << section + R"("Name"="\33[\1\0101")" << key << "Name" << true
                           << QStringLiteral("\x1b[\x01\x08") + u'1';
    // \0 is a NUL character, and the text behind it is not part of the value.
    QTest::newRow("string ends at NUL")
        << section + R"("Name"="ab\0cd")" << key << "Name" << true << "ab";
    // A value line without its closing quote is dropped as a whole; the abc read so far is not
    // returned.
    QTest::newRow("unterminated string")
        << section + R"("Name"="abc)" << key << "Name" << false << "";

    // Names
    QTest::newRow("default value") << section + R"(@="default")" << key << "" << true << "default";
    // The unquoted @ marks the default value, whose name is the empty string. Asking for a value
    // named @ must not find it.
    QTest::newRow("default value is not named @")
        << section + R"(@="default")" << key << "@" << false << "";
    QTest::newRow("escaped name") << section + R"("A \"q\" and \\"="v")" << key << R"(A "q" and \)"
                                  << true << "v";
    QTest::newRow("value name ignores case")
        << section + R"("Local AppData"="x")" << key << "LOCAL appdata" << true << "x";
    QTest::newRow("key names ignore case")
        << QByteArray("\n[Software\\\\Wow6432Node\\\\Kestrow] 1\n\"Path\"=\"p\"\n")
        << QStringList { "SOFTWARE", "WOW6432Node", "kestrow" } << "Path" << true << "p";
    // Of the six backslashes the first four give the separator in the file and the last two begin
    // the escape \x00dc. Ü is then found as ü, so ignoring case is not limited to ASCII.
    QTest::newRow("non-ASCII key name ignores case")
        << QByteArray("\n[Software\\\\\\x00dcber] 1\n\"Path\"=\"p\"\n")
        << QStringList { "software", QStringLiteral("\u00fcBER") } << "Path" << true << "p";
    QTest::newRow("value of another key")
        << section + R"("Name"="v")" << QStringList { "Software" } << "Name" << false << "";

    // Values that are not REG_SZ
    QTest::newRow("expandable string")
        << section + R"("Name"=str(2):"%USERPROFILE%\\x")" << key << "Name" << false << "";
    QTest::newRow("multi string") << section + R"("Name"=str(7):"a\0b\0")" << key << "Name" << false
                                  << "";
    QTest::newRow("dword") << section + R"("Name"=dword:0000002a)" << key << "Name" << false << "";
    QTest::newRow("binary") << section + R"("Name"=hex:41,00)" << key << "Name" << false << "";
    QTest::newRow("type of eight digits")
        << section + R"("Name"=str(ffffffff):"v")" << key << "Name" << false << "";
    // The type is read as a hex number and not compared as text: 00000001 is 1, REG_SZ.
    QTest::newRow("type with leading zeros")
        << section + R"("Name"=str(00000001):"v")" << key << "Name" << true << "v";
    QTest::newRow("str(1) is a string")
        << section + R"("Name"=str(1):"v")" << key << "Name" << true << "v";
    // hex(1) holds a string as UTF-16 bytes, low byte first: 41,00 is A and dc,00 is Ü. The
    // backslash continues the data on the next line, where 42,00 is B. With no terminator the
    // string ends with its data.
    QTest::newRow("string without terminator as hex(1)")
        << section + "\"Name\"=hex(1):41,00,dc,00,\\\n  42,00\n"
        << key << "Name" << true << QStringLiteral("A\u00dcB");
    // The last byte has no partner and is read as if a zero followed: 42 becomes B.
    QTest::newRow("hex(1) with odd size")
        << section + R"("Name"=hex(1):41,00,42)" << key << "Name" << true << "AB";
    // The units are 0041, 0000 and 0042; the string ends at the zero, so B is left out.
    QTest::newRow("hex(1) with terminator")
        << section + R"("Name"=hex(1):41,00,00,00,42,00)" << key << "Name" << true << "A";

    // Lines around the values
    QTest::newRow("after continued binary")
        << section + "\"Bin\"=hex(2):25,00,55,00,\\\n  53,00,\\\n  45,00\n\"Name\"=\"v\"\n"
        << key << "Name" << true << "v";
    QTest::newRow("comments and options between values")
        << section + ";; a comment\n#time=1d\n\"Name\"=\"v\"\n"
        << key << "Name" << true << "v";
    QTest::newRow("blank line ends the key") << section + "\"A\"=\"1\"\n\n\"Name\"=\"v\"\n"
                                             << key << "Name" << false << "";
    // The backslash announces another line of data, but the blank line still closes the key, so
    // Name belongs to none.
    QTest::newRow("blank line after continuation ends the key")
        << section + "\"Bin\"=hex:00,\\\n\n\"Name\"=\"v\"\n"
        << key << "Name" << false << "";
    // The empty path asks the root key. A value line above the first section is not stored there
    // either.
    QTest::newRow("value before any section")
        << QByteArray("\"Name\"=\"v\"\n") << QStringList() << "Name" << false << "";
    QTest::newRow("CR LF line ends") << QByteArray("\r\n[Software\\\\Test] 1\r\n\"Name\"=\"v\"\r\n")
                                     << key << "Name" << true << "v";
    QTest::newRow("later line wins, string") << section + "\"Name\"=dword:1\n\"Name\"=\"2\"\n"
                                             << key << "Name" << true << "2";
    // The later line replaces the earlier one even if it is no string. The dword hides the text 1,
    // and readString() must not fall back to it.
    QTest::newRow("later line wins, dword") << section + "\"Name\"=\"1\"\n\"Name\"=dword:2\n"
                                            << key << "Name" << false << "";
    // A second section of the same path adds to the key: A from the first one is still there.
    QTest::newRow("section seen twice") << section + "\"A\"=\"1\"\n" + section + "\"Name\"=\"v\"\n"
                                        << key << "A" << true << "1";
}

void tst_WineRegistry::readString()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, path);
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(QString, value);

    WineRegistry registry;
    // Bad value lines are skipped and do not make load() fail, so each row has to load before its
    // value is asked for.
    QVERIFY(loadText(registry, body));
    const std::optional<QString> read = registry.readString(path, name);
    // Ends the row if the two differ, so the optional below is dereferenced only when it holds a
    // value.
    QCOMPARE(read.has_value(), found);
    if (found)
        QCOMPARE(*read, value);
}

void tst_WineRegistry::keyExists_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<bool>("exists");

    // Wine wrote no section for Software or Wow6432Node here.
    const QByteArray deep = "\n[Software\\\\Wow6432Node\\\\Kestrow Panel Suite FS2020] 1\n"
                            "\"Path\"=\"C:\\\\Kestrow\"\n";
    QTest::newRow("own section") << deep
                                 << QStringList { "Software", "Wow6432Node",
                                        "Kestrow Panel Suite FS2020" }
                                 << true;
    // One section line makes the whole chain above it, so Software and Wow6432Node exist without a
    // section of their own.
    QTest::newRow("implied parent") << deep << QStringList { "Software", "WOW6432Node" } << true;
    QTest::newRow("implied grandparent") << deep << QStringList { "software" } << true;
    QTest::newRow("root") << deep << QStringList() << true;
    QTest::newRow("sibling") << deep
                             << QStringList { "Software", "Wow6432Node", "Kestrow Dial Bridge" }
                             << false;
    // Path is a value of the deepest key, and keyExists() must not take a value for a key.
    QTest::newRow("below the deepest")
        << deep << QStringList { "Software", "Wow6432Node", "Kestrow Panel Suite FS2020", "Path" }
        << false;
    QTest::newRow("part of a name") << deep << QStringList { "Soft" } << false;
    // Each element is one key name. A backslash inside an element does not separate names, so this
    // matches nothing.
    QTest::newRow("two names in one element")
        << deep << QStringList { "Software\\Wow6432Node" } << false;
    QTest::newRow("empty element") << deep << QStringList { "Software", "" } << false;
    // The escaped bracket belongs to the name and does not close the section line.
    QTest::newRow("escaped bracket in a name")
        << QByteArray("\n[Software\\\\A\\]B] 1\n") << QStringList { "Software", "A]B" } << true;
    QTest::newRow("key without values") << QByteArray("\n[Software\\\\Empty] 1\n#time=1\n")
                                        << QStringList { "Software", "Empty" } << true;
    // The line begins with a quote, so it is a value line, whatever its name looks like.
    QTest::newRow("value lines are not keys")
        << QByteArray("\n[Software] 1\n\"[Software\\\\Fake] 1\"=\"x\"\n")
        << QStringList { "Software", "Fake" } << false;
}

void tst_WineRegistry::keyExists()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, path);
    QFETCH(bool, exists);

    WineRegistry registry;
    QVERIFY(loadText(registry, body));
    QCOMPARE(registry.keyExists(path), exists);
}

void tst_WineRegistry::rejectedFiles_data()
{
    QTest::addColumn<QByteArray>("header");

    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("no header line") << QByteArray("\n");
    QTest::newRow("other version") << QByteArray("WINE REGISTRY Version 1\n");
    QTest::newRow("regedit export") << QByteArray("REGEDIT4\n");
}

// Wine ignores a file without its header, so its keys are not there for the program either.
void tst_WineRegistry::rejectedFiles()
{
    QFETCH(QByteArray, header);

    WineRegistry registry;
    // The body is the same valid section in each row, so it is the missing or different header
    // line that gets the file refused.
    QVERIFY(!loadText(registry, "[Software] 1\n\"Name\"=\"v\"\n", header));
    QVERIFY(!registry.keyExists({ QStringLiteral("Software") }));
    QVERIFY(!registry.readString({ QStringLiteral("Software") }, QStringLiteral("Name")));
}

void tst_WineRegistry::loadReplacesEarlierFile()
{
    WineRegistry registry;
    QVERIFY(loadText(registry, "\n[Software\\\\First] 1\n"));
    QVERIFY(registry.keyExists({ QStringLiteral("Software"), QStringLiteral("First") }));

    // A failed load also drops what an earlier one had read; otherwise the keys of the first file
    // would still answer here.
    QVERIFY(!registry.load(m_dir.filePath(QStringLiteral("missing.reg"))));
    QVERIFY(!registry.keyExists({ QStringLiteral("Software") }));
}

// A key path of that many names below the root, with a string value in it.
static QByteArray keyOfDepth(int depth)
{
    QByteArrayList names;
    for (int i = 0; i < depth; ++i)
        names << "k" + QByteArray::number(i);
    // The names are joined with two backslashes, the separator of the file: depth 2 gives
    // [k0\\k1].
    return "\n[" + names.join("\\\\") + "] 1797311591\n\"Name\"=\"deep\"\n\n";
}

// Has to build the same names as keyOfDepth(), without the file's separators: depth 2 gives k0 and
// k1.
static QStringList pathOfDepth(int depth)
{
    QStringList names;
    for (int i = 0; i < depth; ++i)
        names << QStringLiteral("k%1").arg(i);
    return names;
}

void tst_WineRegistry::hostileFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("depth"); // of the deepest key the file holds, if any
    QTest::addColumn<bool>("read");

    QTest::newRow("a pipe: refused at once, no wait for a writer") << "fifo" << 0 << false;
    QTest::newRow("a link to /dev/zero: refused, not read without end") << "zero" << 0 << false;
    QTest::newRow("a folder: refused") << "folder" << 0 << false;
    QTest::newRow("at the size limit: read") << "at limit" << 1 << true;
    QTest::newRow("one byte over the size limit: refused") << "over limit" << 1 << false;
    // 512 names are the deepest path that is read. One more refuses the whole file and not just
    // that key.
    QTest::newRow("a key 512 levels deep: read") << "deep" << 512 << true;
    QTest::newRow("a key 513 levels deep: refused") << "deep" << 513 << false;
    QTest::newRow("a key 16 000 levels deep: refused") << "deep" << 16000 << false;
    QTest::newRow("a key 200 000 levels deep: refused") << "deep" << 200000 << false;
    QTest::newRow("keys at every depth up to 512: read") << "every depth" << 512 << true;
}

// Whatever the file is, loading it ends at once; a refused registry is an empty one.
void tst_WineRegistry::hostileFiles()
{
    QFETCH(QString, kind);
    QFETCH(int, depth);
    QFETCH(bool, read);

    const QString fileName = m_dir.filePath(QStringLiteral("hostile%1.reg").arg(++m_files));
    const QByteArray header = "WINE REGISTRY Version 2\n";
    // Given a size above that of bytes, resize() makes the file longer. A failed check in here
    // returns from the lambda alone, so the test is marked as failed but goes on.
    const auto write = [&fileName](const QByteArray &bytes, qint64 size) {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        QVERIFY(file.resize(size)); // the rest reads as NUL bytes, a line Wine does not know
    };
    if (kind == QLatin1String("fifo")) {
        // Nothing opens this pipe for writing, so an ordinary blocking open for reading would
        // never return.
        QCOMPARE(::mkfifo(QFile::encodeName(fileName).constData(), 0600), 0);
    } else if (kind == QLatin1String("zero")) {
        // /dev/zero reports a size of 0 yet never ends, so its reported size would not show that
        // it has to be refused.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), fileName));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(fileName));
    } else if (kind == QLatin1String("at limit")) {
        // The key stands at the start and the padding behind it. The file must load at exactly
        // MaxFileSize; with one byte more, below, the same key must not be found.
        write(header + keyOfDepth(depth), WineRegistry::MaxFileSize);
    } else if (kind == QLatin1String("over limit")) {
        write(header + keyOfDepth(depth), WineRegistry::MaxFileSize + 1);
    } else if (kind == QLatin1String("deep")) {
        const QByteArray bytes = header + keyOfDepth(depth);
        write(bytes, bytes.size());
    } else {
        // Each section repeats the path of the one before and adds one name, so 512 sections make
        // 512 keys, although the file spells out 1 + 2 + ... + 512 = 131 328 names.
        QByteArray bytes = header;
        for (int level = 1; level <= depth; ++level)
            bytes += keyOfDepth(level);
        write(bytes, bytes.size());
    }

    WineRegistry registry;
    QCOMPARE(registry.load(fileName), read);
    // Rows without a key have depth 0 and ask for k0 instead, because an empty path would mean the
    // root and not a key of the file.
    const QStringList path = pathOfDepth(std::max(depth, 1));
    // Asks for the topmost key as well as the deepest, so that a refused file cannot leave the
    // upper part of its path behind.
    QCOMPARE(registry.keyExists(path.mid(0, 1)), read);
    QCOMPARE(registry.keyExists(path), read);
    QCOMPARE(registry.readString(path, QStringLiteral("Name")),
        read ? std::optional<QString>(QStringLiteral("deep")) : std::nullopt);
}

// Keys in chains of up to 500 below names c0, c1 ..., keys in all (each chain counts every key on
// its way); then, in the last key, the value line with %1 replaced by 0, 1 ... values times.
static QByteArray keysAndValues(qsizetype keys, qsizetype values, const QString &valueLine)
{
    QByteArray text;
    // An estimate that saves repeated copying: about three bytes for each key, \\k, and for each
    // value its line with room for the number and the line break.
    text.reserve(keys * 3 + values * (valueLine.size() + 8));
    for (qsizetype made = 0, chain = 0; made < keys; ++chain) {
        // 500 stays below the depth limit of 512, so these files can be refused for their number
        // of entries only. The last chain takes what is left: 1001 keys give chains of 500, 500
        // and 1.
        const qsizetype length = std::min<qsizetype>(500, keys - made);
        // The c name is itself a key, so one k less than the length follows; a chain of length 1
        // has none.
        text += "\n[c" + QByteArray::number(chain) + QByteArray("\\\\k").repeated(length - 1)
            + "] 1\n";
        made += length;
    }
    // Splitting "v%1"="x" at the percent sign leaves the text before the number and a rest that
    // begins with 1, which mid(1) removes. A line without a percent sign is one part and is
    // written unchanged each time. No section follows, so all values land in the deepest key of
    // the last chain.
    const QByteArrayList parts = valueLine.toLatin1().split('%');
    for (qsizetype i = 0; i < values; ++i) {
        text += parts.constFirst();
        if (parts.size() > 1) // "%1" stands for the number
            text += QByteArray::number(i) + parts.constLast().mid(1);
        text += '\n';
    }
    return text;
}

void tst_WineRegistry::entryLimit_data()
{
    QTest::addColumn<qsizetype>("keys");
    QTest::addColumn<qsizetype>("values");
    QTest::addColumn<QString>("valueLine");
    QTest::addColumn<bool>("read");

    const qsizetype limit = WineRegistry::MaxEntries;
    const QString numbered = QStringLiteral(R"("v%1"="x")");
    QTest::newRow("keys and values up to the limit: read")
        << limit - 10 << qsizetype(10) << numbered << true;
    QTest::newRow("one value over the limit: refused")
        << limit - 10 << qsizetype(11) << numbered << false;
    QTest::newRow("one key over the limit: refused")
        << limit + 1 << qsizetype(0) << numbered << false;
    // The count is of entries, not lines: limit - 1 keys and one distinct name make exactly the
    // limit, however often the line is repeated.
    QTest::newRow("one value written again and again counts once")
        << limit - 1 << limit << QStringLiteral(R"("same"="x")") << true;
    // The keys alone fill the limit, so the file would be refused if even one of the dwords
    // counted.
    QTest::newRow("values of other types do not count")
        << limit << qsizetype(1000) << QStringLiteral(R"("n%1"=dword:00000001)") << true;
}

// A file may hold a million keys and values together; more refuse it, as a file of 32 MiB of
// nothing but short names would otherwise take about a GB of memory.
void tst_WineRegistry::entryLimit()
{
    QFETCH(qsizetype, keys);
    QFETCH(qsizetype, values);
    QFETCH(QString, valueLine);
    QFETCH(bool, read);

    WineRegistry registry;
    QCOMPARE(loadText(registry, keysAndValues(keys, values, valueLine)), read);
    // Rounds up to count the last, shorter chain: 1001 keys give 1500 / 500 = 3, and 1000 keys
    // give 2.
    const qsizetype chains = (keys + 499) / 500;
    // Rebuilds the path of the last key made by keysAndValues(). For 1001 keys it is C2 alone, for
    // 1000 keys C1 and 499 times K. The file has these names in small letters, so the lookup
    // relies on case being ignored.
    QStringList path { QStringLiteral("C%1").arg(chains - 1) };
    for (qsizetype i = (chains - 1) * 500 + 1; i < keys; ++i)
        path << QStringLiteral("K");
    QCOMPARE(registry.keyExists(path), read);
    // The first chain was read long before the limit was reached, and it too must be gone when the
    // file is refused.
    QCOMPARE(registry.keyExists({ QStringLiteral("c0") }), read);
    // Leaves out the dword row, whose values readString() does not return, and the row without
    // values.
    if (values > 0 && valueLine.endsWith(QLatin1String("=\"x\""))) {
        // Takes the name between the first two quotes and fills in the last number: v%1 with 10
        // values gives v9. The name same has no place for a number and stays as it is.
        const QString name = valueLine.section(u'"', 1, 1).arg(values - 1);
        QCOMPARE(registry.readString(path, name),
            read ? std::optional<QString>(QStringLiteral("x")) : std::nullopt);
    }
}

// Wine writes its keys in order, so that a section shares most of its path with the one before;
// whatever they share, each path leads to its own keys.
void tst_WineRegistry::sectionsSharingTheirPath()
{
    WineRegistry registry;
    // The second section is the parent of the first, in other case. X\B\C has the same two last
    // names as the first section but another top key. The fifth section returns to the first key
    // and adds w to it.
    QVERIFY(loadText(registry,
        "\n[A\\\\B\\\\C] 1\n\"v\"=\"abc\"\n"
        "\n[a\\\\b] 1\n\"v\"=\"ab\"\n"
        "\n[A\\\\B\\\\D\\\\E] 1\n\"v\"=\"abde\"\n"
        "\n[X\\\\B\\\\C] 1\n\"v\"=\"xbc\"\n"
        "\n[a\\\\b\\\\c] 1\n\"w\"=\"abc again\"\n"
        "\n[A\\\\C] 1\n\"v\"=\"ac\"\n"));
    const auto value = [&registry](const QString &path, const QString &name) {
        return registry.readString(path.split(u'/'), name).value_or(QStringLiteral("<none>"));
    };
    QCOMPARE(value("a/b/c", "v"), QStringLiteral("abc"));
    QCOMPARE(value("a/b/c", "w"), QStringLiteral("abc again"));
    QCOMPARE(value("a/b", "v"), QStringLiteral("ab"));
    QCOMPARE(value("a/b/d/e", "v"), QStringLiteral("abde"));
    QCOMPARE(value("x/b/c", "v"), QStringLiteral("xbc"));
    QCOMPARE(value("a/c", "v"), QStringLiteral("ac"));
    // D exists just as the parent of E and has no value of its own.
    QCOMPARE(value("a/b/d", "v"), QStringLiteral("<none>"));
    // D was made below A\B. Finding it below X\B would mean that the two B keys were taken for
    // one.
    QVERIFY(!registry.keyExists({ QStringLiteral("x"), QStringLiteral("b"), QStringLiteral("d") }));
    // B is a key below A and below X, but not directly below the root.
    QVERIFY(!registry.keyExists({ QStringLiteral("b") }));
}

QTEST_GUILESS_MAIN(tst_WineRegistry)
#include "tst_wineregistry.moc"
