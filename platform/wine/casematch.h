#ifndef CASEMATCH_H
#define CASEMATCH_H

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace platform {

// Wine finds files without regard to case, so a Windows path may name a folder in another
// spelling than the one on disk. A CaseMatch follows paths down this disk's folders and takes the
// spelling of each name from the disk: the name as given where the folder has it, else the
// folder's entry equal to it without regard to case (of several, the first in the order of their
// code units).
//
// What it reads of the disk (the names in a folder, how a name is spelt there and what it is) it
// keeps while it lives, so that paths below the same folders read each folder once. Make one for
// a batch of look-ups: the disk may change after it.
class CaseMatch
{
public:
    struct Match
    {
        // base and the path, spelt as on the disk as far as the path's folders exist; the part
        // after the first missing name as given.
        QString path;
        // Whether that is a file (not a folder; a link counts as what it leads to).
        bool isFile = false;
    };

    CaseMatch();
    CaseMatch(const CaseMatch &) = delete;
    CaseMatch &operator=(const CaseMatch &) = delete;
    ~CaseMatch();

    // base is a folder without a trailing slash (empty for the root folder); path is empty or
    // starts with a slash and holds no "." or ".." (an earlier pass resolved them). The work
    // grows with the path's length, never with its square.
    Match follow(const QString &base, const QString &path);

private:
    class Folder;
    struct Step;

    Folder *folderAt(const QString &path, Folder *parent, const QString &name);
    bool open(Folder *folder);
    void closeAllBut(Folder *kept);

    std::vector<std::unique_ptr<Folder>> m_folders; // every folder reached
    QHash<QString, Folder *> m_byPath; // the same, by their path
    std::vector<Folder *> m_open; // the folders held open
};

} // namespace platform

#endif // CASEMATCH_H
