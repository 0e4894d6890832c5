#ifndef MARKUPNODES_H
#define MARKUPNODES_H

#include <QLatin1String>
#include <QString>
#include <QStringView>

// What a node of the structure stands for in the file. Comments, CDATA sections and text between
// elements carry the names the XML DOM gives them ("#comment", "#cdata-section", "#text"); a
// processing instruction is labelled "?" and its target, its value being its data. Neither '#'
// nor '?' can start an element's name, so no such node is ever taken for a setting or an entry,
// whatever its target: every other label is an element's name.
enum class NodeKind { Element, Comment, CData, Text, Instruction };

inline NodeKind nodeKind(QStringView label)
{
    if (label.startsWith(u'?'))
        return NodeKind::Instruction;
    if (!label.startsWith(u'#'))
        return NodeKind::Element;
    if (label == QLatin1String("#comment"))
        return NodeKind::Comment;
    if (label == QLatin1String("#cdata-section"))
        return NodeKind::CData;
    if (label == QLatin1String("#text"))
        return NodeKind::Text;
    return NodeKind::Element;
}

// The label of a processing instruction with that target, and back.
inline QString instructionLabel(QStringView target)
{
    return u'?' + target.toString();
}
inline QStringView instructionTarget(QStringView label)
{
    return label.sliced(1);
}

// What the tree shows for a node: an instruction by its target, every other node by its label.
inline QString shownLabel(QStringView label)
{
    return (nodeKind(label) == NodeKind::Instruction ? instructionTarget(label) : label).toString();
}

#endif // MARKUPNODES_H
