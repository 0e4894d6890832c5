/*
 * Turns KeyValues text into a tree of entries in one pass, without recursion. parseKeyValues pulls
 * tokens from a Tokenizer, which moves its position through the bytes, and keeps a stack with one
 * list of entries per open block. A closing brace wraps the top list into an entry of the list
 * below, so a block joins its parent only once it is complete. The first malformed token ends the
 * parse and drops what was read so far.
 */
#include "keyvalues.h"

#include <QByteArray>

namespace platform {

namespace {

constexpr int MaxDepth = 64;

// Splits the text into strings and braces.
class Tokenizer
{
public:
    enum class Kind { String, Open, Close, End, Error };

    explicit Tokenizer(const QByteArray &text)
        : m_text(text)
    {
        // A UTF-8 byte order mark is skipped, or its bytes would be read as a bare key.
        if (m_text.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
    }

    Kind next(QString *string)
    {
        skipSpaceAndComments();
        if (m_pos >= m_text.size())
            return Kind::End;
        const char c = m_text.at(m_pos);
        if (c == '{') {
            ++m_pos;
            return Kind::Open;
        }
        if (c == '}') {
            ++m_pos;
            return Kind::Close;
        }
        if (c == '"')
            return quoted(string) ? Kind::String : Kind::Error;
        // White space, quotes and braces are ruled out by now, so bare() takes at least one byte
        // and the parser's loop moves on.
        bare(string);
        return Kind::String;
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // A comment starts only where a token could: a bare a//b stays one string.
    void skipSpaceAndComments()
    {
        while (m_pos < m_text.size()) {
            if (isSpace(m_text.at(m_pos))) {
                ++m_pos;
            } else if (m_text.mid(m_pos, 2) == "//") {
                const qsizetype end = m_text.indexOf('\n', m_pos);
                m_pos = end < 0 ? m_text.size() : end + 1;
            } else {
                break;
            }
        }
    }

    // From the opening quote to the closing one; false when the text ends first.
    bool quoted(QString *string)
    {
        // Gathered as bytes and decoded once at the end: no byte of a multi-byte UTF-8 character
        // equals a quote or backslash.
        QByteArray bytes;
        for (qsizetype i = m_pos + 1; i < m_text.size(); ++i) {
            const char c = m_text.at(i);
            if (c == '"') {
                m_pos = i + 1;
                *string = QString::fromUtf8(bytes);
                return true;
            }
            // The escaped byte is consumed with its backslash, so \" does not end the string: a\"b
            // gives a"b, while a\qb stays as it is.
            if (c == '\\' && i + 1 < m_text.size()) {
                const char escaped = m_text.at(++i);
                switch (escaped) {
                case '\\':
                case '"':
                    bytes += escaped;
                    break;
                case 'n':
                    bytes += '\n';
                    break;
                case 't':
                    bytes += '\t';
                    break;
                default:
                    // Not an escape: both characters stay.
                    bytes += '\\';
                    bytes += escaped;
                }
                continue;
            }
            bytes += c;
        }
        return false;
    }

    // A string without quotes ends at white space, a quote or a brace.
    void bare(QString *string)
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size()) {
            const char c = m_text.at(m_pos);
            if (isSpace(c) || c == '"' || c == '{' || c == '}')
                break;
            ++m_pos;
        }
        *string = QString::fromUtf8(m_text.mid(start, m_pos - start));
    }

    // A reference, so the text must outlive the tokenizer.
    const QByteArray &m_text;
    qsizetype m_pos = 0;
};

} // namespace

// Among duplicate keys the first wins. The pointer leads into children and is valid only while
// that vector is unchanged; a string entry has no children and gives null.
const KeyValue *KeyValue::child(const QString &name) const
{
    for (const KeyValue &entry : children) {
        if (entry.key.compare(name, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

std::optional<std::vector<KeyValue>> parseKeyValues(const QByteArray &text)
{
    Tokenizer tokens(text);
    // The entries of each open block, the top level first, and the keys of the open blocks.
    std::vector<std::vector<KeyValue>> open(1);
    // Always one shorter than open, since the top level has no key.
    std::vector<QString> openKeys;
    for (;;) {
        QString key;
        switch (tokens.next(&key)) {
        case Tokenizer::Kind::End:
            if (open.size() != 1)
                return std::nullopt; // a block left open
            return std::move(open.front());
        case Tokenizer::Kind::Close: {
            if (open.size() == 1)
                return std::nullopt; // nothing to close
            // For a { b 1 } the top list holds b=1 and openKeys ends in a. Both are popped before
            // the push, so that open.back() is the parent's list.
            KeyValue block;
            block.key = openKeys.back();
            block.isBlock = true;
            block.children = std::move(open.back());
            open.pop_back();
            openKeys.pop_back();
            open.back().push_back(std::move(block));
            continue;
        }
        case Tokenizer::Kind::Open: // a block without a key
        case Tokenizer::Kind::Error:
            return std::nullopt;
        case Tokenizer::Kind::String:
            break;
        }

        QString value;
        switch (tokens.next(&value)) {
        case Tokenizer::Kind::String: {
            KeyValue entry;
            entry.key = key;
            entry.value = value;
            open.back().push_back(std::move(entry));
            break;
        }
        case Tokenizer::Kind::Open:
            // open also counts the top level: with 63 blocks open its size is 64 and a 64th may
            // open; at 65 the next is refused.
            if (int(open.size()) > MaxDepth)
                return std::nullopt;
            open.emplace_back();
            openKeys.push_back(key);
            break;
        default: // a key without a value
            return std::nullopt;
        }
    }
}

} // namespace platform
