#include "launchfilerecovery.h"

#include "addonstructure.h"
#include "declaredencoding.h"
#include "launchfilereader.h"
#include "launchformat.h"
#include "markuplimits.h"
#include "xmlnames.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <optional>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Characters and names as XML defines them.

using launchformat::isXmlSpace;

qsizetype firstNonBlank(QStringView text)
{
    qsizetype at = 0;
    while (at < text.size() && isXmlSpace(text[at].unicode()))
        ++at;
    return at;
}

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
        || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The code point at i, and how many UTF-16 units it takes; a lone surrogate comes back as itself.
char32_t codePointAt(QStringView text, qsizetype i, int *units)
{
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size()
        && QChar::isLowSurrogate(text[i + 1].unicode())) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text[i + 1].unicode());
    }
    *units = 1;
    return c;
}

// Length of an attribute name at i, taken as loosely as the XML reader takes it: anything up to
// a blank, '=', '>', '/', '<' or a quote, not starting with a digit, '-' or '.'. Attribute names
// other than the root's Type and version never reach the structure.
qsizetype attributeNameLength(QStringView text, qsizetype i)
{
    static constexpr char16_t ends[] = u"\n\t\r =>/<'\"";
    const auto inName = [&](qsizetype at) { return QStringView(ends).indexOf(text[at]) < 0; };
    if (i >= text.size() || !inName(i))
        return 0;
    const char16_t first = text[i].unicode();
    if (first < 0x20 || (first >= u'0' && first <= u'9') || first == u'-' || first == u'.')
        return 0;
    qsizetype at = i + 1;
    while (at < text.size() && inName(at))
        ++at;
    return at - i;
}

// Length of the entity or character reference at i ("&amp;", "&#228;", "&#x20AC;"); 0 when the
// '&' there starts none that XML knows without a document type declaration.
qsizetype referenceLength(QStringView text, qsizetype i)
{
    qsizetype at = i + 1;
    if (at < text.size() && text[at] == u'#') {
        ++at;
        const bool hex = at < text.size() && text[at] == u'x';
        if (hex)
            ++at;
        const qsizetype digits = at;
        char32_t value = 0;
        for (; at < text.size(); ++at) {
            const char16_t c = text[at].unicode();
            int digit = -1;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            if (digit < 0)
                break;
            value = std::min<char32_t>(value * (hex ? 16 : 10) + char32_t(digit), 0x110000);
        }
        if (at == digits || at >= text.size() || text[at] != u';' || !isXmlChar(value))
            return 0;
        return at + 1 - i;
    }
    const qsizetype name = xmlNameLength(text, at);
    if (name == 0 || at + name >= text.size() || text[at + name] != u';')
        return 0;
    const QStringView entity = text.sliced(at, name);
    if (entity != u"amp" && entity != u"lt" && entity != u"gt" && entity != u"apos"
        && entity != u"quot")
        return 0;
    return name + 2;
}

// Copies character data as markup that the XML reader reads back to the same characters:
// references that XML knows stay as they are; a lone '&' or '<', "]]>" and quotes (in an
// attribute) are escaped; characters XML cannot hold are left out, and so are byte-order marks
// when dropBom is set. Returns the position of the first thing that was not well-formed, or -1.
// Without out, only looks.
qsizetype copyCharacterData(QStringView text, QString *out, bool inAttribute, bool dropBom)
{
    qsizetype damage = -1;
    const auto damaged = [&damage](qsizetype at) {
        if (damage < 0)
            damage = at;
    };
    qsizetype copied = 0; // text before this is in out
    const auto flush = [&](qsizetype upTo) {
        if (out && upTo > copied)
            out->append(text.sliced(copied, upTo - copied));
    };
    for (qsizetype i = 0; i < text.size();) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c < 0xD800 && c != u'&' && c != u'<' && c != u']' && c != u'"') {
            ++i;
            continue;
        }
        if (c == u'&') {
            const qsizetype length = referenceLength(text, i);
            if (length > 0) {
                i += length;
                continue;
            }
            damaged(i);
            flush(i);
            if (out)
                out->append(u"&amp;");
            copied = ++i;
        } else if (c == u'<') {
            damaged(i);
            flush(i);
            if (out)
                out->append(u"&lt;");
            copied = ++i;
        } else if (c == u'"') {
            flush(i);
            if (out)
                out->append(inAttribute ? u"&quot;" : u"\"");
            copied = ++i;
        } else if (c == u']') {
            if (!inAttribute && text.sliced(i).startsWith(u"]]>")) {
                damaged(i);
                flush(i);
                if (out)
                    out->append(u"]]&gt;");
                copied = i += 3;
            } else {
                ++i;
            }
        } else {
            int units = 0;
            const char32_t code = codePointAt(text, i, &units);
            const bool byteOrderMark = code == 0xFEFF && dropBom;
            if (isXmlChar(code) && !byteOrderMark) {
                i += units;
                continue;
            }
            damaged(i);
            flush(i);
            copied = i += units;
        }
    }
    flush(text.size());
    return damage;
}

// ---------------------------------------------------------------------------------------------
// The launch file's vocabulary, compared as the window compares labels.

const QString RootName = launchformat::RootElement.toString();
const QString EntryName = launchformat::Entry.toString();

using launchformat::isVocabulary;
using launchformat::sameLabel;

// ---------------------------------------------------------------------------------------------
// Decoding, as the XML reader decodes: the single-byte encodings the program knows itself, else
// the byte-order mark, the layout of the first '<' and the encoding the declaration names.

struct Decoded
{
    QString text;
    // The reader wants name prefixes declared, except in text it was handed decoded (the
    // single-byte encodings that the program decodes itself).
    bool prefixesChecked = true;
    qsizetype firstError = -1; // where the first byte that the encoding does not define went
};

