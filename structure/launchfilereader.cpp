#include "launchfilereader.h"

#include "addonstructure.h"
#include "declaredencoding.h"
#include "markuplimits.h"

#include <QXmlStreamReader>

#include <vector>

namespace {

// The parsed file as a small document tree: the tree needs to know how many children an
// element has before it can tell a text element from a container, and a parse error must leave
// the structure untouched, so the whole file is parsed before anything is added.
struct XmlNode
{
    enum class Kind { Element, Text, CData, Comment, ProcessingInstruction };
    Kind kind = Kind::Element;
    QString name; // tag name, or the target of a processing instruction
    QString text; // character data of text nodes
    std::vector<XmlNode> children;
};

struct XmlDocument
{
    QString rootName;
    QString type;
    QString version;
    bool hasType = false;
    bool hasVersion = false;
    std::vector<XmlNode> children;
};

bool isXmlWhitespace(const QString &text)
{
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    }
    return true;
}

// Whitespace between elements is layout, not content: it never becomes a node.
void dropWhitespaceText(std::vector<XmlNode> &children)
{
    std::vector<XmlNode> kept;
    kept.reserve(children.size());
    for (XmlNode &child : children) {
        if (child.kind == XmlNode::Kind::Text && isXmlWhitespace(child.text))
            continue;
        kept.push_back(std::move(child));
    }
    children = std::move(kept);
}

void addCharacters(std::vector<XmlNode> &children, const QXmlStreamReader &xml)
{
    // The stream splits text around references; the document has one text node there.
    if (!xml.isCDATA() && !children.empty() && children.back().kind == XmlNode::Kind::Text) {
        children.back().text += xml.text();
        return;
    }
    XmlNode node;
    node.kind = xml.isCDATA() ? XmlNode::Kind::CData : XmlNode::Kind::Text;
    node.text = xml.text().toString();
    children.push_back(std::move(node));
}

bool parse(const QByteArray &bytes, XmlDocument &document, QString *error)
{
    QXmlStreamReader xml;
    xml.setNamespaceProcessing(false);
    // Text handed over as a string is read as it is; its declaration's encoding is not looked at.
    QString decodingError;
    const std::optional<QString> text = decodeDeclaredEncoding(bytes, &decodingError);
    if (text && text->isNull()) {
        if (error)
            *error = decodingError;
        return false;
    }
    if (text)
        xml.addData(*text);
    else
        xml.addData(bytes);

    // Children lists of the open elements; the first is the document element's.
    std::vector<std::vector<XmlNode> *> open;
    bool rootSeen = false;

    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };

    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            return fail(QStringLiteral("document type declarations are not accepted"));
        case QXmlStreamReader::EntityReference:
            return fail(QStringLiteral("unresolved entity reference"));
        case QXmlStreamReader::StartElement:
            if (!rootSeen) {
                rootSeen = true;
                const QXmlStreamAttributes attributes = xml.attributes();
                document.rootName = xml.qualifiedName().toString();
                document.hasType = attributes.hasAttribute(QStringLiteral("Type"));
                document.type = attributes.value(QStringLiteral("Type")).toString();
                document.hasVersion = attributes.hasAttribute(QStringLiteral("version"));
                document.version = attributes.value(QStringLiteral("version")).toString();
                open.push_back(&document.children);
            } else {
                if (int(open.size()) >= MaxLaunchFileDepth)
                    return fail(QStringLiteral("elements nested deeper than %1 levels")
                                    .arg(MaxLaunchFileDepth));
                XmlNode element;
                element.name = xml.qualifiedName().toString();
                open.back()->push_back(std::move(element));
                open.push_back(&open.back()->back().children);
            }
            break;
        case QXmlStreamReader::EndElement:
            dropWhitespaceText(*open.back());
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty())
                addCharacters(*open.back(), xml);
            break;
        case QXmlStreamReader::Comment:
            if (!open.empty()) {
                XmlNode node;
                node.kind = XmlNode::Kind::Comment;
                open.back()->push_back(std::move(node));
            }
            break;
        case QXmlStreamReader::ProcessingInstruction:
            if (!open.empty()) {
                XmlNode node;
                node.kind = XmlNode::Kind::ProcessingInstruction;
                node.name = xml.processingInstructionTarget().toString();
                open.back()->push_back(std::move(node));
            }
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return fail(QStringLiteral("line %1, column %2: %3")
                        .arg(xml.lineNumber())
                        .arg(xml.columnNumber())
                        .arg(xml.errorString()));
    if (!rootSeen)
        return fail(QStringLiteral("no document element"));
    return true;
}

QString labelOf(const XmlNode &node)
{
    switch (node.kind) {
    case XmlNode::Kind::Text:
        return QStringLiteral("#text");
    case XmlNode::Kind::CData:
        return QStringLiteral("#cdata-section");
    case XmlNode::Kind::Comment:
        return QStringLiteral("#comment");
    case XmlNode::Kind::Element:
    case XmlNode::Kind::ProcessingInstruction:
        break;
    }
    return node.name;
}

// One node of the file becomes one tree node. An element holding nothing but one text is a leaf
// whose value is that text; anything else gets an empty value and its children become nodes.
void addXmlNodeToTree(const XmlNode &node, AddonStructure &structure, const QModelIndex &parent)
{
    const QString label = labelOf(node);
    const bool textElement = node.kind == XmlNode::Kind::Element && node.children.size() == 1
        && node.children.front().kind == XmlNode::Kind::Text;
    const QString value = textElement ? node.children.front().text : QString();
    const QModelIndex added = parent.isValid() ? structure.appendChild(parent, label, value)
                                               : structure.appendTopLevel(label, value);
    if (textElement)
        return;
    for (const XmlNode &child : node.children)
        addXmlNodeToTree(child, structure, added);
}

} // namespace

bool loadTreeFromXml(
    const QByteArray &bytes, AddonStructure &structure, QString *rootName, QString *error)
{
    if (!withinMarkupLimits(bytes, error))
        return false;
    XmlDocument document;
    if (!parse(bytes, document, error))
        return false;

    structure.clear();
    // A root without these attributes keeps the header the program starts with.
    if (document.hasType)
        structure.setRootType(document.type);
    if (document.hasVersion)
        structure.setRootVersion(document.version);
    for (const XmlNode &child : document.children)
        addXmlNodeToTree(child, structure, QModelIndex());
    if (rootName)
        *rootName = document.rootName;
    return true;
}
