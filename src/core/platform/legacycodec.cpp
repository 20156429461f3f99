#include "platform/legacycodec.h"

#include "platform/locale.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace Platform {

namespace {

// Code page 1252 at 0x80..0x9F, where it differs from ISO 8859-1; 0 marks the five bytes it
// leaves undefined. Used only when the converters lack code page support (Qt built without
// ICU).
constexpr char16_t windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString decodeWindows1252(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        char16_t c = byte;
        if (byte >= 0x80 && byte < 0xA0)
            c = windows1252High[byte - 0x80] ? windows1252High[byte - 0x80] : char16_t(0xFFFD);
        *out++ = QChar(c);
    }
    return text;
}

QByteArray encodeWindows1252(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        char out = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out = static_cast<char>(c);
        } else {
            for (int i = 0; i < 32; ++i) {
                if (windows1252High[i] == c) {
                    out = static_cast<char>(0x80 + i);
                    break;
                }
            }
        }
        bytes.append(out);
    }
    return bytes;
}

#ifdef Q_OS_WIN
bool isSystemCodePage(int codePage) {
    return codePage == int(GetACP());
}
#else
bool isSystemCodePage(int) {
    return false;
}
#endif

QStringDecoder makeDecoder(const LegacyCodec &codec) {
    if (isSystemCodePage(codec.codePage()))
        return QStringDecoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    return QStringDecoder(codec.name().constData(), QStringConverter::Flag::Stateless);
}

QStringEncoder makeEncoder(const LegacyCodec &codec) {
    if (isSystemCodePage(codec.codePage()))
        return QStringEncoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    return QStringEncoder(codec.name().constData(), QStringConverter::Flag::Stateless);
}

} // namespace

LegacyCodec::LegacyCodec(int codePage)
    : m_codePage(codePage) {}

const LegacyCodec &LegacyCodec::system() {
    static const LegacyCodec codec(legacyCodePage());
    return codec;
}

QByteArray LegacyCodec::name() const {
    return "windows-" + QByteArray::number(m_codePage);
}

QString LegacyCodec::decode(QByteArrayView bytes) const {
    QStringDecoder decoder = makeDecoder(*this);
    if (decoder.isValid())
        return decoder.decode(bytes);
    if (m_codePage == 1252)
        return decodeWindows1252(bytes);
    return QString::fromLatin1(bytes);
}

QByteArray LegacyCodec::encode(QStringView text) const {
    QStringEncoder encoder = makeEncoder(*this);
    if (!encoder.isValid())
        return m_codePage == 1252 ? encodeWindows1252(text) : text.toLatin1();
    QByteArray bytes = encoder.encode(text);
    if (!encoder.hasError())
        return bytes;

    // Some character has no byte form: redo it one code point at a time so that exactly the
    // unrepresentable ones become "?" (the converter's own substitute would be a control byte).
    bytes.clear();
    bytes.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype width =
            (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2
                                                                                               : 1;
        QStringEncoder single = makeEncoder(*this);
        const QByteArray piece = single.encode(text.sliced(i, width));
        if (single.hasError() || piece.isEmpty())
            bytes.append('?');
        else
            bytes.append(piece);
        i += width;
    }
    return bytes;
}

QString LegacyCodec::unrepresentable(QStringView text, qsizetype *count) const {
    if (count)
        *count = 0;
    // Whatever does not come back unchanged is lost: a "?" or a converter's look-alike.
    if (decode(encode(text)) == text)
        return {};
    // One code point at a time, each distinct one asked once: a long text repeats its
    // characters, so this costs little more than the encoding itself.
    QHash<char32_t, bool> lost;
    QString found;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qsizetype width = pair ? 2 : 1;
        const QStringView piece = text.sliced(i, width);
        const char32_t code =
            pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        auto known = lost.constFind(code);
        if (known == lost.cend()) {
            const bool missing = decode(encode(piece)) != piece;
            known = lost.insert(code, missing);
            if (missing)
                found += piece;
        }
        if (*known && count)
            ++*count;
        i += width;
    }
    return found;
}

} // namespace Platform
