/*
 * Reads an HTML page with gumbo into translatable pieces and writes translations back into the
 * page's original bytes. The Reader walks the tree from the root: block elements split the text,
 * and each run of text and phrasing elements becomes one segment, with the phrasing elements as
 * codes that record their byte ranges. alt and title values become pieces of their own, tied to
 * the piece whose markup holds them. Writing replaces pieces' byte ranges through TextEdits,
 * rendering a code's markup from the page with the pieces inside it translated, and sets the lang
 * attribute of the html start tag.
 */
#include "formats/markup/htmlpage.h"

#include "formats/common/languagetag.h"

#include <QRegularExpression>

#include <gumbo.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace Formats::Markup {

namespace {

using Inline::Code;
using Inline::CodeType;

// Phrasing elements: their text is part of the block around them.
bool isInlineTag(GumboTag tag) {
    // UNKNOWN is included, so elements with names gumbo does not know stay inside the text around
    // them.
    switch (tag) {
    case GUMBO_TAG_A:
    case GUMBO_TAG_ABBR:
    case GUMBO_TAG_ACRONYM:
    case GUMBO_TAG_B:
    case GUMBO_TAG_BDI:
    case GUMBO_TAG_BDO:
    case GUMBO_TAG_BIG:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_BUTTON:
    case GUMBO_TAG_CITE:
    case GUMBO_TAG_DATA:
    case GUMBO_TAG_DEL:
    case GUMBO_TAG_DFN:
    case GUMBO_TAG_EM:
    case GUMBO_TAG_FONT:
    case GUMBO_TAG_I:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_INS:
    case GUMBO_TAG_KBD:
    case GUMBO_TAG_LABEL:
    case GUMBO_TAG_MARK:
    case GUMBO_TAG_NOBR:
    case GUMBO_TAG_Q:
    case GUMBO_TAG_RP:
    case GUMBO_TAG_RT:
    case GUMBO_TAG_RUBY:
    case GUMBO_TAG_S:
    case GUMBO_TAG_SAMP:
    case GUMBO_TAG_SMALL:
    case GUMBO_TAG_SPAN:
    case GUMBO_TAG_STRIKE:
    case GUMBO_TAG_STRONG:
    case GUMBO_TAG_SUB:
    case GUMBO_TAG_SUP:
    case GUMBO_TAG_TIME:
    case GUMBO_TAG_TT:
    case GUMBO_TAG_U:
    case GUMBO_TAG_VAR:
    case GUMBO_TAG_WBR:
    case GUMBO_TAG_UNKNOWN:
        return true;
    default:
        return false;
    }
}

// Elements whose content is never translated; those that stand inside text are kept there
// whole, as objects.
bool isUntouchedTag(GumboTag tag) {
    // Besides skipping content, roleOf uses this with isUntouchedInline to decide whether such an
    // element stands in text as an object or splits it.
    switch (tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_CODE:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_MATH:
        return true;
    default:
        return false;
    }
}

bool isUntouchedInline(GumboTag tag) {
    // Of the untouched tags, only pre, plaintext and xmp always split text. The rest, such as
    // script or code, may stand inside a run as an object when they hold no block.
    return tag != GUMBO_TAG_PRE && tag != GUMBO_TAG_PLAINTEXT && tag != GUMBO_TAG_XMP;
}

// Void phrasing elements; except br, roleOf makes them objects.
bool isVoid(GumboTag tag) {
    return tag == GUMBO_TAG_IMG || tag == GUMBO_TAG_INPUT || tag == GUMBO_TAG_WBR ||
           tag == GUMBO_TAG_BR;
}

bool marksUntranslated(const GumboElement &element) {
    const GumboAttribute *translate = gumbo_get_attribute(&element.attributes, "translate");
    // Only the value "no" counts, in any case; translate="yes", or an empty value, leaves the
    // element translated.
    return translate && QByteArrayView(translate->value).compare("no", Qt::CaseInsensitive) == 0;
}

bool isElement(const GumboNode *node) {
    // Template nodes count as elements, so their children are walked like any others.
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

bool isHtmlWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Text as it shows: every run of HTML's blanks one space.
QString collapsed(const char *text) {
    // Works in place, since write never passes read. Example: "a \n\t b" becomes "a b". Blanks at
    // either edge shrink to one space but are not removed.
    QString out = QString::fromUtf8(text);
    qsizetype write = 0;
    bool blank = false;
    for (qsizetype read = 0; read < out.size(); ++read) {
        const QChar c = out.at(read);
        const bool isBlank = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
        if (isBlank) {
            if (!blank)
                out[write++] = u' ';
            blank = true;
        } else {
            out[write++] = c;
            blank = false;
        }
    }
    out.truncate(write);
    return out;
}

// With asciiOnly, each non-ASCII character becomes a decimal reference, a surrogate pair taken as
// one code point: "é" becomes "&#233;". The page then stays ASCII under whatever charset it
// declares.
QString escapedText(QStringView text, bool asciiOnly) {
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'&')
            out += u"&amp;"_s;
        else if (c == u'<')
            out += u"&lt;"_s;
        else if (c == u'>')
            out += u"&gt;"_s;
        else if (asciiOnly && c.unicode() > 0x7F) {
            char32_t code = c.unicode();
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                code = QChar::surrogateToUcs4(c, text.at(++i));
            out += u"&#%1;"_s.arg(quint32(code));
        } else {
            out += c;
        }
    }
    return out;
}

