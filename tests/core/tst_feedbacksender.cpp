/*
 * Runs FeedbackSender against a local FakeHttpServer over plain HTTP and TLS, and checks how the
 * sender judges an answer, what a posted form looks like on the wire, and which URLs and redirects
 * it refuses. Each test builds a sender on the shared RecordingNetwork and posts through send(),
 * which waits for the finished signal and records how often it fired and with what value. The test
 * then checks the server's recorded requests, the URLs the network saw, or both. Because m_network
 * lives for the whole test object, its URL list grows from test to test, so each test compares
 * against a count taken just before it posts.
 */
#include "services/feedbackform.h"
#include "services/feedbacksender.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

#include "fakehttpserver.h"
#include "recordingnetwork.h"

using namespace Services;
using namespace Qt::StringLiterals;

namespace {

using Answer = FakeHttpServer::Answer;
using Transport = FakeHttpServer::Transport;

// Joins the server's base URL and the endpoint path; formArrivesAsSent checks that exact path on
// the server side.
QUrl feedbackUrl(const FakeHttpServer &server) {
    return QUrl(server.urlText() + u"/php/feedback.php"_s);
}

// Certificate checks stay on, but the fake server's own certificate is added as a CA so TLS to it
// succeeds; a test that leaves this out expects the handshake to fail.
QSslConfiguration trustingTestCertificate() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(FakeHttpServer::tlsCertificate());
    return configuration;
}

} // namespace

class TestFeedbackSender : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void formArrivesAsSent();
    void untrustedCertificateFails();
    void noPlainHttpFallback();
    void refusesPlainHttpToOtherHosts_data();
    void refusesPlainHttpToOtherHosts();
    void refusesRedirectToPlainHttp();

private:
    // Records what one post produced: whether finished came within the wait, the first value it
    // carried, and how often it fired, so a second emission shows up.
    struct Outcome {
        bool finished = false;
        bool arrived = false;
        int signalCount = 0;
    };
    Outcome send(FeedbackSender &sender, const QUrl &url, const FormFields &fields);
    // Records the URL of each request the sender puts on the network; every test in this object
    // shares it.
    RecordingNetwork m_network;
};

void TestFeedbackSender::initTestCase() {
    // Every TLS row and test depends on this certificate, so a missing one stops the run here
    // instead of failing each of those tests separately.
    QVERIFY2(!FakeHttpServer::tlsCertificate().isNull(), "test certificate missing");
}

TestFeedbackSender::Outcome TestFeedbackSender::send(FeedbackSender &sender, const QUrl &url,
                                                     const FormFields &fields) {
    // The spy is attached before post so that every emission from the sender is counted.
    QSignalSpy finished(&sender, &FeedbackSender::finished);
    sender.post(url, fields);
    Outcome outcome;
    // Five seconds is far longer than the 300 ms timeouts some tests set; false means finished
    // never came.
    outcome.finished = finished.wait(5000);
    // Give a second, wrong signal the chance to show up.
    QTest::qWait(0);
    outcome.signalCount = int(finished.size());
    if (outcome.finished)
        outcome.arrived = finished.constFirst().constFirst().toBool();
    return outcome;
}

void TestFeedbackSender::answers_data() {
    QTest::addColumn<bool>("tls");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    // never makes the server take the request and never answer, so only the sender's timeout can
    // end the post.
    QTest::addColumn<bool>("never");
    QTest::addColumn<bool>("arrived");

    const QByteArray text = "text/plain";
    QTest::newRow("OK") << false << 200 << text << QByteArray("OK") << false << true;
    QTest::newRow("OK and a line break")
        << false << 200 << text << QByteArray("OK\r\n") << false << true;
    QTest::newRow("ok") << false << 200 << text << QByteArray("ok") << false << false;
    QTest::newRow("empty") << false << 200 << text << QByteArray() << false << false;
    QTest::newRow("error page") << false << 500 << QByteArray("text/html")
                                << QByteArray("<html><body>Internal error</body></html>") << false
                                << false;
    // Over plain HTTP the status counts as well: "OK" under a 503 is not a delivery, unlike the
    // matching https row below.
    QTest::newRow("plain http error status saying OK")
        << false << 503 << text << QByteArray("OK") << false << false;
    QTest::newRow("no answer") << false << 200 << text << QByteArray() << true << false;
    // The body spells OK only when read in the charset that the Content-Type names, so this row
    // passes only if the sender decodes the body by that header.
    QTest::newRow("OK in the character set named")
        << false << 200 << QByteArray("text/plain; charset=utf-16")
        << QByteArray("\xFF\xFEO\0K\0", 6) << false << true;

    QTest::newRow("https OK") << true << 200 << text << QByteArray("OK\n") << false << true;
    QTest::newRow("https error page") << true << 404 << QByteArray("text/html")
                                      << QByteArray("<html>Not found</html>") << false << false;
    // Over https the endpoint's words count whatever the status.
    QTest::newRow("https error status saying OK")
        << true << 500 << text << QByteArray("OK") << false << true;
    QTest::newRow("https no answer") << true << 200 << text << QByteArray() << true << false;
}

