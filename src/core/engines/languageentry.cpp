/*
 * Reads and searches language entries of the form "Name [code]". It splits out the code and the
 * name, finds an entry by name prefix, exact text or code with ASCII-only case folding, and ranks
 * entries by edit distance to suggest names close to one given.
 */
#include "engines/languageentry.h"

#include "batch/textlines.h"

#include <algorithm>

namespace Engines {

QString languageCodeOf(QStringView entry) {
    const qsizetype open = entry.indexOf(u'[');
    if (open < 0)
        return {};
    // The close bracket is searched only after the first open one, so "a]b [c]" gives "c".
    const QStringView rest = entry.sliced(open + 1);
    const qsizetype close = rest.indexOf(u']');
    if (close < 0)
        return {};
    return rest.first(close).toString();
}

QString languageNameOf(QStringView entry) {
    const qsizetype open = entry.indexOf(u'[');
    if (open < 0)
        return {};
    return Batch::trimmed(entry.first(open));
}

QString asciiLower(QStringView text) {
    QString out = text.toString();
    for (QChar &c : out) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return out;
}

int findEntryByLanguageName(const QStringList &entries, QStringView name) {
    // Appending " [" makes only a whole name match: "eng" does not find "English [en]", because
    // "english [en]" does not start with "eng [".
    const QString prefix = asciiLower(Batch::trimmed(name)) + u" [";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (asciiLower(entries.at(i)).startsWith(prefix))
            return int(i);
    }
    return -1;
}

int findExactEntry(const QStringList &entries, const QString &text) {
    return int(entries.indexOf(text));
}

int findEntryByCode(const QStringList &entries, QStringView code) {
    const QString wanted = asciiLower(Batch::trimmed(code));
    if (wanted.isEmpty())
        return -1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (asciiLower(languageCodeOf(entries.at(i))) == wanted)
            return int(i);
    }
    return -1;
}

namespace {
// Levenshtein distance with two rows. previous holds the costs for the first i-1 characters of a,
// current is the row being filled, and the two swap after each row; "kitten" against "sitting"
// gives 3.
int editDistance(QStringView a, QStringView b) {
    QList<int> previous(b.size() + 1);
    QList<int> current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}
} // namespace

QStringList closestEntries(const QStringList &entries, QStringView name, int count) {
    const QString wanted = asciiLower(Batch::trimmed(name));
    QList<std::pair<int, qsizetype>> ranked;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString language = asciiLower(languageNameOf(entries.at(i)));
        // A name that starts the same way is as close as it gets after an exact match.
        const int distance = language.startsWith(wanted) && !wanted.isEmpty()
                                 ? 1
                                 : editDistance(wanted, language) + 1;
        ranked.append({distance, i});
    }
    // A stable sort keeps entries with equal scores in list order, so the earlier entry comes
    // first.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList closest;
    for (qsizetype k = 0; k < ranked.size() && closest.size() < count; ++k)
        closest.append(entries.at(ranked.at(k).second));
    return closest;
}

} // namespace Engines
