/*
 * Tests AzureEngine against a local FakeHttpServer. It covers the request built for a line, how
 * answers and errors are read, when a line is sent again, how readiness is judged from key, region
 * and endpoint, and how RunDriver ends a run on each kind of result. settingsFor() gives short
 * timeouts, three tries, tiny back-offs and no jitter, so retry cases finish fast and request
 * counts are exact. Single lines go through EngineProbe, and whole runs go through RunDriver
 * watched by RunRecorder. The server answers from an enqueued script in order, from a default
 * answer, or from a handler that sees each request.
 */
#include "batch/rowmodel.h"
#include "batch/textlines.h"
#include "engineprobe.h"
#include "engines/rundriver.h"
#include "engines/web/azureengine.h"
#include "fakehttpserver.h"

#include "runrecorder.h"
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>

using namespace Qt::StringLiterals;
using Engines::AzureEngine;
using Engines::LineResult;
using Engines::Readiness;
using Answer = FakeHttpServer::Answer;

// The enums are declared as metatypes so they can be QTest data columns and be compared with
// QCOMPARE.
Q_DECLARE_METATYPE(LineResult::Kind)
Q_DECLARE_METATYPE(Readiness::State)

namespace {

// A known key text, so that tests can assert that no message or refusal text contains it.
const QString Key = u"azure-secret-key-0123"_s;

// With maxTries at 3 a line is sent at most three times, e.g. three 500 answers give exactly three
// requests. Back-offs of 5 ms, a maxWaitMs of 20 and a jitter of 0 keep the waits short and
// repeatable.
Engines::AzureSettings settingsFor(const FakeHttpServer &server) {
    Engines::AzureSettings s;
    s.key = Key;
    s.region = u"westeurope"_s;
    s.endpoint = server.urlText();
    s.fromCode = u"en"_s;
    s.toCode = u"ja"_s;
    s.timeoutMs = 2000;
    s.retry.maxTries = 3;
    s.retry.firstBackoffMs = 5;
    s.retry.rateLimitBackoffMs = 5;
    s.retry.maxWaitMs = 20;
    s.retry.jitter = 0;
    s.retry.stopPollMs = 5;
    return s;
}

// Builds the service's usual answer shape: an array holding one object whose translations array
// has one text/to pair, as compact JSON. For example, compactAnswer("x") gives
// [{"translations":[{"text":"x","to":"ja"}]}].
QByteArray compactAnswer(const QString &text, const QString &to = u"ja"_s) {
    QJsonObject t{{u"text"_s, text}, {u"to"_s, to}};
    return QJsonDocument(QJsonArray{QJsonObject{{u"translations"_s, QJsonArray{t}}}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// Each _data slot builds the rows that its namesake runs once apiece.
class TestAzureEngine : public QObject {
    Q_OBJECT
private slots:
    void requestForEachLine_data();
    void requestForEachLine();
    void answers_data();
    void answers();
    void readiness_data();
    void readiness();
    void keysAndRegions_data();
    void keysAndRegions();
    void lineTooLongFailsAloneRunGoesOn();
    void oneConnectionForTheRun();
    void errorAnswerEndsRunWithWarning();
    void serverErrorEndsRunAsFailure();
};

// Each row pairs a line with the exact bytes that must be sent: a JSON array with one Text member.
// Quotes, backslashes, tabs and control characters are escaped there, and non-ASCII text goes as
// raw UTF-8.
void TestAzureEngine::requestForEachLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("plain") << u"Hello."_s << QByteArray(R"([{"Text":"Hello."}])");
    QTest::newRow("quotes and apostrophe")
        << u"He said \"hi\" & it's"_s << QByteArray(R"([{"Text":"He said \"hi\" & it's"}])");
    QTest::newRow("path with backslashes")
        << u"C:\\dir\\file.txt"_s << QByteArray(R"([{"Text":"C:\\dir\\file.txt"}])");
    QTest::newRow("tab and control characters")
        << u"a\tb\u0001c\u001f"_s << QByteArray(R"([{"Text":"a\tb\u0001c\u001f"}])");
    QTest::newRow("leading and trailing blanks")
        << u"  two  "_s << QByteArray(R"([{"Text":"  two  "}])");
    QTest::newRow("non-Latin") << u"日本語 Привет مرحبا"_s
                               << u"[{\"Text\":\"日本語 Привет مرحبا\"}]"_s.toUtf8();
    QTest::newRow("outside the BMP and no-break space")
        << u"😀\u00a0x"_s << u"[{\"Text\":\"😀\u00a0x\"}]"_s.toUtf8();
    // Text that looks like JSON is escaped only where JSON requires it, so the body stays one
    // array with one member.
    QTest::newRow("looks like JSON") << u"'}]{\"x"_s << QByteArray(R"([{"Text":"'}]{\"x"}])");
}

// The answer does not matter here; only the single captured request is checked. That covers the
// method, the target with api-version and the language codes, the key and region headers, the JSON
// content type, the User-Agent prefix, and the body byte for byte.
void TestAzureEngine::requestForEachLine() {
    QFETCH(QString, line);
    QFETCH(QByteArray, body);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setDefaultAnswer(Answer::json(200, compactAnswer(u"x"_s)));
    QNetworkAccessManager network;
    AzureEngine engine(&network, settingsFor(server));
    EngineProbe probe(engine);
    QVERIFY(probe.translateOne(line).isTranslated());

    QCOMPARE(server.requestCount(), 1);
    const FakeHttpServer::Request &r = server.lastRequest();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.target, QByteArray("/translate?api-version=3.0&from=en&to=ja"));
    QCOMPARE(r.header("Ocp-Apim-Subscription-Key"), Key.toUtf8());
    QCOMPARE(r.header("Ocp-Apim-Subscription-Region"), QByteArray("westeurope"));
    QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(r.header("User-Agent").startsWith("Mirelund/"));
    QCOMPARE(r.body, body);
    // And the service reads back exactly the line.
    QCOMPARE(QJsonDocument::fromJson(r.body).array().at(0).toObject().value(u"Text").toString(),
             line);
}

// Each row scripts the server's answers in order and states the expected kind, the text to compare
// and how many requests must reach the server.
void TestAzureEngine::answers_data() {
    QTest::addColumn<QList<Answer>>("script");
    QTest::addColumn<LineResult::Kind>("kind");
    QTest::addColumn<QString>("text"); // the translation, or the text shown in the warning
    QTest::addColumn<int>("requests");

    const auto ok = [](const QByteArray &body) { return Answer::json(200, body); };
    QTest::newRow("compact") << QList<Answer>{ok(compactAnswer(u"こんにちは。"_s))}
                             << LineResult::Kind::Translated << u"こんにちは。"_s << 1;
    // Members before translations, and a target other than the one asked for, do not stop the text
    // from being read.
    QTest::newRow("detected language first")
        << QList<Answer>{ok(R"([{"detectedLanguage":{"language":"en","score":1.0},)"
                            R"("translations":[{"text":"Guten Tag","to":"de"}]}])")}
        << LineResult::Kind::Translated << u"Guten Tag"_s << 1;
    QTest::newRow("escapes decoded, no-break space kept")
        << QList<Answer>{ok(
               R"([{"translations":[{"text":"say \"hi\"\\now\t12\u00A0kg \/","to":"ja"}]}])")}
        << LineResult::Kind::Translated << u"say \"hi\"\\now\t12\u00a0kg /"_s << 1;
    // When a translation holds line breaks, the result has none and no blanks at its ends. The
    // empty line between the two \r\n leaves a double space, giving "eins zwei  drei". Without
    // breaks, the surrounding blanks stay.
    QTest::newRow("line breaks joined as one row")
        << QList<Answer>{ok(compactAnswer(u" eins\nzwei \r\n\r\n drei\r"_s))}
        << LineResult::Kind::Translated << u"eins zwei  drei"_s << 1;
    QTest::newRow("blanks kept without line breaks")
        << QList<Answer>{ok(compactAnswer(u"  eins  "_s))} << LineResult::Kind::Translated
        << u"  eins  "_s << 1;
    // Whitespace between JSON tokens is ignored.
    QTest::newRow("pretty-printed")
        << QList<Answer>{ok(
               "[\n  {\n    \"translations\": [\n      {\n        \"text\": \"a: b\",\n"
               "        \"to\": \"ja\"\n      }\n    ]\n  }\n]\n")}
        << LineResult::Kind::Translated << u"a: b"_s << 1;
    // An empty text is still a translation, not NoTranslation.
    QTest::newRow("empty translation is a translation")
        << QList<Answer>{ok(compactAnswer(QString()))} << LineResult::Kind::Translated << QString()
        << 1;
    // A 401 is sent once and gives NoTranslation, whose response text is the service's message. In
    // a run this becomes the warning that ends it.
    QTest::newRow("401 error object")
        << QList<Answer>{Answer::json(
               401, R"({"error":{"code":401000,"message":"The request is not )"
                    R"(authorized because credentials are missing or invalid."}})")}
        << LineResult::Kind::NoTranslation
        << u"The request is not authorized because credentials are missing or invalid."_s << 1;
    // A 400 fails only this line, and its text holds the status and the service's message.
    QTest::newRow("400: the line fails alone")
        << QList<Answer>{Answer::json(
               400, R"({"error":{"code":400036,"message":"The target language is not valid."}})")}
        << LineResult::Kind::LineFailed
        << u"Microsoft Azure Translator refused this line (status 400): The target language is "
           "not valid."_s
        << 1;
    // A 200 whose body is not the expected shape, or has no string text, gives NoTranslation with
    // the whole body as response text, e.g. "[]" or a null text.
    QTest::newRow("garbage with 200")
        << QList<Answer>{Answer::text(200, "<html>oops</html>")} << LineResult::Kind::NoTranslation
        << u"<html>oops</html>"_s << 1;
    QTest::newRow("empty array") << QList<Answer>{ok("[]")} << LineResult::Kind::NoTranslation
                                 << u"[]"_s << 1;
    QTest::newRow("text is not a string")
        << QList<Answer>{ok(R"([{"translations":[{"text":null}]}])")}
        << LineResult::Kind::NoTranslation << u"[{\"translations\":[{\"text\":null}]}]"_s << 1;
    // A 500 is sent again, so one failure and one success make two requests.
    QTest::newRow("500 is sent again")
        << QList<Answer>{Answer::json(
                             500, R"({"error":{"code":500000,"message":"An unexpected error."}})"),
                         ok(compactAnswer(u"ok"_s))}
        << LineResult::Kind::Translated << u"ok"_s << 2;
    // After the third 500 the kind is TransportError. The message names the status and the
    // service's message, separated by \r\r, and then says it was sent 3 times.
    QTest::newRow("500 three times ends the run")
        << QList<Answer>{Answer::json(500, R"({"error":{"code":500000,"message":"Broken."}})"),
                         Answer::json(500, R"({"error":{"code":500000,"message":"Broken."}})"),
                         Answer::json(500, R"({"error":{"code":500000,"message":"Broken."}})")}
        << LineResult::Kind::TransportError
        << u"Microsoft Azure Translator answered with the status 500.\r\rBroken.\r\rIt was sent 3 "
           "times"_s
        << 3;
    // A 429 is sent again like a 500, here with a Retry-After of 0.
    QTest::newRow("429 then success")
        << QList<Answer>{Answer::json(429, R"({"error":{"code":429001,"message":"Too many."}})")
                             .withHeader("Retry-After", "0"),
                         ok(compactAnswer(u"ok"_s))}
        << LineResult::Kind::Translated << u"ok"_s << 2;
    QTest::newRow("429 three times")
        << QList<Answer>{Answer::json(429, R"({"error":{"code":429001,"message":"Too many."}})"),
                         Answer::json(429, R"({"error":{"code":429001,"message":"Too many."}})"),
                         Answer::json(429, R"({"error":{"code":429001,"message":"Too many."}})")}
        << LineResult::Kind::TransportError
        << u"Microsoft Azure Translator answered with the status 429.\r\rToo many."_s << 3;
    // For a 503 whose body is an empty object, the message shows that body, {}, after the status.
    QTest::newRow("503 three times")
        << QList<Answer>{Answer::json(503, "{}"), Answer::json(503, "{}"), Answer::json(503, "{}")}
        << LineResult::Kind::TransportError
        << u"Microsoft Azure Translator answered with the status 503.\r\r{}"_s << 3;
    // A redirect is never followed: a 301 ends after one request with a TransportError that names
    // the Location it pointed to.
    QTest::newRow("a redirect is not followed and says where it pointed")
        << QList<Answer>{Answer::json(301, "{}").withHeader("Location",
                                                            "https://elsewhere.example/translate")}
        << LineResult::Kind::TransportError
        << u"Microsoft Azure Translator answered with a redirect (status 301) to "
           "https://elsewhere.example/translate. Requests are not sent on to another address: "
           "check the service address setting."_s
        << 1;
    // A connection cut halfway through a 200 body is sent again, so only the second, whole answer
    // is used.
    QTest::newRow("dropped mid-answer, then success")
        << QList<Answer>{Answer::dropMidAnswer(200, compactAnswer(u"lost half"_s)),
                         ok(compactAnswer(u"whole"_s))}
        << LineResult::Kind::Translated << u"whole"_s << 2;
}

