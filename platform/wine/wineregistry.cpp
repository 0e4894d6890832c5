#include "wineregistry.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Value types as Windows numbers them; Wine writes them in hex after "str(" and "hex(".
constexpr int RegSz = 1;
constexpr int RegBinary = 3;
constexpr int RegDword = 4;
constexpr int RegUnknown = -1;

const char fileHeader[] = "WINE REGISTRY Version 2";

// One line of the file, without its line end.
struct Line
{
    const char *begin = nullptr;
    const char *end = nullptr;
};

class LineReader
{
public:
    explicit LineReader(const QByteArray &text)
        : m_pos(text.constData())
        , m_end(text.constData() + text.size())
    { }

    bool next(Line &line)
    {
        if (m_pos == m_end)
            return false;
        line.begin = m_pos;
        const auto *newline = static_cast<const char *>(std::memchr(m_pos, '\n', m_end - m_pos));
        line.end = newline ? newline : m_end;
        m_pos = newline ? newline + 1 : m_end;
        if (line.end > line.begin && line.end[-1] == '\r')
            --line.end;
        return true;
    }

    const char *position() const { return m_pos; }
    void rewind(const char *position) { m_pos = position; }

private:
    const char *m_pos;
    const char *m_end;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

const char *skipBlanks(const char *p, const char *end)
{
    while (p < end && isBlank(*p))
        ++p;
    return p;
}

bool isBlankLine(const Line &line)
{
    return skipBlanks(line.begin, line.end) == line.end;
}

// The line ends in a backslash: the value goes on in the next line.
bool continues(const Line &line)
{
    const char *end = line.end;
    while (end > line.begin && isBlank(end[-1]))
        --end;
    return end > line.begin && end[-1] == '\\';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool startsWith(const char *p, const char *end, const char *prefix)
{
    const auto length = std::strlen(prefix);
    return size_t(end - p) >= length && std::memcmp(p, prefix, length) == 0;
}

// Decodes Wine's escapes from p up to the unescaped closing character and leaves p after it.
// Nothing when the line ends before the closing character. Wine writes only ASCII; any other
// byte is taken as the code unit of the same number.
std::optional<QString> unescape(const char *&p, const char *end, char closing)
{
    QString result;
    while (p < end && *p != closing) {
        if (*p != '\\') {
            // A run of plain characters at once: each byte is the code unit of its number,
            // which is what Latin-1 means.
            const char *run = p;
            while (p < end && *p != closing && *p != '\\')
                ++p;
            result += QLatin1String(run, p - run);
            continue;
        }
        if (++p == end)
            return std::nullopt;
        const char c = *p++;
        switch (c) {
        case 'a':
            result += QChar(u'\a');
            break;
        case 'b':
            result += QChar(u'\b');
            break;
        case 'e':
            result += QChar(char16_t(0x1b));
            break;
        case 'f':
            result += QChar(u'\f');
            break;
        case 'n':
            result += QChar(u'\n');
            break;
        case 'r':
            result += QChar(u'\r');
            break;
        case 't':
            result += QChar(u'\t');
            break;
        case 'v':
            result += QChar(u'\v');
            break;
        case 'x': {
            // Up to four hex digits make one UTF-16 code unit; "\x" without one is a plain x.
            if (p == end || hexDigit(*p) < 0) {
                result += QChar(u'x');
                break;
            }
            char16_t unit = 0;
            for (int i = 0; i < 4 && p < end && hexDigit(*p) >= 0; ++i)
                unit = char16_t(unit * 16 + hexDigit(*p++));
            result += QChar(unit);
            break;
        }
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7': {
            char16_t unit = char16_t(c - '0');
            for (int i = 0; i < 2 && p < end && *p >= '0' && *p <= '7'; ++i)
                unit = char16_t(unit * 8 + (*p++ - '0'));
            result += QChar(unit);
            break;
        }
        default:
            // \\, \", \] and any other character stand for themselves.
            result += QChar(char16_t(uchar(c)));
            break;
        }
    }
    if (p == end)
        return std::nullopt;
    ++p;
    return result;
}

// Reads the hex type number of "str(N):" or "hex(N):" after the opening parenthesis and leaves p
// after the colon.
std::optional<int> typeNumber(const char *&p, const char *end)
{
    quint32 type = 0;
    const char *digits = p;
    while (p < end && hexDigit(*p) >= 0 && p - digits < 8)
        type = type * 16 + quint32(hexDigit(*p++));
    if (p == digits || !startsWith(p, end, "):"))
        return std::nullopt;
    p += 2;
    // A type beyond int is none that is read here: the same as an unknown one.
    return type <= quint32(std::numeric_limits<int>::max()) ? std::optional<int>(int(type))
                                                            : std::nullopt;
}

// Appends the bytes of a "hex:" list ("41,00,42,\") to bytes; false on anything else.
bool appendHexBytes(const char *p, const char *end, QByteArray &bytes)
{
    while (p < end) {
        if (isBlank(*p) || *p == ',' || *p == '\\') {
            ++p;
            continue;
        }
        if (hexDigit(*p) < 0)
            return false;
        int byte = hexDigit(*p++);
        if (p < end && hexDigit(*p) >= 0)
            byte = byte * 16 + hexDigit(*p++);
        bytes += char(byte);
    }
    return true;
}

// Wine writes a REG_SZ value that lacks its terminator (or has an odd length) as hex(1) bytes:
// UTF-16, little endian. A last odd byte is the low half of a code unit.
QString stringFromUtf16Bytes(const QByteArray &bytes)
{
    QString text;
    text.reserve((bytes.size() + 1) / 2);
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        const auto low = uchar(bytes[i]);
        const auto high = i + 1 < bytes.size() ? uchar(bytes[i + 1]) : uchar(0);
        text += QChar(char16_t(low | high << 8));
    }
    return untilNul(text);
}

