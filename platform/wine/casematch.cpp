#include "casematch.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

#ifdef O_PATH
constexpr int FolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC; // search permission is enough
#else
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Folders held open at once, at most: beyond it all but the one at hand are closed, and a later
// path that needs one of them opens it again from its parent. A batch of many folders then never
// runs out of file descriptors.
constexpr std::size_t MostOpenFolders = 64;

enum class Kind { Missing, File, Folder, Other };

// What the name inside the folder is; a link counts as what it leads to, Missing when it leads
// nowhere or the folder may not be searched.
Kind kindOf(int folder, const QString &name)
{
    struct stat status;
    if (::fstatat(folder, QFile::encodeName(name).constData(), &status, 0) != 0)
        return Kind::Missing;
    if (S_ISREG(status.st_mode))
        return Kind::File;
    if (S_ISDIR(status.st_mode))
        return Kind::Folder;
    return Kind::Other;
}

// Names that QString::compare() finds equal without regard to case have the same key: each code
// unit folded as that comparison folds it, every surrogate alike. Names of one key are compared
// again, so a key may join names that are not equal but never parts equal ones.
QString caseKey(QStringView name)
{
    QString key(name.size(), Qt::Uninitialized);
    QChar *out = key.data();
    for (const QChar c : name)
        *out++ = c.isSurrogate() ? QChar(u'\xd800') : c.toCaseFolded();
    return key;
}

} // namespace

// How a name given in a path is spelt in a folder, and what it is there.
struct CaseMatch::Step
{
    bool found = false;
    QString spelt;
    Kind kind = Kind::Missing;
    Folder *folder = nullptr; // for a folder, once reached
};

class CaseMatch::Folder
{
public:
    Folder(QString path, Folder *parent, QString name)
        : path(std::move(path))
        , parent(parent)
        , name(std::move(name))
    { }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    ~Folder() { close(); }

    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    // The entry whose name equals name without regard to case; of several, the first in the
    // order of their code units. The folder is read the first time it is asked.
    std::optional<QString> entryLike(const QString &name)
    {
        if (!entries)
            entries = readEntries();
        const auto sameKey = entries->constFind(caseKey(name));
        if (sameKey == entries->cend())
            return std::nullopt;
        std::optional<QString> found;
        for (const QString &entry : *sameKey) {
            if (entry.compare(name, Qt::CaseInsensitive) == 0 && (!found || entry < *found))
                found = entry;
        }
        return found;
    }

    const QString path; // as reached: the base, then each name as the disk spells it
    Folder *const parent; // the folder it was reached from; none for a base
    const QString name; // its name in the parent
    int fd = -1; // open while it may be needed
    bool failed = false; // could not be opened: nothing is found below it
    QHash<QString, Step> steps; // by the name as a path gives it

private:
    QHash<QString, QStringList> readEntries() const
    {
        QHash<QString, QStringList> read;
        const int listed = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR *dir = listed < 0 ? nullptr : ::fdopendir(listed);
        if (!dir) {
            if (listed >= 0)
                ::close(listed);
            return read;
        }
        while (const dirent *entry = ::readdir(dir)) {
            const QString entryName = QFile::decodeName(entry->d_name);
            if (entryName == u"." || entryName == u"..")
                continue;
            read[caseKey(entryName)].append(entryName);
        }
        ::closedir(dir);
        return read;
    }

    std::optional<QHash<QString, QStringList>> entries; // by caseKey
};

CaseMatch::CaseMatch() = default;
CaseMatch::~CaseMatch() = default;

CaseMatch::Folder *CaseMatch::folderAt(const QString &path, Folder *parent, const QString &name)
{
    Folder *&folder = m_byPath[path];
    if (!folder) {
        m_folders.push_back(std::make_unique<Folder>(path, parent, name));
        folder = m_folders.back().get();
    }
    return folder;
}

// Opens the folder, and first the folders above it that were closed since they were reached.
bool CaseMatch::open(Folder *folder)
{
    std::vector<Folder *> closed;
    for (Folder *each = folder; each->fd < 0; each = each->parent) {
        if (each->failed)
            return false;
        closed.push_back(each);
        if (!each->parent)
            break;
    }
    for (auto each = closed.rbegin(); each != closed.rend(); ++each) {
        Folder *opening = *each;
        if (m_open.size() >= MostOpenFolders)
            closeAllBut(opening->parent);
        opening->fd = opening->parent
            ? ::openat(
                opening->parent->fd, QFile::encodeName(opening->name).constData(), FolderFlags)
            : ::open(opening->path.isEmpty() ? "/" : QFile::encodeName(opening->path).constData(),
                FolderFlags);
        if (opening->fd < 0) {
            opening->failed = true;
            return false;
        }
        m_open.push_back(opening);
    }
    return true;
}

void CaseMatch::closeAllBut(Folder *kept)
{
    for (Folder *folder : m_open) {
        if (folder != kept)
            folder->close();
    }
    m_open.clear();
    if (kept && kept->fd >= 0)
        m_open.push_back(kept);
}

CaseMatch::Match CaseMatch::follow(const QString &base, const QString &path)
{
    Folder *folder = folderAt(base, nullptr, QString());
    if (!open(folder)) {
        // Nothing below a base that is not a folder is found; the base itself may be a file.
        const QString whole = base + path;
        return { whole, path.isEmpty() && !base.isEmpty() && kindOf(AT_FDCWD, base) == Kind::File };
    }
    QString reached;
    reached.reserve(base.size() + path.size() + 16);
    reached += base;
    Kind kind = Kind::Folder; // of what reached names
    qsizetype done = 0; // path up to here is in reached
    while (folder && done < path.size()) {
        qsizetype end = path.indexOf(u'/', done + 1);
        if (end < 0)
            end = path.size();
        // Looked up without a copy; copied only when the folder learns it.
        const QString name = QString::fromRawData(path.constData() + done + 1, end - done - 1);
        if (name == u"." || name == u"..")
            break;
        if (!name.isEmpty()) {
            auto known = folder->steps.find(name);
            if (known == folder->steps.end()) {
                const QString given(name.constData(), name.size());
                Step step;
                // The name as given where the folder has it (a link whose target is there
                // counts), else the entry like it.
                step.kind = kindOf(folder->fd, given);
                if (step.kind != Kind::Missing) {
                    step.found = true;
                    step.spelt = given;
                } else if (const std::optional<QString> like = folder->entryLike(given)) {
                    step.found = true;
                    step.spelt = *like;
                    step.kind = kindOf(folder->fd, *like);
                }
                known = folder->steps.insert(given, step);
            }
            if (!known->found)
                break;
            reached += u'/';
            reached += known->spelt;
            kind = known->kind;
            // Below anything but a folder nothing more is found.
            Folder *below = nullptr;
            if (kind == Kind::Folder) {
                if (!known->folder)
                    known->folder = folderAt(reached, folder, known->spelt);
                below = known->folder;
                if (!open(below))
                    below = nullptr;
            }
            folder = below;
        } else {
            reached += u'/';
        }
        done = end;
    }
    const bool whole = done == path.size();
    reached += QStringView(path).sliced(done);
    // The part after a missing name, or below a file, is not there either.
    return { reached, whole && kind == Kind::File };
}

} // namespace platform
