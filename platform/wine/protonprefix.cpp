#include "protonprefix.h"

#include "keyvalues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace platform {

namespace {

// A libraryfolders.vdf lists a handful of folders in a few kilobytes.
constexpr qint64 MaxLibraryFile = 4 * 1024 * 1024;

bool isNumber(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

std::optional<QByteArray> readSmallFile(const QString &path)
{
    // Only a plain file: opening a pipe would wait for a writer.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxLibraryFile)
        return std::nullopt;
    QByteArray bytes = file.read(MaxLibraryFile + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MaxLibraryFile)
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<QStringList> parseLibraryFolders(const QByteArray &text)
{
    const auto entries = parseKeyValues(text);
    if (!entries)
        return std::nullopt;
    const KeyValue *root = nullptr;
    for (const KeyValue &entry : *entries) {
        if (entry.isBlock && entry.key.compare(u"libraryfolders", Qt::CaseInsensitive) == 0) {
            root = &entry;
            break;
        }
    }
    if (!root)
        return std::nullopt;

    QStringList folders;
    for (const KeyValue &library : root->children) {
        // Other keys (contentstatsid, TimeNextStatsReport) say nothing about folders.
        if (!isNumber(library.key))
            continue;
        if (!library.isBlock) {
            folders << library.value;
        } else if (const KeyValue *path = library.child(QStringLiteral("path"))) {
            if (!path->isBlock)
                folders << path->value;
        }
    }
    return folders;
}

QStringList steamLibraryFolders(const QString &home)
{
    const QStringList roots {
        home + QStringLiteral("/.steam/steam"),
        home + QStringLiteral("/.local/share/Steam"),
        home + QStringLiteral("/.var/app/com.valvesoftware.Steam/.local/share/Steam"),
    };
    QStringList candidates = roots;
    // Each name once, however often the files list it: looking at a folder costs a call to the
    // system, a set lookup does not.
    QSet<QString> listed;
    for (const QString &root : roots) {
        const auto text = readSmallFile(root + QStringLiteral("/steamapps/libraryfolders.vdf"));
        if (!text)
            continue;
        const auto folders = parseLibraryFolders(*text);
        if (!folders)
            continue;
        for (const QString &folder : *folders) {
            if (listed.size() == MaxSteamLibraries)
                break;
            // A relative path would depend on the current folder: not a place Steam names.
            if (!QDir::isAbsolutePath(folder))
                continue;
            const QString clean = QDir::cleanPath(folder);
            if (listed.contains(clean))
                continue;
            listed.insert(clean);
            candidates << clean;
        }
    }

    // ~/.steam/steam is usually a link to ~/.local/share/Steam, and each lists itself again.
    QStringList folders;
    QSet<QString> seen;
    for (const QString &candidate : std::as_const(candidates)) {
        const QString canonical = QFileInfo(candidate).canonicalFilePath();
        if (canonical.isEmpty() || !QFileInfo(canonical).isDir() || seen.contains(canonical))
            continue;
        seen.insert(canonical);
        folders << QDir::cleanPath(candidate);
    }
    return folders;
}

QString findProtonPrefix(const QString &home, const char *steamApp)
{
    return protonPrefixIn(steamLibraryFolders(home), steamApp);
}

QString protonPrefixIn(const QStringList &libraries, const char *steamApp)
{
    for (const QString &library : libraries) {
        const QString prefix = library + QStringLiteral("/steamapps/compatdata/")
            + QLatin1String(steamApp) + QStringLiteral("/pfx");
        if (QFileInfo(prefix + QStringLiteral("/user.reg")).isFile())
            return prefix;
    }
    return QString();
}

} // namespace platform