// The hash of a name below a key. The seed differs from run to run, so that no file can be made
// whose names all fall on one place of the table.
quint32 nameHash(qint32 key, QStringView name)
{
    return quint32(qHashMulti(QHashSeed::globalSeed(), key, name));
}

} // namespace

void WineRegistry::Index::place(Slot slot)
{
    const quint32 mask = quint32(m_slots.size() - 1);
    quint32 i = slot.hash & mask;
    while (m_slots[i].entry >= 0)
        i = (i + 1) & mask;
    m_slots[i] = slot;
}

void WineRegistry::Index::insert(quint32 hash, qint32 entry)
{
    if (qsizetype(m_slots.size()) < 2 * (m_count + 1)) {
        std::vector<Slot> old(std::max<size_t>(64, 2 * m_slots.size()));
        m_slots.swap(old);
        for (const Slot &slot : old) {
            if (slot.entry >= 0)
                place(slot);
        }
    }
    place({ hash, entry });
    ++m_count;
}

void WineRegistry::Index::clear()
{
    m_slots = {};
    m_count = 0;
}

void WineRegistry::clear()
{
    m_names = QString();
    m_texts = QString();
    m_keys.assign(1, Key {}); // the root
    m_values = {};
    m_keyIndex.clear();
    m_valueIndex.clear();
}

bool WineRegistry::load(const QString &fileName)
{
    clear();
    // Opened without waiting (a pipe would block until a writer comes), then checked on the
    // open file itself: a regular file of bounded size, so that neither a pipe nor a device
    // such as /dev/zero is read.
    const int fd
        = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > MaxFileSize) {
        ::close(fd);
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    // The file may have grown since it was checked.
    const QByteArray text = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return false;
    return loadText(text);
}

bool WineRegistry::loadText(const QByteArray &text)
{
    clear();
    if (text.size() > MaxFileSize)
        return false;

    // Wine itself refuses a file without its header line, so the program would see no keys.
    LineReader reader(text);
    Line header;
    if (!reader.next(header))
        return false;
    while (header.end > header.begin && isBlank(header.end[-1]))
        --header.end;
    if (QByteArray::fromRawData(header.begin, header.end - header.begin) != fileHeader)
        return false;

    const char *rest = reader.position();
    if (!parse(QByteArray::fromRawData(rest, text.constData() + text.size() - rest))) {
        clear();
        return false;
    }
    return true;
}

