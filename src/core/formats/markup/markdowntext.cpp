/*
 * Reads UTF-8 Markdown with md4c and records, for each paragraph, heading, list item and table
 * cell, the byte range of its text and a segment in which its inline markup stands as codes. md4c
 * reports spans and texts but not where span markup sits, so Reader collects each block's events
 * and re-finds every opening and closing mark in the source bytes around the texts; a block whose
 * markup cannot be matched this way yields no piece and keeps its bytes. write then replaces each
 * translated piece's range with its translation, escaped so it reads back as the same text.
 */
#include "formats/markup/markdowntext.h"

#include <QRegularExpression>

#include <md4c.h>

using namespace Qt::StringLiterals;

namespace Formats::Markup {

namespace {

using Inline::Code;
using Inline::CodeType;

// What md4c said inside one block's text, in order.
struct Event {
    // Enter and Leave mark a span's start and end; Text is a run that md4c reports.
    enum class Kind { Enter, Leave, Text };
    Kind kind = Kind::Text;
    int type = 0;          ///< MD_SPANTYPE or MD_TEXTTYPE
    // Set by Reader::text: when md4c's pointer falls outside the file's buffer the text has no
    // place in the source and is treated like markup.
    qsizetype offset = -1; ///< a text's place in the file; -1 for text md4c made (breaks)
    qsizetype size = 0;
};

// The first pass's result: text, and where each code's markup stands.
struct Token {
    // Open and Close tokens carry no text; their bytes come from the Pair named by pair. Object
    // and Break cover [from, to) of the file.
    enum class Kind { Text, Open, Close, Object, Break };
    Kind kind = Kind::Text;
    QString text;
    qsizetype from = 0;
    qsizetype to = 0;
    int pair = -1;
};

// The byte ranges of a pair's opening and closing markup. resolve fills the open range when the
// span is entered and the close range when it is left.
struct Pair {
    CodeType type = CodeType::Formatting;
    qsizetype openFrom = 0, openTo = 0;
    qsizetype closeFrom = 0, closeTo = 0;
};

// An open span: a pair, or text kept whole (a code span, an autolink) from where it starts.
struct OpenSpan {
    int type = 0;
    // Set for code spans and autolinks, and for any span entered inside one, so the whole stretch
    // becomes one Object token instead of a pair.
    bool whole = false;
    bool angle = false; ///< an autolink in <...>
    bool link = false;  ///< [text](...) or ![alt](...)
    // The index into m_pairs, assigned by resolve; stays -1 for whole spans.
    int pair = -1;
    qsizetype from = 0;
    qsizetype run = 0; ///< a code span's backticks
};

// The printable ASCII punctuation ranges, which are the characters CommonMark lets a backslash
// escape; used to widen a block's start over a leading escape.
bool isAsciiPunctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

// Turns one "&...;" reference into its character, or returns an empty string when it is not
// recognised. Example: "&#x41;" parses hex 41 and gives "A", and "&mdash;" gives U+2014. An empty
// result makes the reference an Object code, so its bytes are kept.
QString decodedEntity(QByteArrayView entity) {
    static const QHash<QByteArray, char16_t> named = {
        {"amp", u'&'},     {"lt", u'<'},      {"gt", u'>'},      {"quot", u'"'},
        {"apos", u'\''},   {"nbsp", 0xA0},    {"copy", 0xA9},    {"reg", 0xAE},
        {"trade", 0x2122}, {"mdash", 0x2014}, {"ndash", 0x2013}, {"hellip", 0x2026},
        {"laquo", 0xAB},   {"raquo", 0xBB},   {"euro", 0x20AC},  {"deg", 0xB0},
        {"times", 0xD7},   {"middot", 0xB7},  {"bull", 0x2022},  {"rarr", 0x2192},
        {"larr", 0x2190},  {"shy", 0xAD},
    };
    // The shortest reference is "&x;", so anything under three bytes, or without the '&' and ';'
    // ends, is refused.
    if (entity.size() < 3 || entity.front() != '&' || entity.back() != ';')
        return {};
    const QByteArrayView name = entity.sliced(1, entity.size() - 2);
    if (name.startsWith('#')) {
        bool ok = false;
        const QByteArray digits = name.sliced(1).toByteArray();
        const uint code = digits.startsWith('x') || digits.startsWith('X')
                              ? digits.sliced(1).toUInt(&ok, 16)
                              : digits.toUInt(&ok, 10);
        // Rejects a failed parse, zero, values past U+10FFFF and surrogate code points, none of
        // which can be one character.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return {};
        const char32_t c = code;
        return QString::fromUcs4(&c, 1);
    }
    const auto found = named.constFind(name.toByteArray());
    return found == named.constEnd() ? QString() : QString(QChar(*found));
}

// Text as Markdown: what would be read as markup is escaped.
QString escapedText(QStringView text, bool tableCell) {
    // Anchored at the match start, and matched on text.sliced(i), so it tests only the characters
    // from the current '&' on. "&amp;" gets a backslash, while "& b" stays as it is.
    static const QRegularExpression entityLike(u"^&[A-Za-z0-9#]+;"_s);
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        bool escape = false;
        switch (c.unicode()) {
        case u'\\':
        case u'*':
        case u'`':
        case u'[':
        case u']':
        case u'<':
        case u'~':
            escape = true;
            break;
        case u'_': {
            // An underscore with a letter or digit on both sides cannot open or close emphasis, so
            // "snake_case" stays bare while "_x" becomes "\_x".
            const bool before = i > 0 && text.at(i - 1).isLetterOrNumber();
            const bool after = i + 1 < text.size() && text.at(i + 1).isLetterOrNumber();
            escape = !(before && after);
            break;
        }
        // A bare '|' would split a table cell, so it is escaped only when the text is written into
        // one.
        case u'|':
            escape = tableCell;
            break;
        case u'&':
            escape = entityLike.match(text.sliced(i)).hasMatch();
            break;
        default:
            break;
        }
        if (escape)
            out += u'\\';
        out += c;
    }
    return out;
}

// A translation at the start of a block must not start one of another kind.
QString escapedStart(QString text) {
    // Up to nine digits followed by '.' or ')' would start an ordered list; the backslash goes
    // before the punctuation, so "1. x" is written as "1\. x".
    static const QRegularExpression orderedItem(u"^(\\d{1,9})([.)])"_s);
    if (text.isEmpty())
        return text;
    const QChar first = text.at(0);
    // These first characters would start a heading, a quote, a list bullet or a setext underline.
    // '*' is not here because escapedText already escapes it everywhere.
    if (first == u'#' || first == u'>' || first == u'-' || first == u'+' || first == u'=')
        return u'\\' + text;
    const QRegularExpressionMatch match = orderedItem.match(text);
    if (match.hasMatch())
        text.insert(match.capturedStart(2), u'\\');
    return text;
}

} // namespace

