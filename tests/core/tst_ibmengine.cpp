/*
 * Tests IbmEngine, which translates a line by posting JSON to a translation service, against
 * FakeHttpServer. settingsFor points the engine at the local server with short retries.
 * EngineProbe translates single lines, while RunDriver with RunRecorder runs whole row models to
 * check status texts, counters and stopping. echoingService answers "<model>:<text>", so a
 * translated line records every model it passed through, and modelsSent reads the model ids from
 * the recorded requests in order. The tests cover choosing a direct model or a pivot through
 * English, request encoding and headers, answer parsing, the request size limit, key checks and
 * redaction, and readiness.
 */
#include "batch/rowmodel.h"
#include "batch/textlines.h"
#include "engineprobe.h"
#include "engines/rundriver.h"
#include "engines/web/ibmengine.h"
#include "fakehttpserver.h"

#include "runrecorder.h"
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>

using namespace Qt::StringLiterals;
using Engines::IbmEngine;
using Engines::LineResult;
using Engines::Readiness;
using Answer = FakeHttpServer::Answer;

Q_DECLARE_METATYPE(LineResult::Kind)
Q_DECLARE_METATYPE(Readiness::State)
Q_DECLARE_METATYPE(FakeHttpServer::Answer)

namespace {

// Besides building the expected Authorization header, the key is looked for in messages, readiness
// texts and errors, none of which may contain it.
const QString Key = u"ibm-secret-key-4567"_s;

// The service address carries a path so tests can see it kept in the request target. Retries start
// at 5 ms with three tries, so "sent 3 times" in the answer table costs only milliseconds.
Engines::IbmSettings settingsFor(const FakeHttpServer &server, const QString &from = u"en"_s,
                                 const QString &to = u"ja"_s) {
    Engines::IbmSettings s;
    s.key = Key;
    s.serviceUrl = server.urlText() + u"/instances/abc"_s;
    s.fromCode = from;
    s.toCode = to;
    s.timeoutMs = 2000;
    s.retry.maxTries = 3;
    s.retry.firstBackoffMs = 5;
    s.retry.maxWaitMs = 20;
    s.retry.jitter = 0;
    s.retry.stopPollMs = 5;
    return s;
}

// The service's own layout: pretty-printed, two-space indent.
QByteArray ibmAnswer(const QString &translation) {
    // word_count and character_count are extra fields the engine must skip; only the first
    // translation is read.
    const QJsonObject root{
        {u"translations"_s, QJsonArray{QJsonObject{{u"translation"_s, translation}}}},
        {u"word_count"_s, 2},
        {u"character_count"_s, 12}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Answers every request with "<model>:<text>" so tests see what went through which model.
FakeHttpServer::Handler echoingService() {
    // A body that is not the expected JSON yields empty model and text, so the answer is just ":"
    // rather than an error.
    return [](const FakeHttpServer::Request &r) {
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        const QString model = body.value(u"model_id").toString();
        const QString text = body.value(u"text").toArray().at(0).toString();
        return Answer::json(200, ibmAnswer(model + u':' + text));
    };
}

// Model ids in the order the requests arrived, so a pivot shows as the English step followed by
// the step from English.
QStringList modelsSent(const FakeHttpServer &server) {
    QStringList models;
    for (const auto &r : server.requests())
        models.append(QJsonDocument::fromJson(r.body).object().value(u"model_id").toString());
    return models;
}

} // namespace

class TestIbmEngine : public QObject {
    Q_OBJECT
private slots:
    void directOrThroughEnglish_data();
    void directOrThroughEnglish();
    void request_data();
    void request();
    void answers_data();
    void answers();
    void requestSizeLimit_data();
    void requestSizeLimit();
    void keys_data();
    void keys();
    void echoedKeyIsRedacted_data();
    void echoedKeyIsRedacted();
    void pivotReportsSecondStepAndCountsTwice();
    void stopBetweenThePivotRequests();
    void readiness_data();
    void readiness();
    void addressWithoutHostFailsAtSetUp();
};

// A pair with a model takes one request; otherwise the line goes to English and then from English,
// and the echo nests as "en-fr:ja-en:Hello.". Codes are compared with case: "fr-ca" matches no
// model, so it pivots, and its second step becomes "en-en". "en-en" is itself not a model, so even
// that pair takes two requests.
void TestIbmEngine::directOrThroughEnglish_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("models");
    QTest::addColumn<QString>("translation");
    QTest::newRow("en-ja has a model")
        << u"en"_s << u"ja"_s << QStringList{u"en-ja"_s} << u"en-ja:Hello."_s;
    QTest::newRow("ja-fr goes through English")
        << u"ja"_s << u"fr"_s << QStringList{u"ja-en"_s, u"en-fr"_s} << u"en-fr:ja-en:Hello."_s;
    QTest::newRow("fr-CA-en has a model")
        << u"fr-CA"_s << u"en"_s << QStringList{u"fr-CA-en"_s} << u"fr-CA-en:Hello."_s;
    QTest::newRow("letter case counts")
        << u"fr-ca"_s << u"en"_s << QStringList{u"fr-ca-en"_s, u"en-en"_s}
        << u"en-en:fr-ca-en:Hello."_s;
    QTest::newRow("en-en is no model")
        << u"en"_s << u"en"_s << QStringList{u"en-en"_s, u"en-en"_s} << u"en-en:en-en:Hello."_s;
}

void TestIbmEngine::directOrThroughEnglish() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, models);
    QFETCH(QString, translation);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler(echoingService());
    QNetworkAccessManager network;
    IbmEngine engine(&network, settingsFor(server, from, to));
    EngineProbe probe(engine);
    const LineResult r = probe.translateOne(u"Hello."_s);
    QCOMPARE(r.kind, LineResult::Kind::Translated);
    QCOMPARE(r.translation, translation);
    QCOMPARE(modelsSent(server), models);
}

