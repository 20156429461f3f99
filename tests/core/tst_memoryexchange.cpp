// TMX and XLIFF files: their published structure, round trips with awkward text, and files
// that must be refused.
#include "batch/rowmodel.h"
#include "formats/xliff/xliffwriter.h"
#include "memory/memorystore.h"
#include "memory/tmxreader.h"
#include "memory/tmxwriter.h"
#include "testfiles.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;
using Memory::Entry;
using Memory::MemoryKey;
using Memory::MemoryStore;
using Memory::Origin;

namespace {

// Tests TMX and XLIFF exchange for the translation memory. Entries built from awkward text are
// stored in a MemoryStore, written by TmxWriter, checked for structure by tmxShape, then imported
// by TmxReader into a fresh store and looked up again. Other tests feed hand-written or broken TMX
// to TmxReader and expect a refusal naming the file and line, with the store left unchanged. The
// rest check the XliffWriter output and TmxWriter::writeRows output made from result rows. All
// files go in the test object's single temporary directory, under distinct names.
const MemoryKey OpenAI{u"openai"_s, u"model=gpt-4o-mini;temperature=0.1;prompt=from-to"_s, u"en"_s,
                       u"de"_s};
// A second key with its own language pair, so the same source texts are stored under two keys and
// the pair filter in tmxOfOnePair has something to exclude.
const MemoryKey Apertium{u"apertium"_s, u"mode=eng-spa;unknown=marked"_s, u"eng"_s, u"spa"_s};
// This key has an empty source language.
const MemoryKey AutoDetect{
    u"openai"_s, u"model=gpt-4o-mini;temperature=0.1;prompt=to"_s, {}, u"de"_s};

// Text that breaks hand-made XML: markup characters, entities as text, emoji, line breaks,
// a carriage return, tabs and edge spaces.
const QStringList Awkward{
    u"<b>Bold</b> & \"quoted\" 'single'"_s,
    u"&amp; &lt; ]]> <![CDATA[x]]>"_s,
    u"Emoji 😀👍🏽 and 漢字"_s,
    u"line one\nline two"_s,
    u"carriage\r\nreturn\rhere"_s,
    u"\ttabbed  and  spaced "_s,
    u"  leading spaces"_s,
};

// Produces 15 entries: each of the 7 awkward texts under both keys, then one more under
// AutoDetect. Only the OpenAI entry for text 1 is marked Edited, which
// tmxRoundTripGivesTheSameHits relies on.
QList<Entry> awkwardEntries() {
    QList<Entry> entries;
    for (qsizetype i = 0; i < Awkward.size(); ++i) {
        const Origin origin = i == 1 ? Origin::Edited : Origin::Engine;
        entries.append({OpenAI, Awkward.at(i), u"DE "_s + Awkward.at(i), origin, {}});
        entries.append({Apertium, Awkward.at(i), u"ES "_s + Awkward.at(i), Origin::Engine, {}});
    }
    entries.append({AutoDetect, u"Bonjour"_s, u"Hallo"_s, Origin::Engine, {}});
    return entries;
}

// error keeps the last fault found; header holds the header's attributes; units counts tu
// elements; languages lists the distinct xml:lang values in first-seen order.
struct TmxShape {
    QString error;
    QHash<QString, QString> header;
    int units = 0;
    QStringList languages;
};

// Walks a TMX file checking the 1.4b structure: tmx version 1.4 > header (with its required
// attributes) and body > tu > prop* tuv+ (xml:lang) > seg.
TmxShape tmxShape(const QString &path) {
    TmxShape shape;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        shape.error = u"unreadable"_s;
        return shape;
    }
    QXmlStreamReader xml(&file);
    QStringList stack;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString name = xml.name().toString();
            const QString parent = stack.isEmpty() ? QString() : stack.constLast();
            // Maps each allowed element to its only allowed parent, with tmx at the root under an
            // empty parent. Any other element, including inline markup such as bpt, counts as
            // misplaced.
            static const QHash<QString, QString> parents{
                {u"tmx"_s, QString()}, {u"header"_s, u"tmx"_s}, {u"body"_s, u"tmx"_s},
                {u"tu"_s, u"body"_s},  {u"prop"_s, u"tu"_s},    {u"tuv"_s, u"tu"_s},
                {u"seg"_s, u"tuv"_s}};
            // A later fault overwrites an earlier one, but any fault leaves error non-empty, which
            // is all the callers check.
            if (!parents.contains(name) || parents.value(name) != parent)
                shape.error = u"misplaced <%1> in <%2>"_s.arg(name, parent);
            if (name == u"tmx" && xml.attributes().value(QLatin1String("version")) != u"1.4"_s)
                shape.error = u"version"_s;
            if (name == u"header") {
                for (const auto &a : xml.attributes())
                    shape.header.insert(a.name().toString(), a.value().toString());
            }
            if (name == u"tu")
                ++shape.units;
            if (name == u"tuv") {
                const QString lang = xml.attributes().value(QLatin1String("xml:lang")).toString();
                if (lang.isEmpty())
                    shape.error = u"tuv without xml:lang"_s;
                // An empty xml:lang is recorded as a language as well as flagged as an error.
                if (!shape.languages.contains(lang))
                    shape.languages.append(lang);
            }
            stack.append(name);
        } else if (xml.isEndElement()) {
            stack.removeLast();
        }
    }
    // A parse error replaces any structural fault found before it.
    if (xml.hasError())
        shape.error = xml.errorString();
    return shape;
}

} // namespace