namespace {

// A value line: its name (empty for the default value "@"), its type as Windows numbers it, and
// its text when it is a string that reads as one.
struct ValueLine
{
    QString name;
    int type = RegUnknown;
    std::optional<QString> text;
};

// The value line that starts at p ('"' or '@'); empty when its name or its '=' is missing.
// Binary data runs on over lines that end in a backslash: those are read too.
std::optional<ValueLine> readValueLine(const char *p, const Line &line, LineReader &reader)
{
    ValueLine value;
    if (*p == '@') {
        ++p;
    } else {
        ++p;
        std::optional<QString> name = unescape(p, line.end, '"');
        if (!name)
            return std::nullopt;
        value.name = std::move(*name);
        p = skipBlanks(p, line.end);
    }
    if (p == line.end || *p != '=')
        return std::nullopt;
    p = skipBlanks(p + 1, line.end);

    bool quoted = false;
    if (p < line.end && *p == '"') {
        value.type = RegSz;
        quoted = true;
    } else if (startsWith(p, line.end, "str(")) {
        p += 4;
        value.type = typeNumber(p, line.end).value_or(RegUnknown);
        quoted = value.type != RegUnknown && p < line.end && *p == '"';
    } else if (startsWith(p, line.end, "dword:")) {
        value.type = RegDword;
    } else if (startsWith(p, line.end, "hex:")) {
        p += 4;
        value.type = RegBinary;
    } else if (startsWith(p, line.end, "hex(")) {
        p += 4;
        value.type = typeNumber(p, line.end).value_or(RegUnknown);
    }

    if (quoted) {
        ++p;
        if (const auto decoded = unescape(p, line.end, '"'))
            value.text = untilNul(*decoded);
        return value;
    }
    // A string stored without its terminator comes as hex(1) and is the only kind whose bytes
    // are needed.
    QByteArray bytes;
    bool bytesOk = value.type == RegSz && appendHexBytes(p, line.end, bytes);
    Line current = line;
    while (continues(current)) {
        const char *before = reader.position();
        if (!reader.next(current))
            break;
        if (isBlankLine(current)) {
            reader.rewind(before); // the blank line still ends the key
            break;
        }
        bytesOk = bytesOk && appendHexBytes(current.begin, current.end, bytes);
    }
    if (bytesOk)
        value.text = stringFromUtf16Bytes(bytes);
    return value;
}

} // namespace

// The names of the last section's path and their keys, one per level, the root's child first;
// the names are held as places in its case-folded text.
struct WineRegistry::SectionPath
{
    struct Name
    {
        qsizetype start;
        qsizetype length;
        qint32 key;
    };
    std::vector<Name> names;
    QString folded;
};

bool WineRegistry::parse(const QByteArray &text)
{
    LineReader reader(text);
    // The key whose section is being read; none between a blank line and the next section.
    qint32 current = -1;
    SectionPath previous;
    Line line;
    while (reader.next(line)) {
        const char *p = skipBlanks(line.begin, line.end);
        if (p == line.end) {
            current = -1;
            continue;
        }
        if (*p == '[') {
            // "[Software\\Wine] 1797311591": the key path relative to the root, then a stamp.
            ++p;
            current = -1;
            const std::optional<QString> path = unescape(p, line.end, ']');
            if (path && !enterSection(*path, previous, &current))
                return false;
            continue;
        }
        if (*p != '"' && *p != '@')
            continue; // comments (;;), options (#time=...) and anything unknown
        const std::optional<ValueLine> value = readValueLine(p, line, reader);
        if (value && current >= 0 && !storeValue(current, value->name, value->type, value->text))
            return false;
    }
    return true;
}

