#include "ContentView.h"

#include "ClipStore.h"

ContentView::ContentView(QWidget *parent) : QWidget(parent), m_store(new ClipStore(this))
{
    setWindowTitle(QStringLiteral("Plivondo"));
    setMinimumSize(1240, 700);
    resize(1240, 700);
}

ContentView::~ContentView() = default;