void decodeUtf8Leniently(const QByteArray &bytes, Decoded &decoded)
{
    QStringDecoder utf8(QStringConverter::Utf8);
    decoded.text = utf8.decode(bytes);
    if (!utf8.hasError())
        return;
    // A byte that does not fit reads as Windows-1252, as Windows shows such a file.
    QString text;
    text.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < size) {
        const unsigned char byte = p[i];
        if (byte < 0x80) {
            text.append(QChar(byte));
            ++i;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
            code = byte & 0x1F;
            least = 0x80;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            code = byte & 0x0F;
            least = 0x800;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            code = byte & 0x07;
            least = 0x10000;
        }
        bool valid = length > 0 && i + length <= size;
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char next = p[i + k];
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        valid = valid && code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (!valid) {
            if (decoded.firstError < 0)
                decoded.firstError = text.size();
            text.append(decodeWindows1252(QByteArrayView(p + i, 1)));
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            text.append(QChar(QChar::highSurrogate(code)));
            text.append(QChar(QChar::lowSurrogate(code)));
        } else {
            text.append(QChar(char16_t(code)));
        }
        i += length;
    }
    decoded.text = text;
}

std::optional<Decoded> decode(const QByteArray &bytes)
{
    Decoded decoded;
    QString error;
    const std::optional<QString> singleByte = decodeDeclaredEncoding(bytes, &error);
    if (singleByte) {
        decoded.prefixesChecked = false;
        if (!singleByte->isNull()) {
            decoded.text = *singleByte;
            return decoded;
        }
        // US-ASCII declared, and a byte above 0x7F: it reads as Windows shows it.
        decoded.text = decodeWindows1252(bytes);
        for (qsizetype i = 0; i < bytes.size() && decoded.firstError < 0; ++i) {
            if (static_cast<unsigned char>(bytes.at(i)) >= 0x80)
                decoded.firstError = i;
        }
        return decoded;
    }
    const QStringConverter::Encoding detected
        = QStringConverter::encodingForData(bytes, u'<').value_or(QStringConverter::Utf8);
    const QByteArray declared = declaredEncoding(bytes);
    if (detected == QStringConverter::Utf8
        && (declared.isEmpty() || declared.compare("utf-8", Qt::CaseInsensitive) == 0
            || declared.compare("utf8", Qt::CaseInsensitive) == 0)) {
        decodeUtf8Leniently(bytes, decoded);
        return decoded;
    }
    QStringDecoder decoder = detected == QStringConverter::Utf8
        ? QStringDecoder(declared.constData())
        : QStringDecoder(detected);
    if (!decoder.isValid())
        return std::nullopt; // an encoding nobody here can read: no guessing
    decoded.text = decoder.decode(bytes);
    if (decoder.hasError())
        decoded.firstError = std::max<qsizetype>(0, decoded.text.indexOf(QChar(0xFFFD)));
    return decoded;
}

// ---------------------------------------------------------------------------------------------
// The markup of a damaged file, piece by piece. Every piece is also told whether XML would have
// accepted it as it stands.

enum class Kind { Text, StartTag, EndTag, Comment, Instruction, Cdata, Declaration, End };

struct Token
{
    Kind kind = Kind::End;
    qsizetype begin = 0;
    qsizetype end = 0;
    QStringView name; // element name or instruction target
    bool selfClosing = false;
    bool malformed = false;
    // A start tag that the end of the file cut off, or whose name the reader refuses: nothing of
    // it counts.
    bool cutOff = false;
    // The start tag's Type and version attributes, as written between their quotes.
    std::optional<QStringView> type;
    std::optional<QStringView> version;
};

// The next occurrence of a text at or after a position, for positions that only grow: each part
// of the file is searched once, whatever the number of questions.
class NextOccurrence
{
public:
    NextOccurrence(QStringView text, QStringView needle)
        : m_text(text)
        , m_needle(needle)
    { }

    qsizetype from(qsizetype position)
    {
        if (m_found >= position || (m_found == -1 && m_searchedFrom <= position))
            return m_found;
        m_searchedFrom = position;
        m_found = m_text.indexOf(m_needle, position);
        return m_found;
    }

private:
    QStringView m_text;
    QStringView m_needle;
    qsizetype m_found = -2;
    qsizetype m_searchedFrom = 0;
};

class Scanner
{
public:
    Scanner(QStringView text, bool prefixesChecked)
        : m_text(text)
        , m_prefixesChecked(prefixesChecked)
    { }

    Token next();

private:
    // Whether the XML reader takes a name beyond ASCII (its tables are older than the XML
    // edition above): asked of the reader itself, once per name.
    // (target: an instruction's, with or without data after it, which the reader checks apart.)
    bool readerTakesName(QStringView name, bool target, bool withData = false);
    bool startsMarkup(qsizetype at) const;
    void scanText(Token &token);
    void scanStartTag(Token &token);
    void scanEndTag(Token &token);
    void scanComment(Token &token);
    void scanInstruction(Token &token);
    void scanCdata(Token &token);
    // Where a construct that never closes ends: after the first '>' on its own line, else at the
    // end of the file (it was cut off there).
    qsizetype unclosedEnd(qsizetype from);
    bool hasBadCharacters(qsizetype from, qsizetype to) const;
    qsizetype skipSpace(qsizetype at) const
    {
        while (at < m_text.size() && isXmlSpace(m_text[at].unicode()))
            ++at;
        return at;
    }

