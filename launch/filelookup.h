#ifndef FILELOOKUP_H
#define FILELOOKUP_H

#include "filecheck.h"

#include <QString>

namespace platform {
class System;
}

// Whether the file that an add-on entry's Path names is there: one decision for the window's
// marks and the console program's list.

// True for a path that starts with a drive letter and its root ("C:\..."): the only kind whose
// file is looked up. Relative paths depend on a folder the simulator chooses. Needs no system, so
// a caller can tell at once that a path will never be looked up.
bool isDrivePath(const QString &windowsPath);

// Present or Missing for a drive path, read through the system that holds the launch file (under
// Wine: the prefix's drives); NotKnown for any other path and for a network path, which is never
// looked up because its answer may take long. May block on a slow disk.
FileCheck::State lookUpFile(const platform::System &system, const QString &windowsPath);

#endif // FILELOOKUP_H
