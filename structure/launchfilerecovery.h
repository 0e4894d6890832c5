#ifndef LAUNCHFILERECOVERY_H
#define LAUNCHFILERECOVERY_H

#include <QByteArray>
#include <QString>

class AddonStructure;

// What reading a damaged launch file brought back.
struct Recovery
{
    // The document element's start tag was found: its name, Type and version are the header.
    bool rootFound = false;
    QString rootName;
    // "Launch.Addon" entries directly under the document element that have a Name or a Path.
    int entries = 0;
    // First line (from 1) at which the file is not a well-formed launch file; 0 when it is one.
    int damagedLine = 0;
    // Nothing was recovered because the repaired document would hold more than
    // MaxLaunchFileElements nodes: the repair stopped there.
    bool tooManyNodes = false;
};

// Reads a launch file that the XML reader refuses, the way a careful person repairs it by hand,
// in one pass over its bytes:
// - the document element's header (Type, version) where its start tag is found; the elements
//   before the first entry are the header, every "Launch.Addon" is an entry, in file order, also
//   when it stands after the document element's end or in a second document element (whose
//   header lines that repeat the first one's are dropped);
// - an element whose end tag is missing or misspelled (<\Path>, </path>, </Path cut off) ends
//   where the next element of its entry or the end of its entry begins; an entry whose end tag is
//   missing ends where the next entry or the document element's end begins; elements left open
//   inside an entry, however many, end at the entry's end tag; an entry's settings that stand
//   without their "Launch.Addon" start tag become an entry again, and any other element outside
//   every entry is passed over (so is a name the header already holds);
// - a second XML declaration, a byte-order mark or NUL bytes in the middle, text between
//   elements, malformed comments, markup starting "<!" that is no comment or CDATA section and
//   lines that are not markup are passed over; an element or entry cut off by the end of the
//   file keeps only what is complete;
// - values keep their text as written; references are decoded and the declared encoding is
//   honoured as the XML reader does it (a byte that is not valid in UTF-8 reads as Windows-1252).
// The repaired document is then read by the XML reader itself, so every well-formed part becomes
// the same nodes as in a normal read, and a well-formed file reads exactly as loadTreeFromXml()
// reads it. The reader's limits hold: a file with too many attributes on an element or a
// document type declaration is not recovered, nor one whose repaired structure nests deeper than
// the reader goes (entries that merely lack their end tags are not nested) or would hold more
// than MaxLaunchFileElements nodes (the repair stops there), nor one whose declared encoding is
// unknown. The repair keeps no recursion and no search that grows with the
// file: its time is linear in the file's size.
//
// Returns true when at least one element was found; the structure's tree and header are then
// replaced, and recovery (if given) says what was found. On false the structure is unchanged.
bool recoverTreeFromXml(const QByteArray &bytes, AddonStructure &structure, Recovery *recovery);

#endif // LAUNCHFILERECOVERY_H
