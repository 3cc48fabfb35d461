/*
 * Lays out the rename bar as two pairs that take turns. When idle, a stretching filler and "Rename
 * Files on Disk" are shown; while renaming, the progress line and "Cancel" are shown instead.
 * setRenaming switches between the pairs. setProgress passes targets on to an EasedProgress, and
 * its shown value sets the width of the fill. Button clicks are forwarded as the bar's
 * renameClicked and cancelClicked signals.
 */
#include "RenameBar.h"

#include "AmberButtonStyle.h"
#include "EasedProgress.h"
#include "Palette.h"
#include "RedButtonStyle.h"

#include <QHBoxLayout>
#include <QPainter>


// A line of accent blue from the leading edge, as long as the share of the run that is done.
class RenameBar::ProgressLine : public QWidget
{
public:
    explicit ProgressLine(QWidget *parent) : QWidget(parent), m_progress(new EasedProgress(this))
    {
        setFixedHeight(progressHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Only the target is set here; the fill follows the value that EasedProgress reports as shown.
    void setProgress(double progress) { m_progress->setTarget(progress); }
    // The fill is the shown fraction of the width: for example, 300 wide at 0.5 fills 150.
    QRectF fillRect() const { return QRectF(0, 0, width() * m_progress->shown(), height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(fillRect(), Palette::accentBlue());
    }

private:
    EasedProgress *m_progress;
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
    // While idle, the filler takes over the progress line's stretch of 1, which keeps the rename
    // button at the trailing edge.
    layout->addWidget(m_filler, 1);
    m_cancel = new AmberButtonStyle(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("renameCancelButton"));
    layout->addWidget(m_cancel);
    m_rename = new RedButtonStyle(QStringLiteral("Rename Files on Disk"), this);
    m_rename->setObjectName(QStringLiteral("renameButton"));
    layout->addWidget(m_rename);
    connect(m_rename, &QAbstractButton::clicked, this, &RenameBar::renameClicked);
    connect(m_cancel, &QAbstractButton::clicked, this, &RenameBar::cancelClicked);
    // m_renaming starts out true, so this call gets past the early return and hides the progress
    // line and Cancel on construction.
    setRenaming(false);
}

void RenameBar::setRenaming(bool renaming)
{
    // Setting the same state again does nothing.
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
