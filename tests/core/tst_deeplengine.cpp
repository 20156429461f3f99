// DeepL API v2 against a strict stand-in written from its documentation: request shape,
// formality, the service's limits and its error answers.
#include "engineprobe.h"
#include "engines/languageentry.h"
#include "engines/languagelists.h"
#include "engines/web/deeplengine.h"
#include "fakehttpserver.h"
#include "fakeservices.h"
#include "glossary/entry.h"
#include "glossary/termlist.h"
#include "glossary/termmatcher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QTest>

using namespace Qt::StringLiterals;
using Engines::DeepLEngine;
using Engines::LineResult;
using Engines::Readiness;
using Answer = FakeHttpServer::Answer;

// Registered so the enum types can serve as QTest data columns.
Q_DECLARE_METATYPE(LineResult::Kind)
Q_DECLARE_METATYPE(Readiness::State)

namespace {

// A key in the form hostFollowsTheKey treats as a free-plan key (ending in ":fx"); the tests also
// check that it never shows in a message.
const QString Key = u"0a1b2c3d-4e5f-6789-abcd-ef0123456789:fx"_s;

// Retry waits are a few milliseconds with no jitter, so retried rows finish quickly and the same
// way each run; three tries is what the "three tries in all" rows count on.
Engines::DeepLSettings settingsFor(const FakeHttpServer &server, const QString &to = u"DE"_s,
                                   const QString &formality = u"default"_s) {
    Engines::DeepLSettings s;
    s.key = Key;
    s.endpoint = server.urlText();
    s.fromCode = u"EN"_s;
    s.toCode = to;
    s.formality = formality;
    s.timeoutMs = 2000;
    s.retry.maxTries = 3;
    s.retry.firstBackoffMs = 5;
    s.retry.rateLimitBackoffMs = 5;
    s.retry.maxWaitMs = 20;
    s.retry.jitter = 0;
    s.retry.stopPollMs = 5;
    return s;
}

// Body that is not a JSON object gives an empty object, so comparisons fail instead of crashing.
QJsonObject bodyOf(const FakeHttpServer::Request &r) {
    return QJsonDocument::fromJson(r.body).object();
}

// Results by line, as the engine reported them.
struct Results {
    QMap<int, LineResult> byLine;
    explicit Results(Engines::Engine &engine) {
        QObject::connect(&engine, &Engines::Engine::lineFinished, &engine,
                         [this](int index, const LineResult &r) { byLine.insert(index, r); });
    }
};

} // namespace

class TestDeepLEngine : public QObject {
    Q_OBJECT
private slots:
    void request();
    void hostFollowsTheKey_data();
    void hostFollowsTheKey();
    void formality_data();
    void formality();
    void answers_data();
    void answers();
    void rowsWithoutAnswerFailAlone();
    void batchesStayWithinTheLimits();
    void readiness_data();
    void readiness();
    void languagesAsDocumented_data();
    void languagesAsDocumented();
    void everyListedLanguageIsTaken();
    void glossaryTakes_data();
    void glossaryTakes();
    void glossaryNotReadyIsWaitedFor();
    void wrongEndpointIsNoKeyProblem();
};

// Quotes, a tab and non-ASCII text must survive the JSON round trip; the server's answer is the
// target code, a colon and the text.
void TestDeepLEngine::request() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler(FakeServices::deepL(Key));
    QNetworkAccessManager network;
    DeepLEngine engine(&network, settingsFor(server, u"EN-GB"_s));
    EngineProbe probe(engine);
    const LineResult r = probe.translateOne(u"Say \"hi\"\tand 日本"_s);
    QCOMPARE(r.kind, LineResult::Kind::Translated);
    QCOMPARE(r.translation, u"EN-GB:Say \"hi\"\tand 日本"_s);
    const FakeHttpServer::Request &sent = server.lastRequest();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.target, QByteArray("/v2/translate"));
    QCOMPARE(sent.header("Authorization"), "DeepL-Auth-Key " + Key.toUtf8());
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    // The whole body is compared, so any extra field, a formality among them, fails the test.
    QCOMPARE(bodyOf(sent), (QJsonObject{{u"text"_s, QJsonArray{u"Say \"hi\"\tand 日本"_s}},
                                        {u"source_lang"_s, u"EN"_s},
                                        {u"target_lang"_s, u"EN-GB"_s}}));
}

