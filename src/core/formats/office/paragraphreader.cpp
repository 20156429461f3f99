#include "formats/office/paragraphreader.h"

#include "formats/inline/runtidier.h"
#include "formats/office/ooxmlpackage.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace Formats {

using Inline::Code;
using Inline::CodeType;

namespace {

bool isDrawingNamespace(QStringView uri) {
    return uri == u"http://schemas.openxmlformats.org/drawingml/2006/main" ||
           uri == u"http://purl.oclc.org/ooxml/drawingml/main";
}

// An on/off value: absent or empty is on.
bool isOn(QStringView value) {
    return value.isEmpty() || isOnValue(value);
}

QStringView attributeValue(const QXmlStreamAttributes &attributes, QStringView localName) {
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.name() == localName)
            return attribute.value();
    }
    return {};
}

// Properties compared without what makes no visible difference: language, spelling marks,
// revision ids, a run's hyperlink (an element of its own).
QString keyOf(QStringView properties) {
    if (properties.isEmpty())
        return {};
    static const QList<QStringView> droppedElements{u"lang", u"noProof", u"hlinkClick",
                                                    u"hlinkMouseOver"};
    static const QList<QStringView> droppedAttributes{u"lang",    u"altLang",  u"dirty",  u"err",
                                                      u"noProof", u"smtClean", u"smtId",  u"bmk",
                                                      u"rsidRPr", u"rsidR",    u"rsidDel"};
    // A slice of its part: its prefixes are declared elsewhere.
    QXmlStreamReader xml(properties.toString());
    xml.setNamespaceProcessing(false);
    QString key;
    int skip = 0;
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (skip > 0 || (depth > 1 && droppedElements.contains(xml.name()))) {
                ++skip;
                continue;
            }
            QStringList attributes;
            for (const QXmlStreamAttribute &a : xml.attributes()) {
                if (!droppedAttributes.contains(a.name()))
                    attributes.append(a.name() + u'=' + a.value());
            }
            attributes.sort();
            if (depth == 1) { // the properties element: its attributes (DrawingML's)
                key += attributes.join(u' ') + u'|';
                continue;
            }
            key += u'<' + xml.name() + u' ' + attributes.join(u' ') + u'>';
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (skip > 0) {
                --skip;
                continue;
            }
            if (depth > 0)
                key += u"</>";
        } else if (token == QXmlStreamReader::Characters && skip == 0 && !xml.isWhitespace()) {
            key += xml.text();
        }
    }
    return key == u"|" ? QString() : key;
}

// What a paragraph is made of, as read: runs' text, codes, elements around stretches,
// markers that make no code, and the parts of fields.
struct Item {
    enum class Kind { Text, Code, Container, Kept, FieldBegin, FieldSeparate, FieldEnd, Instr };
    Kind kind = Kind::Text;
    QString text;               // Text, Instr
    QString key;                // Text
    QString properties;         // Text
    TextRange element;          // Text: its text element
    Code code;                  // Code, Field*, Instr: what it stands for; Container: the pair
    bool start = false;         // Kept: a range's start
    std::vector<Item> children; // Container
    QString link;               // Text (DrawingML): the hyperlink of its run
    QString textMarkup;         // Text: its run with it alone, for a field kept whole
    // Container: a content control bound to a property.
    QString bindingStore;
    QString bindingXpath;
    QString bindingPrefixes;
};