// Every row translates "Hello." once. For the error kinds only the start of the message is fixed,
// since a note on how often the line was tried may follow it.
void TestAzureEngine::answers() {
    QFETCH(QList<Answer>, script);
    QFETCH(LineResult::Kind, kind);
    QFETCH(QString, text);
    QFETCH(int, requests);

    FakeHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(script);
    QNetworkAccessManager network;
    AzureEngine engine(&network, settingsFor(server));
    EngineProbe probe(engine);
    const LineResult r = probe.translateOne(u"Hello."_s);
    QCOMPARE(r.kind, kind);
    switch (kind) {
    case LineResult::Kind::Translated:
        QCOMPARE(r.translation, text);
        break;
    case LineResult::Kind::NoTranslation:
        // NoTranslation carries the raw body for the warning and the line itself as warning text,
        // never a translation.
        QCOMPARE(r.responseBody, text);
        QCOMPARE(r.warningText, u"Hello."_s);
        QVERIFY(r.translation.isEmpty());
        break;
    default:
        // What the service said, and how often it was tried after it.
        QVERIFY2(r.message.startsWith(text), qPrintable(r.message));
    }
    // Whatever the outcome, the key must not appear in the message.
    QVERIFY(!r.message.contains(Key));
    QCOMPARE(server.requestCount(), requests);
}

