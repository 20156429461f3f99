// LibreTranslate against a strict stand-in written from its API documentation: the request,
// answers in kind, its limits and errors, a server that is no LibreTranslate, and the
// languages asked from GET /languages and kept per server.
#include "batch/rowmodel.h"
#include "engineprobe.h"
#include "engines/rundriver.h"
#include "engines/web/libretranslateengine.h"
#include "engines/web/libretranslatelanguagefetch.h"
#include "engines/web/libretranslatelanguages.h"
#include "fakehttpserver.h"
#include "fakeservices.h"
#include "runrecorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Engines::LibreTranslateEngine;
using Engines::LibreTranslateLanguages;
using Engines::LineResult;
using Engines::Readiness;
using Answer = FakeHttpServer::Answer;

using LibreOptions = FakeServices::LibreTranslateOptions;

// Tests the LibreTranslate engine against an in-process fake HTTP server. Each engine test points
// settings at the fake's address and drives the engine through EngineProbe, a RunDriver, or
// beginRun/translate/endRun directly. It then compares the per-line LineResult kinds, translations
// and messages with the requests the fake recorded. Scripted handlers replay fixed answers in
// order, while FakeServices::libreTranslate emulates a server with configurable limits and keys.
// The language tests run LibreTranslateLanguageFetch and LibreTranslateLanguages and check how a
// GET /languages answer is parsed, bounded and cached per server URL in a file.
Q_DECLARE_METATYPE(LineResult::Kind)
Q_DECLARE_METATYPE(Readiness::State)
Q_DECLARE_METATYPE(LibreOptions)

namespace {

// Builds settings for the fake, translating en to de. The retry policy allows three tries with
// waits of a few milliseconds and no jitter, so retried answers finish quickly and with the same
// timing on every run. The key is passed as given, untrimmed, so the request test can check that
// the engine trims it.
Engines::LibreTranslateSettings settingsFor(const FakeHttpServer &server, const QString &key = {}) {
    Engines::LibreTranslateSettings s;
    // A slash is appended to the server text, yet request() expects the target "/translate" with a
    // single slash, so the engine must join its paths onto a URL that already ends in one.
    s.serverUrl = server.urlText() + u'/';
    s.key = key;
    s.fromCode = u"en"_s;
    s.toCode = u"de"_s;
    s.timeoutMs = 2000;
    s.retry.maxTries = 3;
    s.retry.firstBackoffMs = 5;
    s.retry.rateLimitBackoffMs = 5;
    s.retry.maxWaitMs = 20;
    s.retry.jitter = 0;
    s.retry.stopPollMs = 5;
    return s;
}

// A server that gives `script` to the requests for translations, in order, and answers the
// question about its limits as a server without any does.
FakeHttpServer::Handler scripted(const QList<Answer> &script) {
    // The queue lives behind a shared_ptr because the lambda is not mutable: a QList captured by
    // value would be const, so takeFirst could not shorten it. Every copy of the returned handler
    // also consumes the same script.
    auto left = std::make_shared<QList<Answer>>(script);
    return [left](const FakeHttpServer::Request &r) {
        // The limits question is answered apart from the script, with no character limit and no
        // key required. Scripted answers therefore line up one-to-one with translate requests, and
        // the counts in answers_data hold.
        if (r.method == "GET" && r.path == u"/frontend/settings")
            return Answer::json(200, R"({"charLimit":-1,"keyRequired":false})");
        // Once the script is used up, each further request gets status 200 with an empty JSON
        // object.
        return left->isEmpty() ? Answer::json(200, "{}") : left->takeFirst();
    };
}

// The requests for translations the server got.
QList<FakeHttpServer::Request> translateRequests(const FakeHttpServer &server) {
    QList<FakeHttpServer::Request> requests;
    // Only /translate requests are counted, which leaves out the GET /frontend/settings question,
    // so the expected counts cover translations alone.
    for (const FakeHttpServer::Request &r : server.requests()) {
        if (r.path == u"/translate")
            requests.append(r);
    }
    return requests;
}

// Collects lineFinished results keyed by line index. A repeated index overwrites the earlier
// result, so byLine.size() counts distinct lines that got a result. The engine is the connection's
// context object, so the connection goes away with the engine.
struct Results {
    QMap<int, LineResult> byLine;
    explicit Results(Engines::Engine &engine) {
        QObject::connect(&engine, &Engines::Engine::lineFinished, &engine,
                         [this](int index, const LineResult &r) { byLine.insert(index, r); });
    }
};

} // namespace

