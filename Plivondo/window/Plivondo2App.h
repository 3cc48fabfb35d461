#pragma once

#include <memory>

class ContentView;
class QApplication;

// The application: one dark window, and no command that opens another.
class Plivondo2App
{
public:
    Plivondo2App();
    ~Plivondo2App();

    // Fusion with a dark palette, so that stock dialogs match the window whatever the desktop's
    // own light or dark setting.
    static void applyLook(QApplication &application);

    ContentView *window() const { return m_window.get(); }
    void show();

private:
    std::unique_ptr<ContentView> m_window;
};
