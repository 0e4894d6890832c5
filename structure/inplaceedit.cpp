#include "inplaceedit.h"

#include "addonstructure.h"
#include "declaredencoding.h"
#include "launchfilereader.h"
#include "launchformat.h"
#include "markupnodes.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>

namespace {

// What XML 1.0 can carry: a lone surrogate or a control character other than tab and line breaks
// cannot be written, not even as a reference.
bool isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
        || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Text in the encoding the reader reads the file in: the Unicode encoding its byte-order mark or
// first characters show, the single-byte encoding the program decodes itself, or the one its
// declaration names.
class FileEncoding
{
public:
    static std::optional<FileEncoding> of(const QByteArray &bytes, QString *reason);

    // Character data: '&', '<', '>' and a carriage return (which would read back as a line feed)
    // as references, and so every character the encoding cannot hold. Empty optional when the
    // value holds a character that XML cannot carry at all.
    std::optional<QByteArray> text(QStringView value) const
    {
        QByteArray out;
        for (qsizetype i = 0; i < value.size(); ++i) {
            char32_t c = value.at(i).unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < value.size()
                && value.at(i + 1).isLowSurrogate()) {
                c = QChar::surrogateToUcs4(value.at(i), value.at(i + 1));
                ++i;
            }
            if (!isXmlCharacter(c))
                return std::nullopt;
            switch (c) {
            case '&':
                out += ascii("&amp;");
                continue;
            case '<':
                out += ascii("&lt;");
                continue;
            case '>':
                out += ascii("&gt;");
                continue;
            case '\r':
                out += ascii("&#13;");
                continue;
            default:
                break;
            }
            if (!encode(c, &out))
                out += ascii("&#x" + QByteArray::number(uint(c), 16).toUpper() + ';');
        }
        return out;
    }

    // Names and layout, which no reference can stand for: empty optional when a character does
    // not fit.
    std::optional<QByteArray> markup(QStringView text) const
    {
        QByteArray out;
        for (const char32_t c : text.toUcs4()) {
            if (!encode(c, &out))
                return std::nullopt;
        }
        return out;
    }

    // Whether the reader decodes every code unit of the file by itself, whatever stands before
    // it: so that bytes read after the same start read the same anywhere in the file. Not so where
    // the reader follows a declaration that differs from what the first bytes show, nor in an
    // encoding that may carry a state from one character to the next.
    bool decodesUnitByUnit() const { return m_unitByUnit; }

    QByteArray ascii(const QByteArray &text) const
    {
        QByteArray out;
        for (const char c : text)
            encode(char32_t(static_cast<unsigned char>(c)), &out);
        return out;
    }

private:
    enum class Kind { Unicode, SingleByte, Named };

    bool encode(char32_t c, QByteArray *out) const
    {
        switch (m_kind) {
        case Kind::SingleByte: {
            if (c < 0x80) {
                out->append(char(c));
                return true;
            }
            const auto found = std::find(m_characters.begin() + 0x80, m_characters.end(), c);
            if (found == m_characters.end())
                return false;
            out->append(char(found - m_characters.begin()));
            return true;
        }
        case Kind::Unicode:
        case Kind::Named: {
            const QString character = QString::fromUcs4(&c, 1);
            QStringEncoder encoder = m_kind == Kind::Unicode
                ? QStringEncoder(m_unicode, QStringConverter::Flag::Stateless)
                : QStringEncoder(m_name.constData(), QStringConverter::Flag::Stateless);
            const QByteArray encoded = encoder.encode(character);
            if (encoder.hasError() || encoded.isEmpty())
                return false;
            if (m_kind == Kind::Named) {
                // An encoder may put a stand-in for what it cannot hold: only what reads back
                // counts.
                QStringDecoder decoder(m_name.constData(), QStringConverter::Flag::Stateless);
                if (QString(decoder.decode(encoded)) != character || decoder.hasError())
                    return false;
            }
            out->append(encoded);
            return true;
        }
        }
        return false;
    }

    Kind m_kind = Kind::Unicode;
    QStringConverter::Encoding m_unicode = QStringConverter::Utf8;
    std::array<char16_t, 256> m_characters {};
    QByteArray m_name;
    bool m_unitByUnit = false;
};

