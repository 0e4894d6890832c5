#include "launchfilereader.h"

#include "addonstructure.h"
#include "declaredencoding.h"
#include "launchformat.h"
#include "markuplimits.h"
#include "markupnodes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace {

// A launch file repeats a handful of element names ("Launch.Addon", "Name", "Path") thousands of
// times; the first ones met are kept, so that each further element of that name costs no new
// string. A file full of distinct names costs nothing more than without them.
class StringPool
{
public:
    StringPool(qsizetype maxLength, size_t maxStrings)
        : m_maxLength(maxLength)
        , m_maxStrings(maxStrings)
    { }

    QString get(QStringView text)
    {
        if (text.size() > m_maxLength)
            return text.toString();
        for (const QString &known : m_strings) {
            if (known == text)
                return known;
        }
        QString added = text.toString();
        if (m_strings.size() < m_maxStrings)
            m_strings.push_back(added);
        return added;
    }

private:
    const qsizetype m_maxLength;
    const size_t m_maxStrings;
    std::vector<QString> m_strings;
};

// Reads the file element by element into a detached tree. Whether an element is a leaf with a
// text value or a container is known only at its end tag, so the text met inside the innermost
// open element waits in one buffer until the next child or the end tag decides what it is.
class Reader
{
public:
    Reader() { m_xml.setNamespaceProcessing(false); }
    // Instead of building a tree, the reading is compared with this one (under the root it is
    // given) node by node, and stops where they first differ.
    explicit Reader(const AddonNode &expected)
        : Reader()
    {
        m_expected = expected;
    }

    // Bytes are read through a device, so that the parser decodes them a block at a time
    // instead of holding the whole document a second time as UTF-16.
    void setDevice(QIODevice *device) { m_xml.setDevice(device); }
    // Text handed over as a string is read as it is; its declaration's encoding is not looked at.
    void setText(const QString &text) { m_xml.addData(text); }
    // The values and names of a file are fewer code units than the file has.
    void reserveTexts(qsizetype units) { m_tree.reserveTexts(units); }

    bool read(QString *reason);

    AddonTree takeTree() { return std::move(m_tree); }
    QString rootName;
    QString type;
    QString version;
    bool hasType = false;
    bool hasVersion = false;
    // The reading stopped at one of the limits, not at a fault of the markup.
    bool beyondLimits = false;
    // Compared with a tree: the reading stopped where it differs from it.
    bool differs = false;

private:
    bool fail(QString *reason, const QString &why)
    {
        if (reason)
            *reason = why;
        return false;
    }
    bool refuse(QString *reason, const QString &why)
    {
        beyondLimits = true;
        return fail(reason, why);
    }

    void readRootElement();
    void addChild(const QString &label, QStringView value = {})
    {
        flushText();
        append(label, value);
    }
    // The waiting text becomes a "#text" node of the innermost open element, with the text as its
    // value, unless it is only layout between elements.
    void flushText()
    {
        if (m_textHasContent)
            append(QStringLiteral("#text"), m_text);
        m_text.resize(0);
        m_textHasContent = false;
    }
    // A node after the last one of the innermost open element: into the tree, or compared with
    // the node the expected tree has there.
    struct Open
    {
        AddonTree::NodeId id = AddonTree::RootId;
        AddonNode expected;
        int children = 0; // read so far
    };
    Open append(const QString &label, QStringView value, bool element = false)
    {
        if (m_expected)
            return compare(label, value, element);
        ++m_nodes;
        Open &parent = m_open.back();
        ++parent.children;
        return { m_tree.appendChild(parent.id, label, value), {}, 0 };
    }
    // An element's value is known only at its end tag: it is compared there.
    Open compare(QStringView label, QStringView value, bool element)
    {
        ++m_nodes;
        Open &parent = m_open.back();
        const int row = parent.children++;
        const AddonNode node
            = row < parent.expected.childCount() ? parent.expected.child(row) : AddonNode();
        if (!node || node.label() != label || (!element && node.value() != value))
            differs = true;
        return { AddonTree::RootId, node, 0 };
    }
    void endElement();

    QXmlStreamReader m_xml;
    StringPool m_names { 64, 32 };
    AddonTree m_tree;
    AddonNode m_expected;
    // The open elements, the document element first (stands for the invisible root).
    std::vector<Open> m_open;
    QString m_text; // character data of the innermost open element since its last child
    bool m_textHasContent = false;
    int m_nodes = 0; // in the tree so far
};