void TestAzureEngine::readiness_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<Readiness::State>("state");

    const QString https = u"https://api.cognitive.microsofttranslator.com"_s;
    QTest::newRow("ready") << u"sec-key-77"_s << u"eastus"_s << https << Readiness::State::Ready;
    QTest::newRow("default endpoint")
        << u"sec-key-77"_s << u"eastus"_s << QString() << Readiness::State::Ready;
    QTest::newRow("blank key") << u" \t"_s << u"eastus"_s << https
                               << Readiness::State::NeedsCredentials;
    QTest::newRow("region of three spaces")
        << u"sec-key-77"_s << u"   "_s << https << Readiness::State::NeedsCredentials;
    QTest::newRow("plain http elsewhere")
        << u"sec-key-77"_s << u"eastus"_s << u"http://translator.example.com"_s
        << Readiness::State::Refused;
    QTest::newRow("plain http to this machine")
        << u"sec-key-77"_s << u"eastus"_s << u"http://127.0.0.1:8080"_s << Readiness::State::Ready;
    QTest::newRow("plain http to localhost")
        << u"sec-key-77"_s << u"eastus"_s << u"http://localhost:8080/"_s << Readiness::State::Ready;
    // Said as what it is, not as a wrong scheme.
    QTest::newRow("address without a host")
        << u"sec-key-77"_s << u"eastus"_s << u"https://"_s << Readiness::State::Refused;
}