std::optional<FileEncoding> FileEncoding::of(const QByteArray &bytes, QString *reason)
{
    FileEncoding encoding;
    // UTF-16 without a byte-order mark and the single-byte encodings: the program decodes the
    // whole file itself, in one order or by one table.
    encoding.m_unitByUnit = true;
    if (bytes.startsWith(QByteArrayView("<\0?\0x\0", 6))) {
        encoding.m_unicode = QStringConverter::Utf16LE;
        return encoding;
    }
    if (bytes.startsWith(QByteArrayView("\0<\0?\0x", 6))) {
        encoding.m_unicode = QStringConverter::Utf16BE;
        return encoding;
    }
    const QByteArray declared = declaredEncoding(bytes);
    if (const auto characters = singleByteCharacters(declared)) {
        encoding.m_kind = Kind::SingleByte;
        encoding.m_characters = *characters;
        return encoding;
    }
    const QStringConverter::Encoding detected
        = QStringConverter::encodingForData(bytes, u'<').value_or(QStringConverter::Utf8);
    if (detected != QStringConverter::Utf8) {
        encoding.m_unicode = detected;
        // The declaration shows only once decoded.
        QStringDecoder decoder(detected);
        const QString start
            = decoder.decode(QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), 4096)));
        const QString named = declaredEncoding(QStringView(start));
        encoding.m_unitByUnit = named.isEmpty() || sameUnicode(named, detected);
        return encoding;
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        const QString named = declaredEncoding(
            QString::fromLatin1(bytes.mid(3, std::min<qsizetype>(bytes.size() - 3, 1026))));
        encoding.m_unitByUnit = named.isEmpty() || sameUnicode(named, QStringConverter::Utf8);
        return encoding;
    }
    if (declared.isEmpty()
        || QStringConverter::encodingForName(declared.constData()) == QStringConverter::Utf8)
        return encoding;
    encoding.m_unitByUnit = false;
    if (!QStringEncoder(declared.constData()).isValid()) {
        *reason = QCoreApplication::translate("InPlaceEdit", "no encoder for %1")
                      .arg(QString::fromLatin1(declared));
        return std::nullopt;
    }
    encoding.m_kind = Kind::Named;
    encoding.m_name = declared;
    return encoding;
}

// The pieces one after the other. A large result is put together in up to four parts at once,
// so that its fresh memory is mapped and filled on as many cores.
QByteArray joined(const std::vector<QByteArrayView> &pieces)
{
    qsizetype total = 0;
    for (const QByteArrayView piece : pieces)
        total += piece.size();
    QByteArray out(total, Qt::Uninitialized);
    char *const target = out.data();
    constexpr qsizetype PartsFrom = qsizetype(8) << 20; // bytes
    const int parts
        = total < PartsFrom ? 1 : int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    const auto copyPart = [&](int part) {
        const qsizetype from = total * part / parts;
        const qsizetype to = total * (part + 1) / parts;
        qsizetype at = 0;
        for (const QByteArrayView piece : pieces) {
            const qsizetype start = std::max(from, at);
            const qsizetype end = std::min(to, at + piece.size());
            if (start < end)
                std::memcpy(target + start, piece.data() + (start - at), size_t(end - start));
            at += piece.size();
        }
    };
    std::vector<std::thread> helpers;
    int part = 1;
    try {
        helpers.reserve(size_t(parts));
        for (; part < parts; ++part)
            helpers.emplace_back(copyPart, part);
    } catch (...) {
        // No more threads to be had: the parts left are copied here.
    }
    for (int rest = part; rest < parts; ++rest)
        copyPart(rest);
    copyPart(0);
    for (std::thread &helper : helpers)
        helper.join();
    return out;
}

QString cannot(const QString &why)
{
    return QCoreApplication::translate("InPlaceEdit", "the change cannot be made in place: %1")
        .arg(why);
}

} // namespace

// The edits of one change: computed from the ranges the scan saw and what the structure reported,
// then put together and checked.
class InPlaceEditor
{
public:
    InPlaceEditor(const InPlaceEdit &edit, const FileEncoding &encoding)
        : m_edit(edit)
        , m_bytes(edit.m_bytes)
        , m_ranges(*edit.m_ranges)
        , m_elements(edit.m_ranges->elements)
        , m_width(edit.m_ranges->unitWidth)
        , m_encoding(encoding)
    { }

    std::optional<QByteArray> run(QString *reason, InPlaceEdit::Check *checked);

private:
    using Edit = InPlaceEdit::Edit;
    using Element = ElementRanges::Element;
    // New nodes after the last child of an element, as the text written for them.
    struct Insertion
    {
        int parent = 0;
        std::vector<AddonNode> nodes;
        QByteArray text;
        // Right behind the element's start tag or its last element child, or into <a/>: no text
        // or other node of the file touches the new text.
        bool clean = false;
    };

