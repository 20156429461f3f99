/*
 * Exercises OpenAIEngine against a local FakeHttpServer. Each test feeds the server a queue of
 * scripted answers, a default answer or a handler from FakeServices, and builds the settings with
 * settingsFor. The engine is then driven one line at a time through EngineProbe, or through a
 * whole run, where RunDriver fills a RowModel and RunRecorder collects the outcome, warnings and
 * error boxes. The checks cover the request path and byte-exact JSON body for each model family,
 * how answers and HTTP errors become LineResult kinds and texts, the retry counts read back
 * through requestCount, readiness of the settings, and that the key never reaches a message or
 * response text. joinedLines and answerIn are static helpers, and they are tested directly.
 */
#include "batch/rowmodel.h"
#include "batch/textlines.h"
#include "engineprobe.h"
#include "engines/rundriver.h"
#include "engines/web/openaiengine.h"
#include "fakehttpserver.h"
#include "fakeservices.h"

#include "runrecorder.h"
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>

using namespace Qt::StringLiterals;
using Engines::LineResult;
using Engines::OpenAIEngine;
using Engines::Readiness;
using Answer = FakeHttpServer::Answer;

// These enums are used as QTest data columns and fetched with QFETCH, which requires them to be
// registered metatypes.
Q_DECLARE_METATYPE(LineResult::Kind)
Q_DECLARE_METATYPE(Readiness::State)

namespace {

// A fixed test key. Several tests check that it never appears in messages, warnings or response
// texts, and one row puts it inside a service error to see it replaced.
const QString Key = u"sk-test-0123456789abcdef"_s;

// Retry timings are tiny so that retried rows finish quickly: three tries, 5 ms backoffs, waits
// capped at 20 and no jitter. Max tokens 1000, temperature 0.1 and English→Japanese are the values
// that the expected bodies, messages and PromptHead assume.
Engines::OpenAISettings settingsFor(const FakeHttpServer &server) {
    Engines::OpenAISettings s;
    s.key = Key;
    s.endpoint = server.urlText();
    s.model = u"gpt-4o-mini"_s;
    s.temperature = u"0.1"_s;
    s.maxTokens = 1000;
    s.delayMs = 0;
    s.fromEntry = u"English [en]"_s;
    s.toEntry = u"Japanese [ja]"_s;
    s.timeoutMs = 2000;
    s.retry.maxTries = 3;
    s.retry.firstBackoffMs = 5;
    s.retry.rateLimitBackoffMs = 5;
    s.retry.maxWaitMs = 20;
    s.retry.jitter = 0;
    s.retry.stopPollMs = 5;
    return s;
}

// A chat answer carries its text in choices[0].message.content, next to finish_reason. Passing
// "length" or "content_filter" as the finish reason drives the cut-off rows. The body is indented,
// so the reader must not depend on compact JSON.
QByteArray chatAnswer(const QString &content, const QString &finishReason = u"stop"_s) {
    const QJsonObject root{
        {u"id"_s, u"chatcmpl-1"_s},
        {u"object"_s, u"chat.completion"_s},
        {u"model"_s, u"gpt-4o-mini-2024-07-18"_s},
        {u"choices"_s,
         QJsonArray{QJsonObject{
             {u"index"_s, 0},
             {u"message"_s, QJsonObject{{u"role"_s, u"assistant"_s}, {u"content"_s, content}}},
             {u"finish_reason"_s, finishReason}}}},
        {u"usage"_s, QJsonObject{{u"prompt_tokens"_s, 31},
                                 {u"completion_tokens"_s, 4},
                                 {u"total_tokens"_s, 35}}}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// A completion answer carries its text in choices[0].text instead. The body is compact, unlike
// chatAnswer's.
QByteArray completionAnswer(const QString &text, const QString &finishReason = u"stop"_s) {
    const QJsonObject root{
        {u"object"_s, u"text_completion"_s},
        {u"choices"_s,
         QJsonArray{
             QJsonObject{{u"text"_s, text}, {u"index"_s, 0}, {u"finish_reason"_s, finishReason}}}},
        {u"usage"_s, QJsonObject{{u"prompt_tokens"_s, 5},
                                 {u"completion_tokens"_s, 7},
                                 {u"total_tokens"_s, 12}}}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// The parts are pasted in without JSON escaping, so callers pass text with no quote or backslash.
// The code is written as a string even when it is empty.
QByteArray errorObject(const char *message, const char *type, const char *code) {
    return QByteArray(R"({"error":{"message":")") + message + R"(","type":")" + type +
           R"(","param":null,"code":")" + code + R"("}})";
}

// This must match the prompt head the engine builds for English→Japanese with auto-detect off.
// "\r\r" here are two real carriage returns; in the JSON bodies of request_data they appear
// escaped as backslash-r.
const QString PromptHead =
    u"Act as translator. Translate the text below. From English to Japanese. Do not write "
    "anything else other than the translation.\r\r"_s;

} // namespace

class TestOpenAIEngine : public QObject {
    Q_OBJECT
private slots:
    void request_data();
    void request();
    void answers_data();
    void answers();
    void joinedLines_data();
    void joinedLines();
    void readiness_data();
    void readiness();
    void serviceErrorEndsRunWithWarning();
    void cutOffAnswerFailsItsRowOnly();
    void keyIsSentWithoutBlanksAndNeverWithALineBreak();
    void warningShowsLongLineCut();
    void noConnectionShowsErrorBox();
    void settingsChangedDuringARunCountFromTheNextRow();
    void endpointFollowsTheModel_data();
    void endpointFollowsTheModel();
    void reasoningHasRoomToThink_data();
    void reasoningHasRoomToThink();
    void responsesAnswers_data();
    void responsesAnswers();
};

// Each row gives the settings that vary and the line, together with the request path and the exact
// body the engine must send.
void TestOpenAIEngine::request_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("autoDetect");
    QTest::addColumn<QString>("toEntry");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");

