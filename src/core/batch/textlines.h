#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace Batch {

/// A character with a code from 0 to 32 (space, tab, line breaks and other controls).
constexpr bool isTrimmable(QChar c) {
    return c.unicode() <= 32;
}

/// The text with characters of code 0 to 32 removed from both ends.
QString trimmed(QStringView text);

/// True when nothing is left of the text after trimming.
bool isBlank(QStringView text);

/// Splits at CR LF, LF or a lone CR. A break at the very end adds no empty line; an empty
/// text has no lines.
QStringList splitLines(QStringView text);

/// Makes text valid where it enters the program: each half of a UTF-16 surrogate pair that
/// stands without its other half (no character at all; a UTF-16 file or an engine's JSON can
/// hold one) becomes U+FFFD. Returns how many were replaced.
qsizetype replaceLoneSurrogates(QString &text);
/// The same for every line; returns how many were replaced in all.
qsizetype replaceLoneSurrogates(QStringList &lines);
/// What the user is told when @p count were replaced in @p source ("the file \"a.txt\"").
QString loneSurrogatesNotice(const QString &source, qsizetype count);

/// Calls fn(QStringView line) for every line, with the same rules as splitLines, without
/// building a list.
template <typename Fn> void forEachLine(QStringView text, Fn &&fn) {
    const qsizetype n = text.size();
    qsizetype start = 0;
    const QChar *data = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c == u'\n' || c == u'\r') {
            fn(text.sliced(start, i - start));
            if (c == u'\r' && i + 1 < n && data[i + 1].unicode() == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        fn(text.sliced(start));
}

} // namespace Batch