    bool fail(const QString &reason) { return refuse(cannot(reason)); }
    bool refuse(const QString &message)
    {
        if (m_failure.isEmpty())
            m_failure = message;
        return false;
    }
    // The value in the file's encoding, as character data.
    std::optional<QByteArray> valueText(QStringView label, QStringView value)
    {
        std::optional<QByteArray> text = m_encoding.text(value);
        if (!text)
            refuse(QCoreApplication::translate("LaunchFile",
                "The value of \"%1\" holds a character that cannot be written "
                "to the launch file; the launch file was not written.")
                       .arg(label));
        return text;
    }
    char32_t unit(qsizetype offset) const { return m_ranges.unitAt(m_bytes, offset); }
    bool blank(qsizetype offset) const { return m_ranges.isBlankAt(m_bytes, offset); }
    qsizetype blankStartBefore(qsizetype offset) const
    {
        while (offset - m_width >= m_ranges.byteOrderMark && blank(offset - m_width))
            offset -= m_width;
        return offset;
    }
    QByteArray blankBefore(qsizetype offset) const
    {
        const qsizetype from = blankStartBefore(offset);
        return m_bytes.mid(from, offset - from);
    }
    // Behind the last thing inside the element but the blanks before its end tag.
    qsizetype contentEnd(const Element &element) const
    {
        qsizetype at = element.endTagStart;
        while (at - m_width >= element.startTagEnd && blank(at - m_width))
            at -= m_width;
        return at;
    }
    bool spansLines(const Element &element) const
    {
        for (qsizetype at = element.start; at < element.end; at += m_width) {
            if (unit(at) == '\n')
                return true;
        }
        return false;
    }
    QByteArray nameOf(const Element &element) const
    {
        return m_bytes.mid(element.start + m_width, element.nameEnd - element.start - m_width);
    }
    bool hasLineBreak(const QByteArray &text) const
    {
        for (qsizetype at = 0; at < text.size(); at += m_width) {
            if (m_ranges.unitAt(text, at) == '\n')
                return true;
        }
        return false;
    }
    // One level deeper than the blanks of separator: its indentation again, a tab for tabs, two
    // blanks below the margin.
    QByteArray deeper(const QByteArray &separator) const
    {
        qsizetype indent = separator.size();
        while (indent - m_width >= 0) {
            const char32_t c = m_ranges.unitAt(separator, indent - m_width);
            if (c != ' ' && c != '\t')
                break;
            indent -= m_width;
        }
        const QByteArray indentation = separator.mid(indent);
        if (indentation.isEmpty())
            return separator + m_encoding.ascii("  ");
        if (m_ranges.unitAt(indentation, 0) == '\t')
            return separator + m_encoding.ascii("\t");
        return separator + indentation;
    }

    bool setValue(int element, QStringView label, QStringView value);
    void remove(int element);
    bool append(int parent, const std::vector<AddonNode> &nodes, bool topLevel);
    std::optional<QByteArray> elementText(const AddonNode &node, const QByteArray &childSeparator,
        const QByteArray &closingSeparator);
    bool checked(const QByteArray &bytes, QString *reason, InPlaceEdit::Check *used) const;
    bool provenLocally(const QByteArray &edited) const;
    bool blankAroundRemoved() const;
    bool blanksOnly(qsizetype from, qsizetype to) const;
    bool editedRange(const Element &element, qsizetype *start, qsizetype *end) const;
    // The depth of the element's children: 1 below the document element, 2 below an entry.
    int depthBelow(int element) const { return element == 0 ? 1 : 2; }
    bool readsAs(const QByteArray &fragment, int depth, const std::vector<AddonNode> &nodes) const;

    const InPlaceEdit &m_edit;
    const QByteArray &m_bytes;
    const ElementRanges &m_ranges;
    const std::vector<Element> &m_elements;
    const int m_width;
    const FileEncoding &m_encoding;
    std::vector<Edit> m_edits;
    QString m_failure;
    // What the local check reads again: each element of the file whose node changed, with the
    // node; the new nodes' texts; the elements taken out. m_local is false where a change is not
    // among these.
    std::vector<std::pair<int, AddonNode>> m_changedElements;
    std::vector<Insertion> m_insertions;
    std::vector<int> m_removed;
    bool m_local = true;
};

bool InPlaceEditor::setValue(int index, QStringView label, QStringView value)
{
    const Element &element = m_elements[size_t(index)];
    if (element.holdsMarkup)
        return fail(
            QCoreApplication::translate("InPlaceEdit", "an element holds more than a text"));
    const std::optional<QByteArray> valueBytes = valueText(label, value);
    if (!valueBytes)
        return false;
    const QByteArray &text = *valueBytes;
    if (!element.emptyTag) {
        m_edits.push_back({ element.startTagEnd, element.endTagStart, text });
        return true;
    }
    if (value.isEmpty())
        return true;
    // <Path/> becomes <Path>...</Path>: its "/>" is the end of a start tag and an end tag.
    m_edits.push_back({ element.startTagEnd - 2 * m_width, element.startTagEnd,
        m_encoding.ascii(">") + text + m_encoding.ascii("</") + nameOf(element)
            + m_encoding.ascii(">") });
    return true;
}