    QStringView m_text;
    bool m_prefixesChecked = true;
    qsizetype m_at = 0;
    QHash<QString, bool> m_namesTaken;
    NextOccurrence m_lineEnd { m_text, u"\n" };
    NextOccurrence m_greater { m_text, u">" };
    NextOccurrence m_doubleDash { m_text, u"--" };
    NextOccurrence m_instructionEnd { m_text, u"?>" };
    NextOccurrence m_cdataEnd { m_text, u"]]>" };
};

bool Scanner::readerTakesName(QStringView name, bool target, bool withData)
{
    bool ascii = true;
    for (const QChar c : name)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return true;
    const QString key = QChar(target ? (withData ? u'!' : u'?') : u'<') + name.toString();
    const auto known = m_namesTaken.constFind(key);
    if (known != m_namesTaken.cend())
        return *known;
    const QString document = !target ? QStringLiteral("<%1/>").arg(name)
        : withData                   ? QStringLiteral("<?%1 x?><a/>").arg(name)
                                     : QStringLiteral("<?%1?><a/>").arg(name);
    QXmlStreamReader reader(document);
    while (!reader.atEnd())
        reader.readNext();
    const bool taken = !reader.hasError();
    m_namesTaken.insert(key, taken);
    return taken;
}

Token Scanner::next()
{
    Token token;
    token.begin = m_at;
    if (m_at >= m_text.size()) {
        token.kind = Kind::End;
        token.end = m_at;
        return token;
    }
    if (!startsMarkup(m_at)) {
        scanText(token);
    } else {
        const QStringView rest = m_text.sliced(m_at);
        if (rest.startsWith(u"<!--"))
            scanComment(token);
        else if (rest.startsWith(u"<![CDATA["))
            scanCdata(token);
        else if (rest.startsWith(u"<!")) {
            // Not a comment or CDATA (a document type declaration never gets here): passed over.
            token.kind = Kind::Comment;
            token.malformed = true;
            const qsizetype greater = m_greater.from(m_at);
            token.end = greater < 0 ? m_text.size() : greater + 1;
        } else if (rest.startsWith(u"<?"))
            scanInstruction(token);
        else if (rest.startsWith(u"</") || rest.startsWith(u"<\\"))
            scanEndTag(token);
        else
            scanStartTag(token);
    }
    m_at = token.end;
    return token;
}

// A '<' that starts an element tag (also a damaged end tag such as "<\Path>" or "</ Path"), a
// comment, CDATA or an instruction. Any other '<' is text that lost its escape.
bool Scanner::startsMarkup(qsizetype at) const
{
    if (at + 1 >= m_text.size() || m_text[at] != u'<')
        return false;
    const char16_t next = m_text[at + 1].unicode();
    if (next == u'!' || next == u'?')
        return true;
    if (next == u'/')
        return xmlNameLength(m_text, skipSpace(at + 2)) > 0;
    if (next == u'\\')
        return xmlNameLength(m_text, at + 2) > 0;
    return xmlNameLength(m_text, at + 1) > 0;
}

void Scanner::scanText(Token &token)
{
    token.kind = Kind::Text;
    qsizetype at = m_at;
    for (;;) {
        const qsizetype open = m_text.indexOf(u'<', at);
        if (open < 0) {
            token.end = m_text.size();
            return;
        }
        if (startsMarkup(open)) {
            token.end = open;
            return;
        }
        at = open + 1;
    }
}

void Scanner::scanStartTag(Token &token)
{
    token.kind = Kind::StartTag;
    const qsizetype size = m_text.size();
    qsizetype at = m_at + 1;
    const qsizetype length = xmlNameLength(m_text, at);
    token.name = m_text.sliced(at, length);
    // A name the reader refuses (a prefix it wants declared, say) would make the whole repaired
    // file unreadable: such a tag is passed over.
    if ((m_prefixesChecked && token.name.contains(u':')) || !readerTakesName(token.name, false)) {
        token.malformed = true;
        token.cutOff = true;
    }
    at += length;
    std::vector<QStringView> names;
    for (;;) {
        const qsizetype spaced = skipSpace(at);
        const bool space = spaced > at;
        at = spaced;
        if (at >= size || m_text[at] == u'<') {
            token.malformed = true; // cut off: the tag ends where the next one begins
            token.cutOff = at >= size;
            token.end = at;
            return;
        }
        const char16_t c = m_text[at].unicode();
        if (c == u'>') {
            token.end = at + 1;
            return;
        }
        if (c == u'/') {
            const qsizetype after = skipSpace(at + 1);
            if (after < size && m_text[after] == u'>') {
                token.malformed = token.malformed || after != at + 1;
                token.selfClosing = true;
                token.end = after + 1;
                return;
            }
            token.malformed = true;
            ++at;
            continue;
        }
        const qsizetype attributeName = attributeNameLength(m_text, at);
        if (attributeName == 0 || !space) {
            token.malformed = true;
            if (attributeName == 0) {
                ++at;
                continue;
            }
        }
        const QStringView name = m_text.sliced(at, attributeName);
        if (m_prefixesChecked && name.contains(u':'))
            token.malformed = true; // the reader wants every prefix declared; files have none
        at = skipSpace(at + attributeName);
        if (at >= size || m_text[at] != u'=') {
            token.malformed = true; // a name without a value
            continue;
        }
        at = skipSpace(at + 1);
        QStringView value;
        if (at < size && (m_text[at] == u'"' || m_text[at] == u'\'')) {
            const char16_t quote = m_text[at].unicode();
            const qsizetype begin = ++at;
            while (at < size && m_text[at] != quote && m_text[at] != u'<')
                ++at;
            value = m_text.sliced(begin, at - begin);
            if (at < size && m_text[at] == quote)
                ++at;
            else
                token.malformed = true; // the quote never closes: the value ends before the '<'
        } else {
            token.malformed = true; // no quotes
            const qsizetype begin = at;
            while (at < size && !isXmlSpace(m_text[at].unicode()) && m_text[at] != u'>'
                && m_text[at] != u'<' && !m_text.sliced(at).startsWith(u"/>"))
                ++at;
            value = m_text.sliced(begin, at - begin);
        }
        if (copyCharacterData(value, nullptr, true, false) >= 0)
            token.malformed = true;
        // Twice the same name is an error; beyond the reader's limit the count alone is.
        if (names.size() >= size_t(MaxAttributesPerElement)) {
            token.malformed = true;
        } else {
            for (const QStringView &earlier : names) {
                if (earlier == name)
                    token.malformed = true;
            }
            names.push_back(name);
        }
        if (name == launchformat::TypeAttribute && !token.type)
            token.type = value;
        else if (name == launchformat::VersionAttribute && !token.version)
            token.version = value;
    }
}

