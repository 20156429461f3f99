// The glossary itself: which terms a line holds, placeholders through an engine, and the
// CSV and TBX files that carry glossaries in and out.
#include "glossary/csvglossary.h"
#include "glossary/glossaryfile.h"
#include "glossary/glossarystore.h"
#include "glossary/placeholders.h"
#include "glossary/tbxreader.h"
#include "glossary/termmatcher.h"
#include "glossaryterms.h"
#include "quality/checker.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Glossary::Entry;
using Glossary::GlossaryFile;
using Glossary::TermList;
using Glossary::TermMatcher;

namespace {

// Builds a TermList from the "source=target[/i]" shorthand, where a bare source is a kept term;
// most expected values below are written this way.
TermList termsOf(const QStringList &entries) {
    return glossaryTerms(entries);
}

// Turns each match's start and length back into the matched text, in the order the matcher reports
// them, so rows can list the expected terms as plain strings.
QStringList found(const TermMatcher &matcher, const QString &line) {
    QStringList texts;
    for (const Glossary::Match &m : matcher.matches(line))
        texts.append(line.mid(m.start, m.length));
    return texts;
}

// Reads from memory through a QBuffer; the name passed in only labels notices and errors, hence
// the "terms.csv, line N" prefixes below.
GlossaryFile::Result readCsv(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return Glossary::CsvGlossary::read(&buffer, u"terms.csv"_s);
}

// Does the same for TBX; the language pair, en to de by default, decides which language sections
// become source and target.
GlossaryFile::Result readTbx(const QByteArray &bytes, const QString &from = u"en"_s,
                             const QString &to = u"de"_s) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return Glossary::TbxReader::read(&buffer, u"terms.tbx"_s, from, to);
}

} // namespace

class TestGlossary : public QObject {
    Q_OBJECT
private slots:
    void matching_data();
    void matching();
    void termListRefusesBlankAndKeepsLastDuplicate();
    void caseVariantsStayOneEntryPerTerm();
    void manyMatchesInOneLine();
    void placeholders_data();
    void placeholders();
    void placeholdersKeepTheLinesMarks_data();
    void placeholdersKeepTheLinesMarks();
    void placeholdersAvoidTextTheLineHolds();
    void gluedTermsGoUnprotected_data();
    void gluedTermsGoUnprotected();
    void fileRoundTrip_data();
    void fileRoundTrip();
    void csvForms_data();
    void csvForms();
    void badRows_data();
    void badRows();
    void duplicateRowsKeepTheLastWithANotice();
    void tbxPicksThePairsLanguages();
    void storeKeepsOneFilePerPair();
    void qualityCheck_data();
    void qualityCheck();
};

