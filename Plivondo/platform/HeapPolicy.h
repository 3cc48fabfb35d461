#pragma once

// How this process's heap treats the buffers of megabytes that decoders take and give back for
// every file: kept for the next file rather than handed back to the kernel. Safe to call from any
// thread, any number of times; only the first call acts.
class HeapPolicy
{
public:
    static void keepLargeBuffers();
};
