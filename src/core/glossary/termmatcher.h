#pragma once

#include "glossary/entry.h"
#include "glossary/termlist.h"

#include <QList>
#include <QStringView>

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
class TermMatcher {
public:
    TermMatcher() = default;
    explicit TermMatcher(const TermList &terms);

    /// The matches in @p text, ordered by position, none overlapping another.
    QList<Match> matches(QStringView text) const;
    /// Whether @p text holds any term.
    bool matchesAny(QStringView text) const { return !matches(text).isEmpty(); }

    const QList<Entry> &entries() const { return m_entries; }
    const Entry &entry(int i) const { return m_entries.at(i); }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    struct Candidate {
        qsizetype start;
        qsizetype length;
        int entry;
    };

    int child(int node, char16_t c) const;
    bool acceptable(QStringView text, qsizetype start, qsizetype length, int entry) const;

    QList<Entry> m_entries;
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
    std::vector<int> m_termStart; // node n ends the entries m_terms[m_termStart[n] .. [n + 1])
    std::vector<int> m_terms;
};

} // namespace Glossary
