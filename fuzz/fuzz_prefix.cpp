// libFuzzer target for what the program reads from a Wine prefix before its window shows: the
// registry file, Steam's KeyValues files and the mapping of Windows paths onto the prefix. Every
// input goes to each reader as a whole file, and the paths it yields are mapped:
// - the registry reader either refuses the bytes or reads them; a value it gives back is never
//   longer than the bytes it came from, and the Shell Folders values are mapped as paths;
// - the KeyValues parser either refuses the bytes or gives at most one entry per byte, nested no
//   deeper than its limit; libraryfolders.vdf is read only where the KeyValues text is;
// - the first line, the Shell Folders values and the library folders are mapped both ways in a
//   small prefix made for the run: a Windows path stays inside its drive's folder (".." stops at
//   the drive's root) and comes back as the same Windows path; a local path always maps to a
//   drive letter's path; files looked up together with others are found as each one alone.
#include "wine/keyvalues.h"
#include "wine/protonprefix.h"
#include "wine/wineregistry.h"
#include "wine/winesystem.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

// A prefix as Wine makes it, with a few folders on drive C: and a second drive D: whose folder
// lies inside drive C:'s, so that the mapping back has to pick the deeper one.
struct Prefix
{
    QTemporaryDir folder;
    QString driveC;
    QString driveD;
    std::unique_ptr<platform::WineSystem> system;

    Prefix()
    {
        if (!folder.isValid())
            std::abort();
        QDir root(folder.path());
        for (const char *path : { "drive_c/users/steamuser/AppData/Local/Packages",
                 "drive_c/users/steamuser/AppData/Roaming", "drive_c/Program Files/Some Tool",
                 "dosdevices" }) {
            if (!root.mkpath(QString::fromLatin1(path)))
                std::abort();
        }
        QFile tool(root.filePath(QStringLiteral("drive_c/Program Files/Some Tool/Tool.exe")));
        if (!tool.open(QIODevice::WriteOnly))
            std::abort();
        tool.close();
        if (!QFile::link(
                QStringLiteral("../drive_c"), root.filePath(QStringLiteral("dosdevices/c:")))
            || !QFile::link(
                QStringLiteral("../drive_c/users"), root.filePath(QStringLiteral("dosdevices/d:"))))
            std::abort();
        driveC = QDir(root.filePath(QStringLiteral("drive_c"))).canonicalPath();
        driveD = QDir(root.filePath(QStringLiteral("drive_c/users"))).canonicalPath();
        system = std::make_unique<platform::WineSystem>(
            folder.path(), QStringLiteral("C"), QStringLiteral("/"));
    }
};

Prefix *prefix = nullptr;

bool isBelow(const QString &path, const QString &folder)
{
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == u'/');
}

// No "." or ".." among the names.
bool hasNoDots(QStringView path)
{
    for (const QStringView name : path.tokenize(u'/')) {
        if (name == u"." || name == u"..")
            return false;
    }
    return true;
}

QString withoutTrailingSlash(QString path)
{
    if (path.endsWith(u'/'))
        path.chop(1);
    return path;
}

bool isDriveLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A drive letter's path: "X:\" and what follows.
bool isDrivePath(const QString &windows)
{
    return windows.size() >= 3 && windows.at(0) >= u'A' && windows.at(0) <= u'Z'
        && windows.at(1) == u':' && windows.at(2) == u'\\';
}

void checkLocalPath(const QString &local)
{
    // A path ends at its first NUL; an empty one maps to nothing.
    if (local.indexOf(QChar(u'\0')) != 0 && !local.isEmpty()
        && !isDrivePath(prefix->system->windowsPath(local)))
        std::abort();
}

// Looked up together, each path's file is found as when it is looked up alone.
void checkLookedUpTogether(const QStringList &paths)
{
    const std::vector<bool> together = prefix->system->filesExist(paths, nullptr);
    if (together.size() != std::size_t(paths.size()))
        std::abort();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString &path = paths.at(i);
        if (together.at(std::size_t(i))
            != prefix->system->fileExists(prefix->system->localPath(path)))
            std::abort();
    }
}

