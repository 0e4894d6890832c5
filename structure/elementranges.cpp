/*
 * Finds the byte offsets of the top three levels of elements in one pass over the raw bytes,
 * without decoding them. The encoding is detected first and fixes the size and byte order of a
 * code unit; a scanner built for that combination then jumps from one '<' to the next. It keeps a
 * stack of open elements, fills in an element's record at its start tag and completes it at its
 * end tag. Records refer to one another by index, not by pointer, so the vector may grow and the
 * result may be copied. Anything unbalanced or cut off gives no ranges at all instead of partial
 * ones.
 */
#include "elementranges.h"

#include "launchformat.h"

#include <QStringConverter>

#include <cstring>
#include <limits>

namespace {

// Reads one code unit; the caller must have checked that Width bytes are there. The cast to
// unsigned char keeps a byte such as 0xE9 from being sign-extended. In UTF-16, '<' is 00 3C in
// big-endian order and 3C 00 in little-endian order, and both give 0x3C.
template <int Width, bool BigEndian> char32_t unit(const char *data, qsizetype offset)
{
    const auto byte
        = [data, offset](int i) { return char32_t(static_cast<unsigned char>(data[offset + i])); };
    if constexpr (Width == 1) {
        return byte(0);
    } else if constexpr (Width == 2) {
        return BigEndian ? (byte(0) << 8 | byte(1)) : (byte(1) << 8 | byte(0));
    } else {
        return BigEndian ? (byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3))
                         : (byte(3) << 24 | byte(2) << 16 | byte(1) << 8 | byte(0));
    }
}

// The range is tested before the value is narrowed: 0x10020 cut to 16 bits would be 0x20 and pass
// for a blank.
bool isBlank(char32_t c)
{
    return c < 0x80 && launchformat::isXmlSpace(char16_t(c));
}

// The scan of a document the reader has read: well-formed, so that every '<' outside a comment,
// a processing instruction, a CDATA section or an attribute value starts markup, and every
// attribute value is quoted.
template <int Width, bool BigEndian> class Scanner
{
public:
    // The size leaves out a last code unit that is cut short: 101 bytes with a mark of 2 in UTF-16
    // leave 99, one too many, so the scan ends at 100. The byte-order mark must therefore be set
    // before the scanner is made, and both arguments must outlive it.
    Scanner(const QByteArray &bytes, ElementRanges &ranges)
        : m_data(bytes.constData())
        , m_size(bytes.size() - (bytes.size() - ranges.byteOrderMark) % Width)
        , m_ranges(ranges)
    { }

    bool scan(qsizetype from);

private:
    // Beyond the end this gives 0, which equals no character of the markup, so looking ahead needs
    // no length check of its own.
    char32_t at(qsizetype offset) const
    {
        return offset + Width <= m_size ? unit<Width, BigEndian>(m_data, offset) : 0;
    }
    bool startsWith(qsizetype offset, const char *ascii) const
    {
        for (; *ascii; ++ascii, offset += Width) {
            if (at(offset) != char32_t(static_cast<unsigned char>(*ascii)))
                return false;
        }
        return true;
    }
    // The offset behind the first ASCII text at or after offset; -1 when there is none.
    qsizetype behind(qsizetype offset, const char *ascii) const
    {
        const qsizetype length = qsizetype(std::strlen(ascii)) * Width;
        for (; offset + length <= m_size; offset += Width) {
            if (at(offset) == char32_t(static_cast<unsigned char>(*ascii))
                && startsWith(offset, ascii))
                return offset + length;
        }
        return -1;
    }
    // The first code unit c at or after offset; -1 when there is none.
    qsizetype find(qsizetype offset, char c) const
    {
        // The offset must not lie beyond m_size, as the difference is turned into an unsigned
        // size.
        if constexpr (Width == 1) {
            const void *found = std::memchr(m_data + offset, c, size_t(m_size - offset));
            return found ? static_cast<const char *>(found) - m_data : -1;
        } else {
            // Wider units are compared whole, one at a time: a search for the byte 0x3C would also
            // hit half of another character, such as U+3C00.
            for (; offset < m_size; offset += Width) {
                if (at(offset) == char32_t(c))
                    return offset;
            }
            return -1;
        }
    }
    qsizetype nextMarkup(qsizetype offset) const { return find(offset, '<'); }
    // Something other than text inside the innermost open element.
    void markupInside()
    {
        // Only the direct parent is marked, not the elements around it; they were marked when the
        // parent's own start tag was met.
        if (!m_open.empty() && m_open.back() >= 0)
            m_ranges.elements[size_t(m_open.back())].holdsMarkup = true;
    }
    bool startTag(qsizetype offset, qsizetype *next);
    bool endTag(qsizetype offset, qsizetype *next);

    const char *m_data;
    const qsizetype m_size;
    ElementRanges &m_ranges;
    // The open elements; -1 for one deeper than the ranges keep.
    std::vector<int> m_open;
    bool m_rootSeen = false;
};

