#include "launchfilewriter.h"

#include "addonstructure.h"
#include "launchformat.h"
#include "markupnodes.h"
#include "xmlnames.h"

#include <QCoreApplication>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

bool isElementName(QStringView name)
{
    return !name.isEmpty() && xmlNameLength(name, 0) == name.size();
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

// No references at all: inside a comment or a CDATA section the characters stand as they are.
constexpr References noReferences {};

enum class Content { Plain, NeedsReferences, NotCarried };

#ifdef __SSE2__
// The other reference of either table besides '&' and '<': '>' in text, '"' in attributes.
__m128i thirdReference(const References &references)
{
    return _mm_set1_epi16(references['>'] ? '>' : '"');
}

// Whether the eight code units are all printable ASCII that needs no reference: from the blank up
// to U+007F (signed, so everything above is below), but '&', '<' and third.
inline bool allPlainAscii(__m128i units, __m128i third)
{
    const __m128i printable = _mm_and_si128(
        _mm_cmpgt_epi16(units, _mm_set1_epi16(0x1F)), _mm_cmplt_epi16(units, _mm_set1_epi16(0x80)));
    const __m128i referenced
        = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('&')),
                           _mm_cmpeq_epi16(units, _mm_set1_epi16('<'))),
            _mm_cmpeq_epi16(units, third));
    return _mm_movemask_epi8(_mm_andnot_si128(referenced, printable)) == 0xFFFF;
}
#endif

// Skips the leading run of printable ASCII that needs no reference, eight characters at a time
// where the processor allows: most of a launch file is such text.
const char16_t *skipPlainAscii(
    const char16_t *in, const char16_t *const end, const References &references)
{
#ifdef __SSE2__
    const __m128i third = thirdReference(references);
    while (end - in >= 8
        && allPlainAscii(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in)), third))
        in += 8;
#endif
    while (in < end && *in >= 0x20 && *in < 0x80 && !references[*in])
        ++in;
    return in;
}

// Whether the text can be carried by XML 1.0 (tab, line feed, carriage return and everything from
// the blank up, without lone surrogates and the two non-characters U+FFFE and U+FFFF), and
// whether any of its characters needs a reference in the context.
Content contentOf(QStringView text, const References &references)
{
    Content content = Content::Plain;
    const char16_t *in = text.utf16();
    const char16_t *const end = in + text.size();
    for (;;) {
        in = skipPlainAscii(in, end, references);
        if (in == end)
            break;
        const char16_t c = *in++;
        if (c < 0x80) {
            if (references[c])
                content = Content::NeedsReferences;
            else if (c < 0x20 && c != u'\t' && c != u'\n')
                return Content::NotCarried;
        } else if (c >= 0xD800) {
            if (c == 0xFFFE || c == 0xFFFF)
                return Content::NotCarried;
            if (QChar::isHighSurrogate(c)) {
                if (in == end || !QChar::isLowSurrogate(*in))
                    return Content::NotCarried;
                ++in;
            } else if (QChar::isLowSurrogate(c)) {
                return Content::NotCarried;
            }
        }
    }
    return content;
}

bool canBeCarried(QStringView text)
{
    return contentOf(text, attributeReferences) != Content::NotCarried;
}

// The longest reference, and the most UTF-8 bytes one UTF-16 unit turns into.
constexpr qsizetype MaxBytesPerUnit = 6;

// The file's bytes, UTF-8 encoded straight from the structure's strings into one buffer.
class Output
{
public:
    // Starts on the room of buffer (its size: what it held), made at least size. Its capacity
    // is no measure: a buffer sized to it would be given more room each time.
    void start(QByteArray &&buffer, qsizetype size)
    {
        // A buffer that another holder shares is not copied only to be written over.
        if (!buffer.isDetached())
            buffer = QByteArray(buffer.size(), Qt::Uninitialized);
        m_bytes = std::move(buffer);
        m_bytes.resize(std::max(size, m_bytes.size()));
        m_next = m_bytes.data();
        m_end = m_next + m_bytes.size();
    }
    // The buffer back, for another write.
    QByteArray give() { return std::move(m_bytes); }
    QByteArray take()
    {
        m_bytes.resize(m_next - m_bytes.constData());
        m_next = m_end = nullptr;
        return std::move(m_bytes);
    }