void TestFeedbackSender::answers() {
    QFETCH(bool, tls);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, never);
    QFETCH(bool, arrived);

    FakeHttpServer server;
    // The plain rows post plain HTTP to the local fake server, which the sender accepts here,
    // unlike the hosts in refusesPlainHttpToOtherHosts.
    QVERIFY(server.listen(tls ? Transport::Tls : Transport::Plain));
    server.setDefaultAnswer(never ? Answer::neverAnswer()
                                  : Answer::text(status, body, contentType));
    FeedbackSender sender(&m_network);
    // The short timeout makes the no-answer rows finish quickly and well inside send's five-second
    // wait.
    sender.setTimeout(std::chrono::milliseconds(300));
    sender.setSslConfiguration(trustingTestCertificate());
    const auto sentBefore = m_network.urls.size();

    const Outcome outcome = send(sender, feedbackUrl(server), feedbackFields(u"Hello"_s, {}));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.signalCount, 1);
    QCOMPARE(outcome.arrived, arrived);
    QVERIFY(!sender.isBusy());
    // The error string is empty exactly when delivery was confirmed, and it is set for every
    // failure, timeouts included.
    QCOMPARE(sender.errorString().isEmpty(), arrived);
    // One request, never a second attempt by another way.
    QCOMPARE(server.requestCount(), 1);
    // The server and the recording network must agree on that single request.
    QCOMPARE(m_network.urls.size(), sentBefore + 1);
}

void TestFeedbackSender::formArrivesAsSent() {
    FakeHttpServer server;
    QVERIFY(server.listen(Transport::Tls));
    server.setDefaultAnswer(Answer::text(200, "OK"));
    FeedbackSender sender(&m_network);
    sender.setSslConfiguration(trustingTestCertificate());
    const QString text = composeFeedbackText(FeedbackChoice::Like, u"I like it!"_s,
                                             u"I dislike it!"_s, u"Fast & good = 100%"_s);
    const Outcome outcome =
        send(sender, feedbackUrl(server), feedbackFields(text, u"me+x@example.com"_s));
    QVERIFY(outcome.arrived);

    QCOMPARE(server.requestCount(), 1);
    const auto &request = server.requests().constFirst();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/php/feedback.php"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // The header value is lower-cased because its letter case may vary; the sender must ask for
    // the connection to be closed.
    QCOMPARE(request.header("Connection").toLower(), QByteArray("close"));

    // Decode the form the way a web server does and compare names, order and values.
    QList<QPair<QString, QString>> received;
    for (const QByteArray &pair : request.body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        // The lambda takes its part by value, so replace works on a copy. '+' becomes a space
        // before percent-decoding, as a web server does it: the e-mail's '+' travels as %2B and
        // comes back as '+', whereas decoding first would then turn it into a space.
        auto decode = [](QByteArray part) {
            return QString::fromUtf8(QByteArray::fromPercentEncoding(part.replace('+', ' ')));
        };
        received.append({decode(pair.left(equals)), decode(pair.mid(equals + 1))});
    }
    const QList<QPair<QString, QString>> expected{
        {u"cmd"_s, u"feedback"_s},
        {u"appname"_s, u"TELVARO - Mirelund"_s},
        {u"version"_s, u"4.8"_s},
        {u"feedback"_s, u"I like it!\rFast & good = 100%"_s},
        {u"email"_s, u"me+x@example.com"_s},
    };
    QCOMPARE(received, expected);
}