void Scanner::scanEndTag(Token &token)
{
    token.kind = Kind::EndTag;
    const qsizetype size = m_text.size();
    token.malformed = m_text[m_at + 1] == u'\\'; // "<\Path>"
    qsizetype at = skipSpace(m_at + 2);
    if (at != m_at + 2)
        token.malformed = true; // "</ Path>"
    const qsizetype length = xmlNameLength(m_text, at);
    token.name = m_text.sliced(at, length);
    at = skipSpace(at + length);
    if (at < size && m_text[at] == u'>') {
        token.end = at + 1;
        return;
    }
    // "</Path" cut off, or more after the name: the tag ends at its '>' or before the next tag.
    token.malformed = true;
    while (at < size && m_text[at] != u'>' && m_text[at] != u'<')
        ++at;
    token.end = at < size && m_text[at] == u'>' ? at + 1 : at;
}

qsizetype Scanner::unclosedEnd(qsizetype from)
{
    const qsizetype lineEnd = m_lineEnd.from(from);
    const qsizetype greater = m_greater.from(from);
    if (greater >= 0 && (lineEnd < 0 || greater < lineEnd))
        return greater + 1;
    return m_text.size();
}

bool Scanner::hasBadCharacters(qsizetype from, qsizetype to) const
{
    for (qsizetype i = from; i < to;) {
        int units = 0;
        if (!isXmlChar(codePointAt(m_text, i, &units)))
            return true;
        i += units;
    }
    return false;
}

// A comment ends at its first "--", which must be followed by '>'. "--!>" ends one as well (it
// is malformed), and a comment that never ends stops at the first '>' on its line.
void Scanner::scanComment(Token &token)
{
    token.kind = Kind::Comment;
    qsizetype at = m_at + 4;
    for (;;) {
        const qsizetype dashes = m_doubleDash.from(at);
        if (dashes < 0) {
            token.malformed = true;
            token.end = unclosedEnd(m_at + 4);
            break;
        }
        const QStringView after = m_text.sliced(dashes + 2);
        if (after.startsWith(u'>')) {
            token.end = dashes + 3;
            break;
        }
        token.malformed = true;
        if (after.startsWith(u"!>")) {
            token.end = dashes + 4;
            break;
        }
        at = dashes + 1;
    }
    if (!token.malformed && hasBadCharacters(m_at + 4, token.end - 3))
        token.malformed = true;
}

// The inside of an XML declaration: version="1.0", then optionally an encoding name and
// standalone="yes" or "no", in this order, each after a blank.
bool isDeclaration(QStringView content)
{
    qsizetype at = 0;
    const auto pseudoAttribute = [&](QStringView name, QStringView *value) {
        qsizetype i = at;
        if (i >= content.size() || !isXmlSpace(content[i].unicode()))
            return false;
        while (i < content.size() && isXmlSpace(content[i].unicode()))
            ++i;
        if (!content.sliced(i).startsWith(name))
            return false;
        i += name.size();
        while (i < content.size() && isXmlSpace(content[i].unicode()))
            ++i;
        if (i >= content.size() || content[i] != u'=')
            return false;
        ++i;
        while (i < content.size() && isXmlSpace(content[i].unicode()))
            ++i;
        if (i >= content.size() || (content[i] != u'"' && content[i] != u'\''))
            return false;
        const qsizetype close = content.indexOf(content[i], i + 1);
        if (close < 0)
            return false;
        *value = content.sliced(i + 1, close - i - 1);
        at = close + 1;
        return true;
    };
    QStringView value;
    if (!pseudoAttribute(u"version", &value) || value != u"1.0")
        return false;
    if (pseudoAttribute(u"encoding", &value)) {
        if (value.isEmpty() || !QChar::isLetter(value[0].unicode()) || value[0].unicode() > 0x7F)
            return false;
        for (const QChar c : value) {
            const char16_t u = c.unicode();
            if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
                    || u == u'.' || u == u'_' || u == u'-'))
                return false;
        }
    }
    if (pseudoAttribute(u"standalone", &value) && value != u"yes" && value != u"no")
        return false;
    return isXmlSpace(content.sliced(at));
}

// "<?target data?>"; a target spelled "xml" is a declaration, which may only start the file.
void Scanner::scanInstruction(Token &token)
{
    token.kind = Kind::Instruction;
    const qsizetype at = m_at + 2;
    const qsizetype length = xmlNameLength(m_text, at);
    token.name = m_text.sliced(at, length);
    const qsizetype close = m_instructionEnd.from(at);
    if (close < 0) {
        token.malformed = true;
        token.end = unclosedEnd(at);
        return;
    }
    token.end = close + 2;
    const qsizetype afterName = at + length;
    if (length == 0 || (afterName < close && !isXmlSpace(m_text[afterName].unicode()))
        || hasBadCharacters(at, close)
        || !readerTakesName(token.name, true,
            !isXmlSpace(m_text.sliced(afterName, std::max<qsizetype>(0, close - afterName)))))
        token.malformed = true;
    if (token.name.compare(u"xml", Qt::CaseInsensitive) == 0) {
        token.kind = Kind::Declaration;
        if (m_at != 0 || token.name != u"xml"
            || !isDeclaration(m_text.sliced(afterName, close - afterName)))
            token.malformed = true;
    }
}

