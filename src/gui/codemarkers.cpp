/*
 * Draws inline-code markers as small coloured boxes and lays out lines that mix text and markers.
 * size() and draw() both use markerFont() and the same point width (a third of the small font's
 * height, zero for a standalone marker), so a box drawn in the rect that size() returns holds its
 * label. lineWidth() and drawLine() walk the same tokens with the same measures, and drawLine()
 * relies on lineWidth() to decide whether room must be kept for an ellipsis.
 */
#include "codemarkers.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace Gui {

using Formats::Inline::CodeType;
using Formats::Inline::Marker;

namespace {

QColor colourOf(CodeType type) {
    // Tab and Break fall through to the grey returned after the switch; each other type has its
    // own colour.
    switch (type) {
    case CodeType::Formatting:
        return QColor(0x2f, 0x6f, 0xb5);
    case CodeType::Element:
        return QColor(0x2e, 0x8b, 0x57);
    case CodeType::Object:
        return QColor(0x8a, 0x5a, 0x9e);
    case CodeType::Tab:
    case CodeType::Break:
        break;
    }
    return QColor(0x70, 0x70, 0x70);
}

// Markers are drawn a little smaller than the text around them.
QFont markerFont(const QFont &font) {
    QFont small = font;
    // A font set in points shrinks to 80%; one set in pixels shrinks to four fifths but not below
    // 6, e.g. 13 px gives 52/5 = 10 px. A font with neither size positive comes back unchanged.
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 0.8);
    else if (small.pixelSize() > 0)
        small.setPixelSize(std::max(6, small.pixelSize() * 4 / 5));
    return small;
}

} // namespace

QString CodeMarkers::label(const Marker &marker) {
    const QString id = QString::number(marker.id);
    // Tab and Break put their sign before the number; every other type shows the bare id.
    switch (marker.type) {
    case CodeType::Tab:
        return QStringLiteral("\u21E5") + id;
    case CodeType::Break:
        return QStringLiteral("\u21B5") + id;
    default:
        return id;
    }
}

QSize CodeMarkers::size(const Marker &marker, const QFont &font) {
    const QFontMetrics line(font);
    const QFontMetrics small(markerFont(font));
    // Room for the point of a pair's marker.
    const int point = marker.side == Marker::Side::Standalone ? 0 : small.height() / 3;
    // Width is the label's advance plus half the small font's height as padding, the point and 2;
    // e.g. advance 14, small height 12, an Open marker: 14 + 6 + 4 + 2 = 26. The height is the
    // full line's, so boxes line up with the text beside them.
    return {small.horizontalAdvance(label(marker)) + small.height() / 2 + point + 2, line.height()};
}

void CodeMarkers::draw(QPainter *painter, const QRect &box, const Marker &marker,
                       const QFont &font) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QFont small = markerFont(font);
    const QFontMetrics metrics(small);
    // Leaves 1 pixel at each side and 12% of the box height above and below; the corner radius is
    // a quarter of the height that remains.
    const QRectF shape = QRectF(box).adjusted(1, box.height() * 0.12, -1, -box.height() * 0.12);
    const qreal point = marker.side == Marker::Side::Standalone ? 0 : metrics.height() / 3.0;
    const qreal radius = shape.height() / 4;
    QPainterPath path;
    if (marker.side == Marker::Side::Open) {
        // Points into its stretch, to the right.
        path.moveTo(shape.left() + radius, shape.top());
        path.lineTo(shape.right() - point, shape.top());
        path.lineTo(shape.right(), shape.center().y());
        path.lineTo(shape.right() - point, shape.bottom());
        path.lineTo(shape.left() + radius, shape.bottom());
        path.quadTo(shape.left(), shape.bottom(), shape.left(), shape.bottom() - radius);
        path.lineTo(shape.left(), shape.top() + radius);
        path.quadTo(shape.left(), shape.top(), shape.left() + radius, shape.top());
    } else if (marker.side == Marker::Side::Close) {
        // The mirror of the opening shape: the point sits on the left, the rounded corners on the
        // right.
        path.moveTo(shape.right() - radius, shape.top());
        path.lineTo(shape.left() + point, shape.top());
        path.lineTo(shape.left(), shape.center().y());
        path.lineTo(shape.left() + point, shape.bottom());
        path.lineTo(shape.right() - radius, shape.bottom());
        path.quadTo(shape.right(), shape.bottom(), shape.right(), shape.bottom() - radius);
        path.lineTo(shape.right(), shape.top() + radius);
        path.quadTo(shape.right(), shape.top(), shape.right() - radius, shape.top());
    } else {
        path.addRoundedRect(shape, radius, radius);
    }
    const QColor colour = colourOf(marker.type);
    painter->setPen(QPen(colour, 1));
    // The fill is a strong lightening of the outline colour and the label a darkening of it, so
    // the number stands out on the fill.
    painter->setBrush(colour.lighter(185));
    painter->drawPath(path);
    painter->setFont(small);
    painter->setPen(colour.darker(140));
    QRectF text = shape;
    // The label is centred in the part of the shape that excludes the point.
    if (marker.side == Marker::Side::Open)
        text.setRight(text.right() - point);
    else if (marker.side == Marker::Side::Close)
        text.setLeft(text.left() + point);
    painter->drawText(text, Qt::AlignCenter, label(marker));
    painter->restore();
}

