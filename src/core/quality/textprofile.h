#pragma once

#include "quality/languagetraits.h"

#include <QStringView>
#include <QVarLengthArray>

namespace Quality {

/// What the checks compare of one side of a row, gathered in one pass over its text. Kept in
/// fixed buffers, so that most lines are profiled without allocating.
struct TextProfile {
    struct Span {
        qsizetype start = 0;
        qsizetype length = 0;
    };

    /// Number tokens as written ("1,000.5"), read later by a language's separators.
    QVarLengthArray<Span, 8> numbers;
    /// One key per placeholder, tag or entity; tags by name and kind, the others as written.
    QVarLengthArray<quint64, 8> placeholders;
    /// One key per web or e-mail address.
    QVarLengthArray<quint64, 4> addresses;
    /// One key per word (letter case folded); letters of scripts written without spaces are a
    /// token each, with the top bit set. Filled only when asked for.
    QVarLengthArray<quint32, 64> tokens;

    /// Length of the text without surrounding white space; CJK characters count two.
    qsizetype width = 0;
    /// Letters outside addresses and placeholders, CJK letters counting two.
    int letters = 0;
    /// Of those, the letters in one of the scripts of the language scanned for.
    int lettersInScript = 0;
    /// Words of two letters or more that are neither all capitals, mixed case nor stuck to
    /// digits: the words of a sentence, not of a code.
    int plainWords = 0;
    /// Whether one of those begins with a small letter (or its script has no case).
    bool lowerCaseWord = false;
    /// White space code units at the start and the end.
    qsizetype leadingSpace = 0;
    qsizetype trailingSpace = 0;

    /// Profiles @p text. Number groups written with spaces are read only where @p numbers
    /// groups digits so; letters are counted against @p script's scripts when it is given.
    static void scan(QStringView text, const LanguageTraits &numbers, const LanguageTraits *script,
                     bool tokens, TextProfile &out);
};

} // namespace Quality
