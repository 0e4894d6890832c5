#ifndef KEYVALUES_H
#define KEYVALUES_H

#include <QString>

#include <optional>
#include <vector>

class QByteArray;

namespace platform {

// One entry of a KeyValues text file, the format of Steam's .vdf files: a key with either a
// string or a block of entries.
struct KeyValue
{
    QString key;
    QString value; // the string; empty for a block
    bool isBlock = false;
    std::vector<KeyValue> children; // the block's entries, in the order of the file

    // The first entry of the block with that key; keys compare without regard to case.
    const KeyValue *child(const QString &name) const;
};

// Reads KeyValues text in UTF-8: keys and values quoted ("a b") or bare (ab), blocks in braces,
// // comments to the end of the line, and the escapes \\, \", \n and \t inside quotes. Returns the
// entries at the top level, or nothing when the text is not well formed (an unterminated string,
// a key without a value, a brace too many or too few, blocks nested deeper than 64).
std::optional<std::vector<KeyValue>> parseKeyValues(const QByteArray &text);

} // namespace platform

#endif // KEYVALUES_H
