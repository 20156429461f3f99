#include "quality/checker.h"

#include "glossary/termmatcher.h"
#include "quality/textprofile.h"

#include <algorithm>
#include <array>

namespace Quality {

namespace {

using Keys = QVarLengthArray<quint64, 8>;

int digitValue(QChar c) {
    return c.unicode() < 0x80 ? c.unicode() - u'0' : c.digitValue();
}

bool isDecimalIn(char16_t c, const LanguageTraits &traits) {
    return c == traits.decimal || (c == 0x066B && traits.decimal != u'.');
}

bool isGroupIn(char16_t c, const LanguageTraits &traits) {
    if (c == traits.group || c == 0x066C)
        return true;
    if (traits.groupsWithSpace())
        return c == u' ' || c == 0xA0 || c == 0x202F || c == 0x2009;
    // Swiss grouping: either apostrophe.
    return (traits.group == u'\'' || traits.group == 0x2019) && (c == u'\'' || c == 0x2019);
}

// The number's value as digits: the integer part without leading zeros, the fraction without
// trailing zeros, so "07", "7" and "7,00" are one value.
quint64 valueKey(QStringView whole, QStringView fraction) {
    quint64 h = 14695981039346656037ull;
    qsizetype first = 0;
    while (first + 1 < whole.size() && digitValue(whole[first]) == 0)
        ++first;
    for (qsizetype i = first; i < whole.size(); ++i)
        h = (h ^ quint64(digitValue(whole[i]) + 1)) * 1099511628211ull;
    qsizetype last = fraction.size();
    while (last > 0 && digitValue(fraction[last - 1]) == 0)
        --last;
    if (last > 0) {
        h = (h ^ 11) * 1099511628211ull;
        for (qsizetype i = 0; i < last; ++i)
            h = (h ^ quint64(digitValue(fraction[i]) + 1)) * 1099511628211ull;
    }
    return h;
}

// Reads a number token by the language's separators. A token that is no number of that
// language ("1.2.3", "12.05.2024") gives each of its digit groups as a number, so dates and
// versions match whatever order or separators the translation uses.
void numberKeys(QStringView token, const LanguageTraits &traits, Keys &out) {
    QVarLengthArray<QStringView, 8> groups;
    QVarLengthArray<char16_t, 8> separators;
    qsizetype start = 0;
    for (qsizetype i = 0; i < token.size(); ++i) {
        const QChar c = token[i];
        if (!c.isDigit()) {
            groups.append(token.sliced(start, i - start));
            separators.append(c.unicode());
            start = i + 1;
        }
    }
    groups.append(token.sliced(start));
    if (separators.isEmpty()) {
        out.append(valueKey(token, {}));
        return;
    }
    // The last separator may be the decimal one; every one before it groups three digits.
    const bool hasDecimal = isDecimalIn(separators.last(), traits);
    const qsizetype groupSeparators = separators.size() - (hasDecimal ? 1 : 0);
    bool grammatical = groups.first().size() <= 3 || groupSeparators == 0;
    for (qsizetype g = 0; grammatical && g < groupSeparators; ++g)
        grammatical = isGroupIn(separators[g], traits) && groups[g + 1].size() == 3;
    if (grammatical) {
        QVarLengthArray<QChar, 32> digits;
        for (qsizetype g = 0; g <= groupSeparators; ++g)
            for (QChar c : groups[g])
                digits.append(c);
        out.append(valueKey(QStringView(digits.constData(), digits.size()),
                            hasDecimal ? groups.last() : QStringView()));
        return;
    }
    for (QStringView group : groups)
        out.append(valueKey(group, {}));
}

Keys numbersOf(QStringView text, const TextProfile &profile, const LanguageTraits &traits) {
    Keys keys;
    for (const TextProfile::Span &span : profile.numbers)
        numberKeys(text.sliced(span.start, span.length), traits, keys);
    std::sort(keys.begin(), keys.end());
    return keys;
}

template <typename Array> bool sameMultiset(const Array &first, const Array &second) {
    if (first.size() != second.size())
        return false;
    if (first.isEmpty())
        return true;
    Array a = first;
    Array b = second;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return std::equal(a.begin(), a.end(), b.begin());
}

bool numbersDiffer(QStringView source, const TextProfile &s, QStringView translation,
                   const TextProfile &t, const LanguageTraits &from, const LanguageTraits &to) {
    if (s.numbers.isEmpty() && t.numbers.isEmpty())
        return false;
    const Keys sourceKeys = numbersOf(source, s, from);
    if (sourceKeys == numbersOf(translation, t, to))
        return false;
    // A translation may keep the source's way of writing numbers ("1 234" in German), which
    // only the source language's separators read as one number.
    TextProfile asSource;
    TextProfile::scan(translation, from, nullptr, false, asSource);
    return sourceKeys != numbersOf(translation, asSource, from);
}

// A phrase of @p period tokens said three times in a row. Letters of scripts written without
// spaces repeat in ordinary words ("哈哈哈"), so there a phrase needs two different ones.
bool hasLoop(const QVarLengthArray<quint32, 64> &tokens) {
    // A phrase said three times has tokens seen three times; most lines have none, which a
    // count by a small hash shows at once.
    std::array<quint64, 4> once{};
    std::array<quint64, 4> twice{};
    bool thrice = false;
    for (const quint32 token : tokens) {
        const quint32 bucket = (token ^ (token >> 8) ^ (token >> 16) ^ (token >> 24)) & 255u;
        const size_t word = bucket >> 6;
        const quint64 bit = quint64(1) << (bucket & 63u);
        if (twice[word] & bit) {
            thrice = true;
            break;
        }
        if (once[word] & bit)
            twice[word] |= bit;
        else
            once[word] |= bit;
    }
    if (!thrice)
        return false;

    const qsizetype n = tokens.size();
    const qsizetype longest = std::min<qsizetype>(n / 3, 64);
    const auto same = [&tokens](qsizetype i, qsizetype period) {
        return tokens[i] == tokens[i + period];
    };
    for (qsizetype period = 1; period <= longest; ++period) {
        // Three times the phrase makes 2 * period matches in a row, so some match falls on a
        // multiple of the period: try those, and measure the run around a hit.
        for (qsizetype x = 0; x + period < n; x += period) {
            if (!same(x, period))
                continue;
            qsizetype first = x;
            while (first > 0 && same(first - 1, period))
                --first;
            qsizetype end = x + 1;
            while (end + period < n && same(end, period))
                ++end;
            if (end - first >= 2 * period) {
                if (!(tokens[first] & 0x80000000u))
                    return true;
                for (qsizetype k = first + 1; k < first + period; ++k)
                    if (tokens[k] != tokens[first])
                        return true;
            }
            x = end - end % period; // the next multiple at or before the run's end
        }
    }
    return false;
}

enum class Ending { None, Period, Question, Exclamation, Colon, Ellipsis };

Ending endingOf(QStringView text, const LanguageTraits &traits) {
    qsizetype i = text.size();
    while (i > 0 && text[i - 1].isSpace())
        --i;
    // Closing quotes and brackets after the mark belong to the sentence.
    while (i > 0 && QStringView(u"\"')]»«“”‘’‹›」』）〉》").contains(text[i - 1]))
        --i;
    if (i == 0)
        return Ending::None;
    switch (text[i - 1].unicode()) {
    case u'.':
        return i >= 3 && text[i - 2] == u'.' && text[i - 3] == u'.' ? Ending::Ellipsis
                                                                    : Ending::Period;
    case 0x3002: // 。
    case 0xFF0E: // ．
    case 0x0964: // danda
    case 0x0965:
    case 0x06D4: // Urdu full stop
    case 0x0589: // Armenian full stop
    case 0x104B: // Myanmar
    case 0x1362: // Ethiopic
    case 0x17D4: // Khmer
        return Ending::Period;
    case u'?':
    case 0xFF1F:
    case 0x061F: // Arabic question mark
    case 0x037E: // Greek question mark
    case 0x055E: // Armenian
        return Ending::Question;
    case u';':
        return traits.primary == u"el" ? Ending::Question : Ending::None;
    case u'!':
    case 0xFF01:
        return Ending::Exclamation;
    case u':':
    case 0xFF1A:
        return Ending::Colon;
    case 0x2026: // …
    case 0x22EF:
        return Ending::Ellipsis;
    default:
        return Ending::None;
    }
}

bool edgesDiffer(QStringView source, const TextProfile &s, QStringView translation,
                 const TextProfile &t, const LanguageTraits &from, const LanguageTraits &to) {
    if (source.first(s.leadingSpace) != translation.first(t.leadingSpace) ||
        source.last(s.trailingSpace) != translation.last(t.trailingSpace))
        return true;
    if (!from.endsSentencesWithMark || !to.endsSentencesWithMark)
        return false;
    return endingOf(source, from) != endingOf(translation, to);
}

bool glossaryMissed(const Glossary::TermMatcher &glossary, const Glossary::TermMatcher &targets,
                    QStringView source, QStringView translation) {
    const QList<Glossary::Match> found = glossary.matches(source);
    if (found.isEmpty())
        return false;
    QList<int> wanted;
    wanted.reserve(found.size());
    for (const Glossary::Match &m : found)
        wanted.append(m.entry);
    return !targets.occursAll(translation, wanted);
}

} // namespace

Checker::Checker(QStringView fromCode, QStringView toCode)
    : m_from(LanguageTraits::of(fromCode))
    , m_to(LanguageTraits::of(toCode))
    , m_languagesDiffer(!m_from.primary.isEmpty() && !m_to.primary.isEmpty() &&
                        m_from.primary != m_to.primary) {}

void Checker::setGlossary(std::shared_ptr<const Glossary::TermMatcher> glossary) {
    m_glossary = std::move(glossary);
    m_targets.reset();
    if (!m_glossary)
        return;
    QList<Glossary::Entry> targets;
    targets.reserve(m_glossary->entries().size());
    for (const Glossary::Entry &e : m_glossary->entries())
        targets.append({e.target, e.target, !(e.keepsSource() && !e.ignoreCase)});
    m_targets = std::make_shared<const Glossary::TermMatcher>(
        std::move(targets), Glossary::TermMatcher::Words::Anywhere);
}

Flags Checker::check(QStringView source, QStringView translation) const {
    TextProfile s;
    TextProfile::scan(source, m_from, nullptr, false, s);
    if (s.width == 0)
        return {};
    TextProfile t;
    TextProfile::scan(translation, m_to, m_to.scriptCount > 0 ? &m_to : nullptr, true, t);
    if (t.width == 0)
        return Check::Empty;

    Flags flags;
    const QStringView sourceText =
        source.sliced(s.leadingSpace, source.size() - s.leadingSpace - s.trailingSpace);
    const QStringView translationText =
        translation.sliced(t.leadingSpace, translation.size() - t.leadingSpace - t.trailingSpace);
    const bool unchanged = sourceText.size() == translationText.size() &&
                           sourceText.compare(translationText, Qt::CaseInsensitive) == 0;
    // Names, numbers, codes and addresses stay as they are in any language.
    if (unchanged && m_languagesDiffer && s.plainWords >= 2 && s.lowerCaseWord)
        flags |= Check::Untranslated;
    if (numbersDiffer(source, s, translation, t, m_from, m_to))
        flags |= Check::Numbers;
    if (!sameMultiset(s.placeholders, t.placeholders))
        flags |= Check::Placeholders;
    if (!sameMultiset(s.addresses, t.addresses))
        flags |= Check::Addresses;
    if (s.width >= MinimumLengthChecked &&
        (t.width * LengthRatio < s.width || t.width > s.width * LengthRatio))
        flags |= Check::Length;
    if (hasLoop(t.tokens)) {
        TextProfile again;
        TextProfile::scan(source, m_from, nullptr, true, again);
        if (!hasLoop(again.tokens))
            flags |= Check::Repeats;
    }
    // Too few letters say nothing about the script; an unchanged line is "untranslated".
    if (!unchanged && m_to.scriptCount > 0 && t.letters >= 4 && t.lettersInScript * 2 < t.letters)
        flags |= Check::Script;
    if (edgesDiffer(source, s, translation, t, m_from, m_to))
        flags |= Check::Edges;
    if (m_glossary && glossaryMissed(*m_glossary, *m_targets, source, translation))
        flags |= Check::Glossary;
    return flags;
}

Flags check(QStringView source, QStringView translation, QStringView fromCode, QStringView toCode) {
    return Checker(fromCode, toCode).check(source, translation);
}

} // namespace Quality
