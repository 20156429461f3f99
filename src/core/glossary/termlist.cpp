#include "glossary/termlist.h"

namespace Glossary {

int TermList::indexOfSame(const Entry &entry) const {
    const auto it = m_byFolded.constFind(entry.source.toCaseFolded());
    if (it == m_byFolded.constEnd())
        return -1;
    for (int i : *it) {
        const Entry &e = m_entries.at(i);
        if (e.ignoreCase || entry.ignoreCase || e.source == entry.source)
            return i;
    }
    return -1;
}

TermList::Added TermList::add(Entry entry, int *replaced) {
    entry.source = entry.source.trimmed();
    entry.target = entry.target.trimmed();
    if (replaced)
        *replaced = -1;
    if (entry.source.isEmpty())
        return Added::Refused;
    if (entry.target.isEmpty())
        entry.target = entry.source;
    const int same = indexOfSame(entry);
    if (replaced)
        *replaced = same;
    if (same >= 0) {
        m_entries[same] = std::move(entry);
        return Added::Replaced;
    }
    m_byFolded[entry.source.toCaseFolded()].append(int(m_entries.size()));
    m_entries.append(std::move(entry));
    return Added::New;
}

} // namespace Glossary
