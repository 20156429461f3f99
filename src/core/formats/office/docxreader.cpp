/*
 * Turns the main document part of a .docx package into lines of visible text. DocxReader::read
 * opens the package, finds the document part, fills a StyleSheet from the styles part, then
 * streams the document part through a BodyReader. BodyReader walks the elements with its own depth
 * counter: startElement either lets the walk descend or consumes an element whole, and endElement
 * closes paragraphs and runs. readProperties serves both classes, pulling the style and vanish
 * settings out of one rPr or pPr. An XML error in either part makes the read fail with that error.
 */
#include "formats/office/docxreader.h"

#include "formats/office/ooxmlpackage.h"

#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

// Either of two namespace URIs marks math markup.
bool isMathNamespace(QStringView uri) {
    return uri == u"http://schemas.openxmlformats.org/officeDocument/2006/math" ||
           uri == u"http://purl.oclc.org/ooxml/officeDocument/math";
}

bool isCompatibilityNamespace(QStringView uri) {
    return uri == u"http://schemas.openxmlformats.org/markup-compatibility/2006";
}

// Takes the first attribute whose local name is val, in any namespace, and gives an empty view
// when there is none. The view lives only until the reader advances, so callers test or copy it at
// once.
QStringView wordValue(const QXmlStreamReader &xml) {
    for (const QXmlStreamAttribute &attribute : xml.attributes()) {
        if (attribute.name() == u"val")
            return attribute.value();
    }
    return {};
}

// The properties found in one rPr or pPr element (only what decides visibility).
struct Properties {
    QString style;
    // Unset means the element does not say and the style decides; set to false means shown even
    // under a hidden style.
    std::optional<bool> vanish;
    std::optional<bool> markVanish; // pPr only: the paragraph mark's own rPr
};

// Reads the properties element the reader is on, up to its end. Iterative, so deep nesting
// cannot exhaust the stack.
Properties readProperties(QXmlStreamReader &xml) {
    // Depth is 1 on the properties element itself and 2 on its children. In a pPr, a child rPr
    // holds the paragraph mark's settings, so <w:pPr><w:rPr><w:vanish/></w:rPr></w:pPr> sets
    // markVanish, not vanish. The loop also reads the properties element's end tag, so callers
    // must not count that end again.
    Properties properties;
    int depth = 1;
    bool inMarkProperties = false;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (!isWordNamespace(xml.namespaceUri()))
                continue;
            const QStringView name = xml.name();
            if (name == u"pStyle" || name == u"rStyle") {
                // Only a direct child names the style; a deeper pStyle or rStyle is ignored.
                if (depth == 2)
                    properties.style = wordValue(xml).toString();
            } else if (name == u"rPr" && depth == 2) {
                inMarkProperties = true;
            } else if (name == u"vanish") {
                const bool on = isOnValue(wordValue(xml));
                if (inMarkProperties && depth == 3)
                    properties.markVanish = on;
                else if (depth == 2)
                    properties.vanish = on;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (depth == 1)
                inMarkProperties = false;
        }
    }
    return properties;
}

// Whether text in a style is hidden, following basedOn; from styles.xml.
class StyleSheet {
public:
    // Depth 2 is a child of the root, such as a style or docDefaults. Each style is stored under
    // its styleId, with its basedOn and rPr vanish read from its direct children; an rPr two
    // levels under docDefaults (as in rPrDefault/rPr) gives the document default.
    void read(QXmlStreamReader &xml) {
        if (!OoxmlPackage::enterRoot(xml))
            return;
        QString styleId;
        bool inDefaults = false;
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::EndElement) {
                --depth;
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            ++depth;
            if (!isWordNamespace(xml.namespaceUri()))
                continue;
            const QStringView name = xml.name();
            if (depth == 2) {
                // Every new child of the root resets the current style, so a basedOn or rPr
                // outside a style is never given to the style before it.
                inDefaults = name == u"docDefaults";
                styleId.clear();
                if (name == u"style") {
                    bool isDefault = false;
                    bool paragraphStyle = false;
                    for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                        if (attribute.name() == u"styleId")
                            styleId = attribute.value().toString();
                        else if (attribute.name() == u"default")
                            isDefault = isOnValue(attribute.value());
                        else if (attribute.name() == u"type")
                            paragraphStyle = attribute.value() == u"paragraph";
                    }
                    // Of several default paragraph styles, the last one read wins.
                    if (isDefault && paragraphStyle)
                        m_defaultParagraphStyle = styleId;
                    // insert replaces, so a repeated styleId keeps only what its last definition
                    // states.
                    m_styles.insert(styleId, {});
                }
            } else if (name == u"basedOn" && depth == 3 && !styleId.isEmpty()) {
                m_styles[styleId].basedOn = wordValue(xml).toString();
            } else if (name == u"rPr" && depth == 3 && !styleId.isEmpty()) {
                const Properties properties = readProperties(xml);
                // readProperties has already read the rPr's end tag, so the depth it raised is
                // lowered here instead of by the EndElement branch.
                --depth;
                m_styles[styleId].vanish = properties.vanish;
            } else if (name == u"rPr" && depth == 4 && inDefaults) {
                const Properties properties = readProperties(xml);
                --depth;
                // A vanish the defaults leave unstated counts as shown.
                m_defaultVanish = properties.vanish.value_or(false);
            }
        }
    }

    // An empty id is the default paragraph style.
    bool isHidden(const QString &styleId) const {
        // Follows basedOn from the style until one states vanish; that value decides. An unknown
        // id, the end of the chain or 32 steps (which also ends a loop of styles based on each
        // other) fall back to the document default. For example, A basedOn B with vanish on in B
        // makes A hidden.
        QString id = styleId.isEmpty() ? m_defaultParagraphStyle : styleId;
        for (int step = 0; step < 32 && !id.isEmpty(); ++step) {
            const auto found = m_styles.constFind(id);
            if (found == m_styles.constEnd())
                break;
            if (found->vanish)
                return *found->vanish;
            id = found->basedOn;
        }
        return m_defaultVanish;
    }

