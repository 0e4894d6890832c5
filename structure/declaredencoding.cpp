/*
 * Works out which encoding a file's XML declaration names and turns the file's bytes into text, in
 * a strict way and in a forgiving one. The strict path finds the name, builds a 256-entry
 * character table for it and maps the bytes one by one, stopping at the first byte the table
 * leaves undefined; names without a table are left to the XML reader. The repair path asks the
 * strict one first, and only when that leaves the file to the reader does it pick a decoder from
 * the first bytes and the declared name. It carries on past bytes that do not fit and notes where
 * in the text the first of them went. Nothing is shared between calls, so each function depends on
 * its arguments alone.
 */
#include "declaredencoding.h"

#include "launchformat.h"

#include <QCoreApplication>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace {

// The aliases below collapse to these values. A new one needs its names in that table and a case
// in singleByteCharacters(), or its bytes from 0x80 up stay U+0000 there.
enum class SingleByte { Windows1252, Latin1, Latin9, Ascii };

// <?xml version="1.0" encoding="Windows-1252"?>: a declaration is short; 1 KB is plenty.
constexpr qsizetype MaxDeclaration = 1024;

// A name that is not in the table, the empty one included, gives an empty optional, which callers
// take as "not ours to decode".
std::optional<SingleByte> singleByteEncoding(const QByteArray &name)
{
    // IANA names and the aliases seen in files; compared without regard to case, as XML does.
    static const struct
    {
        const char *name;
        SingleByte encoding;
    } known[] = {
        { "windows-1252", SingleByte::Windows1252 },
        { "cp1252", SingleByte::Windows1252 },
        { "x-cp1252", SingleByte::Windows1252 },
        { "iso-8859-1", SingleByte::Latin1 },
        { "iso_8859-1", SingleByte::Latin1 },
        { "iso8859-1", SingleByte::Latin1 },
        { "latin1", SingleByte::Latin1 },
        { "latin-1", SingleByte::Latin1 },
        { "l1", SingleByte::Latin1 },
        { "cp819", SingleByte::Latin1 },
        { "iso-8859-15", SingleByte::Latin9 },
        { "iso_8859-15", SingleByte::Latin9 },
        { "iso8859-15", SingleByte::Latin9 },
        { "latin-9", SingleByte::Latin9 },
        { "latin9", SingleByte::Latin9 },
        { "us-ascii", SingleByte::Ascii },
        { "ascii", SingleByte::Ascii },
        { "iso646-us", SingleByte::Ascii },
        { "ansi_x3.4-1968", SingleByte::Ascii },
    };
    for (const auto &entry : known) {
        if (name.compare(entry.name, Qt::CaseInsensitive) == 0)
            return entry.encoding;
    }
    return std::nullopt;
}

// The character singleByteCharacters() gives a byte that the encoding leaves undefined.
constexpr char16_t Undefined = 0xFFFF;

// 0x80 to 0x9F of Windows-1252. The five bytes the code page leaves undefined map to the C1
// control of the same number, as Windows' own conversion does.
constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

// ISO-8859-15 is ISO-8859-1 with eight characters replaced, so only those are listed: 0xA4 becomes
// U+20AC, while 0xE9 falls through and stays U+00E9.
char16_t latin9(unsigned char byte)
{
    switch (byte) {
    case 0xA4:
        return 0x20AC;
    case 0xA6:
        return 0x0160;
    case 0xA8:
        return 0x0161;
    case 0xB4:
        return 0x017D;
    case 0xB8:
        return 0x017E;
    case 0xBC:
        return 0x0152;
    case 0xBD:
        return 0x0153;
    case 0xBE:
        return 0x0178;
    default:
        return byte;
    }
}

// Tries Qt's decoder on the whole first, which settles a valid file. Only after an error are the
// bytes walked again by hand, because the decoder does not tell which byte failed; the text of
// that second walk then replaces the first.
void decodeUtf8Leniently(const QByteArray &bytes, RepairText &decoded)
{
    QStringDecoder utf8(QStringConverter::Utf8);
    decoded.text = utf8.decode(bytes);
    if (!utf8.hasError())
        return;
    // A byte that does not fit reads as Windows-1252, as Windows shows such a file.
    QString text;
    // Enough for the whole text: no sequence yields more UTF-16 units than it has bytes (four
    // bytes give two units, a stray byte gives one).
    text.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    // The byte-order mark is no part of the text, so firstError counts from the character behind
    // it.
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < size) {
        const unsigned char byte = p[i];
        if (byte < 0x80) {
            text.append(QChar(byte));
            ++i;
            continue;
        }
        // A length that stays 0 marks a byte that can start no sequence: 0x80 to 0xC1 and 0xF5 to
        // 0xFF.
        int length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
            code = byte & 0x1F;
            least = 0x80;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            code = byte & 0x0F;
            least = 0x800;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            code = byte & 0x07;
            least = 0x10000;
        }
        // The length is checked against the end first, so that the loop below never reads past the
        // bytes when a sequence is cut off there.
        bool valid = length > 0 && i + length <= size;
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char next = p[i + k];
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // The value is checked as well as the shape. E0 80 80 gives 0, below the least 0x800 for
        // three bytes (an overlong form); ED A0 80 gives 0xD800, a surrogate; F4 90 80 80 gives
        // 0x110000, beyond Unicode.
        valid = valid && code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (!valid) {
            // The position is an index into the text, not into the bytes; the two drift apart
            // after the first multi-byte character.
            if (decoded.firstError < 0)
                decoded.firstError = text.size();
            text.append(decodeWindows1252(QByteArrayView(p + i, 1)));
            // Only the one byte is used up, not the length its sequence would have had. In E9 20
            // the E9 asks for three bytes and fails; it reads as U+00E9, and the blank after it is
            // still read as a blank.
            ++i;
            continue;
        }
        // A code point beyond 16 bits takes two units: F0 9F 98 80 gives 0x1F600, stored as D83D
        // DE00.
        if (code >= 0x10000) {
            text.append(QChar(QChar::highSurrogate(code)));
            text.append(QChar(QChar::lowSurrogate(code)));
        } else {
            text.append(QChar(char16_t(code)));
        }
        i += length;
    }
    decoded.text = text;
}

} // namespace

