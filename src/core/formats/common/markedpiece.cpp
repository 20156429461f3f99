#include "formats/common/markedpiece.h"

namespace Formats {

std::optional<MarkedPiece> MarkedPiece::make(Inline::Segment segment, qsizetype from, qsizetype to,
                                             SegmentList &segments) {
    const Inline::Segment::Edges edges = segment.cutEdges();
    if (!hasWords(edges.middle))
        return std::nullopt;
    MarkedPiece piece;
    piece.from = from;
    piece.to = to;
    piece.segment = segments.add(edges.middle);
    piece.leading = edges.leading;
    piece.trailing = edges.trailing;
    piece.codes = segment.codes();
    return piece;
}

const Inline::Code *MarkedPiece::code(int id) const {
    for (const Inline::Code &code : codes)
        if (code.id == id)
            return &code;
    return nullptr;
}

QString MarkedPiece::render(QStringView marked, const Markup &markup) const {
    QString out;
    for (const Inline::Token &token : Inline::tokens(marked)) {
        if (!token.isMarker()) {
            out += markup.text ? markup.text(token.text) : token.text.toString();
            continue;
        }
        const Inline::Code *found = code(token.marker->id);
        if (!found)
            continue;
        if (markup.code)
            out += markup.code(*found, token.marker->side);
        else
            out += token.marker->side == Inline::Marker::Side::Close ? found->close : found->open;
    }
    return out;
}

std::optional<QString> MarkedPiece::translated(const QStringList &translations,
                                               const SegmentList &segments,
                                               const Markup &markup) const {
    const QString translation = translations.value(segment);
    if (translation.isEmpty() || translation == segments.texts().value(segment))
        return std::nullopt;
    return render(leading, markup) + render(translation, markup) + render(trailing, markup);
}

} // namespace Formats
