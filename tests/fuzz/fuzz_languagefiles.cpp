// Interface language files and LanguageCodes.csv: the input is the list, then
// "\n--PART--\n" and the language file (named fuzz.lang.txt; LANGID 1033 is looked up).

#include "formats/text/textfilereader.h"
#include "fuzzsupport.h"
#include "localisation/interfacetexts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QList<QByteArray> parts = Fuzz::parts(Fuzz::bytesOf(data, size), 2);
    Fuzz::writeFile(QStringLiteral("LanguageCodes.csv"), parts[0]);
    const QString languageFile = Fuzz::writeFile(QStringLiteral("fuzz.lang.txt"), parts[1]);
    Localisation::InterfaceTexts::loadFrom(Fuzz::folder().path(), 1033);
    Localisation::tr(QStringLiteral("Translate"));
    Localisation::formatText(Localisation::tr(QStringLiteral("About %s")),
                             QStringLiteral("Mirelund"));
    Formats::TextFileReader::readLanguageFile(languageFile);
    return 0;
}
