#include "ContentView.h"

// Builds list mode, the list switch, the splitter and the Auto-Mode grid into their slots.
void ContentView::buildList()
{
}

void ContentView::refreshList()
{
}

void ContentView::handleLoadingChange(bool)
{
}