// Collects md4c's events block by block and makes a piece of each block's text.
class MarkdownText::Reader {
public:
    // base and size span the whole file, not only what md_parse is given, so every offset is a
    // file offset even after front matter is skipped.
    Reader(MarkdownText &text, const char *base, qsizetype size)
        : m_text(text)
        , m_base(base)
        , m_size(size) {}

    // Flushing before pushing the new type makes events gathered so far form a piece of the
    // enclosing block. Text in a list item before a nested list is one example.
    static int enterBlock(MD_BLOCKTYPE type, void *, void *self) {
        auto *reader = static_cast<Reader *>(self);
        reader->flush();
        reader->m_blocks.append(type);
        return 0;
    }
    // Flushing before popping gives the pending events to the block being left, which is still on
    // top of m_blocks.
    static int leaveBlock(MD_BLOCKTYPE, void *, void *self) {
        auto *reader = static_cast<Reader *>(self);
        reader->flush();
        reader->m_blocks.removeLast();
        return 0;
    }
    static int enterSpan(MD_SPANTYPE type, void *, void *self) {
        static_cast<Reader *>(self)->add({Event::Kind::Enter, type});
        return 0;
    }
    static int leaveSpan(MD_SPANTYPE type, void *, void *self) {
        static_cast<Reader *>(self)->add({Event::Kind::Leave, type});
        return 0;
    }
    // md4c's text pointer is compared against the buffer to find its offset. Pointers outside it,
    // such as the line-break texts md4c makes itself, get -1.
    static int text(MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *self) {
        auto *reader = static_cast<Reader *>(self);
        const qsizetype offset = text >= reader->m_base && text < reader->m_base + reader->m_size
                                     ? text - reader->m_base
                                     : -1;
        reader->add({Event::Kind::Text, type, offset, qsizetype(size)});
        return 0;
    }

private:
    // Only events whose innermost block is one of these five are kept. Events in code blocks, HTML
    // blocks and other containers are dropped.
    bool collecting() const {
        if (m_blocks.isEmpty())
            return false;
        const int block = m_blocks.last();
        return block == MD_BLOCK_P || block == MD_BLOCK_H || block == MD_BLOCK_TH ||
               block == MD_BLOCK_TD || block == MD_BLOCK_LI;
    }
    void add(const Event &event) {
        if (collecting())
            m_events.append(event);
    }
    // The flag is taken from the innermost block at flush time, which is the block the events were
    // gathered in, under both enterBlock and leaveBlock.
    void flush() {
        if (!m_events.isEmpty()) {
            const int block = m_blocks.isEmpty() ? 0 : m_blocks.last();
            makePiece(block == MD_BLOCK_TH || block == MD_BLOCK_TD);
        }
        m_events.clear();
    }