// Each slot builds its own fake server, network manager and engine, so no state carries from one
// test to the next except the temporary cache files a test creates itself.
class TestLibreTranslateEngine : public QObject {
    Q_OBJECT
private slots:
    void request_data();
    void request();
    void answers_data();
    void answers();
    void rowsWithoutAnswerFailAlone();
    void serverLimits_data();
    void serverLimits();
    void oneLongLineInARun();
    void limitIsKeptWithTheLanguages();
    void keyRules_data();
    void keyRules();
    void rateLimitPerWindow();
    void readiness_data();
    void readiness();
    void languagesFromTheServer();
    void languagesThatCannotBeHad_data();
    void languagesThatCannotBeHad();
    void largeListOfLanguages();
    void languagesAreKeptPerServer();
};

void TestLibreTranslateEngine::request_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonObject>("body");
    // The first text holds quotes and a tab and the second is not Latin script, so comparing the
    // whole parsed body checks JSON escaping and UTF-8. Comparing the body as one QJsonObject
    // ignores key order but rejects any extra or missing field.
    const QJsonObject plain{{u"q"_s, QJsonArray{u"a \"b\"\tc"_s, u"日本"_s}},
                            {u"source"_s, u"en"_s},
                            {u"target"_s, u"de"_s},
                            {u"format"_s, u"text"_s}};
    QTest::newRow("without a key") << QString() << plain;
    QJsonObject withKey = plain;
    withKey.insert(u"api_key"_s, u"lt-key-123"_s);
    // The key has a leading space and a trailing newline, yet the expected api_key is trimmed; the
    // fake on the line below is also set up with the trimmed key.
    QTest::newRow("with a key, trimmed") << u" lt-key-123\n"_s << withKey;
}

void TestLibreTranslateEngine::request() {
    QFETCH(QString, key);
    QFETCH(QJsonObject, body);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler(FakeServices::libreTranslate({key.trimmed()}));
    Engines::LibreTranslateSettings s = settingsFor(server, key);
    // With the second value at 10, both lines fit in one request, which the count of two requests
    // below depends on.
    s.throughput = {1, 10};
    QNetworkAccessManager network;
    LibreTranslateEngine engine(&network, s);
    EngineProbe probe(engine);
    const QList<LineResult> results = probe.translate({u"a \"b\"\tc"_s, u"日本"_s});
    QCOMPARE(results.size(), 2);
    // The fake translates a text as the target code, a colon, then the text unchanged, so the
    // quote, tab and Japanese must arrive intact.
    QCOMPARE(results.at(0).translation, u"de:a \"b\"\tc"_s);
    QCOMPARE(results.at(1).translation, u"de:日本"_s);
    // The server's limits first, once.
    QCOMPARE(server.requestCount(), 2);
    QCOMPARE(server.requests().at(0).target, QByteArray("/frontend/settings"));
    const FakeHttpServer::Request &sent = server.lastRequest();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.target, QByteArray("/translate"));
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    // The key travels only in the JSON body as api_key, never as an Authorization header.
    QVERIFY(!sent.hasHeader("Authorization"));
    QCOMPARE(QJsonDocument::fromJson(sent.body).object(), body);
}

