#include "winesystem.h"

#include "casematch.h"
#include "protonprefix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr unsigned short LangGerman = 0x0407;
constexpr unsigned short LangEnglishUs = 0x0409;

bool isDriveLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// What makes a folder the same however it is reached: its device and inode, as Wine compares
// them.
using FileIdentity = std::pair<dev_t, ino_t>;

#ifdef O_PATH
constexpr int FolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC; // search permission is enough
#else
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// A folder held open while a path is followed down from it, so that each name is looked up in
// the folder reached so far instead of walking the whole path again: following a path of n
// names costs n lookups, not n * n.
class OpenFolder
{
public:
    explicit OpenFolder(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), FolderFlags))
    { }
    // The folder of that name inside this one (a link to a folder is followed); not open when
    // there is none.
    OpenFolder(const OpenFolder &parent, const QString &name)
        : m_fd(parent.isOpen()
                ? ::openat(parent.m_fd, QFile::encodeName(name).constData(), FolderFlags)
                : -1)
    { }
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;
    OpenFolder &operator=(OpenFolder &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~OpenFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool isOpen() const { return m_fd >= 0; }

    // The folder's own identity.
    std::optional<FileIdentity> identity() const
    {
        struct stat status;
        if (!isOpen() || ::fstat(m_fd, &status) != 0)
            return std::nullopt;
        return FileIdentity(status.st_dev, status.st_ino);
    }

private:
    int m_fd;
};

// The path below a root with "." and ".." resolved as Windows resolves them before it looks at
// the disk: ".." at the root stays at the root. Empty names (doubled separators) are dropped; a
// trailing separator stays. The result starts with a slash. One pass: each kept name is
// remembered by where it starts, so that ".." takes it back without copying the path again.
QString resolveDots(QStringView path)
{
    QString resolved;
    resolved.reserve(path.size() + 1);
    std::vector<qsizetype> starts;
    for (const QStringView name : path.tokenize(u'/', Qt::SkipEmptyParts)) {
        if (name == u"..") {
            if (!starts.empty()) {
                resolved.truncate(starts.back());
                starts.pop_back();
            }
        } else if (name != u".") {
            starts.push_back(resolved.size());
            resolved += u'/';
            resolved += name;
        }
    }
    if (resolved.isEmpty())
        return QStringLiteral("/");
    if (path.endsWith(u'/'))
        resolved += u'/';
    return resolved;
}

// The names in the folder; nothing when it cannot be read, with the system's reason in error.
std::optional<std::vector<QString>> namesIn(const QString &folder, int *error)
{
    std::vector<QString> names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        *error = errno;
        return std::nullopt;
    }
    while (const dirent *entry = ::readdir(dir))
        names.push_back(QFile::decodeName(entry->d_name));
    ::closedir(dir);
    return names;
}

bool isFileAt(const QString &localPath)
{
    return !localPath.isEmpty() && QFileInfo(localPath).isFile();
}

QString withSlash(const QString &folder)
{
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object Qt does not know the executable; Linux still does.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return executable.isEmpty() ? QString() : QFileInfo(executable).path();
}

} // namespace

WineSystem::WineSystem(
    const QString &prefix, const QString &localeName, const QString &programFolder)
    : m_prefix(prefix.isEmpty() ? prefix : QDir::cleanPath(prefix))
    , m_localeName(localeName)
    , m_programFolder(withSlash(programFolder))
{ }

std::unique_ptr<WineSystem> WineSystem::fromEnvironment()
{
    // The order in which the C library picks the language of messages.
    QString localeName;
    for (const char *variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        localeName = qEnvironmentVariable(variable);
        if (!localeName.isEmpty())
            break;
    }
    const QString named = qEnvironmentVariable("WINEPREFIX");
    auto system = std::make_unique<WineSystem>(named, localeName, QString());
    system->m_programFolderOfExecutable = true;
    if (named.isEmpty())
        system->m_searchHome = QDir::homePath();
    return system;
}

const QString &WineSystem::prefixPath() const
{
    std::call_once(m_prefixFound, [this] {
        if (!m_searchHome)
            return;
        // Steam runs each edition in a prefix of its own.
        const QStringList libraries = steamLibraryFolders(*m_searchHome);
        QStringList prefixes;
        for (const char *app : { SimulatorSteamApp, Simulator2024SteamApp }) {
            const QString proton = protonPrefixIn(libraries, app);
            if (!proton.isEmpty())
                prefixes << proton;
        }
        if (prefixes.isEmpty())
            prefixes << *m_searchHome + QStringLiteral("/.wine");
        m_prefix = QDir::cleanPath(prefixes.first());
        for (qsizetype i = 1; i < prefixes.size(); ++i) {
            m_furtherPrefixes.push_back(
                std::make_unique<WineSystem>(prefixes.at(i), m_localeName, programFolder()));
        }
    });
    return m_prefix;
}

std::vector<const System *> WineSystem::launchSystems() const
{
    prefixPath();
    std::vector<const System *> systems { this };
    for (const auto &further : m_furtherPrefixes)
        systems.push_back(further.get());
    return systems;
}

