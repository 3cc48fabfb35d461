#include "ClipGridView.h"

#include "ClipScrubber.h"
#include "ClipThumbView.h"
#include "QuickLookPreviewCoordinator.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>

#include <cmath>

// --- presses, clicks and the marquee ---

void ClipGridView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    m_pointerAt = at;
    m_press = Press{true, hitAt(at), at, toContent(at), bool(event->modifiers() & Qt::ShiftModifier)};
    event->accept();
}

void ClipGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const Hit hit = hitAt(event->position().toPoint());
        // A double click on the picture previews the file; anywhere else it is two clicks.
        if (hit.kind == Hit::card && hit.onPicture && !(event->modifiers() & Qt::ShiftModifier)) {
            m_press = Press();
            showPreview(hit.clip);
            event->accept();
            return;
        }
    }
    mousePressEvent(event);
}

void ClipGridView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    m_pointerAt = at;
    if (!(event->buttons() & Qt::LeftButton) || !m_press.active) {
        updateHover(at);
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPoint content = toContent(at);
    if (m_isDragging) {
        const QRect before = toViewport(marqueeRect().toAlignedRect()).adjusted(-2, -2, 2, 2);
        m_dragCurrent = content;
        viewport()->update(before.united(toViewport(marqueeRect().toAlignedRect()).adjusted(-2, -2, 2, 2)));
        return;
    }
    const QPoint travel = content - m_press.contentAt;
    const bool shift = m_press.shift || (event->modifiers() & Qt::ShiftModifier);
    if (shift && std::hypot(travel.x(), travel.y()) >= marqueeMinimumDistance) {
        // The marquee spans from where the drag began, and goes on if Shift is let go.
        endHover();
        m_isDragging = true;
        m_dragStart = m_press.contentAt;
        m_dragCurrent = content;
        viewport()->update();
        return;
    }
    if (!shift && m_press.hit.kind == Hit::card && travel.manhattanLength() >= QApplication::startDragDistance()) {
        const QUuid clip = m_press.hit.clipID;
        m_press = Press();
        endHover();
        startCardDrag(clip);
    }
}

void ClipGridView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    // The release of a press that became a drag, or of a double click, ends nothing more.
    event->accept();
    if (!m_press.active)
        return;
    const Press press = m_press;
    m_press = Press();
    if (m_isDragging) {
        m_dragCurrent = toContent(event->position().toPoint());
        finishMarquee();
        return;
    }
    const Hit hit = hitAt(event->position().toPoint());
    // The clips may have changed under a held button: the press and the release name one card.
    if (press.hit.kind == Hit::card && hit.kind == Hit::card && hit.clipID == press.hit.clipID) {
        // With Shift held a click extends the range from the card clicked last, and nothing else.
        if (press.shift)
            shiftClick(hit.clip);
        else
            plainClick(hit.clip);
    } else if (press.hit.kind == Hit::header && press.hit.onButton && hit.kind == Hit::header && hit.onButton
               && hit.folder == press.hit.folder) {
        toggleCollapsed(hit.folder);
    }
}

void ClipGridView::plainClick(int clip)
{
    const QUuid id = m_clips.at(clip).id;
    if (onTap)
        onTap(id);
    m_lastSelectedID = id;
}

void ClipGridView::shiftClick(int clip)
{
    const int from = m_lastSelectedID ? layout().indexOf(*m_lastSelectedID) : -1;
    if (from < 0) {
        plainClick(clip);
        return;
    }
    // In the order of the clip list, across folders and through collapsed ones alike.
    QSet<QUuid> range;
    for (int i = std::min(from, clip); i <= std::max(from, clip); ++i)
        range.insert(m_clips.at(i).id);
    if (onShiftSelect)
        onShiftSelect(range);
}