class TestMemoryExchange : public QObject {
    Q_OBJECT
private:
    // A single directory serves all slots of the test object, so each test uses its own file
    // names.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void tmxRoundTripGivesTheSameHits();
    void tmxOfOnePair();
    void foreignTmxHoldsForAnyEngine();
    void refusedTmx_data();
    void refusedTmx();
    void failedImportChangesNothing();
    void xliffNamesEveryRow();
    void resultRowsAsTmx();
};

void TestMemoryExchange::tmxRoundTripGivesTheSameHits() {
    MemoryStore store;
    QVERIFY(store.open(path(u"first.sqlite"_s)));
    const QList<Entry> entries = awkwardEntries();
    QVERIFY(store.storeMany(entries));
    QString error;
    QVERIFY2(Memory::TmxWriter::writeMemory(store, path(u"all.tmx"_s), &error), qPrintable(error));

    const TmxShape shape = tmxShape(path(u"all.tmx"_s));
    QCOMPARE(shape.error, QString());
    QCOMPARE(shape.units, entries.size());
    // These header attributes must be present and non-empty.
    for (const char *required : {"creationtool", "creationtoolversion", "segtype", "o-tmf",
                                 "adminlang", "srclang", "datatype"})
        QVERIFY2(!shape.header.value(QString::fromLatin1(required)).isEmpty(), required);
    // The memory holds several language pairs, so the header's srclang is "*all*".
    QCOMPARE(shape.header.value(u"srclang"_s), u"*all*"_s);

    // Into the memory of a fresh data folder: every line gives the same hit.
    MemoryStore fresh;
    QVERIFY(fresh.open(path(u"fresh.sqlite"_s)));
    qint64 imported = 0;
    QVERIFY2(Memory::TmxReader::importFile(fresh, path(u"all.tmx"_s), &imported, &error),
             qPrintable(error));
    // All 15 entries are imported, including the one whose source language is empty.
    QCOMPARE(imported, entries.size());
    QList<Entry> back;
    QVERIFY(fresh.forEachEntry([&back](const Entry &e) {
        back.append(e);
        return true;
    }));
    QCOMPARE(back.size(), entries.size());
    // Entries come back in the order they were written, and each still finds the same target under
    // its key and keeps its origin.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry &e = entries.at(i);
        QCOMPARE(fresh.lookup(e.key, e.source).value_or(u"<none>"_s), e.target);
        QCOMPARE(back.at(i).key, e.key);
        QCOMPARE(back.at(i).origin, e.origin);
    }
    // An edited entry stays edited: a later engine answer does not replace it.
    QVERIFY(fresh.store(OpenAI, Awkward.at(1), u"engine"_s, Origin::Engine));
    QCOMPARE(fresh.lookup(OpenAI, Awkward.at(1)).value_or(u"-"_s), u"DE "_s + Awkward.at(1));
}