void TestGlossary::matching_data() {
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("expected");

    const QStringList invoice{u"invoice=Rechnung"_s};
    // Only whole words match: "invoices" and "reinvoice" hold the term but join it to other
    // letters, so only the last "invoice" is found.
    QTest::newRow("whole words only")
        << invoice << u"invoices, reinvoice, invoice"_s << QStringList{u"invoice"_s};
    QTest::newRow("punctuation next to a term")
        << invoice << u"(invoice), invoice's \"invoice\"; invoice."_s
        << QStringList{u"invoice"_s, u"invoice"_s, u"invoice"_s, u"invoice"_s};
    // Letter case must match exactly unless the entry carries /i.
    QTest::newRow("case kept by default") << invoice << u"Invoice INVOICE"_s << QStringList{};
    QTest::newRow("entry ignoring case")
        << QStringList{u"invoice=Rechnung/i"_s} << u"Invoice or INVOICE"_s
        << QStringList{u"Invoice"_s, u"INVOICE"_s};
    // At each place the longest term wins: "New York City" covers "New York" and "York", and the
    // later "New York" is found on its own.
    QTest::newRow("longest term wins an overlap")
        << QStringList{u"New York=NY"_s, u"New York City=NYC"_s, u"York=Y"_s}
        << u"New York City and New York"_s << QStringList{u"New York City"_s, u"New York"_s};
    // When two terms cross, the longer "York City" (nine characters) beats "New York" (eight), and
    // the loser is dropped, not shortened.
    QTest::newRow("longer of two crossing terms")
        << QStringList{u"New York=NY"_s, u"York City=YC"_s} << u"New York City"_s
        << QStringList{u"York City"_s};
    // "he" inside "she" is covered by the longer match, and "ushers" holds "she", "he" and "hers",
    // but none of them as a whole word.
    QTest::newRow("terms sharing suffixes")
        << QStringList{u"he=x"_s, u"she=y"_s, u"hers=z"_s} << u"she hers he ushers"_s
        << QStringList{u"she"_s, u"hers"_s, u"he"_s};
    // A term may end in punctuation; "C." is not "C++".
    QTest::newRow("term ending in punctuation")
        << QStringList{u"C++=C++"_s} << u"Write C++, not C."_s << QStringList{u"C++"_s};
    // Digits count as word characters, so "v23" does not hold "v2", while "v2." does.
    QTest::newRow("digits are part of a word")
        << QStringList{u"v2=v2"_s} << u"v23 and v2."_s << QStringList{u"v2"_s};
    // In this script no word boundary is needed around the term, so it is found inside a run of
    // text.
    QTest::newRow("script without spaces")
        << QStringList{u"請求書=invoice"_s} << u"この請求書を送る"_s << QStringList{u"請求書"_s};
    // An accented letter joins a word like any other letter, so "cafés" is not a match.
    QTest::newRow("accented letters are letters")
        << QStringList{u"café=Kaffee"_s} << u"cafés, café!"_s << QStringList{u"café"_s};
    // A character beyond U+FFFF is one character: a letter is part of the word, a symbol not.
    QTest::newRow("letter beyond the first plane")
        << QStringList{u"invoice=Rechnung"_s} << u"invoice\U0001D41A invoice\U0001F600"_s
        << QStringList{u"invoice"_s};
    // A term outside the first plane is found and reported with its full length of two UTF-16
    // units.
    QTest::newRow("term beyond the first plane")
        << QStringList{u"\U00020000=x"_s} << u"中\U00020000文"_s << QStringList{u"\U00020000"_s};
}

void TestGlossary::matching() {
    QFETCH(QStringList, terms);
    QFETCH(QString, line);
    QFETCH(QStringList, expected);
    const TermMatcher matcher(termsOf(terms));
    QCOMPARE(found(matcher, line), expected);
}

void TestGlossary::termListRefusesBlankAndKeepsLastDuplicate() {
    TermList terms;
    // Blank sources are refused even when a target is given; a source of only spaces counts as
    // blank.
    QCOMPARE(terms.add({u"   "_s, u"x"_s}), TermList::Added::Refused);
    QCOMPARE(terms.add({u""_s, u""_s}), TermList::Added::Refused);
    // Sources are trimmed, so the later "invoice" replaces this entry.
    QCOMPARE(terms.add({u" invoice "_s, u"Faktura"_s}), TermList::Added::New);
    QCOMPARE(terms.add({u"Mirelund"_s, u""_s}), TermList::Added::New);
    QCOMPARE(terms.add({u"invoice"_s, u"Rechnung"_s}), TermList::Added::Replaced);
    // Another letter case is another term, unless one of them ignores case.
    QCOMPARE(terms.add({u"Invoice"_s, u"Beleg"_s}, 4), TermList::Added::New);
    // One that ignores case is the same term as both: it takes the first one's place.
    QList<TermList::Replaced> replaced;
    // "INVOICE" ignoring case equals both "invoice" and "Invoice", so both are replaced and
    // reported in list order, and the list shrinks to two entries.
    QCOMPARE(terms.add({u"INVOICE"_s, u"Rechnung"_s, true}, 5, &replaced),
             TermList::Added::Replaced);
    QCOMPARE(replaced.size(), 2);
    QCOMPARE(replaced.at(1).from, 4);
    QCOMPARE(replaced.at(1).source, u"Invoice"_s);
    QCOMPARE(terms.size(), 2);
    QCOMPARE(terms.at(0).source, u"INVOICE"_s);
    QCOMPARE(terms.at(0).target, u"Rechnung"_s);
    QVERIFY(terms.at(1).keepsSource()); // an empty target keeps the term
    // An empty target reads back as the source itself.
    QCOMPARE(terms.at(1).target, u"Mirelund"_s);
    // Then one in its own letter case is that same term again.
    QCOMPARE(terms.add({u"invoice"_s, u"Faktura"_s}), TermList::Added::Replaced);
    // Only a case-sensitive "invoice" is left now, so "Invoice" no longer collides and becomes a
    // third entry.
    QCOMPARE(terms.add({u"Invoice"_s, u"Beleg"_s}), TermList::Added::New);
    QCOMPARE(terms.size(), 3);
}

