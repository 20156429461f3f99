#include "engines/web/httpexchange.h"

#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>

namespace Engines {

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
    , m_retryFilter([](int status, const QByteArray &) { return status == 429 || status == 503; }) {
    m_waitTimer.setSingleShot(true);
    connect(&m_waitTimer, &QTimer::timeout, this, &HttpExchange::onWaitTick);
}

HttpExchange::~HttpExchange() {
    cancel();
}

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
    when.setTimeSpec(Qt::UTC);
    if (!when.isValid())
        when = QDateTime::fromString(text, Qt::RFC2822Date);
    if (!when.isValid())
        return -1;
    return std::max<qint64>(0, now.msecsTo(when));
}

void HttpExchange::post(const QNetworkRequest &request, const QByteArray &body) {
    cancel();
    m_request = request;
    m_request.setTransferTimeout(m_timeoutMs);
    // A redirect would carry the key headers to wherever the answer points.
    m_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                           QNetworkRequest::ManualRedirectPolicy);
    m_body = body;
    m_try = 0;
    m_busy = true;
    send();
}

void HttpExchange::cancel() {
    m_waitTimer.stop();
    m_sliceRunning = false;
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_busy = false;
}

void HttpExchange::send() {
    ++m_try;
    m_reply = m_network->post(m_request, m_body);
    connect(m_reply, &QNetworkReply::finished, this, &HttpExchange::onReplyFinished);
}

void HttpExchange::onReplyFinished() {
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    reply->deleteLater();

    HttpResult result;
    result.tries = m_try;
    const QNetworkReply::NetworkError error = reply->error();
    const QString host = m_request.url().host();
    const int code = int(error);
    // Codes below 200 are connection and proxy failures; the rest come with an HTTP status.
    const bool networkFailure = (code > 0 && code < 200) ||
                                error == QNetworkReply::ProtocolFailure ||
                                error == QNetworkReply::ProtocolUnknownError;
    if (networkFailure) {
        if (error == QNetworkReply::RemoteHostClosedError) {
            result.error = HttpResult::Error::Dropped;
            result.errorText =
                tr("The connection to %1 was closed before the answer was complete.").arg(host);
            retryOrFinish(result, true);
            return;
        }
        if (error == QNetworkReply::OperationCanceledError ||
            error == QNetworkReply::TimeoutError) {
            result.error = HttpResult::Error::TimedOut;
            result.errorText = tr("%1 did not answer within %2 seconds.")
                                   .arg(host, QLocale::c().toString(m_timeoutMs / 1000.0));
            finish(result);
            return;
        }
        result.error = HttpResult::Error::ConnectionFailed;
        result.errorText = tr("Could not connect to %1: %2").arg(host, reply->errorString());
        finish(result);
        return;
    }

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    for (const auto &pair : reply->rawHeaderPairs())
        result.headers.append(pair);
    if (result.status <= 0) {
        result.error = HttpResult::Error::ConnectionFailed;
        result.errorText =
            tr("Could not read the answer of %1: %2").arg(host, reply->errorString());
        finish(result);
        return;
    }
    retryOrFinish(result, m_retryFilter && m_retryFilter(result.status, result.body));
}

void HttpExchange::retryOrFinish(HttpResult result, bool transient) {
    if (!transient || m_try >= m_policy.maxTries) {
        finish(result);
        return;
    }
    qint64 wait = -1;
    if (result.answered())
        wait = retryAfterMs(result.header("Retry-After"), QDateTime::currentDateTimeUtc());
    if (wait < 0)
        wait = qint64(m_policy.firstBackoffMs) << std::min(m_try - 1, 20);
    wait = std::clamp<qint64>(wait, 0, m_policy.maxWaitMs);
    m_lastResult = std::move(result);
    m_waitLeftMs = wait;
    emit retryScheduled(m_try + 1, int(wait));
    onWaitTick();
}

// Waits in short slices so that STOP is seen while a retry is pending.
void HttpExchange::onWaitTick() {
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
    if (m_waitLeftMs <= 0) {
        send();
        return;
    }
    m_sliceClock.start();
    m_sliceRunning = true;
    m_waitTimer.start(int(std::min<qint64>(m_waitLeftMs, std::max(1, m_policy.stopPollMs))));
}

void HttpExchange::finish(const HttpResult &result) {
    m_busy = false;
    emit finished(result);
}

} // namespace Engines
