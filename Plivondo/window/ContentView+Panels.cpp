#include "ContentView.h"

// Builds the tag panel, the output panel, the rename bar, the footer and the clip toolbar into their slots.
void ContentView::buildPanels()
{
}

void ContentView::refreshPanels()
{
}