void TestLibreTranslateEngine::answers_data() {
    QTest::addColumn<QList<Answer>>("script");
    QTest::addColumn<LineResult::Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("requests");

    // The translation carries an embedded newline, and the expected result "Hallo Welt" shows the
    // engine turns the line break into a space.
    const Answer ok = Answer::json(200, R"({"translatedText":["Hallo\nWelt"]})");
    QTest::newRow("a list for a list")
        << QList<Answer>{ok} << LineResult::Kind::Translated << u"Hallo Welt"_s << 1;
    // A bare string is accepted in place of a list when only one line was sent.
    QTest::newRow("a text for one line")
        << QList<Answer>{Answer::json(200, R"({"translatedText":"Hallo"})")}
        << LineResult::Kind::Translated << u"Hallo"_s << 1;
    // A 403 becomes an ExchangeError, which ends the exchange rather than a single line, and the
    // message quotes the server's own error text.
    QTest::newRow("wrong key") << QList<Answer>{Answer::json(403, R"({"error":"Invalid API key"})")}
                               << LineResult::Kind::ExchangeError << u"Invalid API key"_s << 1;
    // A 400 saying the language is not supported maps to NoTranslation rather than an exchange
    // failure.
    QTest::newRow("language not offered")
        << QList<Answer>{Answer::json(400, R"({"error":"xx is not supported"})")}
        << LineResult::Kind::NoTranslation << u"xx is not supported"_s << 1;
    // A 429 is retried after the short rateLimitBackoffMs from settingsFor, so two translate
    // requests are made and the line still gets translated.
    QTest::newRow("slow down is retried")
        << QList<Answer>{Answer::json(429, R"({"error":"Slowdown: 10 per 1 minute"})"), ok}
        << LineResult::Kind::Translated << u"Hallo Welt"_s << 2;
    QTest::newRow("500 goes again")
        << QList<Answer>{Answer::json(500, R"({"error":"Cannot translate text"})"), ok}
        << LineResult::Kind::Translated << u"Hallo Welt"_s << 2;
    // Three 500s use up retry.maxTries = 3 from settingsFor, so the result is a TransportError.
    // Its message puts the status sentence and the server's text on either side of two carriage
    // returns.
    QTest::newRow("500 three times ends the run")
        << QList<Answer>{Answer::json(500, R"({"error":"Cannot translate text"})"),
                         Answer::json(500, R"({"error":"Cannot translate text"})"),
                         Answer::json(500, R"({"error":"Cannot translate text"})")}
        << LineResult::Kind::TransportError
        << u"LibreTranslate answered with the status 500.\r\rCannot translate text"_s << 3;
    // A 400 naming the text limit fails only this line (LineFailed), in the server's words, and is
    // not retried: the request count stays at 1.
    QTest::newRow("a line over the limit fails alone")
        << QList<Answer>{Answer::json(
               400, R"json({"error":"Invalid request: request (11) exceeds text limit (5)"})json")}
        << LineResult::Kind::LineFailed
        << u"LibreTranslate refused this line (status 400): Invalid request: request (11) "
           "exceeds text limit (5)"_s
        << 1;
    // An HTML 404 from some other web server is reported as a server that does not speak
    // LibreTranslate, with the status attached.
    QTest::newRow("another server's 404 page")
        << QList<Answer>{Answer::text(404, "<html><h1>Not Found</h1></html>", "text/html")}
        << LineResult::Kind::ExchangeError
        << u"does not answer as LibreTranslate does (status 404)"_s << 1;
    // A 200 HTML page is still an ExchangeError, and the message carries the page's text so the
    // user can see what answered.
    QTest::newRow("a web page with 200")
        << QList<Answer>{Answer::text(200, "<html>Router login</html>", "text/html")}
        << LineResult::Kind::ExchangeError << u"Router login"_s << 1;
    // Valid JSON that lacks translatedText is refused the same way as a foreign server.
    QTest::newRow("no translatedText")
        << QList<Answer>{Answer::json(200, R"({"detectedLanguage":{"language":"en"}})")}
        << LineResult::Kind::ExchangeError << u"does not answer as LibreTranslate does"_s << 1;
}

void TestLibreTranslateEngine::answers() {
    QFETCH(QList<Answer>, script);
    QFETCH(LineResult::Kind, kind);
    QFETCH(QString, text);
    QFETCH(int, requests);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler(scripted(script));
    QNetworkAccessManager network;
    // A distinct key is set so that the last check can prove no error message echoes it.
    LibreTranslateEngine engine(&network, settingsFor(server, u"secret-lt-key"_s));
    EngineProbe probe(engine);
    const LineResult r = probe.translateOne(u"Hello world"_s);
    QCOMPARE(r.kind, kind);
    QCOMPARE(translateRequests(server).size(), requests);
    if (kind == LineResult::Kind::Translated) {
        QCOMPARE(r.translation, text);
        return;
    }
    // Every result other than Translated carries no translation text.
    QVERIFY(r.translation.isEmpty());
    QVERIFY2(r.message.contains(text), qPrintable(r.message));
    QVERIFY(!r.message.contains(u"secret-lt-key"_s));
}

void TestLibreTranslateEngine::rowsWithoutAnswerFailAlone() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler(scripted({Answer::json(200, R"({"translatedText":["eins",null]})")}));
    Engines::LibreTranslateSettings s = settingsFor(server);
    s.throughput = {1, 10};
    QNetworkAccessManager network;
    LibreTranslateEngine engine(&network, s);
    Results results(engine);
    EngineProbe probe(engine);
    probe.translate({u"one"_s, u"two"_s, u"three"_s});
    QCOMPARE(results.byLine.size(), 3);
    QCOMPARE(results.byLine.value(0).translation, u"eins"_s);
    for (int i : {1, 2}) {
        QCOMPARE(results.byLine.value(i).kind, LineResult::Kind::LineFailed);
        QVERIFY(results.byLine.value(i).translation.isEmpty());
    }
}

