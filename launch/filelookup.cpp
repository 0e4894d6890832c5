/*
 * Tells for a list of Windows paths whether each file is there: the drive paths are put to the
 * system in one call, and its answers go back to their places in the full list.
 */
#include "filelookup.h"

#include "system.h"

bool isDrivePath(const QString &windowsPath)
{
    // The size is tested first so that the three at() calls stay in range; "C:" alone fails here.
    if (windowsPath.size() < 3 || windowsPath.at(1) != u':')
        return false;
    const char16_t letter = windowsPath.at(0).unicode();
    const bool isLetter = (letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z');
    return isLetter && (windowsPath.at(2) == u'\\' || windowsPath.at(2) == u'/');
}

QList<FileCheck::State> lookUpFiles(
    const platform::System &system, const QStringList &windowsPaths, const std::atomic<bool> *stop)
{
    QList<FileCheck::State> states(windowsPaths.size(), FileCheck::State::NotKnown);
    QStringList asked; // the paths whose file is looked up
    std::vector<qsizetype> places; // and where their answers go
    for (qsizetype i = 0; i < windowsPaths.size(); ++i) {
        const QString &path = windowsPaths.at(i);
        if (isDrivePath(path) && !system.isNetworkPath(path)) {
            asked << path;
            places.push_back(i);
        }
    }
    const std::vector<bool> found = system.filesExist(asked, stop);
    // With places {1, 3} and one answer the list shrinks to 3 states, keeping the NotKnown at 2.
    if (found.size() < places.size())
        states.resize(qsizetype(places.at(found.size()))); // stopped before this one
    for (std::size_t i = 0; i < found.size(); ++i)
        states[places.at(i)] = found.at(i) ? FileCheck::State::Present : FileCheck::State::Missing;
    return states;
}