    // Positions before the start or past the end read as '\0', so look-behinds and look-aheads
    // need no bounds checks of their own.
    char at(qsizetype i) const { return i >= 0 && i < m_size ? m_base[i] : '\0'; }

    // How long the markup that opens a span is, ending at @p back; -1 when it is not there.
    qsizetype enterLength(OpenSpan &span, qsizetype back) const {
        // Looks backward from back for the span's opening markup and also sets the span's flags.
        // Example: in "**bold**" the text starts at 2; STRONG sees '*' at 1 and at 0 and returns
        // 2.
        switch (span.type) {
        case MD_SPAN_EM:
        case MD_SPAN_U:
            return at(back - 1) == '*' || at(back - 1) == '_' ? 1 : -1;
        case MD_SPAN_STRONG:
            return (at(back - 1) == '*' || at(back - 1) == '_') && at(back - 2) == at(back - 1)
                       ? 2
                       : -1;
        case MD_SPAN_DEL:
            return at(back - 1) != '~' ? -1 : at(back - 2) == '~' ? 2 : 1;
        case MD_SPAN_IMG:
            span.link = true;
            return at(back - 2) == '!' && at(back - 1) == '[' ? 2 : -1;
        case MD_SPAN_A:
            if (at(back - 1) == '[') {
                span.link = true;
                return 1;
            }
            // An A span not preceded by '[' is an autolink: "<url>" has one byte of markup, while
            // a bare URL found by permissive autolinking has none.
            span.whole = true;
            span.angle = at(back - 1) == '<';
            return span.angle ? 1 : 0;
        // A code span may have one padding space after its backticks. For "` x `" with text at 2,
        // at(1) is a space and at(0) a backtick, so p becomes 1, run is 1, and the length is 2.
        case MD_SPAN_CODE: {
            span.whole = true;
            qsizetype p = back;
            if (at(p - 1) == ' ' && at(p - 2) == '`')
                --p;
            qsizetype run = 0;
            while (at(p - 1 - run) == '`')
                ++run;
            span.run = run;
            return run ? back - (p - run) : -1;
        }
        default:
            return -1;
        }
    }

