#include "glossary/termmatcher.h"

#include <QChar>
#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <memory>

namespace Glossary {

namespace {

// Simple case folding keeps one UTF-16 unit for one, so positions in the folded text are
// positions in the line. Surrogates stay as they are.
const std::array<char16_t, 0x10000> &foldTable() {
    static const std::unique_ptr<std::array<char16_t, 0x10000>> table = [] {
        auto t = std::make_unique<std::array<char16_t, 0x10000>>();
        for (char32_t c = 0; c < 0x10000; ++c) {
            const char32_t folded = QChar::isSurrogate(c) ? c : QChar::toCaseFolded(c);
            (*t)[c] = folded < 0x10000 ? char16_t(folded) : char16_t(c);
        }
        return t;
    }();
    return *table;
}

// The character ending at @p end and the one starting at @p at, a surrogate pair read as one;
// a lone surrogate stays what it is (no letter).
char32_t characterBefore(QStringView text, qsizetype end) {
    const char16_t low = text[end - 1].unicode();
    if (QChar::isLowSurrogate(low) && end >= 2 && QChar::isHighSurrogate(text[end - 2].unicode()))
        return QChar::surrogateToUcs4(text[end - 2].unicode(), low);
    return low;
}

char32_t characterAt(QStringView text, qsizetype at) {
    const char16_t high = text[at].unicode();
    if (QChar::isHighSurrogate(high) && at + 1 < text.size() &&
        QChar::isLowSurrogate(text[at + 1].unicode()))
        return QChar::surrogateToUcs4(high, text[at + 1].unicode());
    return high;
}

bool isWordCharacter(char32_t c) {
    return QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == u'_';
}

// Scripts written without spaces between words: a term in them has no word edges to look at.
bool isSpaceless(char32_t c) {
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
    case QChar::Script_Tibetan:
        return true;
    default:
        return false;
    }
}

bool needsEdge(char32_t c) {
    return isWordCharacter(c) && !isSpaceless(c);
}

} // namespace

TermMatcher::TermMatcher(const TermList &terms)
    : m_entries(terms.entries()) {
    build();
}

TermMatcher::TermMatcher(QList<Entry> entries, Words words)
    : m_entries(std::move(entries))
    , m_words(words) {
    build();
}

void TermMatcher::build() {
    const auto &fold = foldTable();
    // The trie as built: each node's edges unsorted, then compacted below. Edges are found
    // by a hash while building, as a node may have thousands.
    std::vector<std::vector<std::pair<char16_t, int>>> edges(1);
    std::vector<std::vector<int>> ends(1);
    std::vector<int> depth{0};
    std::vector<int> rootNext(0x10000, 0);
    QHash<quint64, int> edgeOf; // (node << 16 | character) -> node
    for (int i = 0; i < m_entries.size(); ++i) {
        int node = 0;
        for (const QChar qc : m_entries.at(i).source) {
            const char16_t c = fold[qc.unicode()];
            const quint64 key = quint64(node) << 16 | c;
            int next = -1;
            if (node == 0)
                next = rootNext[c] > 0 ? rootNext[c] : -1;
            else
                next = edgeOf.value(key, -1);
            if (next < 0) {
                next = int(edges.size());
                edges.emplace_back();
                ends.emplace_back();
                depth.push_back(depth[node] + 1);
                edges[node].emplace_back(c, next);
                if (node == 0)
                    rootNext[c] = next;
                else
                    edgeOf.insert(key, next);
            }
            node = next;
        }
        ends[node].push_back(i);
    }

    const int nodes = int(edges.size());
    m_edgeStart.assign(nodes + 1, 0);
    m_termStart.assign(nodes + 1, 0);
    m_exactStart.assign(nodes, 0);
    for (int n = 0; n < nodes; ++n) {
        std::sort(edges[n].begin(), edges[n].end());
        m_edgeStart[n + 1] = m_edgeStart[n] + int(edges[n].size());
        m_termStart[n + 1] = m_termStart[n] + int(ends[n].size());
        for (const auto &[ch, target] : edges[n]) {
            m_edgeChars.push_back(ch);
            m_edgeTargets.push_back(target);
        }
        // Entries that ignore case first, in the list's order; the others by their letters, so
        // that the one written as found is looked up rather than searched for.
        std::vector<int> &here = ends[n];
        const auto exact = std::stable_partition(
            here.begin(), here.end(), [this](int e) { return m_entries.at(e).ignoreCase; });
        std::stable_sort(exact, here.end(), [this](int a, int b) {
            return QStringView(m_entries.at(a).source).compare(m_entries.at(b).source) < 0;
        });
        m_exactStart[n] = m_termStart[n] + int(exact - here.begin());
        m_terms.insert(m_terms.end(), here.begin(), here.end());
    }
    m_rootNext = std::move(rootNext);
    m_depth = std::move(depth);

    // Failure links breadth first: a node's link is the longest proper suffix of its path
    // that is also a path from the root.
    m_fail.assign(nodes, 0);
    m_outputLink.assign(nodes, -1);
    std::vector<int> queue;
    queue.reserve(nodes);
    for (int e = m_edgeStart[0]; e < m_edgeStart[1]; ++e)
        queue.push_back(m_edgeTargets[e]);
    for (size_t q = 0; q < queue.size(); ++q) {
        const int u = queue[q];
        for (int e = m_edgeStart[u]; e < m_edgeStart[u + 1]; ++e) {
            const char16_t c = m_edgeChars[e];
            const int v = m_edgeTargets[e];
            int f = m_fail[u];
            int link = -1;
            for (;;) {
                link = f == 0 ? (m_rootNext[c] > 0 ? m_rootNext[c] : 0) : child(f, c);
                if (link >= 0 || f == 0)
                    break;
                f = m_fail[f];
            }
            m_fail[v] = link > 0 ? link : 0;
            const int fv = m_fail[v];
            m_outputLink[v] = m_termStart[fv + 1] > m_termStart[fv] ? fv : m_outputLink[fv];
            queue.push_back(v);
        }
    }
}

