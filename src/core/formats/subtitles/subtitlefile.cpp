/*
 * Reads SubRip and WebVTT subtitle files into translatable pieces and writes translations back by
 * replacing those pieces' ranges in the decoded text. read decodes the bytes, splits them into
 * lines and walks cue by cue, skipping the WebVTT header and NOTE, STYLE and REGION blocks; each
 * cue's text lines are cut into text, tag and line-break tokens, open and close tags are paired,
 * and the tokens build an inline segment while the piece keeps the source range of those lines.
 * write turns each translated piece into a replacement of its range, may rewrite a WebVTT Language
 * header, and re-encodes with the encoding found on reading.
 */
#include "formats/subtitles/subtitlefile.h"

#include "formats/common/languagetag.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace Formats::Subtitles {

namespace {

using Inline::Code;
using Inline::CodeType;

// One line of the file: [from, to) without its line break, which runs to next.
struct Line {
    qsizetype from;
    qsizetype to;
    qsizetype next;
};

// Splits on LF, CR or CR LF, each break counting once; a final break adds no empty line after it,
// and empty text gives no lines. E.g. "a\r\nb" gives {0,1,3} and {3,4,4}.
QList<Line> linesOf(const QString &text) {
    QList<Line> lines;
    qsizetype at = 0;
    const qsizetype size = text.size();
    while (at < size) {
        qsizetype end = at;
        while (end < size && text.at(end) != u'\n' && text.at(end) != u'\r')
            ++end;
        qsizetype next = end;
        if (next < size && text.at(next) == u'\r')
            ++next;
        // An LF is taken only alone or right after the CR just taken, so "a\n\rb" gives three
        // lines with an empty one between a and b.
        if (next < size && text.at(next) == u'\n' && (next == end || text.at(next - 1) == u'\r'))
            ++next;
        lines.append({at, end, next});
        at = next;
    }
    return lines;
}

// A piece of a cue's text as read: text, a tag or a line break.
struct Token {
    enum class Kind { Text, Open, Close, Standalone, Break };
    Kind kind = Kind::Text;
    QString text; ///< the text (entities resolved) or the markup
    QString name; ///< a tag's name, lower case
    CodeType type = CodeType::Formatting;
    QString closeWith; ///< for an Open matched by a Close: that close's markup
    // Set on both tokens of a pair; closeWith is filled only on matched opens.
    bool matched = false;
};

// Only in WebVTT are voice, language and ruby tags elements; every other tag, and all SubRip tags,
// are formatting.
CodeType typeOfTag(const QString &name, SubtitleFile::Format format) {
    if (format == SubtitleFile::Format::WebVtt &&
        (name == u"v" || name == u"lang" || name == u"ruby" || name == u"rt"))
        return CodeType::Element;
    return CodeType::Formatting;
}

// WebVTT's character references.
QString resolvedEntities(QStringView text) {
    // Text with no '&' is returned as is. Named references outside this list are left unchanged,
    // since the pattern does not match them.
    if (!text.contains(u'&'))
        return text.toString();
    static const QRegularExpression entity(
        u"&(amp|lt|gt|lrm|rlm|nbsp|#[0-9]{1,7}|#x[0-9a-fA-F]{1,6});"_s);
    QString out;
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = entity.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += text.sliced(at, match.capturedStart() - at);
        const QStringView name = match.capturedView(1);
        if (name == u"amp")
            out += u'&';
        else if (name == u"lt")
            out += u'<';
        else if (name == u"gt")
            out += u'>';
        else if (name == u"lrm")
            out += QChar(0x200E);
        else if (name == u"rlm")
            out += QChar(0x200F);
        else if (name == u"nbsp")
            out += QChar(0xA0);
        else {
            bool ok = false;
            const uint code = name.startsWith(u"#x") ? name.sliced(2).toUInt(&ok, 16)
                                                     : name.sliced(1).toUInt(&ok, 10);
            // Numeric references that are zero, beyond Unicode or in the surrogate range are kept
            // verbatim; e.g. &#x41; gives A, while &#xD800; stays as written.
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t c = code;
                out += QString::fromUcs4(&c, 1);
            } else {
                out += match.capturedView();
            }
        }
        at = match.capturedEnd();
    }
    out += text.sliced(at);
    return out;
}