void TestGlossary::caseVariantsStayOneEntryPerTerm() {
    // Two entries in their own letter case, then one ignoring case: the list holds one entry,
    // which a save and a read give back as it is.
    QFile file(QStringLiteral(MIRELUND_FIXTURES_DIR "/glossary/case-mix.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const GlossaryFile::Result read = readCsv(file.readAll());
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.terms.entries(), termsOf({u"INVOICE=RECHNUNG/i"_s}).entries());
    QCOMPARE(read.notices.size(), 2);
    QVERIFY2(read.notices.at(1).startsWith(u"terms.csv, line 3: \"INVOICE\" is already on line 2 "
                                           "as \"Invoice\""_s),
             qPrintable(read.notices.at(1)));
    QTemporaryDir dir;
    // Each format is written and read back, and the merged entry must come through both with no
    // new notices.
    for (const QString &name : {u"terms.csv"_s, u"terms.tbx"_s}) {
        const QString path = dir.filePath(name);
        QString error;
        QVERIFY2(GlossaryFile::write(path, read.terms, u"en"_s, u"de"_s, &error),
                 qPrintable(error));
        const GlossaryFile::Result again = GlossaryFile::read(path, u"en"_s, u"de"_s);
        QVERIFY2(again.ok(), qPrintable(again.error));
        QCOMPARE(again.terms.entries(), read.terms.entries());
        QVERIFY(again.notices.isEmpty());
    }

    // Many variants of one term, each in its own letter case, and one line holding each:
    // every variant is its own entry and matches only itself.
    QByteArray csv;
    QString line;
    const QString term = u"abcdefghijklmnop"_s;
    constexpr int variants = 40000;
    // Variant v upper-cases the letter at each set bit of v, so the 40000 variants of the
    // 16-letter term are all different (40000 < 2^16), and each row's target is its own number v.
    for (int v = 0; v < variants; ++v) {
        QString variant = term;
        for (int bit = 0; bit < term.size(); ++bit)
            if (v & (1 << bit))
                variant[bit] = variant[bit].toUpper();
        csv += variant.toUtf8() + ',' + QByteArray::number(v) + '\n';
        // Every thousandth variant, starting at 7, goes into the line: 7, 1007, and so on up to
        // 39007, forty in all.
        if (v % 1000 == 7)
            line += variant + u' ';
    }
    const GlossaryFile::Result many = readCsv(csv);
    QVERIFY2(many.ok(), qPrintable(many.error));
    QCOMPARE(many.terms.size(), variants);
    QVERIFY(many.notices.isEmpty());
    const TermMatcher matcher(many.terms);
    const QList<Glossary::Match> found = matcher.matches(line);
    QCOMPARE(found.size(), variants / 1000);
    // Match i must be variant i*1000+7; the third match, for example, maps to target 2007. So
    // matches come in line order and each leads to its own entry.
    for (qsizetype i = 0; i < found.size(); ++i)
        QCOMPARE(matcher.entry(found.at(i).entry).target, QString::number(i * 1000 + 7));
    // One entry ignoring case stands for them all.
    const GlossaryFile::Result merged = readCsv(csv + term.toUtf8() + ",x,ignore case\n");
    QCOMPARE(merged.terms.entries(), termsOf({term + u"=x/i"_s}).entries());
    QCOMPARE(merged.notices.size(), variants);
}

void TestGlossary::manyMatchesInOneLine() {
    // One line of 100,000 matches of one term: every one is found, placed and checked.
    const TermMatcher matcher(termsOf({u"-=minus"_s}));
    QString line;
    constexpr int count = 100000;
    // The line repeats "- ", so each hyphen stands alone between spaces and counts as a whole
    // word: 100000 matches in 200000 characters.
    for (int i = 0; i < count; ++i)
        line += u"- "_s;
    QCOMPARE(matcher.matches(line).size(), count);
    const auto p = Glossary::Placeholders::protect(line, matcher);
    // Each match gets its own placeholder, and the unchanged text restores to 100000 copies of the
    // target.
    QCOMPARE(p.targets().size(), count);
    const std::optional<QString> restored = p.restore(p.text());
    QVERIFY(restored.has_value());
    QCOMPARE(restored->count(u"minus"_s), count);
    // A long run of marks before a placeholder is taken apart once.
    const QString marks(count, u'*');
    // Only the one star right before the first placeholder is taken as the engine's mark and
    // dropped; the other 99999 stay, hence the marks' size minus one plus the restored line.
    QCOMPARE(p.restore(marks + p.text()).value_or(QString()).size(),
             marks.size() - 1 + restored->size());
    Quality::Checker checker(u"en", u"de");
    checker.setGlossary(std::make_shared<const TermMatcher>(termsOf({u"-=minus"_s})));
    // The restored translation holds every target, so the glossary check stays quiet; once each
    // hyphen is turned into '+', the targets are gone and the check fires.
    QVERIFY(!checker.check(line, *restored).testFlag(Quality::Check::Glossary));
    QVERIFY(
        checker.check(line, QString(line).replace(u'-', u'+')).testFlag(Quality::Check::Glossary));
}

void TestGlossary::placeholders_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("restored"); // empty: damaged

    // The line "Send the invoice to Mirelund." goes out as "Send the ZXQ0 to ZXQ1."
    QTest::newRow("kept") << u"Envía la ZXQ0 a ZXQ1."_s << u"Envía la Rechnung a Mirelund."_s;
    QTest::newRow("moved") << u"ZXQ1: ZXQ0 senden."_s << u"Mirelund: Rechnung senden."_s;
    // A '*' that the engine puts before a placeholder is dropped on restore.
    QTest::newRow("marked unknown")
        << u"Envía el *ZXQ0 a *ZXQ1."_s << u"Envía el Rechnung a Mirelund."_s;
    // Placeholders are recognised in any letter case.
    QTest::newRow("letter case changed") << u"zxq0 a Zxq1."_s << u"Rechnung a Mirelund."_s;
    // A placeholder that is missing, repeated, split, glued to letters, never sent or written with
    // a leading zero damages the whole answer; restore then gives no value, which these rows
    // expect as an empty string.
    QTest::newRow("one missing") << u"Envía la factura a ZXQ1."_s << QString();
    QTest::newRow("one twice") << u"ZXQ0 ZXQ0 ZXQ1"_s << QString();
    QTest::newRow("split") << u"Envía la ZXQ 0 a ZXQ1."_s << QString();
    QTest::newRow("glued to a word") << u"Envía la ZXQ0s a ZXQ1."_s << QString();
    QTest::newRow("number never sent") << u"ZXQ0 ZXQ1 ZXQ2"_s << QString();
    QTest::newRow("leading zero") << u"ZXQ00 ZXQ1"_s << QString();
}

