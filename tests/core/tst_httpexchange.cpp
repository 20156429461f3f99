/*
 * Tests HttpExchange against a local FakeHttpServer: each test scripts the server's answers, posts
 * one request through a real QNetworkAccessManager, and checks three things. These are the single
 * finished result, how many requests the server saw, and the waits announced before each retry.
 * post() runs a local event loop until finished arrives or a guard timer quits it. A run that
 * never ends therefore shows as finished == false instead of hanging the suite. quickRetries()
 * shrinks the policy to milliseconds so back-off sequences stay fast but keep their doubling
 * shape.
 */
#include "engines/web/httpexchange.h"
#include "fakehttpserver.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using Engines::HttpExchange;
using Engines::HttpResult;
using Answer = FakeHttpServer::Answer;

// Registering these types lets addColumn and QFETCH carry them as columns of the data tables.
Q_DECLARE_METATYPE(HttpResult::Error)
Q_DECLARE_METATYPE(FakeHttpServer::Answer)

namespace {

// Three tries with a 10 ms first back-off give the waits 10 then 20 seen in the tables. maxWaitMs
// of 50 makes a Retry-After of 121 seconds too long to wait for. jitter 0 keeps every wait exact
// so the lists compare equal.
Engines::RetryPolicy quickRetries() {
    Engines::RetryPolicy p;
    p.maxTries = 3;
    p.firstBackoffMs = 10;
    p.rateLimitBackoffMs = 10;
    p.maxWaitMs = 50;
    p.jitter = 0;
    p.stopPollMs = 5;
    return p;
}

// Collects what one post() observed: the last finished result, whether finished came at all, and
// each announced wait in the order retryScheduled gave them.
struct Run {
    HttpResult result;
    bool finished = false;
    QList<int> waits;
};

// Both connections use the loop as context, so they are dropped when the loop is destroyed on
// return, and the same exchange can be connected again by a later call.
Run post(HttpExchange &exchange, const QUrl &url, int timeoutMs = 10000) {
    Run run;
    QEventLoop loop;
    QObject::connect(&exchange, &HttpExchange::finished, &loop, [&](const HttpResult &r) {
        run.result = r;
        run.finished = true;
        loop.quit();
    });
    QObject::connect(&exchange, &HttpExchange::retryScheduled, &loop,
                     [&](int, int wait, const HttpResult &) { run.waits.append(wait); });
    // Guard timer: if finished never comes, the loop quits after timeoutMs and run.finished stays
    // false, which each test turns into a failure.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    exchange.post(QNetworkRequest(url), "{}");
    loop.exec();
    return run;
}

} // namespace

class TestHttpExchange : public QObject {
    Q_OBJECT
private slots:
    void retryAfterValues_data();
    void retryAfterValues();
    void transientFailures_data();
    void transientFailures();
    void answerLimits_data();
    void answerLimits();
    void timeOutWhenTheServerNeverAnswers();
    void connectionRefused();
    void stopWhileWaitingToRetry();
    void cancelEmitsNothing();
    void retryFilterDecides();
    void redirectsAreNotFollowed();
};

// Each row pairs a raw Retry-After value with the milliseconds retryAfterMs must give against the
// fixed clock below. -1 means no usable value: missing, negative or not a number. Surrounding
// blanks are ignored. The date half a minute after now gives 30000; a date before now gives 0
// rather than a negative wait.
void TestHttpExchange::retryAfterValues_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("seconds") << QByteArray("3") << qint64(3000);
    QTest::newRow("zero") << QByteArray("0") << qint64(0);
    QTest::newRow("blanks around") << QByteArray(" 2 ") << qint64(2000);
    QTest::newRow("missing") << QByteArray() << qint64(-1);
    QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
    QTest::newRow("garbage") << QByteArray("soon") << qint64(-1);
    QTest::newRow("http date ahead")
        << QByteArray("Wed, 21 Oct 2015 07:28:30 GMT") << qint64(30000);
    QTest::newRow("http date past") << QByteArray("Wed, 21 Oct 2015 07:27:00 GMT") << qint64(0);
}

void TestHttpExchange::retryAfterValues() {
    QFETCH(QByteArray, value);
    QFETCH(qint64, expected);
    // A fixed now makes the date rows independent of the real clock.
    const QDateTime now(QDate(2015, 10, 21), QTime(7, 28), Qt::UTC);
    QCOMPARE(HttpExchange::retryAfterMs(value, now), expected);
}

