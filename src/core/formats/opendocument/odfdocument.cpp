/*
 * Walks an OpenDocument XML part token by token with a streaming reader, keeping a stack of open
 * elements and a stack of open paragraphs, and turns each paragraph or heading into pieces whose
 * elements are character ranges of the part's source text. Runs of text, tab elements and space
 * elements each add a range; a line break or the paragraph's end hands the gathered piece to the
 * document. readOdfDocument scans the content part and then, when present, the styles part,
 * sharing one running count of repeated spaces between them so the limit covers both.
 */
#include "formats/opendocument/odfdocument.h"

#include "formats/office/ooxmlpackage.h"
#include "formats/office/translatabledocument.h"
#include "formats/worksizes.h"

#include <QXmlStreamReader>

#include <vector>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

// Elements are recognised by these namespace URIs, not by prefix, so a file that binds the
// namespaces to other prefixes is read the same.
constexpr QStringView textNamespace = u"urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr QStringView tableNamespace = u"urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr QStringView officeNamespace = u"urn:oasis:names:tc:opendocument:xmlns:office:1.0";

// An attribute's value by namespace and local name; a null view when it is absent.
QStringView attributeValue(const QXmlStreamAttributes &attributes, QStringView uri,
                           QStringView name) {
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.name() == name && attribute.namespaceUri() == uri)
            return attribute.value();
    }
    // An absent attribute gives a null view, while a present but empty one gives an empty,
    // non-null view; the formula test relies on isNull and the value-type test on isEmpty.
    return {};
}

// Scans one part; the referenced document, part and repeat counter must outlive it. m_end is the
// source offset just past the last token read, so each token's text is the range from the previous
// m_end to the new one.
class OdfScanner {
public:
    OdfScanner(TranslatableDocument &document, TranslatableDocument::Part &part, qint64 &repeated)
        : m_document(document)
        , m_part(part)
        , m_xml(part.text)
        , m_repeated(repeated) {}

    QXmlStreamReader &xml() { return m_xml; }
    /// Why the part was refused though it is well-formed; empty otherwise.
    const QString &problem() const { return m_problem; }

    // Returns false when the reader stops on an error, including the one raised when the repeat
    // limit is passed; problem() then tells the two apart.
    bool run() {
        if (!OoxmlPackage::enterRoot(m_xml))
            return false;
        // m_end starts at the reader's offset once enterRoot returns, so the first token's range
        // begins there.
        m_end = m_xml.characterOffset();
        // Only prefixes declared on the root are looked at; the last one bound to the text
        // namespace wins, otherwise text: is kept.
        for (const QXmlStreamNamespaceDeclaration &declaration : m_xml.namespaceDeclarations()) {
            if (declaration.namespaceUri() == textNamespace)
                m_textPrefix = declaration.prefix().toString() + u':';
        }
        // A bottom entry of kind Other stands for the root level, so back() has an element to look
        // at from the first token on.
        m_elements.push_back({});
        while (!m_xml.atEnd()) {
            const qsizetype start = m_end;
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            m_end = m_xml.characterOffset();
            // Character data is reported once the next markup begins.
            if (token == QXmlStreamReader::Characters && m_end > start &&
                m_part.text.at(m_end - 1) == u'<')
                --m_end;
            switch (token) {
            case QXmlStreamReader::StartElement:
                // The start tag's range begins at the last '<' before the reader's offset, that is
                // the opening bracket of the tag just read.
                startElement(m_part.text.lastIndexOf(u'<', m_end - 1));
                break;
            case QXmlStreamReader::EndElement:
                endElement();
                break;
            case QXmlStreamReader::Characters:
                characters(start);
                break;
            default:
                break;
            }
        }
        return !m_xml.hasError();
    }

private:
    // Skipped elements are consumed whole and never pushed; Cell records whether the table cell
    // holds a non-text value.
    enum class Kind { Other, Paragraph, Inline, Skipped, Cell };
    struct Element {
        Kind kind = Kind::Other;
        bool numericCell = false;
    };
    struct Paragraph {
        TranslatableDocument::Piece piece;
        QString text;
        bool numeric = false;
    };

