#ifndef TREEDUMP_H
#define TREEDUMP_H

#include "addonstructure.h"

#include <QModelIndexList>
#include <QStringList>

// The structure seen through its model only, as the tests and the fuzz target look at it: the
// pre-order enumeration of its nodes (the order in which the file lists its elements, from 0,
// the "absolute index") and a readable dump. The structure itself keeps no such numbering.

// Every node in pre-order.
inline QModelIndexList preOrder(const AddonStructure &structure)
{
    QModelIndexList nodes;
    struct Walker
    {
        const AddonStructure &s;
        QModelIndexList &out;
        void walk(const QModelIndex &parent)
        {
            for (int row = 0; row < s.rowCount(parent); ++row) {
                const QModelIndex node = s.index(row, 0, parent);
                out << node;
                walk(node);
            }
        }
    } walker { structure, nodes };
    walker.walk(QModelIndex());
    return nodes;
}

// The nodes below parent (invalid: the whole tree), parent itself not counted.
inline int descendantCount(const AddonStructure &structure, const QModelIndex &parent)
{
    int count = 0;
    for (int row = 0; row < structure.rowCount(parent); ++row)
        count += 1 + descendantCount(structure, structure.index(row, 0, parent));
    return count;
}

inline int nodeCount(const AddonStructure &structure)
{
    return descendantCount(structure, QModelIndex());
}

// Position of the node in pre-order; -1 for an invalid index.
inline int absoluteIndex(const AddonStructure &structure, const QModelIndex &node)
{
    if (!node.isValid())
        return -1;
    // Every ancestor and every earlier sibling subtree on the way up comes before the node.
    int index = 0;
    for (QModelIndex n = node; n.isValid(); n = structure.parent(n)) {
        const QModelIndex parent = structure.parent(n);
        for (int row = 0; row < n.row(); ++row)
            index += 1 + descendantCount(structure, structure.index(row, 0, parent));
        if (parent.isValid())
            ++index;
    }
    return index;
}

// The node at a position in pre-order; invalid when out of range.
inline QModelIndex nodeAt(const AddonStructure &structure, int absoluteIndex)
{
    if (absoluteIndex < 0)
        return {};
    // Skip whole subtrees that end before the position, descend into the one that holds it.
    QModelIndex parent;
    int remaining = absoluteIndex;
    for (;;) {
        const int rows = structure.rowCount(parent);
        int row = 0;
        for (; row < rows; ++row) {
            const QModelIndex child = structure.index(row, 0, parent);
            if (remaining == 0)
                return child;
            const int size = 1 + descendantCount(structure, child);
            if (remaining < size) {
                --remaining;
                parent = child;
                break;
            }
            remaining -= size;
        }
        if (row == rows)
            return {};
    }
}

// Every node's value in pre-order (entry i belongs to the node at absolute index i).
inline QStringList nodeValues(const AddonStructure &structure)
{
    QStringList values;
    for (const QModelIndex &node : preOrder(structure))
        values << structure.value(node);
    return values;
}

// The structure as one line per node in pre-order, "  Label=value" with two blanks per level, so
// a test can compare a whole tree against a readable expectation.
inline QStringList dumpTree(const AddonStructure &structure)
{
    QStringList lines;
    struct Walker
    {
        const AddonStructure &s;
        QStringList &out;
        void walk(const QModelIndex &parent, int depth)
        {
            for (int row = 0; row < s.rowCount(parent); ++row) {
                const QModelIndex node = s.index(row, 0, parent);
                out << QString(2 * depth, u' ') + s.label(node) + u'=' + s.value(node);
                walk(node, depth + 1);
            }
        }
    } walker { structure, lines };
    walker.walk(QModelIndex(), 0);
    return lines;
}

#endif // TREEDUMP_H
