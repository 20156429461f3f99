// LibreTranslate against a strict stand-in written from its API documentation: the request,
// answers in kind, its limits and errors, a server that is no LibreTranslate, and the
// languages asked from GET /languages and kept per server.
#include "engineprobe.h"
#include "engines/web/libretranslateengine.h"
#include "engines/web/libretranslatelanguagefetch.h"
#include "engines/web/libretranslatelanguages.h"
#include "fakehttpserver.h"
#include "fakeservices.h"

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

Q_DECLARE_METATYPE(LineResult::Kind)
Q_DECLARE_METATYPE(Readiness::State)

namespace {

Engines::LibreTranslateSettings settingsFor(const FakeHttpServer &server, const QString &key = {}) {
    Engines::LibreTranslateSettings s;
    s.serverUrl = server.urlText() + u'/';
    s.key = key;
    s.fromCode = u"en"_s;
    s.toCode = u"de"_s;
    s.timeoutMs = 2000;
    s.retry.firstBackoffMs = 5;
    s.retry.maxWaitMs = 20;
    s.retry.stopPollMs = 5;
    return s;
}

struct Results {
    QMap<int, LineResult> byLine;
    explicit Results(Engines::Engine &engine) {
        QObject::connect(&engine, &Engines::Engine::lineFinished, &engine,
                         [this](int index, const LineResult &r) { byLine.insert(index, r); });
    }
};

} // namespace

class TestLibreTranslateEngine : public QObject {
    Q_OBJECT
private slots:
    void request_data();
    void request();
    void answers_data();
    void answers();
    void rowsWithoutAnswerFailAlone();
    void serverLimitsSendLinesAlone_data();
    void serverLimitsSendLinesAlone();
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
    const QJsonObject plain{{u"q"_s, QJsonArray{u"a \"b\"\tc"_s, u"日本"_s}},
                            {u"source"_s, u"en"_s},
                            {u"target"_s, u"de"_s},
                            {u"format"_s, u"text"_s}};
    QTest::newRow("without a key") << QString() << plain;
    QJsonObject withKey = plain;
    withKey.insert(u"api_key"_s, u"lt-key-123"_s);
    QTest::newRow("with a key, trimmed") << u" lt-key-123\n"_s << withKey;
}

void TestLibreTranslateEngine::request() {
    QFETCH(QString, key);
    QFETCH(QJsonObject, body);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler(FakeServices::libreTranslate({key.trimmed()}));
    Engines::LibreTranslateSettings s = settingsFor(server, key);
    s.throughput = {1, 10};
    QNetworkAccessManager network;
    LibreTranslateEngine engine(&network, s);
    EngineProbe probe(engine);
    const QList<LineResult> results = probe.translate({u"a \"b\"\tc"_s, u"日本"_s});
    QCOMPARE(results.size(), 2);
    QCOMPARE(results.at(0).translation, u"de:a \"b\"\tc"_s);
    QCOMPARE(results.at(1).translation, u"de:日本"_s);
    QCOMPARE(server.requestCount(), 1);
    const FakeHttpServer::Request &sent = server.lastRequest();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.target, QByteArray("/translate"));
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(!sent.hasHeader("Authorization"));
    QCOMPARE(QJsonDocument::fromJson(sent.body).object(), body);
}

