/*
 * Converts between marked text and the <g>/<x> tag form used with engines that keep markup in
 * their text. toTags walks the tokens of a marked text, escaping each text stretch and writing
 * each marker as a tag. fromTags scans an answer for '<' and reads a tag there with tagAt where
 * one parses. It copies the text between tags with entities resolved, and turns each tag back into
 * a marker whose type comes from the source's code with the same id. A stack of open pairs gives
 * each </g> the id and type of the innermost <g>.
 */
#include "formats/inline/tagmarkup.h"

#include "formats/inline/segment.h"

#include <QHash>
#include <QList>

namespace Formats::Inline {

namespace {

// Only &, < and > become entities; quotes stay as they are, since no text is ever placed inside a
// tag's attribute.
void appendEscaped(QString &out, QStringView text) {
    for (const QChar c : text) {
        if (c == u'&')
            out += u"&amp;";
        else if (c == u'<')
            out += u"&lt;";
        else if (c == u'>')
            out += u"&gt;";
        else
            out += c;
    }
}

// The character an entity stands for (its name between "&" and ";"); nullopt when unknown.
std::optional<QString> entityText(QStringView name) {
    // A numeric reference: "#233" is read as decimal, "#xE9" or "#XE9" as hexadecimal, and
    // sliced(2) skips both the '#' and the 'x'.
    if (name.startsWith(u'#')) {
        bool ok = false;
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        const uint code = hex ? name.sliced(2).toUInt(&ok, 16) : name.sliced(1).toUInt(&ok, 10);
        // Turned down: a number that does not parse, NUL, anything past the last code point, a
        // lone surrogate and the markers' range, so an entity can never produce a marker. The
        // caller then keeps the '&' as text.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000) ||
            isMarkerCodePoint(code))
            return std::nullopt;
        const char32_t c = code;
        return QString::fromUcs4(&c, 1);
    }
    // XML's five names plus the HTML ones engines return for spaces, dashes, quotes, guillemets
    // and the ellipsis. The lookup is case-sensitive, so "&LT;" stays as written.
    static const QHash<QString, QString> named{
        {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("nbsp"), QString(QChar(0x00A0))},
        {QStringLiteral("ndash"), QString(QChar(0x2013))},
        {QStringLiteral("mdash"), QString(QChar(0x2014))},
        {QStringLiteral("lsquo"), QString(QChar(0x2018))},
        {QStringLiteral("rsquo"), QString(QChar(0x2019))},
        {QStringLiteral("ldquo"), QString(QChar(0x201C))},
        {QStringLiteral("rdquo"), QString(QChar(0x201D))},
        {QStringLiteral("laquo"), QString(QChar(0x00AB))},
        {QStringLiteral("raquo"), QString(QChar(0x00BB))},
        {QStringLiteral("hellip"), QString(QChar(0x2026))},
        {QStringLiteral("shy"), QString(QChar(0x00AD))},
    };
    const auto found = named.constFind(name.toString());
    if (found == named.constEnd())
        return std::nullopt;
    return *found;
}

// Text of an answer with entities resolved; an unknown entity stays as it is, and characters
// of the markers' range are dropped (no engine makes them; a marker may only come from a tag).
void appendUnescaped(QString &out, QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'&') {
            const qsizetype semicolon = text.indexOf(u';', i + 1);
            // The name must be 1 to 11 characters: semicolon - i counts the '&' and the name, so
            // "&amp;" gives 4. A ';' farther away, or none at all, leaves the '&' as plain text.
            if (semicolon > i + 1 && semicolon - i <= 12) {
                if (const std::optional<QString> entity =
                        entityText(text.sliced(i + 1, semicolon - i - 1))) {
                    out += *entity;
                    // Jump to the ';'; the loop's ++i then moves past it.
                    i = semicolon;
                    continue;
                }
            }
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() &&
                   isMarkerCodePoint(QChar::surrogateToUcs4(c, text[i + 1]))) {
            // Skip the low surrogate too; continue drops both code units, so a marker can only
            // come from a tag.
            ++i;
            continue;
        }
        // Everything else is copied, including an '&' that starts no known entity.
        out += c;
    }
}