void TestDeepLEngine::hostFollowsTheKey_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("url");
    // Trailing blanks and line breaks are trimmed before the suffix decides the host; a configured
    // endpoint wins, with /v2/translate appended.
    QTest::newRow("free key") << u"abc:fx"_s << QString()
                              << u"https://api-free.deepl.com/v2/translate"_s;
    QTest::newRow("free key pasted with a blank")
        << u"abc:fx \n"_s << QString() << u"https://api-free.deepl.com/v2/translate"_s;
    QTest::newRow("paid key") << u"abc"_s << QString() << u"https://api.deepl.com/v2/translate"_s;
    QTest::newRow("the setting wins")
        << u"abc:fx"_s << u"https://deepl.example/"_s << u"https://deepl.example/v2/translate"_s;
}

void TestDeepLEngine::hostFollowsTheKey() {
    QFETCH(QString, key);
    QFETCH(QString, endpoint);
    QFETCH(QString, url);
    Engines::DeepLSettings s;
    s.key = key;
    s.endpoint = endpoint;
    QNetworkAccessManager network;
    // requestUrl is worked out from the settings alone, with no request sent.
    QCOMPARE(DeepLEngine(&network, s).requestUrl().toString(), url);
}

// The service refuses a formality for a target without one: it is sent only where it counts.
void TestDeepLEngine::formality_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("formality");
    QTest::addColumn<QString>("sent"); // empty: no formality in the body
    QTest::newRow("German, more") << u"DE"_s << u"more"_s << u"more"_s;
    QTest::newRow("Brazilian Portuguese, less") << u"PT-BR"_s << u"less"_s << u"less"_s;
    QTest::newRow("Latin American Spanish, more") << u"ES-419"_s << u"more"_s << u"more"_s;
    QTest::newRow("Japanese, less") << u"JA"_s << u"less"_s << u"less"_s;
    QTest::newRow("British English has none") << u"EN-GB"_s << u"more"_s << QString();
    QTest::newRow("Chinese has none") << u"ZH-HANS"_s << u"less"_s << QString();
    // "default" is the service's own default, so it is left out even for a target that takes
    // formality.
    QTest::newRow("default is never sent") << u"DE"_s << u"default"_s << QString();
}

void TestDeepLEngine::formality() {
    QFETCH(QString, to);
    QFETCH(QString, formality);
    QFETCH(QString, sent);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler(FakeServices::deepL(Key));
    QNetworkAccessManager network;
    DeepLEngine engine(&network, settingsFor(server, to, formality));
    EngineProbe probe(engine);
    QCOMPARE(probe.translateOne(u"Hello."_s).kind, LineResult::Kind::Translated);
    // A missing field reads as an empty string, which matches the empty "sent" column.
    QCOMPARE(bodyOf(server.lastRequest()).value(u"formality").toString(), sent);
}

