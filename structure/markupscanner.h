#ifndef MARKUPSCANNER_H
#define MARKUPSCANNER_H

#include "launchformat.h"

#include <QString>
#include <QStringView>

#include <optional>

// The markup of a damaged launch file, piece by piece, for its repair: tags, comments,
// instructions and character data with their references, each told whether XML would have
// accepted it as it stands. Names are taken as the XML reader takes them (xmlnames.h).
namespace markup {

enum class Kind { Text, StartTag, EndTag, Comment, Instruction, Cdata, Declaration, End };

struct Token
{
    Kind kind = Kind::End;
    qsizetype begin = 0;
    qsizetype end = 0;
    QStringView name; // element name or instruction target
    bool selfClosing = false;
    bool malformed = false;
    // A start tag that the end of the file cut off, or whose name the reader refuses: nothing of
    // it counts.
    bool cutOff = false;
    // The start tag's Type and version attributes, as written between their quotes.
    std::optional<QStringView> type;
    std::optional<QStringView> version;
};

// The next occurrence of a text at or after a position, for positions that only grow: each part
// of the file is searched once, whatever the number of questions.
class NextOccurrence
{
public:
    NextOccurrence(QStringView text, QStringView needle)
        : m_text(text)
        , m_needle(needle)
    { }

    qsizetype from(qsizetype position)
    {
        if (m_found >= position || (m_found == -1 && m_searchedFrom <= position))
            return m_found;
        m_searchedFrom = position;
        m_found = m_text.indexOf(m_needle, position);
        return m_found;
    }

private:
    QStringView m_text;
    QStringView m_needle;
    qsizetype m_found = -2;
    qsizetype m_searchedFrom = 0;
};

class Scanner
{
public:
    Scanner(QStringView text, bool prefixesChecked)
        : m_text(text)
        , m_prefixesChecked(prefixesChecked)
    { }

    Token next();
    // The start tag at a position read again on its own, as next() read it there.
    Token startTagAt(qsizetype at);

private:
    bool startsMarkup(qsizetype at) const;
    // xmlNameLength() at a position; the same position asked again (a tag is looked at when the
    // text before it ends, then when it is read) is not looked at again.
    qsizetype nameLength(qsizetype at) const;
    void scanText(Token &token);
    void scanStartTag(Token &token);
    void scanEndTag(Token &token);
    void scanComment(Token &token);
    void scanInstruction(Token &token);
    void scanCdata(Token &token);
    // Where a construct that never closes ends: after the first '>' on its own line, else at the
    // end of the file (it was cut off there).
    qsizetype unclosedEnd(qsizetype from);
    bool hasBadCharacters(qsizetype from, qsizetype to) const;
    qsizetype skipSpace(qsizetype at) const
    {
        while (at < m_text.size() && launchformat::isXmlSpace(m_text[at].unicode()))
            ++at;
        return at;
    }

    QStringView m_text;
    bool m_prefixesChecked = true;
    qsizetype m_at = 0;
    mutable qsizetype m_nameAt = -1;
    mutable qsizetype m_nameLength = 0;
    NextOccurrence m_lineEnd { m_text, u"\n" };
    NextOccurrence m_greater { m_text, u">" };
    NextOccurrence m_doubleDash { m_text, u"--" };
    NextOccurrence m_instructionEnd { m_text, u"?>" };
    NextOccurrence m_cdataEnd { m_text, u"]]>" };
};

// Where the first character that is not XML white space stands; the size when there is none.
qsizetype firstNonBlank(QStringView text);

// Copies character data as markup that the XML reader reads back to the same characters:
// references that XML knows stay as they are; a lone '&' or '<', "]]>" and quotes (in an
// attribute) are escaped; characters XML cannot hold are left out, and so are byte-order marks
// when dropBom is set. Returns the position of the first thing that was not well-formed, or -1.
// Without out, only looks. asWritten (if given) tells whether out receives the text exactly as it
// stands, whatever dropBom says.
qsizetype copyCharacterData(
    QStringView text, QString *out, bool inAttribute, bool dropBom, bool *asWritten = nullptr);

} // namespace markup

#endif // MARKUPSCANNER_H