template <int Width, bool BigEndian> bool Scanner<Width, BigEndian>::scan(qsizetype offset)
{
    // Text between markup is jumped over. The order of the tests matters: comments and CDATA
    // sections also begin with "<!", so they have to be recognized before that shorter form is
    // refused.
    while ((offset = nextMarkup(offset)) >= 0) {
        qsizetype next = -1;
        if (startsWith(offset, "<?")) {
            next = behind(offset, "?>");
            markupInside();
        } else if (startsWith(offset, "<!--")) {
            // The search starts behind the opening four characters, so that their dashes cannot
            // count as part of the closing "-->".
            next = behind(offset + 4 * Width, "-->");
            markupInside();
        } else if (startsWith(offset, "<![CDATA[")) {
            next = behind(offset, "]]>");
            markupInside();
        } else if (startsWith(offset, "<!")) {
            return false; // a document type declaration: the reader takes none
        } else if (startsWith(offset, "</")) {
            if (!endTag(offset, &next))
                return false;
        } else if (!startTag(offset, &next)) {
            return false;
        }
        if (next < 0)
            return false;
        offset = next;
    }
    return m_rootSeen && m_open.empty();
}

// Records the tag's offsets, links the element to its parent and siblings if it is kept, and opens
// it unless the tag is empty. Returns false for a second document element or a tag that does not
// end.
template <int Width, bool BigEndian>
bool Scanner<Width, BigEndian>::startTag(qsizetype offset, qsizetype *next)
{
    if (m_open.empty() && m_rootSeen)
        return false;
    // Comes before this element is pushed onto the stack, so that the mark goes to its parent.
    markupInside();
    ElementRanges::Element element;
    element.start = qint32(offset);
    qsizetype at = offset + Width;
    while (at < m_size && !isBlank(this->at(at)) && this->at(at) != '/' && this->at(at) != '>')
        at += Width;
    element.nameEnd = qint32(at);
    // Attribute values may hold '>' and '/': the tag ends at the first '>' outside quotes.
    for (;;) {
        // In <a b="x>y"/> the first '>' is at 7, but a quote opens at 5 and closes at 9, so the
        // search resumes at 10. The next '>', at 11, has no quote before it and ends the tag:
        // startTagEnd is 12.
        const qsizetype close = find(at, '>');
        if (close < 0)
            return false;
        qsizetype quoteAt = -1;
        for (qsizetype i = at; i < close; i += Width) {
            const char32_t c = this->at(i);
            if (c == '"' || c == '\'') {
                quoteAt = i;
                break;
            }
        }
        if (quoteAt < 0) {
            at = close;
            break;
        }
        const qsizetype quoteEnd = find(quoteAt + Width, char(this->at(quoteAt)));
        if (quoteEnd < 0)
            return false;
        at = quoteEnd + Width;
    }
    element.startTagEnd = qint32(at + Width);
    // A '/' that ends a quoted value is not mistaken for an empty tag, because the closing quote
    // stands between it and the '>'.
    element.emptyTag = this->at(at - Width) == '/';
    *next = element.startTagEnd;
    m_rootSeen = true;

    // The stack's size is the element's depth: 0 for the document element, 1 for its children, 2
    // for theirs. From 3 on nothing is recorded and the index stays -1.
    const bool kept = m_open.empty() || (m_open.size() < 3 && m_open.back() >= 0);
    int index = -1;
    if (kept) {
        // This is the place push_back() fills below. The links are set before that call, since it
        // may move the vector and leave the reference to the parent dangling.
        index = int(m_ranges.elements.size());
        if (!m_open.empty()) {
            element.parent = m_open.back();
            ElementRanges::Element &parent = m_ranges.elements[size_t(element.parent)];
            if (parent.lastChild >= 0)
                m_ranges.elements[size_t(parent.lastChild)].nextSibling = index;
            else
                parent.firstChild = index;
            parent.lastChild = index;
        }
        // No end tag will follow to fill these in.
        if (element.emptyTag) {
            element.endTagStart = element.startTagEnd;
            element.end = element.startTagEnd;
        }
        m_ranges.elements.push_back(element);
    }
    // An element that is not kept is pushed too, as -1, so that its end tag takes off its own
    // entry and not that of a kept element.
    if (!element.emptyTag)
        m_open.push_back(index);
    return true;
}