void Scanner::scanCdata(Token &token)
{
    token.kind = Kind::Cdata;
    const qsizetype at = m_at + 9;
    const qsizetype close = m_cdataEnd.from(at);
    if (close < 0) {
        token.malformed = true;
        token.end = unclosedEnd(at);
        return;
    }
    token.end = close + 3;
    token.malformed = hasBadCharacters(at, close);
}

// ---------------------------------------------------------------------------------------------
// First pass: which start tag each end tag closes, and whether XML would accept the file at all.
// An end tag closes the innermost open element of its name (of its name in other letter case
// when there is none); the elements above it were never closed.

enum class Closing : unsigned char {
    OpenAtEnd, // still open where the file ends: cut off by the end, or its end tag is missing
    Closed, // an end tag closes it (or it closes itself)
    PassedOver, // an end tag of an element around it came first: its own end tag is missing
};

struct Pairing
{
    // Per start tag, in file order.
    std::vector<Closing> closed;
    // Per end tag, in file order: the number of the start tag it closes, or -1.
    std::vector<qsizetype> closes;
    qsizetype firstDamage = -1;
    bool anyRootTag = false; // a "SimBase.Document" start tag anywhere

    void damage(qsizetype at)
    {
        if (firstDamage < 0 || at < firstDamage)
            firstDamage = at;
    }
};

qsizetype lastNonSpace(QStringView text)
{
    qsizetype at = text.size();
    while (at > 0 && isXmlSpace(text[at - 1].unicode()))
        --at;
    return std::max<qsizetype>(0, at - 1);
}

Pairing pairTags(QStringView text, bool prefixesChecked)
{
    struct Open
    {
        QStringView name;
        qsizetype number;
        qsizetype begin;
    };
    Pairing pairing;
    std::vector<Open> open;
    // The places in open of the entries and document elements still open, innermost last: their
    // end tags close them however deep the elements left open inside them lie.
    std::vector<size_t> openEntries;
    std::vector<size_t> openRoots;
    const auto popOpen = [&] {
        open.pop_back();
        for (std::vector<size_t> *places : { &openEntries, &openRoots }) {
            if (!places->empty() && places->back() >= open.size())
                places->pop_back();
        }
    };
    int topLevelElements = 0;
    Scanner scanner(text, prefixesChecked);
    for (Token token = scanner.next(); token.kind != Kind::End; token = scanner.next()) {
        if (token.malformed)
            pairing.damage(token.begin);
        switch (token.kind) {
        case Kind::Text: {
            const QStringView run = text.sliced(token.begin, token.end - token.begin);
            const qsizetype bad = copyCharacterData(run, nullptr, false, false);
            if (bad >= 0)
                pairing.damage(token.begin + bad);
            if (open.empty() && !isXmlSpace(run))
                pairing.damage(token.begin + firstNonBlank(run));
            break;
        }
        case Kind::StartTag: {
            if (token.cutOff)
                break;
            if (sameLabel(token.name, RootName))
                pairing.anyRootTag = true;
            if (open.empty() && topLevelElements++ > 0)
                pairing.damage(token.begin); // a second document element, or content after one
            const qsizetype number = qsizetype(pairing.closed.size());
            pairing.closed.push_back(token.selfClosing ? Closing::Closed : Closing::OpenAtEnd);
            if (!token.selfClosing) {
                if (sameLabel(token.name, EntryName))
                    openEntries.push_back(open.size());
                else if (sameLabel(token.name, RootName))
                    openRoots.push_back(open.size());
                open.push_back({ token.name, number, token.begin });
            }
            break;
        }
        case Kind::EndTag: {
            // Entries whose end tags are all missing pile up here; an end tag is looked for no
            // deeper than the reader nests, so that each costs a bounded search.
            qsizetype match = -1;
            const qsizetype deepest
                = std::max<qsizetype>(0, qsizetype(open.size()) - MaxLaunchFileDepth);
            for (qsizetype i = qsizetype(open.size()) - 1; i >= deepest && match < 0; --i) {
                if (open[size_t(i)].name == token.name)
                    match = i;
            }
            for (qsizetype i = qsizetype(open.size()) - 1; i >= deepest && match < 0; --i) {
                if (open[size_t(i)].name.compare(token.name, Qt::CaseInsensitive) == 0) {
                    match = i;
                    pairing.damage(token.begin);
                }
            }
            // An entry's or the document element's end tag closes the innermost one open, below
            // any number of elements left open in it: those cost only the entry they are in.
            if (match < 0) {
                const std::vector<size_t> *places = sameLabel(token.name, EntryName) ? &openEntries
                    : sameLabel(token.name, RootName)                                ? &openRoots
                                                                                     : nullptr;
                if (places && !places->empty()) {
                    match = qsizetype(places->back());
                    if (open[places->back()].name != token.name)
                        pairing.damage(token.begin);
                }
            }
            if (match < 0) {
                pairing.damage(token.begin);
                pairing.closes.push_back(-1);
                break;
            }
            while (qsizetype(open.size()) - 1 > match) {
                pairing.damage(open.back().begin);
                pairing.closed[size_t(open.back().number)] = Closing::PassedOver;
                popOpen();
            }
            pairing.closed[size_t(open.back().number)] = Closing::Closed;
            pairing.closes.push_back(open.back().number);
            popOpen();
            break;
        }
        case Kind::Cdata:
            if (open.empty())
                pairing.damage(token.begin);
            break;
        case Kind::Declaration:
        case Kind::Comment:
        case Kind::Instruction:
        case Kind::End:
            break;
        }
    }
    if (!open.empty())
        pairing.damage(lastNonSpace(text));
    return pairing;
}