    const QByteArray chat = "/v1/chat/completions";
    const QByteArray completions = "/v1/completions";
    // A raw string, so \r stays a backslash and an r, which is how QJsonDocument writes a carriage
    // return in the body.
    const QByteArray head =
        R"(Act as translator. Translate the text below. From English to Japanese. Do not write )"
        R"(anything else other than the translation.\r\r)";
    // QJsonObject keeps its keys sorted, so the expected bodies list them alphabetically. They are
    // compared byte for byte.
    QTest::newRow("gpt-4o-mini")
        << u"gpt-4o-mini"_s << false << u"Japanese [ja]"_s << u"0.1"_s << u"Hello."_s << chat
        << QByteArray(R"({"max_tokens":1000,"messages":[{"content":")" + head +
                      R"(Hello.","role":"user"}],"model":"gpt-4o-mini","temperature":0.1})");
    // With auto-detect on, "From English" is dropped and the prompt reads "To Japanese".
    QTest::newRow("auto detect names only the target")
        << u"gpt-4o"_s << true << u"Japanese [ja]"_s << u"0.1"_s << u"Hello."_s << chat
        << QByteArray(R"({"max_tokens":1000,"messages":[{"content":"Act as translator. )"
                      R"(Translate the text below. To Japanese. Do not write anything else other )"
                      R"(than the translation.\r\rHello.","role":"user"}],"model":"gpt-4o",)"
                      R"("temperature":0.1})");
    // Reasoning models refuse max_tokens and any temperature but their own; they get room to
    // think beside the answer's tokens, and a low effort.
    for (const char *model : {"o1-mini", "o3-mini", "o4-mini", "gpt-5", "gpt-5-nano"}) {
        // 25000 is Max Tokens 1000 plus 24000 for reasoning, the same 24000 that the reasoning
        // cut-off message reports. The 0.7 temperature is given but must not be sent, and the
        // effort is "low".
        QTest::addRow("%s: completion tokens with room to think, low effort", model)
            << QString::fromLatin1(model) << false << u"Japanese [ja]"_s << u"0.7"_s << u"Hi"_s
            << chat
            << QByteArray(R"({"max_completion_tokens":25000,"messages":[{"content":")" + head +
                          R"(Hi","role":"user"}],"model":")" + model +
                          R"(","reasoning_effort":"low"})");
    }
    QTest::newRow("gpt-4.1 is no reasoning model")
        << u"gpt-4.1"_s << false << u"Japanese [ja]"_s << u"0.7"_s << u"Hi"_s << chat
        << QByteArray(R"({"max_tokens":1000,"messages":[{"content":")" + head +
                      R"(Hi","role":"user"}],"model":"gpt-4.1","temperature":0.7})");
    // Only a name that starts with o1 counts as a reasoning model, so "my-o1-model" is a plain
    // chat request with its temperature 0 sent.
    QTest::newRow("o1 inside the name is a chat model")
        << u"my-o1-model"_s << false << u"Japanese [ja]"_s << u"0"_s << u"Hi"_s << chat
        << QByteArray(R"({"max_tokens":1000,"messages":[{"content":")" + head +
                      R"(Hi","role":"user"}],"model":"my-o1-model","temperature":0})");
    // A completion model gets /v1/completions with a "prompt" field in place of "messages".
    QTest::newRow("other names use completions")
        << u"davinci-002"_s << false << u"Japanese [ja]"_s << u"0.1"_s << u"Hi"_s << completions
        << QByteArray(R"({"max_tokens":1000,"model":"davinci-002","prompt":")" + head +
                      R"(Hi","temperature":0.1})");
    // The family check is case-sensitive: "GPT-4" falls to completions.
    QTest::newRow("GPT in capitals is not gpt")
        << u"GPT-4"_s << false << u"Japanese [ja]"_s << u"0.1"_s << u"Hi"_s << completions
        << QByteArray(R"({"max_tokens":1000,"model":"GPT-4","prompt":")" + head +
                      R"(Hi","temperature":0.1})");
    // The line is escaped only by JSON. The tab becomes backslash-t, the quote becomes
    // backslash-quote and the backslash is doubled, while the Japanese text and "50%" pass through
    // as UTF-8.
    QTest::newRow("plain text, not percent-encoded")
        << u"gpt-4"_s << false << u"Japanese [ja]"_s << u"1"_s << u"日本語\t\"x\" 50% \\"_s << chat
        << QByteArray(R"({"max_tokens":1000,"messages":[{"content":")" + head +
                      u"日本語\\t\\\"x\\\" 50% \\\\"_s.toUtf8() +
                      R"(","role":"user"}],"model":"gpt-4","temperature":1})");
    // The prompt takes the name before " [", keeping the stray "(" in "Uzbek (Latin". The
    // temperature " 0.25 " is trimmed and sent as the number 0.25.
    QTest::newRow("name with a stray parenthesis")
        << u"gpt-4"_s << false << u"Uzbek (Latin [uz]"_s << u" 0.25 "_s << u"Hi"_s << chat
        << QByteArray(R"({"max_tokens":1000,"messages":[{"content":"Act as translator. )"
                      R"(Translate the text below. From English to Uzbek (Latin. Do not write )"
                      R"(anything else other than the translation.\r\rHi","role":"user"}],)"
                      R"("model":"gpt-4","temperature":0.25})");
}

