/*
 * Keeps the glossary's entries in the order they were added, with m_from running alongside, and
 * two indexes of places: m_groups by case-folded source term, m_exact by the exact term. add
 * replaces entries in place. Entries it drops beyond the first are blanked to an empty source and
 * counted in m_gone. The next call to entries() compacts them away and rebuilds both indexes,
 * because places shift.
 */
#include "glossary/termlist.h"

namespace Glossary {

// All five members go together, since both indexes hold places in m_entries.
void TermList::clear() {
    m_entries.clear();
    m_from.clear();
    m_gone = 0;
    m_groups.clear();
    m_exact.clear();
}

TermList::Added TermList::add(Entry entry, int from, QList<Replaced> *replaced) {
    // Trimming comes before the blank check, so a source of only spaces is refused. A target of
    // only spaces becomes the source.
    entry.source = entry.source.trimmed();
    entry.target = entry.target.trimmed();
    if (replaced)
        replaced->clear();
    if (entry.source.isEmpty())
        return Added::Refused;
    if (entry.target.isEmpty())
        entry.target = entry.source;
    // operator[] creates an empty group for a new term; the New branch below fills it.
    Group &group = m_groups[entry.source.toCaseFolded()];
    // The entries this one replaces: every entry of the term when either side ignores case,
    // else the one written the same way.
    QList<int> same;
    // Example: the list holds exact "Apple" and "apple". Adding "APPLE" that ignores case replaces
    // both. Adding "APPLE" exact misses m_exact and is new, a third place in the group.
    if (entry.ignoreCase || group.ignoresCase) {
        same = group.places;
    } else if (const auto it = m_exact.constFind(entry.source); it != m_exact.constEnd()) {
        same.append(*it);
    }
    if (same.isEmpty()) {
        const int place = int(m_entries.size());
        group.places.append(place);
        group.ignoresCase = entry.ignoreCase;
        m_exact.insert(entry.source, place);
        m_entries.append(std::move(entry));
        m_from.append(from);
        return Added::New;
    }
    for (int place : std::as_const(same)) {
        if (replaced)
            replaced->append({m_from.at(place), m_entries.at(place).source});
        // Every replaced term leaves m_exact, because the new source may differ from it in letter
        // case; the new one is inserted below.
        m_exact.remove(m_entries.at(place).source);
    }
    // The first place is reused and the others are blanked. An empty source can mark them because
    // add never stores one.
    for (qsizetype i = 1; i < same.size(); ++i) {
        m_entries[same.at(i)] = Entry();
        ++m_gone;
    }
    const int place = same.first();
    // In an exact replacement the group keeps its other letter cases. For example, with places
    // {0,2} and exact "apple" added again, the group stays {0,2}.
    if (entry.ignoreCase || group.ignoresCase)
        group.places = {place};
    group.ignoresCase = entry.ignoreCase;
    m_exact.insert(entry.source, place);
    m_entries[place] = std::move(entry);
    m_from[place] = from;
    return Added::Replaced;
}

// This method is const yet compacts, so places seen before an add may shift after it. size()
// subtracts m_gone, so it is right before compaction.
const QList<Entry> &TermList::entries() const {
    if (m_gone > 0)
        compact();
    return m_entries;
}

// Relative order is kept. For example, [A, blank, B] becomes [A, B], and B moves from place 2 to
// place 1.
void TermList::compact() const {
    QList<Entry> entries;
    QList<int> from;
    entries.reserve(m_entries.size() - m_gone);
    from.reserve(entries.capacity());
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).source.isEmpty())
            continue;
        entries.append(std::move(m_entries[i]));
        from.append(m_from.at(i));
    }
    m_entries = std::move(entries);
    m_from = std::move(from);
    m_gone = 0;
    m_groups.clear();
    m_exact.clear();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries.at(i);
        Group &group = m_groups[e.source.toCaseFolded()];
        group.places.append(int(i));
        // Setting this for every entry is right: a group with an entry that ignores case holds
        // only that entry.
        group.ignoresCase = e.ignoreCase;
        m_exact.insert(e.source, int(i));
    }
}

} // namespace Glossary
