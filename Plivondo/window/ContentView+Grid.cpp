#include "ContentView.h"

// Builds grid mode into their slots.
void ContentView::buildGrid()
{
}

void ContentView::refreshGrid()
{
}