    void ascii(const char *text, qsizetype length)
    {
        makeRoom(length);
        std::memcpy(m_next, text, size_t(length));
        m_next += length;
    }
    template <qsizetype N> void ascii(const char (&text)[N]) { ascii(text, N - 1); }
    void blanks(qsizetype count)
    {
        makeRoom(count);
        std::memset(m_next, ' ', size_t(count));
        m_next += count;
    }
    void crLf() { ascii("\r\n"); }

    // Writes text that needs no reference; its surrogates come in pairs.
    void utf8(QStringView text)
    {
        makeRoom(3 * text.size());
        m_next = m_encoder.appendToBuffer(m_next, text);
    }

    // Writes the text with the references of the table in place of its characters, encoded as
    // it is looked at: one pass over each character. False (with part of it written) when the
    // text holds a character XML 1.0 cannot carry, as contentOf() tells it.
    bool text(QStringView text, const References &references)
    {
        makeRoom(MaxBytesPerUnit * text.size());
        const char16_t *in = text.utf16();
        const char16_t *const end = in + text.size();
        char *out = m_next;
#ifdef __SSE2__
        const __m128i third = thirdReference(references);
#endif
        while (in < end) {
#ifdef __SSE2__
            // Printable ASCII that needs no reference, eight characters at a time.
            while (end - in >= 8) {
                const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
                if (!allPlainAscii(units, third))
                    break;
                _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(units, units));
                in += 8;
                out += 8;
            }
            if (in == end)
                break;
#endif
            const char16_t c = *in++;
            if (c < 0x80) {
                if (const char *reference = references[c]) {
                    while (*reference)
                        *out++ = *reference++;
                } else if (c < 0x20 && c != u'\t' && c != u'\n') {
                    return false;
                } else {
                    *out++ = char(c);
                }
            } else if (c < 0x800) {
                *out++ = char(0xC0 | (c >> 6));
                *out++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isSurrogate(c)) {
                if (!QChar::isHighSurrogate(c) || in == end || !QChar::isLowSurrogate(*in))
                    return false;
                const char32_t u = QChar::surrogateToUcs4(c, *in++);
                *out++ = char(0xF0 | (u >> 18));
                *out++ = char(0x80 | ((u >> 12) & 0x3F));
                *out++ = char(0x80 | ((u >> 6) & 0x3F));
                *out++ = char(0x80 | (u & 0x3F));
            } else if (c == 0xFFFE || c == 0xFFFF) {
                return false;
            } else {
                *out++ = char(0xE0 | (c >> 12));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
            }
        }
        m_next = out;
        return true;
    }

private:
    // Grows the buffer by doubling when the estimate fell short.
    void makeRoom(qsizetype count)
    {
        if (m_end - m_next >= count)
            return;
        const qsizetype used = m_next - m_bytes.constData();
        const qsizetype size = std::max(used + count, 2 * m_bytes.size());
        m_bytes.resize(size);
        m_next = m_bytes.data() + used;
        m_end = m_bytes.data() + size;
    }

    QByteArray m_bytes;
    char *m_next = nullptr;
    char *m_end = nullptr;
    QStringEncoder m_encoder { QStringEncoder::Utf8, QStringConverter::Flag::Stateless };
};

// A file repeats a handful of element names; each is checked and encoded once. The structure
// does not change while it is written, so a name's characters are known by their address.
class NameCache
{
public:
    struct Name
    {
        const QChar *characters = nullptr;
        qsizetype size = 0;
        bool valid = false;
        QByteArray utf8;
    };

    NameCache() { m_names.reserve(MaxNames); }

    // The entry stays in place for the whole write; once the cache is full, further names are
    // prepared in the caller's scratch entry. Nodes of one name share its characters, and the
    // tree does not change while it is written: the same place is the same name.
    const Name &get(QStringView label, Name &scratch)
    {
        for (const Name &name : m_names) {
            if (name.characters == label.data() && name.size == label.size())
                return name;
        }
        Name &name = m_names.size() < MaxNames ? m_names.emplace_back() : scratch;
        name.characters = label.data();
        name.size = label.size();
        name.valid = isElementName(label);
        name.utf8 = name.valid ? label.toUtf8() : QByteArray();
        return name;
    }

private:
    static constexpr size_t MaxNames = 16;
    std::vector<Name> m_names;
};

// The room below which a buffer handed in is sized by a walk of the tree.
constexpr qsizetype MinReusedBuffer = 64 * 1024;

// Top-level children below which a file is formatted on one thread, and the most threads: the
// threads' start and the join cost less than the formatting only beyond a few megabytes.
constexpr int MinPiece = 2000;
constexpr int MaxPieces = 4;

