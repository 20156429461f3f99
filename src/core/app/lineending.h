#pragma once

#include <QString>

namespace App {

/// The line break written after each result line: Options > "Line Endings".
enum class LineEnding { CrLf, Lf, Cr };

/// The stored text of a choice (`LineEndings`): "1310", "10", "13".
inline QString lineEndingSetting(LineEnding ending) {
    switch (ending) {
    case LineEnding::Lf:
        return QStringLiteral("10");
    case LineEnding::Cr:
        return QStringLiteral("13");
    case LineEnding::CrLf:
        break;
    }
    return QStringLiteral("1310");
}

/// The choice a stored text names; anything but "10" and "13" is CR LF.
inline LineEnding lineEndingFromSetting(const QString &stored) {
    if (stored == u"10")
        return LineEnding::Lf;
    if (stored == u"13")
        return LineEnding::Cr;
    return LineEnding::CrLf;
}

/// The characters of the break: "\r\n", "\n", "\r".
inline QString lineBreakText(LineEnding ending) {
    switch (ending) {
    case LineEnding::Lf:
        return QStringLiteral("\n");
    case LineEnding::Cr:
        return QStringLiteral("\r");
    case LineEnding::CrLf:
        break;
    }
    return QStringLiteral("\r\n");
}

} // namespace App
