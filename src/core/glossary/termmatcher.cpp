#include "glossary/termmatcher.h"

#include <QChar>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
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

bool isWordUnit(char16_t c) {
    if (QChar::isSurrogate(c))
        return true; // letters beyond the first plane
    const QChar ch(c);
    return ch.isLetterOrNumber() || ch.isMark() || c == u'_';
}

// Scripts written without spaces between words: a term in them has no word edges to look at.
bool isSpaceless(char16_t c) {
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

bool needsEdge(char16_t c) {
    return isWordUnit(c) && !isSpaceless(c);
}

} // namespace

TermMatcher::TermMatcher(const TermList &terms)
    : m_entries(terms.entries()) {
    const auto &fold = foldTable();
    // The trie as built: each node's edges unsorted, then compacted below.
    std::vector<std::vector<std::pair<char16_t, int>>> edges(1);
    std::vector<std::vector<int>> ends(1);
    std::vector<int> depth{0};
    std::vector<int> rootNext(0x10000, 0);
    for (int i = 0; i < m_entries.size(); ++i) {
        int node = 0;
        for (const QChar qc : m_entries.at(i).source) {
            const char16_t c = fold[qc.unicode()];
            int next = -1;
            if (node == 0) {
                next = rootNext[c] > 0 ? rootNext[c] : -1;
            } else {
                for (const auto &[ch, target] : edges[node])
                    if (ch == c) {
                        next = target;
                        break;
                    }
            }
            if (next < 0) {
                next = int(edges.size());
                edges.emplace_back();
                ends.emplace_back();
                depth.push_back(depth[node] + 1);
                edges[node].emplace_back(c, next);
                if (node == 0)
                    rootNext[c] = next;
            }
            node = next;
        }
        ends[node].push_back(i);
    }

    const int nodes = int(edges.size());
    m_edgeStart.assign(nodes + 1, 0);
    m_termStart.assign(nodes + 1, 0);
    for (int n = 0; n < nodes; ++n) {
        std::sort(edges[n].begin(), edges[n].end());
        m_edgeStart[n + 1] = m_edgeStart[n] + int(edges[n].size());
        m_termStart[n + 1] = m_termStart[n] + int(ends[n].size());
        for (const auto &[ch, target] : edges[n]) {
            m_edgeChars.push_back(ch);
            m_edgeTargets.push_back(target);
        }
        m_terms.insert(m_terms.end(), ends[n].begin(), ends[n].end());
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

bool TermMatcher::acceptable(QStringView text, qsizetype start, qsizetype length, int entry) const {
    const Entry &e = m_entries.at(entry);
    const QStringView found = text.sliced(start, length);
    if (!e.ignoreCase && found != QStringView(e.source))
        return false;
    if (start > 0 && needsEdge(found.front().unicode()) && isWordUnit(text[start - 1].unicode()))
        return false;
    const qsizetype end = start + length;
    if (end < text.size() && needsEdge(found.back().unicode()) && isWordUnit(text[end].unicode()))
        return false;
    return true;
}

QList<Match> TermMatcher::matches(QStringView text) const {
    QList<Match> result;
    if (m_entries.isEmpty())
        return result;
    const auto &fold = foldTable();
    QVarLengthArray<Candidate, 8> candidates;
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
        for (; out > 0; out = m_outputLink[out]) {
            const qsizetype length = m_depth[out];
            const qsizetype start = i + 1 - length;
            for (int t = m_termStart[out]; t < m_termStart[out + 1]; ++t) {
                if (acceptable(text, start, length, m_terms[t])) {
                    candidates.append({start, length, m_terms[t]});
                    break; // one entry per place is enough
                }
            }
        }
    }
    if (candidates.isEmpty())
        return result;
    // Longest first, then leftmost; a match overlapping one taken already is dropped.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        return a.length != b.length ? a.length > b.length : a.start < b.start;
    });
    for (const Candidate &c : candidates) {
        const bool overlaps = std::any_of(result.cbegin(), result.cend(), [&](const Match &m) {
            return c.start < m.start + m.length && m.start < c.start + c.length;
        });
        if (!overlaps)
            result.append({c.start, c.length, c.entry});
    }
    std::sort(result.begin(), result.end(),
              [](const Match &a, const Match &b) { return a.start < b.start; });
    return result;
}

} // namespace Glossary