// Each row scripts the server's answers in order, the result kind expected, text the result must
// hold, and how many requests the engine may make.
void TestDeepLEngine::answers_data() {
    QTest::addColumn<QList<Answer>>("script");
    QTest::addColumn<LineResult::Kind>("kind");
    QTest::addColumn<QString>("text"); // translation, message or shown answer
    QTest::addColumn<int>("requests");

    // The answer's text ends in a line break that the expected translation does not have.
    const Answer ok = Answer::json(200, R"({"translations":[{"detected_source_language":"EN",)"
                                        R"("text":"Hallo \"Welt\"\n"}]})");
    QTest::newRow("translated") << QList<Answer>{ok} << LineResult::Kind::Translated
                                << u"Hallo \"Welt\""_s << 1;
    // A refused key gives the service's message, then the credentials prompt after a blank line.
    QTest::newRow("key refused: the service's words and the credentials prompt")
        << QList<Answer>{Answer::json(403, R"({"message":"Authorization failed. Please supply )"
                                           R"(a valid auth_key parameter."})")}
        << LineResult::Kind::ExchangeError
        << u"DeepL refused the API key (status 403): Authorization failed. Please supply a valid "
           "auth_key parameter.\r\r"_s +
               DeepLEngine::credentialsPrompt()
        << 1;
    // The same 403 status but a wrong-endpoint message points at the endpoint setting instead of
    // the key.
    QTest::newRow("wrong endpoint: the service's words and the address setting")
        << QList<Answer>{Answer::json(403,
                                      R"({"message":"Wrong endpoint. Use https://api.deepl.com"})")}
        << LineResult::Kind::ExchangeError
        << u"(status 403): Wrong endpoint. Use https://api.deepl.com\r\rThe address is the DeepL "
           "address setting (DeepLEndpoint)"_s
        << 1;
    // Quota exhausted is not retried: one request.
    QTest::newRow("quota exceeded ends the run")
        << QList<Answer>{Answer::json(456, R"({"message":"Quota exceeded"})")}
        << LineResult::Kind::ExchangeError << u"quota"_s << 1;
    // Rate-limit statuses 429 and 529 are sent again and the second answer succeeds.
    QTest::newRow("429 is retried")
        << QList<Answer>{Answer::json(429, R"({"message":"Too many requests"})"), ok}
        << LineResult::Kind::Translated << u"Hallo \"Welt\""_s << 2;
    QTest::newRow("529 is retried")
        << QList<Answer>{Answer::json(529, R"({"message":"Too many requests"})"), ok}
        << LineResult::Kind::Translated << u"Hallo \"Welt\""_s << 2;
    // Three 503 answers use up the three tries; the last answer's message is shown.
    QTest::newRow("503 is retried, three tries in all")
        << QList<Answer>{Answer::json(503, "{}"), Answer::json(503, "{}"),
                         Answer::json(503, R"({"message":"Service unavailable"})")}
        << LineResult::Kind::TransportError
        << u"DeepL answered with the status 503.\r\rService unavailable"_s << 3;
    QTest::newRow("500 is sent again")
        << QList<Answer>{Answer::json(500, R"({"message":"Internal error"})"), ok}
        << LineResult::Kind::Translated << u"Hallo \"Welt\""_s << 2;
    // After three 504 answers, the message also says how many times the request was sent.
    QTest::newRow("504 three times ends the run")
        << QList<Answer>{Answer::json(504, "{}"), Answer::json(504, "{}"),
                         Answer::json(504, R"({"message":"Gateway timeout"})")}
        << LineResult::Kind::TransportError
        << u"DeepL answered with the status 504.\r\rGateway timeout\r\rIt was sent 3 times"_s << 3;
    // A 400 is not retried and counts as no translation, showing the service's message.
    QTest::newRow("400 shows the service's message")
        << QList<Answer>{Answer::json(400,
                                      R"({"message":"Value for 'target_lang' not supported."})")}
        << LineResult::Kind::NoTranslation << u"Value for 'target_lang' not supported."_s << 1;
    // An HTML page with status 200 is not taken as a translation.
    QTest::newRow("a web page is no DeepL answer")
        << QList<Answer>{Answer::text(200, "<html><body>Welcome</body></html>", "text/html")}
        << LineResult::Kind::ExchangeError << u"is not a DeepL answer"_s << 1;
    // An empty translations array fails just this line.
    QTest::newRow("an answer without translations")
        << QList<Answer>{Answer::json(200, R"({"translations":[]})")}
        << LineResult::Kind::LineFailed << u"DeepL sent no translation for this line."_s << 1;
}

void TestDeepLEngine::answers() {
    QFETCH(QList<Answer>, script);
    QFETCH(LineResult::Kind, kind);
    QFETCH(QString, text);
    QFETCH(int, requests);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(script);
    QNetworkAccessManager network;
    DeepLEngine engine(&network, settingsFor(server));
    EngineProbe probe(engine);
    const LineResult r = probe.translateOne(u"Hello \"world\""_s);
    QCOMPARE(r.kind, kind);
    QCOMPARE(server.requestCount(), requests);
    // Translated rows check the text exactly; every other kind checks that the message contains
    // the column's text.
    if (kind == LineResult::Kind::Translated) {
        QCOMPARE(r.translation, text);
        return;
    }
    // No error text ever poses as a translation, and the key never shows.
    QVERIFY(r.translation.isEmpty());
    QVERIFY2(r.message.contains(text), qPrintable(r.message));
    QVERIFY(!r.message.contains(Key));
}

// An answer with fewer translations than texts: the rows left over fail, none is shifted.
void TestDeepLEngine::rowsWithoutAnswerFailAlone() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(Answer::json(200, R"({"translations":[{"text":"eins"},{"text":"zwei"}]})"));
    Engines::DeepLSettings s = settingsFor(server);
    // The throughput settings allow all three lines in one request, as the single request counted
    // below confirms.
    s.throughput = {1, DeepLEngine::MaxTexts};
    QNetworkAccessManager network;
    DeepLEngine engine(&network, s);
    Results results(engine);
    EngineProbe probe(engine);
    probe.translate({u"one"_s, u"two"_s, u"three"_s});
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(results.byLine.size(), 3);
    QCOMPARE(results.byLine.value(0).translation, u"eins"_s);
    QCOMPARE(results.byLine.value(1).translation, u"zwei"_s);
    // Answers are matched to lines by position: the first two keep their own translations and only
    // the third fails.
    QCOMPARE(results.byLine.value(2).kind, LineResult::Kind::LineFailed);
    QVERIFY(results.byLine.value(2).translation.isEmpty());
}

