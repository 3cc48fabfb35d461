#pragma once

// How this process's heap treats the buffers of megabytes that decoders take and give back for
// every file: kept for the next file rather than handed back to the kernel. Safe to call from any
// thread, any number of times; only the first call acts.
class HeapPolicy
{
public:
    static void keepLargeBuffers();

    // Hands the free pages of every thread's heap back to the kernel: after a file whose indexes
    // took a hundred megabytes in small blocks, which the heap of the thread that read it would
    // otherwise keep, one thread's worth after another. Takes milliseconds; any thread.
    static void returnFreePages();
};
