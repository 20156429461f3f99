// Runs with a glossary through every engine: how the glossary reaches each service (dictionary
// markup, prompt, placeholders) and how the answer comes back, against strict stand-ins.
#include "argosfixture.h"
#include "batch/rowmodel.h"
#include "engines/apertium/apertiumengine.h"
#include "engines/apertium/apertiuminstallation.h"
#include "engines/argos/argosengine.h"
#include "engines/glossaryengine.h"
#include "engines/rundriver.h"
#include "engines/web/azureengine.h"
#include "engines/web/deeplengine.h"
#include "engines/web/ibmengine.h"
#include "engines/web/libretranslateengine.h"
#include "engines/web/openaiengine.h"
#include "fakehttpserver.h"
#include "fakeservices.h"
#include "glossary/termmatcher.h"
#include "glossaryterms.h"
#include "memory/runmemory.h"
#include "runrecorder.h"
#include "scriptedengine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Engines::RunOutcome;

namespace {

std::shared_ptr<const Glossary::TermMatcher> glossaryOf(const QStringList &entries) {
    return std::make_shared<const Glossary::TermMatcher>(glossaryTerms(entries));
}

// What the service was sent for each line: Azure's Text elements, IBM's texts, OpenAI's
// prompts.
QStringList sentTexts(const QString &engine, const FakeHttpServer &server) {
    // Collects, in the order the server received them, the texts each request carried for
    // translation. Engines with no branch here (argos, apertium) yield an empty list, which is why
    // their rows give no expected sendings.
    QStringList texts;
    for (const FakeHttpServer::Request &r : server.requests()) {
        const QJsonDocument doc = QJsonDocument::fromJson(r.body);
        // Wraps the parsed entries in a shared matcher, so the same object can be handed to the
        // row model for its checks and to the run options. An entry "a=b" asks for a to become b.
        // A bare entry such as "Mirelund" is a term that stays as it is, as the OpenAI row's
        // expected prompt shows.
        if (engine.startsWith(u"azure"_s)) {
            for (const QJsonValue &item : doc.array())
                texts.append(item.toObject().value(u"Text").toString());
        } else if (engine == u"deepl") {
            // Glossary creation and deletion also reach this server, so only translate calls count
            // as sent lines.
            if (r.path != u"/v2/translate")
                continue;
            for (const QJsonValue &text : doc.object().value(u"text").toArray())
                texts.append(text.toString());
        } else if (engine == u"libretranslate") {
            // LibreTranslate's q may be a single string or an array of strings. Both are read, and
            // any other shape adds nothing.
            const QJsonValue q = doc.object().value(u"q");
            if (q.isArray()) {
                for (const QJsonValue &text : q.toArray())
                    texts.append(text.toString());
            } else if (q.isString()) {
                texts.append(q.toString());
            }
        } else if (engine == u"ibm") {
            for (const QJsonValue &text : doc.object().value(u"text").toArray())
                texts.append(text.toString());
        } else if (engine == u"openai") {
            // One prompt per request, so each line gives one entry. A request without messages
            // still appends an empty string, which would make the comparison fail.
            texts.append(doc.object()
                             .value(u"messages")
                             .toArray()
                             .at(0)
                             .toObject()
                             .value(u"content")
                             .toString());
        }
    }
    return texts;
}

// The prompt a line gets when it holds no glossary term. The OpenAI row adds the term instructions
// after it, then "\r\r" and the line.
const QString plainPrompt = u"Act as translator. Translate the text below. From English to "
                            "German. Do not write anything else other than the translation."_s;

} // namespace

class TestGlossaryRun : public QObject {
    Q_OBJECT

private:
    // Holds the Python directory, the home and the Argos data for the whole test case, so it must
    // outlive every engine made from it.
    QTemporaryDir m_temp;
    QString m_python;
    // Shared by all web engines. As a member it outlives the engines each test function makes.
    QNetworkAccessManager m_network;