// The element's bytes, and the line(s) it stood on where nothing else stands on them.
void InPlaceEditor::remove(int index)
{
    m_removed.push_back(index);
    const Element &element = m_elements[size_t(index)];
    qsizetype from = element.start;
    while (from - m_width >= m_ranges.byteOrderMark
        && (unit(from - m_width) == ' ' || unit(from - m_width) == '\t'))
        from -= m_width;
    const bool lineStart = from - m_width < m_ranges.byteOrderMark || unit(from - m_width) == '\n';
    qsizetype to = element.end;
    while (unit(to) == ' ' || unit(to) == '\t')
        to += m_width;
    bool lineEnd = true;
    if (unit(to) == '\r' && unit(to + m_width) == '\n')
        to += 2 * m_width;
    else if (unit(to) == '\n')
        to += m_width;
    else
        lineEnd = false;
    if (lineStart && lineEnd)
        m_edits.push_back({ from, to, {} });
    else
        m_edits.push_back({ element.start, element.end, {} });
}

std::optional<QByteArray> InPlaceEditor::elementText(
    const AddonNode &node, const QByteArray &childSeparator, const QByteArray &closingSeparator)
{
    if (nodeKind(node.label()) != NodeKind::Element) {
        fail(QCoreApplication::translate("InPlaceEdit", "a new node that is not an element"));
        return std::nullopt;
    }
    const std::optional<QByteArray> name = m_encoding.markup(node.label());
    if (!name) {
        fail(QCoreApplication::translate(
            "InPlaceEdit", "an element name the file's encoding cannot hold"));
        return std::nullopt;
    }
    if (node.childCount() == 0) {
        if (node.value().isEmpty())
            return m_encoding.ascii("<") + *name + m_encoding.ascii("/>");
        const std::optional<QByteArray> value = valueText(node.label(), node.value());
        if (!value)
            return std::nullopt;
        return m_encoding.ascii("<") + *name + m_encoding.ascii(">") + *value
            + m_encoding.ascii("</") + *name + m_encoding.ascii(">");
    }
    QByteArray text = m_encoding.ascii("<") + *name + m_encoding.ascii(">");
    for (int row = 0; row < node.childCount(); ++row) {
        // Deeper levels than an entry's settings are written on one line.
        const std::optional<QByteArray> child = elementText(node.child(row), {}, {});
        if (!child)
            return std::nullopt;
        text += childSeparator + *child;
    }
    return text + closingSeparator + m_encoding.ascii("</") + *name + m_encoding.ascii(">");
}

// New nodes after the last child of the element: in the separator that stands before its last
// element child, a new entry laid out as the last entry is.
bool InPlaceEditor::append(int parentIndex, const std::vector<AddonNode> &nodes, bool topLevel)
{
    const Element &parent = m_elements[size_t(parentIndex)];
    QByteArray separator;
    QByteArray childSeparator;
    QByteArray closingSeparator;
    int model = -1; // the element whose layout the new ones take
    if (topLevel) {
        // The last entry that stays, else the last element that stays (a setting of the header).
        const AddonNode root = m_edit.m_structure.root();
        int anyElement = -1;
        for (int row = root.childCount() - 1; row >= 0 && model < 0; --row) {
            const AddonNode node = root.child(row);
            if (m_edit.m_inserted.contains(node.id()))
                continue;
            const int element = m_edit.elementOf(node.id());
            if (element < 0)
                continue;
            if (anyElement < 0)
                anyElement = element;
            if (launchformat::isEntry(node))
                model = element;
        }
        if (model >= 0) {
            const Element &entry = m_elements[size_t(model)];
            separator = blankBefore(entry.start);
            if (entry.lastChild >= 0) {
                const Element &last = m_elements[size_t(entry.lastChild)];
                childSeparator = blankBefore(last.start);
                closingSeparator
                    = m_bytes.mid(contentEnd(entry), entry.endTagStart - contentEnd(entry));
            } else if (spansLines(entry)) {
                childSeparator = deeper(separator);
                closingSeparator = separator;
            }
        } else if (anyElement >= 0) {
            separator = blankBefore(m_elements[size_t(anyElement)].start);
            if (hasLineBreak(separator)) {
                childSeparator = deeper(separator);
                closingSeparator = separator;
            }
        }
    } else if (parent.lastChild >= 0) {
        separator = blankBefore(m_elements[size_t(parent.lastChild)].start);
    }

    QByteArray text;
    for (const AddonNode &node : nodes) {
        const std::optional<QByteArray> element
            = elementText(node, childSeparator, closingSeparator);
        if (!element)
            return false;
        text += separator + *element;
    }
    Insertion insertion { parentIndex, nodes, text, true };
    if (parent.emptyTag) {
        m_edits.push_back({ parent.startTagEnd - 2 * m_width, parent.startTagEnd,
            m_encoding.ascii(">") + text + m_encoding.ascii("</") + nameOf(parent)
                + m_encoding.ascii(">") });
    } else {
        const qsizetype at = contentEnd(parent);
        insertion.clean = at == parent.startTagEnd
            || (parent.lastChild >= 0 && at == m_elements[size_t(parent.lastChild)].end);
        m_edits.push_back({ at, at, text });
    }
    m_insertions.push_back(std::move(insertion));
    return true;
}

