#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace Engines {

/// How transient failures (429, 503, a connection reset) are retried.
struct RetryPolicy {
    int maxTries = 3;          ///< tries in all, the first one included
    int firstBackoffMs = 1000; ///< wait before the second try without Retry-After; doubles
    int maxWaitMs = 60000;     ///< longest wait, also for a larger Retry-After
    int stopPollMs = 100;      ///< how often a wait looks at the stop request
};

/// Bounds on one answer, so that a server cannot hold a row or the memory without end.
/// A value of 0 or less sets no bound.
struct AnswerLimits {
    qint64 maxBytes = qint64(64) * 1024 * 1024; ///< a larger answer is abandoned
    int totalMs = 120000; ///< longest time from sending a request to its whole answer
};

/// The end of one request, after any retries.
struct HttpResult {
    enum class Error {
        None,             ///< an HTTP answer arrived (any status)
        ConnectionFailed, ///< no connection (refused, host not found, TLS failure)
        TimedOut,         ///< no data within the time-out, or no whole answer in time
        TooLarge,         ///< the answer is larger than AnswerLimits::maxBytes
        Dropped,          ///< the connection closed before the answer was complete
        Stopped,          ///< STOP while waiting to retry
    };
    Error error = Error::None;
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    /// Readable description of a failure; names the host, never a key.
    QString errorText;
    int tries = 0;

    bool answered() const { return error == Error::None; }
    QByteArray header(const QByteArray &name) const;
};

/// One POST at a time over a shared QNetworkAccessManager, with a time-out and bounded
/// retries of transient failures. Waits run on timers, so the event loop keeps going.
class HttpExchange : public QObject {
    Q_OBJECT
public:
    /// Decides whether an answer with this status and body is worth another try.
    using RetryFilter = std::function<bool(int status, const QByteArray &body)>;

    explicit HttpExchange(QNetworkAccessManager *network, QObject *parent = nullptr);
    ~HttpExchange() override;

    /// Idle time-out: the longest wait for the next piece of the answer.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    /// Cap on the answer's size and on the time from sending to its last byte, per try.
    void setAnswerLimits(const AnswerLimits &limits) { m_limits = limits; }
    void setRetryPolicy(const RetryPolicy &policy) { m_policy = policy; }
    /// Default: 429 and 503 are retried.
    void setRetryFilter(RetryFilter filter) { m_retryFilter = std::move(filter); }
    void setStopQuery(std::function<bool()> query) { m_stopQuery = std::move(query); }
    /// Asked before a retry goes out: milliseconds it must still wait (a pause the whole
    /// engine keeps after a rate limit), 0 to go at once.
    void setSendGate(std::function<qint64()> gate) { m_sendGate = std::move(gate); }

    /// Sends the request; finished() follows once (unless cancel() comes first).
    void post(const QNetworkRequest &request, const QByteArray &body);
    /// Aborts the request or the wait at once; finished() is not emitted.
    void cancel();
    bool isBusy() const { return m_busy; }

    /// The wait a Retry-After value asks for in milliseconds (delta seconds or an HTTP
    /// date), or -1 when it is missing or unreadable.
    static qint64 retryAfterMs(const QByteArray &value, const QDateTime &now);

signals:
    void finished(const Engines::HttpResult &result);
    /// A retry was scheduled after `waitMs` milliseconds (for tests and progress displays).
    void retryScheduled(int nextTry, int waitMs);

private:
    enum class Abandoned { No, TooLarge, TooSlow };

    void send();
    void onReplyMetaData();
    void onReplyData();
    void abandon(Abandoned why);
    void onReplyFinished();
    void retryOrFinish(HttpResult result, bool transient);
    void finish(const HttpResult &result);
    void onWaitTick();

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QNetworkRequest m_request;
    QByteArray m_body;
    int m_timeoutMs = 30000;
    AnswerLimits m_limits;
    RetryPolicy m_policy;
    RetryFilter m_retryFilter;
    std::function<bool()> m_stopQuery;
    std::function<qint64()> m_sendGate;
    QTimer m_waitTimer;
    QTimer m_limitTimer;
    QByteArray m_answer; // the body read so far
    Abandoned m_abandoned = Abandoned::No;
    QElapsedTimer m_sliceClock;
    bool m_sliceRunning = false;
    qint64 m_waitLeftMs = 0;
    HttpResult m_lastResult;
    int m_try = 0;
    bool m_busy = false;
};

} // namespace Engines

Q_DECLARE_METATYPE(Engines::HttpResult)
