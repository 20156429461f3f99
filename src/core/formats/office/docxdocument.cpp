/*
 * Collects the translatable pieces of a .docx package into a TranslatableDocument.
 * readDocxDocument checks that the main part's root is a document and lists that part with its
 * related header, footer, footnotes, endnotes and comments parts. It reads the styles part once,
 * then passes each listed part to readParagraphPart in that order. readParagraphPart splits a part
 * into pieces with ParagraphReader and adds them, then follows each content-control binding:
 * storePart names the part the binding's store id points to, findElement locates the element its
 * path selects, and the result is added as an echo tied to that piece. The first part that fails
 * stops the read, with its message in *error.
 */
#include "formats/office/docxdocument.h"

#include "formats/office/ooxmlpackage.h"
#include "formats/office/paragraphreader.h"
#include "formats/office/translatabledocument.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

// The parts Word binds content controls to that are not custom XML: the core and the extended
// properties, by the ids Word gives them.
QString builtInStore(const QString &id) {
    // Ids match without regard to letter case; any other id gives an empty string, which storePart
    // takes to mean a custom XML item.
    if (id.compare(u"{6C3C8BC8-F283-45AE-878A-BAB7291924A1}"_s, Qt::CaseInsensitive) == 0)
        return u"core-properties"_s;
    if (id.compare(u"{6668398D-A668-4E3E-A5EB-62B293D839F1}"_s, Qt::CaseInsensitive) == 0)
        return u"extended-properties"_s;
    return {};
}

// The part a binding's store item id names: a property part, or the custom XML item whose
// properties carry that id.
QString storePart(OoxmlPackage &package, const QString &id) {
    const QString builtIn = builtInStore(id);
    if (!builtIn.isEmpty()) {
        // A built-in part is reached through the package's own relationships (the empty source
        // name), and counts only when its target exists in the package.
        const QString part = package.relatedPart(QString(), builtIn);
        return package.hasPart(part) ? part : QString();
    }
    // Custom XML items are tried by name, customXml/item1.xml to item64.xml; a missing number is
    // skipped rather than ending the search, so item3 is still looked at when item2 is absent.
    for (int i = 1; i <= 64; ++i) {
        const QString item = u"customXml/item%1.xml"_s.arg(i);
        if (!package.hasPart(item))
            continue;
        const QString props = package.relatedPart(item, u"customXmlProps");
        QString text;
        // An item without a properties relationship, or whose properties part cannot be read,
        // cannot be the store.
        if (props.isEmpty() || !readPartText(package, props, &text))
            continue;
        QXmlStreamReader xml(text);
        // The itemID is an attribute of the properties part's root element; the first item whose
        // id matches, ignoring case, is the store.
        if (!OoxmlPackage::enterRoot(xml))
            continue;
        for (const QXmlStreamAttribute &attribute : xml.attributes()) {
            if (attribute.name() == u"itemID" &&
                attribute.value().compare(id, Qt::CaseInsensitive) == 0)
                return item;
        }
    }
    return {};
}

// Where a simple XPath ("/ns1:coreProperties[1]/ns0:title[1]") points in a part: the content
// of the element, or the whole element when it is empty. Nullopt when it points nowhere or is
// more than a path of elements.
struct Found {
    TextRange range;
    QString emptyName; // the qualified name of an empty element, written out in full
};

