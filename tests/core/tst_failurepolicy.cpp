// The one failure policy of the web engines: what a run does with each kind of answer a
// service gives (status, headers, body) or does not give, against the stand-ins that answer
// as the services' documentation says. A passing error is sent again with a growing wait; a
// row the service refuses fails alone; what refuses the settings, the account or the key
// ends the run with the service's own words.
#include "batch/rowmodel.h"
#include "engines/rundriver.h"
#include "engines/web/azureengine.h"
#include "engines/web/deeplengine.h"
#include "engines/web/httpexchange.h"
#include "engines/web/libretranslateengine.h"
#include "engines/web/openaiengine.h"
#include "fakehttpserver.h"
#include "fakeservices.h"
#include "runrecorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using Answer = FakeHttpServer::Answer;
using Engines::HttpExchange;
using Engines::HttpResult;
using Engines::RunOutcome;

Q_DECLARE_METATYPE(FakeHttpServer::Answer)
Q_DECLARE_METATYPE(RunOutcome::Kind)

namespace {

const QString DeepLKey = u"policy-key:fx"_s;
const QString OpenAIKey = u"sk-policy-0123456789"_s;

// Short waits, so that a table of passing failures runs in a moment.
Engines::RetryPolicy quickPolicy() {
    Engines::RetryPolicy p;
    p.budgetMs = 400;
    p.firstBackoffMs = 5;
    p.rateLimitBackoffMs = 10;
    p.maxWaitMs = 40;
    p.jitter = 0;
    p.stopPollMs = 5;
    return p;
}

std::unique_ptr<Engines::Engine> engineNamed(const QString &name, QNetworkAccessManager &network,
                                             const FakeHttpServer &server, int linesPerRequest) {
    if (name == u"deepl") {
        Engines::DeepLSettings s;
        s.key = DeepLKey;
        s.endpoint = server.urlText();
        s.fromCode = u"EN"_s;
        s.toCode = u"DE"_s;
        s.timeoutMs = 2000;
        s.retry = quickPolicy();
        s.throughput = {1, linesPerRequest};
        return std::make_unique<Engines::DeepLEngine>(&network, s);
    }
    if (name == u"libretranslate") {
        Engines::LibreTranslateSettings s;
        s.serverUrl = server.urlText();
        s.fromCode = u"en"_s;
        s.toCode = u"de"_s;
        s.timeoutMs = 2000;
        s.retry = quickPolicy();
        s.throughput = {1, linesPerRequest};
        return std::make_unique<Engines::LibreTranslateEngine>(&network, s);
    }
    if (name == u"openai") {
        Engines::OpenAISettings s;
        s.key = OpenAIKey;
        s.endpoint = server.urlText();
        s.model = u"gpt-4o-mini"_s;
        s.temperature = u"0.1"_s;
        s.delayMs = 0;
        s.fromEntry = u"English [en]"_s;
        s.toEntry = u"German [de]"_s;
        s.timeoutMs = 2000;
        s.retry = quickPolicy();
        return std::make_unique<Engines::OpenAIEngine>(&network, s);
    }
    Engines::AzureSettings s;
    s.key = u"azure-policy-key-0123"_s;
    s.region = u"westeurope"_s;
    s.endpoint = server.urlText();
    s.fromCode = u"en"_s;
    s.toCode = u"de"_s;
    s.timeoutMs = 2000;
    s.retry = quickPolicy();
    s.throughput = {1, linesPerRequest};
    return std::make_unique<Engines::AzureEngine>(&network, s);
}

FakeHttpServer::Handler standIn(const QString &name) {
    if (name == u"deepl")
        return FakeServices::deepL(DeepLKey);
    if (name == u"libretranslate")
        return FakeServices::libreTranslate();
    if (name == u"openai")
        return FakeServices::openAI();
    return FakeServices::azure();
}

// The texts a request carries, whichever service it is for.
QStringList textsOf(const FakeHttpServer::Request &r) {
    const QJsonDocument doc = QJsonDocument::fromJson(r.body);
    QStringList texts;
    if (doc.isArray()) {
        for (const QJsonValue &item : doc.array())
            texts.append(item.toObject().value(u"Text").toString());
        return texts;
    }
    const QJsonObject body = doc.object();
    for (const auto key : {u"text", u"q"}) {
        const QJsonValue value = body.value(key);
        if (value.isString())
            texts.append(value.toString());
        for (const QJsonValue &text : value.toArray())
            texts.append(text.toString());
    }
    const QString content =
        body.value(u"messages").toArray().at(0).toObject().value(u"content").toString();
    if (!content.isEmpty())
        texts.append(content.section(u"\r\r"_s, 1));
    return texts;
}

Answer deepLError(int status, const char *message) {
    return Answer::json(status, QByteArray(R"({"message":")") + message + R"("})");
}

Answer libreError(int status, const char *message) {
    return Answer::json(status, QByteArray(R"({"error":")") + message + R"("})");
}

Answer azureError(int status, const char *message) {
    return Answer::json(status,
                        QByteArray(R"({"error":{"code":400000,"message":")") + message + R"("}})");
}

} // namespace

class TestFailurePolicy : public QObject {
    Q_OBJECT
private slots:
    void retryWaits_data();
    void retryWaits();
    void runs_data();
    void runs();
    void endingWithRequestsInFlightIsQuiet();
};

void TestFailurePolicy::retryWaits_data() {
    QTest::addColumn<int>("status"); // 0: no answer (a dropped connection)
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<int>("tries");   // of the request so far
    QTest::addColumn<int>("elapsed"); // since it was first sent, ms
    QTest::addColumn<double>("random");
    QTest::addColumn<qint64>("wait"); // -1: not sent again

    // Default policy: a budget of two minutes, 1 s doubling to a minute, 5 s after a 429.
    QTest::newRow("503: a second") << 503 << QByteArray() << 1 << 0 << 0.0 << qint64(1000);
    QTest::newRow("503, third try: four")
        << 503 << QByteArray() << 3 << 5000 << 0.0 << qint64(4000);
    QTest::newRow("the doubling stops at a minute")
        << 500 << QByteArray() << 9 << 10000 << 0.0 << qint64(60000);
    QTest::newRow("jitter takes up to a quarter off")
        << 504 << QByteArray() << 2 << 0 << 1.0 << qint64(1500);
    QTest::newRow("429 without Retry-After: five seconds")
        << 429 << QByteArray() << 1 << 0 << 0.0 << qint64(5000);
    QTest::newRow("429 backs off towards a minute")
        << 429 << QByteArray() << 4 << 40000 << 0.0 << qint64(40000);
    QTest::newRow("Retry-After is honoured, without jitter")
        << 429 << QByteArray("7") << 1 << 0 << 1.0 << qint64(7000);
    QTest::newRow("Retry-After 0") << 503 << QByteArray("0") << 1 << 0 << 0.0 << qint64(0);
    QTest::newRow("Retry-After past the budget: not again")
        << 429 << QByteArray("300") << 1 << 0 << 0.0 << qint64(-1);
    QTest::newRow("the last wait ends with the budget")
        << 503 << QByteArray() << 6 << 110000 << 0.0 << qint64(10000);
    QTest::newRow("budget spent") << 503 << QByteArray() << 7 << 120000 << 0.0 << qint64(-1);
    QTest::newRow("a dropped connection backs off too")
        << 0 << QByteArray() << 2 << 1000 << 0.0 << qint64(2000);
}

void TestFailurePolicy::retryWaits() {
    QFETCH(int, status);
    QFETCH(QByteArray, retryAfter);
    QFETCH(int, tries);
    QFETCH(int, elapsed);
    QFETCH(double, random);
    QFETCH(qint64, wait);
    HttpResult result;
    if (status == 0) {
        result.error = HttpResult::Error::Dropped;
    } else {
        result.status = status;
        if (!retryAfter.isEmpty())
            result.headers.append({"Retry-After", retryAfter});
    }
    QVERIFY(HttpExchange::isTransient(result));
    result.elapsedMs = elapsed;
    const std::optional<qint64> got = HttpExchange::retryWait(
        Engines::RetryPolicy(), result, tries, random, QDateTime::currentDateTimeUtc());
    QCOMPARE(got.value_or(-1), wait);
}

// Three lines, "one", "two" and "three", through an engine whose stand-in gives `script`
// first and then answers as the service does; a request that holds `refused` gets `refusal`.
void TestFailurePolicy::runs_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("linesPerRequest");
    QTest::addColumn<QList<Answer>>("script");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<Answer>("refusal");
    QTest::addColumn<RunOutcome::Kind>("kind");
    QTest::addColumn<QString>("rows");  // per row: T translated, F failed alone, - untouched
    QTest::addColumn<QString>("words"); // in the run's message or the failed row's
    QTest::addColumn<int>("requests");

    const Answer none;
    const auto passing = [&](const char *tag, const QString &engine, const Answer &answer) {
        QTest::newRow(tag) << engine << 3 << QList<Answer>{answer} << QString() << none
                           << RunOutcome::Kind::Completed << u"TTT"_s << QString() << 2;
    };
    // Passing answers: the request goes again, and the run does not notice.
    passing("deepl 500", u"deepl"_s, deepLError(500, "Internal server error"));
    passing("deepl 502", u"deepl"_s, Answer::text(502, "<html>Bad Gateway</html>", "text/html"));
    passing("deepl 503", u"deepl"_s, deepLError(503, "Service unavailable"));
    passing("deepl 504", u"deepl"_s,
            Answer::text(504, "<html>Gateway Timeout</html>", "text/html"));
    passing("deepl 529", u"deepl"_s, deepLError(529, "Too many requests"));
    passing("deepl 429", u"deepl"_s, deepLError(429, "Too many requests"));
    passing("deepl 429 with Retry-After", u"deepl"_s,
            deepLError(429, "Too many requests").withHeader("Retry-After", "0"));
    passing("408", u"azure"_s, azureError(408, "Request timeout"));
    passing("425", u"azure"_s, azureError(425, "Too early"));
    passing("libretranslate per-minute limit", u"libretranslate"_s,
            libreError(429, "Slowdown: 20 per 1 minute"));
    passing("a dropped connection", u"deepl"_s,
            Answer::dropMidAnswer(200, R"({"translations":[{"text":"a"},{"text":"b"}]})"));
    // One line a request: the three lines, one of them twice.
    QTest::newRow("openai 500") << u"openai"_s << 1
                                << QList<Answer>{Answer::json(
                                       500, R"({"error":{"message":"The server had an error.",)"
                                            R"("type":"server_error","param":null,"code":null}})")}
                                << QString() << none << RunOutcome::Kind::Completed << u"TTT"_s
                                << QString() << 4;
    QTest::newRow("passing, then passing again")
        << u"deepl"_s << 3
        << QList<Answer>{deepLError(529, "Too many requests"), deepLError(504, "Timeout"),
                         deepLError(500, "Internal")}
        << QString() << none << RunOutcome::Kind::Completed << u"TTT"_s << QString() << 4;

    // Passing for longer than the budget: the run ends with what is done and the service's words.
    QList<Answer> busy;
    for (int i = 0; i < 40; ++i)
        busy.append(deepLError(503, "Service unavailable"));
    QTest::newRow("busy past the budget")
        << u"deepl"_s << 1 << busy << QString() << none << RunOutcome::Kind::Failed << u"F--"_s
        << u"DeepL answered with the status 503.\r\rService unavailable"_s << -1;

    // A row the service refuses fails alone; the rest of its batch goes again line by line.
    QTest::newRow("azure refuses one element")
        << u"azure"_s << 3 << QList<Answer>{} << u"two"_s
        << azureError(400, "The element cannot be read.") << RunOutcome::Kind::Completed << u"TFT"_s
        << u"refused this line (status 400): The element cannot be read."_s << 4;
    QTest::newRow("deepl refuses one line sent alone")
        << u"deepl"_s << 1 << QList<Answer>{} << u"two"_s
        << deepLError(400, "Text contains an invalid character") << RunOutcome::Kind::Completed
        << u"TFT"_s << u"Text contains an invalid character"_s << 3;
    // The same refusal for every line, before any translation: it is the request's, not the
    // lines'. The run ends after the second, with the service's words.
    QTest::newRow("every line refused alike")
        << u"azure"_s << 3
        << QList<Answer>{azureError(400, "The target language is not valid."),
                         azureError(400, "The target language is not valid."),
                         azureError(400, "The target language is not valid.")}
        << QString() << none << RunOutcome::Kind::EndedByWarning << u"FF-"_s
        << u"The target language is not valid."_s << 3;

    // What refuses the account, the key or the address ends the run at once, in the
    // service's words.
    QTest::newRow("deepl quota") << u"deepl"_s << 3
                                 << QList<Answer>{deepLError(456, "Quota exceeded")} << QString()
                                 << none << RunOutcome::Kind::EndedByWarning << u"F--"_s
                                 << u"quota"_s << 1;
    QTest::newRow("deepl wrong endpoint")
        << u"deepl"_s << 3
        << QList<Answer>{deepLError(403, "Wrong endpoint. Use https://api.deepl.com")} << QString()
        << none << RunOutcome::Kind::EndedByWarning << u"F--"_s
        << u"Wrong endpoint. Use https://api.deepl.com"_s << 1;
    QTest::newRow("deepl key refused")
        << u"deepl"_s << 3
        << QList<Answer>{deepLError(403, "Authorization failed. Please supply a valid auth_key "
                                         "parameter.")}
        << QString() << none << RunOutcome::Kind::EndedByWarning << u"F--"_s
        << u"Authorization failed. Please supply a valid auth_key parameter.\r\r"_s +
               Engines::DeepLEngine::credentialsPrompt()
        << 1;
    QTest::newRow("deepl unknown target")
        << u"deepl"_s << 3
        << QList<Answer>{deepLError(400, "Value for 'target_lang' not supported.")} << QString()
        << none << RunOutcome::Kind::EndedByWarning << u"F--"_s
        << u"Value for 'target_lang' not supported."_s << 1;
    QTest::newRow("libretranslate needs a key")
        << u"libretranslate"_s << 3
        << QList<Answer>{libreError(400, "Visit https://portal.libretranslate.com to get an "
                                         "API key")}
        << QString() << none << RunOutcome::Kind::EndedByWarning << u"F--"_s
        << u"Visit https://portal.libretranslate.com to get an API key"_s << 1;
    QTest::newRow("libretranslate banned")
        << u"libretranslate"_s << 3
        << QList<Answer>{libreError(403, "Too many request limits violations")} << QString() << none
        << RunOutcome::Kind::EndedByWarning << u"F--"_s << u"Too many request limits violations"_s
        << 1;
    QTest::newRow("openai quota used up")
        << u"openai"_s << 1
        << QList<Answer>{Answer::json(429, R"({"error":{"message":"You exceeded your current )"
                                           R"(quota.","type":"insufficient_quota","param":)"
                                           R"(null,"code":"insufficient_quota"}})")}
        << QString() << none << RunOutcome::Kind::EndedByWarning << u"F--"_s
        << u"You exceeded your current quota."_s << 1;
    QTest::newRow("an address that is not there")
        << u"azure"_s << 3 << QList<Answer>{azureError(404, "Resource not found")} << QString()
        << none << RunOutcome::Kind::EndedByWarning << u"F--"_s << u"Resource not found"_s << 1;
    QTest::newRow("501 is no passing error")
        << u"deepl"_s << 3 << QList<Answer>{deepLError(501, "Not implemented")} << QString() << none
        << RunOutcome::Kind::Failed << u"F--"_s << u"Not implemented"_s << 1;
    QTest::newRow("a redirect is not followed")
        << u"azure"_s << 3
        << QList<Answer>{Answer::text(307, "").withHeader("Location", "https://elsewhere.example/")}
        << QString() << none << RunOutcome::Kind::Failed << u"F--"_s
        << u"redirect (status 307) to https://elsewhere.example/"_s << 1;
}