// The items of a field, from its begin to its end, as one code: a hyperlink field around its
// result, any other field with its result kept whole.
void joinFields(std::vector<Item> &items, const QString &partText) {
    for (Item &item : items) {
        if (item.kind == Item::Kind::Container)
            joinFields(item.children, partText);
        // A run's text as markup of its own, for a field that keeps it.
        if (item.kind == Item::Kind::Text && item.element.from >= 0 && !item.code.close.isEmpty())
            item.textMarkup = item.code.open + item.properties +
                              QStringView(partText).sliced(item.element.from,
                                                           item.element.to - item.element.from) +
                              item.code.close;
    }
    std::vector<Item> out;
    out.reserve(items.size());
    // The markup an item stands for inside a field.
    const auto markupOf = [](const Item &item) {
        return item.kind == Item::Kind::Kept   ? item.text
               : item.kind == Item::Kind::Text ? item.textMarkup
                                               : item.code.open;
    };
    // Consecutive codes of field parts that stand alone become one code where they can.
    const auto appendCode = [&](Item item) {
        if (item.kind == Item::Kind::Text || item.kind == Item::Kind::Kept)
            item.code = Code::standalone(CodeType::Object, markupOf(item));
        item.kind = Item::Kind::Code;
        item.code.type = CodeType::Object;
        if (!out.empty() && out.back().kind == Item::Kind::Code &&
            out.back().code.type == CodeType::Object && out.back().code.from < 0 &&
            item.code.from < 0 && out.back().start) {
            out.back().code.open += item.code.open;
            return;
        }
        item.start = true; // "a field part": may take the next one in
        out.push_back(std::move(item));
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        Item &item = items[i];
        if (item.kind != Item::Kind::FieldBegin) {
            if (item.kind == Item::Kind::FieldSeparate || item.kind == Item::Kind::FieldEnd ||
                item.kind == Item::Kind::Instr)
                appendCode(std::move(item)); // a field from another paragraph
            else
                out.push_back(std::move(item));
            continue;
        }
        // Its end and separator, fields within counted.
        std::size_t separate = 0;
        std::size_t end = 0;
        int depth = 0;
        QString instruction;
        for (std::size_t j = i; j < items.size(); ++j) {
            const Item::Kind kind = items[j].kind;
            if (kind == Item::Kind::FieldBegin)
                ++depth;
            else if (kind == Item::Kind::Instr && depth == 1 && separate == 0)
                instruction += items[j].text;
            else if (kind == Item::Kind::FieldSeparate && depth == 1 && separate == 0)
                separate = j;
            else if (kind == Item::Kind::FieldEnd && --depth == 0) {
                end = j;
                break;
            }
        }
        const bool hyperlink =
            instruction.trimmed().startsWith(u"HYPERLINK"_s, Qt::CaseInsensitive);
        if (end == 0 || (hyperlink && separate == 0)) {
            // It goes on in another paragraph: its parts up to the result are codes, and the
            // result here is text.
            const std::size_t last = separate > 0 ? separate : items.size() - 1;
            for (std::size_t j = i; j <= last; ++j)
                appendCode(std::move(items[j]));
            i = last;
            continue;
        }
        if (hyperlink) {
            Item link;
            link.kind = Item::Kind::Container;
            link.code.type = CodeType::Element;
            for (std::size_t j = i; j <= separate; ++j)
                link.code.open += markupOf(items[j]);
            link.code.close = items[end].code.open;
            for (std::size_t j = separate + 1; j < end; ++j)
                link.children.push_back(std::move(items[j]));
            // Parts of fields inside its result.
            joinFields(link.children, partText);
            out.push_back(std::move(link));
            i = end;
            continue;
        }
        // One code for the whole field; a picture inside keeps its parts apart.
        bool ranged = false;
        for (std::size_t j = i; j <= end; ++j)
            ranged = ranged || items[j].code.from >= 0 || items[j].kind == Item::Kind::Container;
        if (!ranged) {
            Item field;
            field.kind = Item::Kind::Code;
            field.code.type = CodeType::Object;
            for (std::size_t j = i; j <= end; ++j)
                field.code.open += markupOf(items[j]);
            out.push_back(std::move(field));
        } else {
            for (std::size_t j = i; j <= end; ++j) {
                if (items[j].kind == Item::Kind::Code || items[j].kind == Item::Kind::Text ||
                    items[j].kind == Item::Kind::Kept) {
                    Item part = std::move(items[j]);
                    if (part.kind != Item::Kind::Code)
                        part.code = Code::standalone(CodeType::Object, markupOf(part));
                    part.kind = Item::Kind::Code;
                    out.push_back(std::move(part));
                } else if (items[j].kind == Item::Kind::Container) {
                    out.push_back(std::move(items[j]));
                } else {
                    appendCode(std::move(items[j]));
                }
            }
        }
        i = end;
    }
    items = std::move(out);
}

class Reader {
public:
    Reader(const QString &text, const QByteArray &utf8, ParagraphReader::Markup markup,
           const ParagraphReader::WordStyles *styles, QList<Piece> &pieces,
           QList<ParagraphReader::Binding> *bindings)
        : m_text(text)
        , m_word(markup == ParagraphReader::Markup::Word)
        , m_styles(styles)
        , m_pieces(pieces)
        , m_bindings(bindings) {
        if (utf8.isEmpty())
            m_xml.addData(text);
        else
            m_xml.addData(utf8);
    }

    bool run(QString *error) {
        while (!m_xml.atEnd()) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                startElement();
            else if (token == QXmlStreamReader::EndElement)
                endElement();
        }
        if (m_xml.hasError()) {
            *error = m_xml.errorString();
            return false;
        }
        return true;
    }

