#include "filelookup.h"

#include "system.h"

bool isDrivePath(const QString &windowsPath)
{
    if (windowsPath.size() < 3 || windowsPath.at(1) != u':')
        return false;
    const char16_t letter = windowsPath.at(0).unicode();
    const bool isLetter = (letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z');
    return isLetter && (windowsPath.at(2) == u'\\' || windowsPath.at(2) == u'/');
}

FileCheck::State lookUpFile(const platform::System &system, const QString &windowsPath)
{
    if (!isDrivePath(windowsPath))
        return FileCheck::State::NotKnown;
    if (system.isNetworkPath(windowsPath))
        return FileCheck::State::NotKnown;
    return system.fileExists(system.localPath(windowsPath)) ? FileCheck::State::Present
                                                            : FileCheck::State::Missing;
}