// ---------------------------------------------------------------------------------------------
// Second pass: writes the repaired document, which the XML reader then reads. A file without
// damage is written so that it reads to exactly the nodes it reads to as it stands.

class Repair
{
public:
    Repair(QStringView text, bool prefixesChecked, const Pairing &pairing)
        : m_text(text)
        , m_prefixesChecked(prefixesChecked)
        , m_pairing(pairing)
        , m_damaged(pairing.firstDamage >= 0)
        , m_firstDamage(pairing.firstDamage)
    { }

    void run();
    QString document() const;

    bool rootFound = false;
    QString rootName;
    bool foundElement = false;
    bool foundVocabulary = false;
    // The repaired document would hold more nodes than the reader takes: the repair stopped.
    bool tooManyNodes = false;
    qsizetype firstDamage() const { return m_firstDamage; }

private:
    enum class Region { Header, LaterHeader, Entries };
    enum class Ending { EndTag, NextTag, EndOfFile };

    struct Open
    {
        QString name;
        qsizetype number = 0; // of its start tag
        qsizetype begin = 0; // of its start tag in the text
        qsizetype outStart = 0; // of its start tag in the output
        bool closed = false; // an end tag closes it
        bool entry = false;
        // Its end tag is missing, and it holds a value: it ends where the next element begins.
        // (An unknown element still open where the file ends may be a container cut off there.)
        bool leaf = false;
        bool dropped = false;
        bool hasChild = false; // a child element started in it
        int keptChildren = 0;
        QString pending; // character data since the last child, not yet written
        qsizetype pendingBegin = -1; // where its first non-blank character stands
    };

    void damage(qsizetype at)
    {
        if (m_firstDamage < 0 || at < m_firstDamage)
            m_firstDamage = at;
    }
    void startTag(const Token &token, qsizetype number);
    void topLevelElement(const Token &token, qsizetype number);
    void endTag(const Token &token, qsizetype closes);
    void text(const Token &token);
    void other(const Token &token);
    void rootStart(const Token &token);
    void rootEnd();
    void openElement(const Token &token, qsizetype number, bool dropped);
    void close(Ending ending);
    void flushPending(Open &element, bool trim);
    void openGroup(qsizetype begin);
    void closeGroup();
    QString &out() { return m_out; }

    QStringView m_text;
    const bool m_prefixesChecked;
    const Pairing &m_pairing;
    const bool m_damaged;
    qsizetype m_firstDamage;
    QString m_out;
    std::vector<Open> m_open;
    QString m_rootTag;
    bool m_insideRoot = false;
    bool m_topLevelSeen = false;
    bool m_entrySeen = false;
    Region m_region = Region::Header;
    QSet<QString> m_headerNames; // of the first header, lower case
    QSet<QString> m_regionNames; // of the header being read, lower case
    // Children that stand without their entry's start tag, gathered into a new entry.
    bool m_groupOpen = false;
    bool m_groupHasChild = false;
    qsizetype m_groupStart = 0;
    QSet<QString> m_groupNames;
    // Elements, comments, CDATA sections and instructions written so far (text between them
    // not counted): never more than the reader's limit.
    qsizetype m_nodes = 0;
};

void Repair::run()
{
    Scanner scanner(m_text, m_prefixesChecked);
    qsizetype startNumber = 0;
    qsizetype endNumber = 0;
    for (Token token = scanner.next(); token.kind != Kind::End; token = scanner.next()) {
        switch (token.kind) {
        case Kind::StartTag:
            if (!token.cutOff)
                startTag(token, startNumber++);
            break;
        case Kind::EndTag:
            endTag(token, m_pairing.closes[size_t(endNumber++)]);
            break;
        case Kind::Text:
            text(token);
            break;
        default:
            other(token);
            break;
        }
        if (m_nodes > MaxLaunchFileElements) {
            tooManyNodes = true;
            return;
        }
    }
    while (!m_open.empty())
        close(Ending::EndOfFile);
    closeGroup();
}

QString Repair::document() const
{
    const QString name = rootFound ? rootName : RootName;
    const QString start = rootFound ? m_rootTag : u'<' + RootName + u'>';
    return start + m_out + QStringLiteral("</") + name + u'>';
}

void Repair::startTag(const Token &token, qsizetype number)
{
    // An element whose end tag is missing ends where the next element begins; an entry whose
    // end tag is missing, where the next entry or document element begins.
    const bool entryOrRoot = sameLabel(token.name, EntryName) || sameLabel(token.name, RootName);
    while (!m_open.empty() && !m_open.back().closed
        && (m_open.back().leaf || (m_open.back().entry && entryOrRoot)))
        close(Ending::NextTag);
    if (m_open.empty()) {
        topLevelElement(token, number);
        return;
    }
    Open &parent = m_open.back();
    // Text between elements: layout in a sound file, debris in a damaged one.
    if (m_damaged && !isXmlSpace(parent.pending))
        damage(parent.pendingBegin);
    if (!m_damaged)
        out() += parent.pending;
    parent.pending.clear();
    parent.pendingBegin = -1;
    parent.hasChild = true;
    openElement(token, number, parent.dropped);
}

