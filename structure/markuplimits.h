#ifndef MARKUPLIMITS_H
#define MARKUPLIMITS_H

#include <QString>
#include <QStringView>

// Most attributes one element of a launch file may carry. The simulator's files have two, on the
// document element, and none elsewhere. The XML reader compares every attribute of an element with
// all the earlier ones, so its time grows with the square of their number; with this limit a
// file of a few MB is checked in a fraction of a second.
constexpr int MaxAttributesPerElement = 64;

// Looks at the markup before the XML reader is handed the text: true when no element carries
// more than MaxAttributesPerElement attributes and there is no document type declaration
// ("<!DOCTYPE", which the reader refuses anyway, but only after parsing all of it). Any other
// "<!" that starts no comment or CDATA section is left to the reader, which finds it malformed.
// On false, reason says why.
bool withinMarkupLimits(QStringView text, QString *reason);
// The same on bytes of an encoding that keeps ASCII as it is (UTF-8, Windows-1252, ...): their
// markup characters are the ASCII bytes, so they need no decoding to be looked at.
bool withinMarkupLimits(QLatin1StringView asciiCompatible, QString *reason);

#endif // MARKUPLIMITS_H