    // The end of a link's "](destination "title")", "][label]" or "]" from @p p.
    qsizetype linkCloseEnd(qsizetype p) const {
        // Returns the exclusive end of "][label]" (also "[]"), of "](destination "title")", or of
        // a bare "]". For "[a](b)" with ']' at 2 it returns 6. It returns -1 when a bracket or
        // parenthesis is never closed.
        if (at(p) != ']')
            return -1;
        ++p;
        if (at(p) == '[') {
            for (++p; p < m_size; ++p) {
                if (at(p) == '\\')
                    ++p;
                else if (at(p) == ']')
                    return p + 1;
            }
            return -1;
        }
        if (at(p) != '(')
            return p;
        // Counts nested parentheses and skips backslash escapes, "<...>" destinations and quoted
        // titles, so a ')' inside them does not end the link.
        int depth = 1;
        for (++p; p < m_size; ++p) {
            const char c = at(p);
            if (c == '\\') {
                ++p;
            } else if (c == '<') {
                while (p < m_size && at(p) != '>' && at(p) != '\n')
                    ++p;
            } else if (c == '"' || c == '\'') {
                for (++p; p < m_size && at(p) != c; ++p)
                    if (at(p) == '\\')
                        ++p;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return p + 1;
            }
        }
        return -1;
    }

    // How long the markup that closes a span is, starting at @p front; -1 when it is not there.
    qsizetype leaveLength(const OpenSpan &span, qsizetype front) const {
        // Mirrors enterLength but looks forward from front for the closing markup. It relies on
        // the flags enterLength set on the span.
        switch (span.type) {
        case MD_SPAN_EM:
        case MD_SPAN_U:
            return at(front) == '*' || at(front) == '_' ? 1 : -1;
        case MD_SPAN_STRONG:
            return (at(front) == '*' || at(front) == '_') && at(front + 1) == at(front) ? 2 : -1;
        case MD_SPAN_DEL:
            return at(front) != '~' ? -1 : at(front + 1) == '~' ? 2 : 1;
        case MD_SPAN_A:
        case MD_SPAN_IMG: {
            if (!span.link)
                return span.angle ? (at(front) == '>' ? 1 : -1) : 0;
            const qsizetype end = linkCloseEnd(front);
            return end < 0 ? -1 : end - front;
        }
        // An optional space, then exactly run backticks, must match the opening run.
        case MD_SPAN_CODE: {
            qsizetype p = front;
            if (at(p) == ' ' && at(p + 1) == '`')
                ++p;
            for (qsizetype i = 0; i < span.run; ++i)
                if (at(p + i) != '`')
                    return -1;
            return p + span.run - front;
        }
        default:
            return -1;
        }
    }