QString declaredEncoding(QStringView text)
{
    // The blank is required so that another processing instruction whose name merely begins with
    // xml, such as xml-stylesheet, is not taken for the declaration. The size is tested before
    // at(5) reads the sixth character.
    if (!text.startsWith(u"<?xml") || text.size() < 6
        || !launchformat::isXmlSpace(text.at(5).unicode()))
        return {};
    // The two extra characters make room for the "?>" itself, which may thus start at index 1024
    // at the latest. The limit also spares a search through a whole large file that never closes
    // its declaration.
    const qsizetype end = text.first(std::min(text.size(), MaxDeclaration + 2)).indexOf(u"?>");
    if (end < 0)
        return {};
    const QStringView declaration = text.first(end);
    qsizetype at = declaration.indexOf(u"encoding");
    if (at < 0)
        return {};
    // Steps over the eight letters of "encoding"; XML allows blanks on both sides of the equals
    // sign.
    at += 8;
    while (at < declaration.size() && launchformat::isXmlSpace(declaration.at(at).unicode()))
        ++at;
    if (at >= declaration.size() || declaration.at(at) != u'=')
        return {};
    ++at;
    while (at < declaration.size() && launchformat::isXmlSpace(declaration.at(at).unicode()))
        ++at;
    if (at >= declaration.size() || (declaration.at(at) != u'"' && declaration.at(at) != u'\''))
        return {};
    // The value ends at the same kind of quote that opened it; an empty value comes back empty,
    // just as if none were named.
    const QChar quote = declaration.at(at++);
    const qsizetype close = declaration.indexOf(quote, at);
    if (close < 0)
        return {};
    return declaration.sliced(at, close - at).toString();
}

QByteArray declaredEncoding(const QByteArray &bytes)
{
    // Read as Latin-1, every byte stays one character: the name comes back byte for byte.
    const QString start = QString::fromLatin1(
        QByteArrayView(bytes).first(std::min(bytes.size(), MaxDeclaration + 2)));
    return declaredEncoding(start).toLatin1();
}

// Looks for UTF-16 before it looks for a name: with a zero byte beside each ASCII character, the
// declaration could not be found by reading the bytes one to a character. The outcome stays
// LeftToReader unless one of the two lambdas sets it.
DeclaredDecoding decodeDeclaredEncoding(const QByteArray &bytes)
{
    DeclaredDecoding decoding;
    const auto undefined = [&decoding](const QString &reason) {
        decoding.outcome = DeclaredDecoding::Outcome::Undefined;
        decoding.reason = reason;
        return decoding;
    };
    const auto decoded = [&decoding](QString text) {
        decoding.outcome = DeclaredDecoding::Outcome::Decoded;
        decoding.text = std::move(text);
        return decoding;
    };
    // UTF-16 without a byte-order mark: the declaration's "<?" shows the byte order. The XML
    // reader sees it too, but then switches to the encoding the declaration names, and a plain
    // "UTF-16" means the machine's own order to it.
    for (const auto order : { QStringConverter::Utf16BE, QStringConverter::Utf16LE }) {
        // The lengths are spelled out because the patterns hold zero bytes, at which a plain C
        // string would end.
        const QByteArrayView start = order == QStringConverter::Utf16BE
            ? QByteArrayView("\0<\0?\0x", 6)
            : QByteArrayView("<\0?\0x\0", 6);
        if (!bytes.startsWith(start))
            continue;
        QStringDecoder decoder(order);
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return undefined(QCoreApplication::translate("LaunchFile", "not UTF-16"));
        return decoded(std::move(text));
    }

    const QByteArray name = declaredEncoding(bytes);
    const std::optional<std::array<char16_t, 256>> characters = singleByteCharacters(name);
    if (!characters)
        return decoding;

    // Every byte becomes exactly one character, so the text can be sized once and filled by index
    // without setting the characters first.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        // The first undefined byte ends the decoding, and the text so far is thrown away with the
        // local variable. For US-ASCII and 0xE9 at offset 40, the reason reads "byte 0xe9 at
        // offset 40 is not us-ascii", with the name spelled as the file declares it.
        out[i] = (*characters)[byte];
        if (out[i] == Undefined)
            return undefined(
                QCoreApplication::translate("LaunchFile", "byte 0x%1 at offset %2 is not %3")
                    .arg(byte, 2, 16, QLatin1Char('0'))
                    .arg(i)
                    .arg(QString::fromLatin1(name)));
    }
    return decoded(std::move(text));
}

