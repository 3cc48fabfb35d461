#pragma once

#include <QWidget>

class QLabel;

// The empty clip panel's invitation to drop files, with the formats most often brought.
class EmptyDropHintView : public QWidget
{
    Q_OBJECT

public:
    explicit EmptyDropHintView(QWidget *parent = nullptr);
    QLabel *label() const { return m_label; }

private:
    QLabel *m_label = nullptr;
};