    // Reads the markup between two texts [from, to): the closes of the group's leaves from
    // its front, the opens of its enters from its back, a line break between them.
    bool resolve(const QList<int> &group, qsizetype from, qsizetype to) {
        // Leave events at the front of the group pop m_open last-in first-out, and each closing
        // mark is consumed from front. A false return makes makePiece drop the whole block.
        qsizetype front = from;
        qsizetype k = 0;
        while (k < group.size() && m_events.at(group.at(k)).kind == Event::Kind::Leave) {
            if (m_open.isEmpty())
                return false;
            const OpenSpan span = m_open.takeLast();
            const qsizetype length = leaveLength(span, front);
            if (length < 0)
                return false;
            // A whole span becomes a single Object from its opening mark to the end of its closing
            // mark, unless it is nested in another whole span that already covers it.
            if (span.whole) {
                if (m_open.isEmpty() || !m_open.last().whole)
                    m_tokens.append({Token::Kind::Object, {}, span.from, front + length});
            } else {
                m_pairs[span.pair].closeFrom = front;
                m_pairs[span.pair].closeTo = front + length;
                m_tokens.append({Token::Kind::Close, {}, front, front + length, span.pair});
            }
            front += length;
            ++k;
        }
        // m is the first of the trailing Enter events; what lies between k and m must be a break
        // or nothing.
        qsizetype m = group.size();
        while (m > k && m_events.at(group.at(m - 1)).kind == Event::Kind::Enter)
            --m;
        // The enters, from the back.
        QList<OpenSpan> entered(group.size() - m);
        qsizetype back = to;
        // The opening marks are peeled off backward from to, last enter first. In "**_x_**" with x
        // at 3, EM takes [2,3) and STRONG takes [0,2).
        for (qsizetype j = group.size() - 1; j >= m; --j) {
            OpenSpan &span = entered[j - m];
            span.type = m_events.at(group.at(j)).type;
            const qsizetype length = enterLength(span, back);
            if (length < 0)
                return false;
            back -= length;
            span.from = back;
        }
        // A closing mark that runs past an opening mark means the bytes were not read as md4c read
        // them.
        if (back < front)
            return false;
        // What stands between: a line break, or the backslashes of escapes.
        if (m - k > 1)
            return false;
        if (m - k == 1) {
            const Event &lineBreak = m_events.at(group.at(k));
            if (lineBreak.kind != Event::Kind::Text)
                return false;
            // A hard break (two spaces or a backslash before the newline) keeps its exact bytes as
            // a Break code.
            if (lineBreak.type == MD_TEXT_BR) {
                m_tokens.append({Token::Kind::Break, {}, front, back});
            } else if (lineBreak.type == MD_TEXT_SOFTBR) {
                for (qsizetype i = front; i < back; ++i)
                    if (at(i) != ' ' && at(i) != '\t' && at(i) != '\n' && at(i) != '\r' &&
                        at(i) != '>')
                        return false;
                if (m_open.isEmpty() || !m_open.last().whole)
                    m_tokens.append({Token::Kind::Text, u" "_s});
            } else {
                return false;
            }
        } else {
            // With no event between the texts, only escape backslashes may stand there. They are
            // left out of the tokens, so the escaped character is read as plain text.
            for (qsizetype i = front; i < back; ++i)
                if (at(i) != '\\')
                    return false;
        }
        // Enters are registered in document order. Spans inside a whole one become whole
        // themselves; the others get a pair and an Open token whose bytes come from the pair.
        for (OpenSpan &span : entered) {
            const bool inWhole = !m_open.isEmpty() && m_open.last().whole;
            if (!span.whole && !inWhole) {
                span.pair = int(m_pairs.size());
                Pair pair;
                pair.type = span.type == MD_SPAN_A || span.type == MD_SPAN_IMG
                                ? CodeType::Element
                                : CodeType::Formatting;
                pair.openFrom = span.from;
                // Provisional; the loop below sets each openTo.
                pair.openTo = span.from + (back - span.from);
                m_pairs.append(pair);
                m_tokens.append({Token::Kind::Open, {}, span.from, 0, span.pair});
            } else if (inWhole) {
                span.whole = true;
            }
            m_open.append(span);
        }
        // Each open's markup runs to the next one's start, or to the text.
        qsizetype end = to;
        for (qsizetype j = entered.size() - 1; j >= 0; --j) {
            const OpenSpan &span = m_open.at(m_open.size() - entered.size() + j);
            if (span.pair >= 0)
                m_pairs[span.pair].openTo = end;
            end = span.from;
        }
        return true;
    }

