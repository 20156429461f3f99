#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <deque>
#include <functional>
#include <memory>

class QSslCertificate;
class QTcpSocket;

/// An HTTP/1.1 server on 127.0.0.1 that stands in for a web service in tests, plain or over
/// TLS with a self-signed certificate for 127.0.0.1 kept with the fixtures.
///
/// Every request is recorded (method, path, query, headers, body). Answers come from a script:
/// queued answers are used in order, then the handler (if set), then the default answer
/// (200 with an empty body). Connections are kept alive, so clients can reuse them.
///
///     FakeHttpServer server;
///     QVERIFY(server.listen());
///     server.enqueue(FakeHttpServer::Answer::json(200, R"([{"x":1}])"));
///     ... point the client at server.url() ...
///     QCOMPARE(server.requests().at(0).path, u"/translate");
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QString path;      ///< decoded path, e.g. "/v1/chat/completions"
        QByteArray target; ///< the request target as sent, with its query
        QUrlQuery query;
        QList<QPair<QByteArray, QByteArray>> headers; ///< in the order received
        QByteArray body;
        int connection = 0; ///< serial number of the connection it came over (1, 2, ...)

        /// First value of a header, name compared without letter case; null when missing.
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
    };

    struct Answer {
        enum class Behaviour {
            Normal,        ///< send the whole answer
            DropMidAnswer, ///< send the head and half the body, then close the connection
            NeverAnswer,   ///< keep the connection open and never write anything
            CloseAtOnce,   ///< close the connection without writing anything
            Trickle,       ///< send the head, then the body one byte every trickleMs
        };
        int status = 200;
        QByteArray reason; ///< empty: the usual phrase for the status
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int delayMs = 0; ///< wait this long before answering
        Behaviour behaviour = Behaviour::Normal;
        int trickleMs = 0;
        /// False: no Content-Length; the body ends when the connection closes.
        bool announceLength = true;

        Answer &withHeader(const QByteArray &name, const QByteArray &value) {
            headers.append(qMakePair(name, value));
            return *this;
        }
        Answer &after(int ms) {
            delayMs = ms;
            return *this;
        }
        Answer &withoutLength() {
            announceLength = false;
            return *this;
        }

        static Answer json(int status, const QByteArray &body);
        static Answer text(int status, const QByteArray &body,
                           const QByteArray &contentType = "text/plain; charset=utf-8");
        static Answer dropMidAnswer(int status, const QByteArray &body);
        static Answer neverAnswer();
        static Answer closeAtOnce();
        static Answer trickle(int status, const QByteArray &body, int everyMs);
    };

    using Handler = std::function<Answer(const Request &)>;

    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    enum class Transport { Plain, Tls };

    /// Listens on 127.0.0.1 on a free port.
    bool listen(Transport transport = Transport::Plain);
    quint16 port() const;
    /// "http://127.0.0.1:<port>" (https over TLS) without a trailing slash.
    QUrl url() const;
    /// The certificate the server shows over TLS; a client must be told to trust it.
    static QSslCertificate tlsCertificate();
    QString urlText() const { return url().toString(); }

    /// Queues answers used one after another for the next requests.
    void enqueue(const Answer &answer);
    void enqueue(const QList<Answer> &answers);
    /// Answers requests once the queue is empty.
    void setHandler(Handler handler);
    void setDefaultAnswer(const Answer &answer);

    const QList<Request> &requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    const Request &lastRequest() const { return m_requests.constLast(); }
    int connectionCount() const { return m_connectionCount; }
    /// The most requests that waited for their answers at one time (over separate connections).
    int maxConcurrentRequests() const { return m_maxWaiting; }
    void clearRequests() { m_requests.clear(); }

    /// Runs the event loop until `count` requests have arrived or the time is up.
    bool waitForRequests(int count, int timeoutMs = 5000);

signals:
    void requestReceived(const FakeHttpServer::Request &request);
    /// An answer (whole or dropped half-way) has been handed to the connection.
    void answerSent();

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(Connection *c);
    bool parseOne(Connection *c);
    void answer(Connection *c, const Request &request);
    void write(Connection *c, const Answer &answer, bool closeAfter);
    Answer nextAnswer(const Request &request);

    std::unique_ptr<QTcpServer> m_server;
    Transport m_transport = Transport::Plain;
    QList<Request> m_requests;
    std::deque<Answer> m_queue;
    Handler m_handler;
    Answer m_default;
    int m_connectionCount = 0;
    int m_waiting = 0; // requests whose answer is delayed
    int m_maxWaiting = 0;
    QList<Connection *> m_connections;
};