bool sameUnicode(const QString &name, QStringConverter::Encoding detected)
{
    // A name that Qt does not know matches nothing, whatever the bytes show.
    const std::optional<QStringConverter::Encoding> named
        = QStringConverter::encodingForName(name.toLatin1().constData());
    if (!named)
        return false;
    if (*named == detected)
        return true;
    // A name without a byte order accepts either one: "UTF-16" fits both, whereas "UTF-16LE" fits
    // little-endian bytes only, through the equality above.
    if (*named == QStringConverter::Utf16)
        return detected == QStringConverter::Utf16LE || detected == QStringConverter::Utf16BE;
    if (*named == QStringConverter::Utf32)
        return detected == QStringConverter::Utf32LE || detected == QStringConverter::Utf32BE;
    return false;
}

// The lower half is the same in all these encodings, so only bytes from 0x80 up depend on the
// name. U+FFFF can mark an undefined byte because none of the tables yields it as a character.
std::optional<std::array<char16_t, 256>> singleByteCharacters(const QByteArray &name)
{
    const std::optional<SingleByte> encoding = singleByteEncoding(name);
    if (!encoding)
        return std::nullopt;
    std::array<char16_t, 256> characters {};
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<unsigned char>(byte);
        if (byte < 0x80) {
            characters[b] = b;
            continue;
        }
        switch (*encoding) {
        case SingleByte::Windows1252:
            // The table starts at 0x80: byte 0x93 takes entry 19, U+201C. From 0xA0 on, the code
            // page agrees with Latin-1 and the byte is its own character.
            characters[b] = byte < 0xA0 ? Windows1252High[byte - 0x80] : char16_t(b);
            break;
        case SingleByte::Latin1:
            characters[b] = b;
            break;
        case SingleByte::Latin9:
            characters[b] = latin9(b);
            break;
        case SingleByte::Ascii:
            characters[b] = Undefined;
            break;
        }
    }
    return characters;
}

// Cannot fail, and gives one character for each byte, so an offset into the bytes is the same
// offset into the text; decodeForRepair() relies on that.
QString decodeWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        out[i] = byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : char16_t(byte);
    }
    return text;
}

std::optional<RepairText> decodeForRepair(const QByteArray &bytes)
{
    RepairText decoded;
    const DeclaredDecoding own = decodeDeclaredEncoding(bytes);
    if (own.outcome != DeclaredDecoding::Outcome::LeftToReader) {
        decoded.prefixesChecked = false;
        if (own.outcome == DeclaredDecoding::Outcome::Decoded) {
            decoded.text = own.text;
            return decoded;
        }
        // US-ASCII declared, and a byte above 0x7F: it reads as Windows shows it.
        decoded.text = decodeWindows1252(bytes);
        // The byte's index serves as the text's index because decodeWindows1252() keeps the two in
        // step.
        for (qsizetype i = 0; i < bytes.size() && decoded.firstError < 0; ++i) {
            if (static_cast<unsigned char>(bytes.at(i)) >= 0x80)
                decoded.firstError = i;
        }
        return decoded;
    }
    // Bytes that show neither a byte-order mark nor a telling first character count as UTF-8, the
    // default of XML.
    const QStringConverter::Encoding detected
        = QStringConverter::encodingForData(bytes, u'<').value_or(QStringConverter::Utf8);
    // Behind a UTF-8 byte-order mark the declaration is not seen here, so the name is empty and
    // the file is read as UTF-8, whatever it declares.
    const QByteArray declared = declaredEncoding(bytes);
    if (detected == QStringConverter::Utf8
        && (declared.isEmpty() || declared.compare("utf-8", Qt::CaseInsensitive) == 0
            || declared.compare("utf8", Qt::CaseInsensitive) == 0)) {
        decodeUtf8Leniently(bytes, decoded);
        decoded.asciiAsInBytes = true;
        return decoded;
    }
    // What the bytes show wins over the name: the declared name chooses the decoder only where
    // they look like UTF-8. It is not empty then, since the branch above has taken that case.
    QStringDecoder decoder = detected == QStringConverter::Utf8
        ? QStringDecoder(declared.constData())
        : QStringDecoder(detected);
    if (!decoder.isValid())
        return std::nullopt; // an encoding nobody here can read: no guessing
    decoded.text = decoder.decode(bytes);
    // The decoder puts U+FFFD where bytes did not fit, so the first one shows the place. Should
    // the text hold none, 0 still tells the caller that there was an error, which -1 would deny.
    if (decoder.hasError())
        decoded.firstError = std::max<qsizetype>(0, decoded.text.indexOf(QChar(0xFFFD)));
    return decoded;
}