void TestFailurePolicy::runs() {
    QFETCH(QString, engine);
    QFETCH(int, linesPerRequest);
    QFETCH(QList<Answer>, script);
    QFETCH(QString, refused);
    QFETCH(Answer, refusal);
    QFETCH(RunOutcome::Kind, kind);
    QFETCH(QString, rows);
    QFETCH(QString, words);
    QFETCH(int, requests);

    FakeHttpServer server;
    QVERIFY(server.listen());
    const auto service = standIn(engine);
    // The scripted answers go to the requests for translations, not to a question about the
    // server's limits.
    auto left = std::make_shared<QList<Answer>>(script);
    server.setHandler([=](const FakeHttpServer::Request &r) {
        if (r.method == "POST" && !left->isEmpty())
            return left->takeFirst();
        if (!refused.isEmpty() && textsOf(r).contains(refused))
            return refusal;
        return service(r);
    });
    QNetworkAccessManager network;
    const auto translator = engineNamed(engine, network, server, linesPerRequest);
    Batch::RowModel model;
    Engines::RunDriver driver;
    RunRecorder rec(driver);
    Engines::RunOptions options;
    options.rows = &model;
    options.lines = {u"one"_s, u"two"_s, u"three"_s};
    options.fromEntry = u"English [en]"_s;
    options.toEntry = u"German [de]"_s;
    QVERIFY(driver.start(translator.get(), options));
    QVERIFY(rec.wait(10000));

    QCOMPARE(rec.outcome.kind, kind);
    QString got;
    QString said = rec.outcome.message;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (!model.translation(row).isEmpty()) {
            got += u'T';
            QVERIFY2(!model.translation(row).contains(u"status"), "an error stored as text");
        } else if (!model.rowError(row).isEmpty()) {
            got += u'F';
            said += u'\n' + model.rowError(row);
        } else {
            got += u'-';
        }
    }
    QCOMPARE(got, rows);
    QVERIFY2(said.contains(words), qPrintable(said));
    int sent = 0;
    for (const FakeHttpServer::Request &r : server.requests())
        sent += r.method == "POST" ? 1 : 0;
    if (requests >= 0)
        QCOMPARE(sent, requests);
    else
        QVERIFY2(sent > 3, qPrintable(QString::number(sent))); // tried again and again
}

