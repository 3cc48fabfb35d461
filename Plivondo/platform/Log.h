#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Plain log lines on standard output. One mutex keeps lines from different threads whole,
// and every line is flushed so that a crash never swallows the last ones.
class Log
{
public:
    static void line(const QString &text);
    // The lines one after another, with no line of another thread between them.
    static void lines(const QStringList &block);

    // While one lives, what its thread logs is kept in it instead of written: work done for one
    // item on a worker thread hands its lines over as a block, to be written where and when the
    // item's turn comes. Collectors nest; lines not taken go to the one around it, or are written.
    class Collector
    {
    public:
        Collector();
        ~Collector();
        Collector(const Collector &) = delete;
        Collector &operator=(const Collector &) = delete;

        // The lines kept so far, in the order logged; the collector keeps collecting.
        QStringList take();

    private:
        friend class Log;
        QStringList m_lines;
        Collector *m_outer;
    };

    // Observers see every line after it was written; tests use this to read what was logged.
    using Tap = std::function<void(const QString &)>;
    static int addTap(Tap tap);
    static void removeTap(int handle);
};
