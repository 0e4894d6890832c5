#include "bytesdigest.h"

#include <QtTest>

// The digest that tells a file's bytes from others: the same however the bytes come in blocks,
// and the same in every run and on every system, since digests are stored.
class tst_BytesDigest : public QObject
{
    Q_OBJECT

private slots:
    void sameInAnyBlocks_data();
    void sameInAnyBlocks();
    void stableAcrossRuns_data();
    void stableAcrossRuns();
    void tellsBytesApart();
};

namespace {

QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 7) & 0xff);
    return bytes;
}

} // namespace

void tst_BytesDigest::sameInAnyBlocks_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("block");

    // XXH3 changes its method at 16, 128 and 240 bytes, and works in stripes of 64 bytes within
    // blocks of 1 KB: sizes on both sides of each, in blocks that cut across them.
    QTest::newRow("nothing") << 0 << 1;
    QTest::newRow("16 bytes, one at a time") << 16 << 1;
    QTest::newRow("129 bytes in sevens") << 129 << 7;
    QTest::newRow("241 bytes in 240 and 1") << 241 << 240;
    QTest::newRow("1025 bytes in 64s") << 1025 << 64;
    QTest::newRow("a launch file's block and one more byte") << 64 * 1024 + 1 << 64 * 1024;
    QTest::newRow("a megabyte in odd blocks") << (1 << 20) << 999;
}

void tst_BytesDigest::sameInAnyBlocks()
{
    QFETCH(int, size);
    QFETCH(int, block);

    const QByteArray bytes = pattern(size);
    BytesDigest digest;
    for (int at = 0; at < size; at += block)
        digest.add(bytes.constData() + at, qMin(block, size - at));
    QCOMPARE(digest.result().size(), BytesDigest::Size);
    QCOMPARE(digest.result().toHex(), BytesDigest::of(bytes).toHex());
}

void tst_BytesDigest::stableAcrossRuns_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("digest"); // hex, most significant byte first

    // XXH3 with 128 bits, from the reference tests of xxHash itself.
    QTest::newRow("nothing") << QByteArray() << QByteArray("99aa06d3014798d86001c324468d497f");
}

void tst_BytesDigest::stableAcrossRuns()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, digest);

    QCOMPARE(BytesDigest::of(bytes).toHex(), digest);
}

// One byte more, one byte changed anywhere: another digest.
void tst_BytesDigest::tellsBytesApart()
{
    const QByteArray bytes = pattern(100'000);
    const QByteArray digest = BytesDigest::of(bytes);
    QVERIFY(BytesDigest::of(bytes + '\0') != digest);
    for (int at : { 0, 99, 4096, 99'999 }) {
        QByteArray changed = bytes;
        changed[at] = char(changed[at] ^ 1);
        QVERIFY2(BytesDigest::of(changed) != digest, qPrintable(QString::number(at)));
    }
}

QTEST_GUILESS_MAIN(tst_BytesDigest)
#include "tst_bytesdigest.moc"