void TestGlossary::placeholdersKeepTheLinesMarks_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("answer"); // as sent when empty
    QTest::addColumn<QString>("restored");

    // A mark that belongs to the line stays in front of the restored target.
    QTest::newRow("hash") << u"Pay the #invoice today."_s << QString()
                          << u"Pay the #Rechnung today."_s;
    QTest::newRow("at") << u"Send it to @invoice please."_s << QString()
                        << u"Send it to @Rechnung please."_s;
    QTest::newRow("star") << u"The *invoice is late."_s << QString() << u"The *Rechnung is late."_s;
    // When the engine adds its '*' after the line's '#', only the '*' is removed.
    QTest::newRow("engine's mark after the line's")
        << u"Pay the #invoice."_s << u"Paga la #*ZXQ0."_s << u"Paga la #Rechnung."_s;
    QTest::newRow("engine's mark alone")
        << u"Pay the invoice."_s << u"Paga la *ZXQ0."_s << u"Paga la Rechnung."_s;
    // A term next to a character beyond U+FFFF is glued to it like to any letter: it goes
    // as it is, and the line is sent once.
    QTest::newRow("letter beyond the first plane")
        << u"中\U00020000 text"_s << QString() << u"中\U00020000 text"_s;
}

void TestGlossary::placeholdersKeepTheLinesMarks() {
    QFETCH(QString, line);
    QFETCH(QString, answer);
    QFETCH(QString, restored);
    const TermMatcher matcher(termsOf({u"invoice=Rechnung"_s, u"中=文"_s}));
    const auto p = Glossary::Placeholders::protect(line, matcher);
    // An empty answer column stands for the protected text sent back unchanged; a damaged restore
    // shows up as "(damaged)".
    QCOMPARE(p.restore(answer.isEmpty() ? p.text() : answer).value_or(u"(damaged)"_s), restored);
}