    // Chooses the engine by kind, and any kind not matched falls through to Apertium. Every web
    // engine's endpoint is the local server's URL, so all its requests reach the handler set by
    // the caller. OpenAI and Apertium ignore from and to and use fixed language entries.
    std::unique_ptr<Engines::Engine> makeEngine(const QString &kind, const FakeHttpServer &server,
                                                const QString &from, const QString &to) {
        if (kind.startsWith(u"azure"_s)) {
            Engines::AzureSettings s;
            s.key = u"azure-key"_s;
            s.region = u"westeurope"_s;
            s.endpoint = server.urlText();
            s.fromCode = from;
            s.toCode = to;
            s.throughput = {2, 10};
            return std::make_unique<Engines::AzureEngine>(&m_network, s);
        }
        if (kind == u"deepl") {
            Engines::DeepLSettings s;
            s.key = u"deepl-key:fx"_s;
            s.endpoint = server.urlText();
            s.fromCode = from;
            s.toCode = to;
            s.throughput = {2, 10};
            return std::make_unique<Engines::DeepLEngine>(&m_network, s);
        }
        if (kind == u"libretranslate") {
            Engines::LibreTranslateSettings s;
            s.serverUrl = server.urlText();
            s.fromCode = from;
            s.toCode = to;
            s.throughput = {1, 10};
            return std::make_unique<Engines::LibreTranslateEngine>(&m_network, s);
        }
        if (kind == u"ibm") {
            Engines::IbmSettings s;
            s.key = u"ibm-key"_s;
            s.serviceUrl = server.urlText();
            s.fromCode = from;
            s.toCode = to;
            s.throughput = {1, 10};
            return std::make_unique<Engines::IbmEngine>(&m_network, s);
        }
        if (kind == u"openai") {
            Engines::OpenAISettings s;
            s.key = u"openai-key"_s;
            s.endpoint = server.urlText();
            s.model = u"gpt-4o-mini"_s;
            s.temperature = u"0"_s;
            s.delayMs = 0;
            s.fromEntry = u"English [en]"_s;
            s.toEntry = u"German [de]"_s;
            return std::make_unique<Engines::OpenAIEngine>(&m_network, s);
        }
        if (kind == u"argos") {
            auto engine = std::make_unique<Engines::ArgosEngine>();
            // Points Argos at the Python directory built in initTestCase and a data folder inside
            // the temporary directory.
            ArgosFixture::configure(*engine, m_python, m_temp.filePath(u"data"_s), from, to);
            return engine;
        }
        auto engine = std::make_unique<Engines::ApertiumEngine>();
        engine->setLanguages(u"English [eng]"_s, u"Spanish [spa]"_s);
        engine->setMarkUnknown(true); // its "*" before a placeholder must not get in the way
        return engine;
    }

private slots:
    // Runs once before every test function. A failed QVERIFY here stops the whole case, since no
    // Argos row could run without the Python directory.
    void initTestCase() {
        QVERIFY(m_temp.isValid());
        m_python = ArgosFixture::makePythonDirectory(m_temp.filePath(u"venv"_s), true,
                                                     ArgosFixture::Pip::Installs);
        QVERIFY(!m_python.isEmpty());
        const QString home = m_temp.filePath(u"home"_s);
        // The home is redirected before the en-de pair is installed into it, so the pair lands
        // where the Argos engine will look.
        ArgosFixture::useStandInHome(home);
        ArgosFixture::installPair(home, u"en"_s, u"de"_s);
    }

    // Each row names an engine and its language codes, the lines to run, and what the service must
    // receive per line. An empty list there means the sendings are not checked. The last column
    // holds the translations expected in the rows, each carrying the prefix the service handler
    // puts before its answer, such as "de:".
    void engines_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("expected");