private:
    enum class Role {
        Other, // outside paragraphs, or inside something kept whole
        Paragraph,
        Skipped, // paragraph or run properties and the like, left where they are
        Run,
        RunProperties,
        Container,      // an element around a stretch: its children are content
        ContentControl, // w:sdt around a stretch
        ControlProperties,
        ControlContent,
        Code,    // content kept whole as a code
        RunCode, // a child of a run kept whole as a code
        Kept,    // a marker moved to an edge
        Dropped, // a spelling mark: left out of a paragraph made anew
    };

    struct Open {
        Role role = Role::Other;
        qsizetype start = 0;
        qsizetype tagEnd = 0; // where its start tag ends
        QString qualifiedName;
        QString declarations; // the namespace declarations of its start tag
        // What it turns into when it ends.
        CodeType codeType = CodeType::Object;
        std::optional<Item::Kind> fieldKind;
        bool keptStart = false;
        bool extendsContainer = false; // a smart tag's properties, part of its start
        bool holdsParagraphs = false;  // a text box, a note: paragraphs of their own inside
        // A content control: its binding, whether it shows placeholder text, its content.
        QString bindingStore;
        QString bindingXpath;
        QString bindingPrefixes;
        bool placeholderShown = false;
        Item *control = nullptr;
        qsizetype contentEnd = 0;
    };

    struct Paragraph {
        int depth = 0; // its element in m_open
        QString prefix;
        qsizetype regionStart = -1;
        qsizetype regionEnd = -1;
        std::vector<Item> items;
        std::vector<Item *> containers; // elements around the content read now
        bool styleHidden = false;
        // The run read now.
        QString runOpen;
        QString runClose;
        QString properties;
        bool runHidden = false;
        QString link; // DrawingML: the run's hyperlink

        std::vector<Item> &list() {
            return containers.empty() ? items : containers.back()->children;
        }
    };

    bool ours() const {
        return m_word ? isWordNamespace(m_xml.namespaceUri())
                      : isDrawingNamespace(m_xml.namespaceUri());
    }

    Paragraph *current() { return m_paragraphs.empty() ? nullptr : m_paragraphs.back().get(); }

    bool styleHides(const QString &styleId, bool otherwise) const {
        return m_styles ? m_styles->vanish(styleId).value_or(otherwise) : otherwise;
    }

    // Namespace declarations made inside the paragraph, from below its element down to the
    // open element @p to, inner ones last: markup taken out of its place takes them along.
    QString declarationsFor(int to) const {
        if (m_paragraphs.empty())
            return {};
        QString out;
        for (int i = m_paragraphs.back()->depth + 1; i <= to && i < int(m_open.size()); ++i)
            out += m_open[std::size_t(i)].declarations;
        return out;
    }

    // Those of @p declarations a start tag does not make itself, each prefix once.
    static QString missingDeclarations(QStringView startTag, const QString &declarations) {
        QString added;
        QStringList seen;
        const QStringList parts = declarations.split(u" xmlns"_s, Qt::SkipEmptyParts);
        for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
            const QString declaration = u" xmlns"_s + *it;
            const QString name = declaration.section(u'=', 0, 0);
            if (seen.contains(name) || startTag.contains(QString(name + u'=')))
                continue;
            seen.append(name);
            added += declaration;
        }
        return added;
    }

    // The markup with those declarations added to its first start tag.
    static QString withDeclarations(QString markup, const QString &declarations) {
        if (declarations.isEmpty() || markup.isEmpty())
            return markup;
        qsizetype nameEnd = 1;
        while (nameEnd < markup.size() && !markup.at(nameEnd).isSpace() &&
               markup.at(nameEnd) != u'>' && markup.at(nameEnd) != u'/')
            ++nameEnd;
        const qsizetype tagEnd = markup.indexOf(u'>');
        markup.insert(nameEnd,
                      missingDeclarations(QStringView(markup).first(tagEnd + 1), declarations));
        return markup;
    }

    QString slice(qsizetype from, qsizetype to) const { return m_text.sliced(from, to - from); }

    Open *nearest(Role role) {
        for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
            if (it->role == role)
                return &*it;
        }
        return nullptr;
    }

    void startElement() {
        const qsizetype offset = m_xml.characterOffset();
        Open open;
        open.start = m_text.lastIndexOf(u'<', offset - 1);
        open.tagEnd = offset;
        for (const QXmlStreamNamespaceDeclaration &d : m_xml.namespaceDeclarations()) {
            open.declarations +=
                d.prefix().isEmpty() ? u" xmlns=\""_s : u" xmlns:"_s + d.prefix() + u"=\"";
            open.declarations += d.namespaceUri().toString().toHtmlEscaped() + u'"';
        }
        const Role parent = m_open.empty() ? Role::Other : m_open.back().role;
        Paragraph *p = current();
        const QStringView name = m_xml.name();
        const bool mine = ours();

        // A paragraph anywhere but in a run's or properties' markup: in the body, a table, a
        // text box, a note.
        if (mine && name == u"p" && parent != Role::Run && parent != Role::RunProperties &&
            parent != Role::Skipped && parent != Role::Kept && parent != Role::Dropped) {
            // What holds it is copied with it written inside.
            for (Open &outer : m_open) {
                if (outer.role == Role::Code || outer.role == Role::RunCode)
                    outer.holdsParagraphs = true;
            }
            auto paragraph = std::make_unique<Paragraph>();
            paragraph->items.reserve(32); // items move as the list grows: they are large
            paragraph->depth = int(m_open.size());
            const QStringView qualified = m_xml.qualifiedName();
            paragraph->prefix = qualified.first(qualified.indexOf(u':') + 1).toString();
            paragraph->styleHidden = m_word && styleHides(QString(), false);
            m_paragraphs.push_back(std::move(paragraph));
            open.role = Role::Paragraph;
            m_open.push_back(std::move(open));
            return;
        }
        switch (parent) {
        case Role::Paragraph:
        case Role::Container:
        case Role::ControlContent:
            break;
        case Role::Run:
            runChild(open, mine, name);
            return;
        case Role::RunProperties:
            if (mine && m_word && name == u"vanish")
                p->runHidden = isOn(attributeValue(m_xml.attributes(), u"val"));
            else if (mine && m_word && name == u"rStyle")
                p->runHidden = styleHides(attributeValue(m_xml.attributes(), u"val").toString(),
                                          p->styleHidden);
            else if (mine && !m_word && name == u"hlinkClick")
                p->link = attributeValue(m_xml.attributes(), u"id").toString() + u'|' +
                          attributeValue(m_xml.attributes(), u"action").toString();
            open.role = Role::Skipped;
            m_open.push_back(std::move(open));
            return;
        case Role::Skipped:
            if (mine && m_word && name == u"pStyle" && int(m_open.size()) == p->depth + 2)
                p->styleHidden = styleHides(attributeValue(m_xml.attributes(), u"val").toString(),
                                            p->styleHidden);
            open.role = Role::Skipped;
            m_open.push_back(std::move(open));
            return;
        case Role::ControlProperties:
            if (Open *control = nearest(Role::ContentControl); control && mine) {
                const QXmlStreamAttributes attributes = m_xml.attributes();
                if (name == u"dataBinding") {
                    control->bindingStore = attributeValue(attributes, u"storeItemID").toString();
                    control->bindingXpath = attributeValue(attributes, u"xpath").toString();
                    control->bindingPrefixes =
                        attributeValue(attributes, u"prefixMappings").toString();
                } else if (name == u"showingPlcHdr") {
                    control->placeholderShown = isOn(attributeValue(attributes, u"val"));
                }
            }
            open.role = Role::Skipped;
            m_open.push_back(std::move(open));
            return;
        case Role::ContentControl: {
            Open &control = m_open.back();
            if (mine && name == u"sdtContent" && !control.placeholderShown) {
                open.role = Role::ControlContent;
                Item item;
                item.kind = Item::Kind::Container;
                item.code.type = CodeType::Element;
                item.code.open = withDeclarations(slice(control.start, offset),
                                                  declarationsFor(int(m_open.size()) - 2));
                item.bindingStore = control.bindingStore;
                item.bindingXpath = control.bindingXpath;
                item.bindingPrefixes = control.bindingPrefixes;
                p->list().push_back(std::move(item));
                p->containers.push_back(&p->list().back());
                control.control = p->containers.back();
            } else if (mine && name == u"sdtPr") {
                open.role = Role::ControlProperties;
            } else {
                // Its end properties, or the content of one showing placeholder text.
                open.role = Role::Other;
            }
            m_open.push_back(std::move(open));
            return;
        }
        default:
            // Inside something kept whole, or outside paragraphs.
            open.role = Role::Other;
            m_open.push_back(std::move(open));
            return;
        }
        // Content of the paragraph, or of an element around a stretch of it.
        if (parent == Role::Paragraph && mine && (name == u"pPr" || name == u"endParaRPr")) {
            open.role = Role::Skipped;
            m_open.push_back(std::move(open));
            return;
        }
        if (p->regionStart < 0)
            p->regionStart = open.start;
        contentElement(open, mine, name);
    }

    void contentElement(Open &open, bool mine, QStringView name) {
        Paragraph &p = *current();
        const QXmlStreamAttributes attributes = m_xml.attributes();
        if (mine && name == u"r") {
            open.role = Role::Run;
            open.qualifiedName = m_xml.qualifiedName().toString();
            // Made anew without revision ids, with the namespaces it may need.
            p.runOpen =
                u'<' + open.qualifiedName +
                missingDeclarations(open.declarations, declarationsFor(int(m_open.size()) - 1)) +
                open.declarations + u'>';
            p.runClose = "</"_L1 + open.qualifiedName + u'>';
            p.properties.clear();
            p.link.clear();
            p.runHidden = m_word && p.styleHidden;
            m_open.push_back(std::move(open));
            return;
        }
        if (m_word && mine) {
            static const QList<QStringView> starts{u"bookmarkStart",
                                                   u"commentRangeStart",
                                                   u"permStart",
                                                   u"moveFromRangeStart",
                                                   u"moveToRangeStart",
                                                   u"customXmlInsRangeStart",
                                                   u"customXmlDelRangeStart",
                                                   u"customXmlMoveFromRangeStart",
                                                   u"customXmlMoveToRangeStart"};
            static const QList<QStringView> ends{u"bookmarkEnd",
                                                 u"commentRangeEnd",
                                                 u"permEnd",
                                                 u"moveFromRangeEnd",
                                                 u"moveToRangeEnd",
                                                 u"customXmlInsRangeEnd",
                                                 u"customXmlDelRangeEnd",
                                                 u"customXmlMoveFromRangeEnd",
                                                 u"customXmlMoveToRangeEnd"};
            if (starts.contains(name) || ends.contains(name)) {
                open.role = Role::Kept;
                open.keptStart = starts.contains(name);
                m_open.push_back(std::move(open));
                return;
            }
            if (name == u"proofErr") {
                open.role = Role::Dropped;
                m_open.push_back(std::move(open));
                return;
            }
            const bool hyperlinkField =
                name == u"fldSimple" && attributeValue(attributes, u"instr")
                                            .trimmed()
                                            .startsWith(u"HYPERLINK"_s, Qt::CaseInsensitive);
            if (name == u"hyperlink" || name == u"ins" || name == u"moveTo" ||
                name == u"smartTag" || name == u"customXml" || name == u"dir" || name == u"bdo" ||
                hyperlinkField) {
                open.role = Role::Container;
                Item item;
                item.kind = Item::Kind::Container;
                item.code.type = CodeType::Element;
                item.code.open = withDeclarations(slice(open.start, open.tagEnd),
                                                  declarationsFor(int(m_open.size()) - 1));
                p.list().push_back(std::move(item));
                p.containers.push_back(&p.list().back());
                m_open.push_back(std::move(open));
                return;
            }
            if (name == u"sdt") {
                open.role = Role::ContentControl;
                m_open.push_back(std::move(open));
                return;
            }
            // The properties of a smart tag or custom element belong to its start.
            if ((name == u"smartTagPr" || name == u"customXmlPr") &&
                m_open.back().role == Role::Container && !p.containers.empty() &&
                p.containers.back()->children.empty()) {
                open.role = Role::Skipped;
                open.extendsContainer = true;
                m_open.push_back(std::move(open));
                return;
            }
        }
        // Anything else (deleted text, math, a field kept whole, a picture, markup not known)
        // is kept as it stands; DrawingML's line break is a break.
        open.role = Role::Code;
        open.codeType = !m_word && mine && name == u"br" ? CodeType::Break : CodeType::Object;
        m_open.push_back(std::move(open));
    }

    void runChild(Open &open, bool mine, QStringView name) {
        Paragraph &p = *current();
        const QXmlStreamAttributes attributes = m_xml.attributes();
        if (mine && name == u"rPr") {
            open.role = Role::RunProperties;
            m_open.push_back(std::move(open));
            return;
        }
        if (p.runHidden) {
            // Hidden text is not translated; it stays with its run.
            open.role = Role::RunCode;
            m_open.push_back(std::move(open));
            return;
        }
        if (mine && name == u"t") {
            const qsizetype start = open.start;
            const QString text = m_xml.readElementText(QXmlStreamReader::SkipChildElements);
            Item item;
            item.kind = Item::Kind::Text;
            item.text = text;
            item.key = key(p.properties);
            item.properties = p.properties;
            item.element = {start, qsizetype(m_xml.characterOffset()), false};
            item.link = p.link;
            // Its run, for a field that keeps its result whole (made when one does).
            item.code.open = p.runOpen;
            item.code.close = p.runClose;
            p.list().push_back(std::move(item));
            return;
        }
        if (m_word && mine && (name == u"noBreakHyphen" || name == u"softHyphen")) {
            const qsizetype start = open.start;
            m_xml.skipCurrentElement();
            Item item;
            item.kind = Item::Kind::Text;
            item.text =
                name == u"noBreakHyphen" ? QStringLiteral("\u2011") : QStringLiteral("\u00AD");
            item.key = key(p.properties);
            item.properties = p.properties;
            // Written as text with the rest: the element goes.
            item.element = {start, qsizetype(m_xml.characterOffset()), true};
            item.code.open = p.runOpen;
            item.code.close = p.runClose;
            p.list().push_back(std::move(item));
            return;
        }
        if (m_word && mine && name == u"lastRenderedPageBreak") {
            open.role = Role::Dropped;
            m_open.push_back(std::move(open));
            return;
        }
        if (m_word && mine && name == u"instrText") {
            const qsizetype start = open.start;
            const QString text = m_xml.readElementText(QXmlStreamReader::SkipChildElements);
            Item item;
            item.kind = Item::Kind::Instr;
            item.text = text;
            item.code.type = CodeType::Object;
            item.code.open = runMarkup(withDeclarations(slice(start, m_xml.characterOffset()),
                                                        declarationsFor(int(m_open.size()) - 1)));
            p.list().push_back(std::move(item));
            return;
        }
        open.role = Role::RunCode;
        if (m_word && mine && name == u"fldChar") {
            const QStringView type = attributeValue(attributes, u"fldCharType");
            open.fieldKind = type == u"begin"      ? Item::Kind::FieldBegin
                             : type == u"separate" ? Item::Kind::FieldSeparate
                                                   : Item::Kind::FieldEnd;
        } else if (m_word && mine && (name == u"tab" || name == u"ptab")) {
            open.codeType = CodeType::Tab;
        } else if (m_word && mine &&
                   ((name == u"br" && attributeValue(attributes, u"type") != u"page" &&
                     attributeValue(attributes, u"type") != u"column") ||
                    name == u"cr")) {
            open.codeType = CodeType::Break;
        }
        m_open.push_back(std::move(open));
    }

    // The key of run properties; most runs of a part share a few.
    QString key(const QString &properties) {
        auto found = m_keys.constFind(properties);
        if (found == m_keys.constEnd())
            found = m_keys.insert(properties, keyOf(properties));
        return *found;
    }

    // A child of the run read now as markup of a run of its own.
    QString runMarkup(const QString &child) const {
        const Paragraph &p = *m_paragraphs.back();
        return p.runOpen + p.properties + child + p.runClose;
    }

    void endElement() {
        const qsizetype end = m_xml.characterOffset();
        if (m_open.empty())
            return;
        Open open = std::move(m_open.back());
        m_open.pop_back();
        if (open.role == Role::Paragraph) {
            finishParagraph();
            return;
        }
        Paragraph *p = current();
        switch (open.role) {
        case Role::Paragraph:
        case Role::Other:
        case Role::Dropped:
        case Role::ControlProperties:
            break;
        case Role::Skipped:
            // A smart tag's properties go with its start tag.
            if (open.extendsContainer && !p->containers.empty())
                p->containers.back()->code.open += slice(open.start, end);
            break;
        case Role::RunProperties:
            p->properties =
                withDeclarations(slice(open.start, end), declarationsFor(int(m_open.size())));
            break;
        case Role::Run:
            break;
        case Role::Container:
            if (!p->containers.empty()) {
                Item *container = p->containers.back();
                p->containers.pop_back();
                if (end == open.tagEnd) {
                    // An empty element around nothing: kept whole.
                    container->kind = Item::Kind::Code;
                    container->code = Code::standalone(CodeType::Object, slice(open.start, end));
                } else {
                    container->code.close = slice(m_text.lastIndexOf(u'<', end - 1), end);
                }
            }
            break;
        case Role::ControlContent:
            if (!p->containers.empty())
                p->containers.pop_back();
            if (!m_open.empty())
                m_open.back().contentEnd = m_text.lastIndexOf(u'<', end - 1);
            break;
        case Role::ContentControl:
            if (open.control) {
                open.control->code.close = slice(open.contentEnd, end);
            } else {
                // Showing placeholder text, or without content: kept whole.
                Item item;
                item.kind = Item::Kind::Code;
                item.code.type = CodeType::Object;
                item.code.from = open.start;
                item.code.to = end;
                p->list().push_back(std::move(item));
            }
            break;
        case Role::Kept: {
            Item item;
            item.kind = Item::Kind::Kept;
            item.text =
                withDeclarations(slice(open.start, end), declarationsFor(int(m_open.size()) - 1));
            item.start = open.keptStart;
            p->list().push_back(std::move(item));
            break;
        }
        case Role::Code: {
            Item item;
            item.kind = Item::Kind::Code;
            item.code.type = open.codeType;
            // What holds paragraphs of its own is copied from its place, so that they are
            // written translated; other markup is taken as it is.
            if (open.holdsParagraphs) {
                item.code.from = open.start;
                item.code.to = end;
            } else {
                item.code.open = withDeclarations(slice(open.start, end),
                                                  declarationsFor(int(m_open.size()) - 1));
            }
            p->list().push_back(std::move(item));
            break;
        }
        case Role::RunCode: {
            Item item;
            item.kind = open.fieldKind.value_or(Item::Kind::Code);
            item.code.type = open.codeType;
            if (open.holdsParagraphs) {
                item.code.open = p->runOpen + p->properties;
                item.code.from = open.start;
                item.code.to = end;
                item.code.close = p->runClose;
            } else {
                item.code.open = runMarkup(withDeclarations(
                    slice(open.start, end), declarationsFor(int(m_open.size()) - 1)));
            }
            p->list().push_back(std::move(item));
            break;
        }
        }
        // The region ends with the last element of the paragraph's content.
        if (p && open.role != Role::Skipped && int(m_open.size()) == p->depth + 1)
            p->regionEnd = end;
    }

    void finishParagraph();

    const QString &m_text;
    QXmlStreamReader m_xml;
    bool m_word;
    const ParagraphReader::WordStyles *m_styles;
    QList<Piece> &m_pieces;
    QList<ParagraphReader::Binding> *m_bindings;
    std::vector<Open> m_open;
    std::vector<std::unique_ptr<Paragraph>> m_paragraphs;
    QHash<QString, QString> m_keys;
};

