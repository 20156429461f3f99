/*
 * Splits a marked text into plain-text pieces for an engine and joins the translated pieces back
 * into marked text. The constructor drops Formatting markers and cuts the rest into text pieces
 * and code pieces. It can fold standalone codes that stand apart from words into their text as
 * numbered placeholder words. It then sets the blanks at each piece's edges aside and lists the
 * pieces that hold a letter as texts(). assemble() walks the same pieces in order: it copies the
 * code pieces, turns placeholders back into codes through restore(), and puts the blanks back.
 */
#include "formats/inline/plainfallback.h"

#include "formats/inline/segment.h"

#include <QRegularExpression>

#include <algorithm>

namespace Formats::Inline {

namespace {

// Letters a line almost never holds, as the glossary's placeholders use them; the first the
// line does not hold is taken.
constexpr const char16_t *prefixes[] = {u"ZXQ", u"QZX", u"XQZ", u"ZQX", u"QXZ", u"XZQ"};

// A placeholder touching one of these characters would run into the word, so a code next to one is
// not made a placeholder.
bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

} // namespace

PlainFallback::PlainFallback(QStringView marked, Standalone standalone) {
    if (standalone == Standalone::Placeholders) {
        const QString plain = plainText(marked);
        // The prefix must not already occur in the line, ignoring case, or restore() would read
        // that text as a placeholder. When all six occur, m_prefix stays empty and no code becomes
        // a placeholder.
        for (const char16_t *prefix : prefixes) {
            const QString candidate = QString::fromUtf16(prefix);
            if (!plain.contains(candidate, Qt::CaseInsensitive)) {
                m_prefix = candidate;
                break;
            }
        }
    }
    // Formatting markers go; what is left alternates between text and kept codes.
    QList<Token> kept;
    for (const Token &token : tokens(marked)) {
        if (token.isMarker() && token.marker->type == CodeType::Formatting) {
            m_dropsFormatting = true;
            continue;
        }
        kept.append(token);
    }
    Piece piece;
    const auto endPiece = [&] {
        if (!piece.text.isEmpty() || !piece.codes.isEmpty())
            m_pieces.append(std::move(piece));
        piece = {};
    };
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const Token &token = kept[i];
        if (!token.isMarker()) {
            piece.text += token.text;
            continue;
        }
        const Marker &marker = *token.marker;
        // A placeholder needs blanks or punctuation on both sides to be found again.
        const bool standaloneCode = marker.side == Marker::Side::Standalone;
        // At the start of a piece, or before a marker or the end of the line, a blank is assumed
        // on that side.
        const QChar before = piece.text.isEmpty() ? QChar(u' ') : piece.text.back();
        const QChar after =
            i + 1 < kept.size() && !kept[i + 1].isMarker() ? kept[i + 1].text.front() : QChar(u' ');
        // Example with prefix ZXQ: "Press <tab> now" becomes the text "Press ZXQ0 now" with codes
        // [tab marker]; the numbers count from 0 within each piece. A code glued to a word, or
        // followed straight by another standalone code, becomes a code piece of its own instead.
        if (standaloneCode && !m_prefix.isEmpty() && !isWordCharacter(before) &&
            !isWordCharacter(after) &&
            (i + 1 >= kept.size() || !kept[i + 1].isMarker() ||
             kept[i + 1].marker->side != Marker::Side::Standalone)) {
            piece.text += m_prefix + QString::number(piece.codes.size());
            piece.codes.append(markerText(marker));
            m_usesPlaceholders = true;
            continue;
        }
        // Any other marker ends the current text piece and becomes a code piece, which assemble()
        // copies unchanged.
        endPiece();
        Piece code;
        code.marker = markerText(marker);
        m_pieces.append(std::move(code));
    }
    endPiece();
    // Blanks around a piece stay out of what is sent; a piece without a letter of its own is
    // not sent.
    const QRegularExpression placeholder(
        QStringLiteral("%1\\d+").arg(m_prefix.isEmpty() ? QStringLiteral("(?!)") : m_prefix));
    for (Piece &p : m_pieces) {
        if (!p.marker.isEmpty())
            continue;
        qsizetype begin = 0;
        qsizetype end = p.text.size();
        while (begin < end && p.text.at(begin).isSpace())
            ++begin;
        while (end > begin && p.text.at(end - 1).isSpace())
            --end;
        // The blanks are not sent; assemble() adds them back around the translation.
        p.leading = p.text.first(begin);
        p.trailing = p.text.sliced(end);
        p.text = p.text.sliced(begin, end - begin);
        // A piece is sent only if a letter remains once its placeholders are removed. For example,
        // "ZXQ0 123" is kept as it is, and assemble() restores its placeholders directly.
        const QString own = p.codes.isEmpty() ? p.text : QString(p.text).remove(placeholder);
        if (std::any_of(own.cbegin(), own.cend(), [](QChar c) { return c.isLetter(); })) {
            p.sent = int(m_texts.size());
            m_texts.append(p.text);
        }
    }
}

std::optional<QString> PlainFallback::restore(const Piece &piece,
                                              const QString &translation) const {
    // A piece without placeholders takes the translation unchecked.
    if (piece.codes.isEmpty())
        return translation;
    // The \b on both sides, made Unicode-aware by UseUnicodePropertiesOption, means a placeholder
    // run into letters, such as "ZXQ1a", does not match. The leftover prefix check below catches
    // it.
    const QRegularExpression pattern(
        QStringLiteral("\\b%1(\\d+)\\b").arg(QRegularExpression::escape(m_prefix)),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QList<int> seen(piece.codes.size(), 0);
    QString result;
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(translation);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        bool ok = false;
        const int n = m.captured(1).toInt(&ok);
        // Rejects a number out of range, one written with leading zeros ("ZXQ01" reads as 1 but
        // does not print back as "01"), and a number seen a second time.
        if (!ok || n < 0 || n >= piece.codes.size() || m.captured(1) != QString::number(n) ||
            ++seen[n] > 1)
            return std::nullopt;
        result += QStringView(translation).sliced(at, m.capturedStart() - at);
        result += piece.codes.at(n);
        at = m.capturedEnd();
    }
    result += QStringView(translation).sliced(at);
    // A placeholder the engine dropped leaves its count at zero, and the whole piece fails.
    if (seen.contains(0))
        return std::nullopt;
    // What is left of a placeholder the engine split or changed ("ZXQ 1", "ZXQ1a").
    if (QString(translation).remove(pattern).contains(m_prefix, Qt::CaseInsensitive))
        return std::nullopt;
    return result;
}

std::optional<QString> PlainFallback::assemble(const QStringList &translations) const {
    // Each sent piece needs exactly one translation, so a count mismatch fails before anything is
    // built.
    if (translations.size() != m_texts.size())
        return std::nullopt;
    QString out;
    for (const Piece &piece : m_pieces) {
        if (!piece.marker.isEmpty()) {
            out += piece.marker;
            continue;
        }
        out += piece.leading;
        if (piece.sent < 0) {
            // Kept as it is: its placeholders are its codes again.
            const std::optional<QString> text = restore(piece, piece.text);
            if (!text)
                return std::nullopt;
            out += *text;
        } else {
            const std::optional<QString> text =
                restore(piece, translations.at(piece.sent).trimmed());
            if (!text)
                return std::nullopt;
            out += *text;
        }
        out += piece.trailing;
    }
    return out;
}

} // namespace Formats::Inline
