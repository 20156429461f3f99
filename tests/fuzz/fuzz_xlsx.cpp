// Excel workbooks: the input is a flags byte and the workbook's parts (see makeXlsxFromParts).
// Flag 0x02 shows numbers in a German locale.

#include "formats/office/xlsxreader.h"
#include "fuzzsupport.h"
#include "officepackages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArrayView input = Fuzz::bytesOf(data, size);
    const QString path = Fuzz::folder().filePath(QStringLiteral("fuzz.xlsx"));
    if (!makeXlsxFromParts(path, input))
        return 0;
    // The fuzz work sizes allow enough cells for every sheet the fuzzer writes; a larger used
    // range is refused quickly instead of spending each run on a million empty lines.
    const bool german = !input.isEmpty() && (input[0] & 0x02);
    const QLocale locale = german ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c();
    const Formats::ReadResult result = Formats::XlsxReader(locale).read(path, path);
    Fuzz::check(result.ok() || result.lines.isEmpty(), "a failed read gives no lines");
    return 0;
}