void ClipGridView::finishMarquee()
{
    // The cards as they are laid out now; cards of collapsed folders have no place and are missed.
    GridLayout &l = layout();
    const QRectF marquee = marqueeRect();
    QSet<QUuid> hit;
    for (int row = std::max(0, l.rowAt(int(std::floor(marquee.top())))); row >= 0 && row < l.rows().size(); ++row) {
        const GridLayout::Row &r = l.rows()[row];
        if (r.top > marquee.bottom())
            break;
        for (int k = 0; k < r.cardCount; ++k) {
            if (selectionMeets(marquee, l.cardRect(row, k)))
                hit.insert(m_clips.at(l.clipAt(r.first + k)).id);
        }
    }
    m_isDragging = false;
    viewport()->update();
    if (!hit.isEmpty() && onShiftSelect)
        onShiftSelect(hit);
}

void ClipGridView::toggleCollapsed(const QString &folder)
{
    QSet<QString> folders = m_collapsedFolders;
    if (!folders.remove(folder))
        folders.insert(folder);
    if (onCollapsedFoldersChange)
        onCollapsedFoldersChange(folders);
}

// --- hover and scrub ---

void ClipGridView::updateHover(const QPoint &viewportPoint)
{
    const Hit hit = hitAt(viewportPoint);
    // Only a video's picture scrubs; pictures and sound ignore the pointer.
    if (hit.kind != Hit::card || !hit.onPicture || m_clips.at(hit.clip).fileType != ClipFileType::video) {
        endHover();
        return;
    }
    const ClipFile &clip = m_clips.at(hit.clip);
    if (m_hovered != clip.id) {
        endHover();
        m_hovered = clip.id;
    }
    const std::optional<QRect> card = cardRect(clip.id);
    const QRect picture = toViewport(ClipThumbView::pictureRect(*card));
    viewport()->update(picture);
    // The picture as wide as it is now: after a resize its edges are still the clip's ends.
    m_scrubber->request(clip.id, clip.url, ClipThumbView::scrubFraction(viewportPoint.x() - picture.left(), picture.width()));
}

void ClipGridView::endHover()
{
    if (!m_hovered)
        return;
    const QUuid was = *m_hovered;
    m_hovered.reset();
    // The picture keeps the last frame; only the bar goes.
    m_scrubber->cancel();
    if (isVisible()) {
        if (const std::optional<QRect> card = cardRect(was))
            viewport()->update(toViewport(*card));
    }
}

void ClipGridView::takeScrubFrame(const QUuid &clip, const QString &path, const QImage &frame)
{
    // A frame of a clip that has left, or whose file is elsewhere now, is not kept.
    const int index = layout().indexOf(clip);
    if (index < 0 || m_clips.at(index).url != path)
        return;
    m_scrubbedClip = clip;
    m_scrubbedFrame = frame;
    if (const std::optional<QRect> card = cardRect(clip))
        viewport()->update(toViewport(*card));
    if (onHoverImage)
        onHoverImage(clip, frame);
}

// --- the picture's own gestures ---

void ClipGridView::showPreview(int clip)
{
    QuickLookPreviewCoordinator::shared().show({m_clips.at(clip).url}, 0);
}

void ClipGridView::contextMenuEvent(QContextMenuEvent *event)
{
    const Hit hit = event->reason() == QContextMenuEvent::Mouse ? hitAt(event->pos()) : Hit();
    if (hit.kind != Hit::card || !hit.onPicture) {
        event->ignore();
        return;
    }
    event->accept();
    const QString path = m_clips.at(hit.clip).url;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Reveal in Finder"), this, [this, path] {
        if (onReveal)
            onReveal(path);
    });
    menu->popup(event->globalPos());
}

bool ClipGridView::toolTipEvent(QHelpEvent *event)
{
    const Hit hit = hitAt(event->pos());
    if (hit.kind != Hit::header) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const QString &folder = hit.folder;
    // Shown as written, whatever it holds: a tooltip would read markup.
    QToolTip::showText(event->globalPos(),
                       QStringLiteral("<p style='white-space:pre'>") + folder.toHtmlEscaped() + QStringLiteral("</p>"),
                       viewport(), toViewport(*headerRect(folder)));
    return true;
}
