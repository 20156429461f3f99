// Runs with lines that hold inline codes through every engine: the form each engine gets them
// in (tags with its markup mode, marked text, placeholders), what comes back, and the checks
// and fallbacks around the answers, against stand-ins that keep tags only in markup mode.
#include "argosfixture.h"
#include "batch/rowmodel.h"
#include "engines/apertium/apertiumengine.h"
#include "engines/apertium/apertiuminstallation.h"
#include "engines/argos/argosengine.h"
#include "engines/inlineengine.h"
#include "engines/rundriver.h"
#include "engines/web/azureengine.h"
#include "engines/web/deeplengine.h"
#include "engines/web/ibmengine.h"
#include "engines/web/libretranslateengine.h"
#include "engines/web/openaiengine.h"
#include "fakehttpserver.h"
#include "fakeservices.h"
#include "formats/inline/tagmarkup.h"
#include "glossary/termmatcher.h"
#include "glossaryterms.h"
#include "markednotation.h"
#include "runrecorder.h"
#include "scriptedengine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Engines::InlineEngine;
using Engines::LineResult;
using Engines::RunOutcome;

namespace {

// Each request's texts, and whether it went in the service's markup mode.
struct Sent {
    QStringList texts;
    bool markup = false;
};

// Decodes each POST the fake server recorded into its list of texts and a markup flag, following
// that engine's request shape; an engine name not handled here still adds one Sent per POST, with
// no texts.
QList<Sent> sentRequests(const QString &engine, const FakeHttpServer &server) {
    QList<Sent> sent;
    for (const FakeHttpServer::Request &r : server.requests()) {
        // Questions about the service (a server's settings) are no translations.
        if (r.method != "POST")
            continue;
        // A body that is not JSON gives a null document, whose array() and object() are empty, so
        // such a request adds an empty entry.
        const QJsonDocument doc = QJsonDocument::fromJson(r.body);
        Sent one;
        if (engine == u"azure") {
            for (const QJsonValue &item : doc.array())
                one.texts.append(item.toObject().value(u"Text").toString());
            // Azure's markup mode is a query item (textType=html), not a body field.
            one.markup = r.query.queryItemValue(u"textType"_s) == u"html";
        } else if (engine == u"deepl") {
            for (const QJsonValue &text : doc.object().value(u"text").toArray())
                one.texts.append(text.toString());
            one.markup = doc.object().value(u"tag_handling").toString() == u"xml";
            // Prepending a marker puts wrong tag parameters into the texts, so the comparison with
            // the row's expected requests fails and shows the mismatch.
            if (one.markup) {
                // Tags neither split sentences nor get translated inside.
                if (doc.object().value(u"non_splitting_tags").toArray() !=
                        QJsonArray{u"g"_s, u"x"_s} ||
                    doc.object().value(u"ignore_tags").toArray() != QJsonArray{u"x"_s})
                    one.texts.prepend(u"(wrong tag parameters)"_s);
            }
        } else if (engine == u"libretranslate") {
            for (const QJsonValue &text : doc.object().value(u"q").toArray())
                one.texts.append(text.toString());
            one.markup = doc.object().value(u"format").toString() == u"html";
        } else if (engine == u"ibm") {
            for (const QJsonValue &text : doc.object().value(u"text").toArray())
                one.texts.append(text.toString());
        } else if (engine == u"openai") {
            const QString prompt = doc.object()
                                       .value(u"messages")
                                       .toArray()
                                       .at(0)
                                       .toObject()
                                       .value(u"content")
                                       .toString();
            // The texts are everything after the first blank-line separator in the prompt, kept as
            // one string; any later separators stay inside it.
            one.texts.append(prompt.section(u"\r\r"_s, 1));
            // The markup flag is read from a sentence in the prompt, because the request has no
            // field for it.
            one.markup = prompt.contains(u"Keep every tag exactly as written"_s);
        }
        sent.append(one);
    }
    return sent;
}

// Gives the tag form an engine receives in markup mode, so the data rows can state their expected
// requests in notation.
QString tagged(const QString &notation) {
    return Formats::Inline::TagMarkup::toTags(marked(notation));
}

} // namespace

