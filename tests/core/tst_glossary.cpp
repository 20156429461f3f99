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

TermList termsOf(const QStringList &entries) {
    return glossaryTerms(entries);
}

QStringList found(const TermMatcher &matcher, const QString &line) {
    QStringList texts;
    for (const Glossary::Match &m : matcher.matches(line))
        texts.append(line.mid(m.start, m.length));
    return texts;
}

GlossaryFile::Result readCsv(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return Glossary::CsvGlossary::read(&buffer, u"terms.csv"_s);
}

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
    void placeholders_data();
    void placeholders();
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
    QTest::newRow("whole words only")
        << invoice << u"invoices, reinvoice, invoice"_s << QStringList{u"invoice"_s};
    QTest::newRow("punctuation next to a term")
        << invoice << u"(invoice), invoice's \"invoice\"; invoice."_s
        << QStringList{u"invoice"_s, u"invoice"_s, u"invoice"_s, u"invoice"_s};
    QTest::newRow("case kept by default") << invoice << u"Invoice INVOICE"_s << QStringList{};
    QTest::newRow("entry ignoring case")
        << QStringList{u"invoice=Rechnung/i"_s} << u"Invoice or INVOICE"_s
        << QStringList{u"Invoice"_s, u"INVOICE"_s};
    QTest::newRow("longest term wins an overlap")
        << QStringList{u"New York=NY"_s, u"New York City=NYC"_s, u"York=Y"_s}
        << u"New York City and New York"_s << QStringList{u"New York City"_s, u"New York"_s};
    QTest::newRow("longer of two crossing terms")
        << QStringList{u"New York=NY"_s, u"York City=YC"_s} << u"New York City"_s
        << QStringList{u"York City"_s};
    QTest::newRow("terms sharing suffixes")
        << QStringList{u"he=x"_s, u"she=y"_s, u"hers=z"_s} << u"she hers he ushers"_s
        << QStringList{u"she"_s, u"hers"_s, u"he"_s};
    QTest::newRow("term ending in punctuation")
        << QStringList{u"C++=C++"_s} << u"Write C++, not C."_s << QStringList{u"C++"_s};
    QTest::newRow("digits are part of a word")
        << QStringList{u"v2=v2"_s} << u"v23 and v2."_s << QStringList{u"v2"_s};
    QTest::newRow("script without spaces")
        << QStringList{u"請求書=invoice"_s} << u"この請求書を送る"_s << QStringList{u"請求書"_s};
    QTest::newRow("accented letters are letters")
        << QStringList{u"café=Kaffee"_s} << u"cafés, café!"_s << QStringList{u"café"_s};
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
    QCOMPARE(terms.add({u"   "_s, u"x"_s}), TermList::Added::Refused);
    QCOMPARE(terms.add({u""_s, u""_s}), TermList::Added::Refused);
    QCOMPARE(terms.add({u" invoice "_s, u"Faktura"_s}), TermList::Added::New);
    QCOMPARE(terms.add({u"Mirelund"_s, u""_s}), TermList::Added::New);
    QCOMPARE(terms.add({u"invoice"_s, u"Rechnung"_s}), TermList::Added::Replaced);
    // Another letter case is another term, unless one of them ignores case.
    QCOMPARE(terms.add({u"Invoice"_s, u"Beleg"_s}), TermList::Added::New);
    QCOMPARE(terms.add({u"INVOICE"_s, u"Rechnung"_s, true}), TermList::Added::Replaced);
    QCOMPARE(terms.size(), 3);
    QCOMPARE(terms.at(0).source, u"INVOICE"_s);
    QCOMPARE(terms.at(0).target, u"Rechnung"_s);
    QVERIFY(terms.at(1).keepsSource()); // an empty target keeps the term
    QCOMPARE(terms.at(1).target, u"Mirelund"_s);
}

void TestGlossary::placeholders_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("restored"); // empty: damaged

    // The line "Send the invoice to Mirelund." goes out as "Send the ZXQ0 to ZXQ1."
    QTest::newRow("kept") << u"Envía la ZXQ0 a ZXQ1."_s << u"Envía la Rechnung a Mirelund."_s;
    QTest::newRow("moved") << u"ZXQ1: ZXQ0 senden."_s << u"Mirelund: Rechnung senden."_s;
    QTest::newRow("marked unknown")
        << u"Envía el *ZXQ0 a *ZXQ1."_s << u"Envía el Rechnung a Mirelund."_s;
    QTest::newRow("letter case changed") << u"zxq0 a Zxq1."_s << u"Rechnung a Mirelund."_s;
    QTest::newRow("one missing") << u"Envía la factura a ZXQ1."_s << QString();
    QTest::newRow("one twice") << u"ZXQ0 ZXQ0 ZXQ1"_s << QString();
    QTest::newRow("split") << u"Envía la ZXQ 0 a ZXQ1."_s << QString();
    QTest::newRow("glued to a word") << u"Envía la ZXQ0s a ZXQ1."_s << QString();
    QTest::newRow("number never sent") << u"ZXQ0 ZXQ1 ZXQ2"_s << QString();
    QTest::newRow("leading zero") << u"ZXQ00 ZXQ1"_s << QString();
}

