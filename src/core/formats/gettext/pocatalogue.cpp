/*
 * Reads a gettext catalogue line by line into a list of messages to translate, and writes
 * translations back by splicing new bytes into the file it was read from. read checks that the
 * whole file is UTF-8, then runs a small state machine over comments, keywords and continuation
 * strings; each message is handed to finish, which takes the header, rejects duplicate messages
 * and keeps only untranslated ones unless retranslate is set. For each kept message it records the
 * byte range of its msgstr lines and where a fuzzy flag can go. write renders each kept message
 * from the translation list, builds msgstr blocks with the plural rule from ruleFor, and adjusts
 * the header through headerFor. All changes are collected as edits at positions in the kept
 * original bytes and applied together at the end.
 */
#include "formats/gettext/pocatalogue.h"

#include "formats/common/languagetag.h"

#include <QHash>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace Formats::Gettext {

namespace {

// The first byte that is not part of valid UTF-8, or -1.
qsizetype firstInvalidUtf8(QByteArrayView bytes) {
    // Decodes each multi-byte sequence in full so that overlong forms, surrogates and values above
    // U+10FFFF are caught as well as malformed bytes.
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = data[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned minimum = 0;
        unsigned value = 0;
        // The lead byte sets the sequence length and the smallest value that length may encode;
        // for example C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80 and so is
        // accepted.
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            minimum = 0x80;
            value = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            minimum = 0x800;
            value = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            minimum = 0x10000;
            value = c & 0x07;
        } else {
            // A stray continuation byte (10xxxxxx) or a lead byte of F8 and above cannot start a
            // sequence.
            return i;
        }
        // A sequence cut off by the end of the data counts as invalid at its lead byte.
        if (i + length > size)
            return i;
        for (int k = 1; k < length; ++k) {
            if ((data[i + k] & 0xC0) != 0x80)
                return i;
            value = (value << 6) | (data[i + k] & 0x3F);
        }
        // Rejects overlong encodings (C0 80 decodes to 0, below the 0x80 minimum), code points
        // past U+10FFFF and the UTF-16 surrogate range.
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return i;
        i += length;
    }
    return -1;
}

int lineNumberAt(QByteArrayView bytes, qsizetype at) {
    return int(QByteArrayView(bytes.data(), at).count('\n')) + 1;
}

// '\n' and '\r' are not blanks here: read cuts lines at '\n' and strips a final '\r' before it
// tests for blanks.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

// Used only in error texts: at most the first 40 bytes, with an ellipsis when the text was longer.
QString shortened(QByteArrayView text) {
    QString shown = QString::fromUtf8(text.first(std::min<qsizetype>(text.size(), 40))).trimmed();
    if (text.size() > 40)
        shown += u'…';
    return shown;
}

// Reads one string literal at bytes[at] (its opening quote) into *value; returns the
// position after the closing quote, or -1 when the line ends first.
qsizetype readString(const QByteArray &bytes, qsizetype at, qsizetype end, QByteArray *value) {
    // Skips the opening quote; the caller has already checked it is there.
    ++at;
    while (at < end) {
        const char c = bytes.at(at);
        if (c == '"')
            return at + 1;
        if (c != '\\') {
            value->append(c);
            ++at;
            continue;
        }
        // A backslash that is the last character of the line leaves the string unclosed.
        if (++at >= end)
            return -1;
        const char e = bytes.at(at++);
        switch (e) {
        case 'n':
            value->append('\n');
            break;
        case 't':
            value->append('\t');
            break;
        case 'r':
            value->append('\r');
            break;
        case 'a':
            value->append('\a');
            break;
        case 'b':
            value->append('\b');
            break;
        case 'f':
            value->append('\f');
            break;
        case 'v':
            value->append('\v');
            break;
        // Takes at most two hex digits, so "\x4g" gives the byte 4 followed by g; "\x" with no
        // digit adds a plain x.
        case 'x': {
            int digits = 0;
            int code = 0;
            while (at < end && digits < 2) {
                const char h = bytes.at(at);
                const int digit = h >= '0' && h <= '9'   ? h - '0'
                                  : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                  : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                         : -1;
                if (digit < 0)
                    break;
                code = code * 16 + digit;
                ++at;
                ++digits;
            }
            if (digits == 0)
                value->append('x');
            else
                value->append(char(code));
            break;
        }
        default:
            // Takes up to three octal digits; the mask keeps the result to one byte, so "\777"
            // (511) becomes 255.
            if (e >= '0' && e <= '7') {
                int code = e - '0';
                for (int digits = 1;
                     digits < 3 && at < end && bytes.at(at) >= '0' && bytes.at(at) <= '7'; ++digits)
                    code = code * 8 + (bytes.at(at++) - '0');
                value->append(char(code & 0xFF));
            } else {
                // \\, \" and the rest stand for themselves.
                value->append(e);
            }
        }
    }
    // The line ended before a closing quote.
    return -1;
}

