/*
 * Builds the output panel as one column: a header row with the count title and "Restore all", the
 * row list below it, and a hint label that takes the list's place when nothing is pending. Clicks
 * on "Restore all" and on each row's "Restore" are passed on unchanged as the panel's own signals.
 * setRows is the one way data comes in: it rewrites the title, hands the rows to the list and
 * chooses which of list and hint is visible.
 */
#include "OutputPanel.h"

#include "Fonts.h"
#include "GhostButtonStyle.h"
#include "OutputListView.h"
#include "Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

OutputPanel::OutputPanel(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("outputTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Fonts::system(17, QFont::Medium, 2));
    Palette::setTextColor(m_title, Palette::amber());
    header->addWidget(m_title);
    header->addStretch(1);
    m_restoreAll = new GhostButtonStyle(GhostButtonStyle::GhostColor::red, QStringLiteral("Restore all"), this);
    m_restoreAll->setObjectName(QStringLiteral("restoreAllButton"));
    connect(m_restoreAll, &QAbstractButton::clicked, this, &OutputPanel::restoreAllClicked);
    header->addWidget(m_restoreAll);
    column->addLayout(header);

    // Stretch factor 1 gives the list all the spare height in the column.
    m_list = new OutputListView(this);
    m_list->setObjectName(QStringLiteral("outputList"));
    connect(m_list, &OutputListView::restoreClicked, this, &OutputPanel::restoreClicked);
    column->addWidget(m_list, 1);

    m_hint = new QLabel(QStringLiteral("Select clips then apply a prefix, suffix, or both"), this);
    m_hint->setObjectName(QStringLiteral("outputHint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setFont(Fonts::system(15, QFont::Normal, 1));
    Palette::setTextColor(m_hint, Palette::green());
    m_hint->setContentsMargins(0, 4, 0, 4);
    column->addWidget(m_hint);
    column->addStretch(0);

    // Starts the panel in its empty state: title "Output", hint shown, list hidden.
    setRows({});
}

QString OutputPanel::titleText(qsizetype pending)
{
    // For example, 3 pending gives "Output — 3 files", and 1 pending gives "Output — 1 files".
    return pending == 0 ? QStringLiteral("Output")
                        : QStringLiteral("Output \u2014 ") + QString::number(pending) + QStringLiteral(" files");
}

void OutputPanel::setRows(const QList<OutputRowView> &rows)
{
    m_title->setText(titleText(rows.size()));
    m_list->setRows(rows);
    m_list->setVisible(!rows.isEmpty());
    m_hint->setVisible(rows.isEmpty());
}
