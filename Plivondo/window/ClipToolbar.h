#pragma once

#include <QList>
#include <QWidget>

class ElidedLabel;
class GhostButtonStyle;

// The first row of the clip panel: a title that counts the loaded clips and, while any are
// loaded, the buttons that act on the whole list or on the selection. It takes its own width
// where the panel has room; where it has not, the buttons stay whole and the title gives way.
class ClipToolbar : public QWidget
{
    Q_OBJECT

public:
    enum class Action {
        selectAll,
        deselectAll,
        removeSelected,
        clearAll,
        removePrefix,
        removeSuffix,
        restoreOriginalName
    };

    explicit ClipToolbar(QWidget *parent = nullptr);

    void setClipCount(qsizetype count);
    // "Preview — n clips loaded" (the same for one clip), or "Import" with none.
    static QString titleText(qsizetype count);

    ElidedLabel *title() const { return m_title; }
    GhostButtonStyle *button(Action action) const;
    QWidget *buttonGroup() const { return m_buttons; }

signals:
    void triggered(ClipToolbar::Action action);

private:
    ElidedLabel *m_title = nullptr;
    QWidget *m_buttons = nullptr;
    QList<GhostButtonStyle *> m_buttonList;
    qsizetype m_count = -1;
};