void TestOpenAIEngine::request() {
    QFETCH(QString, model);
    QFETCH(bool, autoDetect);
    QFETCH(QString, toEntry);
    QFETCH(QString, temperature);
    QFETCH(QString, line);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);

    FakeHttpServer server;
    QVERIFY(server.listen());
    // The default answer is shaped for the family the model falls in, so the reply parses on
    // whichever endpoint the engine picks.
    const bool completion = OpenAIEngine::familyOf(model) == OpenAIEngine::ModelFamily::Completion;
    server.setDefaultAnswer(
        Answer::json(200, completion ? completionAnswer(u"x"_s) : chatAnswer(u"x"_s)));
    Engines::OpenAISettings s = settingsFor(server);
    s.model = model;
    s.autoDetect = autoDetect;
    s.toEntry = toEntry;
    s.temperature = temperature;
    QNetworkAccessManager network;
    OpenAIEngine engine(&network, s);
    QVERIFY(engine.readiness().isReady());
    EngineProbe probe(engine);
    QCOMPARE(probe.translateOne(line).translation, u"x"_s);
    const FakeHttpServer::Request &r = server.lastRequest();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.target, path);
    QCOMPARE(r.header("Authorization"), "Bearer " + Key.toUtf8());
    QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(r.body, body);
}

// The script is served answer by answer. "requests" is how many of those answers the engine used
// up, retries included.
void TestOpenAIEngine::answers_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<QList<Answer>>("script");
    QTest::addColumn<LineResult::Kind>("kind");
    QTest::addColumn<QString>("text"); // translation, warning body or error message
    QTest::addColumn<int>("requests");

    const QString chat = u"gpt-4o-mini"_s;
    QTest::newRow("chat with usage")
        << chat << QList<Answer>{Answer::json(200, chatAnswer(u"こんにちは。"_s))}
        << LineResult::Kind::Translated << u"こんにちは。"_s << 1;
    QTest::newRow("completion") << u"davinci-002"_s
                                << QList<Answer>{Answer::json(200,
                                                              completionAnswer(u"\n\nBonjour."_s))}
                                << LineResult::Kind::Translated << u"Bonjour."_s << 1;
    // Lines are trimmed and joined with single spaces. The empty line between "one" and "two" adds
    // a second blank, giving "one  two three".
    QTest::newRow("answer of several lines")
        << chat << QList<Answer>{Answer::json(200, chatAnswer(u" one \r\n\r\ntwo\rthree "_s))}
        << LineResult::Kind::Translated << u"one  two three"_s << 1;
    QTest::newRow("without usage (local servers)")
        << chat
        << QList<Answer>{Answer::json(200, R"({"choices":[{"message":{"content":"Hallo"}}]})")}
        << LineResult::Kind::Translated << u"Hallo"_s << 1;
    // A content of only whitespace is no translation, and there is no service text to show.
    QTest::newRow("empty answer") << chat << QList<Answer>{Answer::json(200, chatAnswer(u" \n "_s))}
                                  << LineResult::Kind::NoTranslation << QString() << 1;
    // The refusal text is trimmed of its trailing newline and fails the line with its own message.
    QTest::newRow("refusal")
        << chat
        << QList<Answer>{Answer::json(
               200, R"({"choices":[{"message":{"content":null,"refusal":"I can't help.\n"},)"
                    R"("finish_reason":"stop"}]})")}
        << LineResult::Kind::LineFailed
        << u"OpenAI declined to translate this line: I can't help."_s << 1;
    // A refusal fails the line even when some content comes with it.
    QTest::newRow("refusal beside some content")
        << chat
        << QList<Answer>{Answer::json(
               200, R"({"choices":[{"message":{"content":"Sorry","refusal":"No."}}]})")}
        << LineResult::Kind::LineFailed << u"OpenAI declined to translate this line: No."_s << 1;
    QTest::newRow("null content without a refusal")
        << chat << QList<Answer>{Answer::json(200, R"({"choices":[{"message":{"content":null}}]})")}
        << LineResult::Kind::NoTranslation << QString() << 1;
    QTest::newRow("cut off at the token limit")
        << chat << QList<Answer>{Answer::json(200, chatAnswer(u"こんにち"_s, u"length"_s))}
        << LineResult::Kind::LineFailed
        << u"The answer was cut off at the token limit (Max Tokens 1000); raise Max Tokens."_s << 1;
    // For a reasoning model, the message adds the 24000 reasoning tokens and names the other
    // settings that can be changed.
    QTest::newRow("reasoning used up every token")
        << u"o3-mini"_s << QList<Answer>{Answer::json(200, chatAnswer(QString(), u"length"_s))}
        << LineResult::Kind::LineFailed
        << u"The answer was cut off at the token limit (Max Tokens 1000 and 24000 more to reason "
           "with); raise Max Tokens or OpenAIReasoningTokens, or lower OpenAIReasoningEffort."_s
        << 1;
    QTest::newRow("completion cut off at the token limit")
        << u"davinci-002"_s
        << QList<Answer>{Answer::json(200, completionAnswer(u"Bonj"_s, u"length"_s))}
        << LineResult::Kind::LineFailed
        << u"The answer was cut off at the token limit (Max Tokens 1000); raise Max Tokens."_s << 1;
    QTest::newRow("cut off by the content filter")
        << chat << QList<Answer>{Answer::json(200, chatAnswer(u"Half"_s, u"content_filter"_s))}
        << LineResult::Kind::LineFailed
        << u"The answer was cut off by the content filter of OpenAI."_s << 1;
    // The service quotes the key back in its message. The expected text has it replaced by "***".
    QTest::newRow("wrong key")
        << chat
        << QList<Answer>{Answer::json(
               401, errorObject("Incorrect API key provided: sk-test-0123456789abcdef. "
                                "You can find your API key at "
                                "https://platform.openai.com/account/api-keys.",
                                "invalid_request_error", "invalid_api_key"))}
        << LineResult::Kind::NoTranslation
        << u"Incorrect API key provided: ***. You can find your API key at "
           "https://platform.openai.com/account/api-keys."_s
        << 1;
    // A 429 with insufficient_quota is final. The queued 200 is never fetched, so the count stays
    // 1.
    QTest::newRow("quota used up is not retried")
        << chat
        << QList<Answer>{Answer::json(429, errorObject("You exceeded your current quota.",
                                                       "insufficient_quota", "insufficient_quota")),
                         Answer::json(200, chatAnswer(u"never"_s))}
        << LineResult::Kind::NoTranslation << u"You exceeded your current quota."_s << 1;
    // Retry-After 0 lets the retry go out at once. The second answer succeeds after 2 requests.
    QTest::newRow("rate limit is retried")
        << chat
        << QList<Answer>{Answer::json(429, errorObject("Rate limit reached.", "requests",
                                                       "rate_limit_exceeded"))
                             .withHeader("Retry-After", "0"),
                         Answer::json(200, chatAnswer(u"ok"_s))}
        << LineResult::Kind::Translated << u"ok"_s << 2;
    QTest::newRow("500 is sent again")
        << chat
        << QList<Answer>{Answer::json(500,
                                      errorObject("The server had an error.", "server_error", "")),
                         Answer::json(200, chatAnswer(u"ok"_s))}
        << LineResult::Kind::Translated << u"ok"_s << 2;
    // Three 503s use up settingsFor's three tries. The last plain-text body becomes the response
    // text.
    QTest::newRow("503 three times")
        << chat
        << QList<Answer>{Answer::text(503, "upstream busy"), Answer::text(503, "upstream busy"),
                         Answer::text(503, "upstream busy")}
        << LineResult::Kind::NoTranslation << u"upstream busy"_s << 3;
    // A 200 whose body is not JSON is an exchange error. The message shows the body after two
    // carriage returns.
    QTest::newRow("garbage with 200")
        << chat << QList<Answer>{Answer::text(200, "<html>")} << LineResult::Kind::ExchangeError
        << u"The answer of OpenAI could not be read:\r\r<html>"_s << 1;
    QTest::newRow("object without choices")
        << chat << QList<Answer>{Answer::json(200, R"({"id":"x"})")}
        << LineResult::Kind::ExchangeError
        << u"The answer of OpenAI could not be read:\r\r{\"id\":\"x\"}"_s << 1;
    // Each answer is cut mid-stream. All three tries are used, and the message names the host.
    QTest::newRow("dropped every time")
        << chat
        << QList<Answer>{Answer::dropMidAnswer(200, chatAnswer(u"a"_s)),
                         Answer::dropMidAnswer(200, chatAnswer(u"a"_s)),
                         Answer::dropMidAnswer(200, chatAnswer(u"a"_s))}
        << LineResult::Kind::ExchangeError
        << u"The connection to 127.0.0.1 was closed before the answer was complete."_s << 3;
    // "0.3 seconds" comes from the 300 ms time-out that answers() sets for this row only.
    QTest::newRow("never answers")
        << chat
        << QList<Answer>{Answer::neverAnswer(), Answer::neverAnswer(), Answer::neverAnswer()}
        << LineResult::Kind::ExchangeError << u"127.0.0.1 did not answer within 0.3 seconds."_s
        << 3;
}