// Feeds the items of a list to the tidier; kept markers are gathered aside.
struct Feeder {
    Inline::RunTidier tidier;
    bool word = true;
    QStringList before;
    QStringList after;
    QList<TextRange> textElements;
    bool anyCode = false;
    // Content controls bound to properties, by the order their pairs open.
    QList<const Item *> controls;
    int pairsOpened = 0;
    QHash<int, const Item *> boundPairs; // pair number (1-based, in opening order) -> control

    void feed(const std::vector<Item> &items, bool top) {
        // Kept markers before the first content and after the last stay where they are.
        std::size_t first = items.size();
        std::size_t last = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].kind != Item::Kind::Kept) {
                first = std::min(first, i);
                last = i;
            }
        }
        QString openLink; // DrawingML: the hyperlink of the runs read now
        const auto closeLink = [&] {
            if (!openLink.isEmpty())
                tidier.closeElement();
            openLink.clear();
        };
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item &item = items[i];
            switch (item.kind) {
            case Item::Kind::Text: {
                if (!word && item.link != openLink) {
                    closeLink();
                    if (!item.link.isEmpty()) {
                        openLink = item.link;
                        Code link = Code::pair(CodeType::Element, QString(), QString());
                        tidier.openElement(link);
                        ++pairsOpened;
                        anyCode = true;
                    }
                }
                textElements.append(item.element);
                tidier.addText(item.text, item.key, item.properties, [](QStringView character) {
                    return Code::standalone(CodeType::Object, character.toString());
                });
                break;
            }
            case Item::Kind::Container:
                closeLink();
                tidier.openElement(item.code);
                ++pairsOpened;
                anyCode = true;
                if (!item.bindingXpath.isEmpty())
                    boundPairs.insert(pairsOpened, &item);
                feed(item.children, false);
                tidier.closeElement();
                break;
            case Item::Kind::Kept:
                if (top && i < first)
                    before.append(item.text);
                else if (top && i > last)
                    after.append(item.text);
                else if (item.start)
                    before.append(item.text);
                else
                    after.append(item.text);
                break;
            default:
                closeLink();
                tidier.addStandalone(item.code);
                anyCode = true;
                break;
            }
        }
        closeLink();
    }
};