// Bytes the node's subtree takes in the file when every character is one byte and nothing needs
// a reference: an estimate that is close for the files met in use.
qsizetype estimatedSize(const AddonNode &node, int level)
{
    const qsizetype lead = 2 * level;
    qsizetype size = lead + 2 * node.label().size() + node.value().size() + 8;
    const int childCount = node.childCount();
    if (childCount > 0)
        size += lead;
    for (int row = 0; row < childCount; ++row)
        size += estimatedSize(node.child(row), level + 1);
    return size;
}

class Writer
{
public:
    explicit Writer(const AddonStructure &structure)
        : m_structure(structure)
    { }

    // Writes into the room of buffer, the document element's children in that many pieces at
    // once (0: as many as the file's size calls for).
    bool write(QByteArray &&buffer, int pieces, QString *reason)
    {
        for (const QString &attribute : { m_structure.rootType(), m_structure.rootVersion() }) {
            if (!canBeCarried(attribute))
                return fail(reason,
                    QCoreApplication::translate("LaunchFile",
                        "The header value \"%1\" holds a character that cannot be "
                        "written to the launch file.")
                        .arg(attribute));
        }
        const AddonNode root = m_structure.root();
        // A buffer of some size from an earlier write is not walked for: most saves write about
        // what they wrote before, and the output grows when it falls short.
        qsizetype estimate = 0;
        if (buffer.size() < MinReusedBuffer) {
            estimate = 100 + m_structure.rootType().size() + m_structure.rootVersion().size();
            for (int row = 0; row < root.childCount(); ++row)
                estimate += estimatedSize(root.child(row), 1);
            // Some room for references and characters beyond ASCII.
            estimate += estimate / 16;
        }
        const qsizetype room = std::max(estimate, buffer.size());
        m_out.start(std::move(buffer), estimate);

        m_out.ascii("<SimBase.Document Type=\"");
        m_out.text(m_structure.rootType(), attributeReferences);
        m_out.ascii("\" version=\"");
        m_out.text(m_structure.rootVersion(), attributeReferences);
        m_out.ascii("\">");
        if (!addTopLevel(root, pieces, room, reason))
            return false;
        m_out.ascii("</SimBase.Document>");
        m_out.crLf();
        m_out.crLf();
        return true;
    }

    QByteArray take() { return m_out.take(); }
    QByteArray giveBuffer() { return m_out.give(); }

private:
    static bool fail(QString *reason, const QString &why)
    {
        if (reason)
            *reason = why;
        return false;
    }

    // Writes the node from its start tag on; the caller writes what leads up to it and what
    // follows it on its line. The walk is in pre-order, the order of the elements in the file.
    bool addTreeNodeToXml(const AddonNode &node, int level, QString *reason)
    {
        const QStringView label = node.label();
        const QStringView value = node.value();
        const int childCount = node.childCount();
        const NodeKind kind = nodeKind(label);
        if (kind != NodeKind::Element && childCount == 0)
            return addMarkupNode(kind, label, value, reason);
        NameCache::Name scratch;
        const NameCache::Name &name = m_names.get(label, scratch);
        if (!name.valid)
            return fail(reason,
                QCoreApplication::translate("LaunchFile",
                    "\"%1\" is not a valid element name; the launch file was not "
                    "written.")
                    .arg(label));
        const bool hasText = !launchformat::isXmlSpace(value);
        m_out.ascii("<");
        m_out.ascii(name.utf8.constData(), name.utf8.size());
        if (childCount == 0) {
            if (hasText) {
                m_out.ascii(">");
                if (!m_out.text(value, textReferences))
                    return notCarried(reason, label);
                m_out.ascii("</");
                m_out.ascii(name.utf8.constData(), name.utf8.size());
                m_out.ascii(">");
            } else {
                m_out.ascii("/>");
            }
            return true;
        }

        m_out.ascii(">");
        // A container's own text, if any, shares its line with the first child.
        if (hasText) {
            if (!m_out.text(value, textReferences))
                return notCarried(reason, label);
            m_out.blanks(2);
        }
        if (!addChildren(node, level, hasText, reason))
            return false;
        m_out.ascii("</");
        m_out.ascii(name.utf8.constData(), name.utf8.size());
        m_out.ascii(">");
        return true;
    }