int CodeMarkers::lineWidth(QStringView marked, const QFont &font) {
    const QFontMetrics metrics(font);
    int width = 0;
    // Markers count their box width and text its advance, the same measures drawLine() uses as it
    // draws.
    for (const Formats::Inline::Token &token : Formats::Inline::tokens(marked))
        width += token.isMarker() ? size(*token.marker, font).width()
                                  : metrics.horizontalAdvance(token.text.toString());
    return width;
}

void CodeMarkers::drawLine(QPainter *painter, const QRect &rect, QStringView marked,
                           const QFont &font, const QColor &textColor) {
    const QFontMetrics metrics(font);
    painter->save();
    // The clip keeps the ellipsis and any wide text from spilling past the rect.
    painter->setClipRect(rect);
    painter->setFont(font);
    const int ellipsis = metrics.horizontalAdvance(QStringLiteral("\u2026"));
    const bool fits = lineWidth(marked, font) <= rect.width();
    // Only a line that will be cut keeps room for the ellipsis: e.g. rect 100 wide, ellipsis 8, an
    // overlong line stops at left + 92.
    const int right = fits ? rect.right() + 1 : rect.right() + 1 - ellipsis;
    const int top = rect.top() + (rect.height() - metrics.height()) / 2;
    int x = rect.left();
    bool cut = false;
    bool elided = false; // the ellipsis drawn already, at the end of a stretch of text
    for (const Formats::Inline::Token &token : Formats::Inline::tokens(marked)) {
        if (token.isMarker()) {
            const QSize box = size(*token.marker, font);
            // A marker is never drawn in part: one that does not fit before the limit ends the
            // line, and the ellipsis follows what was drawn.
            if (x + box.width() > right) {
                cut = true;
                break;
            }
            draw(painter, QRect(QPoint(x, top), box), *token.marker, font);
            x += box.width();
            continue;
        }
        QString text = token.text.toString();
        const int width = metrics.horizontalAdvance(text);
        if (x + width > right) {
            // The text may use the reserved room for the ellipsis that elidedText() appends; e.g.
            // x 60, limit 92, ellipsis 8 gives 40 pixels.
            text = metrics.elidedText(text, Qt::ElideRight, right - x + ellipsis);
            cut = true;
            elided = true;
        }
        painter->setPen(textColor);
        painter->drawText(QRect(x, top, right - x + ellipsis, metrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        x += metrics.horizontalAdvance(text);
        if (cut)
            break;
    }
    // Only a marker that did not fit leaves cut set without an ellipsis; it is drawn only if some
    // room is left in the rect.
    if (cut && !elided && x < rect.right()) {
        painter->setPen(textColor);
        painter->drawText(QRect(x, top, ellipsis + 2, metrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("\u2026"));
    }
    painter->restore();
}

} // namespace Gui