bool Reader::read(QString *reason)
{
    bool rootSeen = false;
    while (!m_xml.atEnd()) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::DTD:
            return refuse(reason,
                QCoreApplication::translate(
                    "LaunchFile", "document type declarations are not accepted"));
        case QXmlStreamReader::EntityReference:
            return fail(
                reason, QCoreApplication::translate("LaunchFile", "unresolved entity reference"));
        case QXmlStreamReader::StartElement:
            if (!rootSeen) {
                rootSeen = true;
                readRootElement();
                break;
            }
            // Not a limit for good: in a damaged file, tags that were never closed look like
            // nesting, and the recovery closes them.
            if (int(m_open.size()) >= MaxLaunchFileDepth)
                return fail(reason,
                    QCoreApplication::translate(
                        "LaunchFile", "elements nested deeper than %1 levels")
                        .arg(MaxLaunchFileDepth));
            flushText();
            // Compared, a name needs no string of its own.
            m_open.push_back(m_expected ? compare(m_xml.qualifiedName(), {}, true)
                                        : append(m_names.get(m_xml.qualifiedName()), {}, true));
            break;
        case QXmlStreamReader::EndElement:
            endElement();
            break;
        case QXmlStreamReader::Characters:
            if (m_open.empty())
                break;
            if (m_xml.isCDATA()) {
                addChild(QStringLiteral("#cdata-section"), m_xml.text());
                break;
            }
            // The stream splits text around references; the document has one text node there.
            m_text.append(m_xml.text());
            if (!m_textHasContent && !launchformat::isXmlSpace(m_xml.text()))
                m_textHasContent = true;
            break;
        case QXmlStreamReader::Comment:
            if (!m_open.empty())
                addChild(QStringLiteral("#comment"), m_xml.text());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            if (!m_open.empty())
                addChild(m_names.get(instructionLabel(m_xml.processingInstructionTarget())),
                    m_xml.processingInstructionData());
            break;
        default:
            break;
        }
        if (m_nodes > MaxLaunchFileElements)
            return refuse(reason, tooManyElementsReason());
        if (differs)
            return fail(reason,
                QCoreApplication::translate(
                    "LaunchFile", "line %1 reads to another node than expected")
                    .arg(m_xml.lineNumber()));
    }
    if (m_xml.hasError())
        return fail(reason,
            QCoreApplication::translate("LaunchFile", "line %1, column %2: %3")
                .arg(m_xml.lineNumber())
                .arg(m_xml.columnNumber())
                .arg(m_xml.errorString()));
    if (!rootSeen)
        return fail(reason, QCoreApplication::translate("LaunchFile", "no document element"));
    return true;
}

void Reader::readRootElement()
{
    const QXmlStreamAttributes attributes = m_xml.attributes();
    rootName = m_xml.qualifiedName().toString();
    hasType = attributes.hasAttribute(launchformat::TypeAttribute.toString());
    type = attributes.value(launchformat::TypeAttribute.toString()).toString();
    hasVersion = attributes.hasAttribute(launchformat::VersionAttribute.toString());
    version = attributes.value(launchformat::VersionAttribute.toString()).toString();
    m_open.push_back({ AddonTree::RootId, m_expected, 0 });
}

// An element holding nothing but one text is a leaf whose value is that text; anything else
// keeps an empty value and its children are nodes. The document element is never a leaf: its
// children are the top-level nodes.
void Reader::endElement()
{
    const bool root = m_open.size() == 1;
    if (!root && m_open.back().children == 0 && m_textHasContent) {
        const Open &element = m_open.back();
        if (!m_expected)
            m_tree.setValue(element.id, m_text);
        else if (element.expected
            && (element.expected.childCount() != 0 || element.expected.value() != m_text))
            differs = true;
        m_text.resize(0);
        m_textHasContent = false;
    } else {
        flushText();
        // Compared: a node that holds more than the reading found, or a value beside children.
        const Open &element = m_open.back();
        if (m_expected && element.expected
            && (element.expected.childCount() != element.children
                || (!root && !element.expected.value().isEmpty())))
            differs = true;
    }
    m_open.pop_back();
}

// What the XML reader is given of the bytes. It decodes UTF-8 itself as it reads; every other
// encoding is decoded here, once, as the reader would decode it. The markup limits are checked
// on exactly what it then reads: bytes in an encoding that keeps ASCII as it is need no decoding
// for that.
struct Input
{
    bool asText = false;
    QString text;
};

