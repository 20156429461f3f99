#include "engines/languageentry.h"

#include "batch/textlines.h"

namespace Engines {

QString languageCodeOf(QStringView entry) {
    const qsizetype open = entry.indexOf(u'[');
    if (open < 0)
        return {};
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

} // namespace Engines