// At most 50 texts and 128 KiB a request; the stand-in refuses anything more.
void TestDeepLEngine::batchesStayWithinTheLimits() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler(FakeServices::deepL(Key));
    Engines::DeepLSettings s = settingsFor(server);
    // These throughput settings let the request limits, not the settings, decide how lines are
    // grouped.
    s.throughput = {2, 1000};
    QNetworkAccessManager network;
    DeepLEngine engine(&network, s);
    Results results(engine);
    QStringList lines;
    for (int i = 0; i < 120; ++i)
        lines.append(u"line %1"_s.arg(i));
    // 'é' takes two bytes in UTF-8, so each wide line is 60,000 bytes; two fit under 131,072 bytes
    // and three do not.
    const QString wide(30000, u'é'); // 60,000 bytes: two of them fill a request
    lines << wide << wide << wide;
    // 140,000 bytes on its own is over the limit, so this line can never be sent.
    const QString tooWide(70000, u'é'); // 140,000 bytes alone
    lines << tooWide << u"last"_s;
    // An empty result from beginRun means the run may start.
    QVERIFY(engine.beginRun().isEmpty());
    engine.translate(lines);
    // The line that is too long fails alone; the run goes on past it.
    QTRY_COMPARE_WITH_TIMEOUT(results.byLine.size(), lines.size(), 10000);
    engine.endRun();
    for (int i = 0; i < lines.size(); ++i) {
        const LineResult &r = results.byLine.value(i);
        if (lines.at(i) == tooWide) {
            QCOMPARE(r.kind, LineResult::Kind::LineFailed);
            QVERIFY(r.message.startsWith(u"This line was not sent: DeepL takes requests of at "
                                         "most 131072 bytes (128 KiB)"_s));
            continue;
        }
        QCOMPARE(r.kind, LineResult::Kind::Translated);
        QCOMPARE(r.translation, FakeServices::translated(lines.at(i), u"DE"_s));
    }
    for (const FakeHttpServer::Request &r : server.requests()) {
        // Every request the server saw is checked against both limits.
        QVERIFY(r.body.size() <= DeepLEngine::MaxRequestBytes);
        QVERIFY(bodyOf(r).value(u"text").toArray().size() <= DeepLEngine::MaxTexts);
    }
    // Of the 120 short lines, 50 and 50 fill the first two requests; the remaining 20 with two
    // wide lines stay under 131,072 bytes in the third.
    QCOMPARE(server.requestCount(), 5); // 50 + 50 + (20 + two wide) + wide + last
}

