#include "glossary/placeholders.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>

namespace Glossary {

namespace {

// Letters a line almost never holds; the first prefix the line does not hold is used, so a
// placeholder can never be mistaken for the line's own text.
constexpr const char16_t *prefixes[] = {u"ZXQ", u"QZX", u"XQZ", u"ZQX", u"QXZ", u"XZQ"};

// What a regular expression's \b counts as part of a word; a surrogate pair is one character.
bool isWordCharacter(char32_t c) {
    return QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == u'_';
}

bool wordCharacterBefore(QStringView text, qsizetype end) {
    char32_t c = text[end - 1].unicode();
    if (QChar::isLowSurrogate(c) && end >= 2 && text[end - 2].isHighSurrogate())
        c = QChar::surrogateToUcs4(text[end - 2], text[end - 1]);
    return isWordCharacter(c);
}

bool wordCharacterAt(QStringView text, qsizetype at) {
    char32_t c = text[at].unicode();
    if (QChar::isHighSurrogate(c) && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        c = QChar::surrogateToUcs4(text[at], text[at + 1]);
    return isWordCharacter(c);
}

// Marks Apertium puts before a word it did not know ("*") or could not generate ("#", "@").
bool isMark(QChar c) {
    return c == u'*' || c == u'#' || c == u'@';
}

} // namespace

Placeholders Placeholders::protect(const QString &line, const TermMatcher &matcher) {
    Placeholders result;
    const QList<Match> found = matcher.matches(line);
    if (found.isEmpty()) {
        result.m_text = line;
        return result;
    }
    for (const char16_t *prefix : prefixes) {
        const QString candidate = QString::fromUtf16(prefix);
        if (!line.contains(candidate, Qt::CaseInsensitive)) {
            result.m_prefix = candidate;
            break;
        }
    }
    if (result.m_prefix.isEmpty()) { // a line built to hold them all goes unprotected
        result.m_text = line;
        return result;
    }
    qsizetype at = 0;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const Match &m = found.at(i);
        const qsizetype end = m.start + m.length;
        // A placeholder must stand as a word of its own to be found again: a term glued to a
        // letter, a digit or another term (punctuation, or a script written without spaces)
        // goes as it is, and the glossary check still looks at it.
        const bool gluedBefore =
            m.start > 0 && (wordCharacterBefore(line, m.start) ||
                            (i > 0 && found.at(i - 1).start + found.at(i - 1).length == m.start));
        const bool gluedAfter =
            end < line.size() &&
            (wordCharacterAt(line, end) || (i + 1 < found.size() && found.at(i + 1).start == end));
        if (gluedBefore || gluedAfter)
            continue;
        result.m_text += QStringView(line).sliced(at, m.start - at);
        // The line's own marks before the term ("#invoice") are not the engine's.
        qsizetype marks = m.start;
        while (marks > at && isMark(line.at(marks - 1)))
            --marks;
        result.m_marks.append(line.sliced(marks, m.start - marks));
        result.m_text += token(result.m_prefix, int(result.m_targets.size()));
        result.m_targets.append(matcher.entry(m.entry).target);
        at = end;
    }
    result.m_text += QStringView(line).sliced(at);
    return result;
}

std::optional<QString> Placeholders::restore(const QString &translation) const {
    if (m_targets.isEmpty())
        return translation;
    // Engines may change a placeholder's letter case at a sentence's start.
    const QRegularExpression pattern(
        QStringLiteral("\\b%1(\\d+)\\b").arg(QRegularExpression::escape(m_prefix)),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QList<int> seen(m_targets.size(), 0);
    QString result;
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(translation);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        bool ok = false;
        const int n = m.captured(1).toInt(&ok);
        if (!ok || n < 0 || n >= m_targets.size() || m.captured(1) != QString::number(n) ||
            ++seen[n] > 1)
            return std::nullopt;
        // Apertium marks words it does not know with "*" (and "#", "@" for others): a mark
        // right before the placeholder that the line did not have there is taken with it.
        // Found by walking back, so a long run of marks is looked at once, not once per place.
        qsizetype marksStart = m.capturedStart();
        while (marksStart > at && isMark(translation.at(marksStart - 1)))
            --marksStart;
        result += QStringView(translation).sliced(at, marksStart - at);
        const QStringView marks =
            QStringView(translation).sliced(marksStart, m.capturedStart() - marksStart);
        result +=
            marks == m_marks.at(n) ? marks : marks.chopped(std::min<qsizetype>(1, marks.size()));
        result += m_targets.at(n);
        at = m.capturedEnd();
    }
    result += QStringView(translation).sliced(at);
    if (seen.contains(0))
        return std::nullopt;
    // What is left of a placeholder the engine split or changed ("ZXQ 1", "ZXQ1a").
    if (QString(translation).remove(pattern).contains(m_prefix, Qt::CaseInsensitive))
        return std::nullopt;
    return result;
}

} // namespace Glossary
