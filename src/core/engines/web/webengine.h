#pragma once

#include "engines/engine.h"
#include "engines/web/httpexchange.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace Engines {

/// What a web engine makes of the end of a request: one rule for every service, which an
/// engine refines where the service's own words say more than its status.
enum class AnswerClass {
    Success,        ///< a 2xx answer: the engine reads the translations out of it
    Transient,      ///< passing (busy, rate limited, dropped, timed out): sent again later
    Redirect,       ///< 3xx: never followed (the key would go along); the run ends
    KeyRefused,     ///< the key itself was refused (401, 403, 407): the run ends
    RequestRefused, ///< the settings or the account were refused (a language, a quota, the
                    ///< address): the run ends with the service's words
    LineRefused,    ///< something the request holds was refused (400, 413, 414, 422): a
                    ///< batch goes again line by line, and a line alone fails alone
    Failed,         ///< no usable answer (no connection, too large, another 5xx): the run ends
    Stopped,        ///< STOP came while the request waited to go again
};

/// How hard a web engine works a service. One line per request and one request at a time
/// keep the row-by-row protocol exactly.
struct Throughput {
    int parallel = 1;        ///< requests in flight at most
    int linesPerRequest = 1; ///< lines one request carries at most
};

/// An engine that translates lines with requests to a web service. Holds what such a run
/// keeps: the lines, the requests in flight, and the key, which never shows in a result; a
/// subclass builds the requests and reads the answers.
///
/// Lines go out in jobs: consecutive lines within the service's limits, up to
/// Throughput::parallel of them in flight. Every answer is met by one failure policy
/// (AnswerClass): a passing failure is sent again with a growing wait until the retry budget
/// is spent, and it halves the requests in flight and holds every request back for the wait;
/// answers bring them back up. A row the service refuses fails alone and the run goes on.
class WebEngine : public Engine {
    Q_OBJECT
public:
    void translate(const QStringList &lines) final;
    void cancel() final;
    void endRun() final;

protected:
    /// The lines of one request: their places in translate()'s list and the texts this step
    /// sends (the lines themselves, or a pivot's English).
    struct Job {
        QList<int> indexes;
        QStringList texts;
        int step = 0;
        qsizetype size() const { return indexes.size(); }
    };

    /// `key` as typed; the engine uses it without the white space around it.
    WebEngine(QNetworkAccessManager *network, int timeoutMs, const RetryPolicy &retry,
              const AnswerLimits &limits, const QString &key, const Throughput &throughput,
              QObject *parent);

    /// One line per request and one request at a time: the driver hands over row by row.
    bool isPerRow() const {
        return m_throughput.parallel <= 1 && m_throughput.linesPerRequest <= 1;
    }
    /// The traits of the protocol in use, for the engine to complete.
    EngineTraits baseTraits() const;
    /// Least time between the starts of two requests when several go out (0: none).
    void setMinimumSpacing(int ms) { m_spacingMs = std::max(0, ms); }
    /// Lines one request carries at most from now on (a limit the service told).
    void setLinesPerRequest(int lines) { m_throughput.linesPerRequest = std::max(1, lines); }
    int linesPerRequest() const { return m_throughput.linesPerRequest; }
    const RetryPolicy &retryPolicy() const { return m_retry; }
    int timeoutMs() const { return m_timeoutMs; }
    const AnswerLimits &answerLimits() const { return m_limits; }

    /// Called before each request, for engines that read their settings anew each time.
    virtual void refreshSettings() {}
    /// False while the engine prepares something every request needs (a limit to ask, a
    /// glossary to make): nothing is sent until it calls sendQueued().
    virtual bool readyToSend() { return true; }
    /// Called by endRun(), after every request was dropped.
    virtual void runEnded() {}
    /// What a line adds to a request of the first step against maxCostPerRequest().
    virtual qsizetype costOf(const QString &line) const {
        Q_UNUSED(line)
        return 0;
    }
    /// The most a request may hold (0: no bound but linesPerRequest).
    virtual qsizetype maxCostPerRequest() const { return 0; }
    /// Why a line over maxCostPerRequest() on its own is not sent.
    virtual QString tooLongMessage(const QString &line) const {
        Q_UNUSED(line)
        return {};
    }
    /// Sends the job through `exchange`, or ends its lines (or requeue()s them) without a
    /// request.
    virtual void send(HttpExchange &exchange, const Job &job) = 0;
    /// The answer to a job's request; every line of the job gets a result or goes out again.
    virtual void onAnswer(const Job &job, const HttpResult &result) = 0;

    /// The class of a request's end by its status and the network alone.
    static AnswerClass classOf(const HttpResult &result);
    /// The class of a request's end for this engine: serviceClassOf() where it says, else
    /// classOf(). A connection that cannot be made is passing once the service has answered
    /// in this run (a network that came and went), and a wrong address before.
    AnswerClass answerClass(const HttpResult &result) const;
    /// The service's own reading of an answer, where its words say more than its status
    /// (a quota, an address, a limit); nullopt to leave it to classOf().
    virtual std::optional<AnswerClass> serviceClassOf(const HttpResult &result) const {
        Q_UNUSED(result)
        return std::nullopt;
    }