void TestIbmEngine::request_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("quoted word") << u"say \"hi\""_s
                                 << QByteArray(R"({"model_id":"en-ja","text":["say \"hi\""]})");
    QTest::newRow("apostrophe unchanged")
        << u"it's"_s << QByteArray(R"({"model_id":"en-ja","text":["it's"]})");
    QTest::newRow("backslash and tab")
        << u"a\\b\tc"_s << QByteArray(R"({"model_id":"en-ja","text":["a\\b\tc"]})");
    QTest::newRow("non-Latin")
        << u"Ünïcödé 中文"_s << u"{\"model_id\":\"en-ja\",\"text\":[\"Ünïcödé 中文\"]}"_s.toUtf8();
}

void TestIbmEngine::request() {
    QFETCH(QString, line);
    QFETCH(QByteArray, body);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setDefaultAnswer(Answer::json(200, ibmAnswer(u"x"_s)));
    QNetworkAccessManager network;
    IbmEngine engine(&network, settingsFor(server));
    EngineProbe probe(engine);
    QVERIFY(probe.translateOne(line).isTranslated());
    const FakeHttpServer::Request &r = server.lastRequest();
    QCOMPARE(r.method, QByteArray("POST"));
    // The path from the service address is kept, with the translate endpoint and its version query
    // appended.
    QCOMPARE(r.target, QByteArray("/instances/abc/v3/translate?version=2018-05-01"));
    // Basic authentication with the user name "apikey" and the key as password, base64-encoded.
    QCOMPARE(r.header("Authorization"), "Basic " + QByteArray("apikey:" + Key.toUtf8()).toBase64());
    QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(r.body, body);
}

