/*
 * Splits a WordprocessingML or DrawingML part into translatable pieces by streaming it once with
 * QXmlStreamReader. Scanner keeps a stack of element local names for parent checks and a stack of
 * open paragraphs, so a paragraph inside a text box is collected on its own while the outer one
 * waits. Each paragraph's text elements are recorded as character ranges of the part text, and
 * flush hands the finished piece to the document. WordStyles, read from the styles part before
 * scanning, tells the scanner which styles hide their runs; scan ties reading, scanning and adding
 * the part together.
 */
#include "formats/office/paragraphscanner.h"

#include "formats/office/ooxmlpackage.h"

#include <QXmlStreamReader>

#include <vector>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

bool isDrawingNamespace(QStringView uri) {
    return uri == u"http://schemas.openxmlformats.org/drawingml/2006/main" ||
           uri == u"http://purl.oclc.org/ooxml/drawingml/main";
}

// Matches on local name only, so prefixed and unprefixed attributes of one name are not told
// apart; the first match wins, and an absent attribute gives a null view that callers can test
// with isNull.
QStringView attributeValue(const QXmlStreamReader &xml, QStringView localName) {
    for (const QXmlStreamAttribute &attribute : xml.attributes()) {
        if (attribute.name() == localName)
            return attribute.value();
    }
    return {};
}

class Scanner {
public:
    // m_xml is built over part.text itself, so the reader's character offsets index part.text
    // directly; elementStart and the recorded ranges rely on this, and part must outlive the
    // scanner.
    Scanner(TranslatableDocument &document, TranslatableDocument::Part &part,
            ParagraphScanner::Markup markup, const ParagraphScanner::WordStyles *styles)
        : m_document(document)
        , m_part(part)
        , m_styles(styles)
        , m_word(markup == ParagraphScanner::Markup::Word)
        , m_xml(part.text) {}

    QXmlStreamReader &xml() { return m_xml; }

    bool run() {
        if (!OoxmlPackage::enterRoot(m_xml))
            return false;
        // The root entered by enterRoot gets an empty name so that m_names holds one entry per
        // open element and the root's end tag has an entry to pop.
        m_names.push_back(QString());
        while (!m_xml.atEnd()) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                start();
            } else if (token == QXmlStreamReader::EndElement) {
                // Any closing p in the markup's namespace ends the innermost open paragraph: its
                // remaining text is flushed and the paragraph it interrupted, if any, resumes.
                if (ours() && m_xml.name() == u"p" && !m_paragraphs.empty()) {
                    flush();
                    m_paragraphs.pop_back();
                }
                // Elements consumed by skip or readElementText produce no EndElement here, so
                // those paths pop m_names themselves.
                m_names.pop_back();
            }
        }
        return !m_xml.hasError();
    }

