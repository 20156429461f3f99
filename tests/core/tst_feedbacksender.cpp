#include "services/feedbackform.h"
#include "services/feedbacksender.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace Services;
using namespace Qt::StringLiterals;

namespace {

// A small HTTP server on 127.0.0.1, plain or with TLS: records each request and answers from a
// script. The TLS certificate is a self-signed one for 127.0.0.1 kept with the fixtures.
class LocalHttpServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain";
        QByteArray location; // for redirects
        bool never = false;  // keep the connection open and say nothing
    };
    struct Request {
        QByteArray method;
        QByteArray target;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray &name) const {
            for (const auto &[key, value] : headers) {
                if (key.compare(name, Qt::CaseInsensitive) == 0)
                    return value;
            }
            return {};
        }
    };

    explicit LocalHttpServer(bool tls) {
        if (tls) {
            auto server = std::make_unique<QSslServer>();
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(certificate());
            QFile keyFile(QStringLiteral(MIRELUND_FIXTURES_DIR "/tls/loopback.key"));
            if (keyFile.open(QIODevice::ReadOnly))
                configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
            server->setSslConfiguration(configuration);
            m_server = std::move(server);
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this,
                &LocalHttpServer::onConnection);
        if (!m_server->listen(QHostAddress::LocalHost))
            qWarning("cannot listen on 127.0.0.1");
        m_scheme = tls ? u"https"_s : u"http"_s;
    }

    static QSslCertificate certificate() {
        const auto certificates =
            QSslCertificate::fromPath(QStringLiteral(MIRELUND_FIXTURES_DIR "/tls/loopback.crt"));
        return certificates.value(0);
    }

    QUrl url(const QString &path) const {
        return QUrl(u"%1://127.0.0.1:%2%3"_s.arg(m_scheme).arg(m_server->serverPort()).arg(path));
    }

    Answer answer;
    QList<Request> requests;

private:
    void onConnection() {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
            if (socket->bytesAvailable() > 0)
                onRead(socket);
        }
    }

    void onRead(QTcpSocket *socket) {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            const QByteArray name = lines[i].left(colon).trimmed();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.clear();
        requests.append(request);
        if (answer.never)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) +
                          " Status\r\nContent-Type: " + answer.contentType +
                          "\r\nContent-Length: " + QByteArray::number(answer.body.size()) +
                          "\r\nConnection: close\r\n";
        if (!answer.location.isEmpty())
            head += "Location: " + answer.location + "\r\n";
        socket->write(head + "\r\n" + answer.body);
        socket->disconnectFromHost();
    }

    std::unique_ptr<QTcpServer> m_server;
    QString m_scheme;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Remembers every request handed to the network, before any connection is made.
class RecordingNetwork : public QNetworkAccessManager {
public:
    QList<QUrl> urls;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *data) override {
        urls.append(request.url());
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

QSslConfiguration trustingTestCertificate() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(LocalHttpServer::certificate());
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
    struct Outcome {
        bool finished = false;
        bool arrived = false;
        int signalCount = 0;
    };
    Outcome send(FeedbackSender &sender, const QUrl &url, const FormFields &fields);
    RecordingNetwork m_network;
};

void TestFeedbackSender::initTestCase() {
    QVERIFY2(!LocalHttpServer::certificate().isNull(), "test certificate missing");
}

TestFeedbackSender::Outcome TestFeedbackSender::send(FeedbackSender &sender, const QUrl &url,
                                                     const FormFields &fields) {
    QSignalSpy finished(&sender, &FeedbackSender::finished);
    sender.post(url, fields);
    Outcome outcome;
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
    QTest::newRow("plain http error status saying OK")
        << false << 503 << text << QByteArray("OK") << false << false;
    QTest::newRow("no answer") << false << 200 << text << QByteArray() << true << false;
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

    LocalHttpServer server(tls);
    server.answer = {status, body, contentType, {}, never};
    FeedbackSender sender(&m_network);
    sender.setTimeout(std::chrono::milliseconds(300));
    sender.setSslConfiguration(trustingTestCertificate());
    const auto sentBefore = m_network.urls.size();

    const Outcome outcome =
        send(sender, server.url(u"/php/feedback.php"_s), feedbackFields(u"Hello"_s, {}));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.signalCount, 1);
    QCOMPARE(outcome.arrived, arrived);
    QVERIFY(!sender.isBusy());
    QCOMPARE(sender.errorString().isEmpty(), arrived);
    // One request, never a second attempt by another way.
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(m_network.urls.size(), sentBefore + 1);
}

void TestFeedbackSender::formArrivesAsSent() {
    LocalHttpServer server(true);
    server.answer.body = "OK";
    FeedbackSender sender(&m_network);
    sender.setSslConfiguration(trustingTestCertificate());
    const QString text = composeFeedbackText(FeedbackChoice::Like, u"I like it!"_s,
                                             u"I dislike it!"_s, u"Fast & good = 100%"_s);
    const Outcome outcome = send(sender, server.url(u"/php/feedback.php"_s),
                                 feedbackFields(text, u"me+x@example.com"_s));
    QVERIFY(outcome.arrived);

    QCOMPARE(server.requests.size(), 1);
    const auto &request = server.requests.constFirst();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/php/feedback.php"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(request.header("Connection").toLower(), QByteArray("close"));

    // Decode the form the way a web server does and compare names, order and values.
    QList<QPair<QString, QString>> received;
    for (const QByteArray &pair : request.body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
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
    LocalHttpServer server(true);
    server.answer.body = "OK";
    FeedbackSender sender(&m_network);
    const Outcome outcome =
        send(sender, server.url(u"/php/feedback.php"_s), feedbackFields(u"Hello"_s, {}));
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.arrived);
    QVERIFY(server.requests.isEmpty());
}

void TestFeedbackSender::noPlainHttpFallback() {
    // A closed https port: the post fails, and no second attempt goes out over http.
    quint16 closedPort = 0;
    {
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
    QCOMPARE(m_network.urls.size(), sentBefore + 1);
    QCOMPARE(m_network.urls.constLast().scheme(), u"https"_s);
}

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
    QCOMPARE(m_network.urls.size(), sentBefore);
}

void TestFeedbackSender::refusesRedirectToPlainHttp() {
    LocalHttpServer server(false);
    server.answer = {307, {}, "text/plain", "http://192.0.2.7/php/feedback.php", false};
    FeedbackSender sender(&m_network);
    sender.setTimeout(std::chrono::milliseconds(300));
    const Outcome outcome =
        send(sender, server.url(u"/php/feedback.php"_s), feedbackFields(u"Hello"_s, {}));
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.arrived);
    QVERIFY2(sender.errorString().startsWith(u"Refused to follow"_s),
             qPrintable(sender.errorString()));
}

QTEST_GUILESS_MAIN(TestFeedbackSender)
#include "tst_feedbacksender.moc"
