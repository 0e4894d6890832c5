#include "markuplimits.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace {

struct Scan
{
    int mostAttributes = 0;
    bool documentType = false;
};

// Skips from a markup opening at position to just after the text that closes it; the end of
// the text when it is missing.
qsizetype skipPast(QStringView text, qsizetype position, QStringView closing)
{
    const qsizetype found = text.indexOf(closing, position);
    return found < 0 ? text.size() : found + closing.size();
}

// Counts the attributes of every start tag: each one needs an equals sign outside quotes. A
// malformed tag may count more than the reader would accept, never fewer.
Scan scan(QStringView text)
{
    Scan result;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        const qsizetype open = text.indexOf(u'<', i);
        if (open < 0)
            break;
        const QStringView rest = text.sliced(open);
        if (rest.startsWith(u"<!--")) {
            i = skipPast(text, open + 4, u"-->");
        } else if (rest.startsWith(u"<![CDATA[")) {
            i = skipPast(text, open + 9, u"]]>");
        } else if (rest.startsWith(u"<?")) {
            i = skipPast(text, open + 2, u"?>");
        } else if (rest.startsWith(u"<!")) {
            result.documentType = true;
            return result;
        } else {
            int attributes = 0;
            char16_t quote = 0;
            qsizetype j = open + 1;
            for (; j < size; ++j) {
                const char16_t c = text[j].unicode();
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'=') {
                    ++attributes;
                } else if (c == u'>') {
                    break;
                }
            }
            result.mostAttributes = std::max(result.mostAttributes, attributes);
            i = j + 1;
        }
    }
    return result;
}

// The encoding an XML declaration at the start of the text names; empty when there is none.
QString declaredEncoding(QStringView text)
{
    if (text.startsWith(u'\xFEFF'))
        text = text.sliced(1);
    if (!text.startsWith(u"<?xml"))
        return {};
    const qsizetype end = text.indexOf(u"?>");
    if (end < 0)
        return {};
    static const QRegularExpression encoding(
        QStringLiteral("\\sencoding\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
    const QRegularExpressionMatch match = encoding.match(text.first(end).toString());
    if (!match.hasMatch())
        return {};
    return match.captured(1).isNull() ? match.captured(2) : match.captured(1);
}

} // namespace

bool withinMarkupLimits(const QByteArray &bytes, QString *reason)
{
    // The reader starts with the encoding the first bytes show (UTF-8 unless a byte-order mark
    // or the layout of the first '<' says UTF-16 or UTF-32) and switches to the one the
    // declaration names. Both readings are scanned, so no decoding the reader could use hides
    // an attribute.
    QStringDecoder detected(
        QStringConverter::encodingForData(bytes, u'<').value_or(QStringConverter::Utf8));
    const QString firstReading = detected.decode(bytes);
    Scan result = scan(firstReading);
    if (!result.documentType) {
        const QString declared = declaredEncoding(firstReading);
        QStringDecoder named(declared.toLatin1().constData());
        if (!declared.isEmpty() && named.isValid()) {
            const QString secondReading = named.decode(bytes);
            const Scan second = scan(secondReading);
            result.documentType = second.documentType;
            result.mostAttributes = std::max(result.mostAttributes, second.mostAttributes);
        }
    }

    if (result.documentType) {
        if (reason)
            *reason = QStringLiteral("document type declarations are not accepted");
        return false;
    }
    if (result.mostAttributes > MaxAttributesPerElement) {
        if (reason)
            *reason = QStringLiteral("an element with more than %1 attributes")
                          .arg(MaxAttributesPerElement);
        return false;
    }
    return true;
}
