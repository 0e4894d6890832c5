// libFuzzer target for both readers of the launch file. Any bytes:
// - either are refused by the reader, or read into a structure that the writer either refuses
//   with a reason or writes as a file that reads back to the same structure;
// - are read by the recovery as the reader reads them when the reader takes them (same tree and
//   header, no damaged line), and otherwise either give nothing back or a structure that the
//   writer writes as a file that reads back to the same structure;
// - when the reader takes them, give the console program's changes made in their own bytes
//   (a new entry, the first entry disabled, taken out) exactly as with the edited bytes read
//   again whole: the check that reads only what a change wrote takes and refuses the same.
#include "addonentries.h"
#include "addonstructure.h"
#include "inplaceedit.h"
#include "launchfilereader.h"
#include "launchfilerecovery.h"
#include "launchfilewriter.h"
#include "treedump.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Calls visit(node, parent's place) for every node in the order of the file, each with the place
// of its parent in that order (-1 for the top level): one pass, whatever the tree's shape. Checks
// on the way that every node knows its parent and its row.
template <typename Visit> int forEachNode(const AddonStructure &s, Visit visit)
{
    std::vector<std::pair<AddonNode, int>> stack;
    const auto pushChildren = [&stack](const AddonNode &node, int place) {
        for (int row = node.childCount() - 1; row >= 0; --row) {
            const AddonNode child = node.child(row);
            if (child.parent() != node || child.row() != row)
                std::abort();
            stack.emplace_back(child, place);
        }
    };
    pushChildren(s.root(), -1);
    int count = 0;
    while (!stack.empty()) {
        const auto [node, parent] = stack.back();
        stack.pop_back();
        visit(node, parent);
        pushChildren(node, count++);
    }
    return count;
}

QStringList dump(const AddonStructure &s)
{
    QStringList lines { s.rootType(), s.rootVersion() };
    forEachNode(s, [&lines](const AddonNode &node, int parent) {
        QString value = node.value().toString();
        // Blank values are written as empty elements.
        if (value.trimmed().isEmpty() && node.childCount() == 0)
            value.clear();
        lines << QString::number(parent) + u' ' + node.label().toString() + u'=' + value;
    });
    return lines;
}

QStringList exactDump(const AddonStructure &s)
{
    QStringList lines { s.rootType(), s.rootVersion() };
    forEachNode(s, [&lines](const AddonNode &node, int parent) {
        lines << QString::number(parent) + u' ' + node.label().toString() + u'='
                + node.value().toString();
    });
    return lines;
}

// The structure is consistent, and what the writer writes of it reads back to it.
void checkWrittenAndReadBack(const AddonStructure &first)
{
    // Containers with text come back with an extra "#text" node; everything else is identical.
    bool containerWithText = false;
    forEachNode(first, [&containerWithText](const AddonNode &node, int) {
        if (node.childCount() > 0 && !node.value().trimmed().isEmpty())
            containerWithText = true;
    });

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
    if (!containerWithText && dump(first) != dump(second))
        std::abort();
}

// The same change made in the bytes, checked locally and checked whole: the same outcome.
void checkInPlaceChecks(const QByteArray &bytes)
{
    for (int change = 0; change < 3; ++change) {
        std::optional<QByteArray> edited[2];
        QString reasons[2];
        for (int whole = 0; whole < 2; ++whole) {
            AddonStructure structure;
            if (!loadTreeFromXml(bytes, structure, nullptr))
                std::abort();
            InPlaceEdit edit(bytes, structure);
            if (whole)
                edit.setCheck(InPlaceEdit::Check::Whole);
            const QModelIndexList entries = addonentries::entries(structure);
            if (change == 0) {
                addonentries::Settings settings;
                settings.set(launchformat::Name, QStringLiteral("Dial Bridge"));
                settings.set(launchformat::Path, QStringLiteral("C:\\Dial Bridge\\bridge.exe"));
                addonentries::addOrUpdate(structure, LaunchMode::Exe, settings);
            } else if (!entries.isEmpty()) {
                if (change == 1)
                    addonentries::setDisabled(structure, { entries.first() }, true);
                else
                    addonentries::remove(structure, { entries.first() });
            }
            edited[whole] = edit.editedBytes(&reasons[whole]);
        }
        if (edited[0] != edited[1] || reasons[0] != reasons[1])
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));

    AddonStructure strict;
    QString rootName;
    const bool read = loadTreeFromXml(bytes, strict, &rootName);
    if (read) {
        checkWrittenAndReadBack(strict);
        checkInPlaceChecks(bytes);
    }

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
