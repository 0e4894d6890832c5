/*
 * Checks InPlaceEdit, which carries changes made on an AddonStructure over into the bytes the
 * structure was read from. Except for the test of a newly created file, each test reads bytes into
 * a structure, constructs the edit from both, changes the structure and only then asks for
 * editedBytes(). The edit therefore has to exist before the first change, while structure and
 * bytes still agree. Results are judged against bytes written out by hand, against the original
 * outside the touched entry, or by reading them again and comparing tree dumps. The last tests run
 * one change under the Local and the Whole check and expect equal bytes and equal errors.
 */
#include "addonentries.h"
#include "addonstructure.h"
#include "declaredencoding.h"
#include "filebytes.h"
#include "inplaceedit.h"
#include "launchfilereader.h"
#include "launchfilewriter.h"
#include "launchformat.h"
#include "treedump.h"

#include <QtTest>

#include <QStringEncoder>

// The console program's changes made in the launch file's own bytes: only what a change touches
// differs, and the edited bytes read to the list the same change gives on the model.
class tst_InPlaceEdit : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls a slot with _data behind a test's name first, to fill that test's rows. The two
    // belong together by name alone, so renaming one means renaming the other.
    void changesOnlyTheEntry_data();
    void changesOnlyTheEntry();
    void editsAsTheFileLaysOut_data();
    void editsAsTheFileLaysOut();
    void charactersOutsideTheEncoding_data();
    void charactersOutsideTheEncoding();
    void refusesWhatCannotBeMadeInPlace_data();
    void refusesWhatCannotBeMadeInPlace();
    void createdFileHasDeclarationAndDefaultList();
    void scanMadeBeforeCountsForItsBytesOnly_data();
    void scanMadeBeforeCountsForItsBytesOnly();
    void largeFileEditedAsASmallOne_data();
    void largeFileEditedAsASmallOne();
    void localCheckDecidesAsTheWholeOne_data();
    void localCheckDecidesAsTheWholeOne();
    void localCheckAgreesOnMutatedFiles_data();
    void localCheckAgreesOnMutatedFiles();
};

// The build has to define TEST_DATA_DIR as a string literal, since QStringLiteral takes nothing
// else. The folders listed in launchFiles() lie directly below it.
static const QString DataDir = QStringLiteral(TEST_DATA_DIR);

// The changes apply() makes to entries found by name. Update and SetPath write the same path, but
// Update goes through addOrUpdate() with the launch mode, while SetPath sets the one setting on
// each entry of that name.
enum class Change { AddNew, Update, SetPath, Enable, Disable, Remove };
// Needed for QTest::addColumn and QFETCH to carry the enum through a test's rows.
Q_DECLARE_METATYPE(Change)

// The encoding in which the test looks for ASCII and Latin-1 markers in a file's bytes.
static QStringConverter::Encoding markerEncoding(const QByteArray &bytes)
{
    // Without a byte-order mark the first character is '<', and the place of the zero byte beside
    // it tells the byte order: after it for little-endian, before it for big-endian. The length 2
    // is given because a view made from the literal alone would end at the zero byte.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith(QByteArrayView("<\0", 2)))
        return QStringConverter::Utf16LE;
    if (bytes.startsWith("\xFE\xFF") || bytes.startsWith(QByteArrayView("\0<", 2)))
        return QStringConverter::Utf16BE;
    // Reached only when the bytes are not UTF-16, so the declaration can be searched for as ASCII.
    // Latin1 is the answer that makes encoded() use its Windows-1252 table.
    if (bytes.left(100).contains("Windows-1252"))
        return QStringConverter::Latin1;
    // Holds with and without a byte-order mark, as the mark stands before the markers and does not
    // alter them.
    return QStringConverter::Utf8;
}

// Latin1 stands for Windows-1252 here: Qt without ICU has no encoder for it.
static QByteArray encoded(const QString &text, QStringConverter::Encoding encoding)
{
    if (encoding == QStringConverter::Latin1) {
        QByteArray allBytes;
        for (int byte = 0; byte < 256; ++byte)
            allBytes.append(char(byte));
        // The table is the decoder turned round: every byte value is decoded in order, so a
        // character's position in the string is its byte. The euro sign, decoded from byte 0x80,
        // stands at index 128 and is written as 0x80 again.
        const QString characters = decodeWindows1252(allBytes);
        QByteArray out;
        for (const QChar c : text)
            out.append(char(characters.indexOf(c)));
        return out;
    }
    // Without the WriteBom flag the encoder puts no byte-order mark first, so the result can be
    // searched for in the middle of a file. Tests that need a mark prepend it themselves.
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

static bool read(const QByteArray &bytes, AddonStructure &structure)
{
    // The loader's reason goes to the test log, because callers only verify the returned bool and
    // would otherwise fail without a cause.
    QString error;
    const bool loaded = loadTreeFromXml(bytes, structure, nullptr, &error);
    if (!loaded)
        qWarning() << error;
    return loaded;
}

static LaunchMode modeOf(const QString &file)
{
    // Only the file name counts, not its folder: "corpus/exe-2space-..." is judged by
    // "exe-2space-..." and gives Exe. The comparison is case-sensitive, and every name not
    // beginning with "dll" counts as Exe.
    return QFileInfo(file).fileName().startsWith(u"dll") ? LaunchMode::Dll : LaunchMode::Exe;
}

// Changes only the model; an InPlaceEdit constructed from the same structure beforehand has to
// turn the change into bytes. AddNew and Update call the same addOrUpdate(), so it is the name
// passed in, new to the list or already there, that makes the difference.
static void apply(AddonStructure &structure, LaunchMode mode, Change change, const QString &name)
{
    addonentries::Settings settings;
    settings.set(launchformat::Name, name);
    switch (change) {
    case Change::AddNew:
        // Only Name, Path and CommandLine are set here. The expected bytes of a new entry also
        // hold Disabled, ManualLoad and NewConsole as False, which are filled in beyond this
        // function.
        settings.set(launchformat::Path, QStringLiteral("C:\\Dial Bridge\\bridge.exe"));
        settings.set(launchformat::CommandLine, QStringLiteral("-auto"));
        addonentries::addOrUpdate(structure, mode, settings);
        break;
    case Change::Update:
        settings.set(launchformat::Path, QStringLiteral("C:\\Updated\\tool.exe"));
        addonentries::addOrUpdate(structure, mode, settings);
        break;
    case Change::SetPath:
        // Covers every entry of the name, so duplicates would all get the path.
        for (const QModelIndex &entry : addonentries::entriesNamed(structure, name))
            addonentries::setSetting(
                structure, entry, launchformat::Path, QStringLiteral("C:\\Updated\\tool.exe"));
        break;
    case Change::Enable:
    case Change::Disable:
        // One call serves both cases: the last argument is true for Disable and false for Enable.
        addonentries::setDisabled(
            structure, addonentries::entriesNamed(structure, name), change == Change::Disable);
        break;
    case Change::Remove:
        addonentries::remove(structure, addonentries::entriesNamed(structure, name));
        break;
    }
}

static QStringList launchFiles()
{
    // The paths are relative to DataDir, such as "inplace/exe-utf8-bom-comments-lf.xml", and serve
    // both to open the file and to name the test row.
    QStringList files;
    for (const QString &folder : { QStringLiteral("corpus"), QStringLiteral("encodings"),
             QStringLiteral("inplace"), QStringLiteral("window"), QStringLiteral("golden") }) {
        const QDir dir(DataDir + u'/' + folder);
        for (const QString &name : dir.entryList({ QStringLiteral("*.xml") }, QDir::Files)) {
            // Malformed files are left out because changesOnlyTheEntry_data() requires every file
            // listed here to load.
            if (!name.contains(u"malformed"))
                files << folder + u'/' + name;
        }
    }
    return files;
}

// Rows for every launch file and change: the entry changed is the first one of a name found
// once in the file, as written there, that the change alters.
void tst_InPlaceEdit::changesOnlyTheEntry_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("name");

    const QStringList files = launchFiles();
    // A folder that is not found gives an empty list, not an error. The count keeps a wrong data
    // directory from passing as a test with few rows or none.
    QVERIFY(files.size() >= 15);
    for (const QString &file : files) {
        const QByteArray bytes = readBytes(DataDir + u'/' + file);
        AddonStructure structure;
        QVERIFY2(read(bytes, structure), qPrintable(file));
        const QStringConverter::Encoding encoding = markerEncoding(bytes);
        QStringList candidates;
        QStringList disabled;
        QStringList enabled;
        for (const QModelIndex &entry : addonentries::entries(structure)) {
            const QString name = addonentries::settingValue(structure, entry, launchformat::Name);
            // The test finds the entry again by searching the bytes for its Name element, so the
            // name must be there exactly once and literally. A name read as "A & B" stands in the
            // file as "A &amp; B"; the marker made of the read value is not found, and the entry
            // is passed over.
            if (name.isEmpty() || addonentries::entriesNamed(structure, name).size() != 1
                || !bytes.contains(
                    encoded(QStringLiteral("<Name>") + name + QStringLiteral("</Name>"), encoding)))
                continue;
            candidates << name;
            (addonentries::isDisabled(structure, entry) ? disabled : enabled) << name;
        }
        // first() and last() below need a list that is not empty, and a file without a usable
        // entry would otherwise get no meaningful rows.
        QVERIFY2(!candidates.isEmpty(), qPrintable(file));
        const auto row = [&](const char *what, Change change, const QString &name) {
            QTest::addRow("%s %s", qPrintable(file), what) << file << change << name;
        };
        row("add new", Change::AddNew, QStringLiteral("Dial Bridge 2"));
        row("add update", Change::Update, candidates.first());
        if (!enabled.isEmpty())
            row("disable", Change::Disable, enabled.first());
        if (!disabled.isEmpty())
            row("enable", Change::Enable, disabled.first());
        row("remove first", Change::Remove, candidates.first());
        // With a single candidate the last entry is the first one, and the row would only repeat
        // "remove first".
        if (candidates.size() > 1)
            row("remove last", Change::Remove, candidates.last());
    }
}

