#include "winesystem.h"

#include "protonprefix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPair>

#include <algorithm>

namespace platform {

namespace {

constexpr unsigned short LangGerman = 0x0407;
constexpr unsigned short LangEnglishUs = 0x0409;

QStringList toQt(const KeyPath &path)
{
    QStringList names;
    names.reserve(qsizetype(path.size()));
    for (const std::wstring &name : path)
        names.append(QString::fromStdWString(name));
    return names;
}

bool isDriveLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Wine finds files without regard to case, so a Windows path may name a folder in another
// spelling than the one on disk. Follows the path from base as long as its folders exist and
// takes their spelling from the disk; the part after the first missing name stays as given.
// path is empty or starts with a slash.
QString matchCase(const QString &base, const QString &path)
{
    QStringList names = path.split(u'/');
    QString reached = base;
    for (QString &name : names) {
        if (name.isEmpty())
            continue;
        if (name == u"." || name == u"..")
            break;
        const QString exact = reached + u'/' + name;
        if (!QFileInfo::exists(exact)) {
            const QStringList entries = QDir(reached.isEmpty() ? QStringLiteral("/") : reached)
                                            .entryList(QDir::AllEntries | QDir::Hidden
                                                    | QDir::System | QDir::NoDotAndDotDot,
                                                QDir::Name);
            const auto found
                = std::find_if(entries.cbegin(), entries.cend(), [&name](const QString &entry) {
                      return entry.compare(name, Qt::CaseInsensitive) == 0;
                  });
            if (found == entries.cend())
                break;
            name = *found;
        }
        reached += u'/' + name;
    }
    return base + names.join(u'/');
}

// The path below a root with "." and ".." resolved as Windows resolves them before it looks at
// the disk: ".." at the root stays at the root. Empty names (doubled separators) are dropped; a
// trailing separator stays. path is empty or starts with a slash; so does the result.
QString resolveDots(const QString &path)
{
    QStringList kept;
    for (const QString &name : path.split(u'/', Qt::SkipEmptyParts)) {
        if (name == u"..") {
            if (!kept.isEmpty())
                kept.removeLast();
        } else if (name != u".") {
            kept << name;
        }
    }
    QString resolved = u'/' + kept.join(u'/');
    if (!kept.isEmpty() && path.endsWith(u'/'))
        resolved += u'/';
    return resolved;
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
    , m_programFolder(programFolder)
{
    if (!m_programFolder.isEmpty() && !m_programFolder.endsWith(u'/'))
        m_programFolder += u'/';
    // A missing file reads as an empty registry, as in a prefix that Wine has not made yet.
    m_currentUser.load(m_prefix + QStringLiteral("/user.reg"));
    m_localMachine.load(m_prefix + QStringLiteral("/system.reg"));
}

std::unique_ptr<WineSystem> WineSystem::fromEnvironment()
{
    QStringList prefixes;
    const QString named = qEnvironmentVariable("WINEPREFIX");
    if (!named.isEmpty()) {
        prefixes << named;
    } else {
        // Steam runs each edition in a prefix of its own.
        for (const char *app : { SimulatorSteamApp, Simulator2024SteamApp }) {
            const QString proton = findProtonPrefix(QDir::homePath(), app);
            if (!proton.isEmpty())
                prefixes << proton;
        }
    }
    if (prefixes.isEmpty())
        prefixes << QDir::homePath() + QStringLiteral("/.wine");

    // The order in which the C library picks the language of messages.
    QString localeName;
    for (const char *variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        localeName = qEnvironmentVariable(variable);
        if (!localeName.isEmpty())
            break;
    }

    auto system = std::make_unique<WineSystem>(prefixes.first(), localeName, executableFolder());
    for (qsizetype i = 1; i < prefixes.size(); ++i) {
        system->m_furtherPrefixes.push_back(
            std::make_unique<WineSystem>(prefixes.at(i), localeName, executableFolder()));
    }
    return system;
}

std::vector<const System *> WineSystem::launchSystems() const
{
    std::vector<const System *> systems { this };
    for (const auto &further : m_furtherPrefixes)
        systems.push_back(further.get());
    return systems;
}

const WineRegistry &WineSystem::registry(RootKey root) const
{
    return root == RootKey::CurrentUser ? m_currentUser : m_localMachine;
}

bool WineSystem::keyExists(RootKey root, const KeyPath &path) const
{
    return registry(root).keyExists(toQt(path));
}

std::optional<std::wstring> WineSystem::readString(
    RootKey root, const KeyPath &path, const std::wstring &name) const
{
    const auto value = registry(root).readString(toQt(path), QString::fromStdWString(name));
    if (!value)
        return std::nullopt;
    return value->toStdWString();
}

unsigned short WineSystem::systemDefaultLangId() const
{
    // "de", "de_DE.UTF-8", "de_AT@euro"; not "C", "POSIX" or a longer language code.
    const bool german = m_localeName.startsWith(QLatin1String("de"), Qt::CaseInsensitive)
        && (m_localeName.size() == 2 || !m_localeName.at(2).isLetter());
    return german ? LangGerman : LangEnglishUs;
}

std::wstring WineSystem::programFolder() const
{
    return m_programFolder.toStdWString();
}

// Wine keeps a drive as the link dosdevices/<letter>: (c: to ../drive_c, z: to /). A prefix
// without that link still has drive_c for C:. Other letters without a link map to where their
// link would be: a path that does not exist until the drive is set up in Wine.
QString WineSystem::driveFolder(QChar letter) const
{
    const QString link = m_prefix + QStringLiteral("/dosdevices/") + letter + u':';
    const QString target = QFileInfo(link).canonicalFilePath();
    if (!target.isEmpty())
        return target;
    if (letter == u'c')
        return m_prefix + QStringLiteral("/drive_c");
    return link;
}

std::wstring WineSystem::localPath(const std::wstring &windowsPath) const
{
    QString path = QString::fromStdWString(windowsPath);
    path.replace(u'\\', u'/');

    // A network path (and the device forms \\?\ and \\.\) is looked for where Wine looks for
    // it, below dosdevices/unc: nothing is there unless the user links a share there. ".."
    // stays below the server and share.
    if (path.startsWith(QLatin1String("//"))) {
        const QStringList names = path.mid(2).split(u'/', Qt::SkipEmptyParts);
        const QString share = resolveDots(u'/' + names.mid(0, 2).join(u'/'));
        QString rest;
        if (names.size() > 2) {
            rest = resolveDots(u'/' + names.mid(2).join(u'/'));
            if (path.endsWith(u'/') && rest != u"/")
                rest += u'/';
        }
        const QString unc = m_prefix + QStringLiteral("/dosdevices/unc");
        return matchCase(unc, (share == u"/" ? QString() : share) + rest).toStdWString();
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
        return path.toStdWString(); // relative to the working folder, as on Windows
    }

    QString drive = driveFolder(letter);
    if (drive.endsWith(u'/'))
        drive.chop(1); // z: is the root folder
    return matchCase(drive, resolveDots(rest)).toStdWString();
}

// The folder a drive letter stands for, as the reverse mapping knows it: the target of its
// dosdevices link, drive_c for a C: without one; empty for a drive that is not set up.
QString WineSystem::driveRoot(QChar letter) const
{
    const QString target
        = QFileInfo(m_prefix + QStringLiteral("/dosdevices/") + letter + u':').canonicalFilePath();
    if (!target.isEmpty())
        return target;
    if (letter != u'c')
        return QString();
    const QString driveC = m_prefix + QStringLiteral("/drive_c");
    const QString canonical = QFileInfo(driveC).canonicalFilePath();
    return canonical.isEmpty() ? driveC : canonical;
}

std::wstring WineSystem::windowsPath(const std::wstring &localPath) const
{
    const QString given = QString::fromStdWString(localPath);
    if (given.isEmpty())
        return std::wstring();
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(given));

    QList<QPair<QChar, QString>> drives;
    if (!m_prefix.isEmpty()) {
        for (char16_t letter = u'a'; letter <= u'z'; ++letter) {
            const QString root = driveRoot(QChar(letter));
            if (!root.isEmpty())
                drives.append({ QChar(letter).toUpper(), root });
        }
    }

    // As Wine does: from the path itself up to the root folder, the first folder that is a
    // drive's folder (the same folder, however reached) names the drive; the first letter when
    // two drives share it. Z: stands for the root folder when no drive holds the path.
    QChar letter = u'Z';
    QString rest = path.mid(1);
    for (QString folder = path;;) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        const auto drive = std::find_if(drives.cbegin(), drives.cend(), [&](const auto &d) {
            return d.second == folder || (!canonical.isEmpty() && d.second == canonical);
        });
        if (drive != drives.cend()) {
            letter = drive->first;
            rest = path.mid(folder.size());
            if (rest.startsWith(u'/'))
                rest.remove(0, 1);
            break;
        }
        if (folder == u"/")
            break;
        const qsizetype slash = folder.lastIndexOf(u'/');
        folder = slash <= 0 ? QStringLiteral("/") : folder.left(slash);
    }

    QString windows = letter + QStringLiteral(":\\") + rest.replace(u'/', u'\\');
    if (given.endsWith(u'/') && !windows.endsWith(u'\\'))
        windows += u'\\';
    return windows.toStdWString();
}

bool WineSystem::fileExists(const std::wstring &localPath) const
{
    return !localPath.empty() && QFileInfo(QString::fromStdWString(localPath)).isFile();
}

bool WineSystem::folderExists(const std::wstring &localPath) const
{
    return !localPath.empty() && QFileInfo(QString::fromStdWString(localPath)).isDir();
}

std::unique_ptr<System> createSystem()
{
    return WineSystem::fromEnvironment();
}

} // namespace platform
