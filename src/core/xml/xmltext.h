#pragma once

#include <QString>
#include <QXmlStreamWriter>

namespace Xml {

/// The language an exchange file names for an empty code (a run from "Auto Detect").
inline QString undeterminedLanguage() {
    return QStringLiteral("und");
}

/// Writes a line as element text so that a reader gets it back as it was: a carriage return
/// goes out as a character reference, since a reader turns a raw one into a line feed. The C0
/// controls XML 1.0 cannot hold at all become U+FFFD.
inline void writeLineText(QXmlStreamWriter &xml, const QString &text) {
    QString part;
    part.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r') {
            xml.writeCharacters(part);
            part.clear();
            xml.writeEntityReference(QStringLiteral("#13"));
        } else if (u < 0x20 && u != u'\t' && u != u'\n') {
            part += QChar(0xFFFD);
        } else if (u == 0xFFFE || u == 0xFFFF) {
            part += QChar(0xFFFD);
        } else {
            part += c;
        }
    }
    xml.writeCharacters(part);
}

} // namespace Xml