// The target "xx" takes two requests, as the request column shows. 404 and 401 give NoTranslation
// with the error field as responseBody. A non-JSON 200 is shown as it is. "eins\r\n zwei\n\ndrei"
// becomes "eins zwei  drei": the CRLF and the blank after it leave one space, and two LFs leave
// two spaces, so blanks are not merged. In a pivot, the English text's breaks go on unchanged and
// only the final text is joined. Three 500s end as TransportError whose message gives the status,
// the error field and the send count, with \r\r between paragraphs.
void TestIbmEngine::answers_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<QList<Answer>>("script");
    QTest::addColumn<LineResult::Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("requests");

    const auto ok = [](const QByteArray &body) { return Answer::json(200, body); };
    QTest::newRow("pretty-printed") << u"ja"_s << QList<Answer>{ok(ibmAnswer(u"a: \"b\" \\ c"_s))}
                                    << LineResult::Kind::Translated << u"a: \"b\" \\ c"_s << 1;
    QTest::newRow("all on one line")
        << u"ja"_s
        << QList<Answer>{ok(R"({"translations":[{"translation":"eins"}],"word_count":1})")}
        << LineResult::Kind::Translated << u"eins"_s << 1;
    QTest::newRow("model not found")
        << u"ja"_s << QList<Answer>{Answer::json(404, R"({"code":404,"error":"Model not found."})")}
        << LineResult::Kind::NoTranslation << u"Model not found."_s << 1;
    QTest::newRow("unauthorized") << u"ja"_s
                                  << QList<Answer>{Answer::json(
                                         401, R"({"code":401,"error":"Unauthorized"})")}
                                  << LineResult::Kind::NoTranslation << u"Unauthorized"_s << 1;
    QTest::newRow("pivot: second step without translation")
        << u"xx"_s
        << QList<Answer>{ok(ibmAnswer(u"english"_s)),
                         Answer::json(404, R"({"code":404,"error":"Model not found."})")}
        << LineResult::Kind::NoTranslation << u"Model not found."_s << 2;
    QTest::newRow("line breaks joined as one row")
        << u"ja"_s << QList<Answer>{ok(ibmAnswer(u"eins\r\n zwei\n\ndrei"_s))}
        << LineResult::Kind::Translated << u"eins zwei  drei"_s << 1;
    QTest::newRow("pivot: line breaks of the English text go on as they are")
        << u"xx"_s << QList<Answer>{ok(ibmAnswer(u"one\ntwo"_s)), ok(ibmAnswer(u"un\ndeux"_s))}
        << LineResult::Kind::Translated << u"un deux"_s << 2;
    QTest::newRow("garbage") << u"ja"_s << QList<Answer>{Answer::text(200, "not json")}
                             << LineResult::Kind::NoTranslation << u"not json"_s << 1;
    QTest::newRow("500 goes again")
        << u"ja"_s
        << QList<Answer>{Answer::json(500, R"({"code":500,"error":"Internal"})"),
                         ok(ibmAnswer(u"eins"_s))}
        << LineResult::Kind::Translated << u"eins"_s << 2;
    QTest::newRow("500 every time")
        << u"ja"_s
        << QList<Answer>{Answer::json(500, R"({"code":500,"error":"Internal"})"),
                         Answer::json(500, R"({"code":500,"error":"Internal"})"),
                         Answer::json(500, R"({"code":500,"error":"Internal"})")}
        << LineResult::Kind::TransportError
        << u"IBM Cloud Language Translator answered with the status 500.\r\rInternal\r\rIt was "
           "sent 3 times"_s
        << 3;
}

// Which field holds the expected text depends on the kind: the translation, the response body, or
// the start of the message.
void TestIbmEngine::answers() {
    QFETCH(QString, to);
    QFETCH(QList<Answer>, script);
    QFETCH(LineResult::Kind, kind);
    QFETCH(QString, text);
    QFETCH(int, requests);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(script);
    QNetworkAccessManager network;
    IbmEngine engine(&network, settingsFor(server, u"en"_s, to));
    EngineProbe probe(engine);
    const LineResult r = probe.translateOne(u"Hello."_s);
    QCOMPARE(r.kind, kind);
    if (kind == LineResult::Kind::Translated)
        QCOMPARE(r.translation, text);
    else if (kind == LineResult::Kind::NoTranslation)
        QCOMPARE(r.responseBody, text);
    else
        QVERIFY2(r.message.startsWith(text), qPrintable(r.message));
    // A line without a translation must leave the translation empty rather than keep a partial
    // one.
    if (kind != LineResult::Kind::Translated)
        QVERIFY(r.translation.isEmpty());
    QVERIFY(!r.message.contains(Key));
    QCOMPARE(server.requestCount(), requests);
}