// The character set a page declares in a <meta> near its start, lower case; empty: none.
QString declaredCharset(const QByteArray &bytes) {
    static const QRegularExpression meta(
        u"<meta[^>]+charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_:.-]+)"_s,
        QRegularExpression::CaseInsensitiveOption);
    // Only the first 4096 bytes are searched, read as Latin-1 so that every byte maps to one
    // character. The first charset= inside a meta tag wins, which covers both <meta charset> and
    // http-equiv content.
    const QRegularExpressionMatch match = meta.match(QString::fromLatin1(bytes.left(4096)));
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

} // namespace

// Walks gumbo's tree: blocks split text into pieces, phrasing elements become codes.
class HtmlPage::Reader {
public:
    // Offsets are measured from @p base, the first byte of the whole page, so they index the
    // page's bytes even when a BOM was skipped before parsing.
    Reader(HtmlPage &page, const char *base)
        : m_page(page)
        , m_base(base) {}

    // Children gather in pending until something breaks the run: a block, walked recursively, an
    // untouched element or a CDATA node. Each flushed run becomes at most one piece. The element's
    // own alt and title values become pieces with no owner.
    void container(GumboNode *node) {
        GumboElement &element = node->v.element;
        addAttributes(element, -1);
        QList<GumboNode *> pending;
        const auto flush = [&]() {
            if (!pending.isEmpty())
                run(pending);
            pending.clear();
        };
        for (unsigned i = 0; i < element.children.length; ++i) {
            auto *child = static_cast<GumboNode *>(element.children.data[i]);
            // Text, white space and comment nodes join the run; feed turns comments into objects.
            if (!isElement(child)) {
                if (child->type != GUMBO_NODE_CDATA)
                    pending.append(child);
                else
                    flush();
                continue;
            }
            switch (roleOf(child)) {
            case Role::Inline:
            case Role::InlineObject:
                pending.append(child);
                break;
            case Role::Untouched:
                flush();
                break;
            case Role::Block:
                flush();
                container(child);
                break;
            }
        }
        flush();
    }

private:
    enum class Role { Inline, InlineObject, Untouched, Block };

