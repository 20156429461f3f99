/*
 * Builds the words and rate label texts from spin-box values, the help site address and an
 * interface text lookup that returns its key.
 */
#include "windowtexts.h"

namespace Gui {

QString lookUpText(const QString &key) {
    return key;
}

QString helpHost() {
    return QStringLiteral("https://www.telvaro.com");
}

QString wordsLabelText(int tokens) {
    // Rounds three quarters of the tokens up: 10 tokens give (30 + 3) / 4 = 8 words. qint64 keeps
    // tokens * 3 within range.
    const qint64 words = (qint64(tokens) * 3 + 3) / 4;
    return QString::number(words) + QStringLiteral(" words");
}

QString rateLabelText(int delayMs) {
    // 0 is caught before the division; a delay of 250 ms gives 240 RPM.
    if (delayMs == 0)
        return QStringLiteral("No rate limit");
    return QString::number(60000 / delayMs) + QStringLiteral(" RPM");
}

} // namespace Gui
