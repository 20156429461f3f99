#pragma once

#include "formats/xmltext.h"

#include <QString>
#include <QXmlStreamWriter>

namespace Memory {

/// Writes a line as element text so that a reader gets it back as it was: a carriage return
/// goes out as a character reference, since a reader turns a raw one into a line feed. What
/// XML 1.0 cannot hold at all becomes U+FFFD (Formats::XmlText).
inline void writeLineText(QXmlStreamWriter &xml, const QString &text) {
    const QString valid = Formats::XmlText::valid(text);
    qsizetype start = 0;
    for (qsizetype cr = valid.indexOf(u'\r'); cr >= 0; cr = valid.indexOf(u'\r', start)) {
        xml.writeCharacters(valid.sliced(start, cr - start));
        xml.writeEntityReference(QStringLiteral("#13"));
        start = cr + 1;
    }
    xml.writeCharacters(valid.sliced(start));
}

} // namespace Memory
