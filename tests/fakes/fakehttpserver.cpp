/*
 * A loopback HTTP/1.1 server for tests. listen chooses plain TCP, or TLS with the fixture
 * certificate, on a port the system picks. Each accepted socket gets a Connection that buffers its
 * bytes. parseOne takes off one complete request at a time, records it, emits requestReceived and
 * answers it; the answer comes from the queue first, then the handler, then the default. An Answer
 * can be delayed, held forever, cut mid-body, trickled, or replaced by an abort. A connection's
 * busy flag stops parsing of later pipelined requests until the pending answer is written, so
 * answers on one connection keep the order of its requests.
 */
#include "fakehttpserver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

struct FakeHttpServer::Connection {
    // The QPointer becomes null once the socket is deleted after a disconnect, which is why
    // delayed callbacks check it. The Connection record itself lasts until the server is
    // destroyed.
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    int serial = 0;
    bool busy = false; // an answer is pending (delayed or never coming)
};

// Searches in order, ignoring case; the first match wins. An absent header and an empty value both
// give an empty array, and hasHeader tells them apart.
QByteArray FakeHttpServer::Request::header(const QByteArray &name) const {
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool FakeHttpServer::Request::hasHeader(const QByteArray &name) const {
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

FakeHttpServer::Answer FakeHttpServer::Answer::json(int status, const QByteArray &body) {
    Answer a;
    a.status = status;
    a.body = body;
    a.headers.append(
        qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    return a;
}

FakeHttpServer::Answer FakeHttpServer::Answer::text(int status, const QByteArray &body,
                                                    const QByteArray &contentType) {
    Answer a;
    a.status = status;
    a.body = body;
    a.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    return a;
}

// A JSON answer of which write sends only the first half of the body before closing.
FakeHttpServer::Answer FakeHttpServer::Answer::dropMidAnswer(int status, const QByteArray &body) {
    Answer a = json(status, body);
    a.behaviour = Behaviour::DropMidAnswer;
    return a;
}

FakeHttpServer::Answer FakeHttpServer::Answer::neverAnswer() {
    Answer a;
    a.behaviour = Behaviour::NeverAnswer;
    return a;
}

FakeHttpServer::Answer FakeHttpServer::Answer::closeAtOnce() {
    Answer a;
    a.behaviour = Behaviour::CloseAtOnce;
    return a;
}

// A JSON answer whose body is written one byte every `everyMs` milliseconds.
FakeHttpServer::Answer FakeHttpServer::Answer::trickle(int status, const QByteArray &body,
                                                       int everyMs) {
    Answer a = json(status, body);
    a.behaviour = Behaviour::Trickle;
    a.trickleMs = everyMs;
    return a;
}

FakeHttpServer::FakeHttpServer(QObject *parent)
    : QObject(parent) {}

FakeHttpServer::~FakeHttpServer() {
    for (Connection *c : std::as_const(m_connections)) {
        if (c->socket)
            c->socket->abort();
        delete c;
    }
}

bool FakeHttpServer::listen(Transport transport) {
    m_transport = transport;
    if (transport == Transport::Tls) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(tlsCertificate());
        // Returns false if the key file cannot be read. The key is loaded as an elliptic-curve
        // key.
        QFile keyFile(QStringLiteral(MIRELUND_FIXTURES_DIR "/tls/loopback.key"));
        if (!keyFile.open(QIODevice::ReadOnly))
            return false;
        configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
        server->setSslConfiguration(configuration);
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    // Over TLS a connection is handed over once its handshake is done.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this,
            &FakeHttpServer::onNewConnection);
    // Port 0 lets the system choose a free port, which port() reads back. Only the loopback
    // address is bound.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QSslCertificate FakeHttpServer::tlsCertificate() {
    // value(0) gives a null certificate when the file is missing or holds none.
    return QSslCertificate::fromPath(QStringLiteral(MIRELUND_FIXTURES_DIR "/tls/loopback.crt"))
        .value(0);
}

quint16 FakeHttpServer::port() const {
    return m_server ? m_server->serverPort() : 0;
}

QUrl FakeHttpServer::url() const {
    QUrl u;
    u.setScheme(m_transport == Transport::Tls ? QStringLiteral("https") : QStringLiteral("http"));
    u.setHost(QStringLiteral("127.0.0.1"));
    u.setPort(port());
    return u;
}

void FakeHttpServer::enqueue(const Answer &answer) {
    m_queue.push_back(answer);
}

void FakeHttpServer::enqueue(const QList<Answer> &answers) {
    for (const Answer &a : answers)
        m_queue.push_back(a);
}

void FakeHttpServer::setHandler(Handler handler) {
    m_handler = std::move(handler);
}

void FakeHttpServer::setDefaultAnswer(const Answer &answer) {
    m_default = answer;
}

// Runs the event loop while waiting, so the server can take requests meanwhile. Returns true as
// soon as enough requests have been recorded.
bool FakeHttpServer::waitForRequests(int count, int timeoutMs) {
    return QTest::qWaitFor([&] { return requestCount() >= count; }, timeoutMs);
}

void FakeHttpServer::onNewConnection() {
    // One signal may stand for several pending sockets, so all of them are taken.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto *c = new Connection;
        c->socket = socket;
        // Serials start at 1 and are copied into each Request, so a test can tell which requests
        // shared a connection.
        c->serial = ++m_connectionCount;
        // As a service's own server does: the tail of a large answer is not held back waiting
        // for the client's delayed acknowledgement.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_connections.append(c);
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { onReadyRead(c); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeHttpServer::onReadyRead(Connection *c) {
    if (!c->socket)
        return;
#ifdef Q_OS_LINUX
    // Acknowledge at once, as the client's last partial segment may wait for it (Nagle): a
    // delayed acknowledgement would add up to 40 ms to each large request.
    const int on = 1;
    setsockopt(int(c->socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
    c->buffer += c->socket->readAll();
    // Parses as many complete requests as the buffer holds. It stops when an answer marks the
    // connection busy; the remaining bytes wait in the buffer.
    while (!c->busy && parseOne(c)) {
    }
}

// Takes one complete request off the connection's buffer, records and answers it.
bool FakeHttpServer::parseOne(Connection *c) {
    // Without the blank line the head is incomplete. Nothing is consumed, and parsing resumes when
    // more bytes arrive.
    const qsizetype headEnd = c->buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    // Lines are split on '\n' and trimmed, which also removes each '\r'.
    const QList<QByteArray> lines = c->buffer.left(headEnd).split('\n');
    Request r;
    r.connection = c->serial;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    r.method = requestLine.value(0);
    r.target = requestLine.value(1);
    qint64 contentLength = 0;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or with the colon first, has no header name and is skipped.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        r.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
        else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0 &&
                 value.contains("chunked"))
            chunked = true;
    }
    // The 4 skips the blank line's "\r\n\r\n".
    qsizetype consumed = headEnd + 4;
    if (chunked) {
        QByteArray body;
        qsizetype pos = consumed;
        for (;;) {
            const qsizetype lineEnd = c->buffer.indexOf("\r\n", pos);
            if (lineEnd < 0)
                return false;
            bool ok = false;
            // Chunk sizes are hexadecimal, so "1a" is 26. If the size line is not a number, false
            // is returned and the buffer is kept.
            const qint64 size = c->buffer.mid(pos, lineEnd - pos).trimmed().toLongLong(&ok, 16);
            if (!ok)
                return false;
            pos = lineEnd + 2;
            if (size == 0) {
                if (c->buffer.size() < pos + 2)
                    return false;
                pos += 2;
                break;
            }
            // Each chunk's data is followed by CRLF. Traced on "5\r\nhello\r\n0\r\n\r\n": size 5,
            // body "hello", pos 10; then size 0, pos 13; the final CRLF makes pos 15, the whole
            // buffer.
            if (c->buffer.size() < pos + size + 2)
                return false;
            body += c->buffer.mid(pos, size);
            pos += size + 2;
        }
        r.body = body;
        consumed = pos;
    } else {
        // The whole body must be in the buffer. Without a Content-Length header the body is empty.
        if (c->buffer.size() < consumed + contentLength)
            return false;
        r.body = c->buffer.mid(consumed, contentLength);
        consumed += contentLength;
    }
    // Only this request's bytes are removed, so a pipelined next request stays in the buffer for
    // the next loop pass.
    c->buffer.remove(0, consumed);

    const QUrl target(QString::fromUtf8(r.target));
    r.path = target.path();
    r.query = QUrlQuery(target);
    m_requests.append(r);
    emit requestReceived(r);
    // The request is recorded and announced before it is answered, so tests see it even when no
    // answer ever comes.
    answer(c, r);
    return true;
}

FakeHttpServer::Answer FakeHttpServer::nextAnswer(const Request &request) {
    if (!m_queue.empty()) {
        Answer a = m_queue.front();
        m_queue.pop_front();
        return a;
    }
    if (m_handler)
        return m_handler(request);
    return m_default;
}

void FakeHttpServer::answer(Connection *c, const Request &request) {
    const Answer a = nextAnswer(request);
    // A client's "Connection: close" makes the server close after writing the answer.
    const bool closeAfter = request.header("connection").toLower() == "close";
    if (a.behaviour == Answer::Behaviour::NeverAnswer) {
        // The connection stays busy forever. Later requests are still read into its buffer but
        // never parsed.
        c->busy = true;
        return;
    }
    // Records the most answers in progress at once, this one included. With two delayed answers
    // pending elsewhere, m_waiting is 2 and the maximum becomes 3.
    m_maxWaiting = std::max(m_maxWaiting, m_waiting + 1);
    if (a.delayMs > 0) {
        c->busy = true;
        ++m_waiting;
        // The timer's context is the server, so it is cancelled if the server is destroyed first.
        // The socket check covers a client that left during the delay.
        QTimer::singleShot(a.delayMs, this, [this, c, a, closeAfter] {
            --m_waiting;
            if (!c->socket)
                return;
            c->busy = false;
            write(c, a, closeAfter);
            // After a delayed answer, parsing resumes on any requests that were buffered behind
            // it.
            while (!c->busy && parseOne(c)) {
            }
        });
        return;
    }
    write(c, a, closeAfter);
}

static QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        // Codes not listed get the phrase "Status". A non-empty Answer::reason replaces any
        // phrase.
        return "Status";
    }
}

void FakeHttpServer::write(Connection *c, const Answer &a, bool closeAfter) {
    QTcpSocket *socket = c->socket;
    if (!socket)
        return;
    if (a.behaviour == Answer::Behaviour::CloseAtOnce) {
        // Resets the connection without writing a single byte of response.
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' +
                      (a.reason.isEmpty() ? reasonPhrase(a.status) : a.reason) + "\r\n";
    for (const auto &h : a.headers)
        head += h.first + ": " + h.second + "\r\n";
    if (a.announceLength)
        head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
    else
        closeAfter = true;
    if (closeAfter)
        head += "Connection: close\r\n";
    head += "\r\n";
    // The head goes out at once and the body follows one byte per tick. busy holds back further
    // parsing until the last byte is sent. The timer is a child of the socket, so it ends with the
    // socket. The shared counter keeps its value across calls of the copied lambda.
    if (a.behaviour == Answer::Behaviour::Trickle) {
        socket->write(head);
        c->busy = true;
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [this, c, socket, timer, sent, a, closeAfter] {
            if (*sent < a.body.size()) {
                socket->write(a.body.mid((*sent)++, 1));
                return;
            }
            timer->stop();
            timer->deleteLater();
            c->busy = false;
            emit answerSent();
            if (closeAfter)
                socket->disconnectFromHost();
        });
        timer->start(a.trickleMs);
        return;
    }
    if (a.behaviour == Answer::Behaviour::DropMidAnswer) {
        // Sends the head and half the body, then closes. busy is left true, so no later request on
        // this connection is parsed.
        socket->write(head + a.body.left(a.body.size() / 2));
        socket->flush();
        socket->disconnectFromHost();
        c->busy = true; // nothing more on this connection
        emit answerSent();
        return;
    }
    socket->write(head + a.body);
    // flush pushes the bytes to the socket now instead of on the next pass of the event loop.
    socket->flush();
    emit answerSent();
    if (closeAfter)
        socket->disconnectFromHost();
}