void TestFeedbackSender::untrustedCertificateFails() {
    // Certificate checks stay on: a server the system does not trust gets no feedback.
    FakeHttpServer server;
    QVERIFY(server.listen(Transport::Tls));
    server.setDefaultAnswer(Answer::text(200, "OK"));
    FeedbackSender sender(&m_network);
    const Outcome outcome = send(sender, feedbackUrl(server), feedbackFields(u"Hello"_s, {}));
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.arrived);
    // An empty request list shows the connection failed during the TLS handshake, before any HTTP
    // request reached the server.
    QVERIFY(server.requests().isEmpty());
}

void TestFeedbackSender::noPlainHttpFallback() {
    // A closed https port: the post fails, and no second attempt goes out over http.
    quint16 closedPort = 0;
    {
        // The probe takes a free local port and releases it when the block ends, leaving a port
        // that nothing listens on.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    FeedbackSender sender(&m_network);
    sender.setTimeout(std::chrono::milliseconds(300));
    const auto sentBefore = m_network.urls.size();
    const Outcome outcome =
        send(sender, QUrl(u"https://127.0.0.1:%1/php/feedback.php"_s.arg(closedPort)),
             feedbackFields(u"Hello"_s, {}));
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.arrived);
    // The network must hold just the one https URL for this post and nothing after it.
    QCOMPARE(m_network.urls.size(), sentBefore + 1);
    QCOMPARE(m_network.urls.constLast().scheme(), u"https"_s);
}

// Plain http is refused whatever the host: a name, a public or a private address, HTTP in
// capitals. A non-http scheme and a URL with no scheme are refused too, even for the loopback
// address.
void TestFeedbackSender::refusesPlainHttpToOtherHosts_data() {
    QTest::addColumn<QUrl>("url");
    QTest::newRow("http to a name") << QUrl(u"http://feedback.example.com/php/feedback.php"_s);
    QTest::newRow("http to an address") << QUrl(u"http://192.0.2.7/php/feedback.php"_s);
    QTest::newRow("http to a private address") << QUrl(u"http://10.0.0.1/php/feedback.php"_s);
    QTest::newRow("HTTP in capitals") << QUrl(u"HTTP://feedback.example.com/php/feedback.php"_s);
    QTest::newRow("other scheme") << QUrl(u"ftp://127.0.0.1/php/feedback.php"_s);
    QTest::newRow("no scheme") << QUrl(u"feedback.example.com/php/feedback.php"_s);
}

void TestFeedbackSender::refusesPlainHttpToOtherHosts() {
    QFETCH(QUrl, url);
    FeedbackSender sender(&m_network);
    const auto sentBefore = m_network.urls.size();
    const Outcome outcome = send(sender, url, feedbackFields(u"Hello"_s, u"me@example.com"_s));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.signalCount, 1);
    QVERIFY(!outcome.arrived);
    // The URL count is unchanged: the refusal happens before anything reaches the network, yet
    // finished still fires once with false.
    QCOMPARE(m_network.urls.size(), sentBefore);
}

void TestFeedbackSender::refusesRedirectToPlainHttp() {
    FakeHttpServer server;
    // The 307 answer points to plain http on another host, and the sender must stop there instead
    // of following it.
    QVERIFY(server.listen());
    server.setDefaultAnswer(
        Answer::text(307, {}).withHeader("Location", "http://192.0.2.7/php/feedback.php"));
    FeedbackSender sender(&m_network);
    sender.setTimeout(std::chrono::milliseconds(300));
    const Outcome outcome = send(sender, feedbackUrl(server), feedbackFields(u"Hello"_s, {}));
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.arrived);
    // The prefix ties the failure to the refused redirect; the full message is printed if it
    // differs.
    QVERIFY2(sender.errorString().startsWith(u"Refused to follow"_s),
             qPrintable(sender.errorString()));
}

QTEST_GUILESS_MAIN(TestFeedbackSender)
#include "tst_feedbacksender.moc"