void TestMemoryExchange::tmxOfOnePair() {
    MemoryStore store;
    QVERIFY(store.open(path(u"pair.sqlite"_s)));
    QVERIFY(store.storeMany(awkwardEntries()));
    QString error;
    // Filtering on eng to spa keeps only the 7 Apertium entries.
    QVERIFY(Memory::TmxWriter::writeMemory(store, path(u"pair.tmx"_s), &error, u"eng"_s, u"spa"_s));
    const TmxShape shape = tmxShape(path(u"pair.tmx"_s));
    QCOMPARE(shape.error, QString());
    QCOMPARE(shape.units, Awkward.size());
    QCOMPARE(shape.header.value(u"srclang"_s), u"eng"_s);
    QCOMPARE(shape.languages, (QStringList{u"eng"_s, u"spa"_s}));
}

void TestMemoryExchange::foreignTmxHoldsForAnyEngine() {
    // As CAT tools write them: regional codes, inline codes around text, TMX 1.1's "lang".
    const QByteArray tmx = R"(<?xml version="1.0" encoding="UTF-8"?>
<tmx version="1.4">
  <header creationtool="Other" creationtoolversion="1" segtype="sentence" o-tmf="x"
          adminlang="en-US" srclang="en-US" datatype="plaintext"/>
  <body>
    <tu>
      <tuv xml:lang="fr-FR"><seg>Bonjour <bpt i="1">&lt;b&gt;</bpt>le<ept i="1">&lt;/b&gt;</ept> monde</seg></tuv>
      <tuv xml:lang="en-US"><seg>Hello <bpt i="1">&lt;b&gt;</bpt>the<ept i="1">&lt;/b&gt;</ept> world</seg></tuv>
      <tuv xml:lang="de-DE"><seg>Hallo <hi>Welt</hi><ph>{1}</ph></seg></tuv>
    </tu>
    <tu><tuv lang="en-US"><seg>Yes</seg></tuv><tuv lang="de-DE"><seg>Ja</seg></tuv></tu>
    <tu><tuv xml:lang="en-US"><seg>Lonely</seg></tuv></tu>
  </body>
</tmx>
)";
    writeTestFile(path(u"foreign.tmx"_s), tmx);
    MemoryStore store;
    QVERIFY(store.open(path(u"foreign.sqlite"_s)));
    qint64 imported = 0;
    QString error;
    QVERIFY2(Memory::TmxReader::importFile(store, path(u"foreign.tmx"_s), &imported, &error),
             qPrintable(error));
    // The unit with a single tuv ("Lonely") yields nothing to import.
    QCOMPARE(imported, 3);
    // The lookups use other engines and settings than any in the file, yet still hit, so an
    // imported entry serves any engine for its language pair.
    const MemoryKey azure{u"azure"_s, {}, u"en-US"_s, u"de-DE"_s};
    // Inline bpt, ept and ph elements are dropped together with their content, while the text
    // inside hi is kept.
    QCOMPARE(store.lookup(azure, u"Hello the world"_s).value_or(u"-"_s), u"Hallo Welt"_s);
    QCOMPARE(store.lookup({u"argos"_s, u"x"_s, u"en-US"_s, u"fr-FR"_s}, u"Hello the world"_s)
                 .value_or(u"-"_s),
             u"Bonjour le monde"_s);
    // The TMX 1.1 lang attribute is read the same as xml:lang.
    QCOMPARE(store.lookup(azure, u"Yes"_s).value_or(u"-"_s), u"Ja"_s);
}