void TestGlossary::placeholders() {
    QFETCH(QString, answer);
    QFETCH(QString, restored);
    const TermMatcher matcher(termsOf({u"invoice=Rechnung"_s, u"Mirelund"_s}));
    // Placeholders are numbered from 0 in line order, and the kept term Mirelund gets one too,
    // which restores to itself.
    const auto p = Glossary::Placeholders::protect(u"Send the invoice to Mirelund."_s, matcher);
    QCOMPARE(p.text(), u"Send the ZXQ0 to ZXQ1."_s);
    QCOMPARE(p.restore(answer).value_or(QString()), restored);
}

void TestGlossary::placeholdersAvoidTextTheLineHolds() {
    const TermMatcher matcher(termsOf({u"invoice=Rechnung"_s}));
    // The line already holds "zxq1", and placeholders are read back in any letter case, so protect
    // must pick other placeholders: ZXQ0 is not used, and restoring leaves the line's own "zxq1"
    // untouched.
    const auto p = Glossary::Placeholders::protect(u"Code zxq1: invoice"_s, matcher);
    QVERIFY(!p.text().contains(u"ZXQ0"_s));
    QCOMPARE(p.restore(p.text()).value_or(QString()), u"Code zxq1: Rechnung"_s);
    // With no term in the line, the result is empty and its text is the line as given.
    const auto none = Glossary::Placeholders::protect(u"No term here."_s, matcher);
    QVERIFY(none.isEmpty());
    QCOMPARE(none.text(), u"No term here."_s);
}

void TestGlossary::gluedTermsGoUnprotected_data() {
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("sent");

    // A placeholder glued to a word would not be found again even in an unchanged answer.
    QTest::newRow("two punctuation terms in a row")
        << QStringList{u",=;"_s} << u",, "_s << u",, "_s;
    // The '&' inside "R&D" touches letters on both sides and stays as written; the '&' that stands
    // alone becomes ZXQ0.
    QTest::newRow("punctuation term inside a word")
        << QStringList{u"&=und"_s} << u"R&D & more"_s << u"R&D ZXQ0 more"_s;
    // The first term sits among other characters and stays as written; the second follows the full
    // stop and ends the line, so it is replaced.
    QTest::newRow("script without spaces")
        << QStringList{u"請求書=invoice"_s} << u"この請求書を送る。請求書"_s
        << u"この請求書を送る。ZXQ0"_s;
}

void TestGlossary::gluedTermsGoUnprotected() {
    QFETCH(QStringList, terms);
    QFETCH(QString, line);
    QFETCH(QString, sent);
    const TermMatcher matcher(termsOf(terms));
    const auto p = Glossary::Placeholders::protect(line, matcher);
    QCOMPARE(p.text(), sent);
    // An engine that changes nothing gives back the line with the target terms.
    QVERIFY(p.restore(p.text()).has_value());
}