void checkWindowsPath(const QString &windows)
{
    checkLookedUpTogether({ windows, QStringLiteral(R"(C:\Program Files\Some Tool\tool.exe)"),
        windows.toUpper(), windows + QStringLiteral(R"(\..\Tool.exe)"), windows });
    const QString local = prefix->system->localPath(windows);
    // A path ends at its first NUL.
    QString path = windows.left(windows.indexOf(QChar(u'\0')));
    path.replace(u'\\', u'/');

    // The drive's folder and the part below it; for a relative path only the separators change.
    QString drive;
    if (path.startsWith(QLatin1String("//"))) {
        drive = prefix->folder.path() + QStringLiteral("/dosdevices/unc");
    } else if (path.size() >= 2 && path.at(1) == u':' && isDriveLetter(path.at(0))) {
        const QChar letter = path.at(0).toLower();
        drive = letter == u'c' ? prefix->driveC
            : letter == u'd'
            ? prefix->driveD
            : prefix->folder.path() + QStringLiteral("/dosdevices/") + letter + u':';
    } else if (path.startsWith(u'/')) {
        drive = prefix->driveC;
    } else {
        if (local != path)
            std::abort();
        return;
    }
    if (!isBelow(local, drive) || !hasNoDots(QStringView(local).sliced(drive.size())))
        std::abort();
    // Resolving can only take characters away; the drive's folder and a slash are added.
    if (local.size() > drive.size() + path.size() + 2)
        std::abort();

    // On a drive that is set up the path comes back as Windows names it: the deepest drive whose
    // folder holds it, and the names as the disk spells them.
    // (A path longer than Windows opens is not spelt as the disk spells it, and its way back
    // may be short enough to be: compared only below that limit.)
    // A drive's root comes back as "D:\", with its backslash.
    if (isBelow(local, prefix->driveC) && path.size() < platform::WineSystem::MaxPathLength) {
        const QString back = prefix->system->windowsPath(local);
        if (!isDrivePath(back)
            || withoutTrailingSlash(prefix->system->localPath(back)) != withoutTrailingSlash(local))
            std::abort();
    }
}

void checkRegistry(const QByteArray &bytes)
{
    platform::WineRegistry registry;
    if (!registry.loadText(bytes))
        return;
    if (!registry.keyExists({}))
        std::abort();
    const QStringList shellFolders { QStringLiteral("Software"), QStringLiteral("Microsoft"),
        QStringLiteral("Windows"), QStringLiteral("CurrentVersion"), QStringLiteral("Explorer"),
        QStringLiteral("Shell Folders") };
    for (const char *name : { "Local AppData", "AppData" }) {
        const auto value = registry.readString(shellFolders, QString::fromLatin1(name));
        if (!value)
            continue;
        // Each character of a value is written as at least one byte of the file.
        if (value->size() > bytes.size())
            std::abort();
        checkWindowsPath(*value);
    }
}

// The number of entries, and whether none is nested deeper than the parser's limit.
qsizetype countEntries(const std::vector<platform::KeyValue> &entries, int depth)
{
    if (depth > 64)
        std::abort();
    qsizetype count = 0;
    for (const platform::KeyValue &entry : entries) {
        if (!entry.isBlock && !entry.children.empty())
            std::abort();
        count += 1 + countEntries(entry.children, depth + 1);
    }
    return count;
}

void checkKeyValues(const QByteArray &bytes)
{
    const auto entries = platform::parseKeyValues(bytes);
    const auto folders = platform::parseLibraryFolders(bytes);
    if (!entries) {
        if (folders)
            std::abort();
        return;
    }
    // Every entry takes at least two bytes: its key and its value or brace.
    if (countEntries(*entries, 0) > bytes.size() / 2 + 1)
        std::abort();
    if (!folders)
        return;
    // Each mapping asks the disk about every drive letter: the first folder stands for all.
    if (!folders->isEmpty())
        checkLocalPath(folders->first());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static Prefix made;
    prefix = &made;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkRegistry(bytes);
    checkKeyValues(bytes);
    // The first line as a path, as a registry value or a library folder would name it.
    const qsizetype lineEnd = bytes.indexOf('\n');
    checkWindowsPath(QString::fromUtf8(lineEnd < 0 ? bytes : bytes.first(lineEnd)));
    return 0;
}