void TestGlossary::placeholders() {
    QFETCH(QString, answer);
    QFETCH(QString, restored);
    const TermMatcher matcher(termsOf({u"invoice=Rechnung"_s, u"Mirelund"_s}));
    const auto p = Glossary::Placeholders::protect(u"Send the invoice to Mirelund."_s, matcher);
    QCOMPARE(p.text(), u"Send the ZXQ0 to ZXQ1."_s);
    QCOMPARE(p.restore(answer).value_or(QString()), restored);
}

void TestGlossary::placeholdersAvoidTextTheLineHolds() {
    const TermMatcher matcher(termsOf({u"invoice=Rechnung"_s}));
    const auto p = Glossary::Placeholders::protect(u"Code zxq1: invoice"_s, matcher);
    QVERIFY(!p.text().contains(u"ZXQ0"_s));
    QCOMPARE(p.restore(p.text()).value_or(QString()), u"Code zxq1: Rechnung"_s);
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
    QTest::newRow("punctuation term inside a word")
        << QStringList{u"&=und"_s} << u"R&D & more"_s << u"R&D ZXQ0 more"_s;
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
    QCOMPARE(read.terms.entries(), terms.entries());
    QVERIFY(read.notices.isEmpty());
}

void TestGlossary::csvForms_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected"); // source=target[/i]

    QTest::newRow("byte-order mark, CR LF")
        << QByteArray("\xEF\xBB\xBFinvoice,Rechnung\r\nticket,Vorgang\r\n")
        << QStringList{u"invoice=Rechnung"_s, u"ticket=Vorgang"_s};
    QTest::newRow("semicolons") << QByteArray("invoice;Rechnung\nMirelund;\n")
                                << QStringList{u"invoice=Rechnung"_s, u"Mirelund=Mirelund"_s};
    QTest::newRow("tabs") << QByteArray("a, b\tc; d\n") << QStringList{u"a, b=c; d"_s};
    QTest::newRow("quotes, padding, blank rows")
        << QByteArray("\n \"say \"\"hi\"\"\" , \" x \"\n,\n\nMirelund\n")
        << QStringList{u"say \"hi\"=x"_s, u"Mirelund=Mirelund"_s};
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
    QVERIFY(!read.ok());
    QVERIFY2(read.error.startsWith(message), qPrintable(read.error));
}

void TestGlossary::duplicateRowsKeepTheLastWithANotice() {
    const GlossaryFile::Result read =
        readCsv("invoice,Faktura\nticket,Vorgang\ninvoice,Rechnung\n");
    QVERIFY(read.ok());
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
    const GlossaryFile::Result read = readTbx(tbx, u"en"_s, u"de"_s);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.terms.entries(), termsOf({u"invoice=Rechnung"_s, u"bill=Rechnung"_s}).entries());
    const GlossaryFile::Result french = readTbx(tbx, u"eng"_s, u"fra"_s);
    QVERIFY2(french.ok(), qPrintable(french.error));
    QCOMPARE(french.terms.entries(),
             termsOf({u"invoice=facture"_s, u"bill=facture"_s, u"ticket"_s}).entries());
}

void TestGlossary::storeKeepsOneFilePerPair() {
    QTemporaryDir dir;
    const Glossary::GlossaryStore store(dir.path());
    QCOMPARE(store.pathFor(u"eng_US"_s, u"zh-Hans"_s), dir.path() + u"/en-us_zh-hans.tbx"_s);
    QCOMPARE(store.pathFor(QString(), u"de"_s), QString());
    QCOMPARE(store.pathFor(u"../x"_s, u"de"_s), QString());
    QVERIFY(store.load(u"en"_s, u"de"_s).terms.isEmpty());

    QString error;
    const TermList terms = termsOf({u"invoice=Rechnung"_s, u"Mirelund"_s});
    QVERIFY2(store.save(u"en"_s, u"de"_s, terms, &error), qPrintable(error));
    QCOMPARE(store.load(u"eng"_s, u"deu"_s).terms.entries(), terms.entries());
    QVERIFY(store.load(u"de"_s, u"en"_s).terms.isEmpty());
    QVERIFY(store.save(u"en"_s, u"de"_s, TermList(), &error));
    QVERIFY(!QFile::exists(store.pathFor(u"en"_s, u"de"_s)));
}

void TestGlossary::qualityCheck_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<bool>("flagged");

    QTest::newRow("target present") << u"Send the invoice."_s << u"Die Rechnung senden."_s << false;
    QTest::newRow("target in another letter case")
        << u"Send the invoice."_s << u"rechnung senden."_s << false;
    QTest::newRow("target inside a compound")
        << u"The invoice number."_s << u"Die Rechnungsnummer."_s << false;
    QTest::newRow("target missing") << u"Send the invoice."_s << u"Die Faktura senden."_s << true;
    QTest::newRow("kept term kept") << u"Mirelund runs."_s << u"Mirelund läuft."_s << false;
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
    QVERIFY(!Quality::Checker(u"en", u"de")
                 .check(source, translation)
                 .testFlag(Quality::Check::Glossary));
}

QTEST_GUILESS_MAIN(TestGlossary)
#include "tst_glossary.moc"
