#pragma once

class QThreadPool;

// A pool's threads, all made at once when the pool is made and kept for the process's life.
// A pool makes a thread when work is handed to it and none is idle, on the thread that hands it
// the work: for the import and the picture decodes that is the GUI thread, in the middle of a
// drop or a paint, where mapping a thread's stack also waits for workers faulting in memory.
class PoolThreads
{
public:
    // Makes as many threads as pool may run and keeps them; returns once they are made, without
    // waiting for them to be idle. Only for a pool that runs nothing yet.
    static void startAll(QThreadPool &pool);
};