    /// Ends the job by the failure policy when its answer is no success: a batch refused
    /// for what it holds goes again (splitRefused()), a line refused alone fails alone,
    /// anything else ends the run (runEnding()). False for a success the engine reads.
    bool settle(const Job &job, const HttpResult &result);
    /// What ends the run for an answer of `kind` (the job's first line is `line`). Default:
    /// a connection or server failure, a redirect, or the service's answer shown as the
    /// warning about the line.
    virtual LineResult runEnding(AnswerClass kind, const HttpResult &result,
                                 const QString &line) const;
    /// A batch refused for something it holds. Default: each line again on its own.
    virtual void splitRefused(const Job &job, const HttpResult &result);
    /// Line `index` refused on its own: it fails with the service's words and the run goes
    /// on. The same refusal for the line before, with nothing translated yet, is the
    /// request's and not the lines': the run ends with it.
    void refuseLine(int index, const HttpResult &result);
    /// "DeepL refused this line (status 400): <its words>"
    QString lineRefusalMessage(const HttpResult &result) const;

    /// Reports line `index`'s result with the key taken out of it. False when a receiver
    /// ended the run meanwhile, so the caller stops reporting.
    bool finishLine(int index, LineResult result);
    /// Every line of the job gets `result` (an outcome that ends the run: its first line).
    void finishJob(const Job &job, const LineResult &result);
    /// Every line of the job gets its text of an answer (put on one line), or, where the
    /// answer holds none for it, `missing(line)`: a row without its own text never takes
    /// another row's.
    void finishWithTexts(const Job &job, const QList<std::optional<QString>> &texts,
                         const std::function<LineResult(const QString &line)> &missing);
    /// Ends a line as failed on its own; the run goes on.
    bool failLine(int index, const QString &message) {
        return finishLine(index, LineResult::failure(LineResult::Kind::LineFailed, message));
    }
    /// Puts jobs at the head of the queue, before lines not yet sent (a pivot's next step, a
    /// batch resent one line per request).
    void requeue(const QList<Job> &jobs);
    /// The job again, one line per request.
    void resendSingly(const Job &job);

    const QString &lineAt(int index) const { return m_lines.at(index); }
    /// The key without surrounding white space.
    const QString &key() const { return m_key; }
    /// Takes a key changed during the run; the earlier one stays out of messages too.
    void setKey(const QString &key);
    /// A refusal when the key holds a control character (it would break the request's
    /// headers), naming the service and focusing `keyField`; nullopt when the key is usable.
    std::optional<Readiness> keyRefusal(const QString &keyField) const;

    /// What a line that STOP kept from its answer gets.
    LineResult stoppedLine(const QString &message = {}) const {
        return LineResult::failure(
            isPerRow() ? LineResult::Kind::Stopped : LineResult::Kind::NotSent, message);
    }
    /// The result of an answer without a translation: the service's error message, or for a
    /// status of 200 the body, shown as the warning about the line.
    static LineResult noTranslation(const HttpResult &result, const QString &line);

    /// Changes with every cancel: a step that emits signals checks it has not changed before it
    /// goes on, since a receiver may have cancelled the run.
    quint64 generation() const { return m_generation; }
    /// Sends what is queued now: for an engine that held jobs back (requeue()) until something
    /// of its own was ready.
    void sendQueued() { pump(); }
    /// An exchange for a request of the engine's own besides the lines (a glossary, the
    /// server's limits), under the same time-outs, bounds and failure policy.
    std::unique_ptr<HttpExchange> newExchange();

private:
    struct Slot {
        std::unique_ptr<HttpExchange> exchange;
        Job job;
        bool busy = false;
    };

    void pump();
    /// The next job to send: a queued one, or the next lines that fit in a request.
    std::optional<Job> nextJob();
    void start(Slot &slot, Job job);
    void onFinished(Slot &slot, const HttpResult &result);
    void onRetryScheduled(int waitMs, const HttpResult &result);
    qint64 pauseLeftMs() const;
    void dropUnsent();
    Slot &freeSlot();

    QNetworkAccessManager *m_network;
    int m_timeoutMs;
    RetryPolicy m_retry;
    AnswerLimits m_limits;
    Throughput m_throughput;
    QString m_key;
    QStringList m_secretForms;

    QStringList m_lines;
    int m_cursor = 0;        // first line not yet in a job
    std::deque<Job> m_queue; // jobs that go before new lines
    std::vector<std::unique_ptr<Slot>> m_slots;
    int m_inFlight = 0;
    int m_allowed = 1;     // requests in flight allowed now (lower after a rate limit)
    int m_goodAnswers = 0; // since the last change of m_allowed
    QElapsedTimer m_clock; // runs from the first request
    qint64 m_pauseUntilMs = 0;
    qint64 m_lastStartMs = -1;
    int m_spacingMs = 0;
    bool m_halted = false;          // a line's outcome ended the run
    mutable bool m_reached = false; // the service answered in this run
    bool m_translatedAny = false;   // a line of this run has its translation
    QString m_lastRefusal;          // what the service said to the last line it refused
    QTimer m_pumpTimer;
    quint64 m_generation = 0;
};

} // namespace Engines