// The field compared depends on the kind. A translation goes to "translation". For NoTranslation,
// the service text goes to responseBody and the warning holds the whole prompt. Any other kind is
// checked by the start of its message.
void TestOpenAIEngine::answers() {
    QFETCH(QString, model);
    QFETCH(QList<Answer>, script);
    QFETCH(LineResult::Kind, kind);
    QFETCH(QString, text);
    QFETCH(int, requests);

    FakeHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(script);
    Engines::OpenAISettings s = settingsFor(server);
    s.model = model;
    // Short only where the time-out is the point: a loaded machine may be slow to answer.
    s.timeoutMs = QByteArrayView(QTest::currentDataTag()) == "never answers" ? 300 : 5000;
    QNetworkAccessManager network;
    OpenAIEngine engine(&network, s);
    EngineProbe probe(engine);
    const LineResult r = probe.translateOne(u"Hello."_s);
    QCOMPARE(r.kind, kind);
    if (kind == LineResult::Kind::Translated) {
        QCOMPARE(r.translation, text);
    } else if (kind == LineResult::Kind::NoTranslation) {
        QCOMPARE(r.responseBody, text);
        QCOMPARE(r.warningText, PromptHead + u"Hello."_s); // the whole prompt
        QVERIFY(r.translation.isEmpty());
    } else {
        // What went wrong, and how often it was tried after it.
        QVERIFY2(r.message.startsWith(text), qPrintable(r.message));
        QVERIFY(r.translation.isEmpty());
    }
    // Whatever the outcome, the key must appear in neither the message nor the response body.
    QVERIFY(!r.message.contains(Key));
    QVERIFY(!r.responseBody.contains(Key));
    QCOMPARE(server.requestCount(), requests);
}

