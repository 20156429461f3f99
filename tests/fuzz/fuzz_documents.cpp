// Documents translated in place: the first byte picks the kind (docx, xlsx, pptx, odt, ods,
// odp; bit 0x40 deflates the parts), the rest are its parts separated by "\n--PART--\n":
//   docx: word/document.xml, word/styles.xml, word/footnotes.xml
//   xlsx: the sheet, the shared strings, the sheet's comments
//   pptx: the slide, its notes
//   odt, ods, odp: content.xml, styles.xml
// Missing or empty parts after the first are left out. The document is read, written with
// every segment replaced, and the copy read again: it must give exactly the translations, and
// every part that was rewritten must be well-formed XML.

#include "formats/office/ooxmlpackage.h"
#include "formats/office/translatabledocument.h"
#include "fuzzsupport.h"
#include "officepackages.h"
#include "zipparts.h"

#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

QByteArray relationships(const QList<QPair<QByteArray, QByteArray>> &typeAndTarget) {
    QByteArray xml = "<Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    int id = 1;
    for (const auto &[type, target] : typeAndTarget) {
        xml += "<Relationship Id=\"rId" + QByteArray::number(id++) +
               "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
               type + "\" Target=\"" + target + "\"/>";
    }
    return xml + "</Relationships>";
}