// Together with commonSuffix() this bounds the stretch that differs: in the first array it runs
// from the prefix to the size less the suffix. For "abXcd" and "abYYcd" both give 2, so only the
// byte from 2 up to 3 of the first differs.
static qsizetype commonPrefix(const QByteArray &one, const QByteArray &other)
{
    qsizetype at = 0;
    while (at < one.size() && at < other.size() && one.at(at) == other.at(at))
        ++at;
    return at;
}

// Counted without regard to the prefix, so the two can overlap: "aaa" and "aa" share a prefix of 2
// and a suffix of 2, more than either holds together. Callers therefore hold each against its own
// bound and never add them up.
static qsizetype commonSuffix(const QByteArray &one, const QByteArray &other)
{
    qsizetype at = 0;
    while (at < one.size() && at < other.size()
        && one.at(one.size() - 1 - at) == other.at(other.size() - 1 - at))
        ++at;
    return at;
}

// Decodes first, since a blank takes two bytes in UTF-16. Empty bytes count as blank, so an entry
// that begins right at the start of its line still has that line to itself.
static bool onlyBlanks(const QByteArray &bytes, QStringConverter::Encoding encoding)
{
    QStringDecoder decoder(encoding);
    const QString text = decoder.decode(bytes);
    return std::all_of(text.begin(), text.end(),
        [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
}

// Judges the edit twice: what the new bytes read to, and where they differ from the old ones. For
// a new entry or a changed setting the differing stretch must lie within given bounds; for a
// removed entry the whole result is computed and compared byte for byte.
void tst_InPlaceEdit::changesOnlyTheEntry()
{
    QFETCH(QString, file);
    QFETCH(Change, change);
    QFETCH(QString, name);

    const QByteArray original = readBytes(DataDir + u'/' + file);
    AddonStructure structure;
    QVERIFY(read(original, structure));
    InPlaceEdit edit(original, structure);
    apply(structure, modeOf(file), change, name);

    QString error;
    const std::optional<QByteArray> edited = edit.editedBytes(&error);
    QVERIFY2(edited, qPrintable(error));

    // The edited bytes read to the list that the change gave on the model.
    AddonStructure reread;
    QVERIFY(read(*edited, reread));
    QCOMPARE(dumpTree(reread), dumpTree(structure));
    QCOMPARE(reread.rootType(), structure.rootType());
    QCOMPARE(reread.rootVersion(), structure.rootVersion());

    const QStringConverter::Encoding encoding = markerEncoding(original);
    const auto marker = [encoding](const QString &text) { return encoded(text, encoding); };
    const qsizetype prefix = commonPrefix(original, *edited);
    const qsizetype suffix = commonSuffix(original, *edited);
    if (change == Change::AddNew) {
        // Between the last entry and the document element's end tag.
        const qsizetype lastEntryEnd
            = original.lastIndexOf(marker(QStringLiteral("</Launch.Addon>")));
        // An element written as an empty-element tag may stand behind the last entry's end tag, so
        // the later of the two counts. A marker that is not found gives -1 and loses in std::max;
        // with neither found, the check below fails.
        const qsizetype lastEnd
            = std::max(lastEntryEnd, original.lastIndexOf(marker(QStringLiteral("/>"))));
        QVERIFY(lastEnd > 0);
        QVERIFY2(prefix >= lastEnd, qPrintable(QString::number(prefix)));
        const qsizetype rootEnd
            = original.lastIndexOf(marker(QStringLiteral("</SimBase.Document>")));
        // The size less the suffix is where the unchanged tail begins in the original. It may lie
        // before the document element's end tag, because the end of the new entry can look like
        // the end of the one before it, but not behind it: the end tag and all that follows must
        // be untouched.
        QVERIFY(original.size() - suffix <= rootEnd);
        QVERIFY(edited->contains(marker(QStringLiteral("<Name>Dial Bridge 2</Name>"))));
        return;
    }

    // The entry's bytes and the lines it stands on.
    const qsizetype nameAt
        = original.indexOf(marker(QStringLiteral("<Name>") + name + QStringLiteral("</Name>")));
    QVERIFY(nameAt > 0);
    // Searched backwards from the Name and without the closing '>', so a start tag with attributes
    // is found too.
    const qsizetype start = original.lastIndexOf(marker(QStringLiteral("<Launch.Addon")), nameAt);
    const QByteArray endTag = marker(QStringLiteral("</Launch.Addon>"));
    // One past the end tag, so that end and start enclose exactly the entry's bytes.
    const qsizetype end = original.indexOf(endTag, nameAt) + endTag.size();
    QVERIFY(start >= 0 && end > nameAt);
    const QByteArray lineFeed = marker(QStringLiteral("\n"));
    // The line begins behind the last line feed before the entry. The marker's own size is added
    // because a line feed is one byte in UTF-8 and two in UTF-16.
    const qsizetype lineStart
        = std::max<qsizetype>(original.lastIndexOf(lineFeed, start) + lineFeed.size(), 0);
    const qsizetype lineFeedAfter = original.indexOf(lineFeed, end);
    // With no line feed behind the entry, the line ends with the entry itself, and the test for
    // own lines below turns out false.
    const qsizetype lineEnd = lineFeedAfter < 0 ? end : lineFeedAfter + lineFeed.size();

    if (change != Change::Remove) {
        // A changed or added setting must stay inside the entry: the first difference lies at or
        // behind its start tag, and the unchanged tail begins no later than the end of its end
        // tag.
        QVERIFY2(prefix >= start, qPrintable(QString::number(prefix)));
        QVERIFY2(original.size() - suffix <= end, qPrintable(QString::number(suffix)));
        return;
    }
    // The entry's whole lines go only if nothing but blanks shares them. A carriage return counts
    // as a blank, so CR LF files follow the same rule.
    const bool ownLines = onlyBlanks(original.mid(lineStart, start - lineStart), encoding)
        && lineFeedAfter >= 0 && onlyBlanks(original.mid(end, lineEnd - end), encoding);
    // With lines of its own, the entry goes together with its indentation and the line break
    // behind it, while the break before it stays. Otherwise only the bytes from start to end go,
    // and the blanks around them are kept.
    const QByteArray expected = ownLines ? original.left(lineStart) + original.mid(lineEnd)
                                         : original.left(start) + original.mid(end);
    QCOMPARE(*edited, expected);
}

void tst_InPlaceEdit::scanMadeBeforeCountsForItsBytesOnly_data()
{
    QTest::addColumn<QString>("scanned"); // the file whose bytes the scan was made of

    // Has to be the same name as in the test function, which compares the two to tell whether the
    // scan is made of the original's bytes or of another file's.
    const QString file
        = QStringLiteral("corpus/exe-2space-mixed-child-order-fenix-simlink-fsuipc-couatl.xml");
    QTest::newRow("the file's own bytes") << file;
    QTest::newRow("another file") << QStringLiteral("inplace/exe-utf8-bom-comments-lf.xml");
}

// The scan the console program makes while the file is read stands in for the edit's own only
// where it was made of the same bytes.
void tst_InPlaceEdit::scanMadeBeforeCountsForItsBytesOnly()
{
    QFETCH(QString, scanned);

    const QString file
        = QStringLiteral("corpus/exe-2space-mixed-child-order-fenix-simlink-fsuipc-couatl.xml");
    const QByteArray original = readBytes(DataDir + u'/' + file);
    const QByteArray scannedBytes
        = scanned == file ? original : readBytes(DataDir + u'/' + scanned);
    // Each call reads the original into a new structure, so the runs share nothing but the bytes.
    // A failed edit returns its error text in place of the bytes, which puts the reason into the
    // comparison.
    const auto edited = [&](std::optional<InPlaceEdit::Scan> scan) {
        AddonStructure structure;
        if (!read(original, structure))
            return QByteArray();
        InPlaceEdit edit(original, structure, std::move(scan));
        // Two changes are made before the bytes are asked for once, so a single editedBytes() has
        // to carry both.
        apply(structure, modeOf(file), Change::Remove, QStringLiteral("simlink"));
        apply(structure, modeOf(file), Change::AddNew, QStringLiteral("Dial Bridge 2"));
        QString error;
        return edit.editedBytes(&error).value_or(error.toUtf8());
    };
    // Without a scan handed over, the edit has to make its own; this is the result the others are
    // measured by.
    const QByteArray expected = edited(std::nullopt);
    // Rules out that both runs merely return the same error text or leave the changes out.
    QVERIFY(expected.contains("<Name>Dial Bridge 2</Name>") && !expected.contains("simlink"));
    // For another file's scan, equal bytes show that the edit did not go by it: its positions
    // belong to a file of different contents.
    QCOMPARE(edited(InPlaceEdit::Scan(scannedBytes)), expected);
}

void tst_InPlaceEdit::largeFileEditedAsASmallOne_data()
{
    QTest::addColumn<int>("disabled"); // the entry disabled, -1 for none
    QTest::addColumn<int>("removed"); // the entry taken out, -1 for none
    QTest::addColumn<bool>("added"); // whether an entry is added at the end

    // Of 100 000 entries, more than 8 MiB: the edited bytes are put together in parts.
    QTest::newRow("an entry added") << -1 << -1 << true;
    QTest::newRow("one near the start disabled, one near the end taken out") << 3 << 99990 << false;
    // Entries 50000 and 50001 are neighbours, so one edit lies right beside the next.
    QTest::newRow("one in the middle disabled, one taken out, one added") << 50000 << 50001 << true;
}

// The bytes of a large file's change are those the same edits make of a small one's: every byte
// the change does not touch where it was.
void tst_InPlaceEdit::largeFileEditedAsASmallOne()
{
    QFETCH(int, disabled);
    QFETCH(int, removed);
    QFETCH(bool, added);

    // The file of that many entries, as it is after disabling one and taking one out.
    const auto launchFile = [](int entries, int disabledEntry, int removedEntry) {
        QByteArray bytes = "<SimBase.Document Type=\"Launch\" version=\"1,0\">\n";
        for (int i = 0; i < entries; ++i) {
            // Leaving an entry out does not renumber the others: Tool 50002 keeps its name when
            // Tool 50001 is missing. That makes the result the expected bytes of a removal, built
            // without InPlaceEdit.
            if (i != removedEntry)
                bytes += "  <Launch.Addon>\n    <Name>Tool " + QByteArray::number(i)
                    + "</Name>\n    <Disabled>" + (i == disabledEntry ? "True" : "False")
                    + "</Disabled>\n  </Launch.Addon>\n";
        }
        return bytes + "</SimBase.Document>\n";
    };
    const auto edited = [](const QByteArray &bytes, int disabledEntry, int removedEntry,
                            bool addedEntry) {
        AddonStructure structure;
        if (!read(bytes, structure))
            return QByteArray();
        // A parameter of -1 leaves that change out, and the remaining changes are all collected by
        // this one edit.
        InPlaceEdit edit(bytes, structure);
        if (disabledEntry >= 0)
            apply(structure, LaunchMode::Exe, Change::Disable,
                QStringLiteral("Tool %1").arg(disabledEntry));
        if (removedEntry >= 0)
            apply(structure, LaunchMode::Exe, Change::Remove,
                QStringLiteral("Tool %1").arg(removedEntry));
        if (addedEntry)
            apply(structure, LaunchMode::Exe, Change::AddNew, QStringLiteral("Dial Bridge 2"));
        QString error;
        return edit.editedBytes(&error).value_or(error.toUtf8());
    };
    // What adding an entry writes, as the edit of a small file of the same layout has it.
    const QByteArray small = launchFile(3, -1, -1);
    const QByteArray smallAdded = edited(small, -1, -1, true);
    // The small file and its edited form agree up to the line break behind the last entry; then
    // one goes on with the end tag and the other with the new entry's indentation. So before
    // points at the end tag, after is the 20 bytes of that tag and its line feed, and newEntry is
    // as many bytes as the file has grown by.
    const qsizetype before = commonPrefix(small, smallAdded);
    const qsizetype after = small.size() - before; // the end of the file, the same in both
    const QByteArray newEntry = smallAdded.mid(before, smallAdded.size() - small.size());
    QVERIFY(newEntry.contains("<Name>Dial Bridge 2</Name>"));
    // Proves the edit to be a pure insertion: behind the new entry the original goes on unchanged.
    // Only then may newEntry be inserted into the large file's expected bytes.
    QCOMPARE(smallAdded.mid(before + newEntry.size()), small.mid(before));

    const QByteArray original = launchFile(100000, -1, -1);
    // An entry with a five-digit number takes 94 bytes, so 100 000 of them make about 9.4 million,
    // above the 8 388 608 required. Shortening the entries could take the file below the size this
    // test is meant for.
    QVERIFY(original.size() > (8 << 20));
    QByteArray expected = launchFile(100000, disabled, removed);
    // Counted from the end, because the changes before it shift the position from the start:
    // "True" is a byte shorter than "False", and a removed entry takes all its lines.
    if (added)
        expected.insert(expected.size() - after, newEntry);
    QVERIFY(edited(original, disabled, removed, added) == expected);
}

// Small files in the layouts the launch files come in, each change's bytes written out.
void tst_InPlaceEdit::editsAsTheFileLaysOut_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray root = "<SimBase.Document Type=\"Launch\" version=\"1,0\">";
    QTest::newRow("an empty-element tag becomes start and end tag") << root
            + "\n  <Launch.Addon>\n    <Name>A</Name>\n    <Path/>\n  </Launch.Addon>\n"
              "</SimBase.Document>\n" << Change::SetPath << QStringLiteral("A")
                                                                    << root
            + "\n  <Launch.Addon>\n    <Name>A</Name>\n    <Path>C:\\Updated\\tool.exe</Path>\n"
              "  </Launch.Addon>\n</SimBase.Document>\n";
    QTest::newRow("a missing setting after the last child, in its layout")
        << root + "\n  <Launch.Addon>\n    <Name>A</Name>\n  </Launch.Addon>\n</SimBase.Document>\n"
        << Change::SetPath << QStringLiteral("A")
        << root
            + "\n  <Launch.Addon>\n    <Name>A</Name>\n    <Path>C:\\Updated\\tool.exe</Path>\n"
              "  </Launch.Addon>\n</SimBase.Document>\n";
    QTest::newRow("settings the entry lacks, after its last child, on its line")
        << root + "<Launch.Addon><Name>A</Name><Path>x</Path></Launch.Addon></SimBase.Document>"
        << Change::Disable << QStringLiteral("A")
        << root
            + "<Launch.Addon><Name>A</Name><Path>x</Path><Disabled>True</Disabled></Launch.Addon>"
              "</SimBase.Document>";
    // The blank in "<Disabled >" is valid XML and shows what was rewritten: it has to survive in
    // both tags, which it would not if the element were written anew.
    QTest::newRow("a value replaces only the text") << root
            + "\r\n\t<Launch.Addon>\r\n\t\t<Disabled >True</Disabled >\r\n\t\t<Name>A</Name>\r\n"
              "\t</Launch.Addon>\r\n</SimBase.Document>"
                                                    << Change::Enable << QStringLiteral("A")
                                                    << root
            + "\r\n\t<Launch.Addon>\r\n\t\t<Disabled >False</Disabled >\r\n\t\t<Name>A</Name>\r\n"
              "\t</Launch.Addon>\r\n</SimBase.Document>";
    // The new entry takes over the CR LF line ends, one tab for itself and two for its settings
    // from the entry before it. The settings stand in a fixed order, Disabled first and NewConsole
    // last, not in the order apply() sets them.
    QTest::newRow("a new entry as the last one, tabs and CR LF") << root
            + "\r\n\t<Descr>Launch</Descr>\r\n\t<Launch.Addon>\r\n\t\t<Name>A</Name>\r\n"
              "\t</Launch.Addon>\r\n</SimBase.Document>\r\n" << Change::AddNew
                                                                 << QStringLiteral("New")
                                                                 << root
            + "\r\n\t<Descr>Launch</Descr>\r\n\t<Launch.Addon>\r\n\t\t<Name>A</Name>\r\n"
              "\t</Launch.Addon>\r\n\t<Launch.Addon>\r\n\t\t<Disabled>False</Disabled>\r\n"
              "\t\t<ManualLoad>False</ManualLoad>\r\n\t\t<Name>New</Name>\r\n"
              "\t\t<Path>C:\\Dial "
              "Bridge\\bridge.exe</Path>\r\n\t\t<CommandLine>-auto</CommandLine>\r\n"
              "\t\t<NewConsole>False</NewConsole>\r\n\t</Launch.Addon>\r\n</SimBase.Document>\r\n";
    // The only line break stands behind the declaration, outside the document element. It must not
    // count as the layout between entries, so the new one follows on the same line.
    QTest::newRow("a new entry on one line after one glued to the end tag")
        << "<?xml version=\"1.0\"?>\n" + root
            + "<Launch.Addon><Name>A</Name></Launch.Addon></SimBase.Document>"
        << Change::AddNew << QStringLiteral("New")
        << "<?xml version=\"1.0\"?>\n" + root
            + "<Launch.Addon><Name>A</Name></Launch.Addon><Launch.Addon><Disabled>False</Disabled>"
              "<ManualLoad>False</ManualLoad><Name>New</Name>"
              "<Path>C:\\Dial Bridge\\bridge.exe</Path><CommandLine>-auto</CommandLine>"
              "<NewConsole>False</NewConsole></Launch.Addon></SimBase.Document>";
    // With no entry to copy from, the depth comes from the header element: its 4 blanks become the
    // entry's indentation, and the settings get twice as many, 8.
    QTest::newRow("a first entry after the header, one level deeper")
        << root + "\n    <Descr>Launch</Descr>\n</SimBase.Document>\n"
        << Change::AddNew << QStringLiteral("New")
        << root
            + "\n    <Descr>Launch</Descr>\n    <Launch.Addon>\n        "
              "<Disabled>False</Disabled>\n"
              "        <ManualLoad>False</ManualLoad>\n        <Name>New</Name>\n"
              "        <Path>C:\\Dial Bridge\\bridge.exe</Path>\n"
              "        <CommandLine>-auto</CommandLine>\n        <NewConsole>False</NewConsole>\n"
              "    </Launch.Addon>\n</SimBase.Document>\n";
    // The tag has to be opened to take a child: "/>" becomes ">" and an end tag follows the entry.
    // The attribute and the final line feed stay, and as there is no layout to follow, no line
    // breaks are added.
    QTest::newRow("a new entry into an empty-element document element")
        << QByteArray("<SimBase.Document Type=\"Launch\"/>\n") << Change::AddNew
        << QStringLiteral("New")
        << QByteArray("<SimBase.Document Type=\"Launch\"><Launch.Addon><Disabled>False</Disabled>"
                      "<ManualLoad>False</ManualLoad><Name>New</Name>"
                      "<Path>C:\\Dial Bridge\\bridge.exe</Path><CommandLine>-auto</CommandLine>"
                      "<NewConsole>False</NewConsole></Launch.Addon></SimBase.Document>\n");
    // The blanks behind the entry's end tag go with its line, while the comment on the next line
    // stays although it stands before another entry.
    QTest::newRow("a removed entry takes its lines") << root
            + "\r\n  <Launch.Addon>\r\n    <Name>A</Name>\r\n  </Launch.Addon>  \r\n"
              "  <!-- B -->\r\n  <Launch.Addon><Name>B</Name></Launch.Addon>\r\n"
              "</SimBase.Document>" << Change::Remove << QStringLiteral("A")
                                                     << root
            + "\r\n  <!-- B -->\r\n  <Launch.Addon><Name>B</Name></Launch.Addon>\r\n"
              "</SimBase.Document>";
    // The blank between the two entries stays, since the line still holds other markup.
    QTest::newRow("a removed entry beside others on its line takes only its bytes")
        << root
            + "<Launch.Addon><Name>A</Name></Launch.Addon> <Launch.Addon><Name>B</Name>"
              "</Launch.Addon></SimBase.Document>"
        << Change::Remove << QStringLiteral("B")
        << root + "<Launch.Addon><Name>A</Name></Launch.Addon> </SimBase.Document>";
    QTest::newRow("markup characters in a value as references")
        << root + "<Launch.Addon><Name>A</Name></Launch.Addon></SimBase.Document>" << Change::AddNew
        << QStringLiteral("A & <B>")
        << root
            + "<Launch.Addon><Name>A</Name></Launch.Addon><Launch.Addon><Disabled>False</Disabled>"
              "<ManualLoad>False</ManualLoad><Name>A &amp; &lt;B&gt;</Name>"
              "<Path>C:\\Dial Bridge\\bridge.exe</Path><CommandLine>-auto</CommandLine>"
              "<NewConsole>False</NewConsole></Launch.Addon></SimBase.Document>";
}

void tst_InPlaceEdit::editsAsTheFileLaysOut()
{
    QFETCH(QByteArray, original);
    QFETCH(Change, change);
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);

    AddonStructure structure;
    QVERIFY(read(original, structure));
    InPlaceEdit edit(original, structure);
    apply(structure, LaunchMode::Exe, change, name);
    QString error;
    const std::optional<QByteArray> edited = edit.editedBytes(&error);
    QVERIFY2(edited, qPrintable(error));
    QCOMPARE(*edited, expected);
}

