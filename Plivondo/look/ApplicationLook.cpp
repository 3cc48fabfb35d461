/*
 * Sets the application's style and palette once: Fusion wrapped in the thin-scroll-bar proxy, and
 * a dark palette of Palette's greys, accent blue, black and white that every widget and stock
 * dialog inherits.
 */
#include "ApplicationLook.h"

#include "Palette.h"
#include "ThinScrollBarStyle.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

void ApplicationLook::apply(QApplication &application)
{
    // The application takes ownership of the style, and the proxy of the Fusion style under it.
    application.setStyle(new ThinScrollBarStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QPalette palette;
    const QColor text = Palette::grey(0.85);
    const QColor dimText = Palette::grey(0.4);
    palette.setColor(QPalette::Window, Palette::backdrop());
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, Palette::grey(0.08));
    palette.setColor(QPalette::AlternateBase, Palette::grey(0.1));
    palette.setColor(QPalette::ToolTipBase, Palette::grey(0.15));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, dimText);
    palette.setColor(QPalette::Text, text);
    // Buttons stand above the window's base; the bevel roles, from Dark at 0.05 to Light at 0.3,
    // step around the button's 0.2.
    palette.setColor(QPalette::Button, Palette::grey(0.2));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Palette::white());
    palette.setColor(QPalette::Light, Palette::grey(0.3));
    palette.setColor(QPalette::Midlight, Palette::grey(0.25));
    palette.setColor(QPalette::Mid, Palette::grey(0.15));
    palette.setColor(QPalette::Dark, Palette::grey(0.05));
    palette.setColor(QPalette::Shadow, Palette::black());
    palette.setColor(QPalette::Highlight, Palette::accentBlue());
    palette.setColor(QPalette::HighlightedText, Palette::white());
    palette.setColor(QPalette::Link, Palette::accentBlue());
    // This comes last because setColor without a group sets every group; the three text roles
    // would otherwise keep full brightness when disabled.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, dimText);
    application.setPalette(palette);
}