void Reader::finishParagraph() {
    std::unique_ptr<Paragraph> p = std::move(m_paragraphs.back());
    m_paragraphs.pop_back();
    joinFields(p->items, m_text);
    Feeder feeder;
    feeder.word = m_word;
    feeder.feed(p->items, true);
    std::optional<Inline::Segment> segment = feeder.tidier.take();
    if (!segment || p->regionStart < 0 || p->regionEnd <= p->regionStart)
        return; // too much markup for one segment: the paragraph stays as it is
    // Which pair each bound control became: pairs are numbered in the order they open.
    QHash<int, int> boundIds; // pair number -> code id before the edges are cut
    if (!feeder.boundPairs.isEmpty()) {
        int pair = 0;
        for (const Inline::Token &token : Inline::tokens(segment->text())) {
            if (token.isMarker() && token.marker->side == Inline::Marker::Side::Open &&
                token.marker->type == CodeType::Element)
                boundIds.insert(++pair, token.marker->id);
        }
    }
    const QString fullBefore = segment->text();
    const Inline::Segment::Edges edges = segment->cutEdges();
    if (!std::any_of(edges.middle.cbegin(), edges.middle.cend(),
                     [](QChar c) { return c.isLetter(); }))
        return;
    Piece piece;
    piece.style = m_word ? TextStyle::Word : TextStyle::Slide;
    piece.text = edges.middle;
    piece.leading = edges.leading;
    piece.trailing = edges.trailing;
    piece.prefix = p->prefix;
    if (!feeder.anyCode && !segment->hasCodes()) {
        // One formatting: the translation goes into the text elements as they are.
        if (feeder.textElements.isEmpty())
            return;
        piece.elements = feeder.textElements;
        piece.textElement = p->prefix + u't';
    } else {
        piece.hasCodes = true;
        piece.region = {p->regionStart, p->regionEnd, false};
        piece.codes = segment->codes();
        piece.base = segment->base();
        piece.before = feeder.before.join(QString());
        piece.after = feeder.after.join(QString());
    }
    m_pieces.append(std::move(piece));
    if (m_bindings && !feeder.boundPairs.isEmpty()) {
        // The cut renumbered the codes: find each bound pair's new id by its place.
        const QList<Inline::Token> before = Inline::tokens(fullBefore);
        const QList<Inline::Token> after = Inline::tokens(segment->text());
        QHash<int, int> renumbered;
        for (qsizetype i = 0; i < before.size() && i < after.size(); ++i) {
            if (before[i].isMarker() && after[i].isMarker())
                renumbered.insert(before[i].marker->id, after[i].marker->id);
        }
        for (auto it = feeder.boundPairs.cbegin(); it != feeder.boundPairs.cend(); ++it) {
            ParagraphReader::Binding binding;
            binding.storeItemId = it.value()->bindingStore;
            binding.xpath = it.value()->bindingXpath;
            binding.prefixMappings = it.value()->bindingPrefixes;
            binding.piece = m_pieces.size() - 1;
            binding.codeId = renumbered.value(boundIds.value(it.key()), 0);
            m_bindings->append(binding);
        }
    }
}

} // namespace