// A Name the file's encoding cannot hold is written as character references and reads back;
// one it holds is written as it is.
void tst_InPlaceEdit::charactersOutsideTheEncoding_data()
{
    // A value with a slash is a path below the data directory; one without is the name of an
    // encoding, from which smallFile() makes the original.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("written");

    // Only the characters the encoding lacks are replaced: U+014D becomes &#x14D; and U+2708
    // becomes &#x2708;, while the letters and the blank between them stay as they are.
    QTest::newRow("Windows-1252: a macron and a plane")
        << "encodings/exe-windows-1252-umlauts.xml" << QStringLiteral("T\u014Dky\u014D \u2708")
        << QByteArray("<Name>T&#x14D;ky&#x14D; &#x2708;</Name>");
    // Byte 0x80 is where Windows-1252 departs from Latin-1, which has a control character there,
    // so this row would show the two being mixed up.
    QTest::newRow("Windows-1252: the euro sign and an umlaut in one byte each")
        << "encodings/exe-windows-1252-umlauts.xml" << QStringLiteral("\u20AC M\u00FCller")
        << QByteArray("<Name>\x80 M\xFCller</Name>");
    QTest::newRow("UTF-8 with a byte-order mark: as it is")
        << "inplace/exe-utf8-bom-comments-lf.xml" << QStringLiteral("T\u014Dky\u014D \u2708")
        << QStringLiteral("<Name>T\u014Dky\u014D \u2708</Name>").toUtf8();
    // In UTF-16 this character is the surrogate pair D83D DEE9. The pair has to be written as it
    // is, not as two references, neither of which would be a valid character.
    QTest::newRow("UTF-16 little-endian: a character beyond the first plane")
        << "inplace/exe-utf16le-bom-crlf-tabs.xml" << QStringLiteral("Jet \U0001F6E9")
        << encoded(QStringLiteral("<Name>Jet \U0001F6E9</Name>"), QStringConverter::Utf16LE);
    QTest::newRow("UTF-16 big-endian without a byte-order mark")
        << "inplace/exe-utf16be-no-bom-one-line-entries.xml" << QStringLiteral("M\u00FCller & Co")
        << encoded(QStringLiteral("<Name>M\u00FCller &amp; Co</Name>"), QStringConverter::Utf16BE);
    // Both letters would fit one Latin-1 byte but lie above 127, so in US-ASCII they have to
    // become references.
    QTest::newRow("US-ASCII: every letter beyond it")
        << "US-ASCII" << QStringLiteral("\u00C5ngstr\u00F6m")
        << QByteArray("<Name>&#xC5;ngstr&#xF6;m</Name>");
    QTest::newRow("UTF-32 big-endian with a byte-order mark")
        << "UTF-32BE" << QStringLiteral("Jet \U0001F6E9")
        << encoded(QStringLiteral("<Name>Jet \U0001F6E9</Name>"), QStringConverter::Utf32BE);
}