// Columns: answers served in order, the expected error, the final status, the requests the server
// must get, and the waits announced between tries. Worked example: 503, 503, 200 with a 10 ms
// first back-off gives waits 10 and 20, three requests and status 200. Three 503s use up maxTries
// and return the last 503 with Error::None, so an HTTP failure is reported by status, not as a
// transport error.
void TestHttpExchange::transientFailures_data() {
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<HttpResult::Error>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QList<int>>("waits");

    const Answer ok = Answer::json(200, "{\"ok\":true}");
    // A server's Retry-After of 0 gives a wait of 0, not the 10 ms computed back-off.
    QTest::newRow("429 with Retry-After 0, then 200")
        << QList<Answer>{Answer::json(429, "{}").withHeader("Retry-After", "0"), ok}
        << HttpResult::Error::None << 200 << 2 << QList<int>{0};
    QTest::newRow("429 asking for longer than the budget is not sent again")
        << QList<Answer>{Answer::json(429, "{}").withHeader("Retry-After", "121"), ok}
        << HttpResult::Error::None << 429 << 1 << QList<int>{};
    QTest::newRow("503 without Retry-After backs off, doubling")
        << QList<Answer>{Answer::json(503, "{}"), Answer::json(503, "{}"), ok}
        << HttpResult::Error::None << 200 << 3 << QList<int>{10, 20};
    QTest::newRow("503 three times gives up")
        << QList<Answer>{Answer::json(503, "{}"), Answer::json(503, "{}"), Answer::json(503, "{}")}
        << HttpResult::Error::None << 503 << 3 << QList<int>{10, 20};
    // 500, 504 and 529 are retried while 501 and 401 are not, so only some error statuses count as
    // passing.
    QTest::newRow("500 is sent again") << QList<Answer>{Answer::json(500, "{}"), ok}
                                       << HttpResult::Error::None << 200 << 2 << QList<int>{10};
    QTest::newRow("504 and 529 too")
        << QList<Answer>{Answer::json(504, "{}"), Answer::json(529, "{}"), ok}
        << HttpResult::Error::None << 200 << 3 << QList<int>{10, 20};
    QTest::newRow("501 is not") << QList<Answer>{Answer::json(501, "{}"), ok}
                                << HttpResult::Error::None << 501 << 1 << QList<int>{};
    QTest::newRow("401 is not retried") << QList<Answer>{Answer::json(401, "{}"), ok}
                                        << HttpResult::Error::None << 401 << 1 << QList<int>{};
    // A connection cut partway through the body counts as passing and is retried after the first
    // back-off.
    QTest::newRow("connection dropped mid-answer, then 200")
        << QList<Answer>{Answer::dropMidAnswer(200, "{\"translations\":[1,2,3,4]}"), ok}
        << HttpResult::Error::None << 200 << 2 << QList<int>{10};
    // When every try is cut, the error is Dropped and the status column is 0, which is never
    // compared because the error is not None.
    QTest::newRow("connection dropped every time")
        << QList<Answer>{Answer::dropMidAnswer(200, "{\"a\":1234567890}"),
                         Answer::dropMidAnswer(200, "{\"a\":1234567890}"),
                         Answer::dropMidAnswer(200, "{\"a\":1234567890}")}
        << HttpResult::Error::Dropped << 0 << 3 << QList<int>{10, 20};
}

void TestHttpExchange::transientFailures() {
    QFETCH(QList<Answer>, answers);
    QFETCH(HttpResult::Error, error);
    QFETCH(int, status);
    QFETCH(int, requests);
    QFETCH(QList<int>, waits);

    FakeHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(answers);
    QNetworkAccessManager network;
    HttpExchange exchange(&network);
    exchange.setRetryPolicy(quickRetries());
    const Run run = post(exchange, server.url());
    QVERIFY(run.finished);
    QCOMPARE(run.result.error, error);
    // Status is only meaningful when the transport succeeded.
    if (error == HttpResult::Error::None)
        QCOMPARE(run.result.status, status);
    if (status == 200) // nothing of an earlier, broken try is left in the body
        QCOMPARE(run.result.body, QByteArray("{\"ok\":true}"));
    QCOMPARE(server.requestCount(), requests);
    QCOMPARE(run.waits, waits);
    // tries in the result must equal the server's request count, so every request, the last one
    // included, is counted once.
    QCOMPARE(run.result.tries, requests);
}

