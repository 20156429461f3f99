#include "batch/textlines.h"

namespace Batch {

QString trimmed(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmable(text[begin]))
        ++begin;
    while (end > begin && isTrimmable(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

bool isBlank(QStringView text) {
    for (QChar c : text) {
        if (!isTrimmable(c))
            return false;
    }
    return true;
}

QStringList splitLines(QStringView text) {
    QStringList lines;
    forEachLine(text, [&lines](QStringView line) { lines.append(line.toString()); });
    return lines;
}

} // namespace Batch
