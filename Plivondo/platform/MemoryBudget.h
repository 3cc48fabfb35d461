#pragma once

#include <QtGlobal>

#include <memory>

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
// A thread that has taken a part not yet given back is never kept waiting (it would wait for
// threads that may wait for it); one that holds nothing waits until its part fits beside the
// others, or until nothing else is held. Any thread; a part may be given back on another thread
// than the one that took it (a reader kept for the next request of a pool), even after that
// thread has ended.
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
        Reservation(qint64 bytes, std::shared_ptr<int> taker)
            : m_bytes(bytes)
            , m_taker(std::move(taker))
        {
        }
        void release();

        qint64 m_bytes = 0;
        std::shared_ptr<int> m_taker; // the parts its thread holds
    };

    // Takes bytes of the budget (at most all of it), waiting as described above. Nothing is
    // taken, and nobody waits, for 0 bytes.
    static Reservation reserve(qint64 bytes);

    // What all threads hold now.
    static qint64 held();
};
