#ifndef LAUNCHFILEREADER_H
#define LAUNCHFILEREADER_H

#include <QByteArray>
#include <QString>

class AddonStructure;

// Deepest element nesting a launch file may have (the simulator's files have three levels).
// Deeper files are treated as unreadable rather than risking the stack.
constexpr int MaxLaunchFileDepth = 128;

// Most nodes a launch file may have: its elements and the texts, comments and processing
// instructions beside them, each a node of the tree. The simulator's files have a few thousand; a
// file with more is treated as unreadable, so that reading it neither stalls the start nor takes
// gigabytes of memory (a node costs about a hundred bytes, an empty element four in the file).
constexpr int MaxLaunchFileElements = 1000000;

// Parses the bytes of a launch file (any encoding its declaration names) and, when they are
// well-formed XML without a document type declaration, within MaxLaunchFileDepth and
// MaxLaunchFileElements, replaces the structure's tree, values and header with them and returns
// true; rootName receives the document element's name. On failure the structure is left as it
// was and error holds the parser's reason (for logs and tests, not for the user).
bool loadTreeFromXml(const QByteArray &bytes, AddonStructure &structure, QString *rootName,
    QString *error = nullptr);

#endif // LAUNCHFILEREADER_H