// The tokens of a cue's lines [first, last] of the text.
QList<Token> cueTokens(const QString &text, const QList<Line> &lines, qsizetype first,
                       qsizetype last, SubtitleFile::Format format) {
    // SubRip tags are HTML-like tags or {\...} override blocks; WebVTT tags are HTML-like tags or
    // timestamp tags such as <00:01.000>. A match without a name in group 2 becomes a standalone
    // token.
    static const QRegularExpression subRipTag(
        u"<(/?)([a-zA-Z][a-zA-Z0-9]*)([^<>]*)>|\\{\\\\[^{}]*\\}"_s);
    static const QRegularExpression webVttTag(
        u"<(/?)([a-zA-Z][a-zA-Z0-9]*)([^<>]*)>|<(?:\\d+:)?\\d{2}:\\d{2}\\.\\d{3}>"_s);
    const QRegularExpression &tag = format == SubtitleFile::Format::SubRip ? subRipTag : webVttTag;
    const bool vtt = format == SubtitleFile::Format::WebVtt;
    QList<Token> tokens;
    // Only WebVTT text has its character references resolved; tag markup is always kept exactly as
    // written.
    const auto addText = [&](QStringView part) {
        if (part.isEmpty())
            return;
        Token token;
        token.text = vtt ? resolvedEntities(part) : part.toString();
        tokens.append(token);
    };
    for (qsizetype l = first; l <= last; ++l) {
        const Line &line = lines.at(l);
        // Tags are matched within each line, so a tag cannot span a line break.
        const QStringView content = QStringView(text).sliced(line.from, line.to - line.from);
        qsizetype at = 0;
        QRegularExpressionMatchIterator it = tag.globalMatch(content);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            addText(content.sliced(at, match.capturedStart() - at));
            Token token;
            token.text = match.captured();
            if (match.capturedLength(2) == 0) {
                token.kind = Token::Kind::Standalone; // {\an8}, a timestamp
            } else {
                token.name = match.captured(2).toLower();
                token.kind = match.capturedLength(1) ? Token::Kind::Close : Token::Kind::Open;
                token.type = typeOfTag(token.name, format);
                // Elements that stand alone in HTML's way.
                if (token.name == u"br")
                    token.kind = Token::Kind::Standalone;
            }
            tokens.append(token);
            at = match.capturedEnd();
        }
        addText(content.sliced(at));
        // Between two text lines a Break token keeps the file's own break characters, e.g. "\r\n".
        if (l < last) {
            Token lineBreak;
            lineBreak.kind = Token::Kind::Break;
            lineBreak.text = text.sliced(line.to, line.next - line.to);
            tokens.append(lineBreak);
        }
    }
    // Each close with the innermost open of its name; a close that matches none stands alone.
    QList<qsizetype> open;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        Token &token = tokens[i];
        if (token.kind == Token::Kind::Open) {
            open.append(i);
        } else if (token.kind == Token::Kind::Close) {
            // Only the innermost open can match; e.g. in <i><b>x</i> the </i> meets <b>, becomes
            // standalone, and both opens stay unmatched.
            if (!open.isEmpty() && tokens.at(open.last()).name == token.name) {
                tokens[open.last()].closeWith = token.text;
                tokens[open.last()].matched = true;
                token.matched = true;
                open.removeLast();
            } else {
                token.kind = Token::Kind::Standalone;
            }
        }
    }
    return tokens;
}

// Feeds the tokens to the segment builder in order; any code the builder refuses, signalled by id
// 0, is added as its markup text instead.
Inline::Segment cueSegment(const QList<Token> &tokens) {
    Inline::SegmentBuilder builder;
    // keep turns a character view into a standalone Object code; addText receives it with every
    // run of text.
    const auto keep = [](QStringView character) {
        return Code::standalone(CodeType::Object, character.toString());
    };
    // Ids of pairs the builder took, so that their closes close them; a pair it had no room
    // for goes as text.
    QList<bool> opened;
    for (const Token &token : tokens) {
        switch (token.kind) {
        case Token::Kind::Text:
            builder.addText(token.text, keep);
            break;
        case Token::Kind::Open: {
            const int id = builder.open(Code::pair(token.type, token.text, token.closeWith));
            if (id == 0)
                builder.addText(token.text, keep);
            // An entry is pushed for every open, matched or not, and each close pops the last, so
            // a close ends the builder's pair only when its own open was taken.
            opened.append(id != 0);
            break;
        }
        case Token::Kind::Close:
            if (!opened.isEmpty() && opened.takeLast())
                builder.close();
            else
                builder.addText(token.text, keep);
            break;
        case Token::Kind::Standalone:
            if (builder.addStandalone(Code::standalone(CodeType::Object, token.text)) == 0)
                builder.addText(token.text, keep);
            break;
        case Token::Kind::Break:
            if (builder.addStandalone(Code::standalone(CodeType::Break, token.text)) == 0)
                builder.addText(token.text, keep);
            break;
        }
    }
    return builder.take();
}