bool WineRegistry::enterSection(const QString &path, SectionPath &previous, qint32 *current)
{
    // Every key on the way exists too, whether or not Wine wrote a section for it. Wine writes
    // the keys in order, so a section mostly repeats the path of the one before: the names they
    // share are not looked up again.
    QString folded = path.toCaseFolded();
    qint32 key = 0;
    qsizetype depth = 0;
    bool sharing = true;
    for (const QStringView name : QStringView(folded).tokenize(u'\\', Qt::SkipEmptyParts)) {
        if (++depth > MaxKeyDepth)
            return false;
        const qsizetype start = name.data() - folded.constData();
        if (sharing && depth <= qsizetype(previous.names.size())) {
            SectionPath::Name &same = previous.names[size_t(depth - 1)];
            if (QStringView(previous.folded).sliced(same.start, same.length) == name) {
                same.start = start;
                key = same.key;
                continue;
            }
        }
        sharing = false;
        previous.names.resize(size_t(depth - 1));
        const quint32 hash = nameHash(key, name);
        qint32 found = findKey(key, name, hash);
        if (found < 0) {
            found = qint32(m_keys.size());
            m_keys.push_back({ key, keep(m_names, name) });
            m_keyIndex.insert(hash, found);
            if (entryCount() > MaxEntries)
                return false;
        }
        key = found;
        previous.names.push_back({ start, name.size(), key });
    }
    previous.names.resize(size_t(depth));
    previous.folded = std::move(folded);
    *current = key;
    return true;
}

bool WineRegistry::storeValue(
    qint32 key, const QString &name, int type, const std::optional<QString> &text)
{
    const QString folded = name.toCaseFolded();
    const quint32 hash = nameHash(key, folded);
    const qint32 known = findValue(key, folded, hash);
    // A later line of the same name wins, whatever its type.
    if (type == RegSz && text) {
        if (known >= 0) {
            m_values[size_t(known)].text = keep(m_texts, *text);
            m_values[size_t(known)].isString = true;
            return true;
        }
        m_values.push_back({ key, keep(m_names, folded), keep(m_texts, *text), true });
        m_valueIndex.insert(hash, qint32(m_values.size() - 1));
        return entryCount() <= MaxEntries;
    }
    if (known >= 0)
        m_values[size_t(known)].isString = false;
    return true;
}

WineRegistry::Span WineRegistry::keep(QString &text, QStringView part)
{
    const Span span { qint32(text.size()), qint32(part.size()) };
    text.append(part);
    return span;
}

qint32 WineRegistry::findKey(qint32 parent, QStringView name, quint32 hash) const
{
    return m_keyIndex.find(hash, [&](qint32 entry) {
        const Key &key = m_keys[size_t(entry)];
        return key.parent == parent && nameOf(key.name) == name;
    });
}

qint32 WineRegistry::findValue(qint32 key, QStringView name, quint32 hash) const
{
    return m_valueIndex.find(hash, [&](qint32 entry) {
        const Value &value = m_values[size_t(entry)];
        return value.key == key && nameOf(value.name) == name;
    });
}

qint32 WineRegistry::find(const QStringList &path) const
{
    qint32 key = 0;
    for (const QString &name : path) {
        // One key name per element: Windows key names are never empty and hold no backslash.
        if (name.isEmpty() || name.contains(u'\\'))
            return -1;
        const QString folded = name.toCaseFolded();
        key = findKey(key, folded, nameHash(key, folded));
        if (key < 0)
            return -1;
    }
    return key;
}

bool WineRegistry::keyExists(const QStringList &path) const
{
    return find(path) >= 0;
}

std::optional<QString> WineRegistry::readString(const QStringList &path, const QString &name) const
{
    const qint32 key = find(path);
    if (key < 0)
        return std::nullopt;
    const QString folded = name.toCaseFolded();
    const qint32 found = findValue(key, folded, nameHash(key, folded));
    if (found < 0 || !m_values[size_t(found)].isString)
        return std::nullopt;
    const Span text = m_values[size_t(found)].text;
    return QStringView(m_texts).sliced(text.start, text.length).toString();
}

QString untilNul(QString text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

} // namespace platform