// A small file declared in that encoding and written in it, a byte-order mark first for UTF-32.
static QByteArray smallFile(const QString &encoding)
{
    const QString text = QStringLiteral("<?xml version='1.0' encoding='%1'?>\n<SimBase.Document>\n"
                                        "  <Launch.Addon><Name>A</Name></Launch.Addon>\n"
                                        "</SimBase.Document>\n")
                             .arg(encoding);
    // The mark holds zero bytes, so its length of 4 is given. For the other encoding used here the
    // text is plain ASCII, and toLatin1() gives its bytes unchanged.
    if (encoding == u"UTF-32BE")
        return QByteArray("\0\0\xFE\xFF", 4) + encoded(text, QStringConverter::Utf32BE);
    return text.toLatin1();
}

void tst_InPlaceEdit::charactersOutsideTheEncoding()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(QByteArray, written);

    const QByteArray original
        = file.contains(u'/') ? readBytes(DataDir + u'/' + file) : smallFile(file);
    AddonStructure structure;
    QVERIFY(read(original, structure));
    InPlaceEdit edit(original, structure);
    apply(structure, LaunchMode::Exe, Change::AddNew, name);
    QString error;
    const std::optional<QByteArray> edited = edit.editedBytes(&error);
    QVERIFY2(edited, qPrintable(error));
    // Looks at the raw bytes, as reading back alone could not tell a reference from the character
    // itself.
    QVERIFY2(edited->contains(written), edited->constData());
    // The byte-order mark and the declaration stay.
    QCOMPARE(edited->left(40), original.left(40));

    AddonStructure reread;
    QVERIFY(read(*edited, reread));
    // The references have to resolve to the very name that was asked for, on one entry only.
    QCOMPARE(addonentries::entriesNamed(reread, name).size(), 1);
    QCOMPARE(dumpTree(reread), dumpTree(structure));
}