bool isUnicode(QStringConverter::Encoding encoding)
{
    return encoding != QStringConverter::Latin1 && encoding != QStringConverter::System;
}

// Where the reader's own way cannot be followed exactly (a byte-order mark and a declaration that
// disagree), it decodes the bytes itself, and both readings it may use are checked.
bool withinLimitsOfEitherReading(
    const QByteArray &bytes, QStringView first, const QString &declared, QString *reason)
{
    if (!withinMarkupLimits(first, reason))
        return false;
    QStringDecoder named(declared.toLatin1().constData());
    return !named.isValid() || withinMarkupLimits(QString(named.decode(bytes)), reason);
}

// A byte that the declared encoding does not define makes the file unreadable, as it does in the
// encodings the program decodes itself: read on, it would be saved back as a replacement
// character in place of what the user had.
QString undefinedByteReason(QStringView decoded, const QString &encoding)
{
    const qsizetype at = decoded.indexOf(QChar::ReplacementCharacter);
    const qsizetype line = decoded.first(std::max<qsizetype>(at, 0)).count(u'\n') + 1;
    return QCoreApplication::translate("LaunchFile", "line %1 holds bytes that are not %2")
        .arg(line)
        .arg(encoding);
}

// The XML reader drops a NUL character that follows "]]" in character data, where it refuses
// every other one: such a file would read as if the NUL were not there, and be saved without it.
// Returns the line of the first such NUL, -1 for none. NUL characters are rare, so they are found
// first (at the speed of a character search) and what stands before them is looked at then; in
// text of many NULs (which cannot be read anyway) the rest is looked at unit by unit.
template <typename View> qsizetype hiddenNul(View text)
{
    using Unit = std::remove_cv_t<typename View::value_type>;
    const auto hidden = [&](qsizetype at) {
        return text.at(at) == Unit(0) && text.at(at - 1) == Unit(u']')
            && text.at(at - 2) == Unit(u']');
    };
    qsizetype at = text.indexOf(Unit(0), 2);
    for (int found = 0; at >= 0 && found < 64 && !hidden(at); ++found)
        at = text.indexOf(Unit(0), at + 1);
    while (at >= 0 && at < text.size() && !hidden(at))
        ++at;
    return at < 0 || at == text.size() ? -1 : text.first(at - 2).count(Unit(u'\n')) + 1;
}

QString nulReason(qsizetype line)
{
    return QCoreApplication::translate("LaunchFile", "line %1 holds a NUL character").arg(line);
}

bool prepare(const QByteArray &bytes, Input *input, QString *reason, bool *beyondLimits)
{
    const auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const auto withoutHiddenNul = [&fail](auto text) {
        const qsizetype line = hiddenNul(text);
        return line < 0 || fail(nulReason(line));
    };
    // What the markup limits refuse is refused for good; a fault of the decoding is damage.
    const auto withinLimits = [beyondLimits](bool within) {
        *beyondLimits = !within;
        return within;
    };
    // UTF-16 without a byte-order mark, and the single-byte encodings the program decodes itself.
    DeclaredDecoding own = decodeDeclaredEncoding(bytes);
    if (own.outcome == DeclaredDecoding::Outcome::Undefined)
        return fail(own.reason);
    if (own.outcome == DeclaredDecoding::Outcome::Decoded) {
        input->asText = true;
        input->text = std::move(own.text);
        return withoutHiddenNul(QStringView(input->text))
            && withinLimits(withinMarkupLimits(input->text, reason));
    }

    // The byte-order mark or the layout of the first '<' shows UTF-16 or UTF-32; else the reader
    // starts with UTF-8 and switches to the encoding the declaration names.
    const QStringConverter::Encoding detected
        = QStringConverter::encodingForData(bytes, u'<').value_or(QStringConverter::Utf8);
    if (detected != QStringConverter::Utf8) {
        QStringDecoder decoder(detected);
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return fail(undefinedByteReason(
                text, QString::fromLatin1(QStringConverter::nameForEncoding(detected))));
        const QString declared = declaredEncoding(QStringView(text));
        if (!declared.isEmpty() && !sameUnicode(declared, detected))
            return withinLimits(withinLimitsOfEitherReading(bytes, text, declared, reason));
        input->asText = true;
        input->text = std::move(text);
        return withoutHiddenNul(QStringView(input->text))
            && withinLimits(withinMarkupLimits(input->text, reason));
    }

    const QLatin1StringView ascii(bytes.constData(), bytes.size());
    const bool byteOrderMark = bytes.startsWith("\xEF\xBB\xBF");
    const QString declared = byteOrderMark
        ? declaredEncoding(
            QString(ascii.sliced(3).first(std::min<qsizetype>(ascii.size() - 3, 1026))))
        : QString::fromLatin1(declaredEncoding(bytes));
    const std::optional<QStringConverter::Encoding> named
        = QStringConverter::encodingForName(declared.toLatin1().constData());
    if (declared.isEmpty() || named == QStringConverter::Utf8)
        return withoutHiddenNul(QByteArrayView(bytes))
            && withinLimits(withinMarkupLimits(ascii, reason));
    QStringDecoder decoder(declared.toLatin1().constData());
    // An encoding this Qt cannot decode: the reader refuses it by name at the declaration.
    if (!decoder.isValid())
        return withinLimits(withinMarkupLimits(ascii, reason));
    if (byteOrderMark || (named && isUnicode(*named)))
        return withinLimits(withinLimitsOfEitherReading(bytes, QString(ascii), declared, reason));
    // The reader has read the declaration as ASCII and decodes what follows it in the encoding
    // it names.
    const qsizetype afterDeclaration = bytes.indexOf("?>") + 2;
    input->asText = true;
    input->text = QString(ascii.first(afterDeclaration))
        + QString(decoder.decode(QByteArrayView(bytes).sliced(afterDeclaration)));
    if (decoder.hasError())
        return fail(undefinedByteReason(input->text, declared));
    return withoutHiddenNul(QStringView(input->text))
        && withinLimits(withinMarkupLimits(input->text, reason));
}