void TestMemoryExchange::refusedTmx_data() {
    QTest::addColumn<QByteArray>("content");
    // The line the error should name.
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("says");
    const QByteArray head = "<?xml version=\"1.0\"?>\n";
    const QByteArray body = "<tmx version=\"1.4\"><header srclang=\"en\"/><body>\n";
    QTest::newRow("dtd") << head + "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n" + body + "</body></tmx>"
                         << 2 << "document type declaration";
    QTest::newRow("entity declared in a dtd")
        << head + "<!DOCTYPE tmx [<!ENTITY big \"xxxxxxxx\">]>\n" + body +
               "<tu><tuv xml:lang=\"en\"><seg>&big;</seg></tuv></tu></body></tmx>"
        << 2 << "document type declaration";
    QTest::newRow("undeclared entity")
        << head + body + "<tu><tuv xml:lang=\"en\"><seg>&nbsp;</seg></tuv></tu>\n</body></tmx>" << 3
        << "nbsp";
    QTest::newRow("not closed") << head + body +
                                       "<tu>\n<tuv xml:lang=\"en\"><seg>a</seg></tuv>\n<tuv "
                                       "xml:lang=\"de\"><seg>b</tuv>\n</tu></body></tmx>"
                                << 5 << "";
    QTest::newRow("cut short") << head + body + "<tu><tuv xml:lang=\"en\"><seg>a" << 3 << "";
    QTest::newRow("not tmx") << head + "<xliff version=\"1.2\"/>\n" << 2 << "not a TMX file";
    QTest::newRow("empty file") << QByteArray() << 1 << "";
    // 181 KB: one long source in 2,000 languages, which would store 200 million characters.
    QByteArray variants = head + body + "<tu><tuv xml:lang=\"en\"><seg>" +
                          QByteArray("source text ").repeated(8500) + "</seg></tuv>";
    // The source is 8500 × 12 = 102,000 characters, paired with 2000 language variants.
    for (int i = 0; i < 2000; ++i)
        variants += "<tuv xml:lang=\"x" + QByteArray::number(i) + "\"><seg>t</seg></tuv>";
    QTest::newRow("one unit in many languages")
        << variants + "\n</tu></body></tmx>" << 4 << "at most 4,194,304 are stored";
}

void TestMemoryExchange::refusedTmx() {
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    QFETCH(QString, says);
    // The file name includes the data tag, so each row writes its own file and the expected error
    // prefix names it.
    const QString file = path(u"bad-%1.tmx"_s).arg(QString::fromLatin1(QTest::currentDataTag()));
    writeTestFile(file, content);
    MemoryStore store;
    QVERIFY(store.open(path(u"refused.sqlite"_s)));
    QString error;
    qint64 imported = 0;
    QVERIFY(!Memory::TmxReader::importFile(store, file, &imported, &error));
    // The error begins with the file path, then ", line N: ".
    QVERIFY2(error.startsWith(file + u", line %1: "_s.arg(line)), qPrintable(error));
    QVERIFY2(error.contains(says), qPrintable(error));
    // A refused file leaves the store empty.
    QCOMPARE(store.count(), 0);
}

void TestMemoryExchange::failedImportChangesNothing() {
    // Good units before a fault are not kept: an import is all or nothing.
    QByteArray tmx = "<tmx version=\"1.4\"><header srclang=\"en\"/><body>\n";
    for (int i = 0; i < 100; ++i)
        tmx += "<tu><tuv xml:lang=\"en\"><seg>l" + QByteArray::number(i) +
               "</seg></tuv><tuv xml:lang=\"de\"><seg>z</seg></tuv></tu>\n";
    tmx += "<tu><tuv xml:lang=\"en\"><seg>&bad;</seg></tuv></tu></body></tmx>";
    writeTestFile(path(u"half.tmx"_s), tmx);
    MemoryStore store;
    QVERIFY(store.open(path(u"half.sqlite"_s)));
    QVERIFY(store.store(OpenAI, u"kept"_s, u"behalten"_s, Origin::Engine));
    QString error;
    // A null count pointer is passed, so importFile must accept none.
    QVERIFY(!Memory::TmxReader::importFile(store, path(u"half.tmx"_s), nullptr, &error));
    QVERIFY2(error.contains(u"line 102"_s), qPrintable(error));
    // Only the entry stored before the import remains; none of the 100 good units are kept.
    QCOMPARE(store.count(), 1);
}

