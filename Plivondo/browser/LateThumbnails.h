#pragma once

#include "ThumbnailBank.h"

#include <QObject>
#include <QRect>
#include <QRegion>
#include <QSet>
#include <QUuid>

#include <algorithm>

// The bank a view paints thumbnails from, and the clips it last painted with the placeholder
// because their pictures were still being decoded: when the bank has them, the view repaints
// just those.
class LateThumbnails
{
public:
    // Takes bank on for view, whose ready slot hears of pictures that are done; what was late with
    // the bank before is forgotten. False when it was this bank already.
    template <typename View>
    bool setBank(const ThumbnailBank *bank, View *view, void (View::*ready)(const QList<QUuid> &))
    {
        if (bank == m_bank)
            return false;
        if (m_bank)
            QObject::disconnect(m_bank, nullptr, view, nullptr);
        m_bank = bank;
        m_late.clear();
        if (m_bank)
            QObject::connect(m_bank, &ThumbnailBank::picturesReady, view, ready);
        return true;
    }
    const ThumbnailBank *bank() const { return m_bank; }

    // What the last paint of the clip showed.
    void painted(const QUuid &id, bool late)
    {
        if (late)
            m_late.insert(id);
        else
            m_late.remove(id);
    }
    // Whether the clip was waiting for its picture; it waits no more.
    bool take(const QUuid &id) { return m_late.remove(id); }
    // A paint of the whole view starts over; one of a part of it (pictures that landed, some
    // of them far apart) leaves the clips outside that part waiting.
    void paintStarts(const QRegion &region, const QRect &wholeView)
    {
        if ((QRegion(wholeView) - region).isEmpty())
            m_late.clear();
    }
    // Whether to ask for the pictures around the view now: only once every picture in view is
    // there, so that those never wait behind these (a scroll bar dragged fast asks for none).
    bool mayLookAround() const { return m_bank && m_late.isEmpty(); }
    // The clips just below and just above the view, each list nearest first, whose pictures a
    // scroll that goes on or turns back shows next.
    void lookAround(const QList<QUuid> &below, const QList<QUuid> &above, const QSize &pixelSize) const
    {
        if (!mayLookAround())
            return;
        QList<QUuid> nearestFirst;
        nearestFirst.reserve(below.size() + above.size());
        for (qsizetype i = 0; i < std::max(below.size(), above.size()); ++i) {
            if (i < below.size())
                nearestFirst.append(below[i]);
            if (i < above.size())
                nearestFirst.append(above[i]);
        }
        m_bank->decodeAround(nearestFirst, pixelSize);
    }
    bool isEmpty() const { return m_late.isEmpty(); }

private:
    const ThumbnailBank *m_bank = nullptr;
    QSet<QUuid> m_late;
};
