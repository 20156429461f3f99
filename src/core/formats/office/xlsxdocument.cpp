#include "formats/office/xlsxdocument.h"

#include "formats/office/ooxmlpackage.h"
#include "formats/office/translatabledocument.h"
#include "formats/office/xmlscanner.h"

#include <QXmlStreamReader>

#include <QPair>

#include <vector>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

// The relationship ids of the worksheets, in the workbook's order.
QStringList sheetOrder(const QString &workbook) {
    QStringList ids;
    QXmlStreamReader xml(workbook);
    if (!OoxmlPackage::enterRoot(xml))
        return ids;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet") {
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
                    ids.append(attribute.value().toString());
            }
        }
    }
    return ids;
}

enum class StringPart { SharedStrings, Sheet, Comments };

// Adds the text items of a part as pieces: shared strings (si), inline strings (is) or
// comments (comment/text), plain or made of runs; phonetic guides (rPh) are not the text.
bool scanStrings(OoxmlPackage &package, const QString &partName, StringPart kind,
                 TranslatableDocument &document, QString *error) {
    TranslatableDocument::Part part;
    part.name = partName;
    QByteArray bytes;
    if (!readPartBytes(package, partName, &bytes)) {
        *error = package.errorString();
        return false;
    }
    // A sheet without inline strings holds nothing to translate; most do not. It is copied
    // as it is, so it is only checked, as reading it for its lines would.
    if (kind == StringPart::Sheet && !bytes.contains("inlineStr")) {
        XmlScanner scanner(bytes);
        for (;;) {
            const XmlScanner::Token token = scanner.next();
            if (token == XmlScanner::Token::EndOfDocument)
                return true;
            if (token == XmlScanner::Token::Error) {
                *error = u"it is damaged (%1: %2)"_s.arg(partName, scanner.errorString());
                return false;
            }
        }
    }
    part.text = QString::fromUtf8(bytes);
    bytes.clear();
    QXmlStreamReader xml(part.text);
    if (!OoxmlPackage::enterRoot(xml)) {
        *error = package.xmlError(xml, partName);
        return false;
    }
    std::vector<QString> names{xml.name().toString()};
    bool inItem = false;
    TranslatableDocument::Piece piece;
    QString text;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            const QStringView parent = names.back();
            if ((kind != StringPart::Comments && (name == u"si" || name == u"is")) ||
                (kind == StringPart::Comments && name == u"text" && parent == u"comment")) {
                inItem = true;
                piece = {};
                piece.style = TranslatableDocument::TextStyle::Sheet;
                text.clear();
            } else if (inItem && name == u"t" &&
                       (parent == u"si" || parent == u"is" || parent == u"text" ||
                        parent == u"r")) {
                const qsizetype from =
                    part.text.lastIndexOf(u'<', qsizetype(xml.characterOffset()) - 1);
                if (piece.elements.isEmpty())
                    piece.textElement = xml.qualifiedName().toString();
                text += xml.readElementText(QXmlStreamReader::SkipChildElements);
                piece.elements.append({from, qsizetype(xml.characterOffset()), false});
                continue;
            } else if (name == u"rPh" || name == u"f" || name == u"v") {
                xml.skipCurrentElement();
                continue;
            }
            names.push_back(name.toString());
        } else if (token == QXmlStreamReader::EndElement) {
            if (inItem && (xml.name() == u"si" || xml.name() == u"is" || xml.name() == u"text")) {
                inItem = false;
                document.addPiece(part, std::move(piece), text, true);
            }
            names.pop_back();
        }
    }
    if (xml.hasError()) {
        *error = package.xmlError(xml, partName);
        return false;
    }
    if (!part.pieces.isEmpty())
        document.addPart(std::move(part));
    return true;
}

} // namespace

bool readXlsxDocument(OoxmlPackage &package, TranslatableDocument &document, QString *error) {
    const QString main = package.mainPart();
    if (main.isEmpty() || !package.hasPart(main)) {
        *error = u"it is not an Excel workbook (no workbook part)"_s;
        return false;
    }
    QString workbook;
    if (!readPartText(package, main, &workbook)) {
        *error = package.errorString();
        return false;
    }
    if (rootElementOf(workbook) != u"workbook") {
        *error = u"it is not an Excel workbook (its main part is not a workbook)"_s;
        return false;
    }
    const QList<OoxmlPackage::Relationship> related = package.relationships(main);
    QList<QPair<QString, StringPart>> parts;
    const auto add = [&](const QString &part, StringPart kind) {
        if (!package.hasPart(part))
            return;
        for (const auto &known : std::as_const(parts)) {
            if (known.first == part)
                return;
        }
        parts.append({part, kind});
    };
    for (const OoxmlPackage::Relationship &relationship : related) {
        if (relationship.type == u"sharedStrings")
            add(relationship.target, StringPart::SharedStrings);
    }
    // Each sheet, followed by its comments.
    for (const QString &id : sheetOrder(workbook)) {
        for (const OoxmlPackage::Relationship &relationship : related) {
            if (relationship.id != id || relationship.type != u"worksheet")
                continue;
            add(relationship.target, StringPart::Sheet);
            const QString comments = package.relatedPart(relationship.target, u"comments");
            if (!comments.isEmpty())
                add(comments, StringPart::Comments);
        }
    }
    for (const auto &[part, kind] : std::as_const(parts)) {
        if (!scanStrings(package, part, kind, document, error))
            return false;
    }
    return true;
}

} // namespace Formats
