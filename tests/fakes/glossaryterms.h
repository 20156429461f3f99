#pragma once

#include "glossary/termlist.h"

#include <QStringList>

/// A term list written the short way: "source=target", "source" or "source=" (kept as it
/// is); a trailing "/i" ignores letter case.
inline Glossary::TermList glossaryTerms(const QStringList &entries) {
    Glossary::TermList terms;
    for (QString text : entries) {
        Glossary::Entry e;
        if (text.endsWith(QLatin1StringView("/i"))) {
            e.ignoreCase = true;
            text.chop(2);
        }
        e.source = text.section(u'=', 0, 0);
        e.target = text.section(u'=', 1);
        terms.add(e);
    }
    return terms;
}