private:
    // State of one open paragraph: the piece and text gathered since the last flush, and whether
    // the current run, or by default every run, is hidden.
    struct Paragraph {
        TranslatableDocument::Piece piece;
        QString text;
        bool runHidden = false;
        bool styleHidden = false; // the paragraph style hides its runs
    };

    // Without styles, or when a style and its bases say nothing, the caller's fallback stands.
    bool styleHides(const QString &styleId, bool otherwise) const {
        return m_styles ? m_styles->vanish(styleId).value_or(otherwise) : otherwise;
    }

    bool ours() const {
        return m_word ? isWordNamespace(m_xml.namespaceUri())
                      : isDrawingNamespace(m_xml.namespaceUri());
    }

    // The local name of the element n levels up (0: the current one's parent); empty when it
    // is in another namespace.
    QStringView parent(std::size_t up = 0) const {
        // m_names ends with the current element, so with [..., p, r, t] parent() is r and
        // parent(1) is p; too few levels give an empty view, which matches no name.
        return m_names.size() > up + 1 ? QStringView(m_names[m_names.size() - 2 - up])
                                       : QStringView();
    }

    // The start of the element whose start tag was just read.
    qsizetype elementStart() const {
        // After a start tag is read the offset points just past its '>', so for "<w:t>" at offset
        // 0 the reader stands at 5 and the search from 4 finds 0.
        return m_part.text.lastIndexOf(u'<', m_xml.characterOffset() - 1);
    }

    // skipCurrentElement consumes through the matching end tag, so the name pushed by start is
    // popped here instead of in run.
    void skip() {
        m_xml.skipCurrentElement();
        m_names.pop_back();
    }

    void start() {
        const bool mine = ours();
        const QStringView name = m_xml.name();
        // Foreign elements still push an empty entry to keep the stack aligned with nesting; their
        // children are still visited.
        m_names.push_back(mine ? name.toString() : QString());
        if (!mine)
            return;
        if (name == u"p") {
            m_paragraphs.emplace_back();
            // A new paragraph is hidden only if the default paragraph style hides its text; a
            // later pStyle replaces this.
            m_paragraphs.back().styleHidden = m_word && styleHides(QString(), false);
            return;
        }
        if (m_paragraphs.empty())
            return;
        Paragraph &paragraph = m_paragraphs.back();
        if (name == u"r") {
            // Each run starts from the paragraph style's verdict; rStyle and vanish in its rPr
            // then override it, whichever comes later winning.
            paragraph.runHidden = paragraph.styleHidden;
        } else if (m_word && name == u"pStyle" && parent() == u"pPr" && parent(1) == u"p") {
            // A pStyle whose chain says nothing keeps the default style's verdict.
            paragraph.styleHidden =
                styleHides(attributeValue(m_xml, u"val").toString(), paragraph.styleHidden);
        } else if (m_word && name == u"rStyle" && parent() == u"rPr" && parent(1) == u"r") {
            paragraph.runHidden =
                styleHides(attributeValue(m_xml, u"val").toString(), paragraph.styleHidden);
        } else if (name == u"t" && parent() == u"r") {
            // The range runs from the '<' of the start tag to just past the end tag that
            // readElementText consumed. A hidden run still consumes its text but records nothing.
            const qsizetype from = elementStart();
            const QString qualifiedName = m_xml.qualifiedName().toString();
            const QString text = m_xml.readElementText(QXmlStreamReader::SkipChildElements);
            m_names.pop_back();
            if (paragraph.runHidden)
                return;
            if (paragraph.piece.elements.isEmpty())
                paragraph.piece.textElement = qualifiedName;
            paragraph.piece.elements.append({from, qsizetype(m_xml.characterOffset()), false});
            paragraph.text += text;
        } else if (m_word && name == u"vanish" && parent() == u"rPr" && parent(1) == u"r") {
            paragraph.runHidden = isOnValue(attributeValue(m_xml, u"val"));
        } else if (m_word && name == u"tab" && parent() == u"r") {
            // A tab is recorded as a range flagged true and adds a tab character to the text.
            const qsizetype from = elementStart();
            skip();
            // A tab before any text stays where it is.
            if (paragraph.runHidden || paragraph.piece.elements.isEmpty())
                return;
            paragraph.piece.elements.append({from, qsizetype(m_xml.characterOffset()), true});
            paragraph.text += u'\t';
        } else if ((m_word && parent() == u"r" &&
                    ((name == u"br" && attributeValue(m_xml, u"type") != u"page" &&
                      attributeValue(m_xml, u"type") != u"column") ||
                     name == u"cr")) ||
                   (!m_word && name == u"br")) {
            if (!paragraph.runHidden)
                flush();
        } else if (m_word && (name == u"del" || name == u"moveFrom" || name == u"sdtPr" ||
                              name == u"instrText" || name == u"delText" || name == u"rt")) {
            // These subtrees are skipped whole, so the text elements of deleted and moved-away
            // text, field codes, control properties and ruby text are never reached.
            skip();
        } else if (!m_word && name == u"fld") {
            // A DrawingML field is skipped, so its result stays in the part untouched.
            skip();
        }
    }

    // A paragraph with no recorded text yields no piece; either way the piece and text are reset,
    // so after a break the rest of the paragraph starts a fresh piece with a new textElement.
    void flush() {
        Paragraph &paragraph = m_paragraphs.back();
        if (!paragraph.piece.elements.isEmpty()) {
            paragraph.piece.style = TranslatableDocument::TextStyle::Word;
            if (!m_word)
                paragraph.piece.style = TranslatableDocument::TextStyle::Slide;
            m_document.addPiece(m_part, std::move(paragraph.piece), paragraph.text, false);
        }
        paragraph.piece = {};
        paragraph.text.clear();
    }

    TranslatableDocument &m_document;
    TranslatableDocument::Part &m_part;
    const ParagraphScanner::WordStyles *m_styles;
    bool m_word;
    QXmlStreamReader m_xml;
    std::vector<QString> m_names;
    std::vector<Paragraph> m_paragraphs;
};

} // namespace

