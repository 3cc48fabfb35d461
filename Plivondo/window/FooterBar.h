#pragma once

#include <QWidget>

#include <optional>

class OutlinedChip;
class QLabel;

// The last row of the clip panel: how many clips are selected and loaded, the undo of the last
// move as a small chip (while there is one), and a reminder that more files can be dropped.
class FooterBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int chipLeadingPadding = 12;

    // What the chip offers to take back: the last move's clip count and its folder's name.
    struct UndoOffer
    {
        qsizetype clipCount = 0;
        QString folderName;
    };

    explicit FooterBar(QWidget *parent = nullptr);

    void setCounts(qsizetype selected, qsizetype total);
    // No offer: no chip, and its shortcut does nothing.
    void setUndoOffer(const std::optional<UndoOffer> &offer);
    void setUndoEnabled(bool enabled);

    static QString countText(qsizetype selected, qsizetype total);
    static QString undoText(const UndoOffer &offer);
    // The chip's help, with the shortcut in the platform's own spelling.
    static QString undoHelp();

    QLabel *countLabel() const { return m_count; }
    OutlinedChip *undoChip() const { return m_chip; }
    QWidget *dropHint() const { return m_dropHint; }

signals:
    void undoClicked();

private:
    QLabel *m_count = nullptr;
    QWidget *m_chipBox = nullptr;
    OutlinedChip *m_chip = nullptr;
    QWidget *m_dropHint = nullptr;
};