// Only readiness() is called, so no request is made and no server is needed.
void TestAzureEngine::readiness() {
    QFETCH(QString, key);
    QFETCH(QString, region);
    QFETCH(QString, endpoint);
    QFETCH(Readiness::State, state);
    Engines::AzureSettings s;
    s.key = key;
    s.region = region;
    s.endpoint = endpoint;
    QNetworkAccessManager network;
    AzureEngine engine(&network, s);
    const Readiness r = engine.readiness();
    QCOMPARE(r.state, state);
    // The credentials prompt has fixed text and title and always focuses the key field, Edit5.
    if (state == Readiness::State::NeedsCredentials) {
        QCOMPARE(r.text, u"Please enter your credentials for Microsoft Azure.\r\r"
                         "(2,000,000 characters per month is free)"_s);
        QCOMPARE(r.titleKey, u"CREDENTIALS"_s);
        QCOMPARE(r.focusField, u"Edit5"_s); // the key field, also when the region is blank
    }
    if (state == Readiness::State::Refused) {
        QVERIFY(!r.text.contains(key));
        QCOMPARE(r.text.contains(u"no host name"), endpoint == u"https://");
    }
}

// Surrounding whitespace, no-break spaces included, is trimmed before the headers are sent. A tab
// or line break inside the key or region refuses the settings and focuses that field: Edit5 for
// the key, Edit4 for the region. An empty focus means the row must be ready.
void TestAzureEngine::keysAndRegions_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("focus"); // empty: ready
    QTest::addColumn<QByteArray>("keyHeader");
    QTest::addColumn<QByteArray>("regionHeader");
    QTest::newRow("blanks around are dropped")
        << u" \tkey-0123\r\n"_s << u" westeurope\n"_s << QString() << QByteArray("key-0123")
        << QByteArray("westeurope");
    QTest::newRow("no-break spaces around are dropped")
        << u"\u00a0key-0123\u00a0"_s << u"eastus"_s << QString() << QByteArray("key-0123")
        << QByteArray("eastus");
    QTest::newRow("line break inside the key") << u"key-0123\r\nX-Injected: yes"_s << u"eastus"_s
                                               << u"Edit5"_s << QByteArray() << QByteArray();
    QTest::newRow("tab inside the key")
        << u"key\t0123"_s << u"eastus"_s << u"Edit5"_s << QByteArray() << QByteArray();
    QTest::newRow("line break inside the region") << u"key-0123"_s << u"east\r\nX-Injected: yes"_s
                                                  << u"Edit4"_s << QByteArray() << QByteArray();
}