    // Writes the children of a node whose start tag is written, each on a line of its own, and
    // the line break and indentation before the node's end tag. Text between elements is part
    // of the value of a "#text" node: no line break or indentation goes next to it, or it would
    // read back with them.
    bool addChildren(const AddonNode &node, int level, bool firstOnThisLine, QString *reason)
    {
        bool afterText = false;
        if (!addChildRange(node, level, 0, node.childCount(), firstOnThisLine, &afterText, reason))
            return false;
        if (!afterText) {
            m_out.crLf();
            m_out.blanks(2 * level);
        }
        return true;
    }

    // Whether the child written last before the given row is a text: empty texts are not written.
    static bool textBefore(const AddonNode &node, int row)
    {
        while (row-- > 0) {
            const AddonNode child = node.child(row);
            if (nodeKind(child.label()) != NodeKind::Text || child.childCount() != 0)
                return false;
            if (!child.value().isEmpty())
                return true;
        }
        return false;
    }

    // The children from one row up to another, as addChildren() writes them; afterText tells
    // whether the child written last, before them and then among them, is a text.
    bool addChildRange(const AddonNode &node, int level, int from, int to, bool firstOnThisLine,
        bool *afterText, QString *reason)
    {
        for (int row = from; row < to; ++row) {
            const AddonNode child = node.child(row);
            const bool isText
                = nodeKind(child.label()) == NodeKind::Text && child.childCount() == 0;
            // An empty text is nothing in the file, and takes no place in its layout either.
            if (isText && child.value().isEmpty())
                continue;
            if (!(row == 0 && firstOnThisLine) && !isText && !*afterText) {
                m_out.crLf();
                m_out.blanks(2 * (level + 1));
            }
            if (!addTreeNodeToXml(child, level + 1, reason))
                return false;
            *afterText = isText;
        }
        return true;
    }

    // The document element's children: for a large file, in pieces formatted at once on threads
    // of their own, each as the whole would format it, then joined in order. A failure is the
    // first in the file's order, as a single pass meets it.
    bool addTopLevel(const AddonNode &root, int pieces, qsizetype room, QString *reason)
    {
        const int count = root.childCount();
        if (pieces <= 0)
            pieces = std::min({ MaxPieces, int(std::max(1u, std::thread::hardware_concurrency())),
                count / MinPiece });
        pieces = std::min(pieces, count);
        if (pieces < 2)
            return addChildren(root, 0, false, reason);
        struct Piece
        {
            int from = 0;
            int to = 0;
            bool afterText = false;
            bool ran = false;
            bool written = false;
            QString reason;
            std::exception_ptr thrown;
            QByteArray bytes;
        };
        std::vector<Piece> all;
        all.resize(size_t(pieces));
        for (int i = 0; i < pieces; ++i) {
            all[size_t(i)].from = int(qint64(count) * i / pieces);
            all[size_t(i)].to = int(qint64(count) * (i + 1) / pieces);
        }
        const qsizetype pieceRoom = room / pieces + room / (8 * pieces) + 4096;
        const auto run = [this, &root, pieceRoom](Piece &piece) {
            piece.ran = true;
            try {
                Writer writer(m_structure);
                writer.m_out.start(QByteArray(), pieceRoom);
                piece.afterText = textBefore(root, piece.from);
                piece.written = writer.addChildRange(
                    root, 0, piece.from, piece.to, false, &piece.afterText, &piece.reason);
                piece.bytes = writer.m_out.take();
            } catch (...) {
                piece.thrown = std::current_exception();
            }
        };
        // Every thread has ended before the pieces go, whatever ends this.
        struct Threads
        {
            std::vector<std::thread> running;
            ~Threads()
            {
                for (std::thread &thread : running)
                    thread.join();
            }
        } threads;
        threads.running.reserve(all.size());
        for (size_t i = 1; i < all.size(); ++i) {
            try {
                threads.running.emplace_back(run, std::ref(all[i]));
            } catch (const std::system_error &) {
                // No thread to be had: this one formats that piece below.
            }
        }
        // The first piece goes straight into this writer's own room.
        Piece &first = all.front();
        if (!addChildRange(root, 0, 0, first.to, false, &first.afterText, reason))
            return false;
        for (std::thread &thread : threads.running)
            thread.join();
        threads.running.clear();
        for (size_t i = 1; i < all.size(); ++i) {
            Piece &piece = all[i];
            // A thread the system did not start leaves its piece to this one.
            if (!piece.ran)
                run(piece);
            if (piece.thrown)
                std::rethrow_exception(piece.thrown);
            if (!piece.written)
                return fail(reason, piece.reason);
            m_out.ascii(piece.bytes.constData(), piece.bytes.size());
            piece.bytes = QByteArray();
        }
        if (!all.back().afterText)
            m_out.crLf();
        return true;
    }