// A server with lower limits than ours: what it told (GET /frontend/settings) or named in a
// refusal is kept to. A line over its limit for one text fails alone, and only that line; the
// rest of a refused batch goes again within the limit.
void TestLibreTranslateEngine::serverLimits_data() {
    QTest::addColumn<LibreOptions>("server");
    QTest::addColumn<QStringList>("lines");
    // Each entry is the length of the q array in one translate request, in the order the server
    // got them.
    QTest::addColumn<QList<int>>("texts"); // per request for translations, in order
    QTest::addColumn<QList<int>>("failed");

    const QString longLine(2000, u'x');
    const QStringList withLong{u"first"_s, u"second"_s, longLine, u"fourth"_s, u"fifth"_s};
    LibreOptions told;
    told.charLimit = 1000;
    // The fake states a 1000-character limit up front, so the 2000-character line at index 2 is
    // never sent. The lines before it and the lines after it then go as two requests of two.
    QTest::newRow("its limit told: the long line is not sent")
        << told << withLong << QList<int>{2, 2} << QList<int>{2};
    LibreOptions untold = told;
    untold.frontendSettings = false;
    // Without the settings answer, all five lines go out at first. The refusal names the limit, so
    // the long line fails alone and the other four are resent in one request.
    QTest::newRow("its limit named in a refusal: the rest goes again")
        << untold << withLong << QList<int>{5, 4} << QList<int>{2};
    // The fake takes at most 2 texts per request. The four short lines are refused together, then
    // resent as two requests of two, and none fails.
    LibreOptions batches;
    batches.batchLimit = 2;
    QTest::newRow("its limit of texts in a request")
        << batches << withLong.mid(0, 2) + withLong.mid(3) << QList<int>{4, 2, 2} << QList<int>{};
    // With texts summed against a limit of 12: "first"+"second"+"third"+"thirteen char"+"six" is
    // refused first. "thirteen char" (13) fails alone. "first"+"second" is 11 and fits, but adding
    // "third" would make 16, so "third"+"six" (8) goes as a third request, giving {5, 2, 2}.
    LibreOptions older;
    older.charLimit = 12;
    older.sumCharacters = true;
    older.frontendSettings = false;
    QTest::newRow("an older server counts a request's texts together")
        << older << QStringList{u"first"_s, u"second"_s, u"third"_s, u"thirteen char"_s, u"six"_s}
        << QList<int>{5, 2, 2} << QList<int>{3};
    LibreOptions codePoints;
    codePoints.charLimit = 4;
    // The limit is 4 code points. Four emoji fit, although they take 8 UTF-16 units, while "ab😀de"
    // is 5 code points and is held back; only one request with one text goes out.
    QTest::newRow("characters are code points")
        << codePoints << QStringList{u"😀😀😀😀"_s, u"ab😀de"_s} << QList<int>{1} << QList<int>{1};
}

void TestLibreTranslateEngine::serverLimits() {
    QFETCH(LibreOptions, server);
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, texts);
    QFETCH(QList<int>, failed);
    FakeHttpServer fake;
    QVERIFY(fake.listen());
    fake.setHandler(FakeServices::libreTranslate(server));
    Engines::LibreTranslateSettings s = settingsFor(fake);
    // With the second value at 25, all five lines could go in one request if the server set no
    // limits.
    s.throughput = {1, 25};
    QNetworkAccessManager network;
    LibreTranslateEngine engine(&network, s);
    Results results(engine);
    // beginRun returns an empty string when the run can start.
    QVERIFY(engine.beginRun().isEmpty());
    engine.translate(lines);
    // Lines that fail alone do not end the exchange: every line gets its result.
    QTRY_COMPARE_WITH_TIMEOUT(results.byLine.size(), lines.size(), 10000);
    engine.endRun();
    QList<int> gotFailed;
    for (int i = 0; i < lines.size(); ++i) {
        const LineResult &r = results.byLine.value(i);
        if (r.kind == LineResult::Kind::LineFailed) {
            gotFailed.append(i);
            // A failed line carries either the server's refusal ("exceeds text limit") or the
            // engine's own note for a line it never sent.
            QVERIFY2(r.message.contains(u"exceeds text limit"_s) ||
                         r.message.startsWith(u"This line was not sent"_s),
                     qPrintable(r.message));
            continue;
        }
        // Every line that did not fail must hold exactly the fake's translation of that line.
        QCOMPARE(r.translation, FakeServices::translated(lines.at(i), u"de"_s));
    }
    QCOMPARE(gotFailed, failed);
    QList<int> gotTexts;
    // Counts the texts in each translate request by parsing the q array of its body.
    for (const FakeHttpServer::Request &r : translateRequests(fake))
        gotTexts.append(int(QJsonDocument::fromJson(r.body).object().value(u"q").toArray().size()));
    QCOMPARE(gotTexts, texts);
}

