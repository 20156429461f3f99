/*
 * Carries out one HTTP request at a time, retries it on transient failures, caps the answer's size
 * and each try's time, then reports one HttpResult through finished. post() and get() go through
 * start(), which resets the try count and the clock, then calls send(). The reply's signals lead
 * to onReplyMetaData(), onReplyData() and onReplyFinished(). Results reach retryOrFinish(), which
 * asks retryWait() for a delay and waits through onWaitTick() before sending again. m_busy is true
 * from start() until finish() or cancel().
 */
#include "engines/web/httpexchange.h"

#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>

#include <algorithm>
#include <utility>

namespace Engines {

namespace {
// Whole mebibytes print as "N MB" and anything else as an exact byte count: 2097152 gives "2 MB",
// 1500000 gives "1500000 bytes".
QString sizeText(qint64 bytes) {
    constexpr qint64 MiB = 1024 * 1024;
    if (bytes >= MiB && bytes % MiB == 0)
        return QStringLiteral("%1 MB").arg(bytes / MiB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// The C locale keeps a dot as the decimal sign whatever the user's locale: 2500 ms gives "2.5" and
// 30000 gives "30".
QString secondsText(int ms) {
    return QLocale::c().toString(ms / 1000.0);
}
} // namespace

// Names compare without regard to case and the first matching pair wins. A missing header and an
// empty one both give an empty array.
QByteArray HttpResult::header(const QByteArray &name) const {
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

HttpExchange::HttpExchange(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_retryFilter(&HttpExchange::isTransient) {
    m_waitTimer.setSingleShot(true);
    connect(&m_waitTimer, &QTimer::timeout, this, &HttpExchange::onWaitTick);
    m_limitTimer.setSingleShot(true);
    connect(&m_limitTimer, &QTimer::timeout, this, [this] { abandon(Abandoned::TooSlow); });
}

HttpExchange::~HttpExchange() {
    cancel();
}

// Returns milliseconds to wait, or -1 when the value is empty or unreadable. Delta seconds are
// capped at one day: "120" gives 120000, "100000" gives 86400000 and "-5" gives -1.
qint64 HttpExchange::retryAfterMs(const QByteArray &value, const QDateTime &now) {
    const QByteArray v = value.trimmed();
    if (v.isEmpty())
        return -1;
    bool ok = false;
    const qint64 seconds = v.toLongLong(&ok);
    if (ok)
        return seconds < 0 ? -1 : std::min<qint64>(seconds, 24 * 3600) * 1000;
    // An HTTP date: "Wed, 21 Oct 2015 07:28:00 GMT".
    const QString text = QString::fromLatin1(v);
    QDateTime when =
        QLocale::c().toDateTime(text, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    // The format reads GMT as literal text, so the parsed fields are declared UTC rather than left
    // as local time. A date already past gives 0.
    when.setTimeSpec(Qt::UTC);
    if (!when.isValid())
        when = QDateTime::fromString(text, Qt::RFC2822Date);
    if (!when.isValid())
        return -1;
    return std::max<qint64>(0, now.msecsTo(when));
}

// Transport errors decide first: time-outs and dropped connections are retried, while failed
// connections, oversize answers and stops are not. With no transport error, the HTTP status
// decides, so 503 is retried and 404 or 200 are not.
bool HttpExchange::isTransient(const HttpResult &result) {
    switch (result.error) {
    case HttpResult::Error::None:
        break;
    case HttpResult::Error::TimedOut:
    case HttpResult::Error::Dropped:
        return true;
    case HttpResult::Error::ConnectionFailed:
    case HttpResult::Error::TooLarge:
    case HttpResult::Error::Stopped:
        return false;
    }
    switch (result.status) {
    case 408: // the server gave up waiting for the request
    case 425: // too early
    case 429: // too many requests
    case 500:
    case 502:
    case 503:
    case 504:
    case 529: // DeepL's "too many requests"
        return true;
    default:
        return false;
    }
}

// Gives the delay before the next try, or nullopt for none. tries counts the tries already made,
// maxTries 0 sets no cap, and the budget runs from the first send. Trace, for a non-429 answer
// without Retry-After: firstBackoffMs 500 with tries 3 gives 500 << 2 = 2000, and maxWaitMs 10000
// keeps it. Jitter 0.5 with random 0.4 removes 400, leaving 1600, and with 5000 ms of budget left
// the result is 1600.
std::optional<qint64> HttpExchange::retryWait(const RetryPolicy &policy, const HttpResult &result,
                                              int tries, double random, const QDateTime &now) {
    if (policy.maxTries > 0 && tries >= policy.maxTries)
        return std::nullopt;
    const qint64 left = qint64(policy.budgetMs) - result.elapsedMs;
    if (left <= 0)
        return std::nullopt;
    if (result.answered()) {
        // The service's own word: never sooner, and not at all when it is more than is left.
        const qint64 asked = retryAfterMs(result.header("Retry-After"), now);
        if (asked >= 0)
            return asked <= left ? std::optional<qint64>(asked) : std::nullopt;
    }
    const int first = result.status == 429 ? policy.rateLimitBackoffMs : policy.firstBackoffMs;
    // The shift is clamped to 20 so the doubling cannot overflow; the first try's wait is the base
    // itself, and a negative base counts as 0.
    const qint64 doubled = qint64(std::max(0, first)) << std::clamp(tries - 1, 0, 20);
    qint64 wait = std::min<qint64>(doubled, std::max(0, policy.maxWaitMs));
    // Jitter only subtracts, at most its fraction of the wait, so the result never exceeds
    // maxWaitMs.
    wait -=
        qint64(double(wait) * std::clamp(policy.jitter, 0.0, 1.0) * std::clamp(random, 0.0, 1.0));
    // The last try goes when the budget ends rather than not at all.
    return std::min(wait, left);
}

void HttpExchange::dropReply(QNetworkReply *reply) {
    if (!reply)
        return;
    // Not aborted: an answer's error may be on its way to the reply already, and aborting
    // reports a second one ("this method must only be called once"). Deleting the reply
    // stops its transfer all the same.
    reply->disconnect();
    reply->deleteLater();
}

void HttpExchange::post(const QNetworkRequest &request, const QByteArray &body) {
    start(request, QByteArrayLiteral("POST"), body);
}

void HttpExchange::get(const QNetworkRequest &request) {
    start(request, QByteArrayLiteral("GET"), {});
}

// Any earlier request is cancelled first, so one exchange carries one request. The try count and
// the clock restart, so maxTries and the budget apply to this request alone. Every retry reuses
// the stored request, verb and body, and the transfer timeout ends a try that stays idle that
// long.
void HttpExchange::start(const QNetworkRequest &request, const QByteArray &verb,
                         const QByteArray &body) {
    cancel();
    m_request = request;
    m_request.setTransferTimeout(m_timeoutMs);
    // A redirect would carry the key headers to wherever the answer points.
    m_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                           QNetworkRequest::ManualRedirectPolicy);
    m_verb = verb;
    m_body = body;
    m_try = 0;
    m_busy = true;
    m_sinceFirstSend.start();
    send();
}

// Emits nothing. Clearing m_busy is how retryOrFinish() learns that a retryScheduled receiver
// cancelled. Clearing the slice flag keeps a later onWaitTick() from subtracting a stale slice.
void HttpExchange::cancel() {
    m_waitTimer.stop();
    m_limitTimer.stop();
    m_sliceRunning = false;
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        dropReply(reply);
    }
    m_answer.clear();
    m_busy = false;
}

// Each try clears the partial answer. GET uses get(), and every other verb goes through
// sendCustomRequest() with the stored body. The total limit restarts with each try, so it bounds
// one try, not the whole exchange.
void HttpExchange::send() {
    ++m_try;
    m_answer.clear();
    m_reply = m_verb == "GET" ? m_network->get(m_request)
                              : m_network->sendCustomRequest(m_request, m_verb, m_body);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpExchange::onReplyMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpExchange::onReplyData);
    connect(m_reply, &QNetworkReply::finished, this, &HttpExchange::onReplyFinished);
    // The idle time-out alone lets a server that sends a byte now and then hold the row.
    if (m_limits.totalMs > 0)
        m_limitTimer.start(m_limits.totalMs);
}

// An announced length past the cap is refused before any of the body is read.
void HttpExchange::onReplyMetaData() {
    if (!m_reply || m_limits.maxBytes <= 0)
        return;
    bool ok = false;
    const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (ok && announced > m_limits.maxBytes)
        abandon(Abandoned::TooLarge);
}

// Reads as the answer comes, so the cap holds for answers without a length too.
void HttpExchange::onReplyData() {
    if (!m_reply)
        return;
    if (m_limits.maxBytes <= 0) {
        m_answer += m_reply->readAll();
        return;
    }
    // Reads at most one byte past the room left, enough to show the cap is exceeded without
    // pulling the rest. With maxBytes 1000, 990 held and 50 available, 11 bytes are read, making
    // 1001, and the reply is abandoned.
    const qint64 room = std::max<qint64>(0, m_limits.maxBytes - m_answer.size());
    m_answer += m_reply->read(std::min(room, m_reply->bytesAvailable()) + 1);
    if (m_answer.size() > m_limits.maxBytes)
        abandon(Abandoned::TooLarge);
}

// Without a live reply this does nothing, so a second trigger after the reply is gone cannot
// conclude the exchange twice.
void HttpExchange::abandon(Abandoned why) {
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    m_limitTimer.stop();
    dropReply(reply);
    concludeAbandoned(why);
}

void HttpExchange::concludeAbandoned(Abandoned why) {
    m_answer.clear();
    HttpResult result;
    result.tries = m_try;
    result.elapsedMs = m_sinceFirstSend.elapsed();
    const QString host = m_request.url().host();
    if (why == Abandoned::TooLarge) {
        // Not tried again: the same server would most likely do the same again.
        result.error = HttpResult::Error::TooLarge;
        result.errorText = tr("The answer of %1 is larger than %2; it was not read.")
                               .arg(host, sizeText(m_limits.maxBytes));
        finish(result);
        return;
    }
    result.error = HttpResult::Error::TimedOut;
    result.errorText = tr("%1 did not send its whole answer within %2 seconds.")
                           .arg(host, secondsText(m_limits.totalMs));
    retryOrFinish(result);
}

void HttpExchange::onReplyFinished() {
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    reply->deleteLater();
    m_limitTimer.stop();

    if (m_limits.maxBytes > 0 && m_answer.size() + reply->bytesAvailable() > m_limits.maxBytes) {
        concludeAbandoned(Abandoned::TooLarge);
        return;
    }
    HttpResult result;
    result.tries = m_try;
    result.elapsedMs = m_sinceFirstSend.elapsed();
    const QNetworkReply::NetworkError error = reply->error();
    const QString host = m_request.url().host();
    const int code = int(error);
    // Codes below 200 are connection and proxy failures; the rest come with an HTTP status.
    const bool networkFailure = (code > 0 && code < 200) ||
                                error == QNetworkReply::ProtocolFailure ||
                                error == QNetworkReply::ProtocolUnknownError;
    if (networkFailure) {
        result.networkError = error;
        if (error == QNetworkReply::RemoteHostClosedError) {
            result.error = HttpResult::Error::Dropped;
            result.errorText =
                tr("The connection to %1 was closed before the answer was complete.").arg(host);
        } else if (error == QNetworkReply::OperationCanceledError ||
                   error == QNetworkReply::TimeoutError) {
            // Qt's transfer timeout aborts a reply with OperationCanceledError, so that error is
            // reported as a time-out, like TimeoutError.
            result.error = HttpResult::Error::TimedOut;
            result.errorText =
                tr("%1 did not answer within %2 seconds.").arg(host, secondsText(m_timeoutMs));
        } else {
            result.error = HttpResult::Error::ConnectionFailed;
            result.errorText = tr("Could not connect to %1: %2").arg(host, reply->errorString());
        }
        retryOrFinish(result);
        return;
    }

    // HTTP errors such as 404 are not network failures: their status, body and headers are kept so
    // the caller can read the service's message.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = std::exchange(m_answer, {}) + reply->readAll();
    for (const auto &pair : reply->rawHeaderPairs())
        result.headers.append(pair);
    if (result.status <= 0) {
        result.error = HttpResult::Error::ConnectionFailed;
        result.networkError = error;
        result.errorText =
            tr("Could not read the answer of %1: %2").arg(host, reply->errorString());
        finish(result);
        return;
    }
    retryOrFinish(result);
}

// With no filter, or one that refuses, the result is final. Otherwise retryScheduled announces the
// coming try's number and delay before any waiting starts.
void HttpExchange::retryOrFinish(HttpResult result) {
    std::optional<qint64> wait;
    if (m_retryFilter && m_retryFilter(result))
        wait = retryWait(m_policy, result, m_try, QRandomGenerator::global()->generateDouble(),
                         QDateTime::currentDateTimeUtc());
    if (!wait) {
        finish(result);
        return;
    }
    m_lastResult = std::move(result);
    m_waitLeftMs = *wait;
    emit retryScheduled(m_try + 1, int(*wait), m_lastResult);
    // A receiver may have cancelled the request.
    if (!m_busy)
        return;
    onWaitTick();
}

// Waits in short slices so that STOP is seen while a retry is pending.
void HttpExchange::onWaitTick() {
    // Each tick subtracts the slice actually spent. With 2500 ms to wait and stopPollMs 200, the
    // timer runs in 200 ms slices until the remainder reaches 0. A stopPollMs of 0 or less gives 1
    // ms slices.
    if (m_sliceRunning) {
        m_waitLeftMs -= m_sliceClock.elapsed();
        m_sliceRunning = false;
    }
    if (m_stopQuery && m_stopQuery()) {
        HttpResult stopped = m_lastResult;
        stopped.error = HttpResult::Error::Stopped;
        stopped.errorText = tr("Stopped while waiting to try again.");
        finish(stopped);
        return;
    }
    // The send gate is asked only once the wait has run out, and again after any delay it adds, so
    // a positive answer keeps the try waiting.
    if (m_waitLeftMs <= 0 && m_sendGate)
        m_waitLeftMs = std::max<qint64>(0, m_sendGate());
    if (m_waitLeftMs <= 0) {
        send();
        return;
    }
    m_sliceClock.start();
    m_sliceRunning = true;
    m_waitTimer.start(int(std::min<qint64>(m_waitLeftMs, std::max(1, m_policy.stopPollMs))));
}

// m_busy is cleared before the signal, so a receiver may start the next request from its slot.
void HttpExchange::finish(const HttpResult &result) {
    m_busy = false;
    emit finished(result);
}

} // namespace Engines