void TestLibreTranslateEngine::answers_data() {
    QTest::addColumn<QList<Answer>>("script");
    QTest::addColumn<LineResult::Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("requests");

    const Answer ok = Answer::json(200, R"({"translatedText":["Hallo\nWelt"]})");
    QTest::newRow("a list for a list")
        << QList<Answer>{ok} << LineResult::Kind::Translated << u"Hallo Welt"_s << 1;
    QTest::newRow("a text for one line")
        << QList<Answer>{Answer::json(200, R"({"translatedText":"Hallo"})")}
        << LineResult::Kind::Translated << u"Hallo"_s << 1;
    QTest::newRow("wrong key") << QList<Answer>{Answer::json(403, R"({"error":"Invalid API key"})")}
                               << LineResult::Kind::ExchangeError << u"Invalid API key"_s << 1;
    QTest::newRow("language not offered")
        << QList<Answer>{Answer::json(400, R"({"error":"xx is not supported"})")}
        << LineResult::Kind::NoTranslation << u"xx is not supported"_s << 1;
    QTest::newRow("slow down is retried")
        << QList<Answer>{Answer::json(429, R"({"error":"Slowdown: 10 per 1 minute"})"), ok}
        << LineResult::Kind::Translated << u"Hallo Welt"_s << 2;
    QTest::newRow("500 ends the run")
        << QList<Answer>{Answer::json(500, R"({"error":"Cannot translate text"})")}
        << LineResult::Kind::TransportError
        << u"LibreTranslate answered with the status 500.\r\rCannot translate text"_s << 1;
    QTest::newRow("another server's 404 page")
        << QList<Answer>{Answer::text(404, "<html><h1>Not Found</h1></html>", "text/html")}
        << LineResult::Kind::ExchangeError
        << u"does not answer as LibreTranslate does (status 404)"_s << 1;
    QTest::newRow("a web page with 200")
        << QList<Answer>{Answer::text(200, "<html>Router login</html>", "text/html")}
        << LineResult::Kind::ExchangeError << u"Router login"_s << 1;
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
    server.enqueue(script);
    QNetworkAccessManager network;
    LibreTranslateEngine engine(&network, settingsFor(server, u"secret-lt-key"_s));
    EngineProbe probe(engine);
    const LineResult r = probe.translateOne(u"Hello world"_s);
    QCOMPARE(r.kind, kind);
    QCOMPARE(server.requestCount(), requests);
    if (kind == LineResult::Kind::Translated) {
        QCOMPARE(r.translation, text);
        return;
    }
    QVERIFY(r.translation.isEmpty());
    QVERIFY2(r.message.contains(text), qPrintable(r.message));
    QVERIFY(!r.message.contains(u"secret-lt-key"_s));
}

void TestLibreTranslateEngine::rowsWithoutAnswerFailAlone() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(Answer::json(200, R"({"translatedText":["eins",null]})"));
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

// A server with lower limits than ours refuses a batch: its lines go again one by one, and a
// server that answers a list with a single text is met the same way.
void TestLibreTranslateEngine::serverLimitsSendLinesAlone_data() {
    QTest::addColumn<int>("batchLimit");
    QTest::addColumn<int>("charLimit");
    QTest::addColumn<bool>("oldServer");
    QTest::newRow("batch limit") << 2 << -1 << false;
    QTest::newRow("character limit") << -1 << 12 << false;
    QTest::newRow("a text for a list") << -1 << -1 << true;
}