void TestDeepLEngine::readiness_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<Readiness::State>("state");
    QTest::newRow("ready") << Key << QString() << Readiness::State::Ready;
    // A key of only blanks asks for credentials, a key holding a line break is refused, and plain
    // http is allowed only to this machine.
    QTest::newRow("blank key") << u" \t"_s << QString() << Readiness::State::NeedsCredentials;
    QTest::newRow("key with a line break")
        << Key + u"\nX: y"_s << QString() << Readiness::State::Refused;
    QTest::newRow("plain http elsewhere")
        << Key << u"http://deepl.example"_s << Readiness::State::Refused;
    QTest::newRow("plain http to this machine")
        << Key << u"http://127.0.0.1:8080"_s << Readiness::State::Ready;
}

void TestDeepLEngine::readiness() {
    QFETCH(QString, key);
    QFETCH(QString, endpoint);
    QFETCH(Readiness::State, state);
    Engines::DeepLSettings s;
    s.key = key;
    s.endpoint = endpoint;
    s.fromCode = u"EN"_s;
    s.toCode = u"DE"_s;
    QNetworkAccessManager network;
    const Readiness r = DeepLEngine(&network, s).readiness();
    QCOMPARE(r.state, state);
    // Any state other than Ready puts focus on the key field.
    if (state != Readiness::State::Ready)
        QCOMPARE(r.focusField, u"EditDeepLKey"_s);
    if (state == Readiness::State::NeedsCredentials)
        QCOMPARE(r.text, DeepLEngine::credentialsPrompt());
    // No readiness text contains the key.
    QVERIFY(!r.text.contains(Key));
}

// DeepL's languages as its documentation lists them today: 114 sources and 120 targets, with
// each target's formality and each language's glossaries.
void TestDeepLEngine::languagesAsDocumented_data() {
    QTest::addColumn<QString>("name"); // as a user names it on the command line
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("source");
    QTest::addColumn<bool>("target");
    QTest::addColumn<bool>("formality");
    QTest::addColumn<bool>("glossary");
    QTest::newRow("German") << u"German"_s << u"DE"_s << true << true << true << true;
    QTest::newRow("Croatian, since 2026")
        << u"Croatian"_s << u"HR"_s << true << true << false << false;
    QTest::newRow("Hindi") << u"Hindi"_s << u"HI"_s << true << true << false << false;
    QTest::newRow("Catalan") << u"Catalan"_s << u"CA"_s << true << true << false << false;
    QTest::newRow("Serbian") << u"Serbian"_s << u"SR"_s << true << true << false << false;
    QTest::newRow("Cantonese, three letters")
        << u"Cantonese"_s << u"YUE"_s << true << true << false << false;
    QTest::newRow("Thai has no glossaries")
        << u"Thai"_s << u"TH"_s << true << true << false << false;
    QTest::newRow("Hebrew has") << u"Hebrew"_s << u"HE"_s << true << true << false << true;
    QTest::newRow("Swiss German, a target")
        << u"German (Swiss)"_s << u"DE-CH"_s << false << true << false << true;
    QTest::newRow("Canadian French")
        << u"French (Canadian)"_s << u"FR-CA"_s << false << true << false << true;
    QTest::newRow("Latin American Spanish")
        << u"Spanish (Latin America)"_s << u"ES-419"_s << false << true << true << true;
    QTest::newRow("English, a source only")
        << u"English"_s << u"EN"_s << true << false << false << true;
}