// Reads prefixMappings as xmlns:prefix="uri" pairs and turns each slash-separated step into a
// namespace URI, a local name and a 1-based index. It then streams the part once, comparing an
// element with step n only when every open ancestor matched steps 1 to n-1.
std::optional<Found> findElement(const QString &text, const QString &xpath,
                                 const QString &prefixMappings) {
    QHash<QString, QString> namespaces;
    static const QRegularExpression mapping(uR"(xmlns:([\w.-]+)\s*=\s*['"]([^'"]*)['"])"_s);
    // A prefix declared twice keeps its last URI.
    for (const QRegularExpressionMatch &m : mapping.globalMatch(prefixMappings))
        namespaces.insert(m.captured(1), m.captured(2));
    struct Step {
        QString uri;
        QString name;
        int index = 1;
    };
    QList<Step> steps;
    // A step is an optional prefix, a name and an optional [n]; predicates, attributes, wildcards
    // or axes make the whole path fail. A prefix absent from the mappings gives an empty URI, as
    // no prefix does, and only elements in no namespace have that URI.
    static const QRegularExpression stepPattern(uR"(^(?:([\w.-]+):)?([\w.-]+)(?:\[(\d+)\])?$)"_s);
    for (const QString &part : xpath.split(u'/', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = stepPattern.match(part);
        if (!m.hasMatch())
            return std::nullopt;
        // With no index the first same-named child is meant; "[0]" can never match, since counts
        // start at 1.
        steps.append({namespaces.value(m.captured(1)), m.captured(2),
                      m.captured(3).isEmpty() ? 1 : m.captured(3).toInt()});
    }
    // A path of only slashes, or an empty one, selects nothing.
    if (steps.isEmpty())
        return std::nullopt;
    QXmlStreamReader xml(text);
    // How many elements of the next step's name each open element has had as children.
    QList<QHash<QString, int>> seen{{}};
    int matched = 0; // steps matched by the open elements
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // URI and local name together make the key, so title elements of two namespaces are
            // counted apart.
            const QString key = xml.namespaceUri() + u'|' + xml.name();
            // count is this element's 1-based place among its parent's children of the same name:
            // the third ns0:title under one parent gets 3.
            const int count = ++seen.last()[key];
            seen.append(QHash<QString, int>());
            // An element is a candidate for the next step only when it is a child of the deepest
            // matched element, that is, when every open element above it matched.
            if (matched == depth - 1 && matched < steps.size()) {
                const Step &step = steps.at(matched);
                if (xml.name() == step.name && xml.namespaceUri() == step.uri &&
                    count == step.index) {
                    ++matched;
                    if (matched == steps.size()) {
                        // After a start element the reader's offset is just past the start tag, so
                        // the last '<' before it opens that tag.
                        const qsizetype start = text.lastIndexOf(u'<', xml.characterOffset() - 1);
                        const qsizetype contentStart = xml.characterOffset();
                        const QString name = xml.qualifiedName().toString();
                        // Skipping reads the element's content and end tag. A self-closing element
                        // has neither, so the offset stays put and end equals contentStart; the
                        // range is then the whole tag, and the name is kept so that open and close
                        // tags can be written around new text.
                        xml.skipCurrentElement();
                        const qsizetype end = xml.characterOffset();
                        if (xml.hasError())
                            return std::nullopt;
                        if (end == contentStart)
                            return Found{{start, end, false}, name};
                        // Otherwise the range runs from after the start tag to the '<' of the end
                        // tag, child markup included; "<a></a>" gives an empty range here rather
                        // than the empty-element form.
                        const qsizetype endTag = text.lastIndexOf(u'<', end - 1);
                        return Found{{contentStart, endTag, false}, {}};
                    }
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Closing the deepest matched element undoes its step, so matched never counts an
            // element that is no longer open.
            if (matched == depth)
                --matched;
            --depth;
            seen.removeLast();
        }
    }
    // Reached when the path names no element, or when the reader stops on an error before finding
    // one.
    return std::nullopt;
}

// Pieces of a paragraph part; content controls bound to properties echo into them.
bool readParagraphPart(OoxmlPackage &package, const QString &partName,
                       TranslatableDocument &document, const ParagraphReader::WordStyles &styles,
                       QString *error) {
    TranslatableDocument::Part part;
    part.name = partName;
    QByteArray utf8;
    // The part is read as text and as UTF-8 bytes, both handed to ParagraphReader; a read failure
    // reports the package's own message.
    if (!readPartText(package, partName, &part.text, &utf8)) {
        *error = package.errorString();
        return false;
    }
    // No root element means an empty or malformed part. A second reader that tries to enter the
    // root tells the two apart, giving either the XML error with its position or an "is empty"
    // message.
    if (rootElementOf(part.text).isEmpty()) {
        QXmlStreamReader xml(part.text);
        OoxmlPackage::enterRoot(xml);
        *error = xml.hasError() ? package.xmlError(xml, partName)
                                : u"it is damaged (%1 is empty)"_s.arg(partName);
        return false;
    }
    QList<Piece> pieces;
    QList<ParagraphReader::Binding> bindings;
    QString reason;
    if (!ParagraphReader::read(part.text, ParagraphReader::Markup::Word, pieces, &reason, &styles,
                               &bindings, utf8)) {
        // For the message the part is read to its end again, so that xmlError can report where the
        // XML goes wrong.
        QXmlStreamReader xml(part.text);
        while (!xml.atEnd())
            xml.readNext();
        *error = package.xmlError(xml, partName);
        return false;
    }
    // Pieces keep their numbers in the part for the bindings.
    QList<qsizetype> kept(pieces.size(), -1);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const qsizetype before = part.pieces.size();
        // addPiece may leave a piece out of part.pieces; kept[i] then stays -1 and bindings to
        // that piece are skipped. A kept piece's index in part.pieces is what its echo refers to.
        document.addPiece(part, std::move(pieces[i]));
        if (part.pieces.size() > before)
            kept[i] = before;
    }
    QList<std::pair<QString, TextRange>> echoed;
    for (const ParagraphReader::Binding &binding : std::as_const(bindings)) {
        // A piece number out of range also gives -1.
        const qsizetype piece = kept.value(binding.piece, -1);
        const QString store = storePart(package, binding.storeItemId);
        QString storeText;
        // Each binding reads its store part anew; a binding without a kept piece, a known store or
        // readable store text adds nothing.
        if (piece < 0 || store.isEmpty() || !readPartText(package, store, &storeText))
            continue;
        const std::optional<Found> found =
            findElement(storeText, binding.xpath, binding.prefixMappings);
        if (!found)
            continue;
        // Several controls may show one property: the first says what it holds.
        bool known = false;
        // Two echoes are the same property when they name the same store part and start at the
        // same offset; only the first binding in part order is recorded.
        for (const auto &[name, range] : std::as_const(echoed))
            known = known || (name == store && range.from == found->range.from);
        if (known)
            continue;
        echoed.append({store, found->range});
        TranslatableDocument::Echo echo;
        echo.part = store;
        echo.range = found->range;
        echo.source = partName;
        echo.piece = piece;
        echo.codeId = binding.codeId;
        // Only an empty element has a name here. The range then covers the whole self-closing tag,
        // and before and after rebuild it as an open and a close tag of the same qualified name.
        if (!found->emptyName.isEmpty()) {
            const QString name = found->emptyName;
            echo.before = u'<' + name + u'>';
            echo.after = "</"_L1 + name + u'>';
        }
        document.addEcho(std::move(echo), storeText);
    }
    // A part whose pieces were all left out is not added, although echoes from its bindings are
    // already in the document.
    if (!part.pieces.isEmpty())
        document.addPart(std::move(part));
    return true;
}

} // namespace

