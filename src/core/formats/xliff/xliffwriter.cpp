#include "formats/xliff/xliffwriter.h"

#include "app/productinfo.h"
#include "batch/rowmodel.h"
#include "formats/inline/nestedwalk.h"
#include "xml/xmltext.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace Formats {

namespace {

// A line's text with its inline codes as XLIFF's own elements: a pair as <g id>, a standalone
// code as <x id/>, their ctype saying what kind of code each is. No indentation inside: it
// would be text of the line.
void writeSegment(QXmlStreamWriter &xml, const QString &text) {
    using namespace Inline;
    // A line without markers is written as plain text, and auto-formatting is left as it was.
    if (!hasMarkers(text)) {
        Xml::writeLineText(xml, text);
        return;
    }
    // This stays off until write() turns it back on after the element's end tag.
    xml.setAutoFormatting(false);
    NestedMarkup markup;
    markup.text = [&xml](QStringView piece) { Xml::writeLineText(xml, piece.toString()); };
    // Each pair becomes <g> with the marker's id: ctype x-element for Element codes and
    // x-formatting for every other type.
    markup.open = [&xml](const Marker &marker) {
        xml.writeStartElement(QStringLiteral("g"));
        xml.writeAttribute(QStringLiteral("id"), QString::number(marker.id));
        xml.writeAttribute(QStringLiteral("ctype"), marker.type == CodeType::Element
                                                        ? QStringLiteral("x-element")
                                                        : QStringLiteral("x-formatting"));
    };
    markup.close = [&xml](const Marker &) { xml.writeEndElement(); };
    // Each standalone code becomes <x/>: a Tab gets ctype x-tab, a Break gets lb, and any other
    // type gets no ctype.
    markup.standalone = [&xml](const Marker &marker) {
        xml.writeEmptyElement(QStringLiteral("x"));
        xml.writeAttribute(QStringLiteral("id"), QString::number(marker.id));
        if (marker.type == CodeType::Tab)
            xml.writeAttribute(QStringLiteral("ctype"), QStringLiteral("x-tab"));
        else if (marker.type == CodeType::Break)
            xml.writeAttribute(QStringLiteral("ctype"), QStringLiteral("lb"));
    };
    walkNested(text, markup);
}

} // namespace

bool XliffWriter::write(const QList<Batch::Row> &rows, const QString &sourceLanguage,
                        const QString &targetLanguage, const QString &path, QString *errorMessage) {
    // One message serves every failure, naming the path with native separators.
    const QString failure =
        QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path));
    QSaveFile file(path);
    // An early return without commit() leaves any file already at path as it was.
    if (!file.open(QIODevice::WriteOnly)) {
        *errorMessage = failure;
        return false;
    }
    const auto language = [](const QString &code) {
        // An empty code is written as Xml::undeterminedLanguage(), since both language attributes
        // are always present.
        return code.isEmpty() ? Xml::undeterminedLanguage() : code;
    };
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(QStringLiteral("urn:oasis:names:tc:xliff:document:1.2"));
    xml.writeStartElement(QStringLiteral("xliff"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.2"));
    xml.writeStartElement(QStringLiteral("file"));
    // The output's name without its last suffix: "book.de.xlf" gives "book.de".
    xml.writeAttribute(QStringLiteral("original"), QFileInfo(path).completeBaseName());
    xml.writeAttribute(QStringLiteral("source-language"), language(sourceLanguage));
    xml.writeAttribute(QStringLiteral("target-language"), language(targetLanguage));
    xml.writeAttribute(QStringLiteral("datatype"), QStringLiteral("plaintext"));
    xml.writeAttribute(QStringLiteral("tool-id"), App::ProductInfo::productName());
    xml.writeStartElement(QStringLiteral("header"));
    xml.writeEmptyElement(QStringLiteral("tool"));
    xml.writeAttribute(QStringLiteral("tool-id"), App::ProductInfo::productName());
    xml.writeAttribute(QStringLiteral("tool-name"), App::ProductInfo::productName());
    xml.writeAttribute(QStringLiteral("tool-version"), App::ProductInfo::fullVersion());
    xml.writeEndElement(); // header
    xml.writeStartElement(QStringLiteral("body"));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Batch::Row &row = rows.at(i);
        xml.writeStartElement(QStringLiteral("trans-unit"));
        // Unit ids count rows from 1, so the third row has id 3.
        xml.writeAttribute(QStringLiteral("id"), QString::number(i + 1));
        // A line's spaces are part of it.
        xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        xml.writeStartElement(QStringLiteral("source"));
        writeSegment(xml, row.source);
        xml.writeEndElement();
        // writeSegment() may have turned auto-formatting off. Turning it back on lets the target
        // start on its own indented line.
        xml.setAutoFormatting(true);
        xml.writeStartElement(QStringLiteral("target"));
        // An empty translation gives an empty target marked needs-translation; any other
        // translation is marked translated.
        xml.writeAttribute(QStringLiteral("state"), row.translation.isEmpty()
                                                        ? QStringLiteral("needs-translation")
                                                        : QStringLiteral("translated"));
        writeSegment(xml, row.translation);
        xml.writeEndElement(); // target
        // This restores indentation for </trans-unit> after the target's segment.
        xml.setAutoFormatting(true);
        xml.writeEndElement(); // trans-unit
    }
    xml.writeEndElement(); // body
    xml.writeEndElement(); // file
    xml.writeEndElement(); // xliff
    xml.writeEndDocument();
    // A stream error or a failed commit reports the same message as an open failure.
    if (xml.hasError() || !file.commit()) {
        *errorMessage = failure;
        return false;
    }
    return true;
}

} // namespace Formats
