/*
 * Reads a PowerPoint package's slides and their notes into translatable pieces. slideOrder lists
 * the slides' relationship ids from the presentation part; readPptxDocument matches them to slide
 * relationships to get part names in show order, each slide followed by its notes slide. Each part
 * is then parsed as DrawingML by ParagraphReader, and its pieces are added to the document.
 */
#include "formats/office/pptxdocument.h"

#include "formats/office/ooxmlpackage.h"
#include "formats/office/paragraphreader.h"
#include "formats/office/translatabledocument.h"

#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

// The relationship ids of the slides, in the order the presentation shows them.
QStringList slideOrder(OoxmlPackage &package, const QString &presentation, QString *error) {
    QString text;
    if (!readPartText(package, presentation, &text)) {
        *error = package.errorString();
        return {};
    }
    QStringList ids;
    if (rootElementOf(text) != u"presentation") {
        *error = u"it is not a PowerPoint presentation (its main part is not a presentation)"_s;
        return {};
    }
    QXmlStreamReader xml(text);
    if (!OoxmlPackage::enterRoot(xml)) {
        *error = package.xmlError(xml, presentation);
        return {};
    }
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sldId") {
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                // Only an id attribute carrying a namespace is taken, leaving out the sldId's
                // unprefixed id.
                if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
                    ids.append(attribute.value().toString());
            }
        }
    }
    // After an XML error the ids read so far are still returned; callers detect the failure
    // through *error.
    if (xml.hasError())
        *error = package.xmlError(xml, presentation);
    return ids;
}

} // namespace

bool readPptxDocument(OoxmlPackage &package, TranslatableDocument &document, QString *error) {
    const QString main = package.mainPart();
    if (main.isEmpty() || !package.hasPart(main)) {
        *error = u"it is not a PowerPoint presentation (no presentation part)"_s;
        return false;
    }
    const QStringList order = slideOrder(package, main, error);
    // Failure is judged by *error alone, so it must be empty on entry; an XML error after some ids
    // still stops here.
    if (!error->isEmpty())
        return false;
    const QList<OoxmlPackage::Relationship> related = package.relationships(main);
    QStringList parts;
    for (const QString &id : order) {
        for (const OoxmlPackage::Relationship &relationship : related) {
            // A slide listed twice is read once, and a relationship whose target is missing is
            // skipped.
            if (relationship.id != id || relationship.type != u"slide" ||
                !package.hasPart(relationship.target) || parts.contains(relationship.target))
                continue;
            parts.append(relationship.target);
            const QString notes = package.relatedPart(relationship.target, u"notesSlide");
            if (!notes.isEmpty() && package.hasPart(notes))
                parts.append(notes);
        }
    }
    for (const QString &name : parts) {
        TranslatableDocument::Part part;
        part.name = name;
        QByteArray utf8;
        // utf8 receives the same part in UTF-8, which the reader parses instead of the text.
        if (!readPartText(package, name, &part.text, &utf8)) {
            *error = package.errorString();
            return false;
        }
        QList<Piece> pieces;
        QString reason;
        if (!ParagraphReader::read(part.text, ParagraphReader::Markup::Drawing, pieces, &reason,
                                   nullptr, nullptr, utf8)) {
            // The reader's own reason is dropped; the part is parsed again until the reader stops,
            // so xmlError can report where the XML breaks.
            QXmlStreamReader xml(part.text);
            while (!xml.atEnd())
                xml.readNext();
            *error = package.xmlError(xml, name);
            return false;
        }
        for (Piece &piece : pieces)
            document.addPiece(part, std::move(piece));
        // Parts that gave no pieces are not added.
        if (!part.pieces.isEmpty())
            document.addPart(std::move(part));
    }
    return true;
}

} // namespace Formats
