#include "addonstructure.h"
#include "filebytes.h"
#include "launchfilereader.h"
#include "treedump.h"

#include <QtTest>

// Every launch file under tests/data, the real ones from users included, reads to the tree stored
// beside it in data/trees: the same tree whichever system and Qt build reads it. A file that must
// not read has "unreadable" stored. TRELVANE_WRITE_TREES=1 writes the stored trees anew, to be
// looked at before they are committed.
class tst_Corpus : public QObject
{
    Q_OBJECT

private slots:
    void readsToTheStoredTree_data();
    void readsToTheStoredTree();
};

static const QString DataDir = QStringLiteral(TEST_DATA_DIR);

void tst_Corpus::readsToTheStoredTree_data()
{
    QTest::addColumn<QString>("file");

    const QDir data(DataDir);
    int rows = 0;
    for (const QString folder : { "corpus", "encodings", "golden", "window" }) {
        const QStringList names
            = QDir(data.filePath(folder)).entryList({ "*.xml" }, QDir::Files, QDir::Name);
        for (const QString &name : names) {
            const QString relative = folder + u'/' + name;
            QTest::newRow(qPrintable(relative)) << relative;
            ++rows;
        }
    }
    QVERIFY2(rows > 20, "the launch files of tests/data are missing");
}

void tst_Corpus::readsToTheStoredTree()
{
    QFETCH(QString, file);

    QFile input(DataDir + u'/' + file);
    QVERIFY(input.open(QIODevice::ReadOnly));
    AddonStructure structure;
    QString rootName;
    QString error;
    QStringList tree;
    if (loadTreeFromXml(input.readAll(), structure, &rootName, &error)) {
        tree << rootName + QStringLiteral("  Type=") + structure.rootType()
                + QStringLiteral("  Version=") + structure.rootVersion();
        tree << dumpTree(structure);
    } else {
        tree << QStringLiteral("unreadable");
    }
    const QByteArray actual = tree.join(u'\n').toUtf8() + '\n';

    const QString storedPath = DataDir + QStringLiteral("/trees/") + file + QStringLiteral(".txt");
    if (qEnvironmentVariableIntValue("TRELVANE_WRITE_TREES") == 1) {
        QDir().mkpath(QFileInfo(storedPath).path());
        writeBytes(storedPath, actual);
    }
    QFile stored(storedPath);
    QVERIFY2(stored.open(QIODevice::ReadOnly), qPrintable(storedPath + " is missing"));
    const QByteArray expected = stored.readAll();
    if (actual != expected) {
        qWarning().noquote() << "read:\n" + QString::fromUtf8(actual)
                             << "\nstored:\n" + QString::fromUtf8(expected) << "\nreason:" << error;
    }
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(tst_Corpus)
#include "tst_corpus.moc"
