/*
 * Builds the loading panel: a centred row holding the spinner and label, above an empty slot whose
 * geometry the bar is painted into by this widget. setProgress only moves the EasedProgress
 * target; the painted fill reads the shown value, so the bar trails the target while it eases. The
 * spinner's timer advances one spoke per 80 ms tick and runs only between its show and hide.
 */
#include "LoadingStateView.h"

#include "EasedProgress.h"
#include "Fonts.h"
#include "Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The indeterminate indicator: twelve spokes fading round, drawn at 0.7 of a 32 point
// indicator while keeping the full 32 point slot in the row. It turns only while shown.
class LoadingStateView::Spinner : public QWidget
{
public:
    explicit Spinner(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
    {
        setFixedSize(32, 32);
        m_timer->setInterval(80);
        connect(m_timer, &QTimer::timeout, this, [this] {
            // Wraps the step into 0 to 11, so the lead spoke walks once round the circle every 12
            // ticks, 960 ms.
            m_step = (m_step + 1) % spokes;
            update();
        });
    }

protected:
    void showEvent(QShowEvent *) override { m_timer->start(); }
    void hideEvent(QHideEvent *) override { m_timer->stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(0.7, 0.7);
        for (int i = 0; i < spokes; ++i) {
            // How many steps ago spoke i led: at step 3, spoke 3 has age 0 and spoke 4 has age 11;
            // adding spokes keeps the left operand of the modulo non-negative.
            const int age = (m_step - i + spokes) % spokes;
            QColor colour = Palette::grey(0.7);
            // Alpha falls by 1/12 per step of age and floors at 0.15: age 0 gives 1.0, age 6 gives
            // 0.5, and age 11 would give about 0.083, so it is raised to 0.15.
            colour.setAlphaF(float(std::max(0.15, 1.0 - age / double(spokes))));
            painter.save();
            painter.rotate(i * 360.0 / spokes);
            QPainterPath spoke;
            // Each spoke runs from 15 to 7 units above the centre before the 0.7 scale, so its tip
            // lands 10.5 points out, inside the 16 point half-width.
            spoke.addRoundedRect(QRectF(-1.5, -15, 3, 8), 1.5, 1.5);
            painter.fillPath(spoke, colour);
            painter.restore();
        }
    }

private:
    static constexpr int spokes = 12;
    QTimer *m_timer;
    int m_step = 0;
};

LoadingStateView::LoadingStateView(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(new Spinner(this));
    m_label = new QLabel(QStringLiteral("Loading thumbnails..."), this);
    m_label->setFont(Fonts::system(16));
    Palette::setTextColor(m_label, Palette::grey(0.3));
    row->addWidget(m_label);
    row->addStretch(1);
    column->addLayout(row);

    // The bar is painted by this view over an empty slot that reserves its height and insets.
    m_bar = new QWidget(this);
    m_bar->setFixedHeight(barHeight);
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(barInset, 0, barInset, 0);
    barRow->addWidget(m_bar);
    column->addLayout(barRow);

    m_progress = new EasedProgress(this);
}

void LoadingStateView::setProgress(double progress)
{
    m_progress->setTarget(progress);
}

double LoadingStateView::progress() const
{
    return m_progress->target();
}

double LoadingStateView::shownProgress() const
{
    return m_progress->shown();
}

QRectF LoadingStateView::barTrackRect() const
{
    // The slot is a direct child, so its geometry is already in this widget's coordinates and can
    // be painted as it stands.
    return QRectF(m_bar->geometry());
}

QRectF LoadingStateView::barFillRect() const
{
    const QRectF track = barTrackRect();
    // The fill keeps the track's left edge and height and scales its width by the animated
    // fraction: a 300 wide track at 0.5 shown gives a 150 wide fill.
    return QRectF(track.topLeft(), QSizeF(track.width() * shownProgress(), track.height()));
}

void LoadingStateView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = barHeight / 2.0;
    QPainterPath track;
    track.addRoundedRect(barTrackRect(), radius, radius);
    painter.fillPath(track, Palette::grey(0.12));
    const QRectF fill = barFillRect();
    if (fill.width() > 0) {
        QPainterPath bar;
        // The horizontal radius is capped at half the fill's width, so a fill narrower than the
        // bar's height still rounds within itself; a 2 wide fill gets radius 1, while a zero fill
        // is not drawn at all.
        bar.addRoundedRect(fill, std::min(radius, fill.width() / 2), radius);
        painter.fillPath(bar, Palette::amber());
    }
}
