/*
 * Lays text out twice with QTextLayout at several widths, once plain and once after boxText(), and
 * compares where the lines start. lineStarts() gives these positions as indexes into the plain
 * text, so breaksInsideNames() can judge both layouts against the same string and the same list of
 * paths. A second test passes texts without a path and expects them back unchanged.
 */
#include "boxtext.h"

#include <QFontDatabase>
#include <QTextLayout>
#include <QtTest>

namespace {

// U+2060 forbids a line break and U+200B allows one, and neither is drawn. The tests drop both
// before they compare texts or positions.
bool isInvisible(QChar c)
{
    return c == QChar(0x2060) || c == QChar(0x200B);
}

// Where the lines of text start when it is laid out as a box lays out its label, as positions in
// the text without the invisible characters boxText() adds.
QList<qsizetype> lineStarts(const QString &text, qreal width)
{
    QTextLayout layout(text, QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<qsizetype> starts;
    // Each line needs its width before the next createLine(), as the width decides where the next
    // line starts. An invalid line means the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts << line.textStart();
    }
    layout.endLayout();
    // From positions in text to positions in original.
    QList<qsizetype> mapped;
    // A start at 9 with two invisible characters before it becomes 7. This fits the plain text
    // only while the remaining characters match it one for one, which the test checks first.
    for (const qsizetype start : starts) {
        qsizetype invisible = 0;
        for (qsizetype i = 0; i < start; ++i)
            invisible += isInvisible(text.at(i)) ? 1 : 0;
        mapped << start - invisible;
    }
    return mapped;
}

// The line starts that fall inside one of the paths but not right after a separator.
QStringList breaksInsideNames(
    const QString &original, const QStringList &paths, const QList<qsizetype> &starts)
{
    QStringList found;
    for (const QString &path : paths) {
        const qsizetype from = original.indexOf(path);
        for (const qsizetype start : starts) {
            // A line that starts with the path itself, or after its end, is no break inside it.
            // The path has to occur in original: from is then at least 0 and start - 1 below a
            // valid index.
            if (start <= from || start >= from + path.size())
                continue;
            const QChar before = original.at(start - 1);
            if (before != u'\\' && before != u'/')
                found << original.mid(from, start - from) + u'|' + original.mid(start, 12);
        }
    }
    return found;
}

} // namespace

// Paths in message boxes: lines break only at a path's separators, and the text reads as before.
class tst_BoxText : public QObject
{
    Q_OBJECT

private slots:
    void pathsBreakOnlyAtSeparators_data();
    void pathsBreakOnlyAtSeparators();
    void textWithoutPathsIsKept_data();
    void textWithoutPathsIsKept();
};

void tst_BoxText::pathsBreakOnlyAtSeparators_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("paths"); // as they stand in text

    const QString store = QStringLiteral(
        "C:\\Users\\Kim Lee\\AppData\\Local\\Packages\\Microsoft.FlightSimulator_8wekyb3d8bbwe"
        "\\LocalCache\\exe.xml");
    const QString steam = QStringLiteral(
        "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Flight-Simulator\\exe.xml");
    QTest::newRow("an error about the Store file")
        << QStringLiteral("Could not write %1: Access denied.").arg(store) << QStringList { store };
    QTest::newRow("a path with spaces and brackets")
        << QStringLiteral("Could not read %1: not a regular file").arg(steam)
        << QStringList { steam };
    QTest::newRow("two paths in a notice")
        << QStringLiteral("Another program changed %1 while it was open. Its version is kept as "
                          "%2.")
               .arg(steam, QString(steam).replace("exe.xml", "exe.changed-2024-05-01_14-02-33.xml"))
        << QStringList { steam,
               QString(steam).replace("exe.xml", "exe.changed-2024-05-01_14-02-33.xml") };
    QTest::newRow("in German")
        << QStringLiteral("%1 konnte nicht geschrieben werden: Zugriff verweigert.").arg(store)
        << QStringList { store };
    const QString wine = QStringLiteral(
        "/home/kim/.local/share/Steam/steamapps/compatdata/1250410/pfx/drive_c/users/steamuser/"
        "AppData/Roaming/Microsoft Flight Simulator/exe.xml");
    QTest::newRow("a Linux path under Wine")
        << QStringLiteral("Could not write %1: No space left on device").arg(wine)
        << QStringList { wine };
    const QString network = QStringLiteral("\\\\nas-01\\sim-share\\Community-Add-ons\\exe.xml");
    QTest::newRow("a network path")
        << QStringLiteral("The launch file %1 is damaged from line 12 on.").arg(network)
        << QStringList { network };
}

void tst_BoxText::pathsBreakOnlyAtSeparators()
{
    QFETCH(QString, text);
    QFETCH(QStringList, paths);

    const QString joined = boxText(text);
    QString visible;
    for (const QChar c : joined) {
        if (!isInvisible(c))
            visible += c == QChar(0x00A0) ? QChar(u' ') : c;
    }
    // A no-break space counts as the blank it replaces, so only a lost, added or altered visible
    // character fails here.
    QCOMPARE(visible, text);

    // At each width the plain text breaks inside a name at least once; the joined one never.
    bool plainBreaksInside = false;
    for (const qreal width : { 120.0, 180.0, 260.0, 340.0 }) {
        plainBreaksInside = plainBreaksInside
            || !breaksInsideNames(text, paths, lineStarts(text, width)).isEmpty();
        const QList<qsizetype> starts = lineStarts(joined, width);
        QCOMPARE(breaksInsideNames(text, paths, starts), QStringList());
        // A text on a single line could not break wrongly, so the check above would show nothing.
        QVERIFY(starts.size() > 1);
    }
    // Shows that the chosen widths do force breaks inside names when boxText() is left out.
    QVERIFY(plainBreaksInside);
}

void tst_BoxText::textWithoutPathsIsKept_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a question") << QStringLiteral("Save the changes to exe.xml?");
    QTest::newRow("a ratio and a time") << QStringLiteral("2/3 of the entries: 14:02, and/or");
    QTest::newRow("a slash alone") << QStringLiteral("Yes / No");
    QTest::newRow("a drive without a separator") << QStringLiteral("Drive C: is full.");
}

void tst_BoxText::textWithoutPathsIsKept()
{
    QFETCH(QString, text);
    QCOMPARE(boxText(text), text);
}

// Fonts and text layout need a QGuiApplication, so QTEST_GUILESS_MAIN would not do here.
QTEST_MAIN(tst_BoxText)
#include "tst_boxtext.moc"
