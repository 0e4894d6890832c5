#ifndef TREEDUMP_H
#define TREEDUMP_H

#include "addonstructure.h"

#include <QStringList>

// The structure as one line per node in pre-order, "  Label=value" with two blanks per level, so
// a test can compare a whole tree against a readable expectation. The value is looked up through
// the node's own absolute index, so a NodeValues list out of step with the tree shows up here.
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
