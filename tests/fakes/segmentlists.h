#pragma once

#include "markednotation.h"

#include <QStringList>

// Lists of segments as the tests of the in-place formats compare them.

/// The stand-in engine's answer: every segment comes back in brackets, so that what was
/// translated, and its blanks, show in the file written.
inline QStringList bracketed(const QStringList &segments) {
    QStringList out;
    out.reserve(segments.size());
    for (const QString &segment : segments)
        out.append(u'[' + segment + u']');
    return out;
}

/// Each segment in the notation tests read ({f1}bold{/f1}).
inline QStringList notations(const QStringList &segments) {
    QStringList out;
    out.reserve(segments.size());
    for (const QString &segment : segments)
        out.append(notation(segment));
    return out;
}
