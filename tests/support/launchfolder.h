#ifndef LAUNCHFOLDER_H
#define LAUNCHFOLDER_H

#include "startup.h"

// The folder that the start-up's order finds for the file when no simulator is named.
inline QString launchFolderOf(const platform::System &system, const QString &launchFileName)
{
    return startup::launchLocation(system, launchFileName).folder;
}

#endif // LAUNCHFOLDER_H