std::optional<QByteArray> InPlaceEditor::run(QString *reason, InPlaceEdit::Check *checked)
{
    qsizetype changedSeen = 0;
    for (const int element : m_edit.m_removedElements)
        remove(element);

    const AddonNode root = m_edit.m_structure.root();
    std::vector<AddonNode> newTopLevel;
    for (int row = 0; row < root.childCount(); ++row) {
        const AddonNode node = root.child(row);
        if (m_edit.m_inserted.contains(node.id())) {
            newTopLevel.push_back(node);
            continue;
        }
        if (!newTopLevel.empty()) {
            fail(
                QCoreApplication::translate("InPlaceEdit", "a new node before one that was there"));
            break;
        }
        const int element = m_edit.elementOf(node.id());
        const bool changed = m_edit.m_changedValues.contains(node.id());
        changedSeen += changed ? 1 : 0;
        if (element < 0) {
            // A change of a node that is no element (a comment, a text) goes unwritten: only the
            // whole check tells.
            if (changed || m_edit.m_changedEntries.contains(node.id()))
                m_local = false;
            continue;
        }
        if (changed)
            m_changedElements.emplace_back(element, node);
        if (changed && node.childCount() == 0)
            setValue(element, node.label(), node.value());
        if (!m_edit.m_changedEntries.contains(node.id()))
            continue;
        std::vector<AddonNode> newChildren;
        for (int childRow = 0; childRow < node.childCount(); ++childRow) {
            const AddonNode child = node.child(childRow);
            if (m_edit.m_inserted.contains(child.id())) {
                newChildren.push_back(child);
                continue;
            }
            if (!newChildren.empty()) {
                fail(QCoreApplication::translate(
                    "InPlaceEdit", "a new setting before one that was there"));
                break;
            }
            const int childElement = m_edit.elementOf(child.id());
            if (!m_edit.m_changedValues.contains(child.id()))
                continue;
            ++changedSeen;
            if (childElement < 0) {
                m_local = false;
                continue;
            }
            m_changedElements.emplace_back(childElement, child);
            if (child.childCount() > 0)
                fail(QCoreApplication::translate(
                    "InPlaceEdit", "the setting %1 holds more than a text")
                         .arg(child.label()));
            else
                setValue(childElement, child.label(), child.value());
        }
        if (!newChildren.empty())
            append(element, newChildren, false);
    }
    if (!newTopLevel.empty())
        append(0, newTopLevel, true);
    // A node changed and then taken out, or one whose number a new node took.
    if (changedSeen != m_edit.m_changedValues.size())
        m_local = false;
    if (!m_failure.isEmpty()) {
        *reason = m_failure;
        return std::nullopt;
    }

    std::stable_sort(m_edits.begin(), m_edits.end(),
        [](const Edit &one, const Edit &other) { return one.from < other.from; });
    std::vector<QByteArrayView> pieces;
    qsizetype at = 0;
    for (const Edit &edit : m_edits) {
        if (edit.from < at) {
            *reason = cannot(
                QCoreApplication::translate("InPlaceEdit", "two changes touch the same bytes"));
            return std::nullopt;
        }
        pieces.push_back(QByteArrayView(m_bytes).sliced(at, edit.from - at));
        pieces.push_back(edit.text);
        at = edit.to;
    }
    pieces.push_back(QByteArrayView(m_bytes).sliced(at));
    const QByteArray edited = joined(pieces);
    if (!this->checked(edited, reason, checked))
        return std::nullopt;
    return edited;
}

// The edited bytes read with the strict reader to exactly the structure that the change left:
// shown by reading again only what the change wrote where that shows it, else by reading the
// whole file again.
bool InPlaceEditor::checked(
    const QByteArray &bytes, QString *reason, InPlaceEdit::Check *used) const
{
    if (m_edit.m_check == InPlaceEdit::Check::Local && provenLocally(bytes)) {
        if (used)
            *used = InPlaceEdit::Check::Local;
        return true;
    }
    if (used)
        *used = InPlaceEdit::Check::Whole;
    QString cause;
    if (!xmlReadsAs(bytes, m_edit.m_structure, &cause)) {
        *reason = cannot(QCoreApplication::translate(
            "InPlaceEdit", "the edited file would not read to the changed list (%1)")
                             .arg(cause));
        return false;
    }
    return true;
}

namespace {

bool sameSubtree(const AddonNode &read, const AddonNode &expected)
{
    if (read.label() != expected.label() || read.value() != expected.value()
        || read.childCount() != expected.childCount())
        return false;
    for (int row = 0; row < read.childCount(); ++row) {
        if (!sameSubtree(read.child(row), expected.child(row)))
            return false;
    }
    return true;
}

} // namespace