    // Builds one piece from m_events, or returns without one when the markup cannot be placed; the
    // block's bytes then stay as they are. Shared state is reset first because Reader is reused
    // for every block.
    void makePiece(bool tableCell) {
        m_tokens.clear();
        m_pairs.clear();
        m_open.clear();
        qsizetype first = -1;
        for (qsizetype i = 0; i < m_events.size() && first < 0; ++i)
            if (m_events.at(i).kind == Event::Kind::Text && m_events.at(i).offset >= 0)
                first = i;
        if (first < 0)
            return;
        // Where the block's text starts: before the markup of the spans that open first.
        qsizetype start = m_events.at(first).offset;
        // Only Enter events may precede the first source text. Their marks widen start backward,
        // so the piece begins at the block's first markup byte.
        for (qsizetype i = first - 1; i >= 0; --i) {
            OpenSpan span;
            span.type = m_events.at(i).type;
            const qsizetype length =
                m_events.at(i).kind == Event::Kind::Enter ? enterLength(span, start) : -1;
            if (length < 0)
                return;
            start -= length;
        }
        // A block that opens with an escaped punctuation character, such as "\# x", starts at its
        // backslash. That way the replaced range includes it and escapedStart can re-add one when
        // it is needed.
        if (first == 0 && at(start - 1) == '\\' && isAsciiPunctuation(at(start)))
            --start;

        qsizetype cursor = start;
        QList<int> group;
        for (qsizetype i = 0; i < m_events.size(); ++i) {
            const Event &event = m_events.at(i);
            // Enters, leaves and texts md4c made are grouped until the next source text, where
            // resolve reads the bytes between the two texts.
            if (event.kind != Event::Kind::Text || event.offset < 0) {
                group.append(int(i));
                continue;
            }
            // A text starting before the cursor would mean overlapping ranges, so the block is
            // abandoned.
            if (event.offset < cursor || !resolve(group, cursor, event.offset))
                return;
            group.clear();
            cursor = event.offset + event.size;
            if (!m_open.isEmpty() && m_open.last().whole)
                continue; // part of a code span or an address
            const QByteArrayView bytes(m_base + event.offset, event.size);
            switch (event.type) {
            case MD_TEXT_NORMAL:
                m_tokens.append({Token::Kind::Text, QString::fromUtf8(bytes)});
                break;
            case MD_TEXT_NULLCHAR:
                m_tokens.append({Token::Kind::Text, QString(QChar::ReplacementCharacter)});
                break;
            // A known entity becomes its character. An unknown one keeps its bytes as an Object.
            case MD_TEXT_ENTITY:
                if (const QString decoded = decodedEntity(bytes); !decoded.isEmpty())
                    m_tokens.append({Token::Kind::Text, decoded});
                else
                    m_tokens.append({Token::Kind::Object, {}, event.offset, cursor});
                break;
            // Covers the text types the parser's flags do not ask for, and inline HTML; each is
            // kept byte for byte.
            default: // inline HTML, and what no flag asks for
                m_tokens.append({Token::Kind::Object, {}, event.offset, cursor});
                break;
            }
        }
        // The spans still open close after the last text.
        qsizetype end = cursor;
        {
            // The trailing leaves are first replayed on a copy of m_open only to measure where the
            // closing marks end. resolve then consumes them for real with that end as its to.
            qsizetype front = cursor;
            QList<OpenSpan> open = m_open;
            for (const int index : std::as_const(group)) {
                if (m_events.at(index).kind != Event::Kind::Leave || open.isEmpty())
                    return;
                const qsizetype length = leaveLength(open.takeLast(), front);
                if (length < 0)
                    return;
                front += length;
            }
            end = front;
        }
        // Every span must be closed at the block's end; a span still open would have its closing
        // mark outside the piece.
        if (!resolve(group, cursor, end) || !m_open.isEmpty())
            return;

        // The tokens are turned into a segment in order. keep is the function that addText is
        // given to make Object codes from text.
        Inline::SegmentBuilder builder;
        const auto keep = [](QStringView c) {
            return Code::standalone(CodeType::Object, c.toString());
        };
        const auto bytes = [this](qsizetype from, qsizetype to) {
            return QString::fromUtf8(m_base + from, to - from);
        };
        for (const Token &token : std::as_const(m_tokens)) {
            switch (token.kind) {
            case Token::Kind::Text:
                builder.addText(token.text, keep);
                break;
            case Token::Kind::Open: {
                const Pair &pair = m_pairs.at(token.pair);
                Code code = Code::pair(pair.type, bytes(pair.openFrom, pair.openTo),
                                       bytes(pair.closeFrom, pair.closeTo));
                // A result of 0 from open or addStandalone abandons the block.
                if (builder.open(code) == 0)
                    return;
                break;
            }
            case Token::Kind::Close:
                builder.close();
                break;
            case Token::Kind::Object:
            case Token::Kind::Break:
                if (builder.addStandalone(Code::standalone(
                        token.kind == Token::Kind::Object ? CodeType::Object : CodeType::Break,
                        bytes(token.from, token.to))) == 0)
                    return;
                break;
            }
        }
        // The piece covers [start, end) of the file, with its segment taken into m_segments; a
        // failed make leaves the block untranslated.
        auto marked = MarkedPiece::make(builder.take(), start, end, m_text.m_segments);
        if (!marked)
            return;
        Piece piece;
        piece.marked = *std::move(marked);
        // Remembered so that write escapes '|' in table cells.
        piece.tableCell = tableCell;
        m_text.m_pieces.append(std::move(piece));
    }