// An empty line, or one of only whitespace, is blank.
bool isBlankLine(const QString &text, const Line &line) {
    for (qsizetype i = line.from; i < line.to; ++i)
        if (!text.at(i).isSpace())
            return false;
    return true;
}

// The trimmed line for messages, cut to 40 characters plus an ellipsis.
QString shown(const QString &text, const Line &line) {
    QString content = text.sliced(line.from, line.to - line.from).trimmed();
    if (content.size() > 40)
        content = content.left(40) + u'…';
    return content;
}

} // namespace

// Returns null with reason set when decoding fails or the cue structure is wrong; the first fault
// stops reading. WebVTT is always decoded without a legacy code page.
std::unique_ptr<SubtitleFile> SubtitleFile::read(const QByteArray &bytes, Format format,
                                                 int legacyCodePage, QString *reason) {
    std::unique_ptr<SubtitleFile> file(new SubtitleFile);
    file->m_format = format;
    file->m_bytes = bytes;
    const bool vtt = format == Format::WebVtt;
    std::optional<QString> text =
        TextEncoding::decode(bytes, &file->m_encoding, vtt ? 0 : legacyCodePage, reason);
    if (!text) {
        // Only this exact message from the decoder is reworded.
        if (vtt && *reason == u"the text is not UTF-8")
            *reason = u"the text is not UTF-8, as WebVTT requires"_s;
        return nullptr;
    }
    file->m_text = *std::move(text);
    const QString &content = file->m_text;
    const QList<Line> lines = linesOf(content);
    // Lines are counted from zero here and reported from one.
    const auto fail = [&](qsizetype line, const QString &why) {
        *reason = u"line %1: %2"_s.arg(line + 1).arg(why);
        return nullptr;
    };
    const auto lineText = [&](qsizetype l) {
        return QStringView(content).sliced(lines.at(l).from, lines.at(l).to - lines.at(l).from);
    };
    // SubRip timings accept a comma or dot, one or two digits for minutes and seconds, up to three
    // for milliseconds and anything after whitespace; WebVTT needs two-digit minutes and seconds,
    // three-digit milliseconds, optional hours and blanks around the arrow. E.g. 00:00:01,000 -->
    // 00:00:04,000 matches only the SubRip pattern.
    static const QRegularExpression subRipTiming(
        u"^\\s*\\d+:\\d{1,2}:\\d{1,2}[,.]\\d{1,3}\\s*-->\\s*\\d+:\\d{1,2}:\\d{1,2}[,.]\\d{1,3}(\\s.*)?$"_s);
    static const QRegularExpression webVttTiming(
        u"^(?:\\d+:)?\\d{2}:\\d{2}\\.\\d{3}[ \\t]+-->[ \\t]+(?:\\d+:)?\\d{2}:\\d{2}\\.\\d{3}([ \\t].*)?$"_s);
    static const QRegularExpression number(u"^\\s*\\d+\\s*$"_s);
    const QRegularExpression &timing = vtt ? webVttTiming : subRipTiming;
    const auto isTiming = [&](qsizetype l) {
        return l < lines.size() && timing.match(lineText(l)).hasMatch();
    };

    qsizetype l = 0;
    if (vtt) {
        // An empty file, or a first line such as WEBVTTX, fails; WEBVTT alone, or followed by a
        // space or tab and a title, passes.
        const QStringView first = lines.isEmpty() ? QStringView() : lineText(0);
        if (!first.startsWith(u"WEBVTT") ||
            (first.size() > 6 && first.at(6) != u' ' && first.at(6) != u'\t'))
            return fail(0, u"a WebVTT file starts with the line \"WEBVTT\""_s);
        // The header runs to the first blank line.
        for (l = 1; l < lines.size() && !isBlankLine(content, lines.at(l)); ++l) {
            const QStringView header = lineText(l);
            // The range of a Language header's value, after the colon and leading blanks, is kept
            // for write to replace; with several such lines the last one wins.
            if (header.startsWith(u"Language:", Qt::CaseInsensitive)) {
                qsizetype from = lines.at(l).from + 9;
                while (from < lines.at(l).to && content.at(from).isSpace())
                    ++from;
                file->m_languageFrom = from;
                file->m_languageTo = lines.at(l).to;
            }
        }
    }
    while (l < lines.size()) {
        if (isBlankLine(content, lines.at(l))) {
            ++l;
            continue;
        }
        const QStringView first = lineText(l);
        qsizetype timingLine = -1;
        if (vtt) {
            const auto isBlock = [&](QStringView word) {
                return first.startsWith(word) &&
                       (first.size() == word.size() || first.at(word.size()).isSpace());
            };
            // Such blocks are skipped to their blank line; the word must end the line or be
            // followed by whitespace, so a line beginning NOTES is read as a cue.
            if (isBlock(u"NOTE") || isBlock(u"STYLE") || isBlock(u"REGION")) {
                while (l < lines.size() && !isBlankLine(content, lines.at(l)))
                    ++l;
                continue;
            }
            // A line with an arrow is the timing itself; otherwise it is the cue's identifier and
            // the arrow must be on the next line. Either way the timing line must then match the
            // full pattern.
            if (first.contains(u"-->"))
                timingLine = l;
            else if (l + 1 < lines.size() && lineText(l + 1).contains(u"-->"))
                timingLine = l + 1;
            else
                return fail(l, u"a cue needs a timing line (00:00:01.000 --> 00:00:04.000), "
                               u"not \"%1\""_s.arg(shown(content, lines.at(l))));
            if (!isTiming(timingLine))
                return fail(timingLine, u"the cue timing \"%1\" is malformed"_s.arg(
                                            shown(content, lines.at(timingLine))));
        } else {
            // A number followed by a timing is the usual start, and a timing alone is also
            // accepted. A number whose next line is not a timing is reported at that next line.
            if (number.match(first).hasMatch() && isTiming(l + 1))
                timingLine = l + 1;
            else if (isTiming(l))
                timingLine = l;
            else if (number.match(first).hasMatch())
                return fail(l + 1, u"the timing of cue %1 is missing or malformed (00:00:01,000 "
                                   u"--> 00:00:04,000)"_s.arg(first.trimmed()));
            else
                return fail(l, u"a cue starts with its number and its timing (00:00:01,000 --> "
                               u"00:00:04,000), not \"%1\""_s.arg(shown(content, lines.at(l))));
        }
        // The text runs to the next blank line; in SubRip also to a number and timing that
        // start the next cue without one.
        const qsizetype firstText = timingLine + 1;
        qsizetype lastText = firstText - 1;
        while (lastText + 1 < lines.size() && !isBlankLine(content, lines.at(lastText + 1))) {
            if (!vtt && number.match(lineText(lastText + 1)).hasMatch() && isTiming(lastText + 2))
                break;
            ++lastText;
        }
        l = lastText + 1;
        if (lastText < firstText)
            continue;
        const QList<Token> tokens = cueTokens(content, lines, firstText, lastText, format);
        // The piece covers its text lines from the start of the first to the end of the last, so
        // the cue's closing line break stays outside; nothing is kept when make gives no piece.
        if (auto piece = MarkedPiece::make(cueSegment(tokens), lines.at(firstText).from,
                                           lines.at(lastText).to, file->m_segments))
            file->m_pieces.append(*std::move(piece));
    }
    return file;
}

