#include "backgroundfilecheck.h"

#include "fakesystem.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// A disk that takes a while for each file, and counts the files it was asked for.
class SlowSystem : public FakeSystem
{
public:
    using FakeSystem::FakeSystem;

    bool fileExists(const QString &) const override
    {
        ++asked;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    }

    mutable std::atomic<int> asked { 0 };
};

// A disk that tells how many paths each look-up took at once.
class BatchSystem : public FakeSystem
{
public:
    using FakeSystem::FakeSystem;

    std::vector<bool> filesExist(
        const QStringList &windowsPaths, const std::atomic<bool> *stop) const override
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_batches << int(windowsPaths.size());
        }
        return FakeSystem::filesExist(windowsPaths, stop);
    }

    QList<int> batches() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_batches;
    }

private:
    mutable std::mutex m_mutex;
    mutable QList<int> m_batches;
};

} // namespace

// The marks' look-ups of entries' files, on a thread of their own.
class tst_BackgroundFileCheck : public QObject
{
    Q_OBJECT

private slots:
    void answersEveryPathAsked_data();
    void answersEveryPathAsked();
    void endsWithTheWindow();
    void pathsAskedTogetherAreLookedUpTogether();
};

void tst_BackgroundFileCheck::answersEveryPathAsked_data()
{
    QTest::addColumn<int>("paths");
    QTest::addColumn<int>("lookedUp"); // of them on the disk

    QTest::newRow("drive paths") << 20 << 20;
    // A relative path is never looked up: its answer is known at once.
    QTest::newRow("relative paths") << -20 << 0;
}

void tst_BackgroundFileCheck::answersEveryPathAsked()
{
    QFETCH(int, paths);
    QFETCH(int, lookedUp);

    SlowSystem system(QDir::tempPath());
    BackgroundFileCheck check(system);
    QStringList answered;
    connect(&check, &FileCheck::answered, this, [&](const QStringList &p) { answered << p; });
    QStringList asked;
    for (int i = 0; i < std::abs(paths); ++i)
        asked << (paths > 0 ? QStringLiteral("C:\\Add-ons\\%1.exe") : QStringLiteral("%1.exe"))
                     .arg(i);
    for (const QString &path : asked)
        QCOMPARE(check.fileState(path), FileCheck::State::NotKnown);
    QTRY_COMPARE(answered.size(), lookedUp);
    QCOMPARE(system.asked.load(), lookedUp);
    for (const QString &path : asked)
        QCOMPARE(check.fileState(path),
            lookedUp ? FileCheck::State::Present : FileCheck::State::NotKnown);
}

// Closing the window while a long list of files is looked up stops the look-ups after the file
// at hand: the program does not stay behind to look up the rest.
void tst_BackgroundFileCheck::endsWithTheWindow()
{
    constexpr int Paths = 2000;
    SlowSystem system(QDir::tempPath());
    auto check = std::make_unique<BackgroundFileCheck>(system);
    for (int i = 0; i < Paths; ++i)
        check->fileState(QStringLiteral("C:\\Add-ons\\%1.exe").arg(i));
    QTRY_VERIFY(system.asked.load() > 0);
    check.reset();
    const int afterClose = system.asked.load();
    QVERIFY2(afterClose < Paths / 2, qPrintable(QString::number(afterClose)));
    QTest::qWait(20);
    QCOMPARE(system.asked.load(), afterClose);
}

// The rows painted together are looked up in one go, so that the folders they share are read
// once; so are all the paths known when the window comes back to the front.
void tst_BackgroundFileCheck::pathsAskedTogetherAreLookedUpTogether()
{
    BatchSystem system(QDir::tempPath());
    BackgroundFileCheck check(system);
    QStringList answered;
    connect(&check, &FileCheck::answered, this, [&](const QStringList &p) { answered << p; });
    for (int i = 0; i < 20; ++i)
        check.fileState(QStringLiteral("C:\\Add-ons\\%1\\run.exe").arg(i));
    check.fileState(QStringLiteral("run.exe")); // never looked up
    QTRY_COMPARE(answered.size(), 20);
    QCOMPARE(system.batches(), QList<int> { 20 });
    check.refresh();
    QTRY_COMPARE(system.batches(), (QList<int> { 20, 20 }));
}

QTEST_GUILESS_MAIN(tst_BackgroundFileCheck)
#include "tst_backgroundfilecheck.moc"