        // The first line holds two terms and the second none. Only invoice changes in the expected
        // output: Mirelund maps to itself, and the rest stays English because the handler only
        // adds a prefix.
        const QStringList lines{u"Send the invoice to Mirelund."_s, u"Nothing here."_s};
        const QStringList expected{u"de:Send the Rechnung to Mirelund."_s, u"de:Nothing here."_s};
        QTest::newRow("azure: dynamic dictionary")
            << u"azure"_s << u"en"_s << u"de"_s << lines
            << QStringList{u"Send the <mstrans:dictionary translation=\"Rechnung\">invoice"
                           "</mstrans:dictionary> to <mstrans:dictionary translation=\"Mirelund\">"
                           "Mirelund</mstrans:dictionary>."_s,
                           u"Nothing here."_s}
            << expected;
        // Without English the service ignores the markup: placeholders instead.
        QTest::newRow("azure: placeholders without English")
            << u"azure"_s << u"fr"_s << u"de"_s
            << QStringList{u"Envoyer la facture à Mirelund."_s, u"Rien ici."_s}
            << QStringList{u"Envoyer la ZXQ0 à ZXQ1."_s, u"Rien ici."_s}
            << QStringList{u"de:Envoyer la Rechnung à Mirelund."_s, u"de:Rien ici."_s};
        // DeepL's own glossary, made for the run: the lines go out as they are.
        QTest::newRow("deepl: service glossary")
            << u"deepl"_s << u"EN"_s << u"DE"_s << lines << lines
            << QStringList{u"DE:Send the Rechnung to Mirelund."_s, u"DE:Nothing here."_s};
        // Without a source language DeepL takes no glossary: placeholders instead.
        QTest::newRow("deepl: placeholders when detecting")
            << u"deepl"_s << QString() << u"DE"_s << lines
            << QStringList{u"Send the ZXQ0 to ZXQ1."_s, u"Nothing here."_s}
            << QStringList{u"DE:Send the Rechnung to Mirelund."_s, u"DE:Nothing here."_s};
        // Placeholders are numbered in order of occurrence: invoice becomes ZXQ0 and Mirelund
        // ZXQ1. After the answer they are replaced by the terms' targets.
        QTest::newRow("libretranslate: placeholders")
            << u"libretranslate"_s << u"en"_s << u"de"_s << lines
            << QStringList{u"Send the ZXQ0 to ZXQ1."_s, u"Nothing here."_s} << expected;
        QTest::newRow("ibm: placeholders")
            << u"ibm"_s << u"en"_s << u"de"_s << lines
            << QStringList{u"Send the ZXQ0 to ZXQ1."_s, u"Nothing here."_s} << expected;
        // The prompt lists the terms only for a line that holds them.
        QTest::newRow("openai: required terms in the prompt")
            << u"openai"_s << u"en"_s << u"de"_s << lines
            << QStringList{plainPrompt +
                               u" Translate these terms exactly as given: \"invoice\" as "
                               "\"Rechnung\". Keep these terms unchanged: \"Mirelund\".\r\r"
                               "Send the invoice to Mirelund."_s,
                           plainPrompt + u"\r\rNothing here."_s}
            << QStringList{u"German:Send the Rechnung to Mirelund."_s, u"German:Nothing here."_s};
        // Argos does not go over HTTP, so nothing is checked as sent; its answers carry a "[de] "
        // prefix instead.
        QTest::newRow("argos: placeholders")
            << u"argos"_s << u"en"_s << u"de"_s << lines << QStringList{}
            << QStringList{u"[de] Send the Rechnung to Mirelund."_s, u"[de] Nothing here."_s};
        // A real translation, with other lines: "today" becoming "hoy" shows the engine translated
        // around the placeholder while the term's target survived untouched.
        QTest::newRow("apertium: placeholders")
            << u"apertium"_s << u"eng"_s << u"spa"_s
            << QStringList{u"Send the invoice to Mirelund today."_s, u"Hello, world!"_s}
            << QStringList{}
            << QStringList{u"Enviar el Rechnung a Mirelund hoy."_s, u"Hola, mundo!"_s};
    }

    // Runs one data row end to end, then checks what went out, what came back into the rows, the
    // character count, and that no glossary is left on the service.
    void engines() {
        QFETCH(QString, engine);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, expected);
        // The Apertium row needs a local installation with the eng-spa pair, so without it the row
        // is skipped rather than failed.
        if (engine == u"apertium" &&
            !Engines::ApertiumInstallation::discover().hasPair(u"eng"_s, u"spa"_s))
            QSKIP("Apertium with apertium-eng-spa is not installed");

        FakeHttpServer server;
        QVERIFY(server.listen());
        // The last branch also covers argos and apertium, whose engines never contact the server.
        if (engine.startsWith(u"azure"_s))
            server.setHandler(FakeServices::azure());
        else if (engine == u"deepl")
            server.setHandler(FakeServices::deepL(u"deepl-key:fx"_s));
        else if (engine == u"libretranslate")
            server.setHandler(FakeServices::libreTranslate());
        else if (engine == u"ibm")
            server.setHandler(FakeServices::ibm());
        else
            server.setHandler(FakeServices::openAI());
        // The server must already be listening, because makeEngine reads its URL.
        std::unique_ptr<Engines::Engine> made = makeEngine(engine, server, from, to);

        Batch::RowModel rows;
        rows.setQualityChecks(true);
        // Four entries, of which each row's lines match at most two. "facture" matches only the
        // French row, and "ticket" matches no line, so unused entries must leave the text alone.
        const auto glossary = glossaryOf(
            {u"invoice=Rechnung"_s, u"facture=Rechnung"_s, u"Mirelund"_s, u"ticket=Vorgang"_s});
        // The count before the run is compared at the end, so any glossary a DeepL run created
        // must have been deleted. For the other engines the count never moves.
        const int glossariesBefore = FakeServices::deepLGlossaryCount();
        // The row model gets the same glossary as the run, so its quality check can flag a
        // translation that lacks a term's target.
        rows.setGlossary(glossary);
        Engines::RunDriver driver;
        RunRecorder rec(driver);
        Engines::RunOptions options;
        options.rows = &rows;
        options.lines = lines;
        // An empty source code stands for the DeepL row that lets the service detect the language.
        options.fromEntry = from.isEmpty() ? u"Auto Detect"_s : u"From [%1]"_s.arg(from);
        options.toEntry = u"To [%1]"_s.arg(to);
        options.glossary = glossary;
        QVERIFY(driver.start(made.get(), options));
        // Waits up to 60 seconds for the run to end; false means it did not finish in time.
        QVERIFY(rec.wait(60000));
        QCOMPARE(int(rec.outcome.kind), int(RunOutcome::Kind::Completed));
        if (!sent.isEmpty())
            QCOMPARE(sentTexts(engine, server), sent);
        QStringList translations;
        for (int i = 0; i < rows.rowCount(); ++i) {
            translations.append(rows.translation(i));
            // Every row must pass the glossary check and carry no notice, meaning no row fell back
            // to a sending without the glossary.
            QVERIFY2(!rows.rowFlags(i).testFlag(Quality::Check::Glossary),
                     qPrintable(rows.translation(i)));
            QCOMPARE(rows.rowNotice(i), QString());
        }
        QCOMPARE(translations, expected);
        // What was counted is what the user sent, not the markup or placeholders.
        QCOMPARE(rec.outcome.sentCharacters, lines.join(QString()).size());
        // A glossary made on the service for the run is gone again.
        QTRY_COMPARE(FakeServices::deepLGlossaryCount(), glossariesBefore);
    }

    // DeepL: the glossary is made before the first translation, named in every request, and
    // deleted when the run is over. Entries a DeepL glossary cannot hold (a tab in a term) go
    // as placeholders beside it, and a pair its glossaries do not cover takes placeholders
    // for every entry, without an error.
    void deepLGlossaryLivesForTheRun() {
        // The glossary is made before the first translation, named in every request, and deleted
        // once the run is over.
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.setHandler(FakeServices::deepL(u"deepl-key:fx"_s));
        const int before = FakeServices::deepLGlossaryCount();
        std::unique_ptr<Engines::Engine> engine =
            makeEngine(u"deepl"_s, server, u"EN"_s, u"EN-GB"_s);
        Batch::RowModel rows;
        Engines::RunDriver driver;
        RunRecorder rec(driver);
        Engines::RunOptions options;
        options.rows = &rows;
        // The second line holds a tab; the third line's term has a target with a tab in it.
        options.lines = {u"The invoice."_s, u"Mirelund at\tnight."_s, u"A ticket."_s};
        options.fromEntry = u"English [EN]"_s;
        options.toEntry = u"English (British) [EN-GB]"_s;
        // "case\tfile" cannot sit in a tab-separated glossary entry, so ticket goes out as a
        // placeholder while the other two entries go into the service glossary.
        options.glossary = glossaryOf({u"invoice=bill"_s, u"Mirelund"_s, u"ticket=case\tfile"_s});
        QVERIFY(driver.start(engine.get(), options));
        QVERIFY(rec.wait());
        QCOMPARE(int(rec.outcome.kind), int(RunOutcome::Kind::Completed));
        QVERIFY(server.waitForRequests(3, 5000)); // the deletion goes out after the run
        const QList<FakeHttpServer::Request> &requests = server.requests();
        // The first request must be the glossary creation, before any translation.
        QCOMPARE(requests.at(0).path, u"/v2/glossaries"_s);
        const QJsonObject made = QJsonDocument::fromJson(requests.at(0).body).object();
        // Both the EN source and the EN-GB target are sent as "en".
        QCOMPARE(made.value(u"source_lang").toString(), u"en"_s);
        QCOMPARE(made.value(u"target_lang").toString(), u"en"_s);
        // One "source\ttarget\n" line per entry, with Mirelund mapped to itself and the ticket
        // entry left out.
        QCOMPARE(made.value(u"entries").toString(), u"invoice\tbill\nMirelund\tMirelund\n"_s);
        // Request 1 is the single translate call, and it must name the glossary just made.
        const QString id =
            QJsonDocument::fromJson(requests.at(1).body).object().value(u"glossary_id").toString();
        QVERIFY(!id.isEmpty());
        // Request 2 deletes exactly that glossary by its id.
        QCOMPARE(requests.at(2).method, QByteArray("DELETE"));
        QCOMPARE(requests.at(2).path, u"/v2/glossaries/"_s + id);
        QCOMPARE(rows.translation(0), u"EN-GB:The bill."_s);
        // The tab in the target comes back through the placeholder restore, not through the
        // service.
        QCOMPARE(rows.translation(2), u"EN-GB:A case\tfile."_s);
        // The third text reached the service with its term replaced, so placeholders and the
        // service glossary were used side by side.
        QCOMPARE(QJsonDocument::fromJson(requests.at(1).body)
                     .object()
                     .value(u"text")
                     .toArray()
                     .at(2)
                     .toString()
                     .startsWith(u"A ZXQ"_s),
                 true);
        QTRY_COMPARE(FakeServices::deepLGlossaryCount(), before);

        // Thai has no DeepL glossaries: placeholders for every entry, no glossary made.
        server.clearRequests();
        // The second run keeps the same lines and glossary and changes only the target and the
        // rows, so the difference is due to Thai alone.
        std::unique_ptr<Engines::Engine> thai = makeEngine(u"deepl"_s, server, u"EN"_s, u"TH"_s);
        Batch::RowModel thaiRows;
        Engines::RunDriver second;
        RunRecorder rec2(second);
        options.rows = &thaiRows;
        options.toEntry = u"Thai [TH]"_s;
        QVERIFY(second.start(thai.get(), options));
        QVERIFY(rec2.wait());
        QCOMPARE(int(rec2.outcome.kind), int(RunOutcome::Kind::Completed));
        QVERIFY(rec2.errorBoxes.isEmpty() && rec2.warnings.isEmpty());
        // One request only: the translate call, with no glossary created or deleted.
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(server.lastRequest().path, u"/v2/translate"_s);
        // "bill" now arrives through a placeholder, because no service glossary carried it.
        QCOMPARE(thaiRows.translation(0), u"TH:The bill."_s);
        QCOMPARE(thaiRows.translation(2), u"TH:A case\tfile."_s);
        // Switching to placeholders here leaves no notice on the row.
        QCOMPARE(thaiRows.rowNotice(0), QString());
    }

    // A glossary DeepL does not take (its words about the entries) leaves the run to
    // placeholders: every row is translated with the glossary, and the glossary goes away.
    void deepLGlossaryRefusedFallsBackToPlaceholders() {
        FakeHttpServer server;
        QVERIFY(server.listen());
        // Wraps the default handler, so only the glossary creation POST gets the 400; every other
        // request, including translation, passes through unchanged.
        const auto deepL = FakeServices::deepL(u"deepl-key:fx"_s);
        server.setHandler([deepL](const FakeHttpServer::Request &r) {
            if (r.path == u"/v2/glossaries" && r.method == "POST")
                return FakeHttpServer::Answer::json(
                    400, R"({"message":"Invalid glossary entries provided","detail":"no"})");
            return deepL(r);
        });
        std::unique_ptr<Engines::Engine> engine = makeEngine(u"deepl"_s, server, u"EN"_s, u"DE"_s);
        Batch::RowModel rows;
        Engines::RunDriver driver;
        RunRecorder rec(driver);
        Engines::RunOptions options;
        options.rows = &rows;
        options.lines = {u"The invoice."_s, u"No term here."_s, u"A ticket."_s};
        options.fromEntry = u"English [EN]"_s;
        options.toEntry = u"German [DE]"_s;
        options.glossary = glossaryOf({u"invoice=Rechnung"_s, u"ticket=Vorgang"_s});
        QVERIFY(driver.start(engine.get(), options));
        QVERIFY(rec.wait());
        QCOMPARE(int(rec.outcome.kind), int(RunOutcome::Kind::Completed));
        // Terms still arrive, through placeholders, after the refused glossary.
        QCOMPARE(rows.translation(0), u"DE:The Rechnung."_s);
        QCOMPARE(rows.translation(1), u"DE:No term here."_s);
        QCOMPARE(rows.translation(2), u"DE:A Vorgang."_s);
        // Only the user's lines are counted once: the refused creation adds no characters and no
        // line is counted twice.
        QCOMPARE(rec.outcome.sentCharacters, options.lines.join(QString()).size());
    }

    // An engine that breaks a placeholder: the row is translated again without the glossary
    // and says so; the check flags the term it lacks; both sendings are counted.
    void damagedPlaceholdersFallBack() {
        FakeHttpServer server;
        QVERIFY(server.listen());
        const FakeHttpServer::Handler ibm = FakeServices::ibm();
        server.setHandler([ibm](const FakeHttpServer::Request &r) {
            FakeHttpServer::Request split = r;
            split.body.replace("ZXQ1", "ZXQ 1");
            return ibm(split);
        });
        std::unique_ptr<Engines::Engine> engine = makeEngine(u"ibm"_s, server, u"en"_s, u"de"_s);
        Batch::RowModel rows;
        rows.setQualityChecks(true);
        const auto glossary = glossaryOf({u"invoice=Rechnung"_s, u"Mirelund"_s});
        rows.setGlossary(glossary);
        Engines::RunDriver driver;
        RunRecorder rec(driver);
        QList<int> noticed;
        // Records every row for which the driver reports a notice.
        connect(&driver, &Engines::RunDriver::rowNoticed, this,
                [&](int row, const QString &) { noticed.append(row); });
        Engines::RunOptions options;
        options.rows = &rows;
        options.lines = {u"The invoice."_s, u"Send the invoice to Mirelund."_s, u"Mirelund"_s};
        options.fromEntry = u"English [en]"_s;
        options.toEntry = u"German [de]"_s;
        options.glossary = glossary;
        QVERIFY(driver.start(engine.get(), options));
        QVERIFY(rec.wait());
        QCOMPARE(int(rec.outcome.kind), int(RunOutcome::Kind::Completed));
        QCOMPARE(rows.translation(0), u"de:The Rechnung."_s);
        // The resend went without the glossary, so "invoice" stays untranslated in that row.
        QCOMPARE(rows.translation(1), u"de:Send the invoice to Mirelund."_s);
        QCOMPARE(rows.translation(2), u"de:Mirelund"_s);
        QCOMPARE(noticed, QList<int>{1});
        QCOMPARE(rows.rowNotice(1), Engines::GlossaryEngine::fallbackNotice(engine->displayName()));
        QVERIFY(rows.marks(1, Batch::RowModel::TranslationColumn).size() == 2);
        QVERIFY(rows.rowFlags(1).testFlag(Quality::Check::Glossary));
        QVERIFY(!rows.rowFlags(0).testFlag(Quality::Check::Glossary));
        QCOMPARE(rec.outcome.rowsTranslated, 3);
        QCOMPARE(rec.outcome.rowsNoticed, 1);
        // The last request is the second line resent as written, with no placeholders.
        QCOMPARE(sentTexts(u"ibm"_s, server).constLast(), u"Send the invoice to Mirelund."_s);
        QCOMPARE(rec.outcome.sentCharacters,
                 options.lines.join(QString()).size() + options.lines.at(1).size());
    }

    // Translations that depend on the glossary stay out of the translation memory, so a run
    // with another glossary, or none, never gets them from it.
    void memoryKeepsOnlyLinesWithoutTerms() {
        QTemporaryDir dir;
        // The same key is used for writing during the run and for the lookup afterwards; a
        // different key would find nothing.
        const Memory::MemoryKey key{u"scripted"_s, {}, u"en"_s, u"de"_s};
        ScriptedEngine engine;
        Batch::RowModel rows;
        Engines::RunDriver driver;
        RunRecorder rec(driver);
        Engines::RunOptions options;
        options.rows = &rows;
        options.lines = {u"The invoice."_s, u"Hello."_s};
        options.fromEntry = u"English [en]"_s;
        options.toEntry = u"German [de]"_s;
        options.glossary = glossaryOf({u"invoice=Rechnung"_s});
        {
            Memory::RunMemory memory;
            QVERIFY(memory.open(key, dir.filePath(u"memory.sqlite"_s)));
            // The memory is hooked into the driver before the run starts.
            memory.prepare(driver, options);
            QVERIFY(driver.start(&engine, options));
            QVERIFY(rec.wait());
        }
        Memory::MemoryStore store;
        QVERIFY(store.open(dir.filePath(u"memory.sqlite"_s)));
        // lookupMany returns only the lines it holds, so the term-bearing line must be absent.
        const QHash<QString, QString> stored = store.lookupMany(key, options.lines);
        QCOMPARE(stored.keys(), QStringList{u"Hello."_s});
    }

    // A translation memory may hold a line's translation from before the glossary: lines
    // that hold a term go to the engine, the others still come from the memory.
    void linesWithTermsSkipKnownTranslations() {
        ScriptedEngine engine;
        Batch::RowModel rows;
        Engines::RunDriver driver;
        RunRecorder rec(driver);
        Engines::RunOptions options;
        options.rows = &rows;
        options.lines = {u"The invoice."_s, u"Hello."_s};
        options.fromEntry = u"English [en]"_s;
        options.toEntry = u"German [de]"_s;
        // Claims every line as already known, so only the glossary can send a line to the engine.
        options.knownTranslation = [](const QString &) { return std::optional(u"known"_s); };
        options.glossary = glossaryOf({u"invoice=Rechnung"_s});
        QVERIFY(driver.start(&engine, options));
        QVERIFY(rec.wait());
        // Only the line with a term was sent, and in placeholder form.
        QCOMPARE(engine.sentLines, QStringList{u"The ZXQ0."_s});
        // The engine's reply ends in "!", and the placeholder inside it is replaced by the term's
        // target after the reply.
        QCOMPARE(rows.translation(0), u"The Rechnung.!"_s);
        QCOMPARE(rows.translation(1), u"known"_s);
        QCOMPARE(rec.outcome.rowsKnown, 1);
    }
};

// No GUI is needed, but the network and the run driver depend on the core event loop this main
// provides.
QTEST_GUILESS_MAIN(TestGlossaryRun)
#include "tst_glossaryrun.moc"
