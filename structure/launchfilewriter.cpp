#include "launchfilewriter.h"

#include "addonstructure.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace {

const QString CrLf = QStringLiteral("\r\n");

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

bool isElementName(const QString &name)
{
    const QList<uint> codePoints = name.toUcs4();
    if (codePoints.isEmpty() || !isNameStartChar(codePoints.first()))
        return false;
    for (const uint c : codePoints) {
        if (!isNameChar(c))
            return false;
    }
    return true;
}

// Tab, line feed, carriage return and everything from the blank up, without lone surrogates and
// the two non-characters U+FFFE and U+FFFF.
bool canBeCarried(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

bool isBlank(const QString &text)
{
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    }
    return true;
}

using Reference = std::pair<char16_t, QLatin1String>;

QString escaped(const QString &text, std::initializer_list<Reference> references)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const auto reference = std::find_if(
            references.begin(), references.end(), [c](const Reference &r) { return r.first == c; });
        if (reference == references.end())
            result += c;
        else
            result += reference->second;
    }
    return result;
}

// A carriage return is written as a reference: a raw one would read back as a line feed.
QString escapeText(const QString &text)
{
    return escaped(text,
        { { u'&', QLatin1String("&amp;") }, { u'<', QLatin1String("&lt;") },
            { u'>', QLatin1String("&gt;") }, { u'\r', QLatin1String("&#13;") } });
}

// Tabs and line breaks in attribute values are written as references: the parser turns raw ones
// into blanks.
QString escapeAttribute(const QString &text)
{
    return escaped(text,
        { { u'&', QLatin1String("&amp;") }, { u'<', QLatin1String("&lt;") },
            { u'"', QLatin1String("&quot;") }, { u'\t', QLatin1String("&#9;") },
            { u'\n', QLatin1String("&#10;") }, { u'\r', QLatin1String("&#13;") } });
}

class Writer
{
public:
    explicit Writer(const AddonStructure &structure)
        : m_structure(structure)
        , m_values(structure.nodeValues())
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
        m_text = QStringLiteral("<SimBase.Document Type=\"%1\" version=\"%2\">")
                     .arg(escapeAttribute(m_structure.rootType()),
                         escapeAttribute(m_structure.rootVersion()))
            + CrLf;
        for (int row = 0; row < m_structure.rowCount(); ++row) {
            if (!addTreeNodeToXml(m_structure.index(row, 0), 1, indent(1), error))
                return false;
        }
        m_text += QStringLiteral("</SimBase.Document>") + CrLf + CrLf;
        return true;
    }

    QString text() const { return m_text; }

private:
    static QString indent(int level) { return QString(2 * level, u' '); }

    static bool fail(QString *error, const QString &reason)
    {
        if (error)
            *error = reason;
        return false;
    }

    // The walk is in pre-order, so the next value in NodeValues is always this node's.
    bool addTreeNodeToXml(const QModelIndex &node, int level, const QString &lead, QString *error)
    {
        const QString label = m_structure.label(node);
        const QString value = m_values.at(m_next++);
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

        const int childCount = m_structure.rowCount(node);
        const bool hasText = !isBlank(value);
        if (childCount == 0) {
            if (hasText)
                m_text += lead + u'<' + label + u'>' + escapeText(value) + QLatin1String("</")
                    + label + u'>' + CrLf;
            else
                m_text += lead + u'<' + label + QLatin1String("/>") + CrLf;
            return true;
        }

        // A container's own text, if any, shares its line with the first child.
        m_text += lead + u'<' + label + u'>';
        QString firstLead = CrLf + indent(level + 1);
        if (hasText)
            firstLead = escapeText(value) + QLatin1String("  ");
        for (int row = 0; row < childCount; ++row) {
            const QString childLead = row == 0 ? firstLead : indent(level + 1);
            if (!addTreeNodeToXml(m_structure.index(row, 0, node), level + 1, childLead, error))
                return false;
        }
        m_text += indent(level) + QLatin1String("</") + label + u'>' + CrLf;
        return true;
    }

    const AddonStructure &m_structure;
    const QStringList m_values;
    int m_next = 0;
    QString m_text;
};

} // namespace

bool saveTreeToXml(const AddonStructure &structure, QByteArray *bytes, QString *error)
{
    Writer writer(structure);
    if (!writer.write(error))
        return false;
    *bytes = writer.text().toUtf8();
    return true;
}