void TestMemoryExchange::xliffNamesEveryRow() {
    // Seven translated rows plus one untranslated row give the eight ids.
    QList<Batch::Row> rows;
    for (const QString &text : Awkward)
        rows.append({text, u"DE "_s + text});
    rows.append({u"not yet"_s, QString()});
    QString error;
    QVERIFY2(Formats::XliffWriter::write(rows, u"en"_s, u"de"_s, path(u"rows.xlf"_s), &error),
             qPrintable(error));

    QFile file(path(u"rows.xlf"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    const QString ns = u"urn:oasis:names:tc:xliff:document:1.2"_s;
    QStringList ids, sources, targets, states;
    QString current;
    bool sawFile = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // Every element must be in the XLIFF 1.2 namespace.
        QCOMPARE(xml.namespaceUri().toString(), ns);
        const auto name = xml.name();
        const QXmlStreamAttributes a = xml.attributes();
        if (name == u"xliff") {
            QCOMPARE(a.value(QLatin1String("version")).toString(), u"1.2"_s);
        } else if (name == u"file") {
            sawFile = true;
            QCOMPARE(a.value(QLatin1String("source-language")).toString(), u"en"_s);
            QCOMPARE(a.value(QLatin1String("target-language")).toString(), u"de"_s);
            QCOMPARE(a.value(QLatin1String("datatype")).toString(), u"plaintext"_s);
            QVERIFY(!a.value(QLatin1String("original")).isEmpty());
        } else if (name == u"trans-unit") {
            ids.append(a.value(QLatin1String("id")).toString());
            // xml:space="preserve" on each unit keeps the tabs and edge spaces of the awkward
            // texts.
            QCOMPARE(a.value(QLatin1String("xml:space")).toString(), u"preserve"_s);
        } else if (name == u"source") {
            sources.append(xml.readElementText());
        } else if (name == u"target") {
            states.append(a.value(QLatin1String("state")).toString());
            targets.append(xml.readElementText());
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(sawFile);
    QCOMPARE(ids, (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s}));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(sources.at(i), rows.at(i).source);
        QCOMPARE(targets.at(i), rows.at(i).translation);
    }
    // Seven targets are marked translated, and the row with an empty translation is marked
    // needs-translation.
    QCOMPARE(states.count(u"translated"_s), 7);
    QCOMPARE(states.constLast(), u"needs-translation"_s);
}

void TestMemoryExchange::resultRowsAsTmx() {
    const QList<Batch::Row> rows{{u"a < b"_s, u"a < b (de)"_s}, {u"untranslated"_s, QString()}};
    QString error;
    // The untranslated row is left out, so the file holds one unit.
    QVERIFY(Memory::TmxWriter::writeRows(rows, u"en"_s, u"de"_s, path(u"rows.tmx"_s), &error));
    QCOMPARE(tmxShape(path(u"rows.tmx"_s)).units, 1);
    QList<Entry> read;
    QFile file(path(u"rows.tmx"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // read streams each entry to the callback; returning true asks for the next one.
    QVERIFY(Memory::TmxReader::read(
        &file, file.fileName(),
        [&read](const Entry &e) {
            read.append(e);
            return true;
        },
        &error));
    QCOMPARE(read.size(), 1);
    // Rows carry no engine or settings, so the key holds only the language pair.
    QCOMPARE(read.constFirst().key, (MemoryKey{{}, {}, u"en"_s, u"de"_s}));
    QCOMPARE(read.constFirst().target, u"a < b (de)"_s);
    // Entries read from a file are marked Imported.
    QCOMPARE(read.constFirst().origin, Origin::Imported);
}

QTEST_GUILESS_MAIN(TestMemoryExchange)
#include "tst_memoryexchange.moc"
