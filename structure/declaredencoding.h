#ifndef DECLAREDENCODING_H
#define DECLAREDENCODING_H

#include <QByteArray>
#include <QString>
#include <QStringConverter>

#include <array>
#include <optional>

// The single-byte encodings that launch files declare in practice: the simulator's own tools
// write Windows-1252, older ones ISO-8859-1, ISO-8859-15 or US-ASCII. The program decodes these
// itself, so that a file reads the same with every Qt build: a Qt without ICU (as on Windows)
// knows no Windows-1252 decoder at all.

// The encoding named by the XML declaration at the start of the text ("<?xml" and a blank, its
// "?>" within the first 1 KB), as written; empty when there is no declaration or it names none.
// The one reading of the declaration in the program.
QString declaredEncoding(QStringView text);
// The same at the start of the bytes, read as ASCII: a file with a byte-order mark or in UTF-16
// shows its declaration only once decoded.
QByteArray declaredEncoding(const QByteArray &bytes);

// Whether a declared encoding name stands for the Unicode encoding the first bytes show, in the
// same byte order and width, as the XML reader takes it: "UTF-16" and "UTF-32" follow the
// byte-order mark.
bool sameUnicode(const QString &name, QStringConverter::Encoding detected);

// The bytes decoded as the text of one of the encodings above, when the declaration names one,
// or as UTF-16 in the byte order the declaration's first characters show, when there is no
// byte-order mark. Another encoding (or none) is left to the XML reader, which decodes those
// itself. A byte that the encoding does not define (above 0x7F in US-ASCII) makes the file
// unreadable.
struct DeclaredDecoding
{
    enum class Outcome { LeftToReader, Decoded, Undefined };
    Outcome outcome = Outcome::LeftToReader;
    QString text; // Decoded: the file's text
    QString reason; // Undefined: which byte, where, and in which encoding
};
DeclaredDecoding decodeDeclaredEncoding(const QByteArray &bytes);

// The characters of the single-byte encoding that name names (one of those above), byte for byte;
// U+FFFF for a byte it leaves undefined (above 0x7F in US-ASCII). Empty optional for any other
// name.
std::optional<std::array<char16_t, 256>> singleByteCharacters(const QByteArray &name);

// The bytes read as Windows-1252, the code page in which Windows shows a file whose bytes are not
// valid in the encoding it declares.
QString decodeWindows1252(QByteArrayView bytes);

// A file that the XML reader refused, decoded for its repair as the reader decodes it: the
// encodings above as decodeDeclaredEncoding() decodes them, else by the byte-order mark, the
// layout of the first '<' and the encoding the declaration names. Where the reader stops at a byte
// that the encoding does not define, the repair goes on: in UTF-8 such a byte reads as
// Windows-1252, as Windows shows the file, and so does every byte above 0x7F of a file declared
// US-ASCII. Empty optional for an encoding that no decoder here knows.
struct RepairText
{
    QString text;
    // The reader wants name prefixes declared, except in text it was handed decoded (the
    // single-byte encodings that the program decodes itself).
    bool prefixesChecked = true;
    qsizetype firstError = -1; // where the first byte that the encoding does not define went
    // Read as UTF-8: the text holds the bytes' ASCII characters in their order, and its other
    // characters come from bytes above 0x7F. What looks only at ASCII markup may look at the bytes.
    bool asciiAsInBytes = false;
};
std::optional<RepairText> decodeForRepair(const QByteArray &bytes);

#endif // DECLAREDENCODING_H
