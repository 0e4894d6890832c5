#include "console.h"

#include <QString>

#include <windows.h>

namespace platform {

namespace {

// How many of the first size bytes of UTF-8 form whole characters: a character cut off at the
// end of one write waits for the rest.
qint64 wholeCharacters(const char *data, qint64 size)
{
    qint64 start = size;
    // Back over at most three continuation bytes to the lead byte of the last character.
    while (start > 0 && size - start < 4 && (uchar(data[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return size;
    const uchar lead = uchar(data[start - 1]);
    const qint64 length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return start - 1 + length <= size ? size : start - 1;
}

class HandleOutput : public QIODevice
{
public:
    explicit HandleOutput(HANDLE handle)
        : m_handle(handle)
    {
        DWORD mode = 0;
        m_console = GetConsoleMode(handle, &mode) != 0;
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 size) override
    {
        if (!m_console) {
            // Lines end as in every Windows text file, as the C runtime's text mode ended them.
            const QByteArray lines = QByteArray(data, size).replace("\n", "\r\n");
            return writeBytes(lines.constData(), lines.size()) ? size : -1;
        }
        m_pending.append(data, size);
        const qint64 whole = wholeCharacters(m_pending.constData(), m_pending.size());
        const QString text = QString::fromUtf8(m_pending.constData(), whole);
        m_pending.remove(0, whole);
        const auto *characters = reinterpret_cast<const wchar_t *>(text.utf16());
        qsizetype left = text.size();
        while (left > 0) {
            DWORD written = 0;
            const DWORD chunk = DWORD(qMin<qsizetype>(left, 8192));
            if (!WriteConsoleW(m_handle, characters, chunk, &written, nullptr) || written == 0)
                return -1;
            characters += written;
            left -= written;
        }
        return size;
    }

private:
    bool writeBytes(const char *data, qint64 size)
    {
        while (size > 0) {
            DWORD written = 0;
            const DWORD chunk = DWORD(qMin<qint64>(size, 1 << 20));
            if (!WriteFile(m_handle, data, chunk, &written, nullptr) || written == 0)
                return false;
            data += written;
            size -= written;
        }
        return true;
    }

    HANDLE m_handle;
    bool m_console = false;
    QByteArray m_pending;
};

std::unique_ptr<QIODevice> openStandard(DWORD which)
{
    return openOutput(qintptr(GetStdHandle(which)));
}

} // namespace

std::unique_ptr<QIODevice> openOutput(qintptr handle)
{
    return std::make_unique<HandleOutput>(reinterpret_cast<HANDLE>(handle));
}

std::unique_ptr<QIODevice> openStandardOutput()
{
    return openStandard(STD_OUTPUT_HANDLE);
}

std::unique_ptr<QIODevice> openStandardError()
{
    return openStandard(STD_ERROR_HANDLE);
}

} // namespace platform