private:
    // One style's own settings: its parent id and its stated vanish, if any.
    struct Style {
        QString basedOn;
        std::optional<bool> vanish;
    };
    QHash<QString, Style> m_styles;
    QString m_defaultParagraphStyle;
    bool m_defaultVanish = false;
};

class BodyReader {
public:
    BodyReader(QXmlStreamReader &xml, const StyleSheet &styles)
        : m_xml(xml)
        , m_styles(styles) {}

    QStringList read() {
        // Depth is 1 on the root. Only elements that startElement lets through raise it, since
        // consumed ones are already past their end tags and send no EndElement here.
        if (!OoxmlPackage::enterRoot(m_xml))
            return {};
        int depth = 1;
        while (depth > 0 && !m_xml.atEnd()) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (startElement())
                    ++depth;
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
                endElement();
            }
        }
        // Text after the last paragraph end is kept as a final line.
        if (!m_line.isEmpty())
            m_lines.append(m_line);
        return m_lines;
    }

private:
    // Text is shown only outside hidden runs and outside the code part of every open field.
    bool visible() const { return !m_runHidden && m_hiddenFields == 0; }

    void append(QStringView text) {
        if (visible())
            m_line += text;
    }

    // A break inside hidden text does not split the line.
    void lineBreak() {
        if (!visible())
            return;
        m_lines.append(m_line);
        m_line.clear();
    }

    // Handles a start tag; returns false when the element was consumed whole.
    bool startElement() {
        const QStringView uri = m_xml.namespaceUri();
        const QStringView name = m_xml.name();
        if (isCompatibilityNamespace(uri)) {
            // Of the alternatives, the fallback is the form every reader understands.
            if (name == u"Choice") {
                // Skipping Choice leaves the Fallback, whose children are then read like any
                // others; other compatibility elements, AlternateContent itself included, are
                // descended into.
                m_xml.skipCurrentElement();
                return false;
            }
            return true;
        }
        if (isMathNamespace(uri)) {
            if (name == u"t") {
                // readElementText leaves the reader on the end tag, so the element is reported as
                // consumed.
                append(m_xml.readElementText(QXmlStreamReader::SkipChildElements));
                return false;
            }
            // Other math elements are descended into so that nested math t text is found.
            return true;
        }
        // Elements of any other namespace are descended into; only the word-processing elements
        // inside them give text.
        if (!isWordNamespace(uri))
            return true;

        if (name == u"p") {
            // Paragraph state starts over. Without a pPr the mark counts as shown, and runs take
            // their hidden state from the default paragraph style when they start.
            m_paragraphStyle.clear();
            m_markHidden = false;
            m_runHidden = false;
        } else if (name == u"pPr") {
            const Properties properties = readProperties(m_xml);
            m_paragraphStyle = properties.style;
            // The mark's own vanish wins; when it is unstated, the paragraph style decides.
            m_markHidden = properties.markVanish.value_or(m_styles.isHidden(m_paragraphStyle));
            m_runHidden = m_styles.isHidden(m_paragraphStyle);
            return false;
        } else if (name == u"r") {
            // Each run starts from its paragraph style's state, before its own rPr is read.
            m_runHidden = m_styles.isHidden(m_paragraphStyle);
        } else if (name == u"rPr") {
            const Properties properties = readProperties(m_xml);
            // A direct vanish beats the run style, and a run style decides only through its own
            // chain: rStyle="Secret" with vanish on in Secret hides the run. With neither, the
            // paragraph style's state stays.
            if (properties.vanish)
                m_runHidden = *properties.vanish;
            else if (!properties.style.isEmpty())
                m_runHidden = m_styles.isHidden(properties.style);
            return false;
        } else if (name == u"t") {
            append(m_xml.readElementText(QXmlStreamReader::SkipChildElements));
            return false;
        } else if (name == u"tab" || name == u"ptab") {
            append(u"\t");
        } else if (name == u"br") {
            // A break without a type, or of any type but page or column, starts a new line.
            QStringView type;
            for (const QXmlStreamAttribute &attribute : m_xml.attributes()) {
                if (attribute.name() == u"type")
                    type = attribute.value();
            }
            if (type != u"page" && type != u"column")
                lineBreak();
        } else if (name == u"cr") {
            lineBreak();
        } else if (name == u"noBreakHyphen") {
            append(u"\u2011");
        } else if (name == u"fldChar") {
            QStringView type;
            for (const QXmlStreamAttribute &attribute : m_xml.attributes()) {
                if (attribute.name() == u"fldCharType")
                    type = attribute.value();
            }
            // Between "begin" and "separate" is the field's code, after it its result.
            if (type == u"begin") {
                // Each begin opens a field in its code part, and nested fields stack.
                // begin(outer), begin(inner), separate(inner), end(inner) leaves m_hiddenFields at
                // 1, so the outer field's code stays hidden until its own separate.
                m_fields.push_back(false);
                ++m_hiddenFields;
            } else if (type == u"separate" && !m_fields.empty() && !m_fields.back()) {
                // A separate without an open field, or a second one for the same field, is
                // ignored.
                m_fields.back() = true;
                --m_hiddenFields;
            } else if (type == u"end" && !m_fields.empty()) {
                // A field that ends without a separate had no result, so its hidden count is
                // undone here.
                if (!m_fields.back())
                    --m_hiddenFields;
                m_fields.pop_back();
            }
        } else if (name == u"del" || name == u"moveFrom" || name == u"delText" ||
                   name == u"instrText" || name == u"delInstrText" || name == u"drawing" ||
                   name == u"pict" || name == u"object" || name == u"txbxContent" ||
                   name == u"sdtPr" || name == u"rt" || name == u"sectPr" ||
                   name == u"footnoteReference" || name == u"endnoteReference") {
            // These elements give no text, with all their content: deleted and moved-away text,
            // field instructions, drawings and text boxes, control properties, section properties
            // and note reference marks among them.
            m_xml.skipCurrentElement();
            return false;
        }
        return true;
    }

    void endElement() {
        if (!isWordNamespace(m_xml.namespaceUri()))
            return;
        const QStringView name = m_xml.name();
        if (name == u"p") {
            // A hidden paragraph mark joins the paragraph to the next one.
            if (!m_markHidden) {
                m_lines.append(m_line);
                m_line.clear();
            }
            // The next paragraph starts shown; each run sets its own state anyway.
            m_runHidden = false;
        } else if (name == u"r") {
            // After a run, text outside runs takes the paragraph style's state again.
            m_runHidden = m_styles.isHidden(m_paragraphStyle);
        }
    }

    QXmlStreamReader &m_xml;
    // The reader and the style sheet belong to the caller and must outlive the BodyReader.
    const StyleSheet &m_styles;
    QStringList m_lines;
    QString m_line;
    QString m_paragraphStyle;
    bool m_markHidden = false;
    bool m_runHidden = false;
    std::vector<bool> m_fields; // per open field: true once its result part began
    int m_hiddenFields = 0;     // open fields still in their code part
};

} // namespace