    // The nearest enclosing cell decides; a paragraph outside any cell is never numeric.
    bool inNumericCell() const {
        for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it) {
            if (it->kind == Kind::Cell)
                return it->numericCell;
        }
        return false;
    }

    void startElement(qsizetype from) {
        const QStringView uri = m_xml.namespaceUri();
        const QStringView name = m_xml.name();
        Element element;
        if (uri == textNamespace) {
            // Each p or h opens its own paragraph on the stack, so a paragraph inside a note or
            // frame within another is gathered apart, and the outer one resumes once it ends.
            if (name == u"p" || name == u"h") {
                element.kind = Kind::Paragraph;
                m_paragraphs.push_back({});
                m_paragraphs.back().numeric = inNumericCell();
            } else if (name == u"span" || name == u"a" || name == u"meta") {
                element.kind = Kind::Inline;
            } else if (!m_paragraphs.empty() && m_elements.back().kind != Kind::Other) {
                Paragraph &paragraph = m_paragraphs.back();
                if (name == u"line-break") {
                    // A line break ends the current piece; text after it starts a new piece in the
                    // same paragraph.
                    flush();
                } else if ((name == u"tab" || name == u"s") &&
                           !paragraph.piece.elements.isEmpty()) {
                    // Spaces and tabs inside the text go with the translation. A count is
                    // the file's word only up to what a document may hold.
                    qint64 count = 1;
                    if (name == u"s") {
                        // text:c gives the count; a missing, zero, negative or unparsable value
                        // counts as one. E.g. c="3" adds three spaces to the text and 3 to
                        // m_repeated.
                        count = std::max<qint64>(
                            1,
                            attributeValue(m_xml.attributes(), textNamespace, u"c").toLongLong());
                        m_repeated += count;
                        // m_repeated is shared by every part, so the limit caps the total across
                        // content and styles; passing it stops the reader with an error and keeps
                        // the message in m_problem.
                        if (m_repeated > WorkSizes::current().repeatedText) {
                            m_problem = u"it asks for more repeated spaces than a document may "
                                        u"hold (%L1 by %2, line %3; at most %L4)"_s.arg(m_repeated)
                                            .arg(m_part.name)
                                            .arg(m_xml.lineNumber())
                                            .arg(WorkSizes::current().repeatedText);
                            m_xml.raiseError(m_problem);
                            return;
                        }
                    }
                    // The element is consumed through its end tag, so no EndElement reaches
                    // endElement and nothing was pushed; its range runs from its '<' to just past
                    // its end.
                    m_xml.skipCurrentElement();
                    m_end = m_xml.characterOffset();
                    paragraph.piece.elements.append({from, m_end, true});
                    paragraph.text += QString(count, name == u"tab" ? u'\t' : u' ');
                    return;
                } else if (name == u"tracked-changes" || name == u"note-citation" ||
                           name == u"ruby-text") {
                    // Tracked changes, note citations and ruby text are skipped along with
                    // everything inside them.
                    element.kind = Kind::Skipped;
                }
            } else if (name == u"tracked-changes") {
                // Tracked changes are skipped wherever they occur, even outside a paragraph.
                element.kind = Kind::Skipped;
            }
        } else if (uri == tableNamespace && name == u"table-cell") {
            element.kind = Kind::Cell;
            const QXmlStreamAttributes attributes = m_xml.attributes();
            const QStringView type = attributeValue(attributes, officeNamespace, u"value-type");
            // A cell is numeric when office:value-type is present with any value other than
            // string, or when it carries table:formula at all, even empty.
            element.numericCell = (!type.isEmpty() && type != u"string") ||
                                  !attributeValue(attributes, tableNamespace, u"formula").isNull();
        }
        if (element.kind == Kind::Skipped) {
            m_xml.skipCurrentElement();
            m_end = m_xml.characterOffset();
            return;
        }
        m_elements.push_back(element);
    }

    void endElement() {
        // A paragraph's end hands its last piece to flush before its entry leaves both stacks.
        if (m_elements.back().kind == Kind::Paragraph) {
            flush();
            m_paragraphs.pop_back();
        }
        m_elements.pop_back();
    }

    void characters(qsizetype from) {
        const Kind kind = m_elements.back().kind;
        // Only text directly in a paragraph or inline element is taken; text elsewhere, or outside
        // every paragraph, is dropped.
        if (m_paragraphs.empty() || (kind != Kind::Paragraph && kind != Kind::Inline))
            return;
        Paragraph &paragraph = m_paragraphs.back();
        if (paragraph.piece.elements.isEmpty()) {
            // Blanks before the text stay where they are.
            if (m_xml.isWhitespace())
                return;
            paragraph.piece.textElement = m_textPrefix + u"tab"_s;
        }
        // The range [from, m_end) is the raw source, entities included, while the paragraph text
        // gets the reader's decoded characters.
        paragraph.piece.elements.append({from, m_end, true});
        paragraph.text += m_xml.text();
    }

    void flush() {
        Paragraph &paragraph = m_paragraphs.back();
        // Pieces from numeric cells and pieces without any range are dropped; either way the piece
        // is reset so the next one starts empty.
        if (!paragraph.piece.elements.isEmpty() && !paragraph.numeric) {
            paragraph.piece.style = TranslatableDocument::TextStyle::Odf;
            m_document.addPiece(m_part, std::move(paragraph.piece), paragraph.text, false);
        }
        paragraph.piece = {};
        paragraph.text.clear();
    }

    TranslatableDocument &m_document;
    TranslatableDocument::Part &m_part;
    QXmlStreamReader m_xml;
    qint64 &m_repeated; // characters repeat counts added so far, in every part
    QString m_problem;
    qsizetype m_end = 0;
    std::vector<Element> m_elements;
    std::vector<Paragraph> m_paragraphs;
    // Replaced by run when the root binds the text namespace to another prefix.
    QString m_textPrefix = u"text:"_s;
};

// Failure leaves the message in error: the scanner's own problem when it set one, else the
// package's wording of the XML error. A part that yielded no pieces is not added.
bool scanPart(OoxmlPackage &package, const QString &name, TranslatableDocument &document,
              qint64 &repeated, QString *error) {
    TranslatableDocument::Part part;
    part.name = name;
    if (!readPartText(package, name, &part.text)) {
        *error = package.errorString();
        return false;
    }
    OdfScanner scanner(document, part, repeated);
    if (!scanner.run()) {
        *error =
            scanner.problem().isEmpty() ? package.xmlError(scanner.xml(), name) : scanner.problem();
        return false;
    }
    if (!part.pieces.isEmpty())
        document.addPart(std::move(part));
    return true;
}

} // namespace

// The content part is required and the styles part is read only when present; one repeat counter
// runs across both.
bool readOdfDocument(OoxmlPackage &package, TranslatableDocument &document, QString *error) {
    if (!package.hasPart(u"content.xml"_s)) {
        *error = u"it is not an OpenDocument file (no content part)"_s;
        return false;
    }
    qint64 repeated = 0;
    if (!scanPart(package, u"content.xml"_s, document, repeated, error))
        return false;
    if (package.hasPart(u"styles.xml"_s) &&
        !scanPart(package, u"styles.xml"_s, document, repeated, error))
        return false;
    return true;
}

} // namespace Formats