    // A comment, a CDATA section, a processing instruction or text between elements, as the
    // reader met it: its value is its text, an instruction's its data. What the markup could not
    // carry unchanged is refused.
    bool addMarkupNode(NodeKind kind, QStringView label, QStringView value, QString *reason)
    {
        switch (kind) {
        case NodeKind::Comment:
            // A line break is written as it is; a raw carriage return would read back as one.
            if (contentOf(value, noReferences) == Content::NotCarried)
                return notCarried(reason, label);
            if (value.contains(QLatin1String("--")) || value.endsWith(u'-'))
                return fail(reason,
                    QCoreApplication::translate("LaunchFile",
                        "The comment \"%1\" holds \"--\" or ends with \"-\", which a comment "
                        "cannot carry; the launch file was not written.")
                        .arg(value));
            m_out.ascii("<!--");
            m_out.utf8(value);
            m_out.ascii("-->");
            return true;
        case NodeKind::CData:
            if (contentOf(value, noReferences) == Content::NotCarried)
                return notCarried(reason, label);
            if (value.contains(QLatin1String("]]>")))
                return fail(reason,
                    QCoreApplication::translate("LaunchFile",
                        "The CDATA section \"%1\" holds \"]]>\", which a CDATA section "
                        "cannot carry; the launch file was not written.")
                        .arg(value));
            m_out.ascii("<![CDATA[");
            m_out.utf8(value);
            m_out.ascii("]]>");
            return true;
        case NodeKind::Instruction:
            return addInstruction(label, value, reason);
        case NodeKind::Text:
        case NodeKind::Element:
            if (!m_out.text(value, textReferences))
                return notCarried(reason, label);
            return true;
        }
        return true;
    }

    // "<?target data?>", or "<?target?>" without data. The reader skips the blanks between
    // target and data, so data that starts with one would not read back as it was.
    bool addInstruction(QStringView label, QStringView data, QString *reason)
    {
        const QStringView target = instructionTarget(label);
        // The reader takes a name without a colon, and "xml" only for the declaration.
        if (!isElementName(target) || target.contains(u':')
            || target.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0)
            return fail(reason,
                QCoreApplication::translate("LaunchFile",
                    "\"%1\" is not a valid processing instruction target; the launch file was "
                    "not written.")
                    .arg(target));
        if (contentOf(data, noReferences) == Content::NotCarried)
            return notCarried(reason, target);
        if (data.contains(QLatin1String("?>"))
            || (!data.isEmpty() && launchformat::isXmlSpace(data.first(1))))
            return fail(reason,
                QCoreApplication::translate("LaunchFile",
                    "The processing instruction \"%1\" holds \"?>\" or starts with a blank, "
                    "which it cannot carry; the launch file was not written.")
                    .arg(data));
        m_out.ascii("<?");
        m_out.utf8(target);
        if (!data.isEmpty()) {
            m_out.ascii(" ");
            m_out.utf8(data);
        }
        m_out.ascii("?>");
        return true;
    }

    static bool notCarried(QString *reason, QStringView label)
    {
        return fail(reason,
            QCoreApplication::translate("LaunchFile",
                "The value of \"%1\" holds a character that cannot be written "
                "to the launch file; the launch file was not written.")
                .arg(label));
    }

    const AddonStructure &m_structure;
    NameCache m_names;
    Output m_out;
};

} // namespace

bool saveTreeToXmlInto(
    const AddonStructure &structure, QByteArray *buffer, QString *reason, int pieces)
{
    Writer writer(structure);
    if (!writer.write(std::move(*buffer), pieces, reason)) {
        *buffer = writer.giveBuffer();
        buffer->clear();
        return false;
    }
    *buffer = writer.take();
    return true;
}

bool saveTreeToXml(const AddonStructure &structure, QByteArray *bytes, QString *reason)
{
    QByteArray written;
    if (!saveTreeToXmlInto(structure, &written, reason))
        return false;
    *bytes = std::move(written);
    return true;
}

bool saveNewFileToXml(const AddonStructure &structure, QByteArray *bytes, QString *reason)
{
    if (!saveTreeToXml(structure, bytes, reason))
        return false;
    bytes->prepend("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    return true;
}

bool isCarriedByXml(QStringView text)
{
    return canBeCarried(text);
}
