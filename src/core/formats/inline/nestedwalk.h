#pragma once

#include "formats/inline/segment.h"

#include <QStringView>

#include <functional>

namespace Formats::Inline {

/// What a writer of nested inline markup (TMX's bpt/ept/ph, XLIFF's g/x) does for each piece
/// of a marked text.
struct NestedMarkup {
    std::function<void(QStringView text)> text;
    std::function<void(const Marker &open)> open;
    /// Closes the pair @p open began.
    std::function<void(const Marker &open)> close;
    std::function<void(const Marker &code)> standalone;
};

/// Walks @p marked as properly nested markup, in order. A close that does not end the
/// innermost open pair (half a pair left by an edit, or pairs that overlap) is left out, and
/// the pairs still open at the end close there, innermost first: what is written always nests,
/// as the readers of these formats keep it.
void walkNested(QStringView marked, const NestedMarkup &markup);

} // namespace Formats::Inline
