#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <array>

namespace Quality {

/// What the checks need to know about a language, from its code ("de", "pt-BR", "sr-Latn").
struct LanguageTraits {
    /// The primary language subtag, lower case ("pt" for "pt-BR"); empty when unknown.
    QString primary;
    /// How the language writes numbers: decimal and digit-group separators.
    char16_t decimal = u'.';
    char16_t group = u',';
    /// The scripts its letters belong to (Japanese: Han, Hiragana, Katakana); none known when
    /// scriptCount is 0, and then the script is not checked.
    std::array<QChar::Script, 3> scripts{};
    int scriptCount = 0;
    /// Whether sentences end with a mark such as "." (Thai and Lao mark none).
    bool endsSentencesWithMark = true;

    static LanguageTraits of(QStringView code);

    bool groupsWithSpace() const { return group == u' ' || group == 0xA0 || group == 0x202F; }
    bool hasScript(QChar::Script script) const {
        for (int i = 0; i < scriptCount; ++i)
            if (scripts[size_t(i)] == script)
                return true;
        return false;
    }
};

} // namespace Quality
