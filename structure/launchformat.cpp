/*
 * Holds the element names a launch file is built from, with the default children of the header and
 * of an entry, and answers questions about labels from them. The setting predicates search the
 * same template lists that supply the defaults, so a child added to a template is recognised by
 * them too. Every label comparison goes through sameLabel(), which ignores case for ASCII letters
 * only.
 */
#include "launchformat.h"

#include "addontree.h"

#include <algorithm>

namespace launchformat {

namespace {

constexpr char16_t asciiLower(char16_t c)
{
    // 'P' (0x50) becomes 'p' (0x70); a letter beyond ASCII, such as U+00C4, stays as it is.
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

bool inTemplate(const std::vector<TemplateChild> &children, QStringView label)
{
    return std::any_of(children.begin(), children.end(),
        [label](const TemplateChild &child) { return sameLabel(child.label, label); });
}

} // namespace

bool sameLabel(QStringView label, QStringView other)
{
    if (label.size() != other.size())
        return false;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (asciiLower(label.at(i).unicode()) != asciiLower(other.at(i).unicode()))
            return false;
    }
    return true;
}

// Two labels get equal keys exactly when sameLabel() holds for them, as both fold through
// asciiLower().
QString labelKey(QStringView label)
{
    QString key = label.toString();
    for (QChar &c : key)
        c = QChar(asciiLower(c.unicode()));
    return key;
}

// True for empty text as well; the writer relies on this to write a childless element without a
// value as an empty tag.
bool isXmlSpace(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return isXmlSpace(c.unicode()); });
}

bool isTrue(QStringView value)
{
    return sameLabel(value, u"true");
}

QString booleanText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

const std::vector<TemplateChild> &headerTemplate()
{
    static const std::vector<TemplateChild> children {
        { Descr, u"Launch" },
        { Filename, {} },
        { Disabled, u"False", true },
        { HeaderManualLoad, u"False", true },
    };
    return children;
}

const std::vector<TemplateChild> &entryTemplate(LaunchMode mode)
{
    // A new entry starts disabled until its file has been chosen.
    static const std::vector<TemplateChild> dll {
        { Disabled, u"True", true },
        { ManualLoad, u"False", true },
        { Name, u"AddOn" },
        { Path, {} },
    };
    // Built once, on the first call, from a copy of dll, which must therefore be declared before
    // it.
    static const std::vector<TemplateChild> exe = [] {
        std::vector<TemplateChild> children = dll;
        children.push_back({ CommandLine, {} });
        children.push_back({ NewConsole, u"True", true });
        return children;
    }();
    return mode == LaunchMode::Exe ? exe : dll;
}

bool isBooleanSetting(QStringView label)
{
    const auto boolean = [label](const std::vector<TemplateChild> &children) {
        return std::any_of(children.begin(), children.end(), [label](const TemplateChild &child) {
            return child.boolean && sameLabel(child.label, label);
        });
    };
    return boolean(headerTemplate()) || boolean(entryTemplate(LaunchMode::Exe))
        || boolean(entryTemplate(LaunchMode::Dll));
}

bool isEntryLabel(QStringView label)
{
    return sameLabel(label, Entry);
}

bool isEntry(const AddonNode &node)
{
    // A null node gets a null parent and so is no entry; a parent without a parent of its own is
    // the tree's root.
    const AddonNode parent = node ? node.parent() : AddonNode();
    return parent && !parent.parent() && isEntryLabel(node.label());
}

bool isEntrySetting(QStringView label)
{
    return inTemplate(entryTemplate(LaunchMode::Exe), label)
        || inTemplate(entryTemplate(LaunchMode::Dll), label);
}

bool isEntryOnlySetting(QStringView label)
{
    // Disabled stands in both templates, so it is an entry setting but not an entry-only one.
    return !isHeaderSetting(label) && isEntrySetting(label);
}

bool isHeaderSetting(QStringView label)
{
    return inTemplate(headerTemplate(), label);
}

bool isVocabulary(QStringView label)
{
    return isEntryLabel(label) || sameLabel(label, RootElement) || isHeaderSetting(label)
        || isEntryOnlySetting(label);
}

} // namespace launchformat