void TestLibreTranslateEngine::serverLimitsSendLinesAlone() {
    QFETCH(int, batchLimit);
    QFETCH(int, charLimit);
    QFETCH(bool, oldServer);
    FakeHttpServer server;
    QVERIFY(server.listen());
    FakeServices::LibreTranslateOptions options;
    options.batchLimit = batchLimit;
    options.charLimit = charLimit;
    const auto strict = FakeServices::libreTranslate(options);
    server.setHandler([strict, oldServer](const FakeHttpServer::Request &r) {
        const QJsonValue q = QJsonDocument::fromJson(r.body).object().value(u"q");
        if (oldServer && q.toArray().size() > 1)
            return Answer::json(200, R"({"translatedText":"all of it"})");
        return strict(r);
    });
    Engines::LibreTranslateSettings s = settingsFor(server);
    s.throughput = {1, 10};
    QNetworkAccessManager network;
    LibreTranslateEngine engine(&network, s);
    Results results(engine);
    EngineProbe probe(engine);
    const QStringList lines{u"first"_s, u"second"_s, u"third"_s, u"fourth"_s};
    probe.translate(lines);
    QCOMPARE(results.byLine.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(results.byLine.value(i).translation,
                 FakeServices::translated(lines.at(i), u"de"_s));
    QCOMPARE(server.requestCount(), 1 + lines.size());
}

void TestLibreTranslateEngine::readiness_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("to");
    QTest::addColumn<Readiness::State>("state");
    QTest::newRow("own server, no key")
        << u"http://127.0.0.1:5000"_s << QString() << u"de"_s << Readiness::State::Ready;
    QTest::newRow("plain http elsewhere without a key")
        << u"http://lt.lan:5000"_s << QString() << u"de"_s << Readiness::State::Ready;
    QTest::newRow("a key over plain http elsewhere")
        << u"http://lt.lan:5000"_s << u"k3y-1234"_s << u"de"_s << Readiness::State::Refused;
    QTest::newRow("a key over https")
        << u"https://lt.example"_s << u"k3y-1234"_s << u"de"_s << Readiness::State::Ready;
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
    const Readiness r = LibreTranslateEngine(&network, s).readiness();
    QCOMPARE(r.state, state);
    if (state != Readiness::State::Ready) {
        QCOMPARE(r.focusField, u"EditLibreTranslateURL"_s);
        QVERIFY(!r.text.isEmpty());
    }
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
    fetch.start(server.urlText() + u"/"_s);
    QVERIFY(done.wait(5000));
    QCOMPARE(server.lastRequest().method, QByteArray("GET"));
    QCOMPARE(server.lastRequest().target, QByteArray("/languages"));
    const auto languages = done.at(0).at(0).value<std::optional<LibreTranslateLanguages>>();
    QVERIFY(languages);
    QCOMPARE(languages->fromEntries(),
             (QStringList{u"English [en]"_s, u"German [de]"_s, u"French [fr]"_s, u"Spanish [es]"_s,
                          u"Japanese [ja]"_s}));
    QCOMPARE(languages->toEntriesFor(u"Japanese [ja]"_s), QStringList{u"English [en]"_s});
    QCOMPARE(languages->toEntries().at(languages->defaultToIndex()), u"Japanese [ja]"_s);
    QVERIFY(languages->offers(u"en"_s, u"ja"_s));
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
    QTest::newRow("an empty list") << Answer::json(200, "[]") << u"offers no languages"_s;
    QTest::newRow("no answer") << Answer::closeAtOnce() << u"did not give its languages"_s;
    // 600 languages with 600 targets each, every target another code: 3.8 MB of codes.
    QByteArray many = "[";
    for (int l = 0; l < 600; ++l) {
        many += QByteArray(l ? ",{" : "{") + R"("code":"l)" + QByteArray::number(l) +
                R"(","targets":[)";
        for (int t = 0; t < 600; ++t)
            many += (t ? ",\"" : "\"") + QByteArray::number(l * 600 + t) + '"';
        many += "]}";
    }
    QTest::newRow("more targets than any server has")
        << Answer::json(200, many + "]") << u"languages, more than the 1000 a list may hold"_s;
}

void TestLibreTranslateEngine::languagesThatCannotBeHad() {
    QFETCH(Answer, answer);
    QFETCH(QString, reason);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setDefaultAnswer(answer);
    QTemporaryDir dir;
    QNetworkAccessManager network;
    Engines::LibreTranslateLanguageFetch fetch(&network);
    fetch.setCacheFile(dir.filePath(u"languages.json"_s));
    QSignalSpy done(&fetch, &Engines::LibreTranslateLanguageFetch::finished);
    fetch.start(server.urlText());
    QVERIFY(done.wait(5000));
    QVERIFY(!done.at(0).at(0).value<std::optional<LibreTranslateLanguages>>());
    const QString message = done.at(0).at(1).toString();
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY(message.contains(server.urlText()));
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
    const auto languages = LibreTranslateLanguages::fromAnswer(answer);
    QVERIFY(languages);
    QCOMPARE(languages->fromEntries().size(), 600);
    QCOMPARE(languages->toEntries().size(), 600);
    QCOMPARE(languages->toEntries().at(599), u"L599 [l599]"_s);
    const QStringList targets = languages->toEntriesFor(u"L7 [l7]"_s);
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
    QCOMPARE(one->fromEntries(), (QStringList{u"English [en]"_s, u"German (DE) [de]"_s}));
    QVERIFY(one->store(u"http://a:5000/"_s, nullptr, file));
    QVERIFY(two->store(u"http://b:5000"_s, nullptr, file));
    QCOMPARE(LibreTranslateLanguages::cached(u"http://a:5000"_s, file)->fromEntries(),
             one->fromEntries());
    QCOMPARE(LibreTranslateLanguages::cached(u"http://b:5000/"_s, file)->fromEntries(),
             two->fromEntries());
    QVERIFY(!LibreTranslateLanguages::cached(u"http://c:5000"_s, file));
    // French translates into Spanish, which the server does not list as a source.
    QCOMPARE(two->toEntries(), QStringList{u"es [es]"_s});
}

QTEST_GUILESS_MAIN(TestLibreTranslateEngine)
#include "tst_libretranslateengine.moc"