// The service takes request bodies of at most 50 KB and refuses larger ones.
void TestIbmEngine::requestSizeLimit_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("englishText"); // what the service gives for the first step
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("error"); // empty: translated

    // {"model_id":"en-ja","text":["<line>"]} holds 32 bytes besides the line.
    const QString longest(25584, u'é'); // 51,168 bytes in UTF-8: the body is 51,200
    QTest::newRow("a body of 50 KB goes out") << u"ja"_s << longest << QString() << 1 << QString();
    QTest::newRow("one byte more does not, counted in bytes")
        << u"ja"_s << longest + u'é' << QString() << 0
        << u"This line was not sent: IBM Cloud Language Translator takes requests of at most "
           "51200 bytes (50 KB); this line makes one of 51202 bytes.\r\r"_s +
               QString(200, u'é') + u"... (25585 characters)"_s;
    QTest::newRow("the English text of a pivot is too large")
        << u"xx"_s << u"short"_s << QString(60000, u'e') << 1
        << u"This line was not sent: IBM Cloud Language Translator takes requests of at most "
           "51200 bytes (50 KB); the English text of this line makes one of 60032 bytes.\r\r"
           "short"_s;
}

void TestIbmEngine::requestSizeLimit() {
    QFETCH(QString, to);
    QFETCH(QString, line);
    QFETCH(QString, englishText);
    QFETCH(int, requests);
    QFETCH(QString, error);
    FakeHttpServer server;
    QVERIFY(server.listen());
    // The handler refuses bodies above 50 KB with 413 as the service does, so a body one byte too
    // large would come back untranslated rather than passing silently.
    server.setHandler([englishText](const FakeHttpServer::Request &r) {
        if (r.body.size() > 50 * 1024)
            return Answer::json(413, R"({"code":413,"error":"Request Entity Too Large"})");
        return Answer::json(200, ibmAnswer(englishText.isEmpty() ? u"ok"_s : englishText));
    });
    QNetworkAccessManager network;
    IbmEngine engine(&network, settingsFor(server, u"en"_s, to));
    EngineProbe probe(engine);
    const LineResult r = probe.translateOne(line);
    QCOMPARE(server.requestCount(), requests);
    if (error.isEmpty()) {
        QCOMPARE(r.kind, LineResult::Kind::Translated);
        // The translated row must have reached the server at exactly 51200 bytes, proving the
        // limit is inclusive.
        QCOMPARE(server.lastRequest().body.size(), 50 * 1024);
        return;
    }
    QCOMPARE(r.kind, LineResult::Kind::LineFailed);
    QCOMPARE(r.message, error);
    QVERIFY(r.translation.isEmpty());
    QCOMPARE(probe.extraCharacters, 0); // the second step was never sent
}

// Blanks and a trailing CRLF around the key are trimmed and the plain key is sent. A line break or
// escape character inside makes the key refused, so such a key never reaches a header.
void TestIbmEngine::keys_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ready");
    QTest::newRow("blanks around are dropped") << u"  "_s + Key + u"\r\n"_s << true;
    QTest::newRow("line break inside") << Key + u"\nX-Injected: yes"_s << false;
    QTest::newRow("escape character inside") << Key + u"\u001b"_s + Key << false;
}

// Readiness is read before translating. A refused key still yields a TransportError from
// translateOne, with no request made. Its readiness points at the same field as a blank key and
// does not quote the key.
void TestIbmEngine::keys() {
    QFETCH(QString, key);
    QFETCH(bool, ready);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setDefaultAnswer(Answer::json(200, ibmAnswer(u"x"_s)));
    Engines::IbmSettings s = settingsFor(server);
    s.key = key;
    QNetworkAccessManager network;
    IbmEngine engine(&network, s);
    const Readiness readiness = engine.readiness();
    EngineProbe probe(engine);
    const LineResult r = probe.translateOne(u"Hello."_s);
    if (ready) {
        QVERIFY(readiness.isReady());
        QVERIFY(r.isTranslated());
        QCOMPARE(server.lastRequest().header("Authorization"),
                 "Basic " + QByteArray("apikey:" + Key.toUtf8()).toBase64());
        return;
    }
    QCOMPARE(readiness.state, Readiness::State::Refused);
    QCOMPARE(readiness.focusField, u"Edit2"_s);
    QVERIFY(!readiness.text.contains(Key));
    QCOMPARE(r.kind, LineResult::Kind::TransportError);
    QCOMPARE(server.requestCount(), 0);
}