const WineRegistry &WineSystem::registry(RootKey root) const
{
    Hive &hive = root == RootKey::CurrentUser ? m_currentUser : m_localMachine;
    // A missing file reads as an empty registry, as in a prefix that Wine has not made yet.
    std::call_once(
        hive.read, [this, &hive] { hive.registry.load(prefixPath() + u'/' + hive.fileName); });
    return hive.registry;
}

bool WineSystem::keyExists(RootKey root, const QStringList &path) const
{
    return registry(root).keyExists(path);
}

std::optional<QString> WineSystem::readString(
    RootKey root, const QStringList &path, const QString &name) const
{
    return registry(root).readString(path, name);
}

unsigned short WineSystem::systemDefaultLangId() const
{
    // "de", "de_DE.UTF-8", "de_AT@euro"; not "C", "POSIX" or a longer language code.
    const bool german = m_localeName.startsWith(QLatin1String("de"), Qt::CaseInsensitive)
        && (m_localeName.size() == 2 || !m_localeName.at(2).isLetter());
    return german ? LangGerman : LangEnglishUs;
}

QString WineSystem::programFolder() const
{
    std::call_once(m_programFolderFound, [this] {
        if (m_programFolderOfExecutable)
            m_programFolder = withSlash(executableFolder());
    });
    return m_programFolder;
}

// Wine keeps a drive as the link dosdevices/<letter>: (c: to ../drive_c, z: to /). A prefix
// without that link still has drive_c for C:. Other letters without a link map to where their
// link would be: a path that does not exist until the drive is set up in Wine.
QString WineSystem::driveFolder(QChar letter) const
{
    const QString link = prefixPath() + QStringLiteral("/dosdevices/") + letter + u':';
    const QString target = QFileInfo(link).canonicalFilePath();
    if (!target.isEmpty())
        return target;
    if (letter == u'c')
        return prefixPath() + QStringLiteral("/drive_c");
    return link;
}

// One batch of look-ups: the drives' folders, and what was read of the disk's folders, are kept
// for all the paths of the batch.
class WineSystem::Lookups
{
public:
    explicit Lookups(const WineSystem &system)
        : m_system(system)
    { }

    // What localPath() answers, and whether a file is there.
    CaseMatch::Match map(const QString &windowsPath);

private:
    const QString &drive(QChar letter);

    const WineSystem &m_system;
    CaseMatch m_match;
    std::array<std::optional<QString>, 26> m_drives; // from a to z, once asked
};

// The drive's folder without a trailing slash: the root folder is the empty path.
const QString &WineSystem::Lookups::drive(QChar letter)
{
    std::optional<QString> &drive = m_drives.at(std::size_t(letter.unicode() - u'a'));
    if (!drive) {
        drive = m_system.driveFolder(letter);
        if (drive->endsWith(u'/'))
            drive->chop(1); // z: is the root folder
    }
    return *drive;
}

CaseMatch::Match WineSystem::Lookups::map(const QString &windowsPath)
{
    QString path = untilNul(windowsPath);
    path.replace(u'\\', u'/');
    // Windows opens no path longer than its limit, so such a path names no file there: the disk
    // is not asked how its folders are spelt.
    const bool openable = path.size() <= MaxPathLength;
    const auto mapped = [this, openable](const QString &base, const QString &below) {
        if (openable)
            return m_match.follow(base, below);
        const QString local = base + below;
        return CaseMatch::Match { local, isFileAt(local) };
    };

    // A network path (and the device forms \\?\ and \\.\) is looked for where Wine looks for
    // it, below dosdevices/unc: nothing is there unless the user links a share there. ".."
    // stays below the server and share.
    if (path.startsWith(QLatin1String("//"))) {
        // The server and the share are the first two names; what follows is below them.
        const QStringView names = QStringView(path).sliced(2);
        qsizetype shareEnd = 0;
        int count = 0;
        for (const QStringView name : names.tokenize(u'/', Qt::SkipEmptyParts)) {
            if (count == 2) {
                count = 3; // there is more than the share
                break;
            }
            shareEnd = name.data() - names.data() + name.size();
            ++count;
        }
        const QString share = resolveDots(names.first(shareEnd));
        const QString rest = count > 2 ? resolveDots(names.sliced(shareEnd)) : QString();
        const QString unc = m_system.prefixPath() + QStringLiteral("/dosdevices/unc");
        return mapped(unc, (share == u"/" ? QString() : share) + rest);
    }

    QChar letter;
    QString rest;
    if (path.size() >= 2 && path.at(1) == u':' && isDriveLetter(path.at(0))) {
        letter = path.at(0).toLower();
        rest = path.mid(2); // "C:" and "C:x" start at the drive's root
    } else if (path.startsWith(u'/')) {
        // On the current drive, for Windows; for a program in a prefix, drive C:.
        letter = u'c';
        rest = path;
    } else {
        return { path, isFileAt(path) }; // relative to the working folder, as on Windows
    }
    return mapped(drive(letter), resolveDots(rest));
}

