#pragma once

#include <QWidget>

class ClipStore;

// The one window's content: it owns the store and all window state.
class ContentView : public QWidget
{
    Q_OBJECT

public:
    explicit ContentView(QWidget *parent = nullptr);
    ~ContentView() override;

    ClipStore *store() const { return m_store; }

private:
    ClipStore *m_store = nullptr;
};