int TermMatcher::child(int node, char16_t c) const {
    const auto first = m_edgeChars.begin() + m_edgeStart[node];
    const auto last = m_edgeChars.begin() + m_edgeStart[node + 1];
    const auto it = std::lower_bound(first, last, c);
    if (it == last || *it != c)
        return -1;
    return m_edgeTargets[size_t(it - m_edgeChars.begin())];
}

bool TermMatcher::edgesAllow(QStringView text, qsizetype start, qsizetype length) const {
    if (m_words == Words::Anywhere)
        return true;
    if (start > 0 && needsEdge(characterAt(text, start)) &&
        isWordCharacter(characterBefore(text, start)))
        return false;
    const qsizetype end = start + length;
    if (end < text.size() && needsEdge(characterBefore(text, end)) &&
        isWordCharacter(characterAt(text, end)))
        return false;
    return true;
}

std::pair<int, int> TermMatcher::entriesFor(int node, QStringView found) const {
    const auto less = [this](int e, QStringView text) {
        return QStringView(m_entries.at(e).source).compare(text) < 0;
    };
    const auto first = m_terms.begin() + m_exactStart[node];
    const auto last = m_terms.begin() + m_termStart[node + 1];
    const auto from = std::lower_bound(first, last, found, less);
    auto to = from;
    while (to != last && QStringView(m_entries.at(*to).source) == found)
        ++to;
    if (to != from)
        return {int(from - m_terms.begin()), int(to - m_terms.begin())};
    // Otherwise those that ignore case.
    return {m_termStart[node], m_exactStart[node]};
}

template <typename Visit> void TermMatcher::walk(QStringView text, Visit visit) const {
    const auto &fold = foldTable();
    int state = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = fold[text[i].unicode()];
        for (;;) {
            if (state == 0) {
                state = m_rootNext[c];
                break;
            }
            const int next = child(state, c);
            if (next >= 0) {
                state = next;
                break;
            }
            state = m_fail[state];
        }
        int out = m_termStart[state + 1] > m_termStart[state] ? state : m_outputLink[state];
        for (; out > 0; out = m_outputLink[out])
            visit(out, i + 1);
    }
}

QList<Match> TermMatcher::matches(QStringView text) const {
    QList<Match> result;
    if (m_entries.isEmpty())
        return result;
    QVarLengthArray<Candidate, 8> candidates;
    walk(text, [&](int node, qsizetype end) {
        const qsizetype length = m_depth[node];
        const qsizetype start = end - length;
        if (!edgesAllow(text, start, length))
            return;
        // One entry per place is enough.
        const auto [first, last] = entriesFor(node, text.sliced(start, length));
        if (first < last)
            candidates.append({start, length, m_terms[size_t(first)]});
    });
    if (candidates.isEmpty())
        return result;
    // Longest first, then leftmost; a match overlapping one taken already is dropped.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        return a.length != b.length ? a.length > b.length : a.start < b.start;
    });
    std::map<qsizetype, Candidate> taken; // by start
    for (const Candidate &c : candidates) {
        const auto after = taken.lower_bound(c.start);
        if (after != taken.end() && after->first < c.start + c.length)
            continue;
        if (after != taken.begin()) {
            const Candidate &before = std::prev(after)->second;
            if (before.start + before.length > c.start)
                continue;
        }
        taken.emplace_hint(after, c.start, c);
    }
    result.reserve(qsizetype(taken.size()));
    for (const auto &[start, c] : taken)
        result.append({c.start, c.length, c.entry});
    return result;
}

bool TermMatcher::occursAll(QStringView text, const QList<int> &entries) const {
    if (entries.isEmpty())
        return true;
    QSet<int> wanted(entries.cbegin(), entries.cend());
    // Slots whose entries were found already, so a term found many times costs little.
    QSet<int> done;
    walk(text, [&](int node, qsizetype end) {
        if (wanted.isEmpty())
            return;
        const qsizetype length = m_depth[node];
        const qsizetype start = end - length;
        if (!edgesAllow(text, start, length))
            return;
        const auto [first, last] = entriesFor(node, text.sliced(start, length));
        if (first == last || done.contains(first))
            return;
        done.insert(first);
        for (int t = first; t < last; ++t)
            wanted.remove(m_terms[size_t(t)]);
        // An entry that matches in its own letter case also matches where case is ignored.
        if (first >= m_exactStart[node] && !done.contains(m_termStart[node])) {
            done.insert(m_termStart[node]);
            for (int t = m_termStart[node]; t < m_exactStart[node]; ++t)
                wanted.remove(m_terms[size_t(t)]);
        }
    });
    return wanted.isEmpty();
}

} // namespace Glossary
