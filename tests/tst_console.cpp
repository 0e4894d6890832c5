#include "console.h"
#include "filebytes.h"

#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

// The console program's output device: the bytes a file or pipe gets, and on Windows what a
// console shows, whatever its code page.

namespace {

const QString Names = QStringLiteral("Höhenmesser\tÜberlandflug — Straße\n");

// A file opened for writing as the system names it, and closed again.
class OutputFile
{
public:
    explicit OutputFile(const QString &path)
    {
#ifdef Q_OS_WIN
        m_handle = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_WRITE, 0,
            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
#else
        m_handle = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
#endif
    }
    ~OutputFile()
    {
#ifdef Q_OS_WIN
        CloseHandle(m_handle);
#else
        ::close(m_handle);
#endif
    }
    qintptr handle() const
    {
        return qintptr(m_handle);
    }

private:
#ifdef Q_OS_WIN
    HANDLE m_handle;
#else
    int m_handle;
#endif
};

QByteArray linesAsWritten(const QByteArray &utf8)
{
#ifdef Q_OS_WIN
    return QByteArray(utf8).replace("\n", "\r\n");
#else
    return utf8;
#endif
}

#ifdef Q_OS_WIN
// A console screen buffer of this process, read back as text: the lines without the spaces that
// fill them.
class ScreenBuffer
{
public:
    ScreenBuffer()
    {
        SECURITY_ATTRIBUTES inherited { sizeof inherited, nullptr, TRUE };
        m_handle = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
            FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CONSOLE_TEXTMODE_BUFFER, nullptr);
    }
    ~ScreenBuffer()
    {
        if (isValid())
            CloseHandle(m_handle);
    }
    bool isValid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE handle() const { return m_handle; }

    QString text() const
    {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!GetConsoleScreenBufferInfo(m_handle, &info))
            return QStringLiteral("<no screen buffer info>");
        const int width = info.dwSize.X;
        const int rows = info.dwCursorPosition.Y + 1;
        std::wstring cells(size_t(width) * rows, L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(
            m_handle, cells.data(), DWORD(cells.size()), COORD { 0, 0 }, &read);
        QStringList lines;
        for (int row = 0; row < rows; ++row) {
            QString line = QString::fromWCharArray(cells.data() + size_t(row) * width, width);
            while (line.endsWith(u' '))
                line.chop(1);
            lines << line;
        }
        while (!lines.isEmpty() && lines.constLast().isEmpty())
            lines.removeLast();
        return lines.join(u'\n');
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

// What a console shows of text: tabs as spaces to the next multiple of 8.
QString shown(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        QString expanded;
        for (const QChar c : line) {
            if (c == u'\t')
                expanded += QString(8 - expanded.size() % 8, u' ');
            else
                expanded += c;
        }
        while (expanded.endsWith(u' '))
            expanded.chop(1);
        lines << expanded;
    }
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}
#endif

} // namespace

class tst_Console : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileGetsUtf8_data();
    void fileGetsUtf8();
    void readerGoneFailsTheWrite();
#ifdef Q_OS_WIN
    void consoleShowsTheText_data();
    void consoleShowsTheText();
    void programWritesToTheConsole();
#endif

private:
    QTemporaryDir m_dir;
};

void tst_Console::initTestCase()
{
    QVERIFY(m_dir.isValid());
#ifdef Q_OS_WIN
    // A test run started without a console gets one; one that is there stays. (Under Wine a
    // program has a console when it is started in a terminal.)
    AllocConsole();
    QVERIFY2(ScreenBuffer().isValid(), "no console to write to");
    qInfo("console code page: %u", GetConsoleOutputCP());
#endif
}

void tst_Console::fileGetsUtf8_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pieces"); // written in that many QTextStream flushes
    QTest::newRow("names with umlauts") << Names << 1;
    // Flushed a byte at a time, every character of more than one byte is cut across writes.
    QTest::newRow("cut inside every character") << Names << int(Names.toUtf8().size());
    QTest::newRow("four bytes and three") << QStringLiteral("✈ 🛩 €\n") << 11;
    QTest::newRow("JSON") << QStringLiteral("[\n    {\n        \"Name\": \"Höhe\"\n    }\n]\n")
                          << 1;
}

void tst_Console::fileGetsUtf8()
{
    QFETCH(QString, text);
    QFETCH(int, pieces);
    const QString path = m_dir.filePath(QStringLiteral("out.txt"));
    {
        const OutputFile file(path);
        const std::unique_ptr<QIODevice> device = platform::openOutput(file.handle());
        QVERIFY(device->isWritable());
        const QByteArray utf8 = text.toUtf8();
        const qsizetype step = (utf8.size() + pieces - 1) / pieces;
        for (qsizetype at = 0; at < utf8.size(); at += step)
            QCOMPARE(device->write(utf8.mid(at, step)), qMin(step, utf8.size() - at));
    }
    QCOMPARE(readBytes(path), linesAsWritten(text.toUtf8()));
}