    // An element in another namespace, marked translate="no" or untouched, is an object inside
    // text when it is phrasing-like and holds no block; otherwise it splits the run. Ordinary
    // phrasing elements without blocks are Inline, except void ones other than br, which are
    // objects. Examples: <img> is InlineObject, <span> is Inline, and a <span> around a <p> is
    // Block.
    Role roleOf(GumboNode *node) {
        const GumboElement &element = node->v.element;
        if (element.tag_namespace != GUMBO_NAMESPACE_HTML || marksUntranslated(element) ||
            isUntouchedTag(element.tag)) {
            const bool inlineTag = isInlineTag(element.tag) || isUntouchedInline(element.tag) ||
                                   element.tag_namespace != GUMBO_NAMESPACE_HTML;
            return inlineTag && !hasBlock(node) ? Role::InlineObject : Role::Untouched;
        }
        if (isInlineTag(element.tag) && !hasBlock(node))
            return isVoid(element.tag) && element.tag != GUMBO_TAG_BR ? Role::InlineObject
                                                                      : Role::Inline;
        return Role::Block;
    }

    // Whether an element holds a block anywhere (a link around a paragraph): it is then a
    // block itself.
    bool hasBlock(GumboNode *node) {
        // Cached per node, because container and feed both ask roleOf, and each query may walk a
        // whole subtree.
        const auto known = m_hasBlock.constFind(node);
        if (known != m_hasBlock.constEnd())
            return *known;
        bool found = false;
        const GumboElement &element = node->v.element;
        for (unsigned i = 0; i < element.children.length && !found; ++i) {
            auto *child = static_cast<GumboNode *>(element.children.data[i]);
            if (!isElement(child))
                continue;
            const GumboElement &inner = child->v.element;
            // A child is a block when it is an HTML element that is neither phrasing nor
            // untouched. Any other element child is searched further down.
            found = (!isInlineTag(inner.tag) && !isUntouchedTag(inner.tag) &&
                     inner.tag_namespace == GUMBO_NAMESPACE_HTML) ||
                    hasBlock(child);
        }
        m_hasBlock.insert(node, found);
        return found;
    }

    qsizetype offsetOf(const char *pointer) const { return pointer - m_base; }

    // The first and last byte a node's markup and text cover; -1 when it has none.
    qsizetype startOf(GumboNode *node) const {
        // Text nodes start at their original text. An element gumbo made has no start tag, so it
        // starts where its first child with bytes does.
        if (!isElement(node))
            return node->v.text.original_text.length ? offsetOf(node->v.text.original_text.data)
                                                     : -1;
        const GumboElement &element = node->v.element;
        if (element.original_tag.length)
            return offsetOf(element.original_tag.data);
        for (unsigned i = 0; i < element.children.length; ++i)
            if (const qsizetype at = startOf(static_cast<GumboNode *>(element.children.data[i]));
                at >= 0)
                return at;
        return -1;
    }
    // The largest end among the start tag, the children and the end tag, so an element whose end
    // tag gumbo inferred ends at its last child.
    qsizetype endOf(GumboNode *node) const {
        if (!isElement(node)) {
            const GumboStringPiece &text = node->v.text.original_text;
            return text.length ? offsetOf(text.data) + qsizetype(text.length) : -1;
        }
        const GumboElement &element = node->v.element;
        qsizetype end = element.original_tag.length ? offsetOf(element.original_tag.data) +
                                                          qsizetype(element.original_tag.length)
                                                    : -1;
        for (unsigned i = 0; i < element.children.length; ++i)
            end = std::max(end, endOf(static_cast<GumboNode *>(element.children.data[i])));
        if (element.original_end_tag.length)
            end = std::max(end, offsetOf(element.original_end_tag.data) +
                                    qsizetype(element.original_end_tag.length));
        return end;
    }

    // An alt or title value to translate, found in a start tag.
    struct AttributeValue {
        qsizetype from;
        qsizetype to;
        // The quote around the original value, 0 when it had none; from and to include the quotes,
        // which pieceText writes back.
        char quote;
        QString text;
    };