// Lines are trimmed, leading and trailing empty lines are dropped, and the rest are joined with
// one space. An inner empty line therefore adds a second space: "a\n\nb" gives "a  b".
void TestOpenAIEngine::joinedLines_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("joined");
    QTest::newRow("one line") << u"Hallo"_s << u"Hallo"_s;
    QTest::newRow("empty line between adds a blank") << u"a\n\nb"_s << u"a  b"_s;
    QTest::newRow("leading empty lines vanish") << u"\n\n  a\r\nb  "_s << u"a b"_s;
    QTest::newRow("only blanks") << u" \r\n\t"_s << QString();
}

void TestOpenAIEngine::joinedLines() {
    QFETCH(QString, answer);
    QFETCH(QString, joined);
    QCOMPARE(OpenAIEngine::joinedLines(answer), joined);
}

// Key problems and the remote plain-http endpoint put the focus on Edit7. Temperature problems put
// it on Edit6.
void TestOpenAIEngine::readiness_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<Readiness::State>("state");
    QTest::addColumn<QString>("focus");
    const QString api = u"https://api.openai.com"_s;
    QTest::newRow("ready") << Key << u"gpt-4o-mini"_s << u"0.1"_s << api << Readiness::State::Ready
                           << QString();
    QTest::newRow("blank key") << u" "_s << u"gpt-4o-mini"_s << u"0.1"_s << api
                               << Readiness::State::NeedsCredentials << u"Edit7"_s;
    // A decimal comma is refused rather than read as 0.1.
    QTest::newRow("decimal comma")
        << Key << u"gpt-4o-mini"_s << u"0,1"_s << api << Readiness::State::Refused << u"Edit6"_s;
    QTest::newRow("not a number") << Key << u"gpt-4o-mini"_s << u"warm"_s << api
                                  << Readiness::State::Refused << u"Edit6"_s;
    QTest::newRow("empty temperature")
        << Key << u"davinci"_s << QString() << api << Readiness::State::Refused << u"Edit6"_s;
    // Reasoning models skip the temperature check, so "warm" or an empty temperature still leaves
    // them ready.
    QTest::newRow("o1 ignores the temperature")
        << Key << u"o1-preview"_s << u"warm"_s << api << Readiness::State::Ready << QString();
    QTest::newRow("gpt-5 ignores the temperature")
        << Key << u"gpt-5-mini"_s << QString() << api << Readiness::State::Ready << QString();
    // Tabs, a no-break space and CR LF around the key are trimmed away, and the key is still
    // accepted.
    QTest::newRow("blanks around the key")
        << u" \t"_s + Key + u"\u00a0\r\n"_s << u"gpt-4o-mini"_s << u"0.1"_s << api
        << Readiness::State::Ready << QString();
    // A line break or a Unicode line separator inside the key is refused, not trimmed.
    QTest::newRow("line break inside the key")
        << Key + u"\r\nX-Injected: yes"_s << u"gpt-4o-mini"_s << u"0.1"_s << api
        << Readiness::State::Refused << u"Edit7"_s;
    QTest::newRow("line separator inside the key")
        << Key + u"\u2028x"_s << u"gpt-4o-mini"_s << u"0.1"_s << api << Readiness::State::Refused
        << u"Edit7"_s;
    // Plain http is accepted for localhost and refused for any other host.
    QTest::newRow("local server over http")
        << Key << u"gpt-4o-mini"_s << u"0.1"_s << u"http://localhost:11434"_s
        << Readiness::State::Ready << QString();
    QTest::newRow("remote server over http")
        << Key << u"gpt-4o-mini"_s << u"0.1"_s << u"http://llm.example.org"_s
        << Readiness::State::Refused << u"Edit7"_s;
}

void TestOpenAIEngine::readiness() {
    QFETCH(QString, key);
    QFETCH(QString, model);
    QFETCH(QString, temperature);
    QFETCH(QString, endpoint);
    QFETCH(Readiness::State, state);
    QFETCH(QString, focus);
    Engines::OpenAISettings s;
    s.key = key;
    s.model = model;
    s.temperature = temperature;
    s.endpoint = endpoint;
    QNetworkAccessManager network;
    // No server is started here. The engine is built only to read its readiness.
    const Readiness r = OpenAIEngine(&network, s).readiness();
    QCOMPARE(r.state, state);
    QCOMPARE(r.focusField, focus);
    if (state == Readiness::State::NeedsCredentials)
        QCOMPARE(r.text, u"Please enter your credentials for OpenAI."_s);
    QVERIFY(!r.text.contains(Key));
}

// The first line is translated. The 400 for the second names a parameter, so it ends the run, and
// the third line is never requested: the count stays 2.
void TestOpenAIEngine::serviceErrorEndsRunWithWarning() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(Answer::json(200, chatAnswer(u"一"_s)));
    // A refusal of a setting ends the run, whatever line it came with.
    server.enqueue(Answer::json(400, R"({"error":{"message":"Invalid temperature.","type":)"
                                     R"("invalid_request_error","param":"temperature",)"
                                     R"("code":null}})"));
    Engines::OpenAISettings s = settingsFor(server);
    s.delayMs = 1;
    QNetworkAccessManager network;
    OpenAIEngine engine(&network, s);
    Batch::RowModel rows;
    Engines::RunDriver driver;
    RunRecorder rec(driver);
    Engines::RunOptions options;
    options.rows = &rows;
    options.lines = Batch::splitLines(u"one\ntwo\nthree"_s);
    options.fromEntry = s.fromEntry;
    options.toEntry = s.toEntry;
    QVERIFY(driver.start(&engine, options));
    QVERIFY(rec.wait());
    QCOMPARE(rec.outcome.kind, Engines::RunOutcome::Kind::EndedByWarning);
    // The warning holds the prompt with the failed line, the language codes and the service's
    // message after "OpenAI Response:".
    QCOMPARE(rec.warnings,
             QStringList{u"WARNING|"_s + PromptHead +
                         u"two\ren-ja\r\rOpenAI Response:\rInvalid temperature.\r\n"_s});
    QCOMPARE(rows.translation(0), u"一"_s);
    QCOMPARE(rows.translation(1), QString()); // never the service's error text
    QCOMPARE(server.requestCount(), 2);
}

