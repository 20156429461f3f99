#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace Formats {

/// How a text file's bytes were encoded, so that it is written back the same way: UTF-8 or
/// UTF-16 with or without a byte-order mark, UTF-32 with one, or the legacy code page.
struct TextEncoding {
    enum class Kind {
        Utf8,
        Utf16LittleEndian,
        Utf16BigEndian,
        Utf32LittleEndian,
        Utf32BigEndian,
        Legacy
    };
    Kind kind = Kind::Utf8;
    bool byteOrderMark = false;
    int codePage = 0; ///< for Legacy

    /// Decodes a file: by its byte-order mark (UTF-8, UTF-16, UTF-32); else UTF-16 when every other
    /// byte is zero (text written by a program that left the mark out); else UTF-8; else, when
    /// @p legacyCodePage is not 0, that code page. Nullopt, with *reason set, when none fits
    /// or the bytes hold zeros that text does not have.
    static std::optional<QString> decode(QByteArrayView bytes, TextEncoding *encoding,
                                         int legacyCodePage, QString *reason);

    /// The text in this encoding, the byte-order mark first when the file had one. A legacy
    /// code page that cannot hold every character gives UTF-8 with a mark instead, and says
    /// so in *changed.
    QByteArray encode(QStringView text, bool *changed = nullptr) const;
};

} // namespace Formats
