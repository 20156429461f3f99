/*
 * Works out how a text file's bytes are encoded, decodes them, and encodes text back the same way.
 * decode checks byte order marks, then a zero-byte test for UTF-16 without a mark. It falls back
 * from UTF-8 to a legacy code page only when neither was found. The TextEncoding that decode fills
 * in is what encode reads, so text is written back in the file's own encoding where its characters
 * allow.
 */
#include "formats/common/textencoding.h"

#include "platform/legacycodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

// Which half of the first bytes' pairs are zeros: UTF-16 without a mark has a zero in every
// other byte of Latin text.
std::optional<TextEncoding::Kind> markLessUtf16(QByteArrayView bytes) {
    // Looks at most at 4096 bytes, rounded down to an even count; under 4 bytes there are too few
    // pairs to judge.
    const qsizetype sample = std::min<qsizetype>(bytes.size(), 4096) & ~qsizetype(1);
    if (sample < 4)
        return std::nullopt;
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < sample; i += 2) {
        evenZeros += bytes[i] == 0;
        oddZeros += bytes[i + 1] == 0;
    }
    const qsizetype pairs = sample / 2;
    // Little-endian needs at least 40% of odd bytes to be zero and under 10% of even ones: 100
    // pairs with 95 odd zeros and no even zeros give little-endian. Big-endian is the mirror case;
    // anything else gives nullopt, and the bytes are read as UTF-8.
    if (oddZeros * 10 >= pairs * 4 && evenZeros * 10 < pairs)
        return TextEncoding::Kind::Utf16LittleEndian;
    if (evenZeros * 10 >= pairs * 4 && oddZeros * 10 < pairs)
        return TextEncoding::Kind::Utf16BigEndian;
    return std::nullopt;
}

} // namespace

std::optional<QString> TextEncoding::decode(QByteArrayView bytes, TextEncoding *encoding,
                                            int legacyCodePage, QString *reason) {
    TextEncoding found;
    QStringConverter::Encoding converter = QStringConverter::Utf8;
    // Each mark found is cut off before decoding. The UTF-32 little-endian mark begins with the
    // UTF-16 little-endian one, so the four-byte marks have to be tested before the two-byte ones.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        found.byteOrderMark = true;
        bytes = bytes.sliced(3);
    } else if (bytes.startsWith(QByteArrayView("\xFF\xFE\0\0", 4))) {
        found = {Kind::Utf32LittleEndian, true};
        converter = QStringConverter::Utf32LE;
        bytes = bytes.sliced(4);
    } else if (bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4))) {
        found = {Kind::Utf32BigEndian, true};
        converter = QStringConverter::Utf32BE;
        bytes = bytes.sliced(4);
    } else if (bytes.startsWith("\xFF\xFE")) {
        found = {Kind::Utf16LittleEndian, true};
        converter = QStringConverter::Utf16LE;
        bytes = bytes.sliced(2);
    } else if (bytes.startsWith("\xFE\xFF")) {
        found = {Kind::Utf16BigEndian, true};
        converter = QStringConverter::Utf16BE;
        bytes = bytes.sliced(2);
    } else if (const auto utf16 = markLessUtf16(bytes)) {
        found = {*utf16, false};
        converter = *utf16 == Kind::Utf16LittleEndian ? QStringConverter::Utf16LE
                                                      : QStringConverter::Utf16BE;
    }
    // Stateless decoding of the whole view; an invalid sequence sets hasError.
    QStringDecoder decoder(converter, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        // Only UTF-8 found without a mark, with a non-zero code page, falls back to the legacy
        // code page. Text with a mark, or read as UTF-16 or UTF-32, that fails is refused with a
        // reason; encoding and reason must both be non-null.
        if (found.kind != Kind::Utf8 || found.byteOrderMark || legacyCodePage == 0) {
            *reason = found.kind == Kind::Utf8 ? u"the text is not UTF-8"_s
                      : found.kind == Kind::Utf16LittleEndian || found.kind == Kind::Utf16BigEndian
                          ? u"the text is not valid UTF-16"_s
                          : u"the text is not valid UTF-32"_s;
            return std::nullopt;
        }
        found = {Kind::Legacy, false, legacyCodePage};
        // The bytes are read as the given code page, which decodes them without an error check
        // here.
        text = Platform::LegacyCodec(legacyCodePage).decode(bytes);
    }
    // Text has no zeros; a file with them is something else.
    if (text.contains(QChar(0))) {
        *reason = u"it holds binary data, not text"_s;
        return std::nullopt;
    }
    *encoding = found;
    return text;
}

// A mark is written only where decode found one, except for UTF-32, which decode detects only by
// its mark and so always gets one back.
QByteArray TextEncoding::encode(QStringView text, bool *changed) const {
    if (changed)
        *changed = false;
    QByteArray out;
    switch (kind) {
    case Kind::Utf8:
        if (byteOrderMark)
            out = "\xEF\xBB\xBF";
        out += text.toUtf8();
        return out;
    case Kind::Utf16LittleEndian:
    case Kind::Utf16BigEndian: {
        const bool little = kind == Kind::Utf16LittleEndian;
        if (byteOrderMark)
            out = little ? "\xFF\xFE" : "\xFE\xFF";
        QStringEncoder encoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        out += QByteArray(encoder.encode(text));
        return out;
    }
    case Kind::Utf32LittleEndian:
    case Kind::Utf32BigEndian: {
        const bool little = kind == Kind::Utf32LittleEndian;
        out = little ? QByteArray("\xFF\xFE\0\0", 4) : QByteArray("\0\0\xFE\xFF", 4);
        QStringEncoder encoder(little ? QStringConverter::Utf32LE : QStringConverter::Utf32BE);
        out += QByteArray(encoder.encode(text));
        return out;
    }
    case Kind::Legacy: {
        const Platform::LegacyCodec codec(codePage);
        out = codec.encode(text);
        // Decoding the encoded bytes and comparing shows whether every character survived the code
        // page; if one did not, the text is written as UTF-8 with a mark instead and *changed
        // tells the caller.
        if (codec.decode(out) == text)
            return out;
        if (changed)
            *changed = true;
        return "\xEF\xBB\xBF" + text.toUtf8();
    }
    }
    return out;
}

} // namespace Formats