// Closes the innermost open element without comparing names, which relies on the reader having
// found the document well-formed.
template <int Width, bool BigEndian>
bool Scanner<Width, BigEndian>::endTag(qsizetype offset, qsizetype *next)
{
    if (m_open.empty())
        return false;
    // An end tag has no attributes, so its first '>' is its end.
    const qsizetype close = find(offset, '>');
    if (close < 0)
        return false;
    *next = close + Width;
    if (m_open.back() >= 0) {
        ElementRanges::Element &element = m_ranges.elements[size_t(m_open.back())];
        element.endTagStart = qint32(offset);
        element.end = qint32(*next);
    }
    m_open.pop_back();
    return true;
}

} // namespace

char32_t ElementRanges::unitAt(const QByteArray &bytes, qsizetype offset) const
{
    if (offset < 0 || offset + unitWidth > bytes.size())
        return 0;
    const char *data = bytes.constData();
    switch (unitWidth) {
    case 2:
        return bigEndian ? unit<2, true>(data, offset) : unit<2, false>(data, offset);
    case 4:
        return bigEndian ? unit<4, true>(data, offset) : unit<4, false>(data, offset);
    default:
        return unit<1, false>(data, offset);
    }
}

bool ElementRanges::isBlankAt(const QByteArray &bytes, qsizetype offset) const
{
    // An offset outside the bytes reads as 0, which is not a blank, so a loop over blanks stops at
    // either end.
    return isBlank(unitAt(bytes, offset));
}

std::optional<ElementRanges> scanElementRanges(const QByteArray &bytes)
{
    // Every offset up to the end of the bytes then fits the 32-bit fields, and the narrowing casts
    // in the scanner lose nothing.
    if (bytes.size() > std::numeric_limits<qint32>::max())
        return std::nullopt;
    ElementRanges ranges;
    // Launch files have about one element in 60 bytes: room for them all at once, as a rule.
    ranges.elements.reserve(size_t(bytes.size() / 48) + 16);
    // The reader's own way to tell: a byte-order mark, else the layout of the first '<'.
    const QStringConverter::Encoding encoding
        = QStringConverter::encodingForData(bytes, u'<').value_or(QStringConverter::Utf8);
    switch (encoding) {
    case QStringConverter::Utf16BE:
    case QStringConverter::Utf16LE:
        ranges.unitWidth = 2;
        ranges.bigEndian = encoding == QStringConverter::Utf16BE;
        // The size is 0 when the encoding was recognized by its first '<' instead of a mark; the
        // scan then starts at the first byte.
        ranges.byteOrderMark = bytes.startsWith(ranges.bigEndian ? "\xFE\xFF" : "\xFF\xFE") ? 2 : 0;
        break;
    case QStringConverter::Utf32BE:
    case QStringConverter::Utf32LE:
        ranges.unitWidth = 4;
        ranges.bigEndian = encoding == QStringConverter::Utf32BE;
        ranges.byteOrderMark
            = bytes.startsWith(ranges.bigEndian ? QByteArrayView("\0\0\xFE\xFF", 4)
                                                : QByteArrayView("\xFF\xFE\0\0", 4))
            ? 4
            : 0;
        break;
    default:
        ranges.byteOrderMark = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        break;
    }
    bool scanned = false;
    // Width and byte order are template arguments, so they are chosen once here and not again for
    // each code unit.
    switch (ranges.unitWidth) {
    case 2:
        scanned = ranges.bigEndian ? Scanner<2, true>(bytes, ranges).scan(ranges.byteOrderMark)
                                   : Scanner<2, false>(bytes, ranges).scan(ranges.byteOrderMark);
        break;
    case 4:
        scanned = ranges.bigEndian ? Scanner<4, true>(bytes, ranges).scan(ranges.byteOrderMark)
                                   : Scanner<4, false>(bytes, ranges).scan(ranges.byteOrderMark);
        break;
    default:
        scanned = Scanner<1, false>(bytes, ranges).scan(ranges.byteOrderMark);
        break;
    }
    if (!scanned || ranges.elements.empty())
        return std::nullopt;
    return ranges;
}