// Whether the edited bytes read as the structure, shown without reading them whole. The bytes
// read (they gave the structure as it was), and every byte the change did not write stays where
// it was. The reader's way through the bytes it reads is the same wherever it meets the same
// bytes in the same state: inside an element's content, after the same start of the file (which
// decides the encoding), with no document type (none is taken) and without namespaces (the
// reader leaves them unprocessed). So the edited bytes read as the structure when:
// - each text the change wrote reads, after the same start of the file and as deep, to exactly
//   the nodes it stands for: the whole element of each node whose value or children changed, the
//   new nodes after the last child of an element;
// - no text of the file runs into a text the change wrote, or into another across a gap it made:
//   new nodes go right behind a start tag or an element's end, and an element taken out had only
//   blanks between it and its neighbouring elements (or the tags of its parent);
// - what the reader counts over the whole file stays within its limit (the nodes), and the
//   structure's header and its untouched nodes are as they were read (the structure reports each
//   change of a node; its header is compared).
// Where one of these does not hold (an encoding in which a character may depend on the ones
// before it, a change next to a comment or a text, a change this does not follow), the whole
// file is read again instead.
bool InPlaceEditor::provenLocally(const QByteArray &edited) const
{
    if (!m_local || !m_encoding.decodesUnitByUnit())
        return false;
    const AddonStructure &structure = m_edit.m_structure;
    if (structure.rootType() != m_edit.m_rootType
        || structure.rootVersion() != m_edit.m_rootVersion)
        return false;
    if (structure.nodeCount() > MaxLaunchFileElements)
        return false;
    for (const Insertion &insertion : m_insertions) {
        if (!insertion.clean)
            return false;
        // An element taken out beside new nodes under the same parent: the new ones' place
        // moved.
        for (const int removed : m_removed) {
            if (m_elements[size_t(removed)].parent == insertion.parent)
                return false;
        }
    }
    if (!blankAroundRemoved())
        return false;
    for (const Insertion &insertion : m_insertions) {
        if (!readsAs(insertion.text, depthBelow(insertion.parent), insertion.nodes))
            return false;
    }
    for (const auto &[index, node] : m_changedElements) {
        const Element &element = m_elements[size_t(index)];
        qsizetype start = 0;
        qsizetype end = 0;
        if (element.parent < 0 || !editedRange(element, &start, &end)
            || !readsAs(edited.mid(start, end - start), depthBelow(element.parent), { node }))
            return false;
    }
    return true;
}

bool InPlaceEditor::blanksOnly(qsizetype from, qsizetype to) const
{
    for (qsizetype at = from; at < to; at += m_width) {
        if (!blank(at))
            return false;
    }
    return true;
}

// Between each element taken out and the elements beside it (or its parent's tags) only blanks:
// once it is gone, what stood before it and after it meet, and blanks read as nothing there.
bool InPlaceEditor::blankAroundRemoved() const
{
    if (m_removed.empty())
        return true;
    std::vector<int> removed = m_removed;
    std::sort(removed.begin(), removed.end());
    std::vector<int> parents;
    for (const int index : removed)
        parents.push_back(m_elements[size_t(index)].parent);
    std::sort(parents.begin(), parents.end());
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    for (const int parentIndex : parents) {
        if (parentIndex < 0)
            return false;
        const Element &parent = m_elements[size_t(parentIndex)];
        qsizetype before = parent.startTagEnd;
        for (int child = parent.firstChild; child >= 0;) {
            const Element &element = m_elements[size_t(child)];
            const int next = element.nextSibling;
            if (std::binary_search(removed.begin(), removed.end(), child)) {
                const qsizetype after
                    = next >= 0 ? m_elements[size_t(next)].start : parent.endTagStart;
                if (!blanksOnly(before, element.start) || !blanksOnly(element.end, after))
                    return false;
            }
            before = element.end;
            child = next;
        }
    }
    return true;
}

// Where the element lies in the edited bytes; false when an edit crosses its start or end.
bool InPlaceEditor::editedRange(const Element &element, qsizetype *start, qsizetype *end) const
{
    qsizetype startShift = 0;
    qsizetype endShift = 0;
    for (const Edit &edit : m_edits) {
        if ((edit.from < element.start && element.start < edit.to)
            || (edit.from < element.end && element.end < edit.to))
            return false;
        const qsizetype shift = edit.text.size() - (edit.to - edit.from);
        // Text put in at the element's start goes before it; at its end, after it.
        if (edit.to <= element.start)
            startShift += shift;
        if (edit.to <= element.end && edit.from < element.end)
            endShift += shift;
    }
    *start = element.start + startShift;
    *end = element.end + endShift;
    return *start < *end;
}

