#pragma once

#include "glossary/entry.h"

#include <QHash>
#include <QList>
#include <QString>

namespace Glossary {

/// The entries of one glossary, one per source term. Terms are kept without the white space
/// around them; a blank source term is refused. Two source terms are the same when they are
/// equal, or equal but for letter case and one of them ignores case. An entry for a term
/// already present takes the place of the first entry of that term, and every other entry
/// of that term goes (the later one wins): an entry that ignores case can stand for several
/// entries that each kept their own letter case.
///
/// Adding costs the same however many entries share a term in other letter cases. A list is
/// read from one thread at a time: the first read after an add puts the entries in order.
class TermList {
public:
    enum class Added { New, Replaced, Refused };
    /// An entry that another replaced: where it came from and its source term.
    struct Replaced {
        int from = -1;
        QString source;
    };

    /// Adds @p entry; an empty target makes it a do-not-translate term. @p from says where it
    /// came from (a line, a row); @p replaced gets the entries it replaced, in their order in
    /// the list.
    Added add(Entry entry, int from = -1, QList<Replaced> *replaced = nullptr);
    void clear();

    const QList<Entry> &entries() const;
    const Entry &at(int i) const { return entries().at(i); }
    int size() const { return int(m_entries.size()) - m_gone; }
    bool isEmpty() const { return size() == 0; }

private:
    // The places of one term's entries in every letter case, in order; when one of them
    // ignores case it is the only one.
    struct Group {
        QList<int> places;
        bool ignoresCase = false;
    };
    void compact() const;

    // Entries that went stay as an empty source until the next read.
    mutable QList<Entry> m_entries;
    mutable QList<int> m_from;
    mutable int m_gone = 0;
    mutable QHash<QString, Group> m_groups; // by case-folded source term
    mutable QHash<QString, int> m_exact;    // places by source term
};

} // namespace Glossary