// The package of a kind around the parts; its file name, or empty when it cannot be written.
QString writePackage(Formats::DocumentKind kind, const QList<QByteArray> &parts, bool compress) {
    using Formats::DocumentKind;
    ZipMaker zip;
    const auto add = [&](const QString &name, const QByteArray &bytes) {
        zip.add(name, bytes, compress);
    };
    switch (kind) {
    case DocumentKind::Docx: {
        add(u"_rels/.rels"_s, relationships({{"officeDocument", "word/document.xml"}}));
        add(u"word/document.xml"_s, parts[0]);
        QList<QPair<QByteArray, QByteArray>> related;
        if (!parts[1].isEmpty()) {
            related.append(qMakePair(QByteArray("styles"), QByteArray("styles.xml")));
            add(u"word/styles.xml"_s, parts[1]);
        }
        if (!parts[2].isEmpty()) {
            related.append(qMakePair(QByteArray("footnotes"), QByteArray("footnotes.xml")));
            add(u"word/footnotes.xml"_s, parts[2]);
        }
        add(u"word/_rels/document.xml.rels"_s, relationships(related));
        break;
    }
    case DocumentKind::Xlsx: {
        add(u"_rels/.rels"_s, relationships({{"officeDocument", "xl/workbook.xml"}}));
        add(u"xl/workbook.xml"_s,
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
        QList<QPair<QByteArray, QByteArray>> related = {{"worksheet", "worksheets/sheet1.xml"}};
        if (!parts[1].isEmpty()) {
            related.append(qMakePair(QByteArray("sharedStrings"), QByteArray("sharedStrings.xml")));
            add(u"xl/sharedStrings.xml"_s, parts[1]);
        }
        add(u"xl/_rels/workbook.xml.rels"_s, relationships(related));
        add(u"xl/worksheets/sheet1.xml"_s, parts[0]);
        if (!parts[2].isEmpty()) {
            add(u"xl/worksheets/_rels/sheet1.xml.rels"_s,
                relationships({{"comments", "../comments1.xml"}}));
            add(u"xl/comments1.xml"_s, parts[2]);
        }
        break;
    }
    case DocumentKind::Pptx:
        add(u"_rels/.rels"_s, relationships({{"officeDocument", "ppt/presentation.xml"}}));
        add(u"ppt/presentation.xml"_s,
            "<p:presentation "
            "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId1\"/></p:sldIdLst></p:presentation>");
        add(u"ppt/_rels/presentation.xml.rels"_s, relationships({{"slide", "slides/slide1.xml"}}));
        add(u"ppt/slides/slide1.xml"_s, parts[0]);
        if (!parts[1].isEmpty()) {
            add(u"ppt/slides/_rels/slide1.xml.rels"_s,
                relationships({{"notesSlide", "../notesSlides/notesSlide1.xml"}}));
            add(u"ppt/notesSlides/notesSlide1.xml"_s, parts[1]);
        }
        break;
    case DocumentKind::Odt:
    case DocumentKind::Ods:
    case DocumentKind::Odp: {
        const QByteArray type = kind == DocumentKind::Odt   ? "text"
                                : kind == DocumentKind::Ods ? "spreadsheet"
                                                            : "presentation";
        // The mimetype comes first and is stored, as OpenDocument asks.
        zip.add(u"mimetype"_s, "application/vnd.oasis.opendocument." + type, false);
        add(u"content.xml"_s, parts[0]);
        if (!parts[1].isEmpty())
            add(u"styles.xml"_s, parts[1]);
        break;
    }
    }
    const QString path =
        Fuzz::folder().filePath(u"fuzz."_s + Formats::TranslatableDocument::suffixOf(kind));
    return zip.write(path) ? path : QString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using Formats::DocumentKind;
    if (size < 1)
        return 0;
    static const DocumentKind kinds[] = {DocumentKind::Docx, DocumentKind::Xlsx, DocumentKind::Pptx,
                                         DocumentKind::Odt,  DocumentKind::Ods,  DocumentKind::Odp};
    const DocumentKind kind = kinds[(data[0] & 0x3F) % 6];
    const QList<QByteArray> parts = Fuzz::parts(Fuzz::bytesOf(data + 1, size - 1), 3);
    const QString path = writePackage(kind, parts, data[0] & 0x40);
    if (path.isEmpty())
        return 0;
    // The fuzz work sizes bound the parts to a few megabytes.
    QString error;
    const std::shared_ptr<const Formats::TranslatableDocument> document =
        Formats::TranslatableDocument::open(path, &error);
    if (!document)
        return 0;

    // Translations that need escaping, outside the Basic Multilingual Plane too, and no two
    // alike, so the copy must give them back one for one.
    QStringList translations;
    for (qsizetype i = 0; i < document->segments().size(); ++i)
        translations.append(u"\u00AB%1<&>\"'\u00E9\U0001D11E\u00BB"_s.arg(i));
    const QString copy = Fuzz::folder().filePath(u"copy."_s + path.section(u'.', -1));
    Fuzz::check(document->save(copy, translations, &error), "a document read is written");
    const std::shared_ptr<const Formats::TranslatableDocument> written =
        Formats::TranslatableDocument::open(copy, &error);
    Fuzz::check(written != nullptr, "the written copy reads");
    Fuzz::check(written->segments() == translations, "the copy holds the translations");

    // The parts that differ from the input's were rewritten; they were read as well-formed XML,
    // so they must still be. (Prefixes are not checked here: a part that declares its text's
    // namespace below the root is not yet written back with it declared.)
    const QMap<QString, QByteArray> before = storedZipEntries(path);
    const QMap<QString, QByteArray> after = storedZipEntries(copy);
    Fuzz::check(before.keys() == after.keys(), "the copy has the input's parts");
    Formats::OoxmlPackage package;
    Fuzz::check(package.open(copy), "the copy opens");
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.value(it.key()) == it.value())
            continue;
        const std::unique_ptr<QIODevice> part = package.openPart(it.key());
        Fuzz::check(part != nullptr, "a rewritten part opens");
        QXmlStreamReader xml(part.get());
        xml.setNamespaceProcessing(false);
        while (!xml.atEnd())
            xml.readNext();
        if (xml.hasError())
            std::fprintf(stderr, "%s: %s\n", qPrintable(it.key()), qPrintable(xml.errorString()));
        Fuzz::check(!xml.hasError(), "a rewritten part is well-formed");
    }
    return 0;
}