// Each row echoes the key in another form: unchanged, base64 of "apikey:" plus the key with
// padding, the URL-safe alphabet without padding, percent-encoding in upper- or lower-case hex,
// and a JSON-escaped slash. Every form must come out as "***", while the text around it, such as
// "apikey=", stays.
void TestIbmEngine::echoedKeyIsRedacted_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("shown");
    // Characters that change under base64, percent-encoding and JSON escaping.
    const QByteArray basic = "YXUvf4N4YocjaA4DQUofUIA5Go7/"; // apikey:ibm/Key+4567=?
    QTest::newRow("as it is") << Answer::json(
                                     401, R"({"code":401,"error":"Bad key ibm/Key+4567=? given."})")
                              << u"Bad key *** given."_s;
    QTest::newRow("base64 of apikey:KEY")
        << Answer::json(401, R"({"code":401,"error":"Bad header Basic )" + basic + R"("})")
        << u"Bad header Basic ***"_s;
    QTest::newRow("base64 without padding, URL alphabet")
        << Answer::json(401, R"({"code":401,"error":"Bad YXBpa2V5OmlibS9LZXkrNDU2Nz0_"})")
        << u"Bad ***"_s;
    QTest::newRow("percent-encoded")
        << Answer::json(401, R"({"code":401,"error":"Bad apikey=ibm%2FKey%2B4567%3D%3F"})")
        << u"Bad apikey=***"_s;
    QTest::newRow("percent-encoded in lower case")
        << Answer::json(401, R"({"code":401,"error":"Bad apikey=ibm%2fKey%2b4567%3d%3f"})")
        << u"Bad apikey=***"_s;
    QTest::newRow("JSON-escaped in a body shown as it is")
        << Answer::text(200, R"(<p>key "ibm\/Key+4567=?"</p>)") << u"<p>key \"***\"</p>"_s;
}

// The key here holds the characters the rows encode, so each encoding differs from the raw key.
// Both the shown body and the message must be redacted.
void TestIbmEngine::echoedKeyIsRedacted() {
    QFETCH(Answer, answer);
    QFETCH(QString, shown);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(answer);
    Engines::IbmSettings s = settingsFor(server);
    s.key = u"ibm/Key+4567=?"_s;
    QNetworkAccessManager network;
    IbmEngine engine(&network, s);
    EngineProbe probe(engine);
    const LineResult r = probe.translateOne(u"Hello."_s);
    QCOMPARE(r.kind, LineResult::Kind::NoTranslation);
    QCOMPARE(r.responseBody, shown);
    QCOMPARE(r.message, shown);
}

// A ja-fr line pivots through English. The first status line shows the original text, the second
// the English step's echo, and the last clears the panel. The final sent-character count is taken
// after both steps.
void TestIbmEngine::pivotReportsSecondStepAndCountsTwice() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler(echoingService());
    QNetworkAccessManager network;
    IbmEngine engine(&network, settingsFor(server, u"ja"_s, u"fr"_s));
    Batch::RowModel rows;
    Engines::RunDriver driver;
    RunRecorder rec(driver);
    Engines::RunOptions options;
    options.rows = &rows;
    options.lines =
        Batch::splitLines(u"日本\"語\""_s); // 5 characters, 7 in the service's escaped form
    QVERIFY(driver.start(&engine, options));
    QVERIFY(rec.wait());
    QCOMPARE(rows.translation(0), u"en-fr:ja-en:日本\"語\""_s);
    QCOMPARE(rec.panel1, (QStringList{u"Translating \"日本\"語\"\"..."_s,
                                      u"Translating \"ja-en:日本\"語\"\"..."_s, QString()}));
    QCOMPARE(rec.panel0, (QStringList{QString(), u"Sent Characters: 12"_s}));
}

