#pragma once

#include <QFileDialog>
#include <QStringList>

class QAbstractItemView;
class QLineEdit;

// The open panel: one dialog in which several files and folders can be picked together.
// The stock dialog either picks files or one folder; here the Open button, or Return on the
// rows, takes what the user sees selected, folders included. A double-click still walks into a
// folder, and a name typed in "File name" is read as the stock dialog reads it: Return enters a
// folder and chooses a file.
class OpenPanel : public QFileDialog
{
    Q_OBJECT

public:
    explicit OpenPanel(QWidget *parent = nullptr);

    // What was chosen, in the panel's display order; empty until accepted.
    QStringList chosenPaths() const { return m_chosen; }
    QAbstractItemView *entryView() const;
    QLineEdit *nameField() const;

    // Runs the panel modally; empty when cancelled.
    static QStringList choose(QWidget *parent);

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The selected rows of the folder shown, in its order. Rows of other folders can stay
    // selected unseen (the name field selects what is typed, wherever it is); they never count.
    QStringList shownSelection() const;
    void take(const QStringList &paths);
    // Return in "File name": the typed name, or the rows when nothing is typed.
    void acceptName();
    // The typed name as the stock dialog reads it, and nothing else.
    void readTypedName();

    QStringList m_chosen;
};
