#pragma once

#include "quality/check.h"
#include "quality/languagetraits.h"

#include <QStringView>

#include <memory>

namespace Glossary {
class TermMatcher;
}

namespace Quality {

/// The quality checks of one language pair: a pure function of a row's source and
/// translation. Made once per pair (it looks the languages up), then used for every row.
class Checker {
public:
    /// A pair of unknown languages: checks that need a language are skipped.
    Checker() = default;
    /// Language codes as the engines' entries carry them ("en", "pt-BR", "zh-Hans"); an empty
    /// code (automatic detection) is an unknown language.
    Checker(QStringView fromCode, QStringView toCode);

    /// The flags of a row. A blank source is never flagged; a blank translation of a non-blank
    /// source is flagged "empty" and nothing else.
    Flags check(QStringView source, QStringView translation) const;

    /// The glossary the "glossary" check holds translations to (null: the check is off). A
    /// source term found in the source needs its target term in the translation (in any
    /// letter case, as a sentence may begin with it, and inside a longer word, as compounds
    /// and inflections hold it); a term to keep needs itself, in its own letter case unless
    /// its entry ignores case.
    void setGlossary(std::shared_ptr<const Glossary::TermMatcher> glossary);
    const std::shared_ptr<const Glossary::TermMatcher> &glossary() const { return m_glossary; }

    const LanguageTraits &from() const { return m_from; }
    const LanguageTraits &to() const { return m_to; }

    /// Lines shorter than this (CJK letters counting two) are not checked for length.
    static constexpr qsizetype MinimumLengthChecked = 20;
    /// A translation under a third or over three times the source's length is out of proportion.
    static constexpr qsizetype LengthRatio = 3;

private:
    LanguageTraits m_from;
    LanguageTraits m_to;
    bool m_languagesDiffer = false;
    std::shared_ptr<const Glossary::TermMatcher> m_glossary;
    // The glossary's target terms, each in the letter case its check asks for, found
    // anywhere in a translation.
    std::shared_ptr<const Glossary::TermMatcher> m_targets;
};

/// The flags of one row for the languages given by their codes.
Flags check(QStringView source, QStringView translation, QStringView fromCode, QStringView toCode);

} // namespace Quality