void TestGlossary::fileRoundTrip_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("csv") << u"terms.csv"_s;
    QTest::newRow("tbx") << u"terms.tbx"_s;
}

void TestGlossary::fileRoundTrip() {
    QFETCH(QString, name);
    // The entries hold what each format must escape: CSV separators and quotes, XML's '&' and '<'
    // and a literal "&amp;". Non-ASCII text, an ignore-case entry and a kept term are in the list
    // too.
    const TermList terms = termsOf({
        u"invoice=Rechnung"_s,
        u"Mirelund"_s,
        u"ticket=Vorgang/i"_s,
        u"a, b=\"a\"; b"_s,
        u"ÄÖÜ & <tag>=äöü &amp;"_s,
        u"請求書=Rechnung"_s,
    });
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QString error;
    QVERIFY2(GlossaryFile::write(path, terms, u"en"_s, u"de"_s, &error), qPrintable(error));
    const GlossaryFile::Result read = GlossaryFile::read(path, u"en"_s, u"de"_s);
    QVERIFY2(read.ok(), qPrintable(read.error));
    // Entries must come back equal and in the same order, and a clean file gives no notices.
    QCOMPARE(read.terms.entries(), terms.entries());
    QVERIFY(read.notices.isEmpty());
}

void TestGlossary::csvForms_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected"); // source=target[/i]

    // A UTF-8 byte order mark is skipped, and CR LF ends a row just as LF does.
    QTest::newRow("byte-order mark, CR LF")
        << QByteArray("\xEF\xBB\xBFinvoice,Rechnung\r\nticket,Vorgang\r\n")
        << QStringList{u"invoice=Rechnung"_s, u"ticket=Vorgang"_s};
    // A semicolon works as a separator too; an empty target makes a kept term.
    QTest::newRow("semicolons") << QByteArray("invoice;Rechnung\nMirelund;\n")
                                << QStringList{u"invoice=Rechnung"_s, u"Mirelund=Mirelund"_s};
    // With tabs as separators, the comma and semicolon inside the cells are plain text.
    QTest::newRow("tabs") << QByteArray("a, b\tc; d\n") << QStringList{u"a, b=c; d"_s};
    // Doubled quotes inside a quoted cell give one quote, padding around a cell is dropped, and
    // blank rows and a row of only a separator are skipped.
    QTest::newRow("quotes, padding, blank rows")
        << QByteArray("\n \"say \"\"hi\"\"\" , \" x \"\n,\n\nMirelund\n")
        << QStringList{u"say \"hi\"=x"_s, u"Mirelund=Mirelund"_s};
    // The optional third column is read in any letter case; "match case" gives a case-sensitive
    // entry.
    QTest::newRow("ignore case column")
        << QByteArray("invoice,Rechnung,Ignore Case\nticket,Vorgang,match case\n")
        << QStringList{u"invoice=Rechnung/i"_s, u"ticket=Vorgang"_s};
}

void TestGlossary::csvForms() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    const GlossaryFile::Result read = readCsv(bytes);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.terms.entries(), termsOf(expected).entries());
}