    void collectAttributes(const GumboElement &element, QList<AttributeValue> &out) const {
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto *attribute = static_cast<const GumboAttribute *>(element.attributes.data[i]);
            const QByteArrayView name(attribute->name);
            if (name != "alt" && name != "title")
                continue;
            const GumboStringPiece &value = attribute->original_value;
            if (!value.length)
                continue;
            const char first = value.data[0];
            const char quote = first == '"' || first == '\'' ? first : 0;
            // The range covers the value as written in the page; the text is the decoded value
            // with blanks collapsed and trimmed.
            out.append({offsetOf(value.data), offsetOf(value.data) + qsizetype(value.length), quote,
                        collapsed(attribute->value).trimmed()});
        }
    }

    // Adds attribute values as pieces held by @p owner (or standing alone).
    void addAttributes(const QList<AttributeValue> &values, int owner) {
        // Each value becomes a piece with its own segment; a value that make turns down is
        // skipped. With an owner, it is listed among that piece's children, which renderRange
        // translates when it copies the tag holding it.
        for (const AttributeValue &value : values) {
            Inline::SegmentBuilder builder;
            builder.addText(value.text);
            auto marked =
                MarkedPiece::make(builder.take(), value.from, value.to, m_page.m_segments);
            if (!marked)
                continue;
            Piece piece;
            piece.marked = *std::move(marked);
            piece.owner = owner;
            piece.attribute = true;
            piece.quote = value.quote;
            if (owner >= 0)
                m_page.m_pieces[owner].children.append(int(m_page.m_pieces.size()));
            m_page.m_pieces.append(std::move(piece));
        }
    }
    void addAttributes(const GumboElement &element, int owner) {
        if (marksUntranslated(element))
            return;
        QList<AttributeValue> values;
        collectAttributes(element, values);
        addAttributes(values, owner);
    }

    // What feeding a stretch of text into a segment has found.
    struct RunState {
        Inline::SegmentBuilder builder;
        // The next byte the run expects; ok turns false once the run cannot be one segment.
        // attributes holds alt and title values met on the way, to be added once the run's piece
        // exists.
        qsizetype cursor = 0;
        bool ok = true;
        QList<AttributeValue> attributes;
    };

    // Every node must start exactly at the cursor. Text moves it to the node's end, an object to
    // its end, and an inline element first past its start tag and then past its end tag. Example:
    // "<b>Hi</b> x" goes 0, 3, 5, 9, then to the end.
    void feed(GumboNode *node, RunState &state) {
        if (!state.ok)
            return;
        const qsizetype start = startOf(node);
        const qsizetype end = endOf(node);
        if (start < 0)
            return; // nothing of it stands in the page
        // Every byte of the stretch must be text or a code, in the order of the page; a tree
        // the parser rearranged leaves the stretch as it is.
        if (start != state.cursor) {
            state.ok = false;
            return;
        }
        if (!isElement(node)) {
            if (node->type == GUMBO_NODE_COMMENT) {
                addObject(state, start, end, u"comment"_s);
            } else {
                // Characters of the markers' range in the page become objects holding that
                // character, so they are written back unchanged.
                state.builder.addText(collapsed(node->v.text.text), [](QStringView c) {
                    return Code::standalone(CodeType::Object, c.toString());
                });
                state.cursor = end;
            }
            return;
        }
        GumboElement &element = node->v.element;
        const QString label = QString::fromUtf8(gumbo_normalized_tagname(element.tag));
        // Only elements gumbo made itself have no start tag; they add no code.
        if (!element.original_tag.length) {
            // Made by the parser: its children stand for themselves.
            for (unsigned i = 0; i < element.children.length; ++i)
                feed(static_cast<GumboNode *>(element.children.data[i]), state);
            return;
        }
        const Role role = roleOf(node);
        // Anything but a plain phrasing element becomes one object over its whole markup. A void
        // object's alt or title still goes on the run's attribute list.
        if (role != Role::Inline) {
            if (role == Role::InlineObject && !marksUntranslated(element) && isVoid(element.tag))
                collectAttributes(element, state.attributes);
            addObject(state, start, end, label);
            return;
        }
        const qsizetype tagEnd = start + qsizetype(element.original_tag.length);
        // A br is a Break code over its own tag only.
        if (element.tag == GUMBO_TAG_BR) {
            Code code = Code::standalone(CodeType::Break);
            code.from = start;
            code.to = tagEnd;
            code.label = label;
            // addStandalone returns 0 when no id is left; the run is then left as it is in the
            // page.
            state.ok = state.builder.addStandalone(code) != 0;
            state.cursor = tagEnd;
            return;
        }
        collectAttributes(element, state.attributes);
        const QString endTag = QString::fromUtf8(element.original_end_tag.data,
                                                 qsizetype(element.original_end_tag.length));
        // The open text stays empty: with from and to set, pieceText copies the start tag from the
        // page, with its alt or title translated. Links become Element pairs and every other
        // phrasing element a Formatting pair.
        Code code = Code::pair(
            element.tag == GUMBO_TAG_A ? CodeType::Element : CodeType::Formatting, {}, endTag);
        code.from = start;
        code.to = tagEnd;
        code.label = label;
        if (state.builder.open(code) == 0) {
            state.ok = false;
            return;
        }
        state.cursor = tagEnd;
        for (unsigned i = 0; i < element.children.length; ++i)
            feed(static_cast<GumboNode *>(element.children.data[i]), state);
        // An end tag gumbo inferred has no length; nothing is checked then, and the cursor stays
        // after the children.
        if (element.original_end_tag.length && state.ok) {
            if (offsetOf(element.original_end_tag.data) != state.cursor) {
                state.ok = false;
                return;
            }
            state.cursor += qsizetype(element.original_end_tag.length);
        }
        // Closes the pair opened above, keeping the builder's nesting in step with the tree.
        state.builder.close();
    }

    void addObject(RunState &state, qsizetype start, qsizetype end, const QString &label) {
        Code code = Code::standalone(CodeType::Object);
        code.from = start;
        code.to = end;
        code.label = label;
        // Fails the run when the segment has no id left.
        state.ok = state.builder.addStandalone(code) != 0;
        state.cursor = end;
    }

    void run(const QList<GumboNode *> &nodes) {
        RunState state;
        // -1 until the first node with bytes in the page sets the cursor to its start; from is
        // found the same way below.
        state.cursor = -1;
        for (GumboNode *node : nodes) {
            if (state.cursor < 0)
                state.cursor = startOf(node);
            feed(node, state);
        }
        qsizetype from = -1;
        for (GumboNode *node : nodes)
            if ((from = startOf(node)) >= 0)
                break;
        const qsizetype to = state.cursor;
        int owner = -1;
        if (state.ok && from >= 0 && to > from) {
            // Blanks at the stretch's edges stay where they are, outside the piece.
            qsizetype first = from;
            qsizetype last = to;
            while (first < last && isHtmlWhitespace(m_base[first]))
                ++first;
            while (last > first && isHtmlWhitespace(m_base[last - 1]))
                --last;
            if (auto marked =
                    MarkedPiece::make(state.builder.take(), first, last, m_page.m_segments)) {
                // Where a blank was trimmed, the leading space that collapsing put in the segment
                // is dropped from leading, since the page keeps its own blanks; trailing is
                // treated the same way at the end.
                if (first > from && !marked->leading.isEmpty() && marked->leading.at(0) == u' ')
                    marked->leading.remove(0, 1);
                if (last < to && marked->trailing.endsWith(u' '))
                    marked->trailing.chop(1);
                Piece piece;
                piece.marked = *std::move(marked);
                // The new piece's index, which becomes the owner of the run's alt and title
                // pieces.
                owner = int(m_page.m_pieces.size());
                m_page.m_pieces.append(std::move(piece));
            }
        }
        // A failed run has no piece and owner stays -1. The values gathered before the failure are
        // replaced by every alt and title in the run's nodes, and written as pieces standing
        // alone.
        if (!state.ok) {
            // The stretch stays as it is; its images' alt texts are still translated.
            state.attributes.clear();
            for (GumboNode *node : nodes)
                collectAll(node, state.attributes);
        }
        addAttributes(state.attributes, owner);
    }

    void collectAll(GumboNode *node, QList<AttributeValue> &out) const {
        if (!isElement(node))
            return;
        const GumboElement &element = node->v.element;
        // translate="no" and untouched subtrees are skipped whole; an element gumbo made adds only
        // its children's values.
        if (marksUntranslated(element) || isUntouchedTag(element.tag))
            return;
        if (element.original_tag.length)
            collectAttributes(element, out);
        for (unsigned i = 0; i < element.children.length; ++i)
            collectAll(static_cast<GumboNode *>(element.children.data[i]), out);
    }

    HtmlPage &m_page;
    const char *m_base;
    QHash<const GumboNode *, bool> m_hasBlock;
};

