#pragma once

#include <QFileDialog>
#include <QStringList>

class QAbstractItemView;

// The open panel: one dialog in which several files and folders can be picked together.
// The stock dialog either picks files or one folder; here the Open button takes whatever is
// selected, folders included, while a double-click still walks into a folder.
class OpenPanel : public QFileDialog
{
    Q_OBJECT

public:
    explicit OpenPanel(QWidget *parent = nullptr);

    // What was chosen, in the panel's display order; empty until accepted.
    QStringList chosenPaths() const { return m_chosen; }
    QAbstractItemView *entryView() const;

    // Runs the panel modally; empty when cancelled.
    static QStringList choose(QWidget *parent);

public slots:
    void accept() override;

private:
    QStringList selectedEntries() const;
    QStringList m_chosen;
};