// The settings source returns "now", which the lambda captures by reference. Edits made after row
// 0 must show up in row 1's request and nowhere earlier.
void TestOpenAIEngine::settingsChangedDuringARunCountFromTheNextRow() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setDefaultAnswer(Answer::json(200, chatAnswer(u"訳"_s)));
    Engines::OpenAISettings s = settingsFor(server);
    s.delayMs = 0;
    Engines::OpenAISettings now = s; // what the fields hold at this moment
    QNetworkAccessManager network;
    OpenAIEngine engine(&network, s);
    engine.setSettingsSource([&now] { return now; });
    Batch::RowModel rows;
    Engines::RunDriver driver;
    RunRecorder rec(driver);
    // The user edits the panel between the first row and the second.
    QObject::connect(&driver, &Engines::RunDriver::rowTranslated, &driver, [&](int row) {
        if (row != 0)
            return;
        now.key = u"sk-second-key"_s;
        now.model = u"gpt-4.1-mini"_s;
        now.maxTokens = 77;
    });
    Engines::RunOptions options;
    options.rows = &rows;
    options.lines = QStringList{u"one"_s, u"two"_s};
    options.fromEntry = s.fromEntry;
    options.toEntry = s.toEntry;
    QVERIFY(driver.start(&engine, options));
    QVERIFY(rec.wait());
    QCOMPARE(server.requestCount(), 2);
    const auto first = server.requests().at(0);
    const auto second = server.requests().at(1);
    QCOMPARE(first.header("Authorization"), "Bearer " + Key.toUtf8());
    QCOMPARE(QJsonDocument::fromJson(first.body).object().value(u"model").toString(), s.model);
    QCOMPARE(second.header("Authorization"), QByteArray("Bearer sk-second-key"));
    const QJsonObject body = QJsonDocument::fromJson(second.body).object();
    QCOMPARE(body.value(u"model").toString(), u"gpt-4.1-mini"_s);
    // gpt-4.1-mini is a chat model, so the new limit goes out as max_tokens.
    QCOMPARE(body.value(u"max_tokens").toInt(), 77);
}

// Three rows are selected. The second answer is cut at the token limit, and the run must still
// complete, with that one row failed and no warning.
void TestOpenAIEngine::cutOffAnswerFailsItsRowOnly() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.enqueue({Answer::json(200, chatAnswer(u"一"_s)),
                    Answer::json(200, chatAnswer(u"二の途"_s, u"length"_s)),
                    Answer::json(200, chatAnswer(u"三"_s))});
    QNetworkAccessManager network;
    OpenAIEngine engine(&network, settingsFor(server));
    Batch::RowModel rows;
    // Row 1 starts with "old two", so the check below shows that the cut-off text did not replace
    // it.
    rows.setRows({{u"one"_s, QString()}, {u"two"_s, u"old two"_s}, {u"three"_s, QString()}});
    QItemSelectionModel selection(&rows);
    // The selection spans rows 0 to 2 and both columns, so every row is translated.
    selection.select(QItemSelection(rows.index(0, 0), rows.index(2, 1)),
                     QItemSelectionModel::Select);
    Engines::RunDriver driver;
    RunRecorder rec(driver);
    Engines::RunOptions options;
    options.rows = &rows;
    options.selectedOnly = true;
    options.selection = &selection;
    QVERIFY(driver.start(&engine, options));
    QVERIFY(rec.wait());
    QCOMPARE(rec.outcome.kind, Engines::RunOutcome::Kind::Completed);
    QCOMPARE(rec.outcome.rowsFailed, 1);
    QCOMPARE(rec.failed, QList<int>{1});
    QVERIFY(rec.warnings.isEmpty());
    QCOMPARE(rows.translation(0), u"一"_s);
    QVERIFY(rows.translation(1) != u"二の途"_s); // the cut-off text is never stored
    QCOMPARE(rows.rowError(1),
             u"The answer was cut off at the token limit (Max Tokens 1000); raise Max Tokens."_s);
    QCOMPARE(rows.translation(2), u"三"_s);
    QCOMPARE(server.requestCount(), 3);
}

// The blanks around the key are trimmed before it goes into the Authorization header.
void TestOpenAIEngine::keyIsSentWithoutBlanksAndNeverWithALineBreak() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setDefaultAnswer(Answer::json(200, chatAnswer(u"x"_s)));
    QNetworkAccessManager network;

    Engines::OpenAISettings s = settingsFor(server);
    s.key = u"  "_s + Key + u"\r\n"_s;
    OpenAIEngine trimmed(&network, s);
    EngineProbe probe(trimmed);
    QVERIFY(probe.translateOne(u"Hello."_s).isTranslated());
    QCOMPARE(server.lastRequest().header("Authorization"), "Bearer " + Key.toUtf8());

    // A caller that skips the readiness check still sends nothing.
    server.clearRequests();
    // A key with a line break, used without checking readiness first, gives a TransportError, and
    // the server gets no request at all.
    s.key = Key + u"\r\nX-Injected: yes"_s;
    OpenAIEngine injecting(&network, s);
    EngineProbe refused(injecting);
    const LineResult r = refused.translateOne(u"Hello."_s);
    QCOMPARE(r.kind, LineResult::Kind::TransportError);
    QVERIFY(!r.message.contains(Key));
    QCOMPARE(server.requestCount(), 0);
}