void TestAzureEngine::keysAndRegions() {
    QFETCH(QString, key);
    QFETCH(QString, region);
    QFETCH(QString, focus);
    QFETCH(QByteArray, keyHeader);
    QFETCH(QByteArray, regionHeader);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setDefaultAnswer(Answer::json(200, compactAnswer(u"x"_s)));
    Engines::AzureSettings s = settingsFor(server);
    s.key = key;
    s.region = region;
    QNetworkAccessManager network;
    AzureEngine engine(&network, s);
    // Readiness is taken first, but a line is sent in both branches so the refused case also tests
    // translateOne.
    const Readiness readiness = engine.readiness();
    EngineProbe probe(engine);
    const LineResult r = probe.translateOne(u"Hello."_s);
    if (focus.isEmpty()) {
        QVERIFY(readiness.isReady());
        QVERIFY(r.isTranslated());
        QCOMPARE(server.lastRequest().header("Ocp-Apim-Subscription-Key"), keyHeader);
        QCOMPARE(server.lastRequest().header("Ocp-Apim-Subscription-Region"), regionHeader);
        return;
    }
    QCOMPARE(readiness.state, Readiness::State::Refused);
    QCOMPARE(readiness.focusField, focus);
    // The refusal names the control character and must not echo the key.
    QVERIFY(readiness.text.contains(u"control character"));
    QVERIFY(!readiness.text.contains(u"key-0123"));
    // Even a caller that skips the check sends nothing.
    QCOMPARE(r.kind, LineResult::Kind::TransportError);
    QCOMPARE(server.requestCount(), 0);
}

// The service takes 50,000 characters in a request and answers a longer text with an error.
void TestAzureEngine::lineTooLongFailsAloneRunGoesOn() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    // The handler reads each request's Text and answers with its length, or with a 400 above
    // 50,000 characters. The test thus sees both what arrived and where the limit lies.
    server.setHandler([](const FakeHttpServer::Request &r) {
        const QString text =
            QJsonDocument::fromJson(r.body).array().at(0).toObject().value(u"Text").toString();
        if (text.size() > 50000)
            return Answer::json(
                400, R"({"error":{"code":400050,"message":"The input text is too long."}})");
        return Answer::json(200, compactAnswer(QString::number(text.size())));
    });
    QNetworkAccessManager network;
    AzureEngine engine(&network, settingsFor(server));
    Batch::RowModel rows;
    Engines::RunDriver driver;
    RunRecorder rec(driver);
    Engines::RunOptions options;
    options.rows = &rows;
    // The line of exactly 50000 characters must pass. The other is 24 + 50001 = 50025 characters
    // long, one too many for its start to matter.
    const QString longest(50000, u'a');
    const QString tooLong = u"Start of the long line. "_s + QString(50001, u'b');
    options.lines = QStringList{u"first"_s, longest, tooLong, u"last"_s};
    QVERIFY(driver.start(&engine, options));
    QVERIFY(rec.wait());

    QCOMPARE(rec.outcome.kind, Engines::RunOutcome::Kind::Completed);
    QCOMPARE(rec.outcome.rowsFailed, 1);
    QCOMPARE(rec.failed, QList<int>{2});
    // Only row 2 fails and the run completes, so rows 0, 1 and 3 are translated.
    QCOMPARE(rec.translated, (QList<int>{0, 1, 3}));
    QCOMPARE(rows.translation(1), u"50000"_s);
    QCOMPARE(rows.translation(2), QString());
    QCOMPARE(server.requestCount(), 3); // none for the line that is too long
    // The row error starts with the reason and the beginning of the line. It ends with "..." and
    // the full length, "(50025 characters)", and stays under 400 characters in all.
    const QString error = rows.rowError(2);
    QVERIFY2(error.startsWith(u"This line was not sent: Microsoft Azure Translator takes at most "
                              "50000 characters in a line.\r\rStart of the long line. bbb"_s),
             qPrintable(error));
    QVERIFY2(error.endsWith(u"bbb... (50025 characters)"_s), qPrintable(error));
    QVERIFY(error.size() < 400);
}

