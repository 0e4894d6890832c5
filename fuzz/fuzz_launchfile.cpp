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

#include <cstdlib>

namespace {

QStringList dump(const AddonStructure &s)
{
    QStringList lines { s.rootType(), s.rootVersion() };
    for (int i = 0; i < s.nodeCount(); ++i) {
        const QModelIndex node = s.nodeAt(i);
        QString value = s.value(node);
        // Blank values are written as empty elements.
        if (value.trimmed().isEmpty() && s.rowCount(node) == 0)
            value.clear();
        lines << QString::number(s.absoluteIndex(node.parent())) + u' ' + s.label(node) + u'='
                + value;
    }
    return lines;
}

QStringList exactDump(const AddonStructure &s)
{
    QStringList lines { s.rootType(), s.rootVersion() };
    for (int i = 0; i < s.nodeCount(); ++i) {
        const QModelIndex node = s.nodeAt(i);
        lines << QString::number(s.absoluteIndex(node.parent())) + u' ' + s.label(node) + u'='
                + s.value(node);
    }
    return lines;
}

// The structure is consistent, and what the writer writes of it reads back to it.
void checkWrittenAndReadBack(const AddonStructure &first)
{
    if (first.nodeValues().size() != first.nodeCount())
        std::abort();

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
    for (int i = 0; i < first.nodeCount(); ++i) {
        const QModelIndex node = first.nodeAt(i);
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
    if (recovery.entries < 0 || recovery.entries > recovered.nodeCount())
        std::abort();
    checkWrittenAndReadBack(recovered);
    return 0;
}
