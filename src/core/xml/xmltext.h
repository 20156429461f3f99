#pragma once

#include <QString>
#include <QStringView>
#include <QXmlStreamWriter>

/// Text written into XML, the one way for every file the program writes (translated documents,
/// TMX, XLIFF, TBX): what XML 1.0 cannot hold never reaches a file, whatever an engine
/// answered or a file held.
namespace Xml {

/// Whether XML 1.0 can hold a character (a code point; a surrogate alone cannot be held).
constexpr bool isAllowed(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

/// The text with every character XML 1.0 cannot hold (C0 controls other than tab, line feed
/// and carriage return, U+FFFE, U+FFFF, halves of surrogate pairs) replaced by U+FFFD, so that
/// a reader sees where something was.
QString valid(QStringView text);
/// Whether valid() would change the text.
bool isValid(QStringView text);

/// Appends the text as character data: valid(), with "&", "<" and ">" as entities.
void appendEscaped(QString &out, QStringView text);
/// Appends the text as an attribute value in double quotes: valid(), with "&", "<", ">" and
/// '"' as entities and tab, line feed and carriage return as character references, which a
/// reader would otherwise turn into spaces.
void appendEscapedAttribute(QString &out, QStringView text);

/// The language an exchange file names for an empty code (a run from "Auto Detect").
inline QString undeterminedLanguage() {
    return QStringLiteral("und");
}

/// Writes a line as element text so that a reader gets it back as it was: a carriage return
/// goes out as a character reference, since a reader turns a raw one into a line feed. What
/// XML 1.0 cannot hold at all becomes U+FFFD (valid()).
inline void writeLineText(QXmlStreamWriter &xml, const QString &text) {
    const QString clean = valid(text);
    qsizetype start = 0;
    for (qsizetype cr = clean.indexOf(u'\r'); cr >= 0; cr = clean.indexOf(u'\r', start)) {
        xml.writeCharacters(clean.sliced(start, cr - start));
        xml.writeEntityReference(QStringLiteral("#13"));
        start = cr + 1;
    }
    xml.writeCharacters(clean.sliced(start));
}

} // namespace Xml