// The line is 300 'a', one emoji (two UTF-16 units) and 20000 'b', which is 20302 UTF-16 units.
// The warning shows the first 200 characters and then that count.
void TestOpenAIEngine::warningShowsLongLineCut() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(Answer::json(
        404, errorObject("The model does not exist.", "invalid_request_error", "model_not_found")));
    QNetworkAccessManager network;
    OpenAIEngine engine(&network, settingsFor(server));
    EngineProbe probe(engine);
    // The 404 for a missing model yields NoTranslation, whose warning carries the cut prompt.
    const QString line = QString(300, u'a') + u"😀"_s + QString(20000, u'b');
    const LineResult r = probe.translateOne(line);
    QCOMPARE(r.kind, LineResult::Kind::NoTranslation);
    QCOMPARE(r.warningText, PromptHead + QString(200, u'a') + u"... (20302 characters)"_s);
    // The request itself carries the whole line.
    const QJsonObject body = QJsonDocument::fromJson(server.lastRequest().body).object();
    QCOMPARE(body.value(u"messages").toArray().at(0).toObject().value(u"content").toString(),
             PromptHead + line);
}

// The server is destroyed right after listening, so its port is free and nothing answers there.
// The connection is refused.
void TestOpenAIEngine::noConnectionShowsErrorBox() {
    quint16 port = 0;
    {
        FakeHttpServer gone;
        QVERIFY(gone.listen());
        port = gone.port();
    }
    Engines::OpenAISettings s;
    s.key = Key;
    s.endpoint = u"http://127.0.0.1:"_s + QString::number(port);
    s.model = u"gpt-4o-mini"_s;
    s.temperature = u"0.1"_s;
    s.toEntry = u"Japanese [ja]"_s;
    QNetworkAccessManager network;
    OpenAIEngine engine(&network, s);
    Batch::RowModel rows;
    Engines::RunDriver driver;
    RunRecorder rec(driver);
    Engines::RunOptions options;
    options.rows = &rows;
    options.lines = Batch::splitLines(u"a\nb"_s);
    QVERIFY(driver.start(&engine, options));
    QVERIFY(rec.wait());
    QCOMPARE(rec.outcome.kind, Engines::RunOutcome::Kind::EndedByWarning);
    // One error box is shown and the run ends. The first row stays untranslated.
    QCOMPARE(rec.errorBoxes.size(), 1);
    QVERIFY2(rec.errorBoxes.constFirst().startsWith(u"ERROR|Could not connect to 127.0.0.1"),
             qPrintable(rec.errorBoxes.constFirst()));
    QCOMPARE(rows.translation(0), QString());
}

// A model the chosen endpoint refuses because it is served elsewhere goes there, and the rest
// of the run goes there at once; a parameter the model refuses is left out from then on.
void TestOpenAIEngine::endpointFollowsTheModel_data() {
    // The paths list has one entry per request, not per line. A refused request is sent again
    // elsewhere, so a two-line run can make three or four requests.
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("paths");   // of the requests for two lines
    QTest::addColumn<QStringList>("efforts"); // the reasoning effort each sent ("-": none)

    const QString chat = u"/v1/chat/completions"_s;
    const QString completions = u"/v1/completions"_s;
    const QString responses = u"/v1/responses"_s;
    QTest::newRow("a chat model") << u"gpt-4o-mini"_s << QStringList{chat, chat}
                                  << QStringList{u"-"_s, u"-"_s};
    // The first request goes to chat and is refused. Both lines then use completions, which makes
    // three requests.
    QTest::newRow("an instruct model")
        << u"gpt-3.5-turbo-instruct"_s << QStringList{chat, completions, completions}
        << QStringList{u"-"_s, u"-"_s, u"-"_s};
    QTest::newRow("a completion model by its name")
        << u"davinci-002"_s << QStringList{completions, completions} << QStringList{u"-"_s, u"-"_s};
    QTest::newRow("a reasoning model served by responses only")
        << u"o3-pro"_s << QStringList{chat, responses, responses}
        << QStringList{u"low"_s, u"low"_s, u"low"_s};
    // The first request goes to chat and is refused. The second goes to responses with low effort
    // and is refused as well. The retry and the second line then go to responses without an
    // effort, which makes four requests.
    QTest::newRow("and one that takes a high effort only")
        << u"gpt-5-pro"_s << QStringList{chat, responses, responses, responses}
        << QStringList{u"low"_s, u"low"_s, u"-"_s, u"-"_s};
}

