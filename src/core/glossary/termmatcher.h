#pragma once

#include "glossary/entry.h"
#include "glossary/termlist.h"

#include <QList>
#include <QStringView>

#include <utility>
#include <vector>

namespace Glossary {

/// Where a glossary term was found in a line.
struct Match {
    qsizetype start = 0;
    qsizetype length = 0;
    int entry = 0; ///< the entry's place in the matcher's list
};

/// Finds the terms of a glossary in lines: one automaton over every term (Aho-Corasick on
/// case-folded text), so a line is read once however many terms there are.
///
/// A term matches as a whole word: the characters around it are no letters, digits or marks
/// where the term itself begins or ends with one (punctuation next to a term does not stop
/// it; "invoices" does not hold "invoice"). Terms in scripts written without spaces (Han,
/// kana, Thai...) match anywhere. A term matches in its own letter case unless its entry
/// ignores case. Overlapping matches go to the longest term, then to the one further left.
/// A character beyond U+FFFF (a surrogate pair) is one character to these rules.
///
/// Work grows with the length of the text and the number of matches, never with their
/// product, nor with how many entries share a term in other letter cases.
class TermMatcher {
public:
    /// Where a term may match: as a whole word, or anywhere (inside a longer word too).
    enum class Words { Whole, Anywhere };

    TermMatcher() = default;
    explicit TermMatcher(const TermList &terms);
    /// A matcher of @p entries as they are (no merging of equal terms).
    TermMatcher(QList<Entry> entries, Words words);

    /// The matches in @p text, ordered by position, none overlapping another.
    QList<Match> matches(QStringView text) const;
    /// Whether @p text holds any term.
    bool matchesAny(QStringView text) const { return !matches(text).isEmpty(); }
    /// Whether each of @p entries (places in the list) occurs somewhere in @p text, overlapping
    /// or not.
    bool occursAll(QStringView text, const QList<int> &entries) const;

    const QList<Entry> &entries() const { return m_entries; }
    const Entry &entry(int i) const { return m_entries.at(i); }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    struct Candidate {
        qsizetype start;
        qsizetype length;
        int entry;
    };

    void build();
    int child(int node, char16_t c) const;
    bool edgesAllow(QStringView text, qsizetype start, qsizetype length) const;
    /// The slots in m_terms of the entries of @p node that match @p found: [first, last).
    std::pair<int, int> entriesFor(int node, QStringView found) const;
    /// Calls @p visit(node, end) for every place a term's path ends in @p text.
    template <typename Visit> void walk(QStringView text, Visit visit) const;

    QList<Entry> m_entries;
    Words m_words = Words::Whole;
    // The trie, compacted: node n's edges are m_edgeChars/m_edgeTargets[m_edgeStart[n] ..
    // m_edgeStart[n + 1]), sorted by character. The root's edges are also in m_rootNext, one
    // slot per UTF-16 unit, since most characters of a line leave it at once.
    std::vector<int> m_edgeStart;
    std::vector<char16_t> m_edgeChars;
    std::vector<int> m_edgeTargets;
    std::vector<int> m_rootNext;
    std::vector<int> m_fail;
    std::vector<int> m_outputLink; // nearest node down the fail chain that ends terms, or -1
    std::vector<int> m_depth;
    // Node n ends the entries m_terms[m_termStart[n] .. m_termStart[n + 1]): first those that
    // ignore case (up to m_exactStart[n]), then the others sorted by their own letters.
    std::vector<int> m_termStart;
    std::vector<int> m_exactStart;
    std::vector<int> m_terms;
};

} // namespace Glossary