void Repair::topLevelElement(const Token &token, qsizetype number)
{
    const QString name = token.name.toString();
    const bool firstTopLevel = !m_topLevelSeen && !rootFound;
    bool isRoot = false;
    if (!m_damaged)
        isRoot = firstTopLevel;
    else if (sameLabel(token.name, RootName) || (rootFound && name == rootName))
        isRoot = true;
    else if (firstTopLevel && !m_pairing.anyRootTag && !isVocabulary(token.name))
        isRoot = true; // a document element by another name
    if (isRoot) {
        rootStart(token);
        if (token.selfClosing)
            rootEnd();
        return;
    }

    if (m_damaged && firstTopLevel)
        damage(token.begin); // the document element's start tag is missing
    m_topLevelSeen = true;
    if (!m_damaged) {
        openElement(token, number, false);
        return;
    }

    const QString lower = launchformat::labelKey(name);
    bool dropped = false;
    if (sameLabel(token.name, EntryName)) {
        closeGroup();
        m_region = Region::Entries;
        m_entrySeen = true;
    } else if (m_region != Region::Entries) {
        // The header ends where an entry's child stands: a name only entries have, a setting of
        // entries that the header already holds, or "Disabled" after "Launch.ManualLoad" (the
        // simulator writes the header in this order). Another name the header already holds is
        // debris, passed over.
        const bool entryChild = launchformat::isEntryOnlySetting(lower)
            || (launchformat::isEntrySetting(lower) && m_regionNames.contains(lower))
            || (sameLabel(lower, launchformat::Disabled)
                && m_regionNames.contains(launchformat::labelKey(launchformat::HeaderManualLoad)));
        if (entryChild) {
            m_region = Region::Entries;
            openGroup(token.begin);
            m_groupNames.insert(lower);
        } else if (m_regionNames.contains(lower)) {
            dropped = true;
            damage(token.begin);
        } else if (m_region == Region::LaterHeader && m_headerNames.contains(lower)) {
            dropped = true; // the header of a second document element repeats the first one's
            damage(token.begin);
            m_regionNames.insert(lower);
        } else {
            m_regionNames.insert(lower);
            if (m_region == Region::Header)
                m_headerNames.insert(lower);
        }
    } else if (!launchformat::isEntrySetting(lower)) {
        // Outside every entry, only an entry's own setting makes one; anything else is debris.
        dropped = true;
        damage(token.begin);
    } else {
        if (m_groupOpen && m_groupNames.contains(lower))
            closeGroup(); // the same child again: the next entry begins
        if (!m_groupOpen)
            openGroup(token.begin);
        m_groupNames.insert(lower);
    }
    openElement(token, number, dropped);
}

void Repair::rootStart(const Token &token)
{
    closeGroup();
    if (!rootFound) {
        rootFound = true;
        rootName = token.name.toString();
        m_rootTag = u'<' + rootName;
        // Only Type and version are read from the document element.
        if (token.type) {
            m_rootTag += QStringLiteral(" Type=\"");
            copyCharacterData(*token.type, &m_rootTag, true, m_damaged);
            m_rootTag += u'"';
        }
        if (token.version) {
            m_rootTag += QStringLiteral(" version=\"");
            copyCharacterData(*token.version, &m_rootTag, true, m_damaged);
            m_rootTag += u'"';
        }
        m_rootTag += u'>';
        m_region = Region::Header;
        m_regionNames.clear();
    } else {
        m_region = Region::LaterHeader;
        m_regionNames.clear();
    }
    if (sameLabel(token.name, RootName))
        foundVocabulary = true;
    foundElement = true;
    m_topLevelSeen = true;
    m_insideRoot = true;
}

void Repair::rootEnd()
{
    closeGroup();
    m_insideRoot = false;
    if (m_entrySeen)
        m_region = Region::Entries;
}

void Repair::openElement(const Token &token, qsizetype number, bool dropped)
{
    Open element;
    element.name = token.name.toString();
    element.number = number;
    element.begin = token.begin;
    element.outStart = m_out.size();
    const Closing closing = m_pairing.closed[size_t(number)];
    element.closed = token.selfClosing || closing == Closing::Closed;
    element.entry = sameLabel(token.name, EntryName);
    element.leaf = !element.closed && !element.entry
        && (closing == Closing::PassedOver || isVocabulary(token.name));
    element.dropped = dropped;
    if (!dropped)
        ++m_nodes;
    foundElement = true;
    if (isVocabulary(token.name))
        foundVocabulary = true;
    m_out += u'<';
    m_out += element.name;
    m_out += u'>';
    m_open.push_back(std::move(element));
    if (token.selfClosing)
        close(Ending::EndTag);
}

void Repair::flushPending(Open &element, bool trim)
{
    QStringView pending = element.pending;
    if (trim) {
        while (!pending.isEmpty() && isXmlSpace(pending.back().unicode()))
            pending.chop(1);
    }
    m_out += pending;
    element.pending.clear();
}

void Repair::close(Ending ending)
{
    Open &element = m_open.back();
    bool keep = true;
    if (ending == Ending::NextTag)
        damage(element.begin);
    if (ending == Ending::EndOfFile && !element.closed) {
        // Cut off by the end of the file: a value may be incomplete; an entry (or another
        // container) keeps the children that are complete.
        keep = !element.leaf && element.keptChildren > 0;
    }
    if (m_damaged && element.hasChild) {
        if (!isXmlSpace(element.pending))
            damage(element.pendingBegin);
        element.pending.clear();
    }
    flushPending(element, ending == Ending::NextTag && !element.hasChild);
    m_out += QStringLiteral("</") + element.name + u'>';
    if (!keep || element.dropped)
        m_out.truncate(element.outStart);
    const bool kept = keep && !element.dropped;
    m_open.pop_back();
    if (!kept)
        return;
    if (!m_open.empty())
        ++m_open.back().keptChildren;
    else if (m_groupOpen)
        m_groupHasChild = true;
}

