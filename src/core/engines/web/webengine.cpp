#include "engines/web/webengine.h"

#include "engines/web/webservice.h"

#include <algorithm>

namespace Engines {

WebEngine::WebEngine(QNetworkAccessManager *network, int timeoutMs, const RetryPolicy &retry,
                     const AnswerLimits &limits, const QString &key, const Throughput &throughput,
                     QObject *parent)
    : Engine(parent)
    , m_network(network)
    , m_timeoutMs(timeoutMs)
    , m_retry(retry)
    , m_limits(limits)
    , m_throughput{std::max(1, throughput.parallel), std::max(1, throughput.linesPerRequest)}
    , m_key(WebService::cleanKey(key))
    , m_secretForms(WebService::secretForms(m_key))
    , m_allowed(m_throughput.parallel) {
    m_pumpTimer.setSingleShot(true);
    m_pumpTimer.setTimerType(Qt::PreciseTimer); // a spacing is never cut short
    connect(&m_pumpTimer, &QTimer::timeout, this, &WebEngine::pump);
}

EngineTraits WebEngine::baseTraits() const {
    EngineTraits t;
    if (!isPerRow()) {
        // Lines enough for every request in flight several times over, so the requests do
        // not wait for the slowest of a handful at each hand-over.
        t.maxLinesPerExchange =
            std::max(256, m_throughput.parallel * m_throughput.linesPerRequest * 4);
        // Answers in flight are stored after STOP, however often it is pressed: they are paid
        // for, and they come within the network time-out.
    }
    return t;
}

void WebEngine::translate(const QStringList &lines) {
    m_lines = lines;
    m_cursor = 0;
    m_queue.clear();
    m_halted = false;
    pump();
}

void WebEngine::setKey(const QString &key) {
    const QString clean = WebService::cleanKey(key);
    if (clean == m_key)
        return;
    m_key = clean;
    m_secretForms += WebService::secretForms(m_key);
}

qint64 WebEngine::pauseLeftMs() const {
    if (!m_clock.isValid())
        return 0;
    return std::max<qint64>(0, m_pauseUntilMs - m_clock.elapsed());
}

void WebEngine::pump() {
    const quint64 generation = m_generation;
    while (!m_halted && m_inFlight < m_allowed && (!m_queue.empty() || m_cursor < m_lines.size())) {
        // STOP: nothing more goes out; the answers in flight are still taken. Row by row, the
        // driver has looked at the flag just before.
        if (!isPerRow() && stopRequested()) {
            dropUnsent();
            return;
        }
        if (!readyToSend())
            return;
        if (generation != m_generation)
            return;
        qint64 waitMs = pauseLeftMs();
        if (!isPerRow() && m_spacingMs > 0 && m_lastStartMs >= 0)
            waitMs = std::max(waitMs, m_lastStartMs + m_spacingMs - m_clock.elapsed());
        if (waitMs > 0) {
            // Looked at again now and then, so that STOP is seen during a long wait.
            if (!m_pumpTimer.isActive())
                m_pumpTimer.start(int(std::min<qint64>(waitMs, std::max(1, m_retry.stopPollMs))));
            return;
        }
        std::optional<Job> job = nextJob();
        if (generation != m_generation)
            return;
        if (job)
            start(freeSlot(), std::move(*job));
        if (generation != m_generation)
            return;
    }
}

void WebEngine::dropUnsent() {
    QList<int> unsent;
    for (const Job &job : m_queue)
        unsent += job.indexes;
    for (int i = m_cursor; i < m_lines.size(); ++i)
        unsent.append(i);
    m_queue.clear();
    m_cursor = int(m_lines.size());
    std::sort(unsent.begin(), unsent.end());
    for (int index : std::as_const(unsent)) {
        if (!finishLine(index, stoppedLine()))
            return;
    }
}

std::optional<WebEngine::Job> WebEngine::nextJob() {
    if (!m_queue.empty()) {
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        return job;
    }
    const qsizetype limit = maxCostPerRequest();
    Job job;
    qsizetype cost = 0;
    while (m_cursor < m_lines.size() && job.size() < m_throughput.linesPerRequest) {
        const QString &line = m_lines.at(m_cursor);
        const qsizetype lineCost = limit > 0 ? costOf(line) : 0;
        if (lineCost > limit) {
            // Too long even alone: it fails on its own, after the lines before it went out.
            if (job.size() > 0)
                break;
            const int index = m_cursor++;
            if (!failLine(index, tooLongMessage(line)))
                return std::nullopt;
            continue;
        }
        if (limit > 0 && cost + lineCost > limit)
            break;
        cost += lineCost;
        job.indexes.append(m_cursor);
        job.texts.append(line);
        ++m_cursor;
    }
    if (job.size() == 0)
        return std::nullopt;
    return job;
}

std::unique_ptr<HttpExchange> WebEngine::newExchange() {
    auto exchange = std::make_unique<HttpExchange>(m_network);
    exchange->setTimeout(m_timeoutMs);
    exchange->setRetryPolicy(m_retry);
    exchange->setAnswerLimits(m_limits);
    exchange->setRetryFilter(
        [this](const HttpResult &result) { return answerClass(result) == AnswerClass::Transient; });
    exchange->setStopQuery([this] { return stopRequested(); });
    exchange->setSendGate([this] { return pauseLeftMs(); });
    connect(
        exchange.get(), &HttpExchange::retryScheduled, this,
        [this](int, int waitMs, const HttpResult &result) { onRetryScheduled(waitMs, result); });
    return exchange;
}

WebEngine::Slot &WebEngine::freeSlot() {
    for (const auto &slot : m_slots) {
        if (!slot->busy)
            return *slot;
    }
    auto slot = std::make_unique<Slot>();
    slot->exchange = newExchange();
    Slot *raw = slot.get();
    connect(slot->exchange.get(), &HttpExchange::finished, this,
            [this, raw](const HttpResult &result) { onFinished(*raw, result); });
    m_slots.push_back(std::move(slot));
    return *m_slots.back();
}

void WebEngine::start(Slot &slot, Job job) {
    const quint64 generation = m_generation;
    refreshSettings();
    // The readiness check refuses such a key already; this keeps it out of any header even
    // for a caller that skipped the check.
    if (const auto refusal = keyRefusal({})) {
        finishJob(job, LineResult::failure(LineResult::Kind::TransportError, refusal->text));
        return;
    }
    if (!m_clock.isValid())
        m_clock.start();
    m_lastStartMs = m_clock.elapsed();
    // The driver shows the first line it hands over; later requests show their own.
    if (!isPerRow() && (job.indexes.constFirst() > 0 || job.step > 0)) {
        emit statusText(QStringLiteral("Translating \"") + job.texts.constFirst() +
                        QStringLiteral("\"..."));
        if (generation != m_generation)
            return;
    }
    slot.job = std::move(job);
    slot.busy = true;
    ++m_inFlight;
    send(*slot.exchange, slot.job);
    // Lines ended without a request leave the slot free again.
    if (generation == m_generation && slot.busy && !slot.exchange->isBusy()) {
        slot.busy = false;
        --m_inFlight;
    }
}

void WebEngine::onFinished(Slot &slot, const HttpResult &result) {
    if (!slot.busy)
        return;
    Job job = std::move(slot.job);
    slot.busy = false;
    --m_inFlight;
    // Answers that come through bring the requests in flight back up, one at a time.
    if (result.answered() && result.status < 400 && m_allowed < m_throughput.parallel &&
        ++m_goodAnswers >= m_allowed) {
        ++m_allowed;
        m_goodAnswers = 0;
    }
    const quint64 generation = m_generation;
    // With several lines or requests out, the next request goes before this answer's rows are
    // stored, so the service works while we do. An answer that is not a plain success is read
    // first: it may end the run or send its lines again.
    if (!isPerRow() && result.answered() && result.status == 200) {
        pump();
        if (generation != m_generation)
            return;
    }
    onAnswer(job, result);
    if (generation == m_generation)
        pump();
}

void WebEngine::onRetryScheduled(int waitMs, const HttpResult &result) {
    m_allowed = std::max(1, m_allowed / 2);
    m_goodAnswers = 0;
    if (!m_clock.isValid())
        m_clock.start();
    // Every request waits as long as the service asked of one of them.
    m_pauseUntilMs = std::max(m_pauseUntilMs, m_clock.elapsed() + waitMs);
    const QString what =
        result.answered()
            ? QStringLiteral("%1 answered with the status %2").arg(displayName()).arg(result.status)
            : WebService::oneLine(result.errorText);
    emit statusText(
        QStringLiteral("%1; trying again in %2 s...").arg(what).arg((waitMs + 999) / 1000));
}

bool WebEngine::finishLine(int index, LineResult result) {
    WebService::redactSecret(result, m_secretForms);
    if (result.isTranslated())
        m_translatedAny = true;
    // An outcome that ends the run sends nothing more, whoever listens.
    if (!result.isTranslated() && result.kind != LineResult::Kind::LineFailed &&
        result.kind != LineResult::Kind::NotSent)
        m_halted = true;
    const quint64 generation = m_generation;
    emit lineFinished(index, result);
    return generation == m_generation;
}

void WebEngine::finishJob(const Job &job, const LineResult &result) {
    const bool endsRun = !result.isTranslated() && result.kind != LineResult::Kind::LineFailed &&
                         result.kind != LineResult::Kind::NotSent;
    for (int index : job.indexes) {
        if (!finishLine(index, result) || endsRun)
            return;
    }
}

void WebEngine::finishWithTexts(const Job &job, const QList<std::optional<QString>> &texts,
                                const std::function<LineResult(const QString &line)> &missing) {
    for (qsizetype i = 0; i < job.size(); ++i) {
        const std::optional<QString> text = texts.value(i);
        const int index = job.indexes.at(i);
        const LineResult result =
            text ? LineResult::translated(WebService::oneLine(*text)) : missing(job.texts.at(i));
        if (!finishLine(index, result))
            return;
    }
}

AnswerClass WebEngine::classOf(const HttpResult &result) {
    switch (result.error) {
    case HttpResult::Error::None:
        break;
    case HttpResult::Error::Stopped:
        return AnswerClass::Stopped;
    case HttpResult::Error::TimedOut:
    case HttpResult::Error::Dropped:
        return AnswerClass::Transient;
    case HttpResult::Error::ConnectionFailed:
    case HttpResult::Error::TooLarge:
        return AnswerClass::Failed;
    }
    if (HttpExchange::isTransient(result))
        return AnswerClass::Transient;
    const int status = result.status;
    if (status >= 200 && status < 300)
        return AnswerClass::Success;
    if (status >= 300 && status < 400)
        return AnswerClass::Redirect;
    switch (status) {
    case 401:
    case 403:
    case 407:
        return AnswerClass::KeyRefused;
    case 400:
    case 413: // too large
    case 414: // its address too long
    case 422: // unprocessable
        return AnswerClass::LineRefused;
    default:
        // Another 4xx (an address that is not there, a method it does not take) is about the
        // request, whatever it holds; another 5xx is no answer at all.
        return status >= 400 && status < 500 ? AnswerClass::RequestRefused : AnswerClass::Failed;
    }
}

AnswerClass WebEngine::answerClass(const HttpResult &result) const {
    if (result.answered())
        m_reached = true;
    if (const std::optional<AnswerClass> own = serviceClassOf(result))
        return *own;
    const AnswerClass generic = classOf(result);
    // A network that came and went, once the service has answered; a wrong address before.
    if (generic == AnswerClass::Failed && result.error == HttpResult::Error::ConnectionFailed &&
        m_reached) {
        switch (result.networkError) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
            return AnswerClass::Transient;
        default:
            break;
        }
    }
    return generic;
}