// A run that ends while other requests are out drops them without a word on stderr, even
// those whose answers are half-way in.
void TestFailurePolicy::endingWithRequestsInFlightIsQuiet() {
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                warnings.append(message);
        });
    for (int attempt = 0; attempt < 5; ++attempt) {
        FakeHttpServer server;
        QVERIFY(server.listen());
        // Every request gets an error at the same moment: the first read ends the run, and the
        // others are already told their errors when they are dropped.
        server.setHandler([](const FakeHttpServer::Request &) {
            return deepLError(456, "Quota exceeded").after(60);
        });
        Engines::DeepLSettings s;
        s.key = DeepLKey;
        s.endpoint = server.urlText();
        s.fromCode = u"EN"_s;
        s.toCode = u"DE"_s;
        s.retry = quickPolicy();
        s.throughput = {6, 2};
        QNetworkAccessManager network;
        Engines::DeepLEngine engine(&network, s);
        Batch::RowModel model;
        Engines::RunDriver driver;
        RunRecorder rec(driver);
        Engines::RunOptions options;
        options.rows = &model;
        for (int i = 0; i < 40; ++i)
            options.lines.append(u"line %1"_s.arg(i));
        QVERIFY(driver.start(&engine, options));
        QVERIFY(rec.wait());
        QCOMPARE(rec.outcome.kind, RunOutcome::Kind::EndedByWarning);
        QTest::qWait(150); // the dropped answers come and go
    }
    qInstallMessageHandler(previous);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestFailurePolicy)
#include "tst_failurepolicy.moc"
