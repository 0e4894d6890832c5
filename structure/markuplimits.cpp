#include "markuplimits.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

struct Scan
{
    int mostAttributes = 0;
    bool documentType = false;
};

// Searches in text as in the decoded text; bytes are searched as bytes, with memchr's speed.
qsizetype find(QStringView text, char16_t c, qsizetype from)
{
    return text.indexOf(QChar(c), from);
}

qsizetype find(QLatin1StringView text, char16_t c, qsizetype from)
{
    return QByteArrayView(text.data(), text.size()).indexOf(char(c), from);
}

qsizetype find(QStringView text, QLatin1StringView markup, qsizetype from)
{
    return text.indexOf(markup, from);
}

qsizetype find(QLatin1StringView text, QLatin1StringView markup, qsizetype from)
{
    return QByteArrayView(text.data(), text.size())
        .indexOf(QByteArrayView(markup.data(), markup.size()), from);
}

// Skips from a markup opening at position to just after the text that closes it; the end of
// the text when it is missing.
template <typename View>
qsizetype skipPast(View text, qsizetype position, QLatin1StringView closing)
{
    const qsizetype found = find(text, closing, position);
    return found < 0 ? text.size() : found + closing.size();
}

// Counts the attributes of the tag at open; returns where the text after it begins.
template <typename View> qsizetype endOfTag(View text, qsizetype open, Scan &result)
{
    const qsizetype size = text.size();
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
    return j + 1;
}

// Counts the attributes of every start tag: each one needs an equals sign outside quotes. A
// malformed tag may count more than the reader would accept, never fewer.
template <typename View> Scan scan(View text)
{
    const auto markup = [](const char *ascii) { return QLatin1StringView(ascii); };
    Scan result;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        const qsizetype open = find(text, u'<', i);
        if (open < 0)
            break;
        const View rest = text.sliced(open);
        // A start or end tag, by far the most common, is told by its second character.
        const char16_t second = open + 1 < size ? text[open + 1].unicode() : 0;
        if (second != u'!' && second != u'?') {
            i = endOfTag(text, open, result);
        } else if (rest.startsWith(markup("<!--"))) {
            i = skipPast(text, open + 4, markup("-->"));
        } else if (rest.startsWith(markup("<![CDATA["))) {
            i = skipPast(text, open + 9, markup("]]>"));
        } else if (rest.startsWith(markup("<?"))) {
            i = skipPast(text, open + 2, markup("?>"));
        } else if (rest.startsWith(markup("<!DOCTYPE"))) {
            result.documentType = true;
            return result;
        } else if (rest.startsWith(markup("<!"))) {
            // Nothing XML knows (a hand-made "<!- x ->" comment): damage, no attributes.
            i = open + 2;
        } else {
            i = endOfTag(text, open, result);
        }
    }
    return result;
}

bool withinLimits(const Scan &result, QString *reason)
{
    if (result.documentType) {
        if (reason)
            *reason = QCoreApplication::translate(
                "LaunchFile", "document type declarations are not accepted");
        return false;
    }
    if (result.mostAttributes > MaxAttributesPerElement) {
        if (reason)
            *reason = QCoreApplication::translate(
                "LaunchFile", "an element with more than %1 attributes")
                          .arg(MaxAttributesPerElement);
        return false;
    }
    return true;
}

} // namespace

bool withinMarkupLimits(QStringView text, QString *reason)
{
    return withinLimits(scan(text), reason);
}

bool withinMarkupLimits(QLatin1StringView asciiCompatible, QString *reason)
{
    return withinLimits(scan(asciiCompatible), reason);
}