bool WebEngine::settle(const Job &job, const HttpResult &result) {
    const AnswerClass kind = answerClass(result);
    switch (kind) {
    case AnswerClass::Success:
        return false;
    case AnswerClass::Stopped:
        finishJob(job, stoppedLine(result.errorText));
        return true;
    case AnswerClass::LineRefused:
        if (job.size() > 1)
            splitRefused(job, result);
        else
            refuseLine(job.indexes.constFirst(), result);
        return true;
    case AnswerClass::Transient:
    case AnswerClass::Redirect:
    case AnswerClass::KeyRefused:
    case AnswerClass::RequestRefused:
    case AnswerClass::Failed:
        break;
    }
    finishJob(job, runEnding(kind, result, lineAt(job.indexes.constFirst())));
    return true;
}

LineResult WebEngine::runEnding(AnswerClass kind, const HttpResult &result,
                                const QString &line) const {
    switch (kind) {
    case AnswerClass::Redirect: {
        // Redirects are never followed (the key would travel along); say where it pointed.
        const QString target = QString::fromUtf8(result.header("Location"));
        return LineResult::failure(
            LineResult::Kind::TransportError,
            QStringLiteral("%1 answered with a redirect (status %2) to %3. Requests are not "
                           "sent on to another address: check the service address setting.")
                .arg(displayName())
                .arg(result.status)
                .arg(target.isEmpty() ? QStringLiteral("an address it did not give") : target));
    }
    case AnswerClass::Transient:
    case AnswerClass::Failed: {
        return LineResult::failure(LineResult::Kind::TransportError,
                                   WebService::failureMessage(displayName(), result) +
                                       WebService::triesNote(result));
    }
    case AnswerClass::Stopped:
        return stoppedLine(result.errorText);
    case AnswerClass::Success:
    case AnswerClass::KeyRefused:
    case AnswerClass::RequestRefused:
    case AnswerClass::LineRefused:
        break;
    }
    return noTranslation(result, line);
}

