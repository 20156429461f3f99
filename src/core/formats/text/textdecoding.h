#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace Platform {
class LegacyCodec;
}

namespace Formats {

enum class ByteOrderMark { None, Utf8, Utf16LittleEndian, Utf16BigEndian };

/// The byte-order mark at the start of the bytes, if any.
ByteOrderMark detectByteOrderMark(QByteArrayView bytes);

/// Whether the first bytes of a file look like text: a byte-order mark, or no NUL byte (which
/// text in UTF-8 or a legacy code page never holds, and pictures, archives and programs do).
bool looksLikeText(QByteArrayView head);

/// Decodes text whose encoding a byte-order mark selects (the mark is skipped), else UTF-8.
/// Returns nothing when the bytes are not valid in the encoding: always for unmarked UTF-8,
/// for marked text only when strictWithMark is set.
std::optional<QString> decodeUnicodeText(QByteArrayView bytes, bool strictWithMark);

/// Decodes a text file's bytes: by its byte-order mark, else as UTF-8, and when that is not
/// valid UTF-8 in the legacy code page.
QString decodeTextFile(QByteArrayView bytes, const Platform::LegacyCodec &legacy);

} // namespace Formats