class TestInlineRun : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_temp;
    QString m_python;
    QNetworkAccessManager m_network;

    // Web engines point at the fake server with fixed codes and settings; "argos" is configured
    // from the prepared Python folder; any other kind, including "apertium", becomes Apertium from
    // English to Spanish.
    std::unique_ptr<Engines::Engine> makeEngine(const QString &kind, const FakeHttpServer &server) {
        if (kind == u"azure") {
            Engines::AzureSettings s;
            s.key = u"azure-key"_s;
            s.region = u"westeurope"_s;
            s.endpoint = server.urlText();
            s.fromCode = u"en"_s;
            s.toCode = u"de"_s;
            s.throughput = {2, 10};
            return std::make_unique<Engines::AzureEngine>(&m_network, s);
        }
        if (kind == u"deepl") {
            Engines::DeepLSettings s;
            s.key = u"deepl-key:fx"_s;
            s.endpoint = server.urlText();
            s.fromCode = u"EN"_s;
            s.toCode = u"DE"_s;
            s.throughput = {2, 10};
            return std::make_unique<Engines::DeepLEngine>(&m_network, s);
        }
        if (kind == u"libretranslate") {
            Engines::LibreTranslateSettings s;
            s.serverUrl = server.urlText();
            s.fromCode = u"en"_s;
            s.toCode = u"de"_s;
            s.throughput = {1, 10};
            return std::make_unique<Engines::LibreTranslateEngine>(&m_network, s);
        }
        if (kind == u"ibm") {
            Engines::IbmSettings s;
            s.key = u"ibm-key"_s;
            s.serviceUrl = server.urlText();
            s.fromCode = u"en"_s;
            s.toCode = u"de"_s;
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
            ArgosFixture::configure(*engine, m_python, m_temp.filePath(u"data"_s), u"en"_s,
                                    u"de"_s);
            return engine;
        }
        // Apertium ignores the server and runs on the machine, which is why engines() skips it
        // when the pair is missing.
        auto engine = std::make_unique<Engines::ApertiumEngine>();
        engine->setLanguages(u"English [eng]"_s, u"Spanish [spa]"_s);
        return engine;
    }

    // Everything a test checks after a run: the per-row results and the run's final outcome.
    struct Run {
        Batch::RowModel rows;
        RunOutcome outcome;
    };

    // Starts the run with both lines in one options set and waits up to 60 s for the recorder; a
    // failed check returns only from this helper, leaving result.outcome as it was.
    void run(Engines::Engine *engine, const QStringList &lines, Run &result,
             std::shared_ptr<const Glossary::TermMatcher> glossary = nullptr) {
        // Quality checks must be on for rowFlags to carry the Tags and Glossary flags the tests
        // read.
        result.rows.setQualityChecks(true);
        Engines::RunDriver driver;
        // The recorder is attached before start, so it is in place for whatever the run reports.
        RunRecorder rec(driver);
        Engines::RunOptions options;
        options.rows = &result.rows;
        options.lines = lines;
        options.fromEntry = u"English [en]"_s;
        options.toEntry = u"German [de]"_s;
        options.glossary = std::move(glossary);
        QVERIFY(driver.start(engine, options));
        QVERIFY(rec.wait(60000));
        result.outcome = rec.outcome;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_temp.isValid());
        m_python = ArgosFixture::makePythonDirectory(m_temp.filePath(u"venv"_s), true,
                                                     ArgosFixture::Pip::Installs);
        QVERIFY(!m_python.isEmpty());
        const QString home = m_temp.filePath(u"home"_s);
        ArgosFixture::useStandInHome(home);
        ArgosFixture::installPair(home, u"en"_s, u"de"_s);
    }

    void engines_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QList<QStringList>>("requests"); // texts of each request, "*" first
                                                          // for the markup mode
        QTest::addColumn<QString>("expected");            // the first line's translation
        QTest::addColumn<bool>("notice");

        // A paired code around "Save", a paired code around "the menu" and a standalone code
        // before the full stop.
        const QString line = u"Press {f1}Save{/f1} in {e2}the menu{/e2}{o3}."_s;
        // The "&" and "<" would be markup in HTML or XML; the rows expect this line in its own
        // request without the markup mode.
        const QString plain = u"Tom & Jerry < 3"_s;
        for (const QString &engine : {u"azure"_s, u"deepl"_s, u"libretranslate"_s}) {
            const QString to = engine == u"deepl" ? u"DE:"_s : u"de:"_s;
            QTest::newRow(qPrintable(engine))
                << engine << QList<QStringList>{{u"*"_s, tagged(line)}, {plain}}
                << to + u"Press {f1}Save{/f1} in {e2}the menu{/e2}{o3}."_s << false;
        }
        QTest::newRow("openai") << u"openai"_s
                                << QList<QStringList>{{u"*"_s, tagged(line)}, {plain}}
                                << u"German:Press {f1}Save{/f1} in {e2}the menu{/e2}{o3}."_s
                                << false;
        // No markup: the link's text goes on its own, the formatting is left out.
        QTest::newRow("ibm") << u"ibm"_s
                             << QList<QStringList>{{u"Press Save in"_s, u"the menu"_s, plain}}
                             << u"de:Press Save in {e2}de:the menu{/e2}{o3}."_s << true;
        QTest::newRow("argos") << u"argos"_s << QList<QStringList>{}
                               << u"[de] Press Save in {e2}[de] the menu{/e2}{o3}."_s << true;
        // Word-bound blanks: the formatting follows its word into its new place.
        QTest::newRow("apertium") << u"apertium"_s << QList<QStringList>{}
                                  << u"The {f1}red{/f1} car is {e2}very{/e2} fast{o3}."_s << false;
    }

    void engines() {
        QFETCH(QString, engine);
        QFETCH(QList<QStringList>, requests);
        QFETCH(QString, expected);
        QFETCH(bool, notice);
        // The Apertium row runs only where the real eng→spa pair is installed.
        if (engine == u"apertium" &&
            !Engines::ApertiumInstallation::discover().hasPair(u"eng"_s, u"spa"_s))
            QSKIP("Apertium with apertium-eng-spa is not installed");
        FakeHttpServer server;
        QVERIFY(server.listen());
        if (engine == u"azure")
            server.setHandler(FakeServices::azure());
        else if (engine == u"deepl")
            server.setHandler(FakeServices::deepL(u"deepl-key:fx"_s));
        else if (engine == u"libretranslate")
            server.setHandler(FakeServices::libreTranslate());
        else if (engine == u"ibm")
            server.setHandler(FakeServices::ibm());
        else
            server.setHandler(FakeServices::openAI());
        std::unique_ptr<Engines::Engine> made = makeEngine(engine, server);

        QStringList lines{marked(u"Press {f1}Save{/f1} in {e2}the menu{/e2}{o3}."_s),
                          u"Tom & Jerry < 3"_s};
        // Apertium needs English words it really translates, so it gets its own two lines.
        if (engine == u"apertium")
            lines = QStringList{marked(u"The {f1}red{/f1} car is {e2}very{/e2} fast{o3}."_s),
                                u"Hello, world!"_s};
        Run result;
        run(made.get(), lines, result);
        // The enum class is compared as int so that a failure prints both values.
        QCOMPARE(int(result.outcome.kind), int(RunOutcome::Kind::Completed));
        if (engine == u"apertium")
            expected = u"El coche {f1}rojo{/f1} es {e2}muy{/e2} rápido{o3}."_s;
        QCOMPARE(notation(result.rows.translation(0)), expected);
        // Only the rows that lose formatting (ibm, argos) expect a notice on the first line.
        QCOMPARE(!result.rows.rowNotice(0).isEmpty(), notice);
        QCOMPARE(result.rows.rowNotice(1), QString());
        // An "&" may only appear inside "Tom & Jerry"; an escaped form such as "&amp;" fails,
        // because it holds "&" without that phrase.
        QVERIFY(!result.rows.translation(1).contains(u"&"_s) ||
                result.rows.translation(1).contains(u"Tom & Jerry"_s));
        if (!requests.isEmpty()) {
            QList<QStringList> seen;
            for (const Sent &sent : sentRequests(engine, server))
                seen.append(sent.markup ? QStringList{u"*"_s} + sent.texts : sent.texts);
            QCOMPARE(seen, requests);
        }
        // The count is of the text a user sees, not of codes or tags.
        QCOMPARE(result.outcome.sentCharacters,
                 Formats::Inline::plainText(lines.join(QString())).size());
    }

    // What an engine's answer does to its line: kept, repaired, or translated again in
    // pieces with a notice.
    void answersAreChecked_data() {
        // Whatever the line's tagged form is sent as, this answer comes back for it.
        QTest::addColumn<QString>("answer");   // the tags the engine answers with
        QTest::addColumn<QString>("expected"); // notation
        // 1 means the answer was used as it came or repaired; 2 means a second exchange sent the
        // line again in plain pieces.
        QTest::addColumn<int>("exchanges");
        const QString link = u"de:Press {f1}Save{/f1} in {e2}the menu{/e2}{o3}."_s;
        QTest::newRow("kept") << u"de:Press <g id=\"1\">Save</g> in <g id=\"2\">the menu</g>"
                                 "<x id=\"3\"/>."_s
                              << link << 1;
        // An unclosed <g id="2"> is repaired by closing it at the end of the line, after the full
        // stop, without a retry.
        QTest::newRow("left open")
            << u"de:Press <g id=\"1\">Save</g> in <g id=\"2\">the menu<x id=\"3\"/>."_s
            << u"de:Press {f1}Save{/f1} in {e2}the menu{o3}.{/e2}"_s << 1;
        // Losing, inventing or over-closing a tag is not repaired: the line is sent again in
        // pieces and each piece gets the "piece:" prefix.
        QTest::newRow("a tag lost") << u"de:Press Save in <g id=\"2\">the menu</g><x id=\"3\"/>."_s
                                    << u"piece:Press Save in {e2}piece:the menu{/e2}{o3}."_s << 2;
        QTest::newRow("a tag invented")
            << u"de:Press <g id=\"7\">Save</g> in <g id=\"2\">the menu</g><x id=\"3\"/>."_s
            << u"piece:Press Save in {e2}piece:the menu{/e2}{o3}."_s << 2;
        QTest::newRow("a closing tag too many")
            << u"de:Press <g id=\"1\">Save</g></g> in <g id=\"2\">the menu</g><x id=\"3\"/>."_s
            << u"piece:Press Save in {e2}piece:the menu{/e2}{o3}."_s << 2;
        // A different nesting with the same set of tags is accepted as it is.
        QTest::newRow("nested otherwise")
            << u"de:Press <g id=\"1\">Save in <g id=\"2\">the</g> menu</g><x id=\"3\"/>."_s
            << u"de:Press {f1}Save in {e2}the{/e2} menu{/f1}{o3}."_s << 1;
    }

    void answersAreChecked() {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QFETCH(int, exchanges);
        ScriptedEngine engine;
        // Tags form makes the first line go with its tags, so the script can recognise it.
        engine.setInlineForm(Engines::InlineForm::Tags);
        Engines::EngineTraits traits;
        // A limit of 10 lines lets both rows share the first exchange, which the taggedLines check
        // confirms.
        traits.maxLinesPerExchange = 10;
        engine.setTraits(traits);
        // Tagged input gets the row's answer; any other text is echoed with "piece:", e.g. "Plain
        // line" becomes "piece:Plain line".
        engine.setScript([&](const QString &line) {
            if (line.startsWith(u"<"_s) || line.contains(u"<g"_s))
                return LineResult::translated(answer);
            return LineResult::translated(u"piece:"_s + line);
        });
        const QString source = marked(u"Press {f1}Save{/f1} in {e2}the menu{/e2}{o3}."_s);
        Run result;
        run(&engine, {source, u"Plain line"_s}, result);
        QCOMPARE(int(result.outcome.kind), int(RunOutcome::Kind::Completed));
        QCOMPARE(notation(result.rows.translation(0)), expected);
        QCOMPARE(result.rows.translation(1), u"piece:Plain line"_s);
        QCOMPARE(engine.exchanges.size(), exchanges);
        // In the first exchange only the line with codes was tagged.
        QCOMPARE(engine.taggedLines.first(), (QList<bool>{true, false}));
        // With one exchange the answer stood, so the row has no notice and no Tags flag.
        if (exchanges == 1) {
            QCOMPARE(result.rows.rowNotice(0), QString());
            QVERIFY(!result.rows.rowFlags(0).testFlag(Quality::Check::Tags));
        } else {
            // The pieces went plain, and the row says why its formatting is gone.
            QCOMPARE(engine.exchanges.at(1), (QStringList{u"Press Save in"_s, u"the menu"_s}));
            QCOMPARE(engine.taggedLines.at(1), (QList<bool>{false, false}));
            QVERIFY(result.rows.rowNotice(0).startsWith(u"Scripted did not keep"_s));
            QVERIFY(result.rows.rowFlags(0).testFlag(Quality::Check::Tags));
            // Sent twice, counted twice: once whole, once in pieces.
            QCOMPARE(result.outcome.sentCharacters,
                     Formats::Inline::plainText(source).size() + u"Plain line"_s.size() +
                         u"Press Save in"_s.size() + u"the menu"_s.size());
        }
    }

    // An engine without markup whose placeholders come back damaged gets the line again,
    // cut at its codes.
    void damagedPlaceholdersSplit() {
        // With no inline form set, a standalone code is sent as a ZXQ placeholder while the paired
        // code's text goes as a separate piece.
        ScriptedEngine engine;
        // Every "ZXQ0" comes back as "ZXQ 0", so the placeholder cannot be found; all other text
        // is echoed unchanged.
        engine.setScript([](const QString &line) {
            return LineResult::translated(QString(line).replace(u"ZXQ0"_s, u"ZXQ 0"_s));
        });
        const QString source = marked(u"Open the menu {o1} and choose {e2}Print{/e2}."_s);
        Run result;
        run(&engine, {source}, result);
        // The first exchange sends the whole line; the second sends it cut at both codes, with no
        // placeholder left to damage.
        QCOMPARE(engine.exchanges.size(), 2);
        // The full stop after {/e2} is in neither exchange, yet it is back in the result.
        QCOMPARE(engine.exchanges.at(0),
                 (QStringList{u"Open the menu ZXQ0 and choose"_s, u"Print"_s}));
        QCOMPARE(engine.exchanges.at(1),
                 (QStringList{u"Open the menu"_s, u"and choose"_s, u"Print"_s}));
        // Because the script echoes its input, the rebuilt line equals the source, including the
        // spaces around {o1}.
        QCOMPARE(notation(result.rows.translation(0)),
                 u"Open the menu {o1} and choose {e2}Print{/e2}."_s);
        // Even a fully rebuilt line gets a notice after the retry.
        QVERIFY(!result.rows.rowNotice(0).isEmpty());
    }

    // Glossary placeholders and codes go together: the glossary around the codes.
    void glossaryAndCodes() {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.setHandler(FakeServices::ibm());
        // IBM has no markup mode, so codes travel as placeholders alongside the glossary's.
        std::unique_ptr<Engines::Engine> engine = makeEngine(u"ibm"_s, server);
        // A term without "=" has no target; the expected result keeps "Mirelund" as written.
        const auto glossary = std::make_shared<const Glossary::TermMatcher>(
            glossaryTerms({u"invoice=Rechnung"_s, u"Mirelund"_s}));
        Run result;
        // The row model and the run are given the same matcher.
        result.rows.setGlossary(glossary);
        run(engine.get(), {marked(u"Send the {f1}new invoice now{/f1} to Mirelund {o2} today."_s)},
            result, glossary);
        QCOMPARE(int(result.outcome.kind), int(RunOutcome::Kind::Completed));
        // The glossary's placeholders first, then the codes' with a prefix of their own.
        QCOMPARE(sentRequests(u"ibm"_s, server).first().texts,
                 QStringList{u"Send the new ZXQ0 now to ZXQ1 QZX0 today."_s});
        QCOMPARE(notation(result.rows.translation(0)),
                 u"de:Send the new Rechnung now to Mirelund {o2} today."_s);
        // Both terms are present in the result, so the row's Glossary check raises no flag.
        QVERIFY(!result.rows.rowFlags(0).testFlag(Quality::Check::Glossary));
    }
};

QTEST_GUILESS_MAIN(TestInlineRun)
#include "tst_inlinerun.moc"
