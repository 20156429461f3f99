/*
 * Recognises a byte-order mark, decodes by it or as UTF-8, and in decodeTextFile falls back to the
 * legacy code page. Strictness decides whether invalid bytes yield nothing or replacement
 * characters.
 */
#include "formats/text/textdecoding.h"

#include "platform/legacycodec.h"

#include <QStringDecoder>

namespace Formats {

ByteOrderMark detectByteOrderMark(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return ByteOrderMark::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        return ByteOrderMark::Utf16LittleEndian;
    if (bytes.startsWith("\xFE\xFF"))
        return ByteOrderMark::Utf16BigEndian;
    return ByteOrderMark::None;
}

bool looksLikeText(QByteArrayView head) {
    // A mark makes the head count as text even with NUL bytes, which UTF-16 text of Latin letters
    // holds.
    return detectByteOrderMark(head) != ByteOrderMark::None || !head.contains('\0');
}

std::optional<QString> decodeUnicodeText(QByteArrayView bytes, bool strictWithMark) {
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    bool strict = strictWithMark;
    switch (detectByteOrderMark(bytes)) {
    case ByteOrderMark::None:
        // Unmarked bytes are always checked strictly, so that invalid UTF-8 can fall back to
        // another decoding.
        strict = true;
        break;
    case ByteOrderMark::Utf8:
        bytes = bytes.sliced(3);
        break;
    case ByteOrderMark::Utf16LittleEndian:
        bytes = bytes.sliced(2);
        encoding = QStringConverter::Utf16LE;
        break;
    case ByteOrderMark::Utf16BigEndian:
        bytes = bytes.sliced(2);
        encoding = QStringConverter::Utf16BE;
        break;
    }
    // Stateless: a sequence cut off at the end of the file counts as invalid. A second mark
    // after the first one is text.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless |
                                         QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    // When not strict, invalid sequences still decode, as replacement characters.
    if (strict && decoder.hasError())
        return std::nullopt;
    return text;
}

QString decodeTextFile(QByteArrayView bytes, const Platform::LegacyCodec &legacy) {
    // Marked text is decoded leniently and always returned here, so only unmarked bytes that are
    // not valid UTF-8 reach the legacy codec.
    if (std::optional<QString> text = decodeUnicodeText(bytes, false))
        return *std::move(text);
    return legacy.decode(bytes);
}

} // namespace Formats