// The one long line of 29: the server's limit keeps it from going out, and every other row
// is translated.
void TestLibreTranslateEngine::oneLongLineInARun() {
    FakeHttpServer fake;
    QVERIFY(fake.listen());
    LibreOptions options;
    options.charLimit = 5000;
    fake.setHandler(FakeServices::libreTranslate(options));
    QNetworkAccessManager network;
    Engines::LibreTranslateSettings s = settingsFor(fake);
    s.throughput = {2, LibreTranslateEngine::MaxTexts};
    LibreTranslateEngine engine(&network, s);
    Batch::RowModel rows;
    Engines::RunDriver driver;
    RunRecorder rec(driver);
    Engines::RunOptions run;
    run.rows = &rows;
    for (int i = 0; i < 29; ++i)
        run.lines.append(i == 10 ? QString(6000, u'y') : u"Line %1."_s.arg(i));
    run.fromEntry = u"English [en]"_s;
    run.toEntry = u"German [de]"_s;
    QVERIFY(driver.start(&engine, run));
    QVERIFY(rec.wait());
    QCOMPARE(rec.outcome.kind, Engines::RunOutcome::Kind::Completed);
    // 28 of the 29 rows are translated, and the run still ends as Completed despite the one failed
    // row.
    QCOMPARE(rec.outcome.rowsTranslated, 28);
    QCOMPARE(rec.failed, QList<int>{10});
    // The row's error states both numbers, the limit and this line's length, so the user can see
    // by how much the line is over.
    QVERIFY2(rows.rowError(10).contains(u"at most 5000 characters in a text; this line has 6000"_s),
             qPrintable(rows.rowError(10)));
    for (int row = 0; row < 29; ++row) {
        if (row != 10)
            QCOMPARE(rows.translation(row), FakeServices::translated(run.lines.at(row), u"de"_s));
    }
}

// The limit a server told is kept beside its languages: a later run whose question goes
// unanswered still keeps the long line back.
void TestLibreTranslateEngine::limitIsKeptWithTheLanguages() {
    QTemporaryDir dir;
    const QString cache = dir.filePath(u"languages.json"_s);
    FakeHttpServer fake;
    QVERIFY(fake.listen());
    LibreOptions options;
    options.charLimit = 1000;
    fake.setHandler(FakeServices::libreTranslate(options));
    Engines::LibreTranslateSettings s = settingsFor(fake);
    s.cacheFile = cache;
    s.throughput = {1, 25};
    QNetworkAccessManager network;
    {
        LibreTranslateEngine engine(&network, s);
        EngineProbe probe(engine);
        QVERIFY(probe.translateOne(u"Hello"_s).isTranslated());
    }
    // The limit is read back using the URL without the trailing slash that the settings carry, so
    // cached entries match either form.
    QCOMPARE(Engines::LibreTranslateLanguages::cachedCharLimit(fake.urlText(), cache), 1000);
    // New languages of the server keep its limit.
    const auto languages =
        LibreTranslateLanguages::fromAnswer(FakeServices::libreTranslateLanguages());
    // Storing a freshly parsed language list for the same server must not drop the limit that was
    // cached earlier.
    QVERIFY(languages && languages->store(fake.urlText(), nullptr, cache));
    QCOMPARE(Engines::LibreTranslateLanguages::cachedCharLimit(fake.urlText(), cache), 1000);

    // The fake stops answering the limits question, so the limit can only come from the cache
    // file.
    options.frontendSettings = false;
    fake.setHandler(FakeServices::libreTranslate(options));
    fake.clearRequests();
    LibreTranslateEngine engine(&network, s);
    Results results(engine);
    QVERIFY(engine.beginRun().isEmpty());
    engine.translate({u"short"_s, QString(2000, u'x'), u"also short"_s});
    QTRY_COMPARE(results.byLine.size(), 3);
    engine.endRun();
    QCOMPARE(results.byLine.value(1).kind, LineResult::Kind::LineFailed);
    QVERIFY(results.byLine.value(1).message.startsWith(u"This line was not sent"_s));
    // No request body reaches 1000 bytes, so the 2000-character line was never in any request.
    for (const FakeHttpServer::Request &r : translateRequests(fake))
        QVERIFY(r.body.size() < 1000); // the long line never went out
}

