#pragma once

#include "formats/inline/segment.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace Gui {

/// How a line's inline codes look on screen: each marker a small rounded box with its code's
/// number, an opening one pointing into its stretch, a closing one out of it, a tab or a line
/// break with its sign. Formatting, elements and other codes each have a colour.
class CodeMarkers {
public:
    /// What a marker's box says ("1", "⇥2").
    static QString label(const Formats::Inline::Marker &marker);
    /// The size of a marker's box in a line of @p font.
    static QSize size(const Formats::Inline::Marker &marker, const QFont &font);
    /// Draws a marker's box in @p box (its size()).
    static void draw(QPainter *painter, const QRect &box, const Formats::Inline::Marker &marker,
                     const QFont &font);

    /// Draws a line of marked text from the left of @p rect, vertically centred, cut with an
    /// ellipsis where it does not fit. Text without markers is drawn as plain text.
    static void drawLine(QPainter *painter, const QRect &rect, QStringView marked,
                         const QFont &font, const QColor &textColor);
    /// The width drawLine() needs for the whole line.
    static int lineWidth(QStringView marked, const QFont &font);
};

} // namespace Gui
