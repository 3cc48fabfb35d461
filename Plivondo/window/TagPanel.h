#pragma once

#include <QWidget>

class PVTextFieldStyle;
class QLabel;
class QPushButton;
class SwitchToggle;

// The section where the user types a prefix and a suffix, applies them to the selection, sees
// the pattern of the new names, switches Auto-Mode and Queue, and watches or cancels the
// countdown. It holds nothing: the window sets what it shows and hears what the user does.
class TagPanel : public QWidget
{
    Q_OBJECT

public:
    enum class Action { clearPrefix, clearSuffix, clearBoth, applyPrefix, applySuffix, applyBoth, cancelCountdown };

    static constexpr int titleWidth = 70;
    static constexpr int countWidth = 32;
    static constexpr int previewIndent = 55;

    explicit TagPanel(QWidget *parent = nullptr);

    // The fields keep their cursor and undo history when told the text they already hold.
    void setPrefixText(const QString &text);
    void setSuffixText(const QString &text);
    void setCountdownSeconds(qint64 seconds);
    void setAutoModeEnabled(bool enabled);
    void setQueueEnabled(bool enabled);

    // "--" when no countdown runs, else the seconds left followed by "s".
    static QString countText(qint64 seconds);

    PVTextFieldStyle *prefixField() const { return m_prefixField; }
    PVTextFieldStyle *suffixField() const { return m_suffixField; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *countdownCancelButton() const { return m_cancel; }
    SwitchToggle *autoModeSwitch() const { return m_autoModeSwitch; }
    SwitchToggle *queueSwitch() const { return m_queueSwitch; }
    QLabel *autoModeLabel() const { return m_autoModeLabel; }
    QLabel *queueLabel() const { return m_queueLabel; }
    // The four pieces of the name pattern: prefix, "_OriginalName_", suffix, ".mov".
    QList<QLabel *> previewPieces() const { return m_preview; }

signals:
    void triggered(TagPanel::Action action);
    void prefixEdited(const QString &text);
    void suffixEdited(const QString &text);
    void autoModeToggled(bool enabled);
    void queueToggled(bool enabled);

private:
    QWidget *makeRenameRow();
    QWidget *makeTagRow(const QString &title, const QColor &colour, PVTextFieldStyle *&field, QPushButton *apply);
    QWidget *makeCountdownRow();
    QWidget *makePreviewRow();
    QWidget *makeSwitchGroup(const QString &title, bool italic, const QColor &tint, QLabel *&label,
                             SwitchToggle *&toggle);
    QPushButton *actionButton(QPushButton *button, Action action, const QString &name);

    PVTextFieldStyle *m_prefixField = nullptr;
    PVTextFieldStyle *m_suffixField = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_autoModeLabel = nullptr;
    SwitchToggle *m_autoModeSwitch = nullptr;
    QLabel *m_queueLabel = nullptr;
    SwitchToggle *m_queueSwitch = nullptr;
    QList<QLabel *> m_preview;
    qint64 m_seconds = -1;
};
