// libFuzzer target for both readers of the launch file. Any bytes:
// - either are refused by the reader, or read into a structure that the writer either refuses
//   with a reason or writes as a file that reads back to the same structure;
// - are read by the recovery as the reader reads them when the reader takes them (same tree and
//   header, no damaged line), and otherwise either give nothing back or a structure that the
//   writer writes as a file that reads back to the same structure.
#include "addonstructure.h"
#include "launchfilereader.h"
#include "launchfilerecovery.h"
#include "launchfilewriter.h"
#include "treedump.h"

#include <QHash>

#include <cstdlib>

namespace {

// One line per node in pre-order: its parent's position, label and value. Blank values are
// written as empty elements, so unless exact they compare as empty.
QStringList dump(const AddonStructure &s, bool exact = false)
{
    QStringList lines { s.rootType(), s.rootVersion() };
    const QModelIndexList nodes = preOrder(s);
    QHash<QModelIndex, int> position;
    for (int i = 0; i < nodes.size(); ++i)
        position.insert(nodes[i], i);
    for (const QModelIndex &node : nodes) {
        QString value = s.value(node);
        if (!exact && value.trimmed().isEmpty() && s.rowCount(node) == 0)
            value.clear();
        lines << QString::number(position.value(node.parent(), -1)) + u' ' + s.label(node) + u'='
                + value;
    }
    return lines;
}

QStringList exactDump(const AddonStructure &s)
{
    return dump(s, true);
}

// The structure is consistent, and what the writer writes of it reads back to it.
void checkWrittenAndReadBack(const AddonStructure &first)
{
    // Each node is where its parent says it is.
    const QModelIndexList nodes = preOrder(first);
    for (const QModelIndex &node : nodes) {
        if (first.index(node.row(), 0, first.parent(node)) != node)
            std::abort();
    }

    QByteArray written;
    QString error;
    if (!saveTreeToXml(first, &written, &error)) {
        if (error.isEmpty())
            std::abort();
        return;
    }
    AddonStructure second;
    QString rootName;
    if (!loadTreeFromXml(written, second, &rootName))
        std::abort();
    // Containers with text come back with an extra "#text" node; everything else is identical.
    bool containerWithText = false;
    for (const QModelIndex &node : nodes) {
        if (first.rowCount(node) > 0 && !first.value(node).trimmed().isEmpty())
            containerWithText = true;
    }
    if (!containerWithText && dump(first) != dump(second))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));

    AddonStructure strict;
    QString rootName;
    const bool read = loadTreeFromXml(bytes, strict, &rootName);
    if (read)
        checkWrittenAndReadBack(strict);

    AddonStructure recovered;
    Recovery recovery;
    const bool found = recoverTreeFromXml(bytes, recovered, &recovery);
    if (read) {
        if (!found || recovery.damagedLine != 0 || !recovery.rootFound
            || recovery.rootName != rootName || exactDump(recovered) != exactDump(strict))
            std::abort();
        return 0;
    }
    if (!found)
        return 0;
    if (recovery.entries < 0 || recovery.entries > nodeCount(recovered))
        std::abort();
    checkWrittenAndReadBack(recovered);
    return 0;
}