void WebEngine::splitRefused(const Job &job, const HttpResult &result) {
    Q_UNUSED(result)
    resendSingly(job);
}

QString WebEngine::lineRefusalMessage(const HttpResult &result) const {
    QString message =
        QStringLiteral("%1 refused this line (status %2)").arg(displayName()).arg(result.status);
    const QString said = WebService::errorMessageOf(result.body);
    if (!said.isEmpty())
        message += QStringLiteral(": ") + said;
    return message;
}

void WebEngine::refuseLine(int index, const HttpResult &result) {
    const QString said = WebService::errorMessageOf(result.body);
    if (!m_translatedAny && !m_lastRefusal.isNull() && said == m_lastRefusal) {
        finishLine(index, runEnding(AnswerClass::RequestRefused, result, lineAt(index)));
        return;
    }
    m_lastRefusal = said.isNull() ? QStringLiteral("") : said;
    failLine(index, lineRefusalMessage(result));
}

void WebEngine::requeue(const QList<Job> &jobs) {
    for (auto it = jobs.crbegin(); it != jobs.crend(); ++it)
        m_queue.push_front(*it);
}

void WebEngine::resendSingly(const Job &job) {
    QList<Job> singles;
    for (qsizetype i = 0; i < job.size(); ++i)
        singles.append(Job{{job.indexes.at(i)}, {job.texts.at(i)}, job.step});
    requeue(singles);
}