// The header's fields in order: each line as it stands, and its name and value.
struct HeaderField {
    // The line as written, kept so that fields left unchanged are written back exactly as they
    // were.
    QString line;
    // Empty for a line without a colon or one that starts with a colon; such lines keep their
    // place but carry no value.
    QString name;
    QString value;
};

QList<HeaderField> headerFields(const QString &header) {
    QList<HeaderField> fields;
    // Skipping empty parts means a trailing line break, or a blank line, does not produce an empty
    // field.
    const QStringList lines = header.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const qsizetype colon = line.indexOf(u':');
        if (colon <= 0)
            fields.append({line, {}, {}});
        else
            fields.append({line, line.left(colon).trimmed(), line.sliced(colon + 1).trimmed()});
    }
    return fields;
}

// Returns the first field whose name matches case-insensitively; a missing field and a field with
// an empty value both give an empty string.
QString fieldOf(const QString &header, QStringView name) {
    for (const HeaderField &field : headerFields(header))
        if (field.name.compare(name, Qt::CaseInsensitive) == 0)
            return field.value;
    return {};
}

QString charsetOf(const QString &header) {
    const QString type = fieldOf(header, u"Content-Type");
    // For "text/plain; charset=UTF-8" this slices past the 8 characters of "charset=" to "UTF-8";
    // section drops any parameter after a further ';'.
    const qsizetype at = type.indexOf(u"charset="_s, 0, Qt::CaseInsensitive);
    return at < 0 ? QString() : type.sliced(at + 8).section(u';', 0, 0).trimmed();
}

// Charsets whose text is UTF-8 as it stands: ASCII, and a template's placeholder.
bool isUtf8Compatible(const QString &charset) {
    // An empty charset (no Content-Type, or no charset in it) counts as compatible.
    const QString c = charset.toLower();
    return c.isEmpty() || c == u"utf-8" || c == u"utf8" || c == u"charset" || c == u"ascii" ||
           c == u"us-ascii" || c == u"ansi_x3.4-1968";
}

// Compares by language, and by region only when both tags have one; an empty tag for a never
// matches.
bool sameLanguage(const QString &a, const QString &b) {
    const LanguageTag x = LanguageTag::fromCode(a);
    const LanguageTag y = LanguageTag::fromCode(b);
    return !x.isEmpty() && x.language == y.language &&
           (x.region.isEmpty() || y.region.isEmpty() || x.region == y.region);
}