HtmlPage::~HtmlPage() = default;

// On failure it returns nullptr with *reason set, so @p reason must not be null.
std::unique_ptr<HtmlPage> HtmlPage::read(const QByteArray &bytes, QString *reason) {
    std::unique_ptr<HtmlPage> page(new HtmlPage);
    page->m_bytes = bytes;
    // A UTF-16 byte order mark, in either byte order.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        *reason = u"it is in UTF-16; pages are read in UTF-8"_s;
        return nullptr;
    }
    const QString charset = declaredCharset(bytes);
    const bool utf8 = QUtf8StringView(bytes).isValidUtf8();
    // A page that declares another charset is read only when every byte is ASCII; with m_asciiOnly
    // set, translations are written as references, so the declaration stays true.
    if (!charset.isEmpty() && charset != u"utf-8" && charset != u"utf8") {
        const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii) {
            *reason = u"it is in the character set %1; pages are translated in UTF-8: convert "
                      u"it first (iconv -f %1 -t UTF-8)"_s.arg(charset);
            return nullptr;
        }
        page->m_asciiOnly = true;
    } else if (!utf8) {
        *reason = u"the text is not UTF-8 and the page names no other character set"_s;
        return nullptr;
    }
    // The UTF-8 BOM is kept from gumbo, but offsets still count from the start of bytes, where
    // m_base points.
    const qsizetype skip = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput *output =
        gumbo_parse_with_options(&options, bytes.constData() + skip, size_t(bytes.size() - skip));
    if (!output) {
        *reason = u"it could not be read"_s;
        return nullptr;
    }
    // The tree is freed when read returns; the pieces keep only byte offsets and strings.
    const std::unique_ptr<GumboOutput, void (*)(GumboOutput *)> owned(
        output, [](GumboOutput *o) { gumbo_destroy_output(&kGumboDefaultOptions, o); });
    Reader reader(*page, bytes.constData());
    GumboNode *root = output->root;
    if (root && isElement(root)) {
        const GumboElement &html = root->v.element;
        // The html start tag's range, kept so that write can set its lang.
        if (html.original_tag.length) {
            page->m_htmlTagFrom = html.original_tag.data - bytes.constData();
            page->m_htmlTagTo = page->m_htmlTagFrom + qsizetype(html.original_tag.length);
        }
        reader.container(root);
    }
    return page;
}

