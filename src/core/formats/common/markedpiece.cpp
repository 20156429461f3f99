/*
 * Builds pieces of marked text that carry inline codes and writes them back translated.
 * MarkedPiece::make trims a segment's edges and registers the middle in the file's SegmentList.
 * translated later looks up the translation and renders the leading edge, the translation and the
 * trailing edge through a format's Markup, turning each marker back into the code it stands for.
 * addTextWithBreaks and withAttribute are helpers for formats that read segments and rewrite start
 * tags.
 */
#include "formats/common/markedpiece.h"

#include "xml/xmltext.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace Formats {

std::optional<MarkedPiece> MarkedPiece::make(Inline::Segment segment, qsizetype from, qsizetype to,
                                             SegmentList &segments) {
    // The edges are cut before the word test, so a segment of only codes and blanks adds nothing
    // to segments.
    const Inline::Segment::Edges edges = segment.cutEdges();
    if (!hasWords(edges.middle))
        return std::nullopt;
    MarkedPiece piece;
    piece.from = from;
    piece.to = to;
    piece.segment = segments.add(edges.middle);
    piece.leading = edges.leading;
    piece.trailing = edges.trailing;
    // The codes are kept so that render can turn the translation's markers back into their markup.
    piece.codes = segment.codes();
    return piece;
}

const Inline::Code *MarkedPiece::code(int id) const {
    for (const Inline::Code &code : codes)
        if (code.id == id)
            return &code;
    return nullptr;
}

// Text tokens go through markup.text when it is set, else unchanged; a marker whose id is not
// among this piece's codes is dropped.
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
                                               const SegmentList &segments, const Markup &markup,
                                               Unchanged unchanged) const {
    // An index outside the list reads as empty and gives nullopt, so the piece keeps its bytes.
    const QString translation = translations.value(segment);
    if (translation.isEmpty() ||
        (unchanged == Unchanged::KeepBytes && translation == segments.texts().value(segment)))
        return std::nullopt;
    // The edges are rendered through the same markup as the translation, so their codes go back
    // into the file as markup too.
    return render(leading, markup) + render(translation, markup) + render(trailing, markup);
}

void addTextWithBreaks(Inline::SegmentBuilder &builder, QStringView text) {
    // Characters that the builder passes to this callback are kept as Object codes standing for
    // themselves.
    const auto keep = [](QStringView character) {
        return Inline::Code::standalone(Inline::CodeType::Object, character.toString());
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        builder.addText(text.sliced(start, i - start), keep);
        // "\r\n" is taken as one break of length 2; a lone "\r" or "\n" has length 1.
        const qsizetype length =
            c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n' ? 2 : 1;
        const QString lineBreak = text.sliced(i, length).toString();
        // When addStandalone returns 0, a blank is added as text in the break's place.
        if (builder.addStandalone(Inline::Code::standalone(Inline::CodeType::Break, lineBreak)) ==
            0)
            builder.addText(u" ", keep);
        // Steps over the second character of "\r\n"; start then points past the whole break.
        i += length - 1;
        start = i + 1;
    }
    builder.addText(text.sliced(start), keep);
}

QString withAttribute(const QString &tag, const QString &name, const QString &value) {
    QString quoted = u"\""_s;
    Xml::appendEscapedAttribute(quoted, value);
    quoted += u'"';
    // Matches the attribute after a blank, with its value in double quotes, in single quotes or
    // bare; group 2 is that value, which is swapped for the escaped value in double quotes.
    const QRegularExpression attribute(u"(\\s"_s + QRegularExpression::escape(name) +
                                       u"\\s*=\\s*)(\"[^\"]*\"|'[^']*'|[^\\s\"'=<>`]+)"_s);
    const QRegularExpressionMatch match = attribute.match(tag);
    if (match.hasMatch())
        return tag.left(match.capturedStart(2)) + quoted + tag.sliced(match.capturedEnd(2));
    qsizetype end = tag.endsWith(u"/>") ? tag.size() - 2 : tag.size() - 1;
    while (end > 0 && tag.at(end - 1).isSpace())
        --end;
    return tag.left(end) + u' ' + name + u'=' + quoted + tag.sliced(end);
}

} // namespace Formats