// Each message is compared as a prefix, so a row gives only as much as identifies the fault; row
// numbers count blank rows too.
void TestGlossary::badRows_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("tbx");
    QTest::addColumn<QString>("message");

    QTest::newRow("csv empty source") << QByteArray("invoice,Rechnung\n  ,Vorgang\n") << false
                                      << u"terms.csv, line 2: the source term is empty"_s;
    QTest::newRow("csv unclosed quote") << QByteArray("a,b\n\n\"invoice,Rechnung\n") << false
                                        << u"terms.csv, line 3: a quoted term is not closed"_s;
    QTest::newRow("csv text after quote") << QByteArray("\"invoice\"x,Rechnung\n") << false
                                          << u"terms.csv, line 1: text follows a closing quote"_s;
    QTest::newRow("csv four columns")
        << QByteArray("a,b,ignore case,d\n") << false << u"terms.csv, line 1: a row holds"_s;
    QTest::newRow("csv unknown flag")
        << QByteArray("a,b\nc,d,maybe\n") << false << u"terms.csv, line 2: the third column"_s;
    QTest::newRow("csv not UTF-8") << QByteArray("a,b\nc,\xE9t\xE9\n") << false
                                   << u"terms.csv, line 2: this is not UTF-8 text"_s;
    QTest::newRow("tbx not tbx") << QByteArray("<?xml version=\"1.0\"?>\n<tmx/>") << true
                                 << u"terms.tbx, line 2: this is not a TBX file"_s;
    // A TBX with an internal DTD subset is refused outright, while the external reference in
    // tbxPicksThePairsLanguages is accepted.
    QTest::newRow("tbx internal DTD")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE martif [\n<!ENTITY a \"aaaa\">\n]>\n"
                      "<martif/>")
        << true << u"terms.tbx, line 4: a document type declaration"_s;
    QTest::newRow("tbx undeclared entity")
        << QByteArray("<martif><text><body><termEntry><langSet xml:lang=\"en\"><tig><term>&a;"
                      "</term></tig></langSet></termEntry></body></text></martif>")
        << true << u"terms.tbx, line 1:"_s;
    QTest::newRow("tbx empty source term")
        << QByteArray("<martif>\n<text><body>\n<termEntry>\n<langSet xml:lang=\"en\"><tig><term> "
                      "</term></tig></langSet>\n<langSet xml:lang=\"de\"><tig><term>x</term>"
                      "</tig></langSet></termEntry></body></text></martif>")
        << true << u"terms.tbx, line 3: the source term is empty"_s;
    QTest::newRow("tbx cut short")
        << QByteArray("<martif>\n<text><body>\n<termEntry>") << true << u"terms.tbx, line 3:"_s;
}

void TestGlossary::badRows() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, tbx);
    QFETCH(QString, message);
    const GlossaryFile::Result read = tbx ? readTbx(bytes) : readCsv(bytes);
    // A fault ends the read: ok() is false, and the message lands in error, not among the notices.
    QVERIFY(!read.ok());
    QVERIFY2(read.error.startsWith(message), qPrintable(read.error));
}

void TestGlossary::duplicateRowsKeepTheLastWithANotice() {
    const GlossaryFile::Result read =
        readCsv("invoice,Faktura\nticket,Vorgang\ninvoice,Rechnung\n");
    QVERIFY(read.ok());
    // The later row's target wins, but the entry keeps the first row's place before "ticket".
    QCOMPARE(read.terms.entries(), termsOf({u"invoice=Rechnung"_s, u"ticket=Vorgang"_s}).entries());
    QCOMPARE(read.notices,
             QStringList{u"terms.csv, line 3: \"invoice\" is already on line 1; the entry of "
                         "line 3 is kept."_s});
}

void TestGlossary::tbxPicksThePairsLanguages() {
    // TBX 2019 with three languages, a region on one, synonyms, an outside DTD reference
    // (never fetched) and an entry without the target language.
    const QByteArray tbx = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE tbx SYSTEM "https://example.invalid/TBXcoreStructV03.dtd">
<tbx type="TBX-Basic" style="dca" xml:lang="en" xmlns="urn:iso:std:iso:30042:ed-2">
<text><body>
<conceptEntry id="c1">
 <langSec xml:lang="fr"><termSec><term>facture</term></termSec></langSec>
 <langSec xml:lang="en-US"><termSec><term>invoice</term></termSec>
   <termSec><term>bill</term></termSec></langSec>
 <langSec xml:lang="de"><termSec><term>Rechnung</term></termSec>
   <termSec><term>Faktura</term></termSec></langSec>
</conceptEntry>
<conceptEntry id="c2">
 <langSec xml:lang="en"><termSec><term>ticket</term></termSec></langSec>
 <langSec xml:lang="fr"><termSec><term>ticket</term></termSec></langSec>
</conceptEntry>
</body></text></tbx>)";
    // Source "en" matches the "en-US" section, and each source synonym pairs with "Rechnung" while
    // "Faktura" goes unused. c2 has no German section, so it gives nothing.
    const GlossaryFile::Result read = readTbx(tbx, u"en"_s, u"de"_s);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.terms.entries(), termsOf({u"invoice=Rechnung"_s, u"bill=Rechnung"_s}).entries());
    // Three-letter codes pick the same sections; for French, c2 yields "ticket" with an identical
    // target, which becomes a kept term.
    const GlossaryFile::Result french = readTbx(tbx, u"eng"_s, u"fra"_s);
    QVERIFY2(french.ok(), qPrintable(french.error));
    QCOMPARE(french.terms.entries(),
             termsOf({u"invoice=facture"_s, u"bill=facture"_s, u"ticket"_s}).entries());
}

