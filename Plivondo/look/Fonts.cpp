/*
 * Both families go through one helper that copies the base font and sets pixel size, weight and,
 * only when nonzero, absolute letter spacing, so a tracking of zero keeps the base font's spacing.
 */
#include "Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace {
QFont dressed(QFont font, int pixelSize, QFont::Weight weight, qreal tracking)
{
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}
} // namespace

QFont Fonts::system(int pixelSize, QFont::Weight weight, qreal tracking)
{
    return dressed(QGuiApplication::font(), pixelSize, weight, tracking);
}

QFont Fonts::monospaced(int pixelSize, QFont::Weight weight, qreal tracking)
{
    return dressed(QFontDatabase::systemFont(QFontDatabase::FixedFont), pixelSize, weight, tracking);
}
