#pragma once

#include "OutputRowView.h"

#include <QList>
#include <QUuid>
#include <QWidget>

class GhostButtonStyle;
class OutputListView;
class QLabel;

// The list of clips with pending tags and the names they will get, under a header that counts
// them and offers "Restore all"; with nothing pending, a hint says what to do.
class OutputPanel : public QWidget
{
    Q_OBJECT

public:
    explicit OutputPanel(QWidget *parent = nullptr);

    // The pending clips, most recently imported first.
    void setRows(const QList<OutputRowView> &rows);

    // "Output — n files" (always this plural), or "Output" with nothing pending.
    static QString titleText(qsizetype pending);

    QLabel *title() const { return m_title; }
    GhostButtonStyle *restoreAllButton() const { return m_restoreAll; }
    OutputListView *list() const { return m_list; }
    QLabel *hint() const { return m_hint; }

signals:
    void restoreAllClicked();
    void restoreClicked(const QUuid &clipID);

private:
    QLabel *m_title = nullptr;
    GhostButtonStyle *m_restoreAll = nullptr;
    OutputListView *m_list = nullptr;
    QLabel *m_hint = nullptr;
};
