// Word documents: the input is word/document.xml, then optionally "\n--PART--\n" and
// word/styles.xml.

#include "formats/office/docxreader.h"
#include "fuzzsupport.h"
#include "officepackages.h"

// Wraps the input in the smallest Word package: a root relationship to word/document.xml and, only
// when a second part is given, document relationships plus word/styles.xml. The zip is written
// into the fuzz folder, and inputs whose zip cannot be written are skipped. DocxReader then reads
// it, and the one rule checked is that a failed read gives no lines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QList<QByteArray> parts = Fuzz::parts(Fuzz::bytesOf(data, size), 2);
    ZipMaker zip;
    zip.add(QStringLiteral("_rels/.rels"),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
            "2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    zip.add(QStringLiteral("word/document.xml"), parts[0]);
    // An empty or missing second part leaves styles and their relationships out entirely.
    if (!parts[1].isEmpty()) {
        zip.add(QStringLiteral("word/_rels/document.xml.rels"),
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats."
                "org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
                "</Relationships>");
        zip.add(QStringLiteral("word/styles.xml"), parts[1]);
    }
    const QString path = Fuzz::folder().filePath(QStringLiteral("fuzz.docx"));
    if (!zip.write(path))
        return 0;
    const Formats::ReadResult result = Formats::DocxReader::read(path, path);
    Fuzz::check(result.ok() || result.lines.isEmpty(), "a failed read gives no lines");
    return 0;
}
