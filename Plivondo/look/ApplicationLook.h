#pragma once

class QApplication;

// How the whole application is drawn before any window exists.
namespace ApplicationLook {

// Fusion with a dark palette, so that stock dialogs match the window whatever the desktop's
// own light or dark setting.
void apply(QApplication &application);

} // namespace ApplicationLook
