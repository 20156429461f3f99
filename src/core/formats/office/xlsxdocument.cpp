/*
 * Reads an Excel workbook's translatable text into a TranslatableDocument. readXlsxDocument lists
 * the string-bearing parts in a fixed order: the shared strings first, then each worksheet in the
 * workbook's order, each followed by its comments. scanStrings turns every shared string, inline
 * string and comment text in those parts into a piece through ItemReader, which tidies the item's
 * runs into one segment. Scanning the shared strings records which piece each shared string index
 * became. After a sheet is scanned, its tables' column names are tied as echoes to the pieces of
 * their header cells, through either that list or the sheet's inline cells. The shared strings
 * must therefore be scanned before any sheet.
 */
#include "formats/office/xlsxdocument.h"

#include "formats/inline/runtidier.h"
#include "formats/office/ooxmlpackage.h"
#include "formats/office/translatabledocument.h"
#include "formats/office/xmlscanner.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <QPair>

#include <vector>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

// The relationship ids of the worksheets, in the workbook's order.
QStringList sheetOrder(const QString &workbook) {
    // Only a namespaced id attribute of a sheet element is taken; a workbook whose root cannot be
    // entered gives an empty list.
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

// Decides which elements start an item: si and is for shared strings and sheets, text under
// comment for comments.
enum class StringPart { SharedStrings, Sheet, Comments };

// One text item of a part (a shared string, an inline string, a comment's text) made into a
// piece: its runs tidied into a segment, line breaks as Break codes.
class ItemReader {
public:
    // The prefix is the item element's namespace prefix with its colon ("x:" or empty), so the
    // text element is written with the same prefix.
    explicit ItemReader(const QString &prefix)
        : m_prefix(prefix) {}

    /// A text element's text; @p from is where what holds it (its run) begins.
    void addText(const QString &text, const QString &properties, TextRange element,
                 qsizetype from) {
        // The region starts at the run holding the first text and ends after the last, so a piece
        // with codes is rewritten across whole runs.
        if (m_regionStart < 0)
            m_regionStart = from;
        m_regionEnd = element.to;
        m_elements.append(element);
        const QString key = properties.simplified();
        // "a\nb" is added as "a", a Break code and "b".
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                m_tidier.addStandalone(Inline::Code::standalone(Inline::CodeType::Break));
                m_breaks = true;
            }
            // Characters passed to this callback become standalone Object codes that carry the
            // character itself.
            m_tidier.addText(lines.at(i), key, properties, [](QStringView character) {
                return Inline::Code::standalone(Inline::CodeType::Object, character.toString());
            });
        }
    }
    /// The end of the run that held the last text.
    void extendRegion(qsizetype to) { m_regionEnd = to; }

    // The piece; nullopt when it holds nothing to translate.
    std::optional<Piece> take() {
        std::optional<Inline::Segment> segment = m_tidier.take();
        // Nothing is made when the tidier yields no segment or no text element was recorded.
        if (!segment || m_elements.isEmpty())
            return std::nullopt;
        const Inline::Segment::Edges edges = segment->cutEdges();
        // An item needs at least one letter between its edges; "123" or "--" stays untranslated.
        if (!std::any_of(edges.middle.cbegin(), edges.middle.cend(),
                         [](QChar c) { return c.isLetter(); }))
            return std::nullopt;
        Piece piece;
        piece.style = TextStyle::Sheet;
        piece.text = edges.middle;
        piece.leading = edges.leading;
        piece.trailing = edges.trailing;
        piece.prefix = m_prefix;
        // Without codes the translation is written straight into the recorded t elements. With
        // codes the whole run region is replaced, built from the codes and the segment's base.
        if (!segment->hasCodes()) {
            piece.elements = m_elements;
            piece.textElement = m_prefix + u't';
        } else {
            piece.hasCodes = true;
            piece.region = {m_regionStart, m_regionEnd, false};
            piece.codes = segment->codes();
            piece.base = segment->base();
        }
        return piece;
    }