// maxBytes caps the body and totalMs caps the whole answer's time. A body of exactly 1000 bytes
// under a 1000-byte cap passes, so the cap is inclusive. An announced length of 2000 is refused,
// and so is a body without a length once its streamed bytes pass the cap. Error answers are capped
// too. Every refusal leaves the body empty. 500 bytes at 20 ms each would need about ten seconds,
// far past 300 ms, while "{}" takes two bytes.
void TestHttpExchange::answerLimits_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("totalMs");
    QTest::addColumn<HttpResult::Error>("error");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<int>("bodySize");

    const QByteArray kilobyte(1000, 'x');
    const QByteArray twoKilobytes(2000, 'x');
    QTest::newRow("exactly the cap") << Answer::json(200, kilobyte) << qint64(1000) << 5000
                                     << HttpResult::Error::None << QString() << 1000;
    QTest::newRow("announced past the cap")
        << Answer::json(200, twoKilobytes) << qint64(1000) << 5000 << HttpResult::Error::TooLarge
        << u"The answer of 127.0.0.1 is larger than 1000 bytes; it was not read."_s << 0;
    QTest::newRow("no length, under the cap")
        << Answer::json(200, kilobyte).withoutLength() << qint64(1500) << 5000
        << HttpResult::Error::None << QString() << 1000;
    QTest::newRow("no length, streamed past the cap")
        << Answer::json(200, twoKilobytes).withoutLength() << qint64(1000) << 5000
        << HttpResult::Error::TooLarge
        << u"The answer of 127.0.0.1 is larger than 1000 bytes; it was not read."_s << 0;
    QTest::newRow("error answers have the cap too")
        << Answer::json(400, twoKilobytes) << qint64(1000) << 5000 << HttpResult::Error::TooLarge
        << u"The answer of 127.0.0.1 is larger than 1000 bytes; it was not read."_s << 0;
    // A byte every 20 ms never trips the idle time-out; only the total limit ends it.
    QTest::newRow("a byte at a time past the total limit")
        << Answer::trickle(200, QByteArray(500, 'x'), 20) << qint64(1000) << 300
        << HttpResult::Error::TimedOut
        << u"127.0.0.1 did not send its whole answer within 0.3 seconds."_s << 0;
    QTest::newRow("a byte at a time within the total limit")
        << Answer::trickle(200, "{}", 20) << qint64(1000) << 5000 << HttpResult::Error::None
        << QString() << 2;
}

// One try only, so the error and text come straight from the limit and the server sees exactly one
// request.
void TestHttpExchange::answerLimits() {
    QFETCH(Answer, answer);
    QFETCH(qint64, maxBytes);
    QFETCH(int, totalMs);
    QFETCH(HttpResult::Error, error);
    QFETCH(QString, errorText);
    QFETCH(int, bodySize);

    FakeHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(answer);
    QNetworkAccessManager network;
    HttpExchange exchange(&network);
    Engines::RetryPolicy once = quickRetries();
    once.maxTries = 1; // the limits, not what follows them
    exchange.setRetryPolicy(once);
    // Five seconds of allowed silence is far above any gap in these scripted answers.
    exchange.setTimeout(5000);
    // First the byte cap, then the total time in milliseconds, as in the table's columns.
    exchange.setAnswerLimits({maxBytes, totalMs});
    const Run run = post(exchange, server.url());
    QVERIFY(run.finished);
    QCOMPARE(run.result.error, error);
    QCOMPARE(run.result.errorText, errorText);
    QCOMPARE(run.result.body.size(), bodySize);
    QCOMPARE(server.requestCount(), 1);
}

// neverAnswer keeps the connection silent, so each of the three tries ends at the 300 ms time-out,
// and the final result names the host in its text.
void TestHttpExchange::timeOutWhenTheServerNeverAnswers() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setDefaultAnswer(Answer::neverAnswer());
    QNetworkAccessManager network;
    HttpExchange exchange(&network);
    exchange.setRetryPolicy(quickRetries());
    exchange.setTimeout(300);
    const Run run = post(exchange, server.url());
    QVERIFY(run.finished);
    QCOMPARE(run.result.error, HttpResult::Error::TimedOut);
    QVERIFY(run.result.errorText.contains(u"127.0.0.1"));
    QCOMPARE(server.requestCount(), 3); // a time-out is passing, as a busy service is
}