bool readDocxDocument(OoxmlPackage &package, TranslatableDocument &document, QString *error) {
    // Falls back to the usual document part path when the package names no main part.
    QString main = package.mainPart();
    if (main.isEmpty() && package.hasPart(u"word/document.xml"_s))
        main = u"word/document.xml"_s;
    if (main.isEmpty() || !package.hasPart(main)) {
        *error = u"it is not a Word document (no document part)"_s;
        return false;
    }
    // Another kind of package under a Word name has a main part of its own kind.
    QString mainText;
    if (!readPartText(package, main, &mainText)) {
        *error = package.errorString();
        return false;
    }
    // Only the root's local name is compared.
    if (rootElementOf(mainText) != u"document") {
        *error = u"it is not a Word document (its main part is not a document)"_s;
        return false;
    }
    // The main part comes first, then related parts grouped by type in the order header, footer,
    // footnotes, endnotes, comments, and within a type in relationship order; duplicates and
    // targets missing from the package are left out.
    QStringList parts{main};
    const QList<OoxmlPackage::Relationship> related = package.relationships(main);
    for (const QStringView type : {u"header", u"footer", u"footnotes", u"endnotes", u"comments"}) {
        for (const OoxmlPackage::Relationship &relationship : related) {
            if (relationship.type == type && !parts.contains(relationship.target) &&
                package.hasPart(relationship.target))
                parts.append(relationship.target);
        }
    }
    ParagraphReader::WordStyles styles;
    // Styles are read once and shared by every part; without a styles part the defaults of
    // WordStyles apply.
    const QString stylesPart = package.relatedPart(main, u"styles");
    if (!stylesPart.isEmpty() && package.hasPart(stylesPart)) {
        QString text;
        if (!readPartText(package, stylesPart, &text)) {
            *error = package.errorString();
            return false;
        }
        if (!styles.read(text)) {
            // The styles text is read to its end again so that xmlError can report where it goes
            // wrong.
            QXmlStreamReader xml(text);
            while (!xml.atEnd())
                xml.readNext();
            *error = package.xmlError(xml, stylesPart);
            return false;
        }
    }
    // Parts are read in list order; when one fails, the pieces of earlier parts stay in the
    // document.
    for (const QString &part : parts) {
        if (!readParagraphPart(package, part, document, styles, error))
            return false;
    }
    return true;
}

} // namespace Formats