// A server without keys ignores one; with keys, an unknown one is refused, and a missing one
// where they are required; the message says which, in the server's words.
void TestLibreTranslateEngine::keyRules_data() {
    QTest::addColumn<LibreOptions>("server");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("error"); // empty: translated
    QTest::addColumn<int>("translateRequests");
    LibreOptions open;
    // A server with no keys takes a request that carries one and translates.
    QTest::newRow("no keys: a key is ignored") << open << u"some-key"_s << QString() << 1;
    LibreOptions keys;
    keys.key = u"right-key"_s;
    QTest::newRow("the right key") << keys << u"right-key"_s << QString() << 1;
    QTest::newRow("keys not required, none given") << keys << QString() << QString() << 1;
    QTest::newRow("an unknown key")
        << keys << u"wrong-key"_s << u"(status 403): Invalid API key\r\rCheck the API key"_s << 1;
    LibreOptions required = keys;
    required.requireKey = true;
    // The settings answer says a key is required, so the engine refuses before sending any
    // translate request (count 0).
    QTest::newRow("required and none: told before any request")
        << required << QString() << u"takes requests with an API key only"_s << 0;
    required.frontendSettings = false;
    // Without the settings answer, the engine learns only from the server's 400 after one request
    // and quotes its message.
    QTest::newRow("required and none, an older server")
        << required << QString()
        << u"needs an API key (status 400): Please contact the server operator to get an API key"_s
        << 1;
}

void TestLibreTranslateEngine::keyRules() {
    QFETCH(LibreOptions, server);
    QFETCH(QString, key);
    QFETCH(QString, error);
    QFETCH(int, translateRequests);
    FakeHttpServer fake;
    QVERIFY(fake.listen());
    fake.setHandler(FakeServices::libreTranslate(server));
    QNetworkAccessManager network;
    LibreTranslateEngine engine(&network, settingsFor(fake, key));
    EngineProbe probe(engine);
    const LineResult r = probe.translateOne(u"Hello"_s);
    if (error.isEmpty()) {
        QCOMPARE(r.translation, u"de:Hello"_s);
    } else {
        QCOMPARE(r.kind, LineResult::Kind::ExchangeError);
        QVERIFY2(r.message.contains(error), qPrintable(r.message));
    }
    // The scope operator is needed because the local int translateRequests hides the helper
    // function of the same name.
    QCOMPARE(::translateRequests(fake).size(), translateRequests);
}

// "Slowdown: 20 per 1 minute" comes without Retry-After: the run backs off and goes on until
// the window has room again.
void TestLibreTranslateEngine::rateLimitPerWindow() {
    FakeHttpServer fake;
    QVERIFY(fake.listen());
    LibreOptions options;
    // The fake allows 4 translate requests per 400 ms window.
    options.rateLimit = 4;
    options.rateWindowMs = 400;
    fake.setHandler(FakeServices::libreTranslate(options));
    Engines::LibreTranslateSettings s = settingsFor(fake);
    // With two lines per request, the 12 lines need 6 requests, more than one window allows.
    s.throughput = {2, 2};
    s.retry.maxTries = 0;
    s.retry.budgetMs = 10000;
    // The backoff starts at 100 ms and the wait is capped at 400 ms, the length of the server's
    // window. The run has a 10 s budget for retries.
    s.retry.rateLimitBackoffMs = 100;
    s.retry.maxWaitMs = 400;
    QNetworkAccessManager network;
    LibreTranslateEngine engine(&network, s);
    Results results(engine);
    EngineProbe probe(engine);
    QStringList lines;
    for (int i = 0; i < 12; ++i)
        lines.append(u"line %1"_s.arg(i));
    // Waits up to 20 s, long enough for several windows to pass.
    probe.translate(lines, 20000);
    // Every line must end translated, with no line lost to the slowdowns.
    QCOMPARE(results.byLine.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(results.byLine.value(i).translation,
                 FakeServices::translated(lines.at(i), u"de"_s));
    // Six requests carry the lines; the others were slowed down and went again.
    QVERIFY2(translateRequests(fake).size() > 6, "no request was slowed down");
}

void TestLibreTranslateEngine::readiness_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("to");
    QTest::addColumn<Readiness::State>("state");
    // Plain http is accepted without a key, both to loopback and to another host.
    QTest::newRow("own server, no key")
        << u"http://127.0.0.1:5000"_s << QString() << u"de"_s << Readiness::State::Ready;
    QTest::newRow("plain http elsewhere without a key")
        << u"http://lt.lan:5000"_s << QString() << u"de"_s << Readiness::State::Ready;
    // A key over plain http to a host other than loopback is refused; over https the same key is
    // fine.
    QTest::newRow("a key over plain http elsewhere")
        << u"http://lt.lan:5000"_s << u"k3y-1234"_s << u"de"_s << Readiness::State::Refused;
    QTest::newRow("a key over https")
        << u"https://lt.example"_s << u"k3y-1234"_s << u"de"_s << Readiness::State::Ready;
    // A blank address, a scheme other than http(s), and an empty target code are each refused.
    QTest::newRow("no address") << u"  "_s << QString() << u"de"_s << Readiness::State::Refused;
    QTest::newRow("not a web address")
        << u"ftp://lt.example"_s << QString() << u"de"_s << Readiness::State::Refused;
    QTest::newRow("languages not known yet")
        << u"http://127.0.0.1:5000"_s << QString() << QString() << Readiness::State::Refused;
}

