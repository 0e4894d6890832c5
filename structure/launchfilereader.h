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
// "more than 1000000 elements": why a file beyond that limit is unreadable.
QString tooManyElementsReason();

// Largest launch file the program reads. The simulator's files have a few kilobytes; a bigger
// one is unreadable before it is parsed.
constexpr qint64 MaxLaunchFileSize = qint64(64) << 20;

// Why a launch file was not read: its bytes are not well-formed XML or nest deeper than
// MaxLaunchFileDepth (in a damaged file, tags never closed look like nesting: what can be read of
// them may be recovered), or they break a limit that no repair lifts (more than
// MaxLaunchFileElements nodes, an element with too many attributes, a document type
// declaration), and nothing of them is read at all.
enum class ReadFailure { None, Malformed, BeyondLimits };

// Parses the bytes of a launch file (any encoding its declaration names) and, when they are
// well-formed XML without a document type declaration, within MaxLaunchFileDepth and
// MaxLaunchFileElements, replaces the structure's tree, values and header with them and returns
// true; rootName receives the document element's name. On failure the structure is left as it
// was, reason holds the parser's reason (for logs and tests, not for the user) and failure which
// kind of failure it was.
bool loadTreeFromXml(const QByteArray &bytes, AddonStructure &structure, QString *rootName,
    QString *reason = nullptr, ReadFailure *failure = nullptr);

// The same for bytes that need no look before the XML reader reads them: UTF-8 that begins with
// the document element's start tag (no declaration, no byte-order mark) and holds nothing that
// the markup limits refuse, as the recovery writes its repaired document. No reason is kept.
bool loadTreeFromCheckedXml(const QByteArray &utf8, AddonStructure &structure, QString *rootName);

// Whether the bytes read, by the same rules and limits, to exactly the structure's tree and header
// (as loadTreeFromXml() would leave them in a new structure), compared node by node as they are
// read: no tree is built. When they do not, reason holds the reader's reason or where they first
// differ.
bool xmlReadsAs(
    const QByteArray &bytes, const AddonStructure &structure, QString *reason = nullptr);

#endif // LAUNCHFILEREADER_H
