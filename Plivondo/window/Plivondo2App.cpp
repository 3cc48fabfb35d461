/*
 * Owns the single ContentView window from construction and shows it when asked. The look is
 * applied to the QApplication separately, through ApplicationLook.
 */
#include "Plivondo2App.h"

#include "ApplicationLook.h"
#include "ContentView.h"

Plivondo2App::Plivondo2App() : m_window(std::make_unique<ContentView>()) {}

Plivondo2App::~Plivondo2App() = default;

void Plivondo2App::applyLook(QApplication &application)
{
    ApplicationLook::apply(application);
}

void Plivondo2App::show()
{
    m_window->show();
}