// Whether the fragment, read after the file's start in as many elements as deep, gives exactly
// the nodes.
bool InPlaceEditor::readsAs(
    const QByteArray &fragment, int depth, const std::vector<AddonNode> &nodes) const
{
    QByteArray document = m_bytes.left(m_elements.front().start);
    for (int level = 0; level < depth; ++level)
        document += m_encoding.ascii("<a>");
    document += fragment;
    for (int level = 0; level < depth; ++level)
        document += m_encoding.ascii("</a>");
    AddonStructure read;
    if (!loadTreeFromXml(document, read, nullptr))
        return false;
    AddonNode under = read.root();
    for (int level = 1; level < depth; ++level) {
        if (under.childCount() != 1)
            return false;
        under = under.child(0);
    }
    if (under.childCount() != int(nodes.size()))
        return false;
    for (int row = 0; row < under.childCount(); ++row) {
        if (!sameSubtree(under.child(row), nodes[size_t(row)]))
            return false;
    }
    return true;
}

InPlaceEdit::Scan::Scan(const QByteArray &bytes)
    : m_bytes(bytes)
    , m_ranges(scanElementRanges(bytes))
{ }

InPlaceEdit::InPlaceEdit(const QByteArray &bytes, AddonStructure &structure)
    : InPlaceEdit(bytes, structure, std::nullopt)
{ }

InPlaceEdit::InPlaceEdit(
    const QByteArray &bytes, AddonStructure &structure, std::optional<Scan> scan)
    : m_bytes(bytes)
    , m_structure(structure)
    , m_ranges(scan && scan->m_bytes.isSharedWith(bytes) ? std::move(scan->m_ranges)
                                                         : scanElementRanges(bytes))
    , m_rootType(structure.rootType())
    , m_rootVersion(structure.rootVersion())
{
    if (!m_ranges)
        fail(QCoreApplication::translate("InPlaceEdit", "the file's elements were not found"));
    else
        mapStructure();
    watch();
}

InPlaceEdit::~InPlaceEdit()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
}

void InPlaceEdit::fail(const QString &reason)
{
    if (m_failure.isEmpty())
        m_failure = reason;
}

int InPlaceEdit::elementOf(quint32 node) const
{
    return node < m_elementOf.size() ? m_elementOf[node] : -1;
}

// Whether the node's label is the name of the element, where it is of ASCII letters; others are
// left to the check of the edited bytes.
bool InPlaceEdit::sameName(QStringView label, const ElementRanges::Element &element) const
{
    const int width = m_ranges->unitWidth;
    const qsizetype units = (element.nameEnd - element.start) / width - 1;
    if (units != label.size())
        return std::any_of(label.begin(), label.end(), [](QChar c) { return c.unicode() >= 0x80; });
    const char *data = m_bytes.constData();
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t c = label.at(i).unicode();
        const char32_t unit = width == 1
            ? char32_t(static_cast<unsigned char>(data[element.start + 1 + i]))
            : m_ranges->unitAt(m_bytes, element.start + (i + 1) * width);
        if (unit != c && c < 0x80)
            return false;
    }
    return true;
}

// Pairs the element children of parent with those of its element, in their order, passing over
// the rows from first to last (nodes just added).
bool InPlaceEdit::mapChildren(const AddonNode &parent, int parentElement, int first, int last)
{
    const std::vector<ElementRanges::Element> &elements = m_ranges->elements;
    int element = elements[size_t(parentElement)].firstChild;
    // The names of the elements some siblings on are asked of the memory early: those of a large
    // file lie far apart.
    int ahead = element;
    for (int step = 0; step < 8 && ahead >= 0; ++step)
        ahead = elements[size_t(ahead)].nextSibling;
    for (int row = 0; row < parent.childCount(); ++row) {
        const AddonNode node = parent.child(row);
        if ((row >= first && row <= last) || nodeKind(node.label()) != NodeKind::Element)
            continue;
        if (ahead >= 0) {
            prefetch(m_bytes.constData()[elements[size_t(ahead)].start]);
            ahead = elements[size_t(ahead)].nextSibling;
        }
        if (element < 0 || !sameName(node.label(), elements[size_t(element)]))
            return false;
        if (node.id() >= m_elementOf.size())
            m_elementOf.resize(std::max<size_t>(node.id() + 1, m_elementOf.size() * 2), -1);
        m_elementOf[node.id()] = element;
        element = elements[size_t(element)].nextSibling;
    }
    return element < 0;
}

QString InPlaceEdit::differsReason()
{
    return QCoreApplication::translate(
        "InPlaceEdit", "the file's elements differ from the list read");
}

// Pairs the top-level nodes with the document element's children. The settings below one are
// paired when a change first reaches them (mapSettings): most are never asked for.
bool InPlaceEdit::mapStructure()
{
    if (!mapChildren(m_structure.root(), 0, 0, -1)) {
        fail(differsReason());
        return false;
    }
    return true;
}

