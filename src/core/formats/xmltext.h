#pragma once

#include <QString>
#include <QStringView>

/// Text written into XML, the one way for every file the program writes (translated documents,
/// TMX, XLIFF, TBX): what XML 1.0 cannot hold never reaches a file, whatever an engine
/// answered or a file held.
namespace Formats::XmlText {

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

} // namespace Formats::XmlText