    MarkdownText &m_text;
    const char *m_base;
    qsizetype m_size;
    // The stack of open block types, innermost last.
    QList<int> m_blocks;
    QList<Event> m_events;
    QList<Token> m_tokens;
    QList<Pair> m_pairs;
    // Spans entered and not yet left; it carries across the texts of one block.
    QList<OpenSpan> m_open;
};

// The whole file is kept in m_bytes so that write can return it or edit it. Pieces refer to its
// offsets.
std::unique_ptr<MarkdownText> MarkdownText::read(const QByteArray &bytes, QString *reason) {
    std::unique_ptr<MarkdownText> text(new MarkdownText);
    text->m_bytes = bytes;
    if (!QUtf8StringView(bytes).isValidUtf8()) {
        *reason = u"the text is not UTF-8"_s;
        return nullptr;
    }
    // A UTF-8 byte order mark is skipped so that a front-matter fence can still be seen at the
    // start.
    qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // Front matter: from a line "---" (or "+++") at the start to the next such line.
    for (const QByteArrayView fence : {QByteArrayView("---"), QByteArrayView("+++")}) {
        const QByteArrayView rest = QByteArrayView(bytes).sliced(start);
        if (!rest.startsWith(fence) ||
            (rest.size() > 3 && rest.at(3) != '\n' && rest.at(3) != '\r'))
            continue;
        qsizetype line = bytes.indexOf('\n', start);
        while (line >= 0) {
            const qsizetype next = bytes.indexOf('\n', line + 1);
            QByteArrayView content =
                QByteArrayView(bytes).sliced(line + 1, (next < 0 ? bytes.size() : next) - line - 1);
            if (content.endsWith('\r'))
                content.chop(1);
            // A block opened with "---" may also close with "..."; a closing line with a trailing
            // '\r' still matches.
            if (content == fence || (fence == "---" && content == "...")) {
                start = next < 0 ? bytes.size() : next + 1;
                break;
            }
            line = next;
        }
        break;
    }
    Reader reader(*text, bytes.constData(), bytes.size());
    MD_PARSER parser{};
    // Permissive autolinks make bare URLs into A spans with no markup, which enterLength and
    // leaveLength read as whole spans of zero-length marks.
    parser.flags =
        MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS | MD_FLAG_PERMISSIVEAUTOLINKS;
    parser.enter_block = &Reader::enterBlock;
    parser.leave_block = &Reader::leaveBlock;
    parser.enter_span = &Reader::enterSpan;
    parser.leave_span = &Reader::leaveSpan;
    parser.text = &Reader::text;
    // Every callback returns 0, so a non-zero result comes from md4c itself.
    if (md_parse(bytes.constData() + start, MD_SIZE(bytes.size() - start), &parser, &reader) != 0) {
        *reason = u"it could not be read"_s;
        return nullptr;
    }
    return text;
}

std::optional<QByteArray> MarkdownText::write(const QStringList &translations,
                                              const QString &language, QString *reason) const {
    // Markdown has no language declaration to set, and this method never fails.
    Q_UNUSED(language)
    Q_UNUSED(reason)
    TextEdits<QByteArray> edits;
    // Each piece whose translation differs from its bytes is replaced over its range. Plain text
    // is escaped by escapedText, and the joined result then goes through escapedStart so it cannot
    // open another kind of block.
    for (const Piece &piece : m_pieces) {
        MarkedPiece::Markup markup;
        const bool cell = piece.tableCell;
        markup.text = [cell](QStringView text) { return escapedText(text, cell); };
        if (std::optional<QString> text = piece.marked.translated(translations, m_segments, markup))
            edits.replace(piece.marked.from, piece.marked.to,
                          escapedStart(*std::move(text)).toUtf8());
    }
    // Without edits the original bytes come back unchanged, front matter and byte order mark
    // included.
    if (edits.isEmpty())
        return m_bytes;
    return edits.apply(m_bytes);
}

// Gives one line per piece, in reading order: the text of that piece's segment.
QStringList MarkdownText::pieceLines() const {
    QStringList lines;
    for (const auto &piece : m_pieces)
        lines.append(segments().at(piece.marked.segment));
    return lines;
}

} // namespace Formats::Markup
