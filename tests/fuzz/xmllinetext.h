#pragma once

#include <QString>

namespace Fuzz {

// A line as the memory's writers promise to give it back: the C0 controls XML cannot hold,
// and the non-characters U+FFFE and U+FFFF, become U+FFFD.
inline QString asWritten(const QString &line) {
    QString result = line;
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
            c = QChar(0xFFFD);
    }
    return result;
}

} // namespace Fuzz
