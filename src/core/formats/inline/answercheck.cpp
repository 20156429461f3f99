/*
 * Checks that the inline code markers in a translation match those of its source. Every marker
 * must exist in the source with the same id and type, pairs must nest, and each code may appear
 * only once and must not be missing; under Loose formatting, formatting codes may repeat or be
 * left out. The result is Invalid with a reason, Valid with the translation, or Repaired with
 * pairs still open closed at the end.
 */
#include "formats/inline/answercheck.h"

#include "formats/inline/segment.h"

#include <QHash>
#include <QList>

namespace Formats::Inline {

AnswerCheck::Result AnswerCheck::check(QStringView source, QStringView translation,
                                       Formatting formatting) {
    const auto invalid = [](QString why) { return Result{Outcome::Invalid, {}, std::move(why)}; };
    // Each source code by id: its marker, and how often the translation opened or held it.
    QHash<int, Marker> sourceCodes;
    // When the source uses an id more than once, the last marker with that id is kept.
    for (const Token &token : tokens(source)) {
        if (token.isMarker())
            sourceCodes.insert(token.marker->id, *token.marker);
    }
    QHash<int, int> seen;
    QList<Marker> open;
    for (const Token &token : tokens(translation)) {
        if (!token.isMarker())
            continue;
        const Marker &marker = *token.marker;
        const auto found = sourceCodes.constFind(marker.id);
        if (found == sourceCodes.constEnd() || found->type != marker.type)
            return invalid(QStringLiteral("a code the source does not have"));
        switch (marker.side) {
        case Marker::Side::Open: {
            const bool mayRepeat =
                formatting == Formatting::Loose && marker.type == CodeType::Formatting;
            // Opens and standalones are counted, but closes are not, so a normal open and close
            // pair counts once.
            if (++seen[marker.id] > 1 && !mayRepeat)
                return invalid(QStringLiteral("a code twice"));
            open.append(marker);
            break;
        }
        case Marker::Side::Close:
            // A close must match the innermost open pair; a close with nothing open also fails
            // here.
            if (open.isEmpty() || open.constLast().id != marker.id)
                return invalid(QStringLiteral("codes that are not properly nested"));
            open.removeLast();
            break;
        case Marker::Side::Standalone:
            if (++seen[marker.id] > 1)
                return invalid(QStringLiteral("a code twice"));
            break;
        }
    }
    for (auto it = sourceCodes.constBegin(); it != sourceCodes.constEnd(); ++it) {
        if (seen.value(it.key()) > 0)
            continue;
        if (formatting == Formatting::Loose && it->type == CodeType::Formatting)
            continue;
        return invalid(QStringLiteral("a code of the source is missing"));
    }
    if (open.isEmpty())
        return {Outcome::Valid, translation.toString(), {}};
    // Pairs left open at the end close there.
    QString repaired = translation.toString();
    // Closes innermost first: with A opened and then B, B's close is appended before A's.
    while (!open.isEmpty()) {
        Marker marker = open.takeLast();
        marker.side = Marker::Side::Close;
        repaired += markerText(marker);
    }
    return {Outcome::Repaired, std::move(repaired), QStringLiteral("a code left open")};
}

} // namespace Formats::Inline
