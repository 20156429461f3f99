// Number formats: eight bytes of a double (little-endian), one byte of flags (bit 0: the
// 1904 date system, bits 1-2: the locale), then the format code in UTF-8.

#include "formats/office/numberformat.h"
#include "fuzzsupport.h"

#include <QtEndian>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 9)
        return 0;
    double value = 0;
    const quint64 bits = qFromLittleEndian<quint64>(data);
    std::memcpy(&value, &bits, sizeof value);
    const std::uint8_t flags = data[8];
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                                      QLocale(QLocale::French, QLocale::France),
                                      QLocale(QLocale::Japanese, QLocale::Japan)};
    Formats::NumberFormat::Context context;
    context.date1904 = flags & 1;
    context.locale = locales[(flags >> 1) & 3];
    const QString code = QString::fromUtf8(Fuzz::bytesOf(data + 9, size - 9));
    const Formats::NumberFormat format(code);
    format.format(value, context);
    format.formatText(QStringLiteral("text"));
    format.isDateTime();
    Formats::NumberFormat::formatGeneral(value, context.locale);
    return 0;
}