std::optional<QByteArray> SubtitleFile::write(const QStringList &translations,
                                              const QString &language, QString *reason) const {
    // reason is not used by this method.
    Q_UNUSED(reason)
    MarkedPiece::Markup markup;
    if (m_format == Format::WebVtt) {
        // WebVTT translations get &, < and > escaped, matching the references that reading
        // resolved; SubRip text goes in unescaped. E.g. "a<b" becomes "a&lt;b".
        markup.text = [](QStringView text) {
            QString out;
            out.reserve(text.size());
            for (const QChar c : text) {
                if (c == u'&')
                    out += u"&amp;"_s;
                else if (c == u'<')
                    out += u"&lt;"_s;
                else if (c == u'>')
                    out += u"&gt;"_s;
                else
                    out += c;
            }
            return out;
        };
    }
    TextEdits<QString> edits;
    // A piece whose translation yields nothing keeps its source text.
    for (const MarkedPiece &piece : m_pieces)
        if (std::optional<QString> text = piece.translated(translations, m_segments, markup))
            edits.replace(piece.from, piece.to, *std::move(text));
    // The header value is replaced by the language's BCP 47 tag only when a Language header range
    // was recorded, a language is given and the tag is non-empty.
    if (m_languageFrom >= 0 && !language.isEmpty()) {
        const QString tag = LanguageTag::fromCode(language).bcp47();
        if (!tag.isEmpty())
            edits.replace(m_languageFrom, m_languageTo, tag);
    }
    // With no edits the original bytes come back unchanged rather than re-encoded.
    if (edits.isEmpty())
        return m_bytes;
    // Edits apply to the decoded text, and the result is re-encoded with the encoding detected on
    // reading.
    return m_encoding.encode(edits.apply(m_text));
}

// One entry per piece, in the order read found them: the segment text each piece refers to.
QStringList SubtitleFile::pieceLines() const {
    QStringList lines;
    for (const auto &piece : m_pieces)
        lines.append(segments().at(piece.segment));
    return lines;
}

} // namespace Formats::Subtitles
