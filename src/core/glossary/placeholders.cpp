#include "glossary/placeholders.h"

#include <QList>
#include <QRegularExpression>

namespace Glossary {

namespace {

// Letters a line almost never holds; the first prefix the line does not hold is used, so a
// placeholder can never be mistaken for the line's own text.
constexpr const char16_t *prefixes[] = {u"ZXQ", u"QZX", u"XQZ", u"ZQX", u"QXZ", u"XZQ"};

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
    for (const Match &m : found) {
        result.m_text += QStringView(line).sliced(at, m.start - at);
        result.m_text += token(result.m_prefix, int(result.m_targets.size()));
        result.m_targets.append(matcher.entry(m.entry).target);
        at = m.start + m.length;
    }
    result.m_text += QStringView(line).sliced(at);
    return result;
}

std::optional<QString> Placeholders::restore(const QString &translation) const {
    if (m_targets.isEmpty())
        return translation;
    // Apertium marks words it does not know with "*" (and "#", "@" for others); the mark is
    // taken with the placeholder. Engines may change its letter case at a sentence's start.
    const QRegularExpression pattern(
        QStringLiteral("[*#@]?\\b%1(\\d+)\\b").arg(QRegularExpression::escape(m_prefix)),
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
        result += QStringView(translation).sliced(at, m.capturedStart() - at);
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
