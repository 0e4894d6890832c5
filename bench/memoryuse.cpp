#include "memoryuse.h"

#include <QFile>

#include <malloc.h>

namespace {

qint64 allocatedBytes()
{
    return qint64(mallinfo2().uordblks);
}

// The process's resident memory now ("VmRSS") or at its highest since the highest was last
// started anew ("VmHWM"), from /proc/self/status.
qint64 residentBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field)) + 1)
                       .trimmed()
                       .split(' ')
                       .value(0)
                       .toLongLong()
                * 1024;
    }
    return -1;
}

} // namespace

MemoryUse::MemoryUse()
{
    malloc_trim(0);
    m_allocated = allocatedBytes();
    m_resident = residentBytes("VmRSS:");
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5"); // the highest resident memory starts from now
}

qint64 MemoryUse::allocatedSinceStart() const
{
    return allocatedBytes() - m_allocated;
}

qint64 MemoryUse::peakSinceStart() const
{
    return residentBytes("VmHWM:") - m_resident;
}
