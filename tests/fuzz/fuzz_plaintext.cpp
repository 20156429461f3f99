// Plain text files: the input is the file. It is read from a file in pieces and from memory
// at once; both must give the same lines.

#include "formats/text/textfilereader.h"
#include "fuzzsupport.h"
#include "platform/legacycodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArrayView bytes = Fuzz::bytesOf(data, size);
    static const Platform::LegacyCodec legacy(1252);
    const QString path = Fuzz::writeFile(QStringLiteral("fuzz.txt"), bytes);
    // Blank lines kept or not, by the last bit of the size: one read each way per run.
    const bool preserveEmptyLines = size % 2;
    const QStringList lines =
        Formats::TextFileReader::plainTextLines(bytes, preserveEmptyLines, legacy);
    const Formats::ReadResult read =
        Formats::TextFileReader::readPlainText(path, preserveEmptyLines, legacy);
    Fuzz::check(read.ok(), "a readable file reads");
    Fuzz::check(read.lines == lines, "the file and its bytes give the same lines");
    return 0;
}
