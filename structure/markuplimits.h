#ifndef MARKUPLIMITS_H
#define MARKUPLIMITS_H

#include <QByteArray>
#include <QString>

// Most attributes one element of a launch file may carry. The simulator's files have two, on the
// document element, and none elsewhere. The XML reader compares every attribute of an element with
// all the earlier ones, so its time grows with the square of their number; with this limit a
// file of a few MB is checked in a fraction of a second.
constexpr int MaxAttributesPerElement = 64;

// Looks at the markup before the XML reader is handed the bytes: true when no element carries
// more than MaxAttributesPerElement attributes and there is no document type declaration (which
// the reader refuses anyway, but only after parsing all of it). On false, reason says why. The
// bytes are decoded as the reader decodes them: by their byte-order mark or first character,
// and by the encoding their declaration names.
bool withinMarkupLimits(const QByteArray &bytes, QString *reason);

#endif // MARKUPLIMITS_H
