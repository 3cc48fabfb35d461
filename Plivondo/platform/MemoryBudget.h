#pragma once

#include <QtGlobal>

// The memory that the files being read side by side may cost at once, where a file decides what
// it costs: a demuxer's index of the samples and fragments a movie declares, the coefficients a
// progressive picture keeps for the whole of it. Each reader asks for what its file will cost
// before the library spends it and gives it back when it lets the library's buffers go, so that
// eight costly files read on eight threads cost what one costs; ordinary files ask for little
// and go side by side as before.
//
// What a large part was spent on is handed back to the kernel when the part is given back: the
// heap of the thread that read the file would keep it, and eight threads would keep eight files'
// worth however few of them ran at once.
//
// A thread that holds a part already is never kept waiting (it would wait for threads that may
// wait for it); one that holds nothing waits until its part fits beside the others, or until
// nothing else is held. Any thread; a part is given back on the thread that took it.
class MemoryBudget
{
public:
    static constexpr qint64 total = 256LL << 20;

    class Reservation
    {
    public:
        Reservation() = default;
        Reservation(Reservation &&other) noexcept;
        Reservation &operator=(Reservation &&other) noexcept;
        ~Reservation();
        Reservation(const Reservation &) = delete;
        Reservation &operator=(const Reservation &) = delete;

        qint64 bytes() const { return m_bytes; }

    private:
        friend class MemoryBudget;
        explicit Reservation(qint64 bytes)
            : m_bytes(bytes)
        {
        }
        void release();

        qint64 m_bytes = 0;
    };

    // Takes bytes of the budget (at most all of it), waiting as described above. Nothing is
    // taken, and nobody waits, for 0 bytes.
    static Reservation reserve(qint64 bytes);

    // What all threads hold now.
    static qint64 held();
};
