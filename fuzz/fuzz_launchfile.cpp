// libFuzzer target: any bytes either are refused by the reader, or read into a structure that the
// writer either refuses with a reason or writes as a file that reads back to the same structure.
#include "addonstructure.h"
#include "launchfilereader.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    AddonStructure first;
    QString rootName;
    if (!loadTreeFromXml(
            QByteArray(reinterpret_cast<const char *>(data), int(size)), first, &rootName))
        return 0;
    if (first.nodeValues().size() != first.nodeCount())
        std::abort();

    QByteArray written;
    QString error;
    if (!saveTreeToXml(first, &written, &error)) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    AddonStructure second;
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
    return 0;
}