void TestLibreTranslateEngine::readiness() {
    QFETCH(QString, url);
    QFETCH(QString, key);
    QFETCH(QString, to);
    QFETCH(Readiness::State, state);
    Engines::LibreTranslateSettings s;
    s.serverUrl = url;
    s.key = key;
    s.fromCode = u"en"_s;
    s.toCode = to;
    QNetworkAccessManager network;
    // readiness() is checked on a temporary engine, before any request is made, with settings
    // built here rather than by settingsFor.
    const Readiness r = LibreTranslateEngine(&network, s).readiness();
    QCOMPARE(r.state, state);
    if (state != Readiness::State::Ready) {
        // Every refusal here, even the one about unknown languages, points the user at the URL
        // field and explains itself.
        QCOMPARE(r.focusField, u"EditLibreTranslateURL"_s);
        QVERIFY(!r.text.isEmpty());
    }
    // Readiness text must never reveal the key.
    QVERIFY(key.isEmpty() || !r.text.contains(key));
}

void TestLibreTranslateEngine::languagesFromTheServer() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler(FakeServices::libreTranslate());
    QTemporaryDir dir;
    QNetworkAccessManager network;
    Engines::LibreTranslateLanguageFetch fetch(&network);
    fetch.setCacheFile(dir.filePath(u"languages.json"_s));
    QSignalSpy done(&fetch, &Engines::LibreTranslateLanguageFetch::finished);
    // The fetch is started with a trailing slash; the cache is read below without one.
    fetch.start(server.urlText() + u"/"_s);
    QVERIFY(done.wait(5000));
    QCOMPARE(server.lastRequest().method, QByteArray("GET"));
    QCOMPARE(server.lastRequest().target, QByteArray("/languages"));
    // The finished signal's first argument is an optional language list, filled when the fetch
    // succeeded.
    const auto languages = done.at(0).at(0).value<std::optional<LibreTranslateLanguages>>();
    QVERIFY(languages);
    QCOMPARE(languages->fromEntries(),
             (QStringList{u"English [en]"_s, u"German [de]"_s, u"French [fr]"_s, u"Spanish [es]"_s,
                          u"Japanese [ja]"_s}));
    // Japanese offers only English as a target, so its target list is filtered to what the server
    // lists for it.
    QCOMPARE(languages->toEntriesFor(u"Japanese [ja]"_s), QStringList{u"English [en]"_s});
    QCOMPARE(languages->toEntries().at(languages->defaultToIndex()), u"Japanese [ja]"_s);
    QVERIFY(languages->offers(u"en"_s, u"ja"_s));
    // Pairs the server does not list are not offered, even when both languages exist in the list.
    QVERIFY(!languages->offers(u"ja"_s, u"de"_s));
    // Kept for the server as it is set, with or without its trailing slash.
    const auto kept =
        LibreTranslateLanguages::cached(server.urlText(), dir.filePath(u"languages.json"_s));
    QVERIFY(kept);
    QCOMPARE(kept->fromEntries(), languages->fromEntries());
}

void TestLibreTranslateEngine::languagesThatCannotBeHad_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("reason");
    QTest::newRow("another server's page")
        << Answer::text(404, "<h1>Not Found</h1>", "text/html") << u"status 404"_s;
    QTest::newRow("a web page with 200")
        << Answer::text(200, "<html>Hello</html>", "text/html") << u"not a list of languages"_s;
    // An empty array parses as a list, but it is still refused because the server offers nothing.
    QTest::newRow("an empty list") << Answer::json(200, "[]") << u"offers no languages"_s;
    QTest::newRow("no answer") << Answer::closeAtOnce() << u"did not give its languages"_s;
    // 600 languages with 600 targets each, every target another code: 3.8 MB of codes.
    QByteArray many = "[";
    // Target codes are l*600+t, so all 360,000 are distinct: 600 languages each with 600 targets.
    for (int l = 0; l < 600; ++l) {
        many += QByteArray(l ? ",{" : "{") + R"("code":"l)" + QByteArray::number(l) +
                R"(","targets":[)";
        for (int t = 0; t < 600; ++t)
            many += (t ? ",\"" : "\"") + QByteArray::number(l * 600 + t) + '"';
        many += "]}";
    }
    // The 360,000 target codes are refused against the 1000 a list may hold. The next row sends 5
    // << 20 = 5,242,880 bytes, above the 4 MB (4,194,304) read limit.
    QTest::newRow("more targets than any server has")
        << Answer::json(200, many + "]") << u"languages, more than the 1000 a list may hold"_s;
    // Cut off where it passes 4 MB, and said so rather than called no list.
    QTest::newRow("larger than any list") << Answer::json(200, "[" + QByteArray(5 << 20, ' ') + "]")
                                          << u"larger than 4 MB, more than any server's list"_s;
}

