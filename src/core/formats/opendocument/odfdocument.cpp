#include "formats/opendocument/odfdocument.h"

#include "formats/common/worksizes.h"
#include "formats/inline/runtidier.h"
#include "formats/office/ooxmlpackage.h"
#include "formats/office/translatabledocument.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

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
    return {};
}

// Reads the paragraphs and headings of a part into pieces: their text with spans of other
// formatting as Formatting pairs, links and inline metadata as Element pairs, tabs and line
// breaks as codes, fields, notes, frames, comments and anything not known as Object codes;
// bookmarks, reference and index marks and change marks move to the paragraph's edges, soft
// page breaks are left out. White space in the character data is folded as OpenDocument
// readers fold it (a run of blanks, tabs and line breaks is one space, none at the start),
// so the layout of the XML never reaches a translation.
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

    bool run() {
        if (!OoxmlPackage::enterRoot(m_xml))
            return false;
        m_end = m_xml.characterOffset();
        m_open.push_back({});
        m_open.back().declarations = declarationsOf();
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
    enum class Role {
        Other,     // outside paragraphs, or inside something kept whole
        Paragraph, // text:p, text:h
        Span,      // text:span: formatting around its text
        Container, // text:a, text:meta: an element around a stretch
        Code,      // kept whole as a code
        Kept,      // a mark moved to an edge
        Dropped,   // a soft page break
        Skipped,   // tracked changes' deleted text; a spreadsheet cell's own markup
        Cell,
    };
    struct Open {
        Role role = Role::Other;
        qsizetype start = 0;
        qsizetype tagEnd = 0;
        QString declarations;
        bool numericCell = false;
        Inline::CodeType codeType = Inline::CodeType::Object;
        bool keptStart = true;
        bool holdsParagraphs = false;
    };
    struct Item {
        enum class Kind { Text, Code, Container, Kept };
        Kind kind = Kind::Text;
        QString text;
        QString properties; // Text: the span start tags around it
        TextRange element;  // Text: its character data or space element
        Inline::Code code;
        bool start = true; // Kept
        std::vector<Item> children;
    };
    struct Paragraph {
        int depth = 0;
        QString prefix;
        bool numeric = false;
        qsizetype regionStart = -1;
        qsizetype regionEnd = -1;
        std::vector<Item> items;
        std::vector<Item *> containers;
        QStringList spans;      // span start tags open now, outermost first
        bool afterSpace = true; // white space before now is folded into it
        bool anyCode = false;

        std::vector<Item> &list() {
            return containers.empty() ? items : containers.back()->children;
        }
    };

    QString declarationsOf() const {
        QString out;
        for (const QXmlStreamNamespaceDeclaration &d : m_xml.namespaceDeclarations()) {
            out += d.prefix().isEmpty() ? u" xmlns=\""_s : u" xmlns:"_s + d.prefix() + u"=\"";
            out += d.namespaceUri().toString().toHtmlEscaped() + u'"';
        }
        return out;
    }

    // Declarations made inside the paragraph down to the open element @p to, for markup taken
    // out of its place.
    QString declarationsFor(int to) const {
        if (m_paragraphs.empty())
            return {};
        QString out;
        for (int i = m_paragraphs.back()->depth + 1; i <= to && i < int(m_open.size()); ++i)
            out += m_open[std::size_t(i)].declarations;
        return out;
    }

    static QString withDeclarations(QString markup, const QString &declarations) {
        if (declarations.isEmpty() || markup.isEmpty())
            return markup;
        qsizetype nameEnd = 1;
        while (nameEnd < markup.size() && !markup.at(nameEnd).isSpace() &&
               markup.at(nameEnd) != u'>' && markup.at(nameEnd) != u'/')
            ++nameEnd;
        const QStringView startTag = QStringView(markup).first(markup.indexOf(u'>') + 1);
        QString added;
        for (const QString &part : declarations.split(u" xmlns"_s, Qt::SkipEmptyParts)) {
            const QString declaration = u" xmlns"_s + part;
            const QString name = declaration.section(u'=', 0, 0) + u'=';
            if (!startTag.contains(name) && !added.contains(name))
                added += declaration;
        }
        markup.insert(nameEnd, added);
        return markup;
    }

    QString slice(qsizetype from, qsizetype to) const {
        return m_part.text.sliced(from, to - from);
    }

    bool inNumericCell() const {
        for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
            if (it->role == Role::Cell)
                return it->numericCell;
        }
        return false;
    }

    Paragraph *current() { return m_paragraphs.empty() ? nullptr : m_paragraphs.back().get(); }

    // Whether the element read now is content of the paragraph read now.
    bool inContent() const {
        const Role parent = m_open.back().role;
        return !m_paragraphs.empty() &&
               (parent == Role::Paragraph || parent == Role::Span || parent == Role::Container);
    }

    void startElement(qsizetype from) {
        const QStringView uri = m_xml.namespaceUri();
        const QStringView name = m_xml.name();
        Open open;
        open.start = from;
        open.tagEnd = m_end;
        open.declarations = declarationsOf();
        const Role parent = m_open.back().role;
        if (uri == textNamespace && (name == u"p" || name == u"h") && parent != Role::Skipped &&
            parent != Role::Kept && parent != Role::Dropped) {
            for (Open &outer : m_open) {
                if (outer.role == Role::Code)
                    outer.holdsParagraphs = true;
            }
            auto paragraph = std::make_unique<Paragraph>();
            paragraph->depth = int(m_open.size());
            const QString qualified = m_xml.qualifiedName().toString();
            paragraph->prefix = qualified.left(qualified.indexOf(u':') + 1);
            paragraph->numeric = inNumericCell();
            m_paragraphs.push_back(std::move(paragraph));
            open.role = Role::Paragraph;
            m_open.push_back(std::move(open));
            return;
        }
        if (!inContent()) {
            if (uri == textNamespace && name == u"tracked-changes")
                open.role = Role::Skipped;
            else if (uri == tableNamespace && name == u"table-cell") {
                open.role = Role::Cell;
                const QXmlStreamAttributes attributes = m_xml.attributes();
                const QStringView type = attributeValue(attributes, officeNamespace, u"value-type");
                open.numericCell = (!type.isEmpty() && type != u"string") ||
                                   !attributeValue(attributes, tableNamespace, u"formula").isNull();
            } else if (parent == Role::Skipped || parent == Role::Kept || parent == Role::Dropped) {
                open.role = Role::Skipped;
            }
            m_open.push_back(std::move(open));
            return;
        }
        Paragraph &p = *current();
        if (p.regionStart < 0)
            p.regionStart = from;
        const int depth = int(m_open.size());
        if (uri == textNamespace && name == u"span") {
            open.role = Role::Span;
            p.spans.append(withDeclarations(slice(from, m_end), declarationsFor(depth - 1)));
        } else if (uri == textNamespace && (name == u"a" || name == u"meta")) {
            open.role = Role::Container;
            Item item;
            item.kind = Item::Kind::Container;
            item.code.type = Inline::CodeType::Element;
            item.code.open = withDeclarations(slice(from, m_end), declarationsFor(depth - 1));
            p.list().push_back(std::move(item));
            p.containers.push_back(&p.list().back());
        } else if (uri == textNamespace && name == u"s") {
            // Blanks that stay as they are: text, written back as blanks. A count is the
            // file's word only up to what a document may hold.
            const qint64 count = std::max<qint64>(
                1, attributeValue(m_xml.attributes(), textNamespace, u"c").toLongLong());
            m_repeated += count;
            if (m_repeated > WorkSizes::current().repeatedText) {
                m_problem = u"it asks for more repeated spaces than a document may hold (%L1 by "
                            u"%2, line %3; at most %L4)"_s.arg(m_repeated)
                                .arg(m_part.name)
                                .arg(m_xml.lineNumber())
                                .arg(WorkSizes::current().repeatedText);
                m_xml.raiseError(m_problem);
                return;
            }
            m_xml.skipCurrentElement();
            m_end = m_xml.characterOffset();
            addText(QString(count, u' '), {from, m_end, true});
            p.afterSpace = false;
            return;
        } else if (uri == textNamespace && name == u"soft-page-break") {
            open.role = Role::Dropped;
        } else if (uri == textNamespace &&
                   (name == u"bookmark" || name == u"bookmark-start" || name == u"bookmark-end" ||
                    name == u"reference-mark" || name == u"reference-mark-start" ||
                    name == u"reference-mark-end" || name == u"change" || name == u"change-start" ||
                    name == u"change-end" || name.endsWith(u"-mark") ||
                    name.endsWith(u"-mark-start") || name.endsWith(u"-mark-end"))) {
            open.role = Role::Kept;
            open.keptStart = !name.endsWith(u"-end");
        } else {
            open.role = Role::Code;
            open.codeType = Inline::CodeType::Object;
            if (uri == textNamespace && name == u"tab")
                open.codeType = Inline::CodeType::Tab;
            else if (uri == textNamespace && name == u"line-break")
                open.codeType = Inline::CodeType::Break;
        }
        m_open.push_back(std::move(open));
    }

    void addText(const QString &text, TextRange element) {
        Paragraph &p = *current();
        Item item;
        item.kind = Item::Kind::Text;
        item.text = text;
        item.properties = p.spans.join(QString());
        item.element = element;
        p.list().push_back(std::move(item));
    }

    void characters(qsizetype from) {
        if (!inContent())
            return;
        Paragraph &p = *current();
        // Folded as a reader folds it.
        QString text;
        const QStringView raw = m_xml.text();
        text.reserve(raw.size());
        for (const QChar c : raw) {
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
                if (!p.afterSpace)
                    text += u' ';
                p.afterSpace = true;
            } else {
                text += c;
                p.afterSpace = false;
            }
        }
        if (p.regionStart < 0)
            p.regionStart = from;
        if (m_open.size() == std::size_t(p.depth) + 1)
            p.regionEnd = m_end;
        if (!text.isEmpty())
            addText(text, {from, m_end, true});
        else
            p.list().push_back(keptWhiteSpace(from));
    }

    // Blanks folded into nothing stay in the region as they were.
    Item keptWhiteSpace(qsizetype from) const {
        Item item;
        item.kind = Item::Kind::Text;
        item.element = {from, m_end, true};
        return item;
    }

    void endElement() {
        Open open = std::move(m_open.back());
        m_open.pop_back();
        if (open.role == Role::Paragraph) {
            finishParagraph();
            return;
        }
        Paragraph *p = current();
        const int depth = int(m_open.size());
        switch (open.role) {
        case Role::Span:
            p->spans.removeLast();
            break;
        case Role::Container:
            if (!p->containers.empty()) {
                Item *container = p->containers.back();
                p->containers.pop_back();
                if (m_end == open.tagEnd) {
                    container->kind = Item::Kind::Code;
                    container->code =
                        Inline::Code::standalone(Inline::CodeType::Object, container->code.open);
                } else {
                    container->code.close = slice(m_part.text.lastIndexOf(u'<', m_end - 1), m_end);
                }
            }
            break;
        case Role::Kept: {
            Item item;
            item.kind = Item::Kind::Kept;
            item.text = withDeclarations(slice(open.start, m_end), declarationsFor(depth - 1));
            item.start = open.keptStart;
            p->list().push_back(std::move(item));
            break;
        }
        case Role::Code: {
            Item item;
            item.kind = Item::Kind::Code;
            item.code.type = open.codeType;
            if (open.holdsParagraphs) {
                item.code.from = open.start;
                item.code.to = m_end;
            } else {
                item.code.open =
                    withDeclarations(slice(open.start, m_end), declarationsFor(depth - 1));
            }
            // A line break is a blank to the folding around it; a tab is not.
            p->afterSpace = open.codeType == Inline::CodeType::Break;
            p->list().push_back(std::move(item));
            break;
        }
        default:
            break;
        }
        if (p && open.role != Role::Other && open.role != Role::Skipped &&
            open.role != Role::Cell && int(m_open.size()) == p->depth + 1)
            p->regionEnd = m_end;
    }

    struct Feeder {
        Inline::RunTidier tidier;
        QStringList before;
        QStringList after;
        QList<TextRange> elements;
        bool anyCode = false;

        void feed(const std::vector<Item> &items, bool top) {
            std::size_t first = items.size();
            std::size_t last = 0;
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (items[i].kind != Item::Kind::Kept) {
                    first = std::min(first, i);
                    last = i;
                }
            }
            for (std::size_t i = 0; i < items.size(); ++i) {
                const Item &item = items[i];
                switch (item.kind) {
                case Item::Kind::Text:
                    elements.append(item.element);
                    tidier.addText(item.text, item.properties, item.properties,
                                   [](QStringView character) {
                                       return Inline::Code::standalone(Inline::CodeType::Object,
                                                                       character.toString());
                                   });
                    break;
                case Item::Kind::Container:
                    anyCode = true;
                    tidier.openElement(item.code);
                    feed(item.children, false);
                    tidier.closeElement();
                    break;
                case Item::Kind::Kept:
                    if ((top && i < first) || (!(top && i > last) && item.start))
                        before.append(item.text);
                    else
                        after.append(item.text);
                    break;
                case Item::Kind::Code:
                    anyCode = true;
                    tidier.addStandalone(item.code);
                    break;
                }
            }
        }
    };

    void finishParagraph() {
        std::unique_ptr<Paragraph> p = std::move(m_paragraphs.back());
        m_paragraphs.pop_back();
        if (p->numeric || p->regionStart < 0 || p->regionEnd <= p->regionStart)
            return;
        Feeder feeder;
        feeder.feed(p->items, true);
        std::optional<Inline::Segment> segment = feeder.tidier.take();
        if (!segment)
            return;
        const Inline::Segment::Edges edges = segment->cutEdges();
        if (!std::any_of(edges.middle.cbegin(), edges.middle.cend(),
                         [](QChar c) { return c.isLetter(); }))
            return;
        Piece piece;
        piece.style = TextStyle::Odf;
        piece.text = edges.middle;
        piece.leading = edges.leading;
        piece.trailing = edges.trailing;
        piece.prefix = p->prefix;
        if (!feeder.anyCode && !segment->hasCodes()) {
            // One formatting: the translation goes into the first stretch of text, the other
            // stretches go.
            piece.elements = feeder.elements;
            piece.textElement = p->prefix + u"tab"_s;
        } else {
            piece.hasCodes = true;
            piece.region = {p->regionStart, p->regionEnd, false};
            piece.codes = segment->codes();
            piece.base = segment->base();
            piece.before = feeder.before.join(QString());
            piece.after = feeder.after.join(QString());
        }
        m_document.addPiece(m_part, std::move(piece));
    }

    TranslatableDocument &m_document;
    TranslatableDocument::Part &m_part;
    QXmlStreamReader m_xml;
    qint64 &m_repeated; // characters repeat counts added so far, in every part
    QString m_problem;
    qsizetype m_end = 0;
    std::vector<Open> m_open;
    std::vector<std::unique_ptr<Paragraph>> m_paragraphs;
};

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
