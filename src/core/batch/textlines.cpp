/*
 * Implements the text helpers: trimming and blank tests by character code, line splitting through
 * forEachLine, and replacement of unpaired UTF-16 surrogates by U+FFFD, with the message that
 * reports how many were replaced.
 */
#include "batch/textlines.h"

namespace Batch {

QString trimmed(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The two ends move inward and never cross, so text made only of control characters gives an
    // empty string, and " \tab\n" gives "ab".
    while (begin < end && isTrimmable(text[begin]))
        ++begin;
    while (end > begin && isTrimmable(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

bool isBlank(QStringView text) {
    for (QChar c : text) {
        if (!isTrimmable(c))
            return false;
    }
    return true;
}

QStringList splitLines(QStringView text) {
    QStringList lines;
    forEachLine(text, [&lines](QStringView line) { lines.append(line.toString()); });
    return lines;
}

qsizetype replaceLoneSurrogates(QString &text) {
    // Most text has no surrogates at all: look before detaching a shared string.
    const qsizetype n = text.size();
    const QChar *data = text.constData();
    qsizetype first = 0;
    while (first < n && !data[first].isSurrogate())
        ++first;
    if (first == n)
        return 0;
    qsizetype replaced = 0;
    QChar *out = text.data();
    for (qsizetype i = first; i < n; ++i) {
        if (!out[i].isSurrogate())
            continue;
        if (out[i].isHighSurrogate() && i + 1 < n && out[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        out[i] = QChar::ReplacementCharacter;
        ++replaced;
    }
    return replaced;
}

qsizetype replaceLoneSurrogates(QStringList &lines) {
    qsizetype replaced = 0;
    for (QString &line : lines)
        replaced += replaceLoneSurrogates(line);
    return replaced;
}

QString loneSurrogatesNotice(const QString &source, qsizetype count) {
    // A count of one picks the singular sentence; any other count picks the plural one.
    return count == 1
               ? QStringLiteral("%1 held a character that is not text (half of a UTF-16 pair); "
                                "it was replaced by U+FFFD.")
                     .arg(source)
               : QStringLiteral("%1 held %2 characters that are not text (halves of UTF-16 "
                                "pairs); each was replaced by U+FFFD.")
                     .arg(source)
                     .arg(count);
}

} // namespace Batch
