#include "engines/apertium/apertiumstreamformat.h"

#include "batch/textlines.h"
#include "formats/inline/segment.h"

namespace Engines {

namespace {

// Characters with a meaning in Apertium's stream; a backslash makes them plain text.
bool needsEscape(char16_t c) {
    switch (c) {
    case u'[':
    case u']':
    case u'$':
    case u'/':
    case u'\\':
    case u'@':
    case u'<':
    case u'>':
    case u'{':
    case u'}':
    case u'#':
        return true;
    default:
        return false;
    }
}

// Characters that cannot travel as text: the post-generator acts on "~" even when escaped, and
// control characters are no words. Apertium's deformatter hides both in format blocks, which
// every stage passes through untouched.
bool needsFormatBlock(char16_t c) {
    return c == u'~' || (c < 32 && c != u'\t');
}

// An escaped "^" makes the lexical selection stage (lrx-proc 0.4) swallow the end of the
// segment, NUL included, so every later line would shift by one. It travels as a named format
// block instead. No user text can produce a format block of its own, since the user's
// brackets are escaped: every block in an answer is ours.
constexpr QStringView caretBlock = u"caret";

bool isSequenceBlock(QStringView content) {
    if (content.isEmpty())
        return false;
    for (const QChar c : content) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

namespace {

void appendEscaped(QString &escaped, QStringView line) {
    for (const QChar ch : line) {
        const char16_t c = ch.unicode();
        if (c == 0)
            continue;
        if (c == u'^') {
            escaped += u'[' + caretBlock + u']';
        } else if (needsFormatBlock(c)) {
            escaped += u'[';
            escaped += ch;
            escaped += u']';
        } else {
            if (needsEscape(c))
                escaped += u'\\';
            escaped += ch;
        }
    }
}

} // namespace

QByteArray ApertiumStreamFormat::encodeLine(QStringView line, quint64 sequence) {
    using Formats::Inline::WordBoundCodes;
    QString escaped;
    escaped.reserve(line.size() + line.size() / 8 + 24);
    escaped += u'[' + QString::number(sequence) + u']';
    if (!Formats::Inline::hasMarkers(line)) {
        appendEscaped(escaped, line);
    } else {
        for (const WordBoundCodes::Item &item : WordBoundCodes::split(line)) {
            switch (item.kind) {
            case WordBoundCodes::Item::Kind::Text:
                appendEscaped(escaped, item.text);
                break;
            case WordBoundCodes::Item::Kind::Codes:
                // The markers themselves, in a block no stage looks into.
                escaped += u'[' + item.text + u']';
                break;
            case WordBoundCodes::Item::Kind::Word: {
                QStringList ids;
                for (int id : item.pairs)
                    ids.append(QString::number(id));
                escaped += u"[[" + ids.join(u',') + u"]]";
                appendEscaped(escaped, item.text);
                escaped += u"[[/]]";
                break;
            }
            }
        }
    }
    escaped += u"[]";
    QByteArray bytes = escaped.toUtf8();
    bytes.append('\0');
    return bytes;
}

ApertiumStreamFormat::Segment ApertiumStreamFormat::decodeSegment(QByteArrayView bytes) {
    using Item = Formats::Inline::WordBoundCodes::Item;
    const QString raw = QString::fromUtf8(bytes);
    Segment segment;
    segment.text.reserve(raw.size());
    // The word a word-bound blank opened, until its "[[/]]".
    bool inWord = false;
    QList<int> wordPairs;
    const auto add = [&](const QString &text, Item::Kind kind) {
        if (text.isEmpty())
            return;
        segment.text += text;
        if (inWord && kind == Item::Kind::Text)
            kind = Item::Kind::Word;
        QList<Item> &items = segment.items;
        if (!items.isEmpty() && items.constLast().kind == kind &&
            (kind != Item::Kind::Word || items.constLast().pairs == wordPairs)) {
            items.last().text += text;
            return;
        }
        items.append({kind, text, kind == Item::Kind::Word ? wordPairs : QList<int>()});
    };
    const qsizetype n = raw.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = raw.at(i);
        if (c == u'\\') {
            if (i + 1 < n)
                add(QString(raw.at(++i)), Item::Kind::Text);
        } else if (c == u'[' && i + 1 < n && raw.at(i + 1) == u'[') {
            // A word-bound blank "[[...]]" carries markup for the word after it, not text:
            // ours hold the ids of the pairs around it, "[[/]]" ends it.
            const qsizetype end = raw.indexOf(u"]]", i + 2);
            const QStringView content = QStringView(raw).sliced(i + 2, (end < 0 ? n : end) - i - 2);
            i = end < 0 ? n : end + 1;
            if (content == u"/") {
                inWord = false;
                continue;
            }
            // Stages may join the blanks of words they join: every id counts.
            QList<int> ids;
            for (const QStringView part : content.tokenize(u',')) {
                bool ok = false;
                const int id = part.trimmed().toInt(&ok);
                if (ok && !ids.contains(id))
                    ids.append(id);
            }
            if (inWord) {
                for (int id : std::as_const(ids)) {
                    if (!wordPairs.contains(id))
                        wordPairs.append(id);
                }
            } else {
                wordPairs = ids;
            }
            inWord = true;
        } else if (c == u'[') {
            const qsizetype start = i;
            QString content;
            for (++i; i < n && raw.at(i) != u']'; ++i) {
                if (raw.at(i) == u'\\' && i + 1 < n)
                    ++i;
                content += raw.at(i);
            }
            if (content == caretBlock) {
                add(QStringLiteral("^"), Item::Kind::Text);
            } else if (isSequenceBlock(content)) {
                if (start == 0)
                    segment.sequence = content.toLongLong();
                else
                    segment.intact = false;
            } else if (Formats::Inline::hasMarkers(content)) {
                const bool wasInWord = inWord;
                inWord = false;
                add(content, Item::Kind::Codes);
                inWord = wasInWord;
            } else {
                add(content, Item::Kind::Text);
            }
        } else if (c != u']') {
            add(QString(c), Item::Kind::Text);
        }
    }
    return segment;
}

ApertiumStreamFormat::Parts ApertiumStreamFormat::splitBlanks(QStringView line) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && Batch::isTrimmable(line.at(begin)))
        ++begin;
    while (end > begin && Batch::isTrimmable(line.at(end - 1)))
        --end;
    return {line.first(begin), line.sliced(begin, end - begin), line.sliced(end)};
}

} // namespace Engines
