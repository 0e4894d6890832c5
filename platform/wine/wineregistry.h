#ifndef WINEREGISTRY_H
#define WINEREGISTRY_H

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QByteArray;

namespace platform {

// One of Wine's registry files (user.reg or system.reg) read into memory: its keys and their
// string values. Reading only; the file is never written.
class WineRegistry
{
public:
    // Largest file read. Wine's own files are a few MB, so 32 MiB leaves ample room for heavily
    // used prefixes, and a file of that size still reads in under a second of processor time
    // with about 75 MB of memory. A larger file is refused: the start would otherwise stall.
    static constexpr qint64 MaxFileSize = 32 * 1024 * 1024;
    // Deepest key Windows allows: a key path of more names refuses the file.
    static constexpr int MaxKeyDepth = 512;
    // Most keys and string values a file may hold together. A new prefix holds about 25 000, a
    // file of 32 MiB as Wine writes them about 500 000. Time and memory grow with their number,
    // and 32 MiB of nothing but one-letter names would make eleven million: a million keeps any
    // file under a second and 50 MB.
    static constexpr qsizetype MaxEntries = 1000000;

    // Reads the file. A file that is missing, unreadable, not a regular file (a pipe, a device),
    // larger than MaxFileSize, not a Wine registry file, with a key deeper than MaxKeyDepth or
    // with more than MaxEntries keys and values leaves the registry empty and returns false.
    bool load(const QString &fileName);
    // Reads the bytes of such a file, with the same limits; false leaves the registry empty.
    bool loadText(const QByteArray &text);

    // Key paths hold one name per element below the file's root key. Names compare without
    // regard to case. The root itself (an empty path) always exists.
    bool keyExists(const QStringList &path) const;
    // The REG_SZ value of that name (empty for the default value), or nothing when the key or
    // value is missing or the value has another type.
    std::optional<QString> readString(const QStringList &path, const QString &name) const;

private:
    // A run of characters in m_names or m_texts.
    struct Span
    {
        qint32 start = 0;
        qint32 length = 0;
    };
    // Keys and values are numbered in the order they are met, the root key being 0. Each holds
    // only its own name (case-folded), so memory grows with the file, not with the square of
    // its depth; the names and texts themselves are kept one after the other in one string
    // each, so that a file of a million short names costs a few allocations, not a million.
    struct Key
    {
        qint32 parent = -1;
        Span name;
    };
    struct Value
    {
        qint32 key = 0;
        Span name;
        Span text;
        bool isString = false; // a later line of another type took the name
    };

    // Finds a key's or a value's number from its key and name: open addressing over the numbers,
    // each stored with its hash so that growing the table needs no names.
    class Index
    {
    public:
        // The entry among those with this hash for which matches(entry) holds; -1 when none.
        template <typename Matches> qint32 find(quint32 hash, Matches matches) const
        {
            if (m_slots.empty())
                return -1;
            const quint32 mask = quint32(m_slots.size() - 1);
            for (quint32 i = hash & mask;; i = (i + 1) & mask) {
                const Slot &slot = m_slots[i];
                if (slot.entry < 0)
                    return -1;
                if (slot.hash == hash && matches(slot.entry))
                    return slot.entry;
            }
        }
        void insert(quint32 hash, qint32 entry);
        void clear();

    private:
        struct Slot
        {
            quint32 hash = 0;
            qint32 entry = -1;
        };
        void place(Slot slot);
        std::vector<Slot> m_slots; // a power of two, at most half of them taken
        qsizetype m_count = 0;
    };

    // Reads the file line by line: a section line names a key, the value lines after it are its
    // values. False when the file goes beyond the limits above.
    bool parse(const QByteArray &text);
    // A section's key path: makes every key on the way; current becomes the key.
    struct SectionPath;
    bool enterSection(const QString &path, SectionPath &previous, qint32 *current);
    // A value of key; a later line of the same name wins, whatever its type.
    bool storeValue(qint32 key, const QString &name, int type, const std::optional<QString> &text);
    void clear();
    qsizetype entryCount() const { return qsizetype(m_keys.size() - 1 + m_values.size()); }
    QStringView nameOf(Span span) const
    {
        return QStringView(m_names).sliced(span.start, span.length);
    }
    // The key's number, or -1; name is case-folded.
    qint32 findKey(qint32 parent, QStringView name, quint32 hash) const;
    qint32 findValue(qint32 key, QStringView name, quint32 hash) const;
    Span keep(QString &text, QStringView part);
    // The key at the path, or -1.
    qint32 find(const QStringList &path) const;

    QString m_names;
    QString m_texts;
    std::vector<Key> m_keys;
    std::vector<Value> m_values;
    Index m_keyIndex;
    Index m_valueIndex;
};

// A Windows string ends at its first NUL: a registry value as a program reads it, and a path as
// the system's calls take it (a name such as "..\0x" must not be taken as a name of its own while
// the disk is asked about "..").
QString untilNul(QString text);

} // namespace platform

#endif // WINEREGISTRY_H
