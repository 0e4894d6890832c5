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
    // Reads the file. A file that is missing, unreadable or not a Wine registry file leaves the
    // registry empty and returns false.
    bool load(const QString &fileName);

    // Key paths hold one name per element below the file's root key. Names compare without
    // regard to case. The root itself (an empty path) always exists.
    bool keyExists(const QStringList &path) const;
    // The REG_SZ value of that name (empty for the default value), or nothing when the key or
    // value is missing or the value has another type.
    std::optional<QString> readString(const QStringList &path, const QString &name) const;

private:
    void parse(const QByteArray &text);
    static std::optional<QString> lookupKey(const QStringList &path);

    // Case-folded key paths, names joined by backslashes, to their folded value names and
    // strings. Keys that only lead to a deeper section are here too, with no values.
    QHash<QString, QHash<QString, QString>> m_keys;
};

} // namespace platform

#endif // WINEREGISTRY_H
