#include "markupscanner.h"

#include "markuplimits.h"
#include "xmlnames.h"

#include <algorithm>
#include <array>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace markup {

using launchformat::isXmlSpace;

namespace {

// Characters below 0x80 that character data keeps as they are without a second look: all but
// the controls other than white space, '&', '<', ']' and '"'.
constexpr std::array<bool, 0x80> PlainAscii = [] {
    std::array<bool, 0x80> plain {};
    for (char16_t c = 0; c < 0x80; ++c)
        plain[c] = (c >= 0x20 && c != u'&' && c != u'<' && c != u']' && c != u'"')
            || launchformat::isXmlSpace(c);
    return plain;
}();

bool isPlainCharacter(char16_t c)
{
    return c < 0x80 ? PlainAscii[c] : c < 0xD800;
}

// Where the run of such characters from position from on ends. Eight characters at a time where
// the processor has the instructions for it: most character data is such a run.
qsizetype endOfPlainRun(const char16_t *text, qsizetype from, qsizetype size)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const auto all = [](char16_t c) { return _mm_set1_epi16(short(c)); };
    // c - 0x20 < 0xD800 - 0x20 without sign, as a signed comparison of the values moved by 0x8000.
    const __m128i low = all(0x20);
    const __m128i bias = all(0x8000);
    const __m128i limit = all((0xD800 - 0x20) ^ 0x8000);
    for (; i + 8 <= size; i += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
        __m128i plain = _mm_cmplt_epi16(_mm_xor_si128(_mm_sub_epi16(c, low), bias), limit);
        for (const char16_t special : { u'&', u'<', u']', u'"' })
            plain = _mm_andnot_si128(_mm_cmpeq_epi16(c, all(special)), plain);
        for (const char16_t space : { u'\t', u'\n', u'\r' })
            plain = _mm_or_si128(plain, _mm_cmpeq_epi16(c, all(space)));
        const unsigned mask = unsigned(_mm_movemask_epi8(plain));
        if (mask != 0xFFFF)
            return i + qsizetype(__builtin_ctz(~mask)) / 2;
    }
#endif
    while (i < size && isPlainCharacter(text[i]))
        ++i;
    return i;
}

bool hasColon(QStringView name)
{
    return std::find(name.begin(), name.end(), u':') != name.end();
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

} // namespace

qsizetype firstNonBlank(QStringView text)
{
    qsizetype at = 0;
    while (at < text.size() && isXmlSpace(text[at].unicode()))
        ++at;
    return at;
}

qsizetype copyCharacterData(
    QStringView text, QString *out, bool inAttribute, bool dropBom, bool *asWritten)
{
    qsizetype damage = -1;
    bool changed = false; // besides damage
    const auto damaged = [&damage](qsizetype at) {
        if (damage < 0)
            damage = at;
    };
    qsizetype copied = 0; // text before this is in out
    const auto flush = [&](qsizetype upTo) {
        if (out && upTo > copied)
            out->append(text.sliced(copied, upTo - copied));
    };
    const char16_t *characters = text.utf16();
    for (qsizetype i = 0; i < text.size();) {
        const char16_t c = characters[i];
        if (isPlainCharacter(c)) {
            i = endOfPlainRun(characters, i + 1, text.size());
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
            changed = changed || inAttribute;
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
            changed = changed || code == 0xFEFF;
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
    if (asWritten)
        *asWritten = damage < 0 && !changed;
    return damage;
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
        // Markup is told by its second character.
        switch (m_text[m_at + 1].unicode()) {
        case u'!': {
            const QStringView rest = m_text.sliced(m_at);
            if (rest.startsWith(u"<!--")) {
                scanComment(token);
            } else if (rest.startsWith(u"<![CDATA[")) {
                scanCdata(token);
            } else {
                // Not a comment or CDATA (a document type declaration never gets here): passed
                // over.
                token.kind = Kind::Comment;
                token.malformed = true;
                const qsizetype greater = m_greater.from(m_at);
                token.end = greater < 0 ? m_text.size() : greater + 1;
            }
            break;
        }
        case u'?':
            scanInstruction(token);
            break;
        case u'/':
        case u'\\':
            scanEndTag(token);
            break;
        default:
            scanStartTag(token);
            break;
        }
    }
    m_at = token.end;
    return token;
}

Token Scanner::startTagAt(qsizetype at)
{
    m_at = at;
    Token token;
    token.begin = at;
    scanStartTag(token);
    m_at = token.end;
    return token;
}

// A '<' that starts an element tag (also a damaged end tag such as "<\Path>" or "</ Path"), a
// comment, CDATA or an instruction. Any other '<' is text that lost its escape.
qsizetype Scanner::nameLength(qsizetype at) const
{
    if (at != m_nameAt) {
        m_nameAt = at;
        m_nameLength = xmlNameLength(m_text, at);
    }
    return m_nameLength;
}

bool Scanner::startsMarkup(qsizetype at) const
{
    if (at + 1 >= m_text.size() || m_text[at] != u'<')
        return false;
    const char16_t next = m_text[at + 1].unicode();
    if (next == u'!' || next == u'?')
        return true;
    if (next == u'/')
        return nameLength(skipSpace(at + 2)) > 0;
    if (next == u'\\')
        return nameLength(at + 2) > 0;
    return nameLength(at + 1) > 0;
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
    const qsizetype length = nameLength(at);
    token.name = m_text.sliced(at, length);
    // A name the reader refuses would make the whole repaired file unreadable: such a tag is
    // passed over. The name's characters are the reader's own (xmlNameLength()); what is left is
    // its prefix, which the reader of the repaired file wants declared, as it wants it in what it
    // decodes itself. Only "xml" is declared without a declaration.
    if (hasColon(token.name) && (m_prefixesChecked || !token.name.startsWith(u"xml:"))) {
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
    const qsizetype length = nameLength(at);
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
        || token.name.contains(u':')) // the reader takes no target with a colon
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

} // namespace markup