// An installer that closed its end of the pipe: the write fails, and the program goes on.
void tst_Console::readerGoneFailsTheWrite()
{
#ifdef Q_OS_WIN
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    QVERIFY(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    CloseHandle(readEnd);
    const qintptr output = qintptr(writeEnd);
#else
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    ::close(ends[0]);
    const qintptr output = ends[1];
#endif
    {
        const std::unique_ptr<QIODevice> device = platform::openOutput(output);
        QCOMPARE(device->write(Names.toUtf8()), qint64(-1));
    }
#ifdef Q_OS_WIN
    CloseHandle(writeEnd);
#else
    ::close(ends[1]);
#endif
}

#ifdef Q_OS_WIN
void tst_Console::consoleShowsTheText_data()
{
    QTest::addColumn<unsigned>("codePage"); // 0: the console's own
    QTest::addColumn<int>("pieces");
    QTest::newRow("the console's own code page") << 0u << 1;
    QTest::newRow("German OEM code page 850") << 850u << 1;
    QTest::newRow("code page 850, cut inside every character")
        << 850u << int(Names.toUtf8().size());
    QTest::newRow("US code page 437") << 437u << 1;
    QTest::newRow("Western Windows code page 1252") << 1252u << 1;
}

// The same text written through the device reads back from the console as written, where the
// UTF-8 bytes written to the console as they are read back otherwise.
void tst_Console::consoleShowsTheText()
{
    QFETCH(unsigned, codePage);
    QFETCH(int, pieces);
    const unsigned before = GetConsoleOutputCP();
    if (codePage != 0)
        QVERIFY(SetConsoleOutputCP(codePage));
    const auto restore = qScopeGuard([&] { SetConsoleOutputCP(before); });

    ScreenBuffer screen;
    QVERIFY(screen.isValid());
    {
        const std::unique_ptr<QIODevice> device = platform::openOutput(qintptr(screen.handle()));
        QTextStream out(device.get());
        const QByteArray utf8 = Names.toUtf8();
        const qsizetype step = (utf8.size() + pieces - 1) / pieces;
        for (qsizetype at = 0; at < utf8.size(); at += step)
            QCOMPARE(device->write(utf8.mid(at, step)), qMin(step, utf8.size() - at));
    }
    QCOMPARE(screen.text(), shown(Names));

    if (GetConsoleOutputCP() != CP_UTF8) {
        ScreenBuffer bytes;
        const QByteArray utf8 = Names.toUtf8();
        DWORD written = 0;
        QVERIFY(WriteFile(bytes.handle(), utf8.constData(), DWORD(utf8.size()), &written, nullptr));
        QVERIFY2(bytes.text() != shown(Names), qPrintable(bytes.text()));
    }
}

// The console program itself, with a console as its standard output and error: its list and its
// messages read back with every umlaut.
void tst_Console::programWritesToTheConsole()
{
    const unsigned before = GetConsoleOutputCP();
    QVERIFY(SetConsoleOutputCP(850));
    const auto restore = qScopeGuard([&] { SetConsoleOutputCP(before); });

    const QString launchPath = m_dir.filePath(QStringLiteral("Flights/exe.xml"));
    QVERIFY(QDir().mkpath(QFileInfo(launchPath).path()));
    writeBytes(launchPath,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SimBase.Document Type=\"Launch\" "
        "version=\"1,0\"><Descr>Launch</Descr><Filename>exe.xml</Filename>"
        "<Launch.Addon><Name>H\xc3\xb6henmesser</Name><Path>C:\\H\xc3\xb6he\\h.exe</Path>"
        "</Launch.Addon></SimBase.Document>");
    const QString program
        = QCoreApplication::applicationDirPath() + QStringLiteral("/trelvane-cli.exe");

    for (const QString &command : { QStringLiteral("list"), QStringLiteral("repair") }) {
        ScreenBuffer screen;
        QVERIFY(screen.isValid());
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = screen.handle();
        startup.hStdError = screen.handle();
        std::wstring commandLine = QStringLiteral("\"%1\" --file \"%2\" %3")
                                       .arg(QDir::toNativeSeparators(program),
                                           QDir::toNativeSeparators(launchPath), command)
                                       .toStdWString();
        PROCESS_INFORMATION process {};
        QVERIFY(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
            nullptr, &startup, &process));
        QCOMPARE(WaitForSingleObject(process.hProcess, 60000), DWORD(WAIT_OBJECT_0));
        DWORD exitCode = 1;
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        QCOMPARE(exitCode, DWORD(0));
        const QString text = screen.text();
        if (command == u"list") {
            QVERIFY2(text.contains(QStringLiteral("Höhenmesser")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("C:\\Höhe\\h.exe")), qPrintable(text));
        } else {
            QVERIFY2(text.contains(QDir::toNativeSeparators(launchPath)), qPrintable(text));
        }
    }
}
#endif

QTEST_GUILESS_MAIN(tst_Console)
#include "tst_console.moc"
