#ifndef MEMORYUSE_H
#define MEMORYUSE_H

#include <QtGlobal>

// The memory a piece of work takes, for benchmarks that count it against the size of a file:
// what the C library hands out, and the process's resident memory at its highest. The benchmarks
// run in one thread, so all of it comes from the C library's main arena.
class MemoryUse
{
public:
    // Starts counting: what the C library holds unused goes back to the system first, so that
    // the work's own memory shows as resident, and the highest resident memory starts anew.
    MemoryUse();

    // Bytes handed out from the heap now beyond those at the start (large blocks that the C
    // library maps on their own are not among them).
    qint64 allocatedSinceStart() const;
    // The highest resident memory since the start, beyond the resident memory at the start.
    qint64 peakSinceStart() const;

private:
    qint64 m_allocated = 0;
    qint64 m_resident = 0;
};

#endif // MEMORYUSE_H
