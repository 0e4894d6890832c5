#ifndef ELEMENTRANGES_H
#define ELEMENTRANGES_H

#include <QByteArray>

#include <optional>
#include <vector>

// Where the elements of a launch file lie in its bytes: the document element, its children (the
// entries and the header's settings) and theirs (an entry's settings), each as byte offsets into
// the bytes as they are on disk, whatever their encoding. Deeper elements are passed over.
//
// The markup of a launch file is ASCII in every encoding the reader takes: in UTF-8 and the
// single-byte encodings one byte a character, in UTF-16 and UTF-32 one code unit of two or four
// bytes. The scan reads code units and looks only at ASCII ones, so that an offset is always the
// byte at which a code unit starts.
struct ElementRanges
{
    // How the bytes hold characters.
    int unitWidth = 1; // 1, 2 or 4 bytes
    bool bigEndian = false;
    qsizetype byteOrderMark = 0; // its size in bytes; the scan starts behind it

    // Offsets are 32 bits wide: launch files larger than 2 GiB are not scanned.
    struct Element
    {
        qint32 start = 0; // its '<'
        qint32 nameEnd = 0; // behind its name in the start tag
        qint32 startTagEnd = 0; // behind the start tag's '>'
        qint32 endTagStart = 0; // the end tag's '<'; for <a/> the same as startTagEnd
        qint32 end = 0; // behind the end tag's '>'
        qint32 parent = -1;
        qint32 firstChild = -1;
        qint32 lastChild = -1;
        qint32 nextSibling = -1;
        bool emptyTag = false; // <a/>
        // Anything but text inside: elements, comments, processing instructions, CDATA sections.
        bool holdsMarkup = false;
    };
    // The document element first, then the others in the order of their start tags.
    std::vector<Element> elements;

    // The code unit that starts at offset, as a number (0 beyond the end).
    char32_t unitAt(const QByteArray &bytes, qsizetype offset) const;
    bool isBlankAt(const QByteArray &bytes, qsizetype offset) const;
};

// Scans bytes that the strict reader has read. Empty optional when they do not look like a
// document with one document element (bytes it could not have read).
std::optional<ElementRanges> scanElementRanges(const QByteArray &bytes);

#endif // ELEMENTRANGES_H