// Three lines through one probe must be sent as three requests over a single connection.
void TestAzureEngine::oneConnectionForTheRun() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setDefaultAnswer(Answer::json(200, compactAnswer(u"x"_s)));
    QNetworkAccessManager network;
    AzureEngine engine(&network, settingsFor(server));
    EngineProbe probe(engine);
    const auto results = probe.translate({u"a"_s, u"b"_s, u"c"_s});
    QCOMPARE(results.size(), 3);
    QCOMPARE(server.requestCount(), 3);
    QCOMPARE(server.connectionCount(), 1);
}

// The first line translates and the second gets a 401. The run ends with a warning, and the third
// line is never sent, hence two requests.
void TestAzureEngine::errorAnswerEndsRunWithWarning() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(Answer::json(200, compactAnswer(u"こんにちは。"_s)));
    server.enqueue(Answer::json(401, R"({"error":{"code":401000,"message":"Not authorized."}})"));
    QNetworkAccessManager network;
    AzureEngine engine(&network, settingsFor(server));
    Batch::RowModel rows;
    Engines::RunDriver driver;
    RunRecorder rec(driver);
    Engines::RunOptions options;
    options.rows = &rows;
    options.lines = Batch::splitLines(u"Hello.\nGood \"morning\"\nNever sent"_s);
    options.fromEntry = u"English [en]"_s;
    options.toEntry = u"Japanese [ja]"_s;
    QVERIFY(driver.start(&engine, options));
    QVERIFY(rec.wait());

    QCOMPARE(rec.outcome.kind, Engines::RunOutcome::Kind::EndedByWarning);
    // The warning is one string: WARNING, then the line, the en-ja pair and the service's message,
    // separated by "|" and "\r".
    QCOMPARE(
        rec.warnings,
        QStringList{u"WARNING|Good \"morning\"\ren-ja\r\rAzure Response:\rNot authorized.\r\n"_s});
    QCOMPARE(server.requestCount(), 2);
    QCOMPARE(rows.translation(0), u"こんにちは。"_s);
    QCOMPARE(rows.translation(1), QString());
    QCOMPARE(rows.translation(2), QString());
}

// A 503 on every try fails the first line after three requests. The run then ends as Failed with
// the service's message and no warning, and the driver stops running.
void TestAzureEngine::serverErrorEndsRunAsFailure() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setDefaultAnswer(Answer::json(503, R"({"error":{"code":503000,"message":"Busy."}})"));
    QNetworkAccessManager network;
    AzureEngine engine(&network, settingsFor(server));
    Batch::RowModel rows;
    Engines::RunDriver driver;
    RunRecorder rec(driver);
    Engines::RunOptions options;
    options.rows = &rows;
    options.lines = Batch::splitLines(u"a\nb"_s);
    QVERIFY(driver.start(&engine, options));
    QVERIFY(rec.wait());
    QCOMPARE(rec.outcome.kind, Engines::RunOutcome::Kind::Failed);
    QVERIFY2(rec.outcome.message.startsWith(
                 u"Microsoft Azure Translator answered with the status 503.\r\rBusy."_s),
             qPrintable(rec.outcome.message));
    QVERIFY(rec.warnings.isEmpty());
    QCOMPARE(server.requestCount(), 3); // retried, then given up; "b" never sent
    QVERIFY(!driver.isRunning());
}

QTEST_GUILESS_MAIN(TestAzureEngine)
#include "tst_azureengine.moc"
