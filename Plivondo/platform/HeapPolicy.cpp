#include "HeapPolicy.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void HeapPolicy::keepLargeBuffers()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        // glibc maps every block above a sliding threshold on its own and unmaps it when freed;
        // the threshold rises only after such a block is freed. Each import thread would thus
        // map, fault in and unmap the frames of its first files, then fault in its heap for the
        // same frames again. Start where glibc's own sliding ends (32 MB, trimming above twice
        // that): a thread's frames are faulted in once and reused for every file after.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    });
#endif
}

void HeapPolicy::returnFreePages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
