/*
 * Paints one output row from left to right: the name as imported, an arrow, then the new name in
 * coloured pieces, with a "Restore" button body drawn at the trailing edge. The row height and the
 * button rect both come from the body size of the gray ghost look with the "Restore" title.
 * Hit-testing through restoreRect therefore lands on the same spot that paint draws. Every text
 * run stops at the spacing before the button and is elided when it does not fit.
 */
#include "OutputRowView.h"

#include "FileName.h"
#include "Fonts.h"
#include "GhostButtonStyle.h"
#include "Palette.h"
#include "Symbols.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {

QFont rowFont()
{
    return Fonts::monospaced(13);
}

const StyledButton::Look &restoreLook()
{
    // A static local is built once, on first use, and is then shared by height, restoreRect and
    // paint.
    static const StyledButton::Look look = GhostButtonStyle::ghostLook(GhostButtonStyle::GhostColor::gray);
    return look;
}

// Draws text on one line from x, at most maxWidth wide (cut with an ellipsis beyond); returns
// the width it took.
int drawRun(QPainter &painter, const QFontMetrics &metrics, int x, const QRect &row, int maxWidth,
            const QString &text, const QColor &colour)
{
    if (maxWidth <= 0)
        return 0;
    const int width = metrics.horizontalAdvance(text);
    const QString shown = width <= maxWidth ? text : metrics.elidedText(text, Qt::ElideRight, maxWidth);
    painter.setPen(colour);
    painter.drawText(QRect(x, row.top(), maxWidth, row.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     shown);
    // When the text is elided, the width reported is maxWidth, even if the elided string is a
    // little narrower.
    return std::min(width, maxWidth);
}

} // namespace

const QString OutputRowView::restoreTitle = QStringLiteral("Restore");

QList<OutputRowView::Piece> OutputRowView::namePreview() const
{
    QList<Piece> pieces;
    // With prefix "ab", original name "clip", suffix "v2" and extension "mov", the pieces are
    // "ab_", "clip", "_v2" and ".mov". The extension comes from the URL's last component, not from
    // the original name.
    if (!prefix.isEmpty())
        pieces.append({prefix + QLatin1Char('_'), Palette::accentBlue()});
    pieces.append({FileName::baseName(clip.originalName), Palette::green()});
    if (!suffix.isEmpty())
        pieces.append({QLatin1Char('_') + suffix, Palette::amber()});
    const QString extension = FileName::extension(FileName::lastComponent(clip.url));
    if (!extension.isEmpty())
        pieces.append({QLatin1Char('.') + extension, Palette::green()});
    return pieces;
}

int OutputRowView::height()
{
    return StyledButton::bodySize(restoreLook(), restoreTitle).height();
}

QRect OutputRowView::restoreRect(const QRect &row)
{
    const QSize size = StyledButton::bodySize(restoreLook(), restoreTitle);
    // row.right() + 1 is the exclusive right edge, so the button ends flush with the row. For a
    // row at x 0 and 400 wide with an 80-wide button, the left edge is 320. The button is centred
    // vertically.
    return QRect(row.right() + 1 - size.width(), row.top() + (row.height() - size.height()) / 2, size.width(),
                 size.height());
}

void OutputRowView::paint(QPainter &painter, const QRect &row, bool restorePressed) const
{
    const QRect restore = restoreRect(row);
    StyledButton::paintBody(painter, restore, restoreLook(), restoreTitle, restorePressed);

    painter.save();
    const QFont font = rowFont();
    const QFontMetrics metrics(font);
    painter.setFont(font);
    // end is the x that no text may pass: it keeps one spacing clear of the button.
    const int end = restore.left() - spacing;
    int x = row.left();
    // The original name gets at most 120 px, or less when the row has less room.
    x += drawRun(painter, metrics, x, row, std::min(originalNameMaxWidth, end - x), clip.originalName, Palette::green());
    x += spacing;

    const QSizeF arrow = Symbols::size(Symbols::Name::arrowRight, font.pixelSize());
    // The arrow is drawn only when it fits whole. x still advances past it either way, so the
    // preview loop below then finds no room.
    if (x + arrow.width() <= end) {
        Symbols::paint(painter, Symbols::Name::arrowRight,
                       QRectF(x, row.top() + (row.height() - arrow.height()) / 2, arrow.width(), arrow.height()),
                       Palette::green());
    }
    x += int(std::ceil(arrow.width())) + spacing;

    // Pieces follow each other with previewSpacing between them. The loop stops once x reaches
    // end.
    for (const Piece &piece : namePreview()) {
        if (x >= end)
            break;
        x += drawRun(painter, metrics, x, row, end - x, piece.text, piece.colour) + previewSpacing;
    }
    painter.restore();
}
