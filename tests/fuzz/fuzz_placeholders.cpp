// Glossary placeholders through an engine that mangles them. The input is three parts: a CSV
// glossary, a line, and the edits the "engine" makes to the placeholders of the text sent
// (one byte each: what to do, to which placeholder). Every term is kept as it is, so an
// answer whose placeholders all come back restores to the line itself; one that lost,
// doubled, split or glued a placeholder must be refused, never restored with a remnant.

#include "fuzzsupport.h"
#include "glossary/csvglossary.h"
#include "glossary/placeholders.h"
#include "glossary/termmatcher.h"

#include <QBuffer>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

struct Token {
    qsizetype start;
    qsizetype length;
};

QList<Token> tokensIn(const QString &text, const QString &prefix) {
    QList<Token> tokens;
    const QRegularExpression pattern(QRegularExpression::escape(prefix) + u"\\d+"_s);
    for (const QRegularExpressionMatch &m : pattern.globalMatch(text))
        tokens.append({m.capturedStart(), m.capturedLength()});
    return tokens;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QList<QByteArray> parts = Fuzz::parts(Fuzz::bytesOf(data, size), 3);
    QBuffer buffer;
    buffer.setData(parts[0]);
    buffer.open(QIODevice::ReadOnly);
    const Glossary::GlossaryFile::Result read = Glossary::CsvGlossary::read(&buffer, u"fuzz.csv"_s);
    if (!read.ok() || read.terms.isEmpty())
        return 0;
    // Every term kept as it is: a restored answer is the line again.
    QList<Glossary::Entry> kept = read.terms.entries();
    for (Glossary::Entry &e : kept)
        e.target = e.source;
    Glossary::TermList keptTerms;
    for (const Glossary::Entry &e : std::as_const(kept))
        keptTerms.add(e);
    const Glossary::TermMatcher matcher(keptTerms);
    const QString line = QString::fromUtf8(parts[1]);
    const Glossary::Placeholders sent = Glossary::Placeholders::protect(line, matcher);
    if (sent.isEmpty()) {
        Fuzz::check(sent.text() == line, "a line without placeholders goes as it is");
        return 0;
    }
    Fuzz::check(!line.contains(sent.prefix(), Qt::CaseInsensitive),
                "the placeholders' letters are not the line's");
    // Terms that ignore case come back as their entry writes them.
    Fuzz::check(sent.restore(sent.text()).value_or(QString()).compare(line, Qt::CaseInsensitive) ==
                    0,
                "an unchanged answer restores the line");

    QString answer = sent.text();
    bool damaged = false;   // a placeholder lost, doubled, split or glued
    bool reordered = false; // all there, but not in their places
    QStringList marked;
    for (const char op : parts[2]) {
        const QList<Token> tokens = tokensIn(answer, sent.prefix());
        if (tokens.isEmpty())
            break;
        const Token t = tokens.at((quint8(op) >> 3) % tokens.size());
        const QString token = answer.mid(t.start, t.length);
        switch (quint8(op) & 7) {
        case 0: // an engine's mark for a word it does not know, one at most
            if (!marked.contains(token)) {
                marked.append(token);
                answer.insert(t.start, u'*');
            }
            break;
        case 1: // another letter case, as at the start of a sentence
            answer.replace(t.start, t.length, token.toLower());
            break;
        case 2:
            answer.insert(t.start + t.length, u' ' + token);
            damaged = true;
            break;
        case 3:
            answer.remove(t.start, t.length);
            damaged = true;
            break;
        case 4:
            answer.insert(t.start + 1, u' ');
            damaged = true;
            break;
        case 5:
            answer.insert(t.start + t.length, u'x');
            damaged = true;
            break;
        case 6: // moved to the end, without its marks
            answer.remove(t.start, t.length);
            answer += u' ' + token;
            reordered = true;
            break;
        default:
            answer.insert(t.start, u"0"_s);
            damaged = true;
            break;
        }
    }
    const std::optional<QString> restored = sent.restore(answer);
    if (damaged) {
        // Edits may cancel out (a placeholder removed, then another one's copy); what is
        // restored must still hold no remnant.
        if (restored)
            Fuzz::check(!restored->contains(sent.prefix(), Qt::CaseInsensitive),
                        "nothing of a placeholder is left in a restored answer");
        return 0;
    }
    Fuzz::check(restored.has_value(), "an answer with every placeholder once is restored");
    Fuzz::check(!restored->contains(sent.prefix(), Qt::CaseInsensitive),
                "nothing of a placeholder is left in a restored answer");
    if (!reordered)
        Fuzz::check(restored->compare(line, Qt::CaseInsensitive) == 0,
                    "the engine's marks go, the line's own stay");
    return 0;
}