void TestDeepLEngine::languagesAsDocumented() {
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(bool, source);
    QFETCH(bool, target);
    QFETCH(bool, formality);
    QFETCH(bool, glossary);
    const QStringList &from = Engines::LanguageLists::deepLFrom();
    const QStringList &to = Engines::LanguageLists::deepLTo();
    // List sizes as the test expects them: 114 sources and 120 targets.
    QCOMPARE(from.size(), 114);
    QCOMPARE(to.size(), 120);
    // A fresh start still offers English into Japanese, wherever the lists put them.
    QCOMPARE(from.at(Engines::LanguageLists::defaultFromIndex(Engines::EngineId::DeepL)),
             u"English [EN]"_s);
    QCOMPARE(to.at(Engines::LanguageLists::defaultToIndex(Engines::EngineId::DeepL)),
             u"Japanese [JA]"_s);
    // Finds an entry by its lower-cased language name and returns its code, or an empty string if
    // no entry has that name. Comparing with the row's code gives whether the list holds that
    // language under that code; English is absent from the targets because those list only
    // regional English entries.
    const auto codeOf = [](const QStringList &entries, const QString &languageName) {
        const int at = Engines::findEntryByLanguageName(entries, Engines::asciiLower(languageName));
        return at < 0 ? QString() : Engines::languageCodeOf(entries.at(at));
    };
    QCOMPARE(codeOf(from, name) == code, source);
    QCOMPARE(codeOf(to, name) == code, target);
    // Formality and glossary support are decided from the code alone; glossaries are checked from
    // English as the source.
    QCOMPARE(DeepLEngine::targetTakesFormality(code), formality);
    QCOMPARE(DeepLEngine::glossaryCovers(u"EN"_s, code), glossary);
}

// Every entry of both lists goes through the stand-in, whose lists are the documentation's.
void TestDeepLEngine::everyListedLanguageIsTaken() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler(FakeServices::deepL(Key));
    QNetworkAccessManager network;
    // Each target goes out with formality "more", so a target without formality passes only if the
    // engine leaves that field out.
    for (const QString &entry : Engines::LanguageLists::deepLTo()) {
        DeepLEngine engine(&network,
                           settingsFor(server, Engines::languageCodeOf(entry), u"more"_s));
        EngineProbe probe(engine);
        QVERIFY2(probe.translateOne(u"Hello."_s).isTranslated(), qPrintable(entry));
    }
    // Each source is translated into the default German target.
    for (const QString &entry : Engines::LanguageLists::deepLFrom()) {
        Engines::DeepLSettings s = settingsFor(server);
        s.fromCode = Engines::languageCodeOf(entry);
        DeepLEngine engine(&network, s);
        EngineProbe probe(engine);
        QVERIFY2(probe.translateOne(u"Hello."_s).isTranslated(), qPrintable(entry));
    }
}

// What a DeepL glossary holds; the rest goes as placeholders.
void TestDeepLEngine::glossaryTakes_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("taken");
    QTest::newRow("plain") << u"invoice"_s << u"Rechnung"_s << true;
    QTest::newRow("kept as it is") << u"Mirelund"_s << u"Mirelund"_s << true;
    // 512 'é' make 1,024 bytes in UTF-8 and are taken; one more ASCII byte makes 1,025 and is not.
    QTest::newRow("1,024 bytes") << QString(512, u'é') << u"x"_s << true;
    QTest::newRow("1,025 bytes") << QString(512, u'é') + u'e' << u"x"_s << false;
    QTest::newRow("a tab") << u"a\tb"_s << u"x"_s << false;
    QTest::newRow("a line break in the target") << u"ab"_s << u"x\ny"_s << false;
    QTest::newRow("a C1 control") << u"a\u0085b"_s << u"x"_s << false;
    QTest::newRow("a line separator") << u"a\u2028b"_s << u"x"_s << false;
    // Tabs, line breaks, C1 controls, line separators and a trailing no-break space each keep an
    // entry out of the glossary.
    QTest::newRow("a no-break space at the end") << u"ab"_s << u"x\u00a0"_s << false;
}