// A keyword and its value in gettext's layout: one line, or "" and one line per line break
// when the text breaks before its end.
QByteArray keywordLines(QByteArrayView keyword, QStringView value, const QByteArray &lineEnd) {
    // With value "Hello\n" the only break is the last character, so the result is one line, msgstr
    // "Hello\n"; with "a\nb" it is msgstr "" followed by "a\n" and "b" on lines of their own.
    QByteArray out = keyword.toByteArray();
    const qsizetype firstBreak = value.indexOf(u'\n');
    if (firstBreak < 0 || firstBreak == value.size() - 1) {
        out += ' ';
        out += quotedPoString(value);
        return out;
    }
    out += " \"\"";
    qsizetype at = 0;
    while (at < value.size()) {
        qsizetype end = value.indexOf(u'\n', at);
        // Each piece runs up to and including its '\n', so every line break stays at the end of
        // its own quoted line.
        end = end < 0 ? value.size() : end + 1;
        out += lineEnd;
        out += quotedPoString(value.sliced(at, end - at));
        at = end;
    }
    return out;
}

} // namespace

// Escapes the UTF-8 bytes rather than the characters; bytes of 0x80 and above pass through
// unchanged, which is valid because the output is UTF-8 too.
QByteArray quotedPoString(QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 8);
    out += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\v':
            out += "\\v";
            break;
        default:
            // Any other control byte becomes a three-digit octal escape; for 0x1B (27): 27 >> 6 =
            // 0, (27 >> 3) & 7 = 3, 27 & 7 = 3, giving "\033", which readString reads back to the
            // same byte.
            if (static_cast<unsigned char>(c) < 0x20) {
                const auto u = static_cast<unsigned char>(c);
                out += '\\';
                out += char('0' + (u >> 6));
                out += char('0' + ((u >> 3) & 7));
                out += char('0' + (u & 7));
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::unique_ptr<PoCatalogue> PoCatalogue::read(const QByteArray &bytes, bool retranslate,
                                               QString *reason) {
    // The original bytes are kept because write applies its edits to them.
    std::unique_ptr<PoCatalogue> catalogue(new PoCatalogue);
    catalogue->m_bytes = bytes;
    const auto fail = [&](int line, const QString &why) {
        *reason = u"line %1: %2"_s.arg(line).arg(why);
        return nullptr;
    };
    // The whole file is checked first, so every later fromUtf8 call on a slice of it decodes valid
    // text.
    if (const qsizetype bad = firstInvalidUtf8(bytes); bad >= 0)
        return fail(lineNumberAt(bytes, bad), u"the text is not UTF-8"_s);
    // A UTF-8 byte order mark is skipped, and a missing header is later inserted after it rather
    // than before it.
    qsizetype at = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    catalogue->m_insertHeaderAt = at;
    // The line ending is taken from the first line only; a file that starts with '\n' keeps "\n".
    if (const qsizetype lf = bytes.indexOf('\n'); lf > 0 && bytes.at(lf - 1) == '\r')
        catalogue->m_lineEnd = "\r\n";

    // The message being read.
    enum class Stage { Between, Context, Id, IdPlural, Str };
    // What is known about the message being read. The offsets are byte positions in the file, and
    // -1 means not seen yet.
    struct Pending {
        Stage stage = Stage::Between;
        // Only the first "#," line of a message counts; flagInsertAt is where "fuzzy, " goes
        // within it.
        qsizetype flagsLineFrom = -1;
        qsizetype flagInsertAt = -1;
        bool fuzzy = false;
        // The first "#|" line; a new "#, fuzzy" line goes above it so the flags stay before the
        // previous-message lines.
        qsizetype previousAt = -1;
        // The first keyword line of the message (msgctxt if there is one). keywordLine is moved to
        // the msgid line so that errors name the msgid.
        qsizetype keywordAt = -1;
        int keywordLine = 0;
        bool hasContext = false;
        QByteArray context, id, idPlural;
        // One entry for each msgstr or msgstr[n] in order; the first one holds the header's text.
        QList<QByteArray> strings;
        qsizetype msgstrFrom = -1;
        qsizetype msgstrTo = -1;
        int msgstrLine = 0;
        bool plural = false;
    } pending;
    // current is re-pointed after each append to strings, because appending may move the list's
    // elements.
    QByteArray *current = nullptr; // the string continuation lines add to
    // Maps each message's key to the line where it first appeared, so that a duplicate can name
    // both lines.
    QHash<QByteArray, int> seen;   // the messages' keys and lines
    bool headerSeen = false;
    int lineNumber = 0;

    // Called when a new comment or keyword follows a msgstr, and once at the end of the file; any
    // other place where a message ends without a msgstr is reported as an error before this is
    // reached.
    const auto finish = [&]() -> bool {
        if (pending.stage == Stage::Between) {
            // Nothing was open, but flag and "#|" positions from comments that preceded no message
            // are dropped here.
            pending = Pending();
            return true;
        }
        // pending is cleared before the checks, so the next message always starts from a fresh
        // state.
        Pending message = std::move(pending);
        pending = Pending();
        current = nullptr;
        // A message with no context and an empty msgid is the header; an empty msgid that has a
        // msgctxt is an ordinary message.
        if (!message.hasContext && message.id.isEmpty()) {
            if (headerSeen) {
                *reason = u"line %1: the catalogue has a second header"_s.arg(message.keywordLine);
                return false;
            }
            headerSeen = true;
            catalogue->m_headerFrom = message.msgstrFrom;
            catalogue->m_headerTo = message.msgstrTo;
            catalogue->m_header = QString::fromUtf8(message.strings.value(0));
            if (const QString charset = charsetOf(catalogue->m_header);
                !isUtf8Compatible(charset)) {
                *reason = u"line %1: the catalogue is in the character set %2; convert it to "
                          u"UTF-8 first (msgconv --to-code=UTF-8)"_s.arg(message.msgstrLine)
                              .arg(charset);
                return false;
            }
            const QString rule = fieldOf(catalogue->m_header, u"Plural-Forms");
            // A template's placeholder rule is skipped, so it is neither parsed nor used.
            if (!rule.isEmpty() && !PluralForms::isPlaceholder(rule)) {
                QString problem;
                catalogue->m_headerRule = PluralForms::parse(rule, &problem);
                if (!catalogue->m_headerRule) {
                    *reason = u"line %1: its plural rule \"%2\" cannot be used: %3"_s
                                  .arg(message.msgstrLine)
                                  .arg(rule, problem);
                    return false;
                }
            }
            return true;
        }
        // '\x04' separates the context from the id, as gettext does; the other prefix keeps a
        // message without context apart from one with an empty context.
        QByteArray key = message.hasContext ? message.context + '\x04' : QByteArray("\x05");
        key += message.id;
        if (const auto first = seen.constFind(key); first != seen.constEnd()) {
            *reason = u"line %1: the message \"%2\" is there twice (first at line %3)"_s
                          .arg(message.keywordLine)
                          .arg(shortened(message.id))
                          .arg(*first);
            return false;
        }
        seen.insert(key, message.keywordLine);
        // A message counts as translated when any of its msgstr is non-empty, so a plural message
        // with only msgstr[0] filled in is kept as it is.
        const bool translated = std::any_of(message.strings.cbegin(), message.strings.cend(),
                                            [](const QByteArray &s) { return !s.isEmpty(); });
        if (translated && !retranslate)
            return true;
        Message entry;
        entry.isPlural = message.plural;
        entry.singular =
            TextPiece::make(QString::fromUtf8(message.id), catalogue->m_segments, true);
        if (message.plural)
            entry.plural =
                TextPiece::make(QString::fromUtf8(message.idPlural), catalogue->m_segments, true);
        // A message neither of whose texts yields a segment has nothing to translate and is not
        // kept.
        if (!entry.singular.hasSegments() && !entry.plural.hasSegments())
            return true;
        entry.fuzzy = message.fuzzy;
        entry.flagInsertAt = message.flagInsertAt;
        // The fuzzy line goes above the "#|" lines when there are any, otherwise above the first
        // keyword.
        entry.flagLineAt = message.previousAt >= 0 ? message.previousAt : message.keywordAt;
        entry.msgstrFrom = message.msgstrFrom;
        entry.msgstrTo = message.msgstrTo;
        // Counts only messages that are kept, so problemFor is silent when every plural message is
        // already translated.
        catalogue->m_hasPlurals = catalogue->m_hasPlurals || message.plural;
        catalogue->m_messages.append(std::move(entry));
        return true;
    };

    while (at < bytes.size()) {
        const qsizetype lineFrom = at;
        qsizetype lineEnd = bytes.indexOf('\n', at);
        const qsizetype next = lineEnd < 0 ? bytes.size() : lineEnd + 1;
        if (lineEnd < 0)
            lineEnd = bytes.size();
        // Strips the '\r' of a CRLF ending, so the recorded msgstr ranges end before it and the
        // line break itself is never replaced.
        if (lineEnd > lineFrom && bytes.at(lineEnd - 1) == '\r')
            --lineEnd;
        ++lineNumber;
        at = next;

        qsizetype p = lineFrom;
        while (p < lineEnd && isBlank(bytes.at(p)))
            ++p;
        // Blank lines neither end a message nor count as content; only the next comment or keyword
        // does.
        if (p == lineEnd)
            continue;
        const char first = bytes.at(p);
        if (first == '#') {
            // A comment after a msgstr ends that message; between msgid and msgstr it is an error.
            if (pending.stage == Stage::Str) {
                if (!finish())
                    return nullptr;
            } else if (pending.stage != Stage::Between) {
                return fail(lineNumber, u"a comment stands inside a message"_s);
            }
            // A lone "#" at the end of a line is treated like "# ", a plain translator comment.
            const char kind = p + 1 < lineEnd ? bytes.at(p + 1) : ' ';
            // The obsolete entry's own lines are all comments, so they never enter the keyword
            // handling.
            if (kind == '~') {
                // An obsolete message: kept as it is, with the comments before it.
                pending = Pending();
            } else if (kind == ',' && pending.flagsLineFrom < 0) {
                // For "#, c-format" the insertion point is before "c-format", so the line becomes
                // "#, fuzzy, c-format".
                pending.flagsLineFrom = lineFrom;
                qsizetype flags = p + 2;
                while (flags < lineEnd && isBlank(bytes.at(flags)))
                    ++flags;
                pending.flagInsertAt = flags;
                const QByteArray list = bytes.sliced(p + 2, lineEnd - p - 2);
                // Any flag in the comma-separated list may be fuzzy; it does not have to come
                // first.
                for (const QByteArray &flag : list.split(','))
                    if (flag.trimmed() == "fuzzy")
                        pending.fuzzy = true;
            } else if (kind == '|' && pending.previousAt < 0) {
                pending.previousAt = lineFrom;
            }
            continue;
        }
        // A line that is only a string continues whichever string the last keyword opened.
        if (first == '"') {
            if (!current)
                return fail(lineNumber, u"a string stands outside a message"_s);
            const qsizetype after = readString(bytes, p, lineEnd, current);
            if (after < 0)
                return fail(lineNumber, u"a string is not closed"_s);
            for (qsizetype q = after; q < lineEnd; ++q)
                if (!isBlank(bytes.at(q)))
                    return fail(lineNumber, u"\"%1\" follows a string"_s.arg(
                                                shortened(bytes.sliced(q, lineEnd - q))));
            // Each continuation line of a msgstr moves the end of its range, so the replaced range
            // covers all of it.
            if (pending.stage == Stage::Str)
                pending.msgstrTo = lineEnd;
            continue;
        }
        qsizetype wordEnd = p;
        // The keyword also ends at a quote, so msgid"text" without a space is read as well.
        while (wordEnd < lineEnd && !isBlank(bytes.at(wordEnd)) && bytes.at(wordEnd) != '"')
            ++wordEnd;
        const QByteArrayView word(bytes.constData() + p, wordEnd - p);
        if (word == "msgctxt" || word == "msgid") {
            // A msgctxt or msgid after a msgstr starts the next message, so the message before is
            // finished first.
            if (pending.stage == Stage::Str) {
                if (!finish())
                    return nullptr;
            }
            // A msgctxt after another msgctxt, or after a msgid, is an error.
            if (word == "msgctxt" && pending.stage != Stage::Between)
                return fail(lineNumber, u"msgctxt stands inside a message"_s);
            if (word == "msgid" && pending.stage != Stage::Between &&
                pending.stage != Stage::Context)
                return fail(lineNumber, u"the message before has no msgstr"_s);
            // Only the first keyword sets the start, so with a context the message starts at its
            // msgctxt line.
            if (pending.keywordAt < 0) {
                pending.keywordAt = lineFrom;
                pending.keywordLine = lineNumber;
            }
            if (word == "msgctxt") {
                pending.stage = Stage::Context;
                pending.hasContext = true;
                current = &pending.context;
            } else {
                pending.stage = Stage::Id;
                current = &pending.id;
                pending.keywordLine = lineNumber;
            }
        } else if (word == "msgid_plural") {
            // msgid_plural must come right after a msgid's strings; after msgctxt or msgstr it is
            // an error.
            if (pending.stage != Stage::Id)
                return fail(lineNumber, u"msgid_plural does not follow a msgid"_s);
            pending.stage = Stage::IdPlural;
            pending.plural = true;
            current = &pending.idPlural;
        } else if (word == "msgstr") {
            if (pending.stage == Stage::IdPlural)
                return fail(lineNumber, u"a plural message needs msgstr[0], not msgstr"_s);
            // This also rejects a second msgstr for the same message, because the stage is then
            // Str.
            if (pending.stage != Stage::Id)
                return fail(lineNumber, u"msgstr does not follow a msgid"_s);
            pending.stage = Stage::Str;
            pending.msgstrFrom = lineFrom;
            pending.msgstrLine = lineNumber;
            pending.strings.append(QByteArray());
            current = &pending.strings.last();
        } else if (word.startsWith("msgstr[") && word.endsWith("]")) {
            bool ok = false;
            // For "msgstr[1]" (9 bytes) this slices one byte from offset 7 and reads the number 1.
            const int index = word.sliced(7, word.size() - 8).toInt(&ok);
            const bool inPlural =
                pending.plural && (pending.stage == Stage::IdPlural || pending.stage == Stage::Str);
            if (!inPlural)
                return fail(lineNumber,
                            u"%1 does not follow a msgid_plural"_s.arg(QString::fromLatin1(word)));
            // The index must equal the number of forms read so far, so the forms go 0, 1, 2, …
            // with no gap or repeat.
            if (!ok || index != pending.strings.size())
                return fail(lineNumber, u"%1 is out of order"_s.arg(QString::fromLatin1(word)));
            // Only the first msgstr[n] starts the range; later forms extend it.
            if (pending.stage != Stage::Str) {
                pending.msgstrFrom = lineFrom;
                pending.msgstrLine = lineNumber;
            }
            pending.stage = Stage::Str;
            pending.strings.append(QByteArray());
            current = &pending.strings.last();
        } else {
            return fail(lineNumber, u"\"%1\" is not part of a catalogue"_s.arg(
                                        shortened(bytes.sliced(p, lineEnd - p))));
        }
        qsizetype q = wordEnd;
        while (q < lineEnd && isBlank(bytes.at(q)))
            ++q;
        // A keyword must have its first string on the same line.
        if (q >= lineEnd || bytes.at(q) != '"')
            return fail(lineNumber, u"%1 has no string"_s.arg(QString::fromLatin1(word)));
        const qsizetype after = readString(bytes, q, lineEnd, current);
        if (after < 0)
            return fail(lineNumber, u"a string is not closed"_s);
        // Only blanks may follow the string on its line.
        for (qsizetype r = after; r < lineEnd; ++r)
            if (!isBlank(bytes.at(r)))
                return fail(lineNumber, u"\"%1\" follows a string"_s.arg(
                                            shortened(bytes.sliced(r, lineEnd - r))));
        if (pending.stage == Stage::Str)
            pending.msgstrTo = lineEnd;
    }
    // A file that ends in the middle of a message, before its msgstr, is an error reported at the
    // message's msgid line.
    if (pending.stage == Stage::Context || pending.stage == Stage::Id ||
        pending.stage == Stage::IdPlural)
        return fail(pending.keywordLine, u"the message has no msgstr"_s);
    // The last message, or a file that holds only a header, is finished here.
    if (!finish())
        return nullptr;
    return catalogue;
}

// The header's rule is used when there is no target language, when the header names no Language,
// or when the two languages match; for a header Language of "de" and a target of "fr", the rule
// comes from PluralForms::forLanguage("fr") instead.
std::optional<PluralForms> PoCatalogue::ruleFor(const QString &language) const {
    const QString headerLanguage = fieldOf(m_header, u"Language");
    if (m_headerRule &&
        (language.isEmpty() || headerLanguage.isEmpty() || sameLanguage(headerLanguage, language)))
        return m_headerRule;
    if (!language.isEmpty())
        return PluralForms::forLanguage(language);
    return std::nullopt;
}

// Lists messages in the order they were read, singular before plural, with one line for each
// fragment that refers to a segment; a segment used by several fragments appears once for each
// use.
QStringList PoCatalogue::pieceLines() const {
    QStringList lines;
    for (const Message &message : m_messages)
        for (const TextPiece *piece : {&message.singular, &message.plural})
            for (const TextPiece::Fragment &fragment : piece->fragments)
                if (fragment.segment >= 0)
                    lines.append(segments().at(fragment.segment));
    return lines;
}

QString PoCatalogue::problemFor(const QString &language) const {
    // Returns an empty text when there is no plural message, or when a rule is known for the
    // language.
    if (!m_hasPlurals || ruleFor(language))
        return {};
    if (language.isEmpty())
        return u"it has plural messages, and without knowing the target language their "
               u"forms are not known"_s;
    return u"it has plural messages, and the plural forms of the language \"%1\" are not "
           u"known: add its Plural-Forms line to the catalogue's header"_s.arg(language);
}

QByteArray PoCatalogue::headerFor(const QString &language,
                                  const std::optional<PluralForms> &rule) const {
    // A catalogue without a header gets the fields gettext needs to read it.
    const QString header = m_headerFrom >= 0 ? m_header
                                             : u"MIME-Version: 1.0\n"
                                               u"Content-Type: text/plain; charset=UTF-8\n"
                                               u"Content-Transfer-Encoding: 8bit\n"_s;
    // Returns an empty result when the header would stay as it is; otherwise the whole header as a
    // msgstr block.
    QList<HeaderField> fields = headerFields(header);
    // Sets a field where it stands, or adds it after the field @p after, else before the
    // field @p before, else at the end: in gettext's order.
    const auto set = [&fields](const QString &name, const QString &value, QStringView after,
                               QStringView before) {
        const QString line = name + u": "_s + value;
        for (HeaderField &field : fields) {
            // An existing field keeps its place, and also its original spacing when the value is
            // already the same.
            if (field.name.compare(name, Qt::CaseInsensitive) == 0) {
                if (field.value != value)
                    field.line = line;
                return;
            }
        }
        qsizetype at = -1;
        for (qsizetype i = 0; i < fields.size() && at < 0; ++i)
            if (fields.at(i).name.compare(after, Qt::CaseInsensitive) == 0)
                at = i + 1;
        for (qsizetype i = 0; i < fields.size() && at < 0; ++i)
            if (fields.at(i).name.compare(before, Qt::CaseInsensitive) == 0)
                at = i;
        fields.insert(at < 0 ? fields.size() : at, {line, name, value});
    };
    // A missing charset, a template's placeholder or an ASCII charset is relabelled UTF-8; ASCII
    // text is already valid UTF-8, so no bytes change.
    const QString charset = charsetOf(header).toLower();
    if (charset.isEmpty() || charset == u"charset" || charset.contains(u"ascii"_s) ||
        charset == u"ansi_x3.4-1968")
        set(u"Content-Type"_s, u"text/plain; charset=UTF-8"_s, u"MIME-Version", {});
    // Only the exact placeholder "ENCODING" is replaced; any real encoding stays.
    if (fieldOf(header, u"Content-Transfer-Encoding") == u"ENCODING")
        set(u"Content-Transfer-Encoding"_s, u"8bit"_s, {}, {});
    // Goes after Language-Team, or else before MIME-Version; when the locale is empty, the
    // Language field is left as it is.
    if (!language.isEmpty()) {
        const QString locale = LanguageTag::fromCode(language).gettextLocale();
        if (!locale.isEmpty())
            set(u"Language"_s, locale, u"Language-Team", u"MIME-Version");
    }
    if (rule)
        set(u"Plural-Forms"_s, rule->text(), u"Content-Transfer-Encoding", {});
    // The fields are joined with '\n' whatever the file's line ending, because this is the
    // msgstr's text; keywordLines writes each break as "\n" inside the quotes.
    QString out;
    for (const HeaderField &field : fields)
        out += field.line + u'\n';
    // A header that changes nothing stays as it is, also one without a final line break.
    if (m_headerFrom >= 0 && (out == m_header || out == m_header + u'\n'))
        return {};
    // Without a header the comparison above is skipped, so a header text is always returned.
    return keywordLines("msgstr", out, m_lineEnd);
}

std::optional<QByteArray> PoCatalogue::write(const QStringList &translations,
                                             const QString &language, QString *reason) const {
    Q_UNUSED(reason)
    const std::optional<PluralForms> rule = ruleFor(language);
    TextEdits<QByteArray> edits;
    bool anyWritten = false;
    for (const Message &message : m_messages) {
        // A message whose text does not render from the translations is left as it is.
        const std::optional<QString> singular = message.singular.render(translations);
        if (!singular)
            continue;
        QByteArray block;
        if (message.isPlural) {
            const std::optional<QString> plural = message.plural.render(translations);
            if (!plural || !rule)
                continue;
            // Writes one msgstr[i] for each form of the rule; forms that isSingular marks get the
            // singular's translation and all others the plural's.
            for (int i = 0; i < rule->count(); ++i) {
                // The forms are separated by line ends but none follows the last, because the
                // replaced range ends before the line break of the last string.
                if (i > 0)
                    block += m_lineEnd;
                block += keywordLines(QByteArray("msgstr[" + QByteArray::number(i) + ']'),
                                      rule->isSingular(i) ? *singular : *plural, m_lineEnd);
            }
        } else {
            block = keywordLines("msgstr", *singular, m_lineEnd);
        }
        edits.replace(message.msgstrFrom, message.msgstrTo, block);
        // A message that is already fuzzy keeps its flags; otherwise fuzzy joins its flags line,
        // or a new "#, fuzzy" line goes above it.
        if (!message.fuzzy) {
            if (message.flagInsertAt >= 0)
                edits.insert(message.flagInsertAt, "fuzzy, ");
            else
                edits.insert(message.flagLineAt, "#, fuzzy" + m_lineEnd);
        }
        anyWritten = true;
    }
    const QByteArray header = headerFor(language, rule);
    // An existing header is replaced only when headerFor reports a change.
    if (m_headerFrom >= 0) {
        if (!header.isEmpty())
            edits.replace(m_headerFrom, m_headerTo, header);
    } else if (anyWritten || !language.isEmpty()) {
        // A new header (msgid "" and its msgstr, then a blank line) goes at the start of the file,
        // after any byte order mark.
        edits.insert(m_insertHeaderAt, "msgid \"\"" + m_lineEnd + header + m_lineEnd + m_lineEnd);
    }
    return edits.apply(m_bytes);
}

} // namespace Formats::Gettext