void TestLibreTranslateEngine::languagesThatCannotBeHad() {
    QFETCH(Answer, answer);
    QFETCH(QString, reason);
    FakeHttpServer server;
    QVERIFY(server.listen());
    // Every request to the fake gets this answer, whatever its path.
    server.setDefaultAnswer(answer);
    QTemporaryDir dir;
    QNetworkAccessManager network;
    Engines::LibreTranslateLanguageFetch fetch(&network);
    fetch.setCacheFile(dir.filePath(u"languages.json"_s));
    QSignalSpy done(&fetch, &Engines::LibreTranslateLanguageFetch::finished);
    fetch.start(server.urlText());
    QVERIFY(done.wait(5000));
    // A failed fetch gives an empty optional and a message as the second argument.
    QVERIFY(!done.at(0).at(0).value<std::optional<LibreTranslateLanguages>>());
    const QString message = done.at(0).at(1).toString();
    QVERIFY2(message.contains(reason), qPrintable(message));
    // The message names the server that was asked.
    QVERIFY(message.contains(server.urlText()));
    // Nothing is cached from a failed fetch.
    QVERIFY(!QFile::exists(dir.filePath(u"languages.json"_s)));
}

void TestLibreTranslateEngine::largeListOfLanguages() {
    // Every one of 600 languages into every other: each target listed once, in order.
    QByteArray answer = "[";
    for (int l = 0; l < 600; ++l) {
        answer += QByteArray(l ? ",{" : "{") + R"("code":"l)" + QByteArray::number(l) +
                  R"(","name":"L)" + QByteArray::number(l) + R"(","targets":[)";
        for (int t = 0; t < 600; ++t)
            answer += (t ? ",\"l" : "\"l") + QByteArray::number(t) + '"';
        answer += "]}";
    }
    // A language listed twice counts once.
    answer += R"(,{"code":"l0","name":"Again","targets":["x"]}])";
    // The trailing duplicate of l0 is ignored: the count stays 600 and its target "x" is not
    // offered, so the first entry for a code wins.
    const auto languages = LibreTranslateLanguages::fromAnswer(answer);
    QVERIFY(languages);
    QCOMPARE(languages->fromEntries().size(), 600);
    QCOMPARE(languages->toEntries().size(), 600);
    QCOMPARE(languages->toEntries().at(599), u"L599 [l599]"_s);
    const QStringList targets = languages->toEntriesFor(u"L7 [l7]"_s);
    // 599 targets, because a language's own code is dropped from its targets.
    QCOMPARE(targets.size(), 599);
    QVERIFY(!targets.contains(u"L7 [l7]"_s));
    QVERIFY(!languages->offers(u"l0"_s, u"x"_s));
}

void TestLibreTranslateEngine::languagesAreKeptPerServer() {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"languages.json"_s);
    const auto one = LibreTranslateLanguages::fromAnswer(
        R"([{"code":"en","name":"English","targets":["de"]},)"
        R"({"code":"de","name":"German [DE]","targets":["en"]}])");
    const auto two =
        LibreTranslateLanguages::fromAnswer(R"([{"code":"fr","name":"French","targets":["es"]}])");
    QVERIFY(one && two);
    // Square brackets in a language name become parentheses, so "German [DE]" is shown as "German
    // (DE) [de]".
    QCOMPARE(one->fromEntries(), (QStringList{u"English [en]"_s, u"German (DE) [de]"_s}));
    // Stored with a trailing slash and read back without one; server b is stored the other way
    // round. Both work, so the URL key ignores a trailing slash.
    QVERIFY(one->store(u"http://a:5000/"_s, nullptr, file));
    QVERIFY(two->store(u"http://b:5000"_s, nullptr, file));
    QCOMPARE(LibreTranslateLanguages::cached(u"http://a:5000"_s, file)->fromEntries(),
             one->fromEntries());
    QCOMPARE(LibreTranslateLanguages::cached(u"http://b:5000/"_s, file)->fromEntries(),
             two->fromEntries());
    // A server that never stored its languages gets an empty optional.
    QVERIFY(!LibreTranslateLanguages::cached(u"http://c:5000"_s, file));
    // French translates into Spanish, which the server does not list as a source.
    QCOMPARE(two->toEntries(), QStringList{u"es [es]"_s});
}

QTEST_GUILESS_MAIN(TestLibreTranslateEngine)
#include "tst_libretranslateengine.moc"
