#include "RenameBar.h"

#include "AmberButtonStyle.h"
#include "Palette.h"
#include "RedButtonStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

// A line of accent blue from the leading edge, as long as the share of the run that is done.
class RenameBar::ProgressLine : public QWidget
{
public:
    explicit ProgressLine(QWidget *parent) : QWidget(parent), m_animation(new QVariantAnimation(this))
    {
        setFixedHeight(progressHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_animation->setDuration(progressAnimationMs);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_shown = value.toDouble();
            update();
        });
    }

    void setProgress(double progress)
    {
        progress = std::clamp(std::isfinite(progress) ? progress : 0.0, 0.0, 1.0);
        if (progress == m_target)
            return;
        m_target = progress;
        m_animation->stop();
        if (!isVisible()) {
            m_shown = progress;
            return;
        }
        m_animation->setStartValue(m_shown);
        m_animation->setEndValue(progress);
        m_animation->start();
    }

    QRectF fillRect() const { return QRectF(0, 0, width() * m_shown, height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(fillRect(), Palette::accentBlue());
    }

private:
    QVariantAnimation *m_animation;
    double m_target = 0;
    double m_shown = 0;
};

RenameBar::RenameBar(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_progress = new ProgressLine(this);
    m_progress->setObjectName(QStringLiteral("renameProgress"));
    layout->addWidget(m_progress, 1, Qt::AlignVCenter);
    m_filler = new QWidget(this);
    m_filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    layout->addWidget(m_filler, 1);
    m_cancel = new AmberButtonStyle(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("renameCancelButton"));
    layout->addWidget(m_cancel);
    m_rename = new RedButtonStyle(QStringLiteral("Rename Files on Disk"), this);
    m_rename->setObjectName(QStringLiteral("renameButton"));
    layout->addWidget(m_rename);
    connect(m_rename, &QAbstractButton::clicked, this, &RenameBar::renameClicked);
    connect(m_cancel, &QAbstractButton::clicked, this, &RenameBar::cancelClicked);
    setRenaming(false);
}

void RenameBar::setRenaming(bool renaming)
{
    if (renaming == m_renaming)
        return;
    m_renaming = renaming;
    m_progress->setVisible(renaming);
    m_cancel->setVisible(renaming);
    m_filler->setVisible(!renaming);
    m_rename->setVisible(!renaming);
}

void RenameBar::setProgress(double progress)
{
    m_progress->setProgress(progress);
}

void RenameBar::setCanRename(bool canRename)
{
    m_rename->setEnabled(canRename);
}

QWidget *RenameBar::progressLine() const
{
    return m_progress;
}

QRectF RenameBar::progressFillRect() const
{
    return m_progress->fillRect();
}
