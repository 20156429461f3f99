/*
 * Walks one OOXML part's XML with QXmlStreamReader and cuts its paragraphs into translatable
 * pieces. The Scanner keeps a stack of local element names, with an empty entry for a foreign
 * namespace, so it can check an element's parents. It also keeps a stack of open paragraphs, so a
 * paragraph nested inside another, as in a text box, gathers its own piece while the outer one
 * waits. Each text element of a run records its character span in part.text and adds its text.
 * Tabs after the first text join the piece, and line breaks and paragraph ends flush it to the
 * document through addPiece. scan reads the part, runs the Scanner, turns failures into an error
 * message, and adds the part only when it yielded pieces.
 */
#include "batch/office/paragraphscanner.h"

#include "batch/office/ooxmlpackage.h"

#include <QXmlStreamReader>

#include <vector>

using namespace Qt::StringLiterals;

namespace Batch {

namespace {

// Both namespace URIs a package may use for WordprocessingML are accepted.
bool isWordNamespace(QStringView uri) {
    return uri == u"http://schemas.openxmlformats.org/wordprocessingml/2006/main" ||
           uri == u"http://purl.oclc.org/ooxml/wordprocessingml/main";
}

bool isDrawingNamespace(QStringView uri) {
    return uri == u"http://schemas.openxmlformats.org/drawingml/2006/main" ||
           uri == u"http://purl.oclc.org/ooxml/drawingml/main";
}

// Attributes are matched by local name only, whatever their prefix. The first match wins, and a
// missing attribute gives an empty view.
QStringView attributeValue(const QXmlStreamReader &xml, QStringView localName) {
    for (const QXmlStreamAttribute &attribute : xml.attributes()) {
        if (attribute.name() == localName)
            return attribute.value();
    }
    return {};
}

class Scanner {
public:
    Scanner(TranslatableDocument &document, TranslatableDocument::Part &part,
            ParagraphScanner::Markup markup)
        : m_document(document)
        , m_part(part)
        , m_word(markup == ParagraphScanner::Markup::Word)
        , m_xml(part.text) {}

    QXmlStreamReader &xml() { return m_xml; }

    bool run() {
        if (!OoxmlPackage::enterRoot(m_xml))
            return false;
        // enterRoot has already consumed the root's start tag, so this placeholder stands for the
        // root and keeps the stack balanced when its end tag pops.
        m_names.push_back(QString());
        while (!m_xml.atEnd()) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                start();
            } else if (token == QXmlStreamReader::EndElement) {
                // Only an end tag of a paragraph in the part's own namespace closes the innermost
                // open paragraph and flushes its last piece.
                if (ours() && m_xml.name() == u"p" && !m_paragraphs.empty()) {
                    flush();
                    m_paragraphs.pop_back();
                }
                // Each start tag seen by start() pushed one name. Elements consumed whole (skip,
                // text elements) pop their own entry, because their end tag never reaches this
                // loop.
                m_names.pop_back();
            }
        }
        return !m_xml.hasError();
    }

private:
    // runHidden belongs to the run being read; it is reset at every run start and set by a
    // hidden-run property.
    struct Paragraph {
        TranslatableDocument::Piece piece;
        QString text;
        bool runHidden = false;
    };

    bool ours() const {
        return m_word ? isWordNamespace(m_xml.namespaceUri())
                      : isDrawingNamespace(m_xml.namespaceUri());
    }

    // The local name of the element n levels up (0: the current one's parent); empty when it
    // is in another namespace.
    QStringView parent(std::size_t up = 0) const {
        // start() pushes the current element before these checks, so the second-to-last entry is
        // its parent. For example, with names [..., "r", "t"], parent() is "r" and parent(1) is
        // the element holding the run.
        return m_names.size() > up + 1 ? QStringView(m_names[m_names.size() - 2 - up])
                                       : QStringView();
    }

    // The start of the element whose start tag was just read.
    qsizetype elementStart() const {
        // characterOffset points just past the start tag's '>'. Searching back for '<' finds where
        // the tag begins, since '<' cannot occur unescaped inside the tag. For example, "<w:t>" at
        // 100 gives offset 105, and the search from 104 finds 100.
        return m_part.text.lastIndexOf(u'<', m_xml.characterOffset() - 1);
    }

