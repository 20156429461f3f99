/*
 * Streams a marked text's tokens to a NestedMarkup writer. A stack of the pairs still open makes
 * sure that every pair it writes nests.
 */
#include "formats/inline/nestedwalk.h"

#include <QList>

namespace Formats::Inline {

void walkNested(QStringView marked, const NestedMarkup &markup) {
    QList<Marker> open;
    for (const Token &token : tokens(marked)) {
        if (!token.isMarker()) {
            markup.text(token.text);
            continue;
        }
        const Marker &marker = *token.marker;
        switch (marker.side) {
        case Marker::Side::Open:
            markup.open(marker);
            open.append(marker);
            break;
        case Marker::Side::Close:
            // A close that matches only an outer pair, or no pair at all, is dropped. That outer
            // pair stays open and is closed at the end.
            if (!open.isEmpty() && open.constLast().id == marker.id)
                markup.close(open.takeLast());
            break;
        case Marker::Side::Standalone:
            markup.standalone(marker);
            break;
        }
    }
    while (!open.isEmpty())
        markup.close(open.takeLast());
}

} // namespace Formats::Inline
