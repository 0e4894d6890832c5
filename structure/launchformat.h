#ifndef LAUNCHFORMAT_H
#define LAUNCHFORMAT_H

#include <QString>
#include <QStringView>

#include <vector>

class AddonNode;

// Which launch file a run edits: exe.xml (programs) or dll.xml (libraries).
enum class LaunchMode { Exe, Dll };

// The launch file's vocabulary: the element names the simulator reads, what an add-on entry is,
// which settings are booleans, and what a new file and a new entry hold. Every part of the
// program that knows a name of the file asks here, so that a new setting is added in one place.
namespace launchformat {

// The document element and its attributes.
inline constexpr QStringView RootElement = u"SimBase.Document";
inline constexpr QStringView TypeAttribute = u"Type";
inline constexpr QStringView VersionAttribute = u"version";
inline constexpr QStringView DefaultType = u"Launch";
inline constexpr QStringView DefaultVersion = u"1,0";

// The header: the children of the document element before its entries.
inline constexpr QStringView Descr = u"Descr";
inline constexpr QStringView Filename = u"Filename";
inline constexpr QStringView HeaderManualLoad = u"Launch.ManualLoad";

// An add-on entry and its settings. "Disabled" is both a header and an entry setting.
inline constexpr QStringView Entry = u"Launch.Addon";
inline constexpr QStringView Disabled = u"Disabled";
inline constexpr QStringView ManualLoad = u"ManualLoad";
inline constexpr QStringView Name = u"Name";
inline constexpr QStringView Path = u"Path";
inline constexpr QStringView CommandLine = u"CommandLine";
inline constexpr QStringView NewConsole = u"NewConsole";

// Labels (element names) are compared with the ASCII letters in one case, whatever the locale;
// other letters keep their case. labelKey() is the same rule as a string to look up.
bool sameLabel(QStringView label, QStringView other);
QString labelKey(QStringView label);

// XML's white space: space, tab, line feed, carriage return.
constexpr bool isXmlSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}
// Whether text is white space only (also when it is empty).
bool isXmlSpace(QStringView text);

// A boolean setting is on when its value is "True" in any letter case; anything else is off.
bool isTrue(QStringView value);
QString booleanText(bool on);

// One child of a template: its label, the value it starts with, and whether it is a boolean
// setting (edited with a check box, set by a switch of the console program).
struct TemplateChild
{
    QStringView label;
    QStringView value;
    bool boolean = false;
};

// The top-level nodes of a new launch file, in order; "Filename" takes the file's name.
const std::vector<TemplateChild> &headerTemplate();
// The children of a new add-on entry of the mode, in order.
const std::vector<TemplateChild> &entryTemplate(LaunchMode mode);

// Whether a node of that label is one of the boolean settings (of the header or of an entry).
bool isBooleanSetting(QStringView label);
// Whether the label names an add-on entry ("Launch.Addon" in any letter case), wherever it stands.
bool isEntryLabel(QStringView label);
// An add-on entry as the simulator reads it: a "Launch.Addon" child of the document element (a
// top-level node of the tree). One nested under another element is no entry: the simulator does
// not start it, and the window does not mark it.
bool isEntry(const AddonNode &node);

// Labels of an entry's settings (Disabled among them); labels that only an entry has (not the
// header); labels of the header; every label of the format. Compared with sameLabel().
bool isEntrySetting(QStringView label);
bool isEntryOnlySetting(QStringView label);
bool isHeaderSetting(QStringView label);
bool isVocabulary(QStringView label);

} // namespace launchformat

#endif // LAUNCHFORMAT_H
