#ifndef WINEREGISTRY_H
#define WINEREGISTRY_H

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

class QByteArray;

namespace platform {

// One of Wine's registry files (user.reg or system.reg) read into memory: its keys and their
// string values. Reading only; the file is never written.
class WineRegistry
{
public:
    // Largest file read. Wine's own files are a few MB, so 32 MiB leaves ample room for heavily
    // used prefixes, and a file of that size still reads in under two seconds of processor time
    // with about 150 MB of memory. A larger file is refused: the start would otherwise stall.
    static constexpr qint64 MaxFileSize = 32 * 1024 * 1024;
    // Deepest key Windows allows: a key path of more names refuses the file.
    static constexpr int MaxKeyDepth = 512;

    // Reads the file. A file that is missing, unreadable, not a regular file (a pipe, a device),
    // larger than MaxFileSize, not a Wine registry file, or with a key deeper than MaxKeyDepth
    // leaves the registry empty and returns false.
    bool load(const QString &fileName);

    // Key paths hold one name per element below the file's root key. Names compare without
    // regard to case. The root itself (an empty path) always exists.
    bool keyExists(const QStringList &path) const;
    // The REG_SZ value of that name (empty for the default value), or nothing when the key or
    // value is missing or the value has another type.
    std::optional<QString> readString(const QStringList &path, const QString &name) const;

private:
    // A name below a key: a subkey's or a value's. Keys are numbered in the order they are met,
    // the root being 0; each entry holds only its own name, so memory grows with the file, not
    // with the square of its depth.
    struct Entry
    {
        qsizetype key = 0;
        QString name; // case-folded
        friend bool operator==(const Entry &a, const Entry &b)
        {
            return a.key == b.key && a.name == b.name;
        }
        friend size_t qHash(const Entry &entry, size_t seed = 0)
        {
            return qHashMulti(seed, entry.key, entry.name);
        }
    };

    bool parse(const QByteArray &text);
    void clear();
    // The key at the path, or -1.
    qsizetype find(const QStringList &path) const;

    qsizetype m_keyCount = 0;
    QHash<Entry, qsizetype> m_subkeys;
    QHash<Entry, QString> m_values;
};

} // namespace platform

#endif // WINEREGISTRY_H
