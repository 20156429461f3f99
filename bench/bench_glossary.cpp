// Matches a glossary of 10,000 entries against 100,000 lines of about 80 characters, as a run
// with a glossary does for every line, and reports the time to build the automaton, to find
// the terms of every line, to put placeholders in every line and to run the "glossary" check.
// Then the crafted worst cases, whose work must grow with the input, not its square: a CSV
// glossary of 40,000 letter-case variants of one term, and one line of 100,000 matches.

#include "glossary/csvglossary.h"
#include "glossary/placeholders.h"
#include "glossary/termlist.h"
#include "glossary/termmatcher.h"
#include "quality/checker.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <random>

namespace {

// Words of 3 to 10 letters, some capitalised, drawn from a fixed seed.
QStringList makeWords(int count, std::mt19937 &random) {
    std::uniform_int_distribution<int> length(3, 10);
    std::uniform_int_distribution<int> letter(0, 25);
    QStringList words;
    words.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString w;
        const int n = length(random);
        for (int k = 0; k < n; ++k)
            w += QChar(u'a' + letter(random));
        if (i % 5 == 0)
            w[0] = w[0].toUpper();
        words.append(w);
    }
    return words;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::mt19937 random(11);
    const QStringList words = makeWords(30000, random);
    std::uniform_int_distribution<int> pick(0, int(words.size()) - 1);
    std::uniform_int_distribution<int> percent(0, 99);

    // 10,000 entries: most one word, some two or three; one in ten ignores case, one in
    // twenty is a term kept as it is.
    Glossary::TermList terms;
    while (terms.size() < 10000) {
        QString source = words.at(pick(random));
        const int extra = percent(random) < 70 ? 0 : (percent(random) < 70 ? 1 : 2);
        for (int k = 0; k < extra; ++k)
            source += u' ' + words.at(pick(random));
        const bool keep = percent(random) < 5;
        terms.add({source, keep ? QString() : source.toUpper(), percent(random) < 10});
    }

    // 100,000 lines of about 80 characters from the same words, with punctuation.
    QStringList lines;
    lines.reserve(100000);
    qsizetype characters = 0;
    for (int i = 0; i < 100000; ++i) {
        QString line;
        while (line.size() < 75) {
            if (!line.isEmpty())
                line += percent(random) < 10 ? QStringLiteral(", ") : QStringLiteral(" ");
            line += words.at(pick(random));
        }
        line += u'.';
        characters += line.size();
        lines.append(line);
    }

    QElapsedTimer timer;
    timer.start();
    const auto matcher = std::make_shared<const Glossary::TermMatcher>(terms);
    const qint64 buildMs = timer.elapsed();

    timer.restart();
    qint64 matches = 0;
    int linesWithTerms = 0;
    for (const QString &line : std::as_const(lines)) {
        const qsizetype n = matcher->matches(line).size();
        matches += n;
        linesWithTerms += n > 0 ? 1 : 0;
    }
    const qint64 matchMs = timer.elapsed();

    timer.restart();
    qint64 protectedLength = 0;
    for (const QString &line : std::as_const(lines))
        protectedLength += Glossary::Placeholders::protect(line, *matcher).text().size();
    const qint64 protectMs = timer.elapsed();

    Quality::Checker checker(u"en", u"de");
    checker.setGlossary(matcher);
    timer.restart();
    int flagged = 0;
    for (const QString &line : std::as_const(lines))
        flagged += checker.check(line, line).testFlag(Quality::Check::Glossary) ? 1 : 0;
    const qint64 checkMs = timer.elapsed();

    std::printf("glossary: %d entries, %lld lines, %lld characters\n", terms.size(),
                static_cast<long long>(lines.size()), static_cast<long long>(characters));
    std::printf("  automaton built:           %6lld ms\n", static_cast<long long>(buildMs));
    std::printf("  terms found in every line: %6lld ms (%lld matches, %d lines with terms)\n",
                static_cast<long long>(matchMs), static_cast<long long>(matches), linesWithTerms);
    std::printf("  placeholders in every line:%6lld ms (%lld characters out)\n",
                static_cast<long long>(protectMs), static_cast<long long>(protectedLength));
    std::printf("  all quality checks:        %6lld ms (%d rows flagged \"glossary\")\n",
                static_cast<long long>(checkMs), flagged);

    // 40,000 variants of a 16-letter term, each in its own letter case, then one line with
    // 40 of them.
    QByteArray csv;
    QString variantLine;
    const QString term = QStringLiteral("abcdefghijklmnop");
    for (int v = 0; v < 40000; ++v) {
        QString variant = term;
        for (int bit = 0; bit < term.size(); ++bit)
            if (v & (1 << bit))
                variant[bit] = variant[bit].toUpper();
        csv += variant.toUtf8() + ',' + QByteArray::number(v) + '\n';
        if (v % 1000 == 0)
            variantLine += variant + u' ';
    }
    timer.restart();
    QBuffer buffer(&csv);
    buffer.open(QIODevice::ReadOnly);
    const Glossary::GlossaryFile::Result variants =
        Glossary::CsvGlossary::read(&buffer, QStringLiteral("variants.csv"));
    const qint64 variantReadMs = timer.elapsed();
    timer.restart();
    const Glossary::TermMatcher variantMatcher(variants.terms);
    const qsizetype variantMatches = variantMatcher.matches(variantLine).size();
    const qint64 variantMatchMs = timer.elapsed();

    // One line of 100,000 matches of one term: found, protected, restored and checked.
    Glossary::TermList dash;
    dash.add({QStringLiteral("-"), QStringLiteral("minus")});
    const auto dashMatcher = std::make_shared<const Glossary::TermMatcher>(dash);
    const QString dashes = QStringLiteral("- ").repeated(100000);
    timer.restart();
    const Glossary::Placeholders sent = Glossary::Placeholders::protect(dashes, *dashMatcher);
    const std::optional<QString> restored = sent.restore(sent.text());
    Quality::Checker dashChecker(u"en", u"de");
    dashChecker.setGlossary(dashMatcher);
    const bool dashFlagged =
        dashChecker.check(dashes, restored.value_or(QString())).testFlag(Quality::Check::Glossary);
    const qint64 dashMs = timer.elapsed();

    std::printf("crafted worst cases\n");
    std::printf("  40,000 case variants read: %6lld ms (%d entries)\n",
                static_cast<long long>(variantReadMs), variants.terms.size());
    std::printf("  ... matched in one line:   %6lld ms (%lld matches)\n",
                static_cast<long long>(variantMatchMs), static_cast<long long>(variantMatches));
    std::printf("  one line, 100,000 matches: %6lld ms (protect, restore, check; %s)\n",
                static_cast<long long>(dashMs),
                restored && !dashFlagged ? "restored, not flagged" : "FAILED");
    return 0;
}
