#ifndef FILELOOKUP_H
#define FILELOOKUP_H

#include "filecheck.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

namespace platform {
class System;
}

// Whether the file that an add-on entry's Path names is there: one decision for the window's
// marks and the console program's list.

// True for a path that starts with a drive letter and its root ("C:\..."): the only kind whose
// file is looked up. Relative paths depend on a folder the simulator chooses. Needs no system, so
// a caller can tell at once that a path will never be looked up.
bool isDrivePath(const QString &windowsPath);

// For each path: Present or Missing for a drive path, read through the system that holds the
// launch file (under Wine: the prefix's drives); NotKnown for any other path and for a network
// path, which is never looked up because its answer may take long. All in one go, so that the
// folders that paths share are read once (System::filesExist). May block on a slow disk. Once
// stop (if given) is set from another thread the look-ups end: the answers are then those of the
// first paths only.
QList<FileCheck::State> lookUpFiles(
    const platform::System &system, const QStringList &windowsPaths, const std::atomic<bool> *stop);

#endif // FILELOOKUP_H