void WebEngine::cancel() {
    ++m_generation;
    for (const auto &slot : m_slots) {
        slot->exchange->cancel();
        slot->busy = false;
    }
    m_inFlight = 0;
    m_pumpTimer.stop();
    m_queue.clear();
    m_lines.clear();
    m_cursor = 0;
    m_halted = false;
}

void WebEngine::endRun() {
    cancel();
    m_allowed = m_throughput.parallel;
    m_goodAnswers = 0;
    m_clock.invalidate();
    m_pauseUntilMs = 0;
    m_lastStartMs = -1;
    m_reached = false;
    m_translatedAny = false;
    m_lastRefusal = QString();
    runEnded();
}

std::optional<Readiness> WebEngine::keyRefusal(const QString &keyField) const {
    if (!WebService::holdsControlCharacter(m_key))
        return std::nullopt;
    return Readiness::refused(
        QStringLiteral("The API key for %1 holds a line break, a tab or another control "
                       "character, so it cannot be sent. Copy the key again and paste it alone.")
            .arg(displayName()),
        QStringLiteral("WARNING"), keyField);
}

LineResult WebEngine::noTranslation(const HttpResult &result, const QString &line) {
    const QString shown = result.status == 200 ? WebService::bodyText(result.body)
                                               : WebService::errorMessageOf(result.body);
    return LineResult::failure(LineResult::Kind::NoTranslation, shown, WebService::shownLine(line),
                               shown);
}

} // namespace Engines