// Copies bytes [from, to) and replaces the pieces of @p inside that lie wholly within that range,
// their offsets made relative to @p from. Used for a code's start tag, whose alt and title pieces
// are the piece's children.
QString HtmlPage::renderRange(qsizetype from, qsizetype to, const QList<int> &inside,
                              const QStringList &translations) const {
    // Offsets are bytes, which text that is not ASCII makes different from characters.
    TextEdits<QByteArray> edits;
    for (const int index : inside) {
        const Piece &piece = m_pieces.at(index);
        if (piece.marked.from < from || piece.marked.to > to)
            continue;
        if (const std::optional<QString> text = pieceText(piece, translations))
            edits.replace(piece.marked.from - from, piece.marked.to - from, text->toUtf8());
    }
    return QString::fromUtf8(edits.apply(m_bytes.sliced(from, to - from)));
}

std::optional<QString> HtmlPage::pieceText(const Piece &piece,
                                           const QStringList &translations) const {
    MarkedPiece::Markup markup;
    if (piece.attribute) {
        // An attribute value keeps its quote, or gets double quotes when it had none; that quote
        // character inside the text becomes &quot; or &#39;.
        const char quote = piece.quote ? piece.quote : '"';
        markup.text = [this, quote](QStringView text) {
            QString out = escapedText(text, m_asciiOnly);
            out.replace(QChar::fromLatin1(quote), quote == '"' ? u"&quot;"_s : u"&#39;"_s);
            return out;
        };
        const std::optional<QString> text =
            piece.marked.translated(translations, m_segments, markup);
        if (!text)
            return std::nullopt;
        return QChar::fromLatin1(quote) + *text + QChar::fromLatin1(quote);
    }
    markup.text = [this](QStringView text) { return escapedText(text, m_asciiOnly); };
    // A close side writes the end tag's original text. An open or standalone code with a byte
    // range is copied from the page through renderRange, so a link's start tag gets its title
    // translated; a code without a range writes its open text.
    markup.code = [&](const Inline::Code &code, Inline::Marker::Side side) {
        if (side == Inline::Marker::Side::Close)
            return code.close;
        if (code.from < 0)
            return code.open;
        return renderRange(code.from, code.to, piece.children, translations);
    };
    return piece.marked.translated(translations, m_segments, markup);
}