ReadResult DocxReader::read(const QString &path, const QString &shownPath,
                            ZipArchive::Limits limits) {
    // Every failure message names shownPath, not the path actually opened.
    const auto failure = [&](const QString &reason) {
        return ReadResult::failure(
            u"Unable to read the Word document \"%1\": %2."_s.arg(displayPath(shownPath), reason));
    };
    OoxmlPackage package;
    if (!package.open(path, limits))
        return failure(package.errorString());
    QString document = package.mainPart();
    // Falls back to the usual path when the package names no main part.
    if (document.isEmpty() && package.hasPart(u"word/document.xml"_s))
        document = u"word/document.xml"_s;
    if (document.isEmpty() || !package.hasPart(document))
        return failure(u"it is not a Word document (no document part)"_s);

    StyleSheet styles;
    const QString stylesPart = package.relatedPart(document, u"styles");
    // Without a styles part the StyleSheet stays empty: no style and no default hides anything.
    if (!stylesPart.isEmpty() && package.hasPart(stylesPart)) {
        std::unique_ptr<QIODevice> device = package.openPart(stylesPart);
        if (!device)
            return failure(package.errorString());
        QXmlStreamReader xml(device.get());
        // StyleSheet::read reports nothing itself, so an XML error is taken from the reader
        // afterwards.
        styles.read(xml);
        if (xml.hasError())
            return failure(package.xmlError(xml, stylesPart));
    }

    std::unique_ptr<QIODevice> device = package.openPart(document);
    if (!device)
        return failure(package.errorString());
    QXmlStreamReader xml(device.get());
    BodyReader body(xml, styles);
    // A document part whose root cannot be entered gives no lines; any XML error met during the
    // walk fails the whole read.
    QStringList lines = body.read();
    if (xml.hasError())
        return failure(package.xmlError(xml, document));
    // The lines are returned with a default-constructed second field.
    return {std::move(lines), {}};
}

} // namespace Formats