QString WineSystem::localPath(const QString &windowsPath) const
{
    return Lookups(*this).map(windowsPath).path;
}

std::vector<bool> WineSystem::filesExist(
    const QStringList &windowsPaths, const std::atomic<bool> *stop) const
{
    Lookups lookups(*this);
    std::vector<bool> found;
    found.reserve(std::size_t(windowsPaths.size()));
    for (const QString &path : windowsPaths) {
        if (stop && stop->load(std::memory_order_relaxed))
            break;
        found.push_back(lookups.map(path).isFile);
    }
    return found;
}

// The folder a drive letter stands for, as the reverse mapping knows it: the target of its
// dosdevices link, drive_c for a C: without one; empty for a drive that is not set up. linked:
// whether the link may be there.
QString WineSystem::driveRoot(QChar letter, bool linked) const
{
    const QString target = linked
        ? QFileInfo(prefixPath() + QStringLiteral("/dosdevices/") + letter + u':')
              .canonicalFilePath()
        : QString();
    if (!target.isEmpty())
        return target;
    if (letter != u'c')
        return QString();
    const QString driveC = prefixPath() + QStringLiteral("/drive_c");
    const QString canonical = QFileInfo(driveC).canonicalFilePath();
    return canonical.isEmpty() ? driveC : canonical;
}

QString WineSystem::windowsPath(const QString &localPath) const
{
    const QString given = untilNul(localPath);
    if (given.isEmpty())
        return QString();
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(given));

    struct Drive
    {
        QChar letter;
        QString root;
        std::optional<FileIdentity> identity;
    };
    std::vector<Drive> drives;
    const QString &prefix = prefixPath();
    if (!prefix.isEmpty()) {
        // Only a letter with a link in dosdevices (and C:, which has drive_c without one) has a
        // drive: the folder is read once instead of following 26 links that are mostly not there.
        // A folder that may be searched but not read still has its links followed; where there
        // is no such folder (a prefix that Wine has not made), there are none.
        int error = 0;
        const std::optional<std::vector<QString>> links
            = namesIn(prefix + QStringLiteral("/dosdevices"), &error);
        const bool noLinks = !links && (error == ENOENT || error == ENOTDIR);
        for (char16_t letter = u'a'; letter <= u'z'; ++letter) {
            const QString link = QChar(letter) + QStringLiteral(":");
            const bool linked = !noLinks
                && (!links || std::find(links->cbegin(), links->cend(), link) != links->cend());
            if (letter != u'c' && !linked)
                continue;
            const QString root = driveRoot(QChar(letter), linked);
            if (!root.isEmpty())
                drives.push_back({ QChar(letter).toUpper(), root, OpenFolder(root).identity() });
        }
    }

    // As Wine does: from the path itself up to the root folder, the first folder that is a
    // drive's folder (the same folder, however reached) names the drive; the first letter when
    // two drives share it. Z: stands for the root folder when no drive holds the path. Each
    // folder is given by its length in path; the deepest that is a drive's folder wins.
    qsizetype held = 0;
    QChar letter = u'Z';
    const auto holds = [&](qsizetype length, QChar drive) {
        if (length > held || (length == held && drive < letter)) {
            held = length;
            letter = drive;
        }
    };
    // The same folder by name: a drive's folder that the path starts with.
    for (const Drive &drive : drives) {
        if (drive.root == u"/")
            holds(1, drive.letter);
        else if (path.startsWith(drive.root)
            && (path.size() == drive.root.size() || path.at(drive.root.size()) == u'/'))
            holds(drive.root.size(), drive.letter);
    }
    // The same folder reached another way (through a link), known by its device and inode as
    // Wine knows it. Below a folder that is not there nothing is, so the walk goes down from the
    // root, one name at a time, and ends at the first name that is not a folder.
    OpenFolder folder(QStringLiteral("/"));
    for (qsizetype length = 1;;) {
        const std::optional<FileIdentity> identity = folder.identity();
        if (!identity)
            break;
        for (const Drive &drive : drives) {
            if (drive.identity == identity) {
                holds(length, drive.letter);
                break;
            }
        }
        if (length == path.size())
            break;
        const qsizetype start = length == 1 ? 1 : length + 1; // after the root or the slash
        qsizetype end = path.indexOf(u'/', start);
        if (end < 0)
            end = path.size();
        folder = OpenFolder(folder, path.mid(start, end - start));
        length = end;
    }

    QString rest = path.mid(held);
    if (rest.startsWith(u'/'))
        rest.remove(0, 1);
    QString windows = letter + QStringLiteral(":\\") + rest.replace(u'/', u'\\');
    if (localPath.endsWith(u'/') && !windows.endsWith(u'\\'))
        windows += u'\\';
    return windows;
}

bool WineSystem::fileExists(const QString &localPath) const
{
    return isFileAt(localPath);
}

bool WineSystem::folderExists(const QString &localPath) const
{
    return !localPath.isEmpty() && QFileInfo(localPath).isDir();
}

std::unique_ptr<System> createSystem()
{
    return WineSystem::fromEnvironment();
}

} // namespace platform
