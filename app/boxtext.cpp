#include "boxtext.h"

namespace {

constexpr QChar WordJoiner(0x2060); // no break here
constexpr QChar BreakHere(0x200B); // a zero-width space: a break may come here
constexpr QChar NoBreakSpace(0x00A0);

bool isSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

// Whether a path starts at i: "C:\", "C:/", "\\" or a slash at the start of a word followed by
// a name.
bool pathStartsAt(const QString &text, qsizetype i)
{
    const bool wordStart
        = i == 0 || text.at(i - 1).isSpace() || text.at(i - 1) == u'"' || text.at(i - 1) == u'(';
    if (!wordStart)
        return false;
    const auto at = [&](qsizetype j) { return j < text.size() ? text.at(j) : QChar(); };
    if (at(i).isLetter() && at(i + 1) == u':' && isSeparator(at(i + 2)))
        return true;
    if (at(i) == u'\\' && at(i + 1) == u'\\')
        return true;
    return at(i) == u'/' && !at(i + 1).isNull() && !at(i + 1).isSpace();
}

// Where the sentence goes on after a path's word: the punctuation that ends a clause followed by
// a space or the text's end.
bool clauseEndsAt(const QString &text, qsizetype i)
{
    if (text.at(i) == u'\n')
        return true;
    if (!QStringView(u":.,;!?").contains(text.at(i)))
        return false;
    return i + 1 == text.size() || text.at(i + 1).isSpace();
}

// The end of the path that starts at start.
qsizetype pathEnd(const QString &text, qsizetype start)
{
    qsizetype end = start;
    while (end < text.size() && !text.at(end).isSpace() && !clauseEndsAt(text, end))
        ++end;
    // Across a space only when a separator comes before the clause ends or another path starts.
    for (;;) {
        qsizetype next = end;
        while (next < text.size() && text.at(next) == u' ')
            ++next;
        if (next == end || next == text.size())
            return end;
        qsizetype word = next;
        bool separator = false;
        while (word < text.size() && !clauseEndsAt(text, word)) {
            if (pathStartsAt(text, word))
                break;
            if (isSeparator(text.at(word))) {
                separator = true;
                break;
            }
            ++word;
        }
        if (!separator)
            return end;
        end = next;
        while (end < text.size() && !text.at(end).isSpace() && !clauseEndsAt(text, end))
            ++end;
    }
}

void appendJoined(QString &out, QStringView path)
{
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        out += c == u' ' ? NoBreakSpace : c;
        if (i + 1 == path.size())
            break;
        if (isSeparator(c))
            out += BreakHere;
        else if (!c.isLetterOrNumber() || !path.at(i + 1).isLetterOrNumber())
            out += WordJoiner;
    }
}

} // namespace

QString boxText(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 4);
    qsizetype i = 0;
    while (i < text.size()) {
        if (!pathStartsAt(text, i)) {
            out += text.at(i++);
            continue;
        }
        const qsizetype end = pathEnd(text, i);
        appendJoined(out, QStringView(text).mid(i, end - i));
        i = end;
    }
    return out;
}