    void skip() {
        // skipCurrentElement consumes everything through the matching end tag, so run() never sees
        // that end tag and the name is popped here.
        m_xml.skipCurrentElement();
        m_names.pop_back();
    }

    void start() {
        const bool mine = ours();
        const QStringView name = m_xml.name();
        m_names.push_back(mine ? name.toString() : QString());
        if (!mine)
            return;
        if (name == u"p") {
            // A nested paragraph gets its own entry; the outer paragraph's piece continues once
            // the inner one closes.
            m_paragraphs.emplace_back();
            return;
        }
        // Elements outside any paragraph contribute nothing.
        if (m_paragraphs.empty())
            return;
        Paragraph &paragraph = m_paragraphs.back();
        if (name == u"r") {
            paragraph.runHidden = false;
        } else if (name == u"t" && parent() == u"r") {
            const qsizetype from = elementStart();
            const QString qualifiedName = m_xml.qualifiedName().toString();
            // readElementText also consumes the end tag, so the offset read afterwards is just
            // past it, and the name is popped by hand.
            const QString text = m_xml.readElementText(QXmlStreamReader::SkipChildElements);
            m_names.pop_back();
            if (paragraph.runHidden)
                return;
            // The first text element's qualified name, with its prefix, is kept for the piece.
            if (paragraph.piece.elements.isEmpty())
                paragraph.piece.textElement = qualifiedName;
            // The span runs from the start tag's '<' to just past the end tag; false marks it as
            // text, not a tab.
            paragraph.piece.elements.append({from, qsizetype(m_xml.characterOffset()), false});
            paragraph.text += text;
        } else if (m_word && name == u"vanish" && parent() == u"rPr" && parent(1) == u"r") {
            // A run's properties come before its text, so this flag is set before the run's text
            // elements are read.
            paragraph.runHidden = isOnValue(attributeValue(m_xml, u"val"));
        } else if (m_word && name == u"tab" && parent() == u"r") {
            const qsizetype from = elementStart();
            skip();
            // A tab before any text stays where it is.
            if (paragraph.runHidden || paragraph.piece.elements.isEmpty())
                return;
            // The whole tab element is recorded as part of the piece and stands as '\t' in its
            // text.
            paragraph.piece.elements.append({from, qsizetype(m_xml.characterOffset()), true});
            paragraph.text += u'\t';
        } else if ((m_word && parent() == u"r" &&
                    ((name == u"br" && attributeValue(m_xml, u"type") != u"page" &&
                      attributeValue(m_xml, u"type") != u"column") ||
                     name == u"cr")) ||
                   (!m_word && name == u"br")) {
            // A break ends the current piece, and the paragraph goes on with a fresh one. A break
            // in a hidden run is ignored. Page and column breaks in Word markup do not split.
            if (!paragraph.runHidden)
                flush();
        } else if (m_word && (name == u"del" || name == u"moveFrom" || name == u"sdtPr" ||
                              name == u"instrText" || name == u"delText" || name == u"rt")) {
            // The whole subtree of each of these elements is passed over, so none of its text
            // reaches a piece.
            skip();
        } else if (!m_word && name == u"fld") {
            skip();
        }
    }

    // Only a piece holding at least one text element is added. The piece and text are cleared in
    // every case, so the next segment starts empty, while runHidden carries on.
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
    bool m_word;
    QXmlStreamReader m_xml;
    std::vector<QString> m_names;
    std::vector<Paragraph> m_paragraphs;
};

} // namespace

// Precondition: error must point to a string, since it is written without a check on failure.
bool ParagraphScanner::scan(OoxmlPackage &package, const QString &partName, Markup markup,
                            TranslatableDocument &document, QString *error) {
    TranslatableDocument::Part part;
    part.name = partName;
    if (!readPartText(package, partName, &part.text)) {
        *error = package.errorString();
        return false;
    }
    Scanner scanner(document, part, markup);
    if (!scanner.run()) {
        *error = scanner.xml().hasError() ? package.xmlError(scanner.xml(), partName)
                                          : u"it is damaged (%1 is empty)"_s.arg(partName);
        return false;
    }
    // A part that yielded no piece is not added to the document.
    if (!part.pieces.isEmpty())
        document.addPart(std::move(part));
    return true;
}

} // namespace Batch