void Repair::endTag(const Token &token, qsizetype closes)
{
    if (closes < 0) {
        // An end tag that closes nothing ends an element whose end tag is missing; a stray
        // "</Launch.Addon>" ends the entry whose start tag is missing.
        if (!m_damaged)
            return;
        while (!m_open.empty() && !m_open.back().closed && !m_open.back().entry)
            close(Ending::NextTag);
        if (m_open.empty() && sameLabel(token.name, EntryName))
            closeGroup();
        return;
    }
    qsizetype at = qsizetype(m_open.size()) - 1;
    while (at >= 0 && m_open[size_t(at)].number != closes)
        --at;
    if (at < 0) {
        // The document element's end tag (or one whose element was already passed over).
        while (!m_open.empty())
            close(Ending::NextTag);
        if (m_insideRoot)
            rootEnd();
        return;
    }
    while (qsizetype(m_open.size()) - 1 > at)
        close(Ending::NextTag);
    close(Ending::EndTag);
}

void Repair::text(const Token &token)
{
    const QStringView run = m_text.sliced(token.begin, token.end - token.begin);
    if (m_open.empty()) {
        // Directly in the document element: a text node in a sound file; elsewhere, and in a
        // damaged file, debris.
        if (m_damaged || !m_insideRoot) {
            if (!isXmlSpace(run) && m_insideRoot)
                damage(token.begin + firstNonBlank(run));
            return;
        }
        copyCharacterData(run, &m_out, false, false);
        return;
    }
    Open &element = m_open.back();
    if (element.pendingBegin < 0 && !isXmlSpace(run))
        element.pendingBegin = token.begin + firstNonBlank(run);
    const qsizetype bad = copyCharacterData(run, &element.pending, false, m_damaged);
    if (m_damaged && bad >= 0)
        damage(token.begin + bad);
}

void Repair::other(const Token &token)
{
    // Malformed pieces and declarations are passed over; the others are copied as they stand.
    if (token.malformed || token.kind == Kind::Declaration)
        return;
    if (m_open.empty()) {
        // Outside the document element the reader keeps nothing of them.
        if (!m_insideRoot)
            return;
        // A comment between children that lost their entry's start tag stays in that entry.
        if (m_groupOpen && token.kind != Kind::Comment)
            closeGroup();
        m_out += m_text.sliced(token.begin, token.end - token.begin);
        ++m_nodes;
        return;
    }
    Open &element = m_open.back();
    if (!element.dropped)
        ++m_nodes;
    if (m_damaged && element.hasChild) {
        if (!isXmlSpace(element.pending))
            damage(element.pendingBegin);
        element.pending.clear();
    }
    flushPending(element, false);
    element.pendingBegin = -1;
    m_out += m_text.sliced(token.begin, token.end - token.begin);
}

void Repair::openGroup(qsizetype begin)
{
    damage(begin); // the entry's start tag is missing
    m_groupOpen = true;
    m_groupHasChild = false;
    m_groupStart = m_out.size();
    m_groupNames.clear();
    m_out += u'<' + EntryName + u'>';
    ++m_nodes;
    foundVocabulary = true;
}

void Repair::closeGroup()
{
    if (!m_groupOpen)
        return;
    if (m_groupHasChild)
        m_out += QStringLiteral("</") + EntryName + u'>';
    else
        m_out.truncate(m_groupStart);
    m_groupOpen = false;
    m_groupNames.clear();
}

int lineOf(QStringView text, qsizetype position)
{
    int line = 1;
    const qsizetype end = std::min(position, text.size());
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n' || (c == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
            ++line;
    }
    return line;
}

} // namespace

bool recoverTreeFromXml(const QByteArray &bytes, AddonStructure &structure, Recovery *recovery)
{
    const std::optional<Decoded> decoded = decode(bytes);
    if (!decoded)
        return false;
    const QStringView text = decoded->text;
    // What the reader refuses for its limits stays refused.
    if (!withinMarkupLimits(text, nullptr))
        return false;

    Pairing pairing = pairTags(text, decoded->prefixesChecked);
    if (decoded->firstError >= 0)
        pairing.damage(decoded->firstError);

    Repair repair(text, decoded->prefixesChecked, pairing);
    repair.run();
    if (repair.tooManyNodes) {
        if (recovery)
            recovery->tooManyNodes = true;
        return false;
    }
    const bool damaged = repair.firstDamage() >= 0;
    // Bytes that are not a launch file at all (a binary file, say) give nothing back.
    if (!repair.foundElement || (damaged && !repair.foundVocabulary))
        return false;

    // The XML reader makes the nodes, as in a normal read.
    QString rootName;
    if (!loadTreeFromXml(repair.document().toUtf8(), structure, &rootName))
        return false;

    // Entries that name an add-on: an entry with neither Name nor Path brings nothing back.
    int entries = 0;
    for (int row = 0; row < structure.rowCount(); ++row) {
        const QModelIndex entry = structure.index(row, 0);
        if (sameLabel(structure.label(entry), EntryName)
            && (structure.childByLabel(entry, launchformat::Name).isValid()
                || structure.childByLabel(entry, launchformat::Path).isValid()))
            ++entries;
    }
    if (recovery) {
        recovery->rootFound = repair.rootFound;
        recovery->rootName = repair.rootFound ? rootName : QString();
        recovery->entries = entries;
        recovery->damagedLine = damaged ? lineOf(text, repair.firstDamage()) : 0;
    }
    return true;
}
