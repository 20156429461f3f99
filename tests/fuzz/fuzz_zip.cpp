// The zip layer and the package's relationships: the input is the archive's bytes.

#include "formats/office/ooxmlpackage.h"
#include "fuzzsupport.h"

#include <QIODevice>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QString path = Fuzz::writeFile(QStringLiteral("fuzz.zip"), Fuzz::bytesOf(data, size));
    // The fuzz work sizes bound the parts to a few megabytes.
    Formats::OoxmlPackage package;
    if (!package.open(path))
        return 0;
    QStringList parts = {package.mainPart(), QStringLiteral("word/document.xml"),
                         QStringLiteral("xl/workbook.xml")};
    for (const Formats::OoxmlPackage::Relationship &relationship : package.relationships({}))
        parts.append(relationship.target);
    for (const QString &part : std::as_const(parts)) {
        if (part.isEmpty() || !package.hasPart(part))
            continue;
        package.relationships(part);
        QByteArray whole;
        package.inflatePart(part, &whole);
        if (std::unique_ptr<QIODevice> device = package.openPart(part))
            device->readAll();
    }
    return 0;
}
