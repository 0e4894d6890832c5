#ifndef XMLNAMES_H
#define XMLNAMES_H

#include <QStringView>

// The names the XML reader (QXmlStreamReader, without namespace processing) takes for elements:
// a letter or '_', then letters, digits, '.', '-', '_' and a few marks, as XML 1.0 listed them
// before its fifth edition; or two such parts joined by one colon. The writer refuses other names
// before it opens a file, and the recovery passes over them, so that both agree with the reader.
bool isNameStartChar(char32_t c);
bool isNameChar(char32_t c);

// Length of the name that starts at i in text; 0 when none starts there.
qsizetype xmlNameLength(QStringView text, qsizetype i);

#endif // XMLNAMES_H
