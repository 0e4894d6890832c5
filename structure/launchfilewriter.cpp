#include "launchfilewriter.h"

#include "addonstructure.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <utility>

namespace {

bool isNameStartChar(char32_t c)
{
    return c == U':' || (c >= U'A' && c <= U'Z') || c == U'_' || (c >= U'a' && c <= U'z')
        || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF)
        || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D)
        || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF)
        || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c)
{
    return isNameStartChar(c) || c == U'-' || c == U'.' || (c >= U'0' && c <= U'9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Reads the code point at i and moves i past it; a lone surrogate comes back as itself.
char32_t codePointAt(QStringView text, qsizetype &i)
{
    const char16_t c = text[i++].unicode();
    if (QChar::isHighSurrogate(c) && i < text.size() && QChar::isLowSurrogate(text[i].unicode()))
        return QChar::surrogateToUcs4(c, text[i++].unicode());
    return c;
}

bool isElementName(QStringView name)
{
    if (name.isEmpty())
        return false;
    qsizetype i = 0;
    if (!isNameStartChar(codePointAt(name, i)))
        return false;
    while (i < name.size()) {
        if (!isNameChar(codePointAt(name, i)))
            return false;
    }
    return true;
}

// Tab, line feed, carriage return and everything from the blank up, without lone surrogates and
// the two non-characters U+FFFE and U+FFFF.
bool canBeCarried(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

bool isBlank(QStringView text)
{
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    }
    return true;
}

// The references that replace ASCII characters in one context; nullptr where a character stays.
using References = std::array<const char *, 128>;

// A carriage return is written as a reference: a raw one would read back as a line feed.
constexpr References textReferences = [] {
    References r {};
    r['&'] = "&amp;";
    r['<'] = "&lt;";
    r['>'] = "&gt;";
    r['\r'] = "&#13;";
    return r;
}();

// Tabs and line breaks in attribute values are written as references: the parser turns raw ones
// into blanks.
constexpr References attributeReferences = [] {
    References r {};
    r['&'] = "&amp;";
    r['<'] = "&lt;";
    r['"'] = "&quot;";
    r['\t'] = "&#9;";
    r['\n'] = "&#10;";
    r['\r'] = "&#13;";
    return r;
}();

// The longest reference, and the most UTF-8 bytes one UTF-16 unit turns into.
constexpr qsizetype MaxBytesPerUnit = 6;

// The file's bytes, UTF-8 encoded straight from the structure's strings into one buffer.
class Output
{
public:
    void reserve(qsizetype size) { m_bytes.reserve(size); }
    QByteArray take() { return std::move(m_bytes); }

    void ascii(const char *text, qsizetype length)
    {
        makeRoom(length);
        m_bytes.append(text, length);
    }
    template <qsizetype N> void ascii(const char (&text)[N]) { ascii(text, N - 1); }
    void blanks(qsizetype count)
    {
        makeRoom(count);
        m_bytes.append(count, ' ');
    }
    void crLf() { ascii("\r\n"); }

    // Writes the text as UTF-8, with the references of the table in place of its characters.
    // Surrogates come in pairs: the text has been checked.
    void utf8(QStringView text, const References &references = {})
    {
        makeRoom(MaxBytesPerUnit * text.size());
        const qsizetype start = m_bytes.size();
        m_bytes.resize(start + MaxBytesPerUnit * text.size());
        char *const begin = m_bytes.data() + start;
        char *out = begin;
        const char16_t *in = text.utf16();
        const char16_t *const end = in + text.size();
        while (in < end) {
            const char16_t c = *in++;
            if (c < 0x80) {
                if (const char *reference = references[c]) {
                    while (*reference)
                        *out++ = *reference++;
                } else {
                    *out++ = char(c);
                }
            } else if (c < 0x800) {
                *out++ = char(0xC0 | (c >> 6));
                *out++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && in < end && QChar::isLowSurrogate(*in)) {
                const char32_t u = QChar::surrogateToUcs4(c, *in++);
                *out++ = char(0xF0 | (u >> 18));
                *out++ = char(0x80 | ((u >> 12) & 0x3F));
                *out++ = char(0x80 | ((u >> 6) & 0x3F));
                *out++ = char(0x80 | (u & 0x3F));
            } else {
                *out++ = char(0xE0 | (c >> 12));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
            }
        }
        m_bytes.resize(start + (out - begin));
    }

private:
    // Grows the buffer by doubling when the estimate fell short.
    void makeRoom(qsizetype count)
    {
        const qsizetype needed = m_bytes.size() + count;
        if (needed > m_bytes.capacity())
            m_bytes.reserve(std::max(needed, 2 * m_bytes.capacity()));
    }

    QByteArray m_bytes;
};

// Bytes the node's subtree takes in the file when every character is one byte and nothing needs
// a reference: an estimate that is close for the files met in use.
qsizetype estimatedSize(const AddonNode &node, int level)
{
    const qsizetype lead = 2 * level;
    qsizetype size = lead + 2 * node.label().size() + node.value().size() + 8;
    if (node.childCount() > 0)
        size += lead;
    for (int row = 0; row < node.childCount(); ++row)
        size += estimatedSize(*node.child(row), level + 1);
    return size;
}

class Writer
{
public:
    explicit Writer(const AddonStructure &structure)
        : m_structure(structure)
    { }

    bool write(QString *error)
    {
        for (const QString &attribute : { m_structure.rootType(), m_structure.rootVersion() }) {
            if (!canBeCarried(attribute))
                return fail(error,
                    QCoreApplication::translate("LaunchFile",
                        "The header value \"%1\" holds a character that cannot be "
                        "written to the launch file.")
                        .arg(attribute));
        }
        const AddonNode &root = m_structure.root();
        qsizetype estimate = 100 + m_structure.rootType().size() + m_structure.rootVersion().size();
        for (int row = 0; row < root.childCount(); ++row)
            estimate += estimatedSize(*root.child(row), 1);
        // Some room for references and characters beyond ASCII.
        m_out.reserve(estimate + estimate / 16);

        m_out.ascii("<SimBase.Document Type=\"");
        m_out.utf8(m_structure.rootType(), attributeReferences);
        m_out.ascii("\" version=\"");
        m_out.utf8(m_structure.rootVersion(), attributeReferences);
        m_out.ascii("\">");
        m_out.crLf();
        for (int row = 0; row < root.childCount(); ++row) {
            m_out.blanks(2);
            if (!addTreeNodeToXml(*root.child(row), 1, error))
                return false;
        }
        m_out.ascii("</SimBase.Document>");
        m_out.crLf();
        m_out.crLf();
        return true;
    }

    QByteArray take() { return m_out.take(); }

private:
    static bool fail(QString *error, const QString &reason)
    {
        if (error)
            *error = reason;
        return false;
    }

    // Writes the node from its start tag on; the caller has written what leads up to it on its
    // line. The walk is in pre-order, the order of the elements in the file.
    bool addTreeNodeToXml(const AddonNode &node, int level, QString *error)
    {
        const QString &label = node.label();
        const QString &value = node.value();
        if (!isElementName(label))
            return fail(error,
                QCoreApplication::translate("LaunchFile",
                    "\"%1\" is not a valid element name; the launch file was not "
                    "written.")
                    .arg(label));
        if (!canBeCarried(value))
            return fail(error,
                QCoreApplication::translate("LaunchFile",
                    "The value of \"%1\" holds a character that cannot be written "
                    "to the launch file; the launch file was not written.")
                    .arg(label));

        const int childCount = node.childCount();
        const bool hasText = !isBlank(value);
        m_out.ascii("<");
        m_out.utf8(label);
        if (childCount == 0) {
            if (hasText) {
                m_out.ascii(">");
                m_out.utf8(value, textReferences);
                m_out.ascii("</");
                m_out.utf8(label);
                m_out.ascii(">");
            } else {
                m_out.ascii("/>");
            }
            m_out.crLf();
            return true;
        }

        // A container's own text, if any, shares its line with the first child.
        m_out.ascii(">");
        for (int row = 0; row < childCount; ++row) {
            if (row == 0 && hasText) {
                m_out.utf8(value, textReferences);
                m_out.blanks(2);
            } else {
                if (row == 0)
                    m_out.crLf();
                m_out.blanks(2 * (level + 1));
            }
            if (!addTreeNodeToXml(*node.child(row), level + 1, error))
                return false;
        }
        m_out.blanks(2 * level);
        m_out.ascii("</");
        m_out.utf8(label);
        m_out.ascii(">");
        m_out.crLf();
        return true;
    }

    const AddonStructure &m_structure;
    Output m_out;
};

} // namespace

bool saveTreeToXml(const AddonStructure &structure, QByteArray *bytes, QString *error)
{
    Writer writer(structure);
    if (!writer.write(error))
        return false;
    *bytes = writer.take();
    return true;
}