// Pairs the children of a top-level node with its element's children, once, before a change
// below it is recorded; rows first to last were just added.
void InPlaceEdit::mapSettings(const AddonNode &node, int first, int last)
{
    const int element = elementOf(node.id());
    if (element < 0 || !m_failure.isEmpty() || m_settingsMapped.contains(node.id()))
        return;
    m_settingsMapped.insert(node.id());
    if (!mapChildren(node, element, first, last))
        fail(differsReason());
}

void InPlaceEdit::watch()
{
    AddonStructure *structure = &m_structure;
    m_connections << QObject::connect(structure, &QAbstractItemModel::rowsInserted,
        [this](const QModelIndex &parent, int first, int last) {
            recordInserted(parent, first, last);
        });
    m_connections << QObject::connect(structure, &QAbstractItemModel::rowsAboutToBeRemoved,
        [this](const QModelIndex &parent, int first, int last) {
            recordRemoved(parent, first, last);
        });
    m_connections << QObject::connect(structure, &QAbstractItemModel::dataChanged,
        [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
            recordChanged(topLeft, bottomRight);
        });
    const auto rearranged
        = [this] { fail(QCoreApplication::translate("InPlaceEdit", "the list was rearranged")); };
    m_connections << QObject::connect(
        structure, &QAbstractItemModel::modelAboutToBeReset, rearranged);
    m_connections << QObject::connect(
        structure, &QAbstractItemModel::layoutAboutToBeChanged, rearranged);
    m_connections << QObject::connect(
        structure, &QAbstractItemModel::rowsAboutToBeMoved, rearranged);
}

namespace {

// Whether the node or one of its ancestors is one of nodes.
bool within(const AddonNode &node, const QSet<quint32> &nodes)
{
    for (AddonNode at = node; at && at.parent(); at = at.parent()) {
        if (nodes.contains(at.id()))
            return true;
    }
    return false;
}

} // namespace

void InPlaceEdit::recordInserted(const QModelIndex &parent, int first, int last)
{
    const AddonNode parentNode = parent.isValid() ? m_structure.nodeOf(parent) : m_structure.root();
    if (parent.isValid() && within(parentNode, m_inserted))
        return;
    const bool topLevel = !parent.isValid();
    if (!topLevel && parent.parent().isValid()) {
        fail(QCoreApplication::translate("InPlaceEdit", "a node added below an entry's settings"));
        return;
    }
    if (!topLevel)
        mapSettings(parentNode, first, last);
    for (int row = first; row <= last; ++row)
        m_inserted.insert(parentNode.child(row).id());
    if (!topLevel)
        m_changedEntries.insert(parentNode.id());
}

void InPlaceEdit::recordRemoved(const QModelIndex &parent, int first, int last)
{
    const AddonNode parentNode = parent.isValid() ? m_structure.nodeOf(parent) : m_structure.root();
    if (parent.isValid() && within(parentNode, m_inserted))
        return;
    if (parent.isValid() && !parent.parent().isValid())
        mapSettings(parentNode);
    for (int row = first; row <= last; ++row) {
        const AddonNode node = parentNode.child(row);
        if (m_inserted.remove(node.id()))
            continue;
        const int element = elementOf(node.id());
        if (element < 0) {
            fail(QCoreApplication::translate(
                "InPlaceEdit", "a node taken out that is not an element of the file's top levels"));
            return;
        }
        m_removedElements.push_back(element);
        m_elementOf[node.id()] = -1;
    }
}

void InPlaceEdit::recordChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    const QModelIndex parent = topLeft.parent();
    const AddonNode parentNode = parent.isValid() ? m_structure.nodeOf(parent) : m_structure.root();
    if (parent.isValid() && within(parentNode, m_inserted))
        return;
    if (parent.isValid() && !parent.parent().isValid())
        mapSettings(parentNode);
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const AddonNode node = parentNode.child(row);
        if (!node || m_inserted.contains(node.id()))
            continue;
        if (parent.isValid() && parent.parent().isValid()) {
            fail(QCoreApplication::translate(
                "InPlaceEdit", "a value changed below an entry's settings"));
            return;
        }
        m_changedValues.insert(node.id());
        if (parent.isValid())
            m_changedEntries.insert(parentNode.id());
    }
}

std::optional<QByteArray> InPlaceEdit::editedBytes(QString *reason, Check *checked) const
{
    if (!m_failure.isEmpty()) {
        *reason = cannot(m_failure);
        return std::nullopt;
    }
    QString cause;
    const std::optional<FileEncoding> encoding = FileEncoding::of(m_bytes, &cause);
    if (!encoding) {
        *reason = cannot(cause);
        return std::nullopt;
    }
    InPlaceEditor editor(*this, *encoding);
    return editor.run(reason, checked);
}
