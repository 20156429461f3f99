#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace Engines {

/// How a request that met a passing failure (a busy or rate-limited service, a dropped
/// connection, a time-out) is sent again.
struct RetryPolicy {
    /// How long a request may keep trying, from its first sending (0: never again).
    int budgetMs = 120000;
    /// Tries in all, the first one included (0: no bound but the budget).
    int maxTries = 0;
    /// Wait before the second try when the service names none; doubles with every try.
    int firstBackoffMs = 1000;
    /// The same after a 429 without Retry-After: such limits are often counted per minute.
    int rateLimitBackoffMs = 5000;
    /// Longest wait the doubling reaches. A Retry-After is honoured as long as the budget
    /// allows it.
    int maxWaitMs = 60000;
    /// Share of a doubling wait taken off at random, so that requests refused together do
    /// not come back together.
    double jitter = 0.25;
    int stopPollMs = 100; ///< how often a wait looks at the stop request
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
    /// The network's own code of a failure (NoError for an HTTP answer of any status).
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    /// Readable description of a failure; names the host, never a key.
    QString errorText;
    int tries = 0;
    /// Milliseconds from the first sending of the request to this end.
    qint64 elapsedMs = 0;

    bool answered() const { return error == Error::None; }
    QByteArray header(const QByteArray &name) const;
};

/// One request at a time over a shared QNetworkAccessManager, with a time-out and retries
/// of passing failures within a time budget. Waits run on timers, so the event loop keeps
/// going.
class HttpExchange : public QObject {
    Q_OBJECT
public:
    /// Decides whether a request's end is a passing failure, worth another try.
    using RetryFilter = std::function<bool(const HttpResult &result)>;

    explicit HttpExchange(QNetworkAccessManager *network, QObject *parent = nullptr);
    ~HttpExchange() override;

    /// Idle time-out: the longest wait for the next piece of the answer.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    /// Cap on the answer's size and on the time from sending to its last byte, per try.
    void setAnswerLimits(const AnswerLimits &limits) { m_limits = limits; }
    void setRetryPolicy(const RetryPolicy &policy) { m_policy = policy; }
    /// Default: isTransient().
    void setRetryFilter(RetryFilter filter) { m_retryFilter = std::move(filter); }
    void setStopQuery(std::function<bool()> query) { m_stopQuery = std::move(query); }
    /// Asked before a retry goes out: milliseconds it must still wait (a pause the whole
    /// engine keeps after a rate limit), 0 to go at once.
    void setSendGate(std::function<qint64()> gate) { m_sendGate = std::move(gate); }

    /// Sends the request; finished() follows once (unless cancel() comes first).
    void post(const QNetworkRequest &request, const QByteArray &body);
    void get(const QNetworkRequest &request);
    /// Aborts the request or the wait at once; finished() is not emitted.
    void cancel();
    bool isBusy() const { return m_busy; }

    /// The wait a Retry-After value asks for in milliseconds (delta seconds or an HTTP
    /// date), or -1 when it is missing or unreadable.
    static qint64 retryAfterMs(const QByteArray &value, const QDateTime &now);

    /// Whether a request's end is a passing failure by its status alone (408, 425, 429, 500,
    /// 502, 503, 504, 529) or the network's (a dropped connection, a time-out).
    static bool isTransient(const HttpResult &result);

    /// The wait before the request goes again after `result`, its try number `tries`;
    /// nullopt when it is not sent again: the budget is spent (or a Retry-After asks for
    /// more than is left of it), or the tries are. `random` in [0, 1) sets the jitter.
    static std::optional<qint64> retryWait(const RetryPolicy &policy, const HttpResult &result,
                                           int tries, double random, const QDateTime &now);

    /// Ends a reply without a word on stderr: one whose error is known already (its end is on
    /// its way) is only let go, since aborting it would report a second error.
    static void dropReply(QNetworkReply *reply);

signals:
    void finished(const Engines::HttpResult &result);
    /// Try `nextTry` goes after `waitMs` milliseconds, after the passing failure `result`.
    void retryScheduled(int nextTry, int waitMs, const Engines::HttpResult &result);

private:
    enum class Abandoned { No, TooLarge, TooSlow };

    void start(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body);
    void send();
    void onReplyMetaData();
    void onReplyData();
    /// Drops the reply and ends the try for the reason.
    void abandon(Abandoned why);
    void concludeAbandoned(Abandoned why);
    void onReplyFinished();
    void retryOrFinish(HttpResult result);
    void finish(const HttpResult &result);
    void onWaitTick();

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QNetworkRequest m_request;
    QByteArray m_verb;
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
    QElapsedTimer m_sliceClock;
    bool m_sliceRunning = false;
    qint64 m_waitLeftMs = 0;
    HttpResult m_lastResult;
    QElapsedTimer m_sinceFirstSend;
    int m_try = 0;
    bool m_busy = false;
};

} // namespace Engines

Q_DECLARE_METATYPE(Engines::HttpResult)