void feed(Reader &reader, const QByteArray &bytes, const Input &input, QBuffer &buffer)
{
    if (input.asText) {
        reader.setText(input.text);
    } else {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    }
}

} // namespace

QString tooManyElementsReason()
{
    return QCoreApplication::translate("LaunchFile", "more than %1 elements")
        .arg(MaxLaunchFileElements);
}

namespace {

bool readInto(const QByteArray &bytes, const Input &input, AddonStructure &structure,
    QString *rootName, QString *reason, ReadFailure *failure)
{
    Reader reader;
    reader.reserveTexts(input.asText ? input.text.size() : bytes.size());
    QBuffer buffer;
    feed(reader, bytes, input, buffer);
    if (!reader.read(reason)) {
        if (failure)
            *failure = reader.beyondLimits ? ReadFailure::BeyondLimits : ReadFailure::Malformed;
        return false;
    }

    // A root without these attributes keeps the header the program starts with.
    if (reader.hasType)
        structure.setRootType(reader.type);
    if (reader.hasVersion)
        structure.setRootVersion(reader.version);
    structure.replaceTree(reader.takeTree());
    if (rootName)
        *rootName = reader.rootName;
    if (failure)
        *failure = ReadFailure::None;
    return true;
}

} // namespace

bool loadTreeFromXml(const QByteArray &bytes, AddonStructure &structure, QString *rootName,
    QString *reason, ReadFailure *failure)
{
    Input input;
    bool beyondLimits = false;
    if (!prepare(bytes, &input, reason, &beyondLimits)) {
        if (failure)
            *failure = beyondLimits ? ReadFailure::BeyondLimits : ReadFailure::Malformed;
        return false;
    }
    return readInto(bytes, input, structure, rootName, reason, failure);
}

bool loadTreeFromCheckedXml(const QByteArray &utf8, AddonStructure &structure, QString *rootName)
{
    // What prepare() makes of such bytes: the reader decodes them from the device.
    return readInto(utf8, Input(), structure, rootName, nullptr, nullptr);
}

bool xmlReadsAs(const QByteArray &bytes, const AddonStructure &structure, QString *reason)
{
    Input input;
    bool beyondLimits = false;
    if (!prepare(bytes, &input, reason, &beyondLimits))
        return false;
    Reader reader(structure.root());
    QBuffer buffer;
    feed(reader, bytes, input, buffer);
    if (!reader.read(reason))
        return false;
    // The header as loadTreeFromXml() would leave it in a new structure.
    const QString type = reader.hasType ? reader.type : launchformat::DefaultType.toString();
    const QString version
        = reader.hasVersion ? reader.version : launchformat::DefaultVersion.toString();
    if (type != structure.rootType() || version != structure.rootVersion()) {
        if (reason)
            *reason = QCoreApplication::translate(
                "LaunchFile", "the document element's header differs");
        return false;
    }
    return true;
}