enum class Unusual { Reset, ValueOfAnElementWithAComment, ValueOfAnEntry, NewEntryBeforeAComment };
Q_DECLARE_METATYPE(Unusual)

// Changes the bytes cannot take as they are: refused with the reason, never laid out anew.
void tst_InPlaceEdit::refusesWhatCannotBeMadeInPlace_data()
{
    QTest::addColumn<Unusual>("unusual");
    // A part of the expected error text, found with contains(). Rewording a message of InPlaceEdit
    // means changing it here as well.
    QTest::addColumn<QString>("reason");

    QTest::newRow("the list built anew") << Unusual::Reset << QStringLiteral("rearranged");
    QTest::newRow("the value of a setting that holds a comment")
        << Unusual::ValueOfAnElementWithAComment << QStringLiteral("Path holds more than a text");
    // Found only by reading the edited bytes back: an entry's own text is no setting.
    QTest::newRow("a value of an entry")
        << Unusual::ValueOfAnEntry << QStringLiteral("would not read to the changed list");
    QTest::newRow("a new entry before a node that was there")
        << Unusual::NewEntryBeforeAComment << QStringLiteral("before one that was there");
}

void tst_InPlaceEdit::refusesWhatCannotBeMadeInPlace()
{
    QFETCH(Unusual, unusual);
    QFETCH(QString, reason);

    // Laid out so that each case meets its obstacle: a comment inside Path beside its text, and a
    // comment behind the only entry.
    const QByteArray original = "<SimBase.Document>\n  <Launch.Addon>\n    <Name>A</Name>\n"
                                "    <Path><!-- old -->C:\\a.exe</Path>\n  </Launch.Addon>\n"
                                "  <!-- last -->\n</SimBase.Document>\n";
    AddonStructure structure;
    QVERIFY(read(original, structure));
    InPlaceEdit edit(original, structure);
    // value(0) gives an invalid index for an empty list, which the next line catches before the
    // index is used.
    const QModelIndex entry = addonentries::entriesNamed(structure, QStringLiteral("A")).value(0);
    QVERIFY(entry.isValid());
    switch (unusual) {
    case Unusual::Reset:
        // The nodes the edit knew from reading are gone after this, so none of the new ones can be
        // matched with a place in the bytes.
        structure.clear();
        structure.buildDefaultStructure(QStringLiteral("exe.xml"));
        break;
    case Unusual::ValueOfAnElementWithAComment:
        structure.setValue(addonentries::setting(structure, entry, launchformat::Path),
            QStringLiteral("C:\\b.exe"));
        break;
    case Unusual::ValueOfAnEntry:
        structure.setValue(entry, QStringLiteral("text"));
        break;
    case Unusual::NewEntryBeforeAComment: {
        AddonTree entryTree;
        entryTree.appendChild(AddonTree::RootId, launchformat::Entry.toString());
        // Row 0 is the entry and row 1 the comment, so inserting at row 1 pushes the comment back.
        // The empty parent index stands for the top level, and the tree is handed over to the
        // structure.
        QVERIFY(structure.insertSubtree({}, 1, std::move(entryTree)).isValid());
        break;
    }
    }
    QString error;
    // An empty result is required, so a fallback that writes the file in some other layout would
    // fail here.
    QVERIFY(!edit.editedBytes(&error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void tst_InPlaceEdit::createdFileHasDeclarationAndDefaultList()
{
    // No InPlaceEdit takes part: a file that does not exist yet has no bytes to keep, so the list
    // is written whole from the structure.
    AddonStructure structure;
    structure.buildDefaultStructure(QStringLiteral("exe.xml"));
    addonentries::Settings settings;
    settings.set(launchformat::Name, QStringLiteral("Dial Bridge"));
    settings.set(launchformat::Path, QStringLiteral("C:\\Dial Bridge\\bridge.exe"));
    addonentries::addOrUpdate(structure, LaunchMode::Exe, settings);

    QByteArray bytes;
    QString error;
    QVERIFY2(saveNewFileToXml(structure, &bytes, &error), qPrintable(error));
    // The expected bytes come from saveTreeToXml() on the same structure, so a change of the
    // window's layout does not break this test; only what saveNewFileToXml() puts before it is
    // spelled out.
    QByteArray layout;
    QVERIFY(saveTreeToXml(structure, &layout, &error));
    // The declaration, then the window's layout as it is.
    QCOMPARE(bytes, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + layout);
    AddonStructure reread;
    QVERIFY(read(bytes, reread));
    QCOMPARE(dumpTree(reread), dumpTree(structure));
}

// Changes beyond those of the console program, made on the structure directly.
enum class Edit {
    AddNew,
    Disable,
    SetPath,
    Remove,
    BlankName, // a new entry whose Name is only blanks: it would read as no value
    BlankPath, // the same for an existing setting
    // A new entry named with "]]>", a carriage return, a reference and letters beyond ASCII.
    NameWithMarkup,
    BadElementName, // a new top-level element whose name is no XML name
    ValueOfAnEntry, // a text for an entry that holds settings
    HeaderAndNew, // the document element's type changed beside a new entry
};
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(InPlaceEdit::Check)

static void edit(AddonStructure &structure, Edit what)
{
    // Invalid if the list has no entries. Only BlankPath and ValueOfAnEntry use it, so their
    // originals need at least one.
    const QModelIndex first = addonentries::entries(structure).value(0);
    switch (what) {
    case Edit::AddNew:
        apply(structure, LaunchMode::Exe, Change::AddNew, QStringLiteral("New"));
        break;
    case Edit::Disable:
        // This case and the two after it look for an entry named "A", which an original used with
        // them has to hold.
        apply(structure, LaunchMode::Exe, Change::Disable, QStringLiteral("A"));
        break;
    case Edit::SetPath:
        apply(structure, LaunchMode::Exe, Change::SetPath, QStringLiteral("A"));
        break;
    case Edit::Remove:
        apply(structure, LaunchMode::Exe, Change::Remove, QStringLiteral("A"));
        break;
    case Edit::BlankName:
        apply(structure, LaunchMode::Exe, Change::AddNew, QStringLiteral("  \t "));
        break;
    case Edit::BlankPath:
        structure.setValue(
            addonentries::setting(structure, first, launchformat::Path), QStringLiteral("   "));
        break;
    case Edit::NameWithMarkup:
        // Each part needs care in XML: "]]>" may not stand in a text as it is, a bare carriage
        // return is read as a line feed, and "&amp;" is meant as five characters, so its ampersand
        // has to be escaped once more to read back.
        apply(structure, LaunchMode::Exe, Change::AddNew,
            QStringLiteral("a]]>b\r&amp; \u00D6lm\u00FChle \u2708"));
        break;
    case Edit::BadElementName: {
        AddonTree tree;
        // An XML name cannot begin with a digit. The element goes in at the end, so its place
        // gives no reason for a refusal and only the name does.
        tree.appendChild(AddonTree::RootId, QStringLiteral("1st"));
        structure.insertSubtree({}, structure.rowCount(), std::move(tree));
        break;
    }
    case Edit::ValueOfAnEntry:
        structure.setValue(first, QStringLiteral("text"));
        break;
    case Edit::HeaderAndNew:
        // The new entry alone would be accepted. Made together with a change of the document
        // element, the edit has to be refused as a whole and not write the entry while dropping
        // the rest.
        structure.setRootType(QStringLiteral("Other"));
        apply(structure, LaunchMode::Exe, Change::AddNew, QStringLiteral("New"));
        break;
    }
}

// What one run leaves for comparison. The check that decided starts as Whole, so only an edit that
// reports Local counts as decided locally.
struct Outcome
{
    std::optional<QByteArray> bytes;
    QString error;
    InPlaceEdit::Check checked = InPlaceEdit::Check::Whole;
};

// Reads the original anew for each call, so a run under one check cannot affect the run under the
// other. The check asked for is not always the one that decides: with Local set, checked can still
// come back as Whole.
static Outcome editedWith(const QByteArray &original, Edit what, InPlaceEdit::Check check)
{
    AddonStructure structure;
    Outcome outcome;
    if (!read(original, structure)) {
        outcome.error = QStringLiteral("the original does not read");
        return outcome;
    }
    InPlaceEdit inPlace(original, structure);
    inPlace.setCheck(check);
    edit(structure, what);
    outcome.bytes = inPlace.editedBytes(&outcome.error, &outcome.checked);
    return outcome;
}

// The check that reads again only what a change wrote takes exactly what reading the whole
// edited file takes: the same bytes, the same refusals with the same reasons. Where it cannot
// show it, the whole file is read.
void tst_InPlaceEdit::localCheckDecidesAsTheWholeOne_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<Edit>("edit");
    // Says whether both checks accept the change. decidedBy is what the run with the Local check
    // reports, Whole meaning that it had to read the entire file after all.
    QTest::addColumn<bool>("written");
    QTest::addColumn<InPlaceEdit::Check>("decidedBy");

    using Check = InPlaceEdit::Check;
    const QByteArray root = "<SimBase.Document Type=\"Launch\" version=\"1,0\">";
    const QByteArray end = "</SimBase.Document>\n";
    // Each entry brings the line break before it, not one behind it, so a row can put a text or a
    // comment straight after an entry's end tag.
    const QByteArray a = "\n  <Launch.Addon>\n    <Name>A</Name>\n    <Path>C:\\a.exe</Path>\n"
                         "  </Launch.Addon>";
    const QByteArray b = "\n  <Launch.Addon><Name>B</Name></Launch.Addon>";
    const QByteArray plain = root + a + b + "\n" + end;

    QTest::newRow("a new entry behind the last one")
        << plain << Edit::AddNew << true << Check::Local;
    QTest::newRow("a setting's value") << plain << Edit::SetPath << true << Check::Local;
    QTest::newRow("a setting after an entry's last one")
        << plain << Edit::Disable << true << Check::Local;
    QTest::newRow("an entry among blanks taken out")
        << plain << Edit::Remove << true << Check::Local;
    QTest::newRow("a value with ]]>, a carriage return and an ampersand")
        << plain << Edit::NameWithMarkup << true << Check::Local;
    QTest::newRow("a new entry into a document element of blanks")
        << root + "\n" + end << Edit::AddNew << true << Check::Local;
    QTest::newRow("a new entry into an empty-element document element") << QByteArray(
        "<SimBase.Document Type=\"Launch\"/>") << Edit::AddNew << true << Check::Local;
    QTest::newRow("a value the encoding holds only as a reference")
        << "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n" + plain << Edit::NameWithMarkup << true
        << Check::Local;
    QTest::newRow("UTF-16 with a byte-order mark")
        << QByteArray("\xFF\xFE") + encoded(QString::fromLatin1(plain), QStringConverter::Utf16LE)
        << Edit::AddNew << true << Check::Local;

    // Read again, these would read differently: refused by both, with the whole file's reason.
    QTest::newRow("a new Name of blanks only") << plain << Edit::BlankName << false << Check::Whole;
    QTest::newRow("a value of blanks only") << plain << Edit::BlankPath << false << Check::Whole;
    QTest::newRow("an element name that is none")
        << plain << Edit::BadElementName << false << Check::Whole;
    QTest::newRow("a text for an entry with settings")
        << plain << Edit::ValueOfAnEntry << false << Check::Whole;
    QTest::newRow("the header changed beside a new entry")
        << plain << Edit::HeaderAndNew << false << Check::Whole;
    QTest::newRow("a new entry behind a stray text, which it would run into")
        << root + a + "stray\n" + end << Edit::AddNew << false << Check::Whole;
    // Without the entry the two texts and the blanks between them are one run of characters, which
    // reads as a single text, while the changed list still holds two.
    QTest::newRow("an entry taken out between two texts, which would run together")
        << root + "one" + a + "two" + b + end << Edit::Remove << false << Check::Whole;
    // Here the entry has its lines to itself, so its indentation is removed with it. That
    // indentation is also the end of the text beginning with "x", which would read back shorter
    // than the list has it.
    QTest::newRow("an entry taken out behind a text, whose blanks would go with it")
        << root + "x" + a + "\n" + end << Edit::Remove << false << Check::Whole;
    // In this layout the new setting gets a line of its own, and the line break and blanks put
    // before it would become part of "tail".
    QTest::newRow("a setting behind an entry's text, which the line break would join")
        << root + "\n  <Launch.Addon>\n    <Name>A</Name>\n    tail</Launch.Addon>\n" + end
        << Edit::Disable << false << Check::Whole;

    // Beside a neighbour's comment, instruction or text the whole file is read: written.
    QTest::newRow("a new entry behind a comment")
        << root + a + "\n  <!-- last -->\n" + end << Edit::AddNew << true << Check::Whole;
    QTest::newRow("an entry taken out before a comment")
        << root + a + "\n  <!-- B -->" + b + "\n" + end << Edit::Remove << true << Check::Whole;
    QTest::newRow("an entry taken out after an instruction")
        << root + "\n  <?note keep?>" + a + "\n" + end << Edit::Remove << true << Check::Whole;
    // The same change as with "tail" on its own line above, yet accepted: this entry stands on one
    // line, so nothing is put between the text and the new tag.
    QTest::newRow("a setting behind an entry's text")
        << root + "\n  <Launch.Addon><Name>A</Name>tail</Launch.Addon>\n" + end << Edit::Disable
        << true << Check::Whole;
}

void tst_InPlaceEdit::localCheckDecidesAsTheWholeOne()
{
    QFETCH(QByteArray, original);
    QFETCH(Edit, edit);
    QFETCH(bool, written);
    QFETCH(InPlaceEdit::Check, decidedBy);

    const Outcome whole = editedWith(original, edit, InPlaceEdit::Check::Whole);
    const Outcome local = editedWith(original, edit, InPlaceEdit::Check::Local);
    // The expected result is checked for each run on its own, since two checks that are wrong in
    // the same way would still agree with each other.
    QCOMPARE(bool(whole.bytes), written);
    QCOMPARE(bool(local.bytes), written);
    QCOMPARE(local.bytes, whole.bytes);
    QCOMPARE(local.error, whole.error);
    // Equal results alone would also come from a local check that always falls back on the whole
    // file; this pins down which one decided.
    QCOMPARE(local.checked, decidedBy);
}

// Every launch file of the tests, each with something beside one of its tags after another (a
// comment, an instruction, a CDATA section, a text, a reference, blanks), and each change: the
// local check takes and refuses what the whole one does.
void tst_InPlaceEdit::localCheckAgreesOnMutatedFiles_data()
{
    QTest::addColumn<QString>("file");
    for (const QString &file : launchFiles())
        QTest::newRow(qPrintable(file)) << file;
}

void tst_InPlaceEdit::localCheckAgreesOnMutatedFiles()
{
    QFETCH(QString, file);
    const QByteArray original = readBytes(DataDir + u'/' + file);
    const QStringConverter::Encoding encoding = markerEncoding(original);
    const QByteArray tagEnd = encoded(QStringLiteral(">"), encoding);
    // One byte or two, and also the step between characters in the file.
    const int width = int(tagEnd.size());
    std::vector<QByteArray> variants { original };
    const QStringList insertions { QStringLiteral("<!--c-->"), QStringLiteral("<?p q?>"),
        QStringLiteral("<![CDATA[c]]>"), QStringLiteral("x"), QStringLiteral("&amp;"),
        QStringLiteral(" \n") };
    int tags = 0;
    // At most 40 places with 6 insertions each, plus the unchanged file, give up to 241 variants
    // and, with four changes, 964 comparisons for one file. The limit keeps long files from
    // multiplying the work.
    for (qsizetype at = original.indexOf(tagEnd); at >= 0 && tags < 40;
         at = original.indexOf(tagEnd, at + width)) {
        // In UTF-16 the two bytes of '>' can also turn up across two neighbouring characters. Only
        // an even offset is a character of its own; inserting elsewhere would garble the file.
        if (at % width != 0)
            continue;
        ++tags;
        // The places include the end of the declaration and of the document element, where a text,
        // a reference or a CDATA section is not well-formed. Such variants drop out when they are
        // loaded below.
        for (const QString &text : insertions)
            variants.push_back(
                original.left(at + width) + encoded(text, encoding) + original.mid(at + width));
    }

    const Edit edits[] = { Edit::AddNew, Edit::Disable, Edit::SetPath, Edit::Remove };
    int compared = 0;
    int local = 0;
    for (const QByteArray &variant : variants) {
        AddonStructure structure;
        if (!loadTreeFromXml(variant, structure, nullptr))
            continue; // not well-formed there
        // Read anew for each variant, as the insertion may have landed in the Name: an "x" behind
        // its start tag makes "A" into "xA". The fixed name that edit() uses would miss such
        // entries.
        const QString name = addonentries::settingValue(
            structure, addonentries::entries(structure).value(0), launchformat::Name);
        for (const Edit what : edits) {
            AddonStructure one;
            AddonStructure other;
            QVERIFY(loadTreeFromXml(variant, one, nullptr));
            QVERIFY(loadTreeFromXml(variant, other, nullptr));
            // Each edit follows its own structure, read from the same bytes, and both get the same
            // change.
            InPlaceEdit localEdit(variant, one);
            InPlaceEdit wholeEdit(variant, other);
            // Only this edit is given a check. The other keeps its default, and the share of local
            // decisions required at the end depends on that default being Local.
            wholeEdit.setCheck(InPlaceEdit::Check::Whole);
            const auto change = [&](AddonStructure &s) {
                if (what == Edit::AddNew)
                    edit(s, what);
                else
                    apply(s, LaunchMode::Exe,
                        what == Edit::Disable       ? Change::Disable
                            : what == Edit::SetPath ? Change::SetPath
                                                    : Change::Remove,
                        name);
            };
            change(one);
            change(other);
            QString localError;
            QString wholeError;
            InPlaceEdit::Check checked = InPlaceEdit::Check::Whole;
            const std::optional<QByteArray> byLocal = localEdit.editedBytes(&localError, &checked);
            const std::optional<QByteArray> byWhole = wholeEdit.editedBytes(&wholeError);
            // Two refusals also compare equal, since both optionals are then empty; the comparison
            // of the errors makes sure they were refused for the same reason.
            QCOMPARE(byLocal, byWhole);
            QCOMPARE(localError, wholeError);
            ++compared;
            // Counts the comparisons the local check settled itself. Without this the test would
            // pass even if every variant fell back on the whole file.
            local += checked == InPlaceEdit::Check::Local ? 1 : 0;
        }
    }
    // The variants are mostly well-formed, and most changes stand apart from what was put in.
    QVERIFY2(compared > 100, qPrintable(QString::number(compared)));
    // More than half must be decided locally: of 964 comparisons at least 483.
    QVERIFY2(local * 2 > compared, qPrintable(QStringLiteral("%1 of %2").arg(local).arg(compared)));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_InPlaceEdit)
#include "tst_inplaceedit.moc"
