/*
 * Splits a file's text into segments to translate and literal text to keep, and puts translations
 * back into it. TextPiece::make trims each line, asks hasWords whether what is left needs
 * translating, and registers it in a SegmentList, which gives each distinct text one index. render
 * later walks the fragments in order and looks each index up in the translations list.
 */
#include "formats/common/inplacefile.h"

namespace Formats {

// Scans left to right, skipping a printf directive or a short brace placeholder as a whole, and
// returns true at the first letter outside them: "%1$d" skips to the d, and "%(name)s" first jumps
// past the parenthesis.
bool hasWords(QStringView text) {
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c == u'%') {
            qsizetype j = i + 1;
            if (j < size && text.at(j) == u'(') {
                const qsizetype close = text.indexOf(u')', j);
                if (close > 0)
                    j = close + 1;
            }
            while (j < size &&
                   (text.at(j).isDigit() || QStringView(u"$#-+ '.*hlLqjzt").contains(text.at(j))))
                ++j;
            // A directive is skipped only when a letter ends it; otherwise the '%' itself is
            // tested as a character and the scan goes on from the next one.
            if (j < size && text.at(j).isLetter()) {
                i = j;
                continue;
            }
        } else if (c == u'{') {
            const qsizetype close = text.indexOf(u'}', i);
            // A brace stretch of 40 or more characters, or one holding a blank, is read as text,
            // so the letters of "{a b}" count as words.
            if (close > i && close - i < 40 && !text.sliced(i, close - i).contains(u' ')) {
                i = close;
                continue;
            }
        }
        if (c.isLetter())
            return true;
    }
    return false;
}

// A new text gets the next index, equal to m_texts' size before the append, so the hash's values
// and the list's positions stay in step.
int SegmentList::add(const QString &text) {
    auto found = m_index.constFind(text);
    if (found == m_index.constEnd()) {
        found = m_index.insert(text, int(m_texts.size()));
        m_texts.append(text);
    }
    return *found;
}

TextPiece TextPiece::make(const QString &text, SegmentList &segments, bool splitLines) {
    TextPiece piece;
    // Joins literal text to a preceding literal fragment, so no two literal fragments stand side
    // by side; an empty part adds nothing.
    const auto literal = [&piece](QString part) {
        if (part.isEmpty())
            return;
        if (!piece.fragments.isEmpty() && piece.fragments.last().segment < 0)
            piece.fragments.last().literal += part;
        else
            piece.fragments.append(Fragment{-1, std::move(part)});
    };
    const QStringList lines = splitLines ? text.split(u'\n') : QStringList{text};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // Gives back, as a literal, the newline that split removed between lines.
        if (i > 0)
            literal(QStringLiteral("\n"));
        qsizetype begin = 0;
        qsizetype end = line.size();
        while (begin < end && line.at(begin).isSpace())
            ++begin;
        while (end > begin && line.at(end - 1).isSpace())
            --end;
        // Numbers, marks, placeholders and codes alone are kept as they are.
        if (!hasWords(QStringView(line).sliced(begin, end - begin))) {
            // The whole line, its blanks included, stays literal.
            literal(line);
            continue;
        }
        // Example: "  Hello " gives the literal "  ", the segment "Hello" and the literal " ".
        literal(line.left(begin));
        piece.fragments.append(Fragment{segments.add(line.sliced(begin, end - begin)), {}});
        literal(line.sliced(end));
    }
    return piece;
}

std::optional<QString> TextPiece::render(const QStringList &translations) const {
    QString out;
    for (const Fragment &fragment : fragments) {
        if (fragment.segment < 0) {
            out += fragment.literal;
            continue;
        }
        // value() gives an empty string for an index past the list's end, so a short translations
        // list counts as missing and the whole piece gives nullopt.
        const QString translation = translations.value(fragment.segment);
        if (translation.isEmpty())
            return std::nullopt;
        out += translation;
    }
    return out;
}

} // namespace Formats