void TestOpenAIEngine::endpointFollowsTheModel() {
    QFETCH(QString, model);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, efforts);
    FakeHttpServer server;
    QVERIFY(server.listen());
    // FakeServices::openAI answers each line as "Japanese:" followed by the line, as the checked
    // translations show.
    server.setHandler(FakeServices::openAI());
    Engines::OpenAISettings s = settingsFor(server);
    s.model = model;
    QNetworkAccessManager network;
    OpenAIEngine engine(&network, s);
    Batch::RowModel rows;
    Engines::RunDriver driver;
    RunRecorder rec(driver);
    Engines::RunOptions options;
    options.rows = &rows;
    options.lines = QStringList{u"one"_s, u"two"_s};
    options.fromEntry = s.fromEntry;
    options.toEntry = s.toEntry;
    QVERIFY(driver.start(&engine, options));
    QVERIFY(rec.wait());
    QCOMPARE(rec.outcome.kind, Engines::RunOutcome::Kind::Completed);
    QCOMPARE(rows.translation(0), u"Japanese:one"_s);
    QCOMPARE(rows.translation(1), u"Japanese:two"_s);
    QStringList gotPaths;
    QStringList gotEfforts;
    for (const FakeHttpServer::Request &r : server.requests()) {
        gotPaths.append(r.path);
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        // The Responses endpoint nests the effort in reasoning.effort, while the chat endpoint has
        // a top-level reasoning_effort. A missing value reads as "-".
        const QJsonValue effort = r.path == u"/v1/responses"
                                      ? body.value(u"reasoning").toObject().value(u"effort")
                                      : body.value(u"reasoning_effort");
        gotEfforts.append(effort.toString(u"-"_s));
        if (r.path == u"/v1/responses")
            QCOMPARE(body.value(u"store"), QJsonValue(false)); // nothing kept on the service
    }
    QCOMPARE(gotPaths, paths);
    QCOMPARE(gotEfforts, efforts);
}

// A reasoning model thinks within the budget of its answer: the default leaves room for it,
// where Max Tokens alone did not.
void TestOpenAIEngine::reasoningHasRoomToThink_data() {
    // The fake spends 3000 tokens thinking. With 0 extra reasoning tokens, the 1000 of Max Tokens
    // are all used up and the answer is cut off.
    QTest::addColumn<int>("reasoningTokens");
    QTest::addColumn<QString>("effort");
    QTest::addColumn<bool>("translated");
    QTest::newRow("the defaults") << 24000 << u"low"_s << true;
    QTest::newRow("the model's own effort, with room") << 24000 << u"default"_s << true;
    QTest::newRow("Max Tokens alone: all spent thinking") << 0 << u"default"_s << false;
}

void TestOpenAIEngine::reasoningHasRoomToThink() {
    QFETCH(int, reasoningTokens);
    QFETCH(QString, effort);
    QFETCH(bool, translated);
    FakeHttpServer server;
    QVERIFY(server.listen());
    FakeServices::OpenAIOptions options;
    options.reasoningTokens = 3000; // at medium effort, more than Max Tokens
    server.setHandler(FakeServices::openAI(options));
    Engines::OpenAISettings s = settingsFor(server);
    s.model = u"o4-mini"_s;
    s.reasoningTokens = reasoningTokens;
    s.reasoningEffort = effort;
    QNetworkAccessManager network;
    OpenAIEngine engine(&network, s);
    EngineProbe probe(engine);
    const LineResult r = probe.translateOne(u"Hello."_s);
    QCOMPARE(r.isTranslated(), translated);
    if (translated)
        QCOMPARE(r.translation, u"Japanese:Hello."_s);
    else
        QVERIFY2(r.message.startsWith(u"The answer was cut off at the token limit"_s),
                 qPrintable(r.message));
    const QJsonObject body = QJsonDocument::fromJson(server.lastRequest().body).object();
    // The limit sent is Max Tokens plus the reasoning budget: 25000 with the defaults, 1000 with
    // none.
    QCOMPARE(body.value(u"max_completion_tokens").toInt(), 1000 + reasoningTokens);
    // "default" sends no reasoning_effort, leaving the model's own.
    QCOMPARE(body.value(u"reasoning_effort").toString(u"-"_s),
             effort == u"default" ? u"-"_s : effort);
}

// A Responses body carries an "output" array. The text comes from an output_text item inside a
// message, and any reasoning items are passed over.
void TestOpenAIEngine::responsesAnswers_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("finishReason");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("completed") << QByteArray(R"({"status":"completed","output":[)"
                                             R"({"type":"reasoning","summary":[]},)"
                                             R"({"type":"message","content":[{"type":)"
                                             R"("output_text","text":"Hallo"}]}]})")
                               << u"Hallo"_s << u"stop"_s << QString();
    // An "incomplete" status with reason max_output_tokens is reported as finish reason "length",
    // with no text.
    QTest::newRow("cut off while thinking")
        << QByteArray(R"({"status":"incomplete","incomplete_details":{"reason":)"
                      R"("max_output_tokens"},"output":[{"type":"reasoning"}]})")
        << QString() << u"length"_s << QString();
    QTest::newRow("a refusal") << QByteArray(R"({"status":"completed","output":[{"type":)"
                                             R"("message","content":[{"type":"refusal",)"
                                             R"("refusal":"No."}]}]})")
                               << QString() << u"stop"_s << u"No."_s;
}

void TestOpenAIEngine::responsesAnswers() {
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QFETCH(QString, finishReason);
    QFETCH(QString, refusal);
    const auto answer = OpenAIEngine::answerIn(body, OpenAIEngine::Endpoint::Responses);
    QVERIFY(answer);
    QCOMPARE(answer->text, text);
    QCOMPARE(answer->finishReason, finishReason);
    QCOMPARE(answer->refusal, refusal);
    // A body shaped like a chat answer gives no answer when it is read as a Responses body.
    QVERIFY(!OpenAIEngine::answerIn(R"({"choices":[]})", OpenAIEngine::Endpoint::Responses));
}

QTEST_GUILESS_MAIN(TestOpenAIEngine)
#include "tst_openaiengine.moc"