bool ParagraphScanner::WordStyles::read(OoxmlPackage &package, const QString &documentPart,
                                        QString *error) {
    const QString part = package.relatedPart(documentPart, u"styles");
    // With no styles part the table stays empty and read succeeds, so every lookup falls back to
    // the caller's default.
    if (part.isEmpty() || !package.hasPart(part))
        return true;
    QString text;
    if (!readPartText(package, part, &text)) {
        *error = package.errorString();
        return false;
    }
    QXmlStreamReader xml(text);
    if (!OoxmlPackage::enterRoot(xml)) {
        *error = package.xmlError(xml, part);
        return false;
    }
    // Only a style's own run properties count (w:style/w:rPr/w:vanish).
    QString styleId;
    // depth counts open elements with the root at 1: a style is at 2, its basedOn at 3 and a
    // vanish in its own rPr at 4.
    int depth = 1;
    std::vector<QString> names{QString()};
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView name = xml.name();
            if (depth == 2 && name == u"style") {
                styleId = attributeValue(xml, u"styleId").toString();
                // Every style gets an entry even without basedOn or vanish, and a repeated id
                // starts over empty.
                m_styles.insert(styleId, {});
                const QStringView isDefault = attributeValue(xml, u"default");
                // The default paragraph style needs default on and type paragraph; a later match
                // replaces an earlier one.
                if (!isDefault.isNull() && isOnValue(isDefault) &&
                    attributeValue(xml, u"type") == u"paragraph")
                    m_defaultParagraphStyle = styleId;
            } else if (depth == 3 && name == u"basedOn" && !styleId.isEmpty()) {
                m_styles[styleId].basedOn = attributeValue(xml, u"val").toString();
            } else if (depth == 4 && name == u"vanish" && names.back() == u"rPr" &&
                       !styleId.isEmpty()) {
                m_styles[styleId].vanish = isOnValue(attributeValue(xml, u"val"));
            }
            names.push_back(name.toString());
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            names.pop_back();
            // Back at depth 1 the style has closed, so elements before the next style attach to
            // none.
            if (depth == 1)
                styleId.clear();
        }
    }
    if (xml.hasError()) {
        *error = package.xmlError(xml, part);
        return false;
    }
    return true;
}

std::optional<bool> ParagraphScanner::WordStyles::vanish(const QString &styleId) const {
    // If there is no default paragraph style the id is empty, the loop does not run and the result
    // is nullopt.
    QString id = styleId.isEmpty() ? m_defaultParagraphStyle : styleId;
    // A bounded walk: basedOn chains may loop in damaged documents.
    for (int step = 0; step < 32 && !id.isEmpty(); ++step) {
        const auto found = m_styles.constFind(id);
        if (found == m_styles.constEnd())
            break;
        // The nearest style in the chain that sets vanish decides: with Heading basedOn Normal and
        // only Normal setting vanish on, Heading gives true. An id missing from the table ends the
        // walk with nullopt.
        if (found->vanish)
            return found->vanish;
        id = found->basedOn;
    }
    return std::nullopt;
}

bool ParagraphScanner::scan(OoxmlPackage &package, const QString &partName, Markup markup,
                            TranslatableDocument &document, QString *error,
                            const WordStyles *styles) {
    TranslatableDocument::Part part;
    part.name = partName;
    if (!readPartText(package, partName, &part.text)) {
        *error = package.errorString();
        return false;
    }
    Scanner scanner(document, part, markup, styles);
    // A failure with no XML error is reported with the message that the part is empty.
    if (!scanner.run()) {
        *error = scanner.xml().hasError() ? package.xmlError(scanner.xml(), partName)
                                          : u"it is damaged (%1 is empty)"_s.arg(partName);
        return false;
    }
    // A part that gave no pieces is not added.
    if (!part.pieces.isEmpty())
        document.addPart(std::move(part));
    return true;
}

} // namespace Formats
