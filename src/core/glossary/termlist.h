#pragma once

#include "glossary/entry.h"

#include <QHash>
#include <QList>
#include <QString>

namespace Glossary {

/// The entries of one glossary, one per source term. Terms are kept without the white space
/// around them; a blank source term is refused. An entry for a source term already present
/// replaces the earlier one in its place (the later one wins).
class TermList {
public:
    enum class Added { New, Replaced, Refused };

    /// Adds @p entry; an empty target makes it a do-not-translate term. @p replaced gets the
    /// place of the entry it replaced.
    Added add(Entry entry, int *replaced = nullptr);
    void clear() {
        m_entries.clear();
        m_byFolded.clear();
    }

    const QList<Entry> &entries() const { return m_entries; }
    const Entry &at(int i) const { return m_entries.at(i); }
    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    /// The place of the entry @p entry would replace, or -1. Two source terms are the same
    /// when they are equal, or equal but for letter case and one of them ignores case.
    int indexOfSame(const Entry &entry) const;

private:
    QList<Entry> m_entries;
    QHash<QString, QList<int>> m_byFolded; // places by case-folded source term
};

} // namespace Glossary