private:
    QString m_prefix;
    Inline::RunTidier m_tidier;
    QList<TextRange> m_elements;
    qsizetype m_regionStart = -1;
    qsizetype m_regionEnd = -1;
    bool m_breaks = false;
};

// Adds the text items of a part as pieces: shared strings (si), inline strings (is) or
// comments (comment/text), plain or made of runs; phonetic guides (rPh) are not the text.
// @p itemPieces gets, for each item in order, the index of its piece in the part (-1: none).
bool scanStrings(OoxmlPackage &package, const QString &partName, StringPart kind,
                 TranslatableDocument &document, QString *error, QList<qsizetype> *itemPieces,
                 QHash<QString, qsizetype> *inlineCells) {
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
    // The bytes are freed once decoded; all offsets below are positions in part.text.
    part.text = QString::fromUtf8(bytes);
    bytes.clear();
    QXmlStreamReader xml(part.text);
    if (!OoxmlPackage::enterRoot(xml)) {
        *error = package.xmlError(xml, partName);
        return false;
    }
    // The stack holds the names of open elements, so each start tag sees its parent. Elements
    // consumed whole (t, rPr, rPh, f, v) are never pushed and never popped.
    std::vector<QString> names{xml.name().toString()};
    std::optional<ItemReader> item;
    QString properties;
    QString cell; // the inline string's cell reference
    QString cellReference;
    qsizetype runStart = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            const QStringView parent = names.back();
            // characterOffset stands just past the start tag, so the last '<' before it opens this
            // element. XML allows no unescaped '<' in attribute values.
            const qsizetype start =
                part.text.lastIndexOf(u'<', qsizetype(xml.characterOffset()) - 1);
            // The latest cell reference, so an is element inside the cell can be keyed by it.
            if (name == u"c")
                cellReference = xml.attributes().value(u"r"_s).toString();
            if ((kind != StringPart::Comments && (name == u"si" || name == u"is")) ||
                (kind == StringPart::Comments && name == u"text" && parent == u"comment")) {
                const QString qualified = xml.qualifiedName().toString();
                // "x:si" gives the prefix "x:"; an unprefixed "si" gives indexOf -1 + 1 = 0, an
                // empty prefix.
                item.emplace(qualified.left(qualified.indexOf(u':') + 1));
                cell = name == u"is" ? cellReference : QString();
            } else if (item && name == u"r") {
                properties.clear();
                runStart = start;
            } else if (item && name == u"rPr" && parent == u"r") {
                // Run properties are kept as their raw XML, which identifies the run's formatting
                // in the tidier; their children are not scanned.
                xml.skipCurrentElement();
                properties = part.text.sliced(start, xml.characterOffset() - start);
                continue;
            } else if (item && name == u"t" &&
                       (parent == u"si" || parent == u"is" || parent == u"text" ||
                        parent == u"r")) {
                // readElementText consumes the end tag, so the range runs from this element's '<'
                // to just past its end tag.
                const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
                const TextRange element{start, qsizetype(xml.characterOffset()), false};
                // A region made anew covers whole runs.
                if (parent == u"r")
                    item->addText(text, properties, element, runStart);
                else
                    item->addText(text, QString(), element, element.from);
                continue;
            } else if (name == u"rPh" || name == u"phoneticPr" || name == u"f" || name == u"v") {
                xml.skipCurrentElement();
                continue;
            }
            names.push_back(name.toString());
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringView name = xml.name();
            // Extends the region to the end of the run whose text came last.
            if (item && name == u"r")
                item->extendRegion(xml.characterOffset());
            if (item && (name == u"si" || name == u"is" || name == u"text")) {
                std::optional<Piece> piece = item->take();
                item.reset();
                qsizetype index = -1;
                if (piece) {
                    const qsizetype before = part.pieces.size();
                    document.addPiece(part, std::move(*piece));
                    // addPiece drops empty text, so the piece's index is known only by whether the
                    // part grew.
                    if (part.pieces.size() > before)
                        index = before;
                }
                // One entry per shared string, in order, so the list index is the shared string
                // index. For example, si "Name", si "42" and si "City" give [0, -1, 1].
                if (itemPieces && kind == StringPart::SharedStrings)
                    itemPieces->append(index);
                if (inlineCells && !cell.isEmpty() && index >= 0)
                    inlineCells->insert(cell, index);
            }
            names.pop_back();
        }
    }
    if (xml.hasError()) {
        *error = package.xmlError(xml, partName);
        return false;
    }
    // A part with no pieces is not added, so it is copied into the output as stored.
    if (!part.pieces.isEmpty())
        document.addPart(std::move(part));
    return true;
}