// Three selected rows, each with an old translation. The stop asked for when row 1 starts takes
// effect between the pivot requests: row 1's first step goes out, its second does not, and the
// half-done row keeps "old two". The run ends as Stopped and row 2 is never started.
void TestIbmEngine::stopBetweenThePivotRequests() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler(echoingService());
    QNetworkAccessManager network;
    IbmEngine engine(&network, settingsFor(server, u"ja"_s, u"fr"_s));
    Batch::RowModel rows;
    rows.setRows(
        {{u"one"_s, u"old one"_s}, {u"two"_s, u"old two"_s}, {u"three"_s, u"old three"_s}});
    QItemSelectionModel selection(&rows);
    selection.select(QItemSelection(rows.index(0, 0), rows.index(2, 1)),
                     QItemSelectionModel::Select);
    Engines::RunDriver driver;
    // STOP while the status shows row 1, before its first request goes out.
    connect(&driver, &Engines::RunDriver::rowStarted, this, [&](int row) {
        if (row == 1)
            driver.stop();
    });
    RunRecorder rec(driver);
    Engines::RunOptions options;
    options.rows = &rows;
    options.selectedOnly = true;
    options.selection = &selection;
    QVERIFY(driver.start(&engine, options));
    QVERIFY(rec.wait());
    QCOMPARE(rec.outcome.kind, Engines::RunOutcome::Kind::Stopped);
    QCOMPARE(modelsSent(server), (QStringList{u"ja-en"_s, u"en-fr"_s, u"ja-en"_s}));
    QCOMPARE(rows.translation(0), u"en-fr:ja-en:one"_s);
    QCOMPARE(rows.translation(1), u"old two"_s);
    QCOMPARE(rows.translation(2), u"old three"_s);
}

void TestIbmEngine::readiness_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("url");
    QTest::addColumn<Readiness::State>("state");
    QTest::newRow("ready") << Key << u"https://api.eu-de.language-translator.watson.cloud.ibm.com"_s
                           << Readiness::State::Ready;
    QTest::newRow("blank key") << u"  "_s << u"https://x.example"_s
                               << Readiness::State::NeedsCredentials;
    QTest::newRow("blank address") << Key << u"\t"_s << Readiness::State::NeedsCredentials;
    // The default "https://" is not blank, but without a host nothing can start: the engine is
    // not ready, as with a missing key, rather than a run that fails at once.
    QTest::newRow("the default address has no host")
        << Key << u"https://"_s << Readiness::State::Refused;
    QTest::newRow("plain http elsewhere")
        << Key << u"http://translator.example"_s << Readiness::State::Refused;
    QTest::newRow("plain http here") << Key << u"http://[::1]:9000"_s << Readiness::State::Ready;
}

// Only the key, address and codes are set here, because readiness is judged from the settings
// alone without a server.
void TestIbmEngine::readiness() {
    QFETCH(QString, key);
    QFETCH(QString, url);
    QFETCH(Readiness::State, state);
    Engines::IbmSettings s;
    s.key = key;
    s.serviceUrl = url;
    s.fromCode = u"en"_s;
    s.toCode = u"ja"_s;
    QNetworkAccessManager network;
    IbmEngine engine(&network, s);
    const Readiness r = engine.readiness();
    QCOMPARE(r.state, state);
    // A missing host points at Edit1, while missing credentials point at Edit2.
    if (url == u"https://"_s) {
        QVERIFY(r.text.contains(u"no host"));
        QCOMPARE(r.focusField, u"Edit1"_s);
    }
    if (state == Readiness::State::NeedsCredentials) {
        QCOMPARE(r.text, u"Please enter your credentials for IBM Cloud.\r\r"
                         "(1,000,000 characters per month is free)"_s);
        QCOMPARE(r.focusField, u"Edit2"_s);
    }
    QVERIFY(!r.text.contains(Key));
}

// beginRun reports the missing host as text instead of starting a run, and that text must not
// contain the key.
void TestIbmEngine::addressWithoutHostFailsAtSetUp() {
    Engines::IbmSettings s;
    s.key = Key;
    s.serviceUrl = u"https://"_s;
    QNetworkAccessManager network;
    IbmEngine engine(&network, s);
    const QString error = engine.beginRun();
    QVERIFY(error.contains(u"no host"));
    QVERIFY(!error.contains(Key));

    // A trailing slash is kept: the path gets two slashes before "v3".
    s.serviceUrl = u"https://example.com/api/"_s;
    // A temporary engine is enough, since requestUrl depends only on the settings.
    QCOMPARE(IbmEngine(&network, s).requestUrl().toString(),
             u"https://example.com/api//v3/translate?version=2018-05-01"_s);
}

// A core application is enough, since the row models and the network need no GUI.
QTEST_GUILESS_MAIN(TestIbmEngine)
#include "tst_ibmengine.moc"