// One of our tags read at a '<': <g id="N">, </g>, <x id="N"/>, <x id="N">, </x>.
struct Tag {
    // OpenPair and Standalone carry an id; ClosePair and CloseStandalone leave id at 0.
    enum class Kind { OpenPair, ClosePair, Standalone, CloseStandalone };
    Kind kind;
    int id = 0;
    qsizetype length = 0; // characters from '<' to '>' included
};

bool isSpaceIn(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Reads from the '<' at @p at to the first '>' after it. Any shape it does not know returns
// nullopt, and the caller keeps that '<' as text. Example: `<x id="2"/>` gives Standalone with id
// 2 and length 11.
std::optional<Tag> tagAt(QStringView text, qsizetype at) {
    const qsizetype end = text.indexOf(u'>', at);
    if (end < 0)
        return std::nullopt;
    // Blanks after '<' and before '>' are allowed, as in "< /g >".
    QStringView body = text.sliced(at + 1, end - at - 1).trimmed();
    Tag tag;
    tag.length = end - at + 1;
    bool closing = false;
    if (body.startsWith(u'/')) {
        closing = true;
        body = body.sliced(1).trimmed();
    }
    bool selfClosing = false;
    // A trailing '/' is optional: <x id="2"> reads as Standalone as well, and its later </x> as
    // CloseStandalone.
    if (body.endsWith(u'/')) {
        selfClosing = true;
        body = body.chopped(1).trimmed();
    }
    if (body.isEmpty())
        return std::nullopt;
    const QChar name = body[0].toLower();
    // The name must be the single letter g or x, in either case, followed by a blank or by
    // nothing, so "<b>" and "<gx>" stay text.
    if ((name != u'g' && name != u'x') || (body.size() > 1 && !isSpaceIn(body[1])))
        return std::nullopt;
    if (closing) {
        // An end tag may have no attributes and no trailing '/': "</g id=1>" and "</g/>" stay
        // text.
        if (body.size() > 1 || selfClosing)
            return std::nullopt;
        tag.kind = name == u'g' ? Tag::Kind::ClosePair : Tag::Kind::CloseStandalone;
        return tag;
    }
    // The id attribute, the only one we write; others an engine adds are ignored.
    QStringView rest = body.sliced(1);
    // Each pass reads one name=value. A name without '=' ends with nullopt, and so does a tag with
    // no id at all, once rest runs out.
    for (;;) {
        rest = rest.trimmed();
        if (rest.isEmpty())
            return std::nullopt;
        qsizetype nameEnd = 0;
        while (nameEnd < rest.size() && !isSpaceIn(rest[nameEnd]) && rest[nameEnd] != u'=')
            ++nameEnd;
        const QStringView attribute = rest.first(nameEnd);
        rest = rest.sliced(nameEnd).trimmed();
        if (!rest.startsWith(u'='))
            return std::nullopt;
        rest = rest.sliced(1).trimmed();
        QStringView value;
        // A quoted value runs to the next matching quote, so either quote works; an unmatched
        // quote makes the whole tag unreadable.
        if (rest.startsWith(u'"') || rest.startsWith(u'\'')) {
            const qsizetype close = rest.indexOf(rest[0], 1);
            if (close < 0)
                return std::nullopt;
            value = rest.sliced(1, close - 1);
            rest = rest.sliced(close + 1);
        } else {
            // An unquoted value runs to the next blank or to the end of the body.
            qsizetype valueEnd = 0;
            while (valueEnd < rest.size() && !isSpaceIn(rest[valueEnd]))
                ++valueEnd;
            value = rest.first(valueEnd);
            rest = rest.sliced(valueEnd);
        }
        // Attributes other than id are skipped; the first id found decides.
        if (attribute.compare(u"id", Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        tag.id = value.trimmed().toInt(&ok);
        // The id must be one markers can carry: "0" or "5000" make the '<' text.
        if (!ok || tag.id < 1 || tag.id > MaxCodeId)
            return std::nullopt;
        break;
    }
    // Reached only once a valid id was read.
    tag.kind = name == u'g' ? Tag::Kind::OpenPair : Tag::Kind::Standalone;
    return tag;
}

} // namespace

QString TagMarkup::escaped(QStringView text) {
    QString out;
    // The extra capacity leaves room for a few entities before the string must grow.
    out.reserve(text.size() + 8);
    appendEscaped(out, text);
    return out;
}

QString TagMarkup::unescaped(QStringView answer) {
    QString out;
    out.reserve(answer.size());
    appendUnescaped(out, answer);
    return out;
}

// Close markers get no id attribute, because fromTags pairs each </g> with the innermost open <g>.
// Example: "Hi ‹open 1›you‹close 1›" becomes `Hi <g id="1">you</g>`.
QString TagMarkup::toTags(QStringView marked) {
    QString out;
    out.reserve(marked.size() + 32);
    for (const Token &token : tokens(marked)) {
        if (!token.isMarker()) {
            appendEscaped(out, token.text);
            continue;
        }
        const Marker &marker = *token.marker;
        const QString id = QString::number(marker.id);
        switch (marker.side) {
        case Marker::Side::Open:
            out += QStringLiteral("<g id=\"") + id + QStringLiteral("\">");
            break;
        case Marker::Side::Close:
            out += QStringLiteral("</g>");
            break;
        case Marker::Side::Standalone:
            out += QStringLiteral("<x id=\"") + id + QStringLiteral("\"/>");
            break;
        }
    }
    return out;
}

std::optional<QString> TagMarkup::fromTags(QStringView answer, QStringView source,
                                           QString *problem) {
    // Records why reading failed, when the caller asked, and gives the nullopt to return.
    const auto fail = [&](const QString &why) -> std::optional<QString> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    // Keyed by id. For a pair, its Close marker overwrites its Open one; that does no harm, since
    // only the type is read for pairs, while a standalone's stored marker is written back as it
    // is.
    QHash<int, Marker> sourceCodes;
    for (const Token &token : tokens(source)) {
        if (token.isMarker())
            sourceCodes.insert(token.marker->id, *token.marker);
    }
    QString out;
    out.reserve(answer.size());
    QList<Marker> open;
    // start is the first answer character not yet copied. The text up to each tag is copied in one
    // slice, unescaped.
    qsizetype start = 0;
    for (qsizetype i = 0; i < answer.size(); ++i) {
        if (answer[i] != u'<')
            continue;
        const std::optional<Tag> tag = tagAt(answer, i);
        if (!tag)
            continue; // a "<" of the text, left as it came
        appendUnescaped(out, answer.sliced(start, i - start));
        start = i + tag->length;
        // Set to start - 1 so that the loop's ++i lands on the first character after the tag.
        i = start - 1;
        switch (tag->kind) {
        case Tag::Kind::CloseStandalone:
            break; // an <x> written as an element: its end tag means nothing
        case Tag::Kind::ClosePair: {
            if (open.isEmpty())
                return fail(QStringLiteral("a closing tag without its opening one"));
            // The close marker is rebuilt from the innermost open pair's type and id, so a
            // reordered answer still closes what it opened last.
            Marker marker = open.takeLast();
            marker.side = Marker::Side::Close;
            out += markerText(marker);
            break;
        }
        case Tag::Kind::OpenPair:
        case Tag::Kind::Standalone: {
            // An id the source lacks, or a tag of the wrong kind for its code, ends the read. An
            // id used twice is accepted, and a <g> never closed leaves an open marker without a
            // close in the result.
            const auto found = sourceCodes.constFind(tag->id);
            if (found == sourceCodes.constEnd())
                return fail(
                    QStringLiteral("a tag with an id the line does not have (%1)").arg(tag->id));
            const bool pair = tag->kind == Tag::Kind::OpenPair;
            if (pair != isPaired(found->type))
                return fail(
                    QStringLiteral("a tag of another kind than its code (%1)").arg(tag->id));
            if (pair) {
                const Marker marker{Marker::Side::Open, found->type, tag->id};
                open.append(marker);
                out += markerText(marker);
            } else {
                out += markerText(*found);
            }
            break;
        }
        }
    }
    // The text after the last tag, or the whole answer when it has no tags.
    appendUnescaped(out, answer.sliced(start));
    return out;
}

} // namespace Formats::Inline