// "B12" as (column 1, row 11), from 0; nullopt when it is no cell reference.
std::optional<std::pair<int, int>> cellOf(QStringView reference) {
    // Letters are read as bijective base 26 and digits as the row. "B12" gives column 2 and row
    // 12, returned as (1, 11); "AA1" gives 1*26+1 = 27, so (26, 0). More than 16384 columns, a
    // missing letter, or a row below 1 gives nullopt.
    int column = 0;
    qsizetype i = 0;
    while (i < reference.size() && reference[i].isLetter()) {
        column = column * 26 + (reference[i].toUpper().unicode() - u'A' + 1);
        if (column > 16384)
            return std::nullopt;
        ++i;
    }
    bool ok = false;
    const int row = reference.sliced(i).toInt(&ok);
    if (i == 0 || !ok || row < 1)
        return std::nullopt;
    return std::pair{column - 1, row - 1};
}

// The cell references of a sheet's header row cells that hold strings, and what they hold:
// the shared string's index, or the cell of an inline string.
QHash<QString, qsizetype> stringCellsOfRow(const QString &sheet, int row) {
    // Rows after the wanted one end the scan, and others are skipped whole. A row with no r
    // attribute reads as 0 and is entered, since its number is unknown.
    QHash<QString, qsizetype> cells;
    QXmlStreamReader xml(sheet);
    QString reference;
    bool shared = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row") {
            const int number = xml.attributes().value(u"r"_s).toInt();
            if (number > row + 1)
                break; // rows come in order; the header row is behind
            if (number != 0 && number != row + 1)
                xml.skipCurrentElement();
        } else if (xml.name() == u"c") {
            reference = xml.attributes().value(u"r"_s).toString();
            const QStringView type = xml.attributes().value(u"t"_s);
            // Set anew at each cell, so a later v belongs to a shared-string cell only. Inline
            // strings are marked -1, because their pieces are found by cell instead.
            shared = type == u"s";
            if (type == u"inlineStr")
                cells.insert(reference, -1);
        } else if (xml.name() == u"v" && shared) {
            bool ok = false;
            const qsizetype index = xml.readElementText().toLongLong(&ok);
            if (ok)
                cells.insert(reference, index);
        }
    }
    return cells;
}