bool ParagraphReader::WordStyles::read(const QString &stylesPart) {
    if (stylesPart.isEmpty())
        return true;
    QXmlStreamReader xml(stylesPart);
    // Only a style's own run properties count (w:style/w:rPr/w:vanish).
    QString styleId;
    int depth = 0;
    std::vector<QString> names;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView name = xml.name();
            const QXmlStreamAttributes attributes = xml.attributes();
            if (depth == 2 && name == u"style") {
                styleId = attributeValue(attributes, u"styleId").toString();
                m_styles.insert(styleId, {});
                const QStringView isDefault = attributeValue(attributes, u"default");
                if (!isDefault.isNull() && isOn(isDefault) &&
                    attributeValue(attributes, u"type") == u"paragraph")
                    m_defaultParagraphStyle = styleId;
            } else if (depth == 3 && name == u"basedOn" && !styleId.isEmpty()) {
                m_styles[styleId].basedOn = attributeValue(attributes, u"val").toString();
            } else if (depth == 4 && name == u"vanish" && !names.empty() &&
                       names.back() == u"rPr" && !styleId.isEmpty()) {
                m_styles[styleId].vanish = isOn(attributeValue(attributes, u"val"));
            }
            names.push_back(name.toString());
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            names.pop_back();
            if (depth == 1)
                styleId.clear();
        }
    }
    return !xml.hasError();
}

std::optional<bool> ParagraphReader::WordStyles::vanish(const QString &styleId) const {
    QString id = styleId.isEmpty() ? m_defaultParagraphStyle : styleId;
    // A bounded walk: basedOn chains may loop in damaged documents.
    for (int step = 0; step < 32 && !id.isEmpty(); ++step) {
        const auto found = m_styles.constFind(id);
        if (found == m_styles.constEnd())
            break;
        if (found->vanish)
            return found->vanish;
        id = found->basedOn;
    }
    return std::nullopt;
}

bool ParagraphReader::read(const QString &partText, Markup markup, QList<Piece> &pieces,
                           QString *error, const WordStyles *styles, QList<Binding> *bindings,
                           const QByteArray &utf8) {
    Reader reader(partText, utf8, markup, styles, pieces, bindings);
    return reader.run(error);
}

} // namespace Formats