// When a piece yields no text, its children, the attribute values inside its markup, are written
// one by one instead.
void HtmlPage::writePiece(int index, const QStringList &translations,
                          TextEdits<QByteArray> &edits) const {
    const Piece &piece = m_pieces.at(index);
    if (const std::optional<QString> text = pieceText(piece, translations)) {
        edits.replace(piece.marked.from, piece.marked.to, text->toUtf8());
        return;
    }
    for (const int child : piece.children)
        writePiece(child, translations, edits);
}

std::optional<QByteArray> HtmlPage::write(const QStringList &translations, const QString &language,
                                          QString *reason) const {
    Q_UNUSED(reason)
    TextEdits<QByteArray> edits;
    // Only pieces without an owner are written here; the others are written through their owner.
    for (qsizetype i = 0; i < m_pieces.size(); ++i)
        if (m_pieces.at(i).owner < 0)
            writePiece(int(i), translations, edits);
    const QString tag = LanguageTag::fromCode(language).bcp47();
    if (!tag.isEmpty() && m_htmlTagFrom >= 0) {
        const QString htmlTag =
            QString::fromUtf8(m_bytes.sliced(m_htmlTagFrom, m_htmlTagTo - m_htmlTagFrom));
        edits.replace(m_htmlTagFrom, m_htmlTagTo, withAttribute(htmlTag, u"lang"_s, tag).toUtf8());
    }
    // Without any edit, the page's bytes are returned as they were read.
    if (edits.isEmpty())
        return m_bytes;
    return edits.apply(m_bytes);
}

// One line per piece, in the order pieces were read, each the text of its piece's segment.
QStringList HtmlPage::pieceLines() const {
    QStringList lines;
    for (const auto &piece : m_pieces)
        lines.append(segments().at(piece.marked.segment));
    return lines;
}

} // namespace Formats::Markup