// An Excel table's column names are its header cells' text: each follows its cell's
// translation, or Excel repairs the table away.
void echoTableColumns(OoxmlPackage &package, const QString &sheetPart, const QString &sheetText,
                      const QString &sharedStrings, const QList<qsizetype> &sharedPieces,
                      const QHash<QString, qsizetype> &inlineCells,
                      TranslatableDocument &document) {
    // Only table relationships whose target exists are considered; a table that cannot be read, or
    // has no ref, is passed over.
    for (const OoxmlPackage::Relationship &relationship : package.relationships(sheetPart)) {
        if (relationship.type != u"table" || !package.hasPart(relationship.target))
            continue;
        QString table;
        if (!readPartText(package, relationship.target, &table))
            continue;
        QXmlStreamReader xml(table);
        if (!OoxmlPackage::enterRoot(xml))
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const QStringView headerRows = attributes.value(u"headerRowCount"_s);
        // headerRowCount="0" means the table has no header row; an absent attribute means the
        // default single header row.
        if (!headerRows.isNull() && headerRows.toInt() == 0)
            continue;
        const std::optional<std::pair<int, int>> first =
            cellOf(attributes.value(u"ref"_s).toString().section(u':', 0, 0));
        if (!first)
            continue;
        const QHash<QString, qsizetype> cells = stringCellsOfRow(sheetText, first->second);
        int column = first->first;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"tableColumn")
                continue;
            // Where the name attribute's value stands.
            const qsizetype tagEnd = xml.characterOffset();
            const qsizetype tagStart = table.lastIndexOf(u'<', tagEnd - 1);
            static const QRegularExpression nameValue(uR"(\sname\s*=\s*(["']))"_s);
            const QRegularExpressionMatch m =
                nameValue.match(QStringView(table).sliced(tagStart, tagEnd - tagStart));
            // Each tableColumn takes the next column to the right of the table's first cell;
            // reference names its header cell.
            QString reference;
            for (int c = column, n = 0; n == 0 || c > 0; c = c / 26 - 1, ++n) {
                reference.prepend(QChar(u'A' + c % 26));
                if (c < 26)
                    break;
            }
            reference += QString::number(first->second + 1);
            // The column advances even when the tag has no name attribute, keeping later columns
            // aligned.
            ++column;
            if (!m.hasMatch())
                continue;
            const qsizetype valueStart = tagStart + m.capturedEnd();
            // The value ends at the next occurrence of the quote that opened it; the value cannot
            // hold that quote unescaped.
            const qsizetype valueEnd = table.indexOf(m.captured(1), valueStart);
            // Header cells that hold no string (a number, an empty cell) get no echo.
            if (valueEnd < 0 || !cells.contains(reference))
                continue;
            TranslatableDocument::Echo echo;
            echo.part = relationship.target;
            echo.range = {valueStart, valueEnd, false};
            echo.attribute = true;
            // A line break in a column name is written as Excel writes it.
            echo.shape = [](const QString &text) {
                return QString(text).replace(u'\n', u"_x000a_"_s);
            };
            // A shared index is turned into a piece through the shared strings' list; an index
            // beyond the list, or an item without a piece, gives -1.
            const qsizetype shared = cells.value(reference);
            if (shared >= 0) {
                echo.source = sharedStrings;
                echo.piece = sharedPieces.value(shared, -1);
            } else {
                echo.source = sheetPart;
                echo.piece = inlineCells.value(reference, -1);
            }
            if (echo.piece >= 0)
                document.addEcho(std::move(echo), table);
        }
    }
}

} // namespace

// Fails with a message in *error when the package has no workbook part, the part cannot be read,
// its root is not workbook, or any listed part fails to scan.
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
    // Absent parts and parts already listed are skipped, so a part reached twice is scanned once.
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
    QString sharedStrings;
    QList<qsizetype> sharedPieces;
    // The list is passed to every scan, but only the shared strings scan appends to it. That part
    // is listed first, so the list is complete before any sheet needs it.
    for (const auto &[part, kind] : std::as_const(parts)) {
        QHash<QString, qsizetype> inlineCells;
        if (!scanStrings(package, part, kind, document, error, &sharedPieces, &inlineCells))
            return false;
        if (kind == StringPart::SharedStrings)
            sharedStrings = part;
        if (kind != StringPart::Sheet)
            continue;
        // Only sheets with a table relationship are read again for echoes. A sheet skipped by
        // scanStrings leaves no text to reuse, so it is read anew here, and a failed read only
        // means no echoes.
        if (package.relatedPart(part, u"table").isEmpty())
            continue;
        QString sheet;
        if (readPartText(package, part, &sheet))
            echoTableColumns(package, part, sheet, sharedStrings, sharedPieces, inlineCells,
                             document);
    }
    return true;
}

} // namespace Formats
