#pragma once

#include <QWidget>

class AmberButtonStyle;
class RedButtonStyle;

// The bar at the foot of the window: "Rename Files on Disk" at the trailing edge, and while a
// rename runs, a thin progress line across the bar with "Cancel" in its place.
class RenameBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int progressHeight = 3;

    explicit RenameBar(QWidget *parent = nullptr);

    void setRenaming(bool renaming);
    // 0 to 1; the line follows with a short ease-out.
    void setProgress(double progress);
    // Whether any clip is pending.
    void setCanRename(bool canRename);

    bool isRenaming() const { return m_renaming; }
    RedButtonStyle *renameButton() const { return m_rename; }
    AmberButtonStyle *cancelButton() const { return m_cancel; }
    // The progress line: its full width, and the part filled at this moment of its animation.
    QWidget *progressLine() const;
    QRectF progressFillRect() const;

signals:
    void renameClicked();
    void cancelClicked();

private:
    class ProgressLine;

    ProgressLine *m_progress = nullptr;
    QWidget *m_filler = nullptr;
    RedButtonStyle *m_rename = nullptr;
    AmberButtonStyle *m_cancel = nullptr;
    bool m_renaming = true;
};