void TestGlossary::storeKeepsOneFilePerPair() {
    QTemporaryDir dir;
    const Glossary::GlossaryStore store(dir.path());
    // Language codes are normalised into the file name: "eng_US" becomes "en-us" and "zh-Hans"
    // becomes "zh-hans", joined by '_' with a .tbx extension.
    QCOMPARE(store.pathFor(u"eng_US"_s, u"zh-Hans"_s), dir.path() + u"/en-us_zh-hans.tbx"_s);
    // An empty code, or one holding path characters such as "../x", yields no path.
    QCOMPARE(store.pathFor(QString(), u"de"_s), QString());
    QCOMPARE(store.pathFor(u"../x"_s, u"de"_s), QString());
    // A pair with no file loads as an empty term list.
    QVERIFY(store.load(u"en"_s, u"de"_s).terms.isEmpty());

    QString error;
    const TermList terms = termsOf({u"invoice=Rechnung"_s, u"Mirelund"_s});
    QVERIFY2(store.save(u"en"_s, u"de"_s, terms, &error), qPrintable(error));
    // "eng" and "deu" name the same file as "en" and "de", while the reverse pair has a file of
    // its own.
    QCOMPARE(store.load(u"eng"_s, u"deu"_s).terms.entries(), terms.entries());
    QVERIFY(store.load(u"de"_s, u"en"_s).terms.isEmpty());
    // Saving an empty list removes the pair's file instead of writing an empty one.
    QVERIFY(store.save(u"en"_s, u"de"_s, TermList(), &error));
    QVERIFY(!QFile::exists(store.pathFor(u"en"_s, u"de"_s)));
}

void TestGlossary::qualityCheck_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<bool>("flagged");

    // The check flags a translation only when the source holds a term and that term's target is
    // missing; the target is found in any letter case and inside a longer word.
    QTest::newRow("target present") << u"Send the invoice."_s << u"Die Rechnung senden."_s << false;
    QTest::newRow("target in another letter case")
        << u"Send the invoice."_s << u"rechnung senden."_s << false;
    QTest::newRow("target inside a compound")
        << u"The invoice number."_s << u"Die Rechnungsnummer."_s << false;
    QTest::newRow("target missing") << u"Send the invoice."_s << u"Die Faktura senden."_s << true;
    QTest::newRow("kept term kept") << u"Mirelund runs."_s << u"Mirelund läuft."_s << false;
    // A kept term must appear exactly as written, so "MIRELUND" counts as a change.
    QTest::newRow("kept term changed") << u"Mirelund runs."_s << u"MIRELUND läuft."_s << true;
    QTest::newRow("no term in the source") << u"Send it."_s << u"Rechnung senden."_s << false;
}

void TestGlossary::qualityCheck() {
    QFETCH(QString, source);
    QFETCH(QString, translation);
    QFETCH(bool, flagged);
    Quality::Checker checker(u"en", u"de");
    checker.setGlossary(
        std::make_shared<const TermMatcher>(termsOf({u"invoice=Rechnung"_s, u"Mirelund"_s})));
    QCOMPARE(checker.check(source, translation).testFlag(Quality::Check::Glossary), flagged);
    // Without a glossary, the check never sets the Glossary flag.
    QVERIFY(!Quality::Checker(u"en", u"de")
                 .check(source, translation)
                 .testFlag(Quality::Check::Glossary));
}

QTEST_GUILESS_MAIN(TestGlossary)
#include "tst_glossary.moc"