// The server is bound and then destroyed in the inner scope, so its port is known but nothing
// listens there any more and the connection is refused.
void TestHttpExchange::connectionRefused() {
    quint16 port = 0;
    {
        FakeHttpServer gone;
        QVERIFY(gone.listen());
        port = gone.port();
    }
    QNetworkAccessManager network;
    HttpExchange exchange(&network);
    exchange.setRetryPolicy(quickRetries());
    QUrl url(u"http://127.0.0.1/"_s);
    url.setPort(port);
    const Run run = post(exchange, url);
    QVERIFY(run.finished);
    QCOMPARE(run.result.error, HttpResult::Error::ConnectionFailed);
    QVERIFY(run.result.errorText.startsWith(u"Could not connect to 127.0.0.1"));
}

// With the default policy a Retry-After of 90 seconds is waited for. The retryScheduled handler
// sets the stop flag, and the exchange, polling it every 5 ms, ends the wait with Stopped. The
// result keeps the 429 of the try that was made and no second request goes out. Without the stop,
// post()'s ten-second guard would fire first and finished would be false.
void TestHttpExchange::stopWhileWaitingToRetry() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setDefaultAnswer(Answer::json(429, "{}").withHeader("Retry-After", "90"));
    QNetworkAccessManager network;
    HttpExchange exchange(&network);
    Engines::RetryPolicy policy; // the real budget: the wait would be a minute and a half
    policy.stopPollMs = 5;
    exchange.setRetryPolicy(policy);
    bool stop = false;
    exchange.setStopQuery([&] { return stop; });
    connect(&exchange, &HttpExchange::retryScheduled, this, [&] { stop = true; });
    const Run run = post(exchange, server.url());
    QVERIFY(run.finished);
    QCOMPARE(run.result.error, HttpResult::Error::Stopped);
    QCOMPARE(run.result.status, 429);
    QCOMPARE(server.requestCount(), 1);
}

// The answer is delayed 100 ms, so cancel() lands while the request is in flight. Waiting 200 ms
// lets a late answer arrive, and finished must still not be emitted and the exchange must be idle.
void TestHttpExchange::cancelEmitsNothing() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setDefaultAnswer(Answer::json(200, "{}").after(100));
    QNetworkAccessManager network;
    HttpExchange exchange(&network);
    int finished = 0;
    connect(&exchange, &HttpExchange::finished, this, [&] { ++finished; });
    exchange.post(QNetworkRequest(server.url()), "{}");
    QVERIFY(server.waitForRequests(1));
    exchange.cancel();
    QTest::qWait(200);
    QCOMPARE(finished, 0);
    QVERIFY(!exchange.isBusy());
}

// The filter overrides the built-in choice: a 429 is normally retried, but this body mentions
// quota, the filter returns false, and the server sees one request.
void TestHttpExchange::retryFilterDecides() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setDefaultAnswer(Answer::json(429, R"({"error":{"code":"insufficient_quota"}})"));
    QNetworkAccessManager network;
    HttpExchange exchange(&network);
    exchange.setRetryPolicy(quickRetries());
    exchange.setRetryFilter([](const HttpResult &result) {
        return result.status == 429 && !result.body.contains("quota");
    });
    const Run run = post(exchange, server.url());
    QCOMPARE(run.result.status, 429);
    QCOMPARE(server.requestCount(), 1);
}

// The 307 points back at the same server, so a followed redirect would show as a second request;
// instead the 307 itself is the result.
void TestHttpExchange::redirectsAreNotFollowed() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setDefaultAnswer(
        Answer::text(307, "").withHeader("Location", server.url().toEncoded() + "/elsewhere"));
    QNetworkAccessManager network;
    HttpExchange exchange(&network);
    const Run run = post(exchange, server.url());
    QCOMPARE(run.result.status, 307);
    QCOMPARE(server.requestCount(), 1);
}

// A core application is enough, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestHttpExchange)
#include "tst_httpexchange.moc"
