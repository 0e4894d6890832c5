#ifndef LAUNCHFILEWRITER_H
#define LAUNCHFILEWRITER_H

#include <QByteArray>
#include <QString>

class AddonStructure;

// Formats the structure as the bytes of a launch file: the document element SimBase.Document with
// Type and version, one element per node indented by two spaces a level, CR LF line ends, UTF-8
// without a byte-order mark, no declaration, and an empty last line. Returns false with a reason
// when a label is not an element name or a value holds a character XML 1.0 cannot carry: such a
// file could not be read back; bytes are then as they were.
bool saveTreeToXml(const AddonStructure &structure, QByteArray *bytes, QString *reason);
// The same into the room that buffer holds, whatever it held: a buffer kept from one save to the
// next is neither mapped nor sized anew. On failure it holds nothing. A large file is formatted
// in pieces on threads of their own, as many as pieces (0: as many as its size calls for); the
// bytes are the same however many.
bool saveTreeToXmlInto(
    const AddonStructure &structure, QByteArray *buffer, QString *reason, int pieces = 0);

// The same for a file the console program creates, with an XML declaration first
// (<?xml version="1.0" encoding="UTF-8"?> and CR LF): installers that take the document element
// for the document's second node read it.
bool saveNewFileToXml(const AddonStructure &structure, QByteArray *bytes, QString *reason);

// Whether XML 1.0 can carry every character of the text, so that a value holding it can be
// written and read back.
bool isCarriedByXml(QStringView text);

#endif // LAUNCHFILEWRITER_H
