#ifndef BOXTEXT_H
#define BOXTEXT_H

#include <QString>

// A message box wraps its text where the line-breaking rules allow, and those allow a break
// inside a path: after "C:", at a space, a hyphen or a dot of a name. boxText() joins the
// characters of every path in text so that its lines break only after a separator (\ or /), and
// leaves the rest of the text as it is. A path starts with a drive ("C:\"), two backslashes or a
// slash at the start of a word; it runs across spaces as long as another separator follows
// before a sentence goes on (": ", ". ", ", ", "; ", a line's end or another path).
QString boxText(const QString &text);

#endif // BOXTEXT_H