void TestDeepLEngine::glossaryTakes() {
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(bool, taken);
    // A static check; no network is involved.
    QCOMPARE(DeepLEngine::glossaryTakes(Glossary::Entry{source, target}), taken);
}

// A glossary DeepL answers "ready": false is asked about again until it is, and only then used.
void TestDeepLEngine::glossaryNotReadyIsWaitedFor() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    FakeServices::DeepLOptions options;
    options.key = Key;
    // The server answers "not ready" three times before the glossary is ready.
    options.glossaryNotReadyAnswers = 3;
    server.setHandler(FakeServices::deepL(options));
    QNetworkAccessManager network;
    DeepLEngine engine(&network, settingsFor(server));
    Glossary::TermList terms;
    terms.add({u"invoice"_s, u"Rechnung"_s});
    engine.setGlossary(std::make_shared<const Glossary::TermMatcher>(terms));
    EngineProbe probe(engine);
    const LineResult r = probe.translateOne(u"The invoice is due."_s);
    engine.setGlossary(nullptr);
    QCOMPARE(r.kind, LineResult::Kind::Translated);
    // The server applied the glossary: "invoice" came back as "Rechnung".
    QCOMPARE(r.translation, u"DE:The Rechnung is due."_s);
    QStringList asked;
    for (const FakeHttpServer::Request &request : server.requests())
        asked.append(QString::fromLatin1(request.method) + u' ' + request.path);
    // The first five requests must be: create the glossary, ask about it three times, then
    // translate. The poll path holds the glossary's id, known only after creation, so the expected
    // poll entries are replaced with the path actually used by the second request.
    QCOMPARE(
        asked.mid(0, 5),
        (QStringList{u"POST /v2/glossaries"_s, u"GET /v2/glossaries/"_s, u"GET /v2/glossaries/"_s,
                     u"GET /v2/glossaries/"_s, u"POST /v2/translate"_s})
            .replaceInStrings(u"GET /v2/glossaries/"_s, u"GET "_s + server.requests().at(1).path));
}

// A free key sent to the paid API's address (set by hand): DeepL's own words and the setting
// to look at, and no request for the key.
void TestDeepLEngine::wrongEndpointIsNoKeyProblem() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    FakeServices::DeepLOptions options;
    options.key = Key;
    // The server runs as the paid plan, so it answers this free-plan key with a wrong-endpoint
    // 403.
    options.plan = FakeServices::DeepLOptions::Plan::Pro;
    server.setHandler(FakeServices::deepL(options));
    QNetworkAccessManager network;
    DeepLEngine engine(&network, settingsFor(server));
    EngineProbe probe(engine);
    const LineResult r = probe.translateOne(u"Hello."_s);
    QCOMPARE(r.kind, LineResult::Kind::ExchangeError);
    QVERIFY2(r.message.contains(u"Wrong endpoint. Use https://api-free.deepl.com"_s),
             qPrintable(r.message));
    QVERIFY2(r.message.contains(u"DeepLEndpoint"_s), qPrintable(r.message));
    // A wrong endpoint does not send the user to re-enter the key.
    QVERIFY(!r.message.contains(DeepLEngine::credentialsPrompt()));
    // Not retried: one request.
    QCOMPARE(server.requestCount(), 1);
}

QTEST_GUILESS_MAIN(TestDeepLEngine)
#include "tst_deeplengine.moc"
