/*
 * Translates lines through a LibreTranslate server's /translate address, posting a JSON body with
 * the q array, both language codes and, when one is set, the API key. The first send of a run is
 * held by readyToSend while one GET of /frontend/settings asks for the server's character limit
 * per text and whether it needs a key; onSettings stores the answer, or takes a cached limit, then
 * calls sendQueued to release the waiting jobs. Limits that the server names in 400 refusals are
 * learned during the run, and the refused batch is regrouped to fit them. runEnded clears all of
 * this, so every run asks again.
 */
#include "engines/web/libretranslateengine.h"

#include "app/productinfo.h"
#include "app/transportpolicy.h"
#include "engines/web/libretranslatelanguages.h"
#include "engines/web/webservice.h"

#include <QRegularExpression>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Engines {

// Lines per request are capped at MaxTexts before WebEngine sees them.
LibreTranslateEngine::LibreTranslateEngine(QNetworkAccessManager *network,
                                           const LibreTranslateSettings &settings, QObject *parent)
    : WebEngine(
          network, settings.timeoutMs, settings.retry, settings.limits, settings.key,
          {settings.throughput.parallel, std::min(settings.throughput.linesPerRequest, MaxTexts)},
          parent)
    , m_settings(settings) {}

QString LibreTranslateEngine::displayName() const {
    return QStringLiteral("LibreTranslate");
}

EngineTraits LibreTranslateEngine::traits() const {
    EngineTraits t = baseTraits();
    t.responseTitle = QStringLiteral("LibreTranslate Response:");
    return t;
}

Readiness LibreTranslateEngine::readiness() const {
    const QUrl url = requestUrl();
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != u"http" && url.scheme() != u"https"))
        return Readiness::refused(
            QStringLiteral("The address of the LibreTranslate server is not an http:// or "
                           "https:// address with a host name: %1")
                .arg(m_settings.serverUrl),
            QStringLiteral("WARNING"), QStringLiteral("EditLibreTranslateURL"));
    if (auto refusal = keyRefusal(QStringLiteral("EditLibreTranslateKey")))
        return *refusal;
    // Without a key there is nothing to protect: a server of one's own may be plain http.
    if (!key().isEmpty() && !App::isSecretAllowedOver(url))
        return Readiness::refused(WebService::keyTransportProblem(url, displayName()),
                                  QStringLiteral("WARNING"),
                                  QStringLiteral("EditLibreTranslateURL"));
    // The codes stay empty until the server's languages have been fetched, so this also catches a
    // server that was never reached.
    if (m_settings.fromCode.isEmpty() || m_settings.toCode.isEmpty())
        return Readiness::refused(
            QStringLiteral("The languages of the LibreTranslate server at %1 are not known "
                           "yet. They are asked from the server when its tab is shown: check "
                           "that the server runs and its address, then choose the languages.")
                .arg(WebService::endpointBase(m_settings.serverUrl, {})),
            QStringLiteral("WARNING"), QStringLiteral("EditLibreTranslateURL"));
    return Readiness::ready();
}

QUrl LibreTranslateEngine::requestUrl() const {
    // Built from the same base as server(), so the settings question and the translations go to
    // one host.
    return QUrl(WebService::endpointBase(m_settings.serverUrl, {}) + QStringLiteral("/translate"));
}

QByteArray LibreTranslateEngine::requestBody(const QStringList &texts) const {
    QJsonObject body;
    body.insert(QStringLiteral("q"), QJsonArray::fromStringList(texts));
    body.insert(QStringLiteral("source"), m_settings.fromCode);
    body.insert(QStringLiteral("target"), m_settings.toCode);
    body.insert(QStringLiteral("format"), QStringLiteral("text"));
    // The key travels in the body, not in a header, which is why readiness tests the transport
    // whenever a key is set.
    if (!key().isEmpty())
        body.insert(QStringLiteral("api_key"), key());
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

std::optional<QList<std::optional<QString>>>
LibreTranslateEngine::translationsIn(const QByteArray &body, qsizetype count) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonValue answer = doc.object().value(u"translatedText");
    QList<std::optional<QString>> texts;
    // A single string is accepted only for a one-text request; for a larger batch it falls through
    // to nullopt, which onAnswer reads as an older server.
    if (answer.isString() && count == 1) {
        texts.append(answer.toString());
        return texts;
    }
    if (!answer.isArray())
        return std::nullopt;
    const QJsonArray array = answer.toArray();
    texts.reserve(count);
    // An array shorter than count leaves the missing positions as nullopt.
    for (qsizetype i = 0; i < count; ++i) {
        const QJsonValue text = array.at(i);
        texts.append(text.isString() ? std::optional<QString>(text.toString()) : std::nullopt);
    }
    return texts;
}

QString LibreTranslateEngine::beginRun() {
    m_url = requestUrl();
    if (!m_url.isValid() || m_url.host().isEmpty())
        return QStringLiteral("The address of %1 has no host name: %2")
            .arg(displayName(), m_settings.serverUrl);
    return {};
}

// Counts code points rather than UTF-16 units: a letter followed by one emoji outside the basic
// plane has a QString size of 3 but counts 2.
qsizetype LibreTranslateEngine::characterCount(const QString &text) {
    qsizetype count = 0;
    for (const QChar c : text) {
        if (!c.isLowSurrogate())
            ++count;
    }
    return count;
}

std::optional<std::pair<qsizetype, qsizetype>>
LibreTranslateEngine::namedLimit(const QString &said) {
    // Example: "(5200) exceeds text limit (5000)" gives the pair (5200, 5000).
    static const QRegularExpression words(
        QStringLiteral("\\((\\d+)\\)\\s*exceeds\\s+text\\s+limit\\s*\\((\\d+)\\)"));
    const QRegularExpressionMatch m = words.match(said);
    if (!m.hasMatch())
        return std::nullopt;
    bool sizeOk = false;
    bool limitOk = false;
    const qsizetype size = m.captured(1).toLongLong(&sizeOk);
    const qsizetype limit = m.captured(2).toLongLong(&limitOk);
    // A limit of zero or less, or a number too large to read, is not taken as a limit.
    if (!sizeOk || !limitOk || limit <= 0)
        return std::nullopt;
    return std::make_pair(size, limit);
}

QString LibreTranslateEngine::server() const {
    return WebService::endpointBase(m_settings.serverUrl, {});
}

bool LibreTranslateEngine::overLimit(const QString &line) const {
    const qsizetype count = characterCount(line);
    // A limit of -1 is unknown and never refuses; either known limit that the line passes makes it
    // fail alone.
    return (m_charLimit > 0 && count > m_charLimit) ||
           (m_requestLimit > 0 && count > m_requestLimit);
}

qsizetype LibreTranslateEngine::maxCostPerRequest() const {
    // A learned request limit can only lower the fixed cap, never raise it.
    return m_requestLimit > 0 ? std::min(MaxRequestCharacters, m_requestLimit)
                              : MaxRequestCharacters;
}

// A line the server would refuse costs more than any request holds, so it fails alone without
// a request. Any other longer line goes alone rather than not at all.
qsizetype LibreTranslateEngine::costOf(const QString &line) const {
    // Example: with a cap of C, a line over a limit costs C + 1 and fits no request, while a long
    // line under every limit costs exactly C and fills a request alone.
    if (overLimit(line))
        return maxCostPerRequest() + 1;
    return std::min(characterCount(line), maxCostPerRequest());
}

QString LibreTranslateEngine::tooLongMessage(const QString &line) const {
    // The message names the limit per text when that is the one broken, and otherwise the limit
    // per request.
    const bool perText = m_charLimit > 0 && characterCount(line) > m_charLimit;
    return WebService::tooLongMessage(
        QStringLiteral("the LibreTranslate server at %1").arg(server()), line,
        QStringLiteral("at most %1 characters %2; this line has %3")
            .arg(perText ? m_charLimit : m_requestLimit)
            .arg(perText ? QStringLiteral("in a text") : QStringLiteral("in a request"))
            .arg(characterCount(line)));
}

bool LibreTranslateEngine::readyToSend() {
    // None starts the settings question and holds the job; Asking keeps holding it; only Known
    // lets jobs go out, after onSettings has called sendQueued.
    switch (m_settingsState) {
    case SettingsState::None:
        askSettings();
        return false;
    case SettingsState::Asking:
        return false;
    case SettingsState::Known:
        break;
    }
    return true;
}

void LibreTranslateEngine::runEnded() {
    // Let go later: the run may end from inside one of its signals.
    if (m_settingsExchange) {
        // cancel keeps finished from reaching onSettings after the run is over; release hands the
        // exchange over to deleteLater.
        m_settingsExchange->cancel();
        m_settingsExchange.release()->deleteLater();
    }
    // Learned limits and the key requirement belong to one run; clearing them here makes the next
    // run ask the server again.
    m_settingsState = SettingsState::None;
    m_charLimit = -1;
    m_requestLimit = -1;
    m_keyRequired = false;
    // Undoes any lower batch size that learnLimit set during the run.
    setLinesPerRequest(std::min(m_settings.throughput.linesPerRequest, MaxTexts));
}

void LibreTranslateEngine::askSettings() {
    m_settingsState = SettingsState::Asking;
    // A server without the question (an older one) or one slow to answer it is not waited
    // for long: the refusals of /translate name the same limits.
    m_settingsExchange = newExchange();
    // Never waits longer than the engine's own time-out.
    m_settingsExchange->setTimeout(std::min(timeoutMs(), SettingsTimeoutMs));
    RetryPolicy once = retryPolicy();
    // A single try, so a server without this address does not hold the run through the retry
    // budget.
    once.maxTries = 1;
    m_settingsExchange->setRetryPolicy(once);
    connect(m_settingsExchange.get(), &HttpExchange::finished, this,
            &LibreTranslateEngine::onSettings);
    QNetworkRequest request(QUrl(server() + QStringLiteral("/frontend/settings")));
    request.setHeader(QNetworkRequest::UserAgentHeader, App::ProductInfo::userAgent());
    request.setRawHeader("Accept", "application/json");
    m_settingsExchange->get(request);
}

void LibreTranslateEngine::onSettings(const HttpResult &result) {
    // Deleted later because this runs from inside the exchange's own finished signal.
    m_settingsExchange.release()->deleteLater();
    const QJsonDocument doc = QJsonDocument::fromJson(result.body);
    const QJsonValue limit = doc.object().value(u"charLimit");
    // Taken only from a 200 answer that is a JSON object with a numeric charLimit; a charLimit of
    // 0 or less is stored as -1, meaning no limit.
    if (result.answered() && result.status == 200 && doc.isObject() && limit.isDouble()) {
        m_charLimit = limit.toInteger() > 0 ? limit.toInteger() : -1;
        m_keyRequired = doc.object().value(u"keyRequired").toBool();
        // Kept with the server's languages, for a run it does not answer this question.
        if (!m_settings.cacheFile.isEmpty())
            LibreTranslateLanguages::storeCharLimit(server(), int(m_charLimit),
                                                    m_settings.cacheFile);
    } else if (!m_settings.cacheFile.isEmpty()) {
        // Otherwise the limit kept from an earlier run is used; with no cache file m_charLimit
        // keeps its current value.
        m_charLimit = LibreTranslateLanguages::cachedCharLimit(server(), m_settings.cacheFile);
    }
    // Known even when the question failed, so queued jobs are never held for good.
    m_settingsState = SettingsState::Known;
    sendQueued();
}

void LibreTranslateEngine::send(HttpExchange &exchange, const Job &job) {
    // A server that needs a key and has none fails the whole job without a request.
    if (m_keyRequired && key().isEmpty()) {
        finishJob(job, LineResult::failure(
                           LineResult::Kind::ExchangeError,
                           QStringLiteral("The LibreTranslate server at %1 takes requests with "
                                          "an API key only. Enter the key it gave you in the "
                                          "LibreTranslate settings.")
                               .arg(server())));
        return;
    }
    exchange.post(WebService::jsonRequest(m_url), requestBody(job.texts));
}

QString LibreTranslateEngine::notLibreTranslate(const HttpResult &result) const {
    QString message = QStringLiteral("The server at %1 does not answer as LibreTranslate does "
                                     "(status %2). Check the server address in the "
                                     "LibreTranslate settings.")
                          .arg(m_url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo))
                          .arg(result.status);
    // The server's own text is added after the message, when there is any.
    const QString body = WebService::bodyText(result.body).trimmed();
    if (!body.isEmpty())
        message += QStringLiteral("\r\r") + body;
    return message;
}

std::optional<AnswerClass> LibreTranslateEngine::serviceClassOf(const HttpResult &result) const {
    // Network failures are not classified here and are left to WebEngine.
    if (!result.answered())
        return std::nullopt;
    const QString said = WebService::errorMessageOf(result.body);
    // A key the server needs and was not given ("Please contact the server operator to get an
    // API key", "Visit ... to get an API key").
    if (result.status == 400 && said.contains(u"API key", Qt::CaseInsensitive))
        return AnswerClass::KeyRefused;
    // Banned for breaking its rate limits too often: the key is not the matter.
    if (result.status == 403 && said.contains(u"limits violations", Qt::CaseInsensitive))
        return AnswerClass::RequestRefused;
    // The run's languages or format, whatever the lines hold.
    if (result.status == 400 &&
        (said.contains(u"is not supported") || said.contains(u"is not available as a target") ||
         said.startsWith(u"Invalid request: missing")))
        return AnswerClass::RequestRefused;
    return std::nullopt;
}

LineResult LibreTranslateEngine::runEnding(AnswerClass kind, const HttpResult &result,
                                           const QString &line) const {
    // Only a refused key gets LibreTranslate's own wording; every other kind keeps WebEngine's.
    if (kind != AnswerClass::KeyRefused)
        return WebEngine::runEnding(kind, result, line);
    const QString said = WebService::errorMessageOf(result.body);
    // A 400 or an empty key means a key is needed; otherwise a key was given and refused, so the
    // message points at the key itself.
    if (result.status == 400 || key().isEmpty())
        return LineResult::failure(
            LineResult::Kind::ExchangeError,
            QStringLiteral("The LibreTranslate server at %1 needs an API key (status %2): %3\r\r"
                           "Enter the key it gave you in the LibreTranslate settings.")
                .arg(server())
                .arg(result.status)
                .arg(said));
    return LineResult::failure(
        LineResult::Kind::ExchangeError,
        QStringLiteral("The LibreTranslate server refused the request (status %1): %2\r\rCheck "
                       "the API key in the LibreTranslate settings; servers of one's own "
                       "usually need none.")
            .arg(result.status)
            .arg(said));
}

bool LibreTranslateEngine::learnLimit(const Job &job, const HttpResult &result) {
    if (!result.answered() || result.status != 400)
        return false;
    const auto named = namedLimit(WebService::errorMessageOf(result.body));
    if (!named)
        return false;
    const auto [size, limit] = *named;
    // Example: a batch of 10 refused with (10) exceeds text limit (5) sets 5 lines per request,
    // never above the current count.
    if (job.size() > 1 && size == job.size() && limit < job.size()) {
        // Its limit on the texts of one request.
        setLinesPerRequest(int(std::min<qsizetype>(limit, linesPerRequest())));
        return true;
    }
    qsizetype together = 0;
    for (const QString &text : job.texts) {
        const qsizetype count = characterCount(text);
        together += count;
        // Example: texts of 100, 6000 and 50 characters refused with (6000) and (5000) match the
        // second text, so the per-text limit becomes 5000, or stays lower if already smaller.
        if (count == size && size > limit) {
            // One text over its limit for a text.
            m_charLimit = m_charLimit > 0 ? std::min(m_charLimit, limit) : limit;
            return true;
        }
    }
    // Reached only when no single text matched; example: texts of 100 and 200 refused with (300)
    // and (250) set a request limit of 250.
    if (together == size && size > limit) {
        // An older server counts the texts of a request together.
        m_requestLimit = m_requestLimit > 0 ? std::min(m_requestLimit, limit) : limit;
        return true;
    }
    return false;
}

void LibreTranslateEngine::requeueWithinLimits(const Job &job) {
    // Packs the lines greedily in order. Example: a cap of 1000 and costs of 600, 300 and 200 give
    // the batches [600, 300] and [200].
    QList<Job> jobs;
    Job current{{}, {}, job.step};
    qsizetype cost = 0;
    const qsizetype cap = maxCostPerRequest();
    for (qsizetype i = 0; i < job.size(); ++i) {
        const int index = job.indexes.at(i);
        const QString &text = job.texts.at(i);
        if (overLimit(text)) {
            if (!failLine(index, tooLongMessage(text)))
                return;
            continue;
        }
        const qsizetype lineCost = std::min(characterCount(text), cap);
        // The current.size() test makes every line join a batch, even one whose cost alone equals
        // the cap.
        if (current.size() > 0 && (cost + lineCost > cap || current.size() >= linesPerRequest())) {
            jobs.append(current);
            current = Job{{}, {}, job.step};
            cost = 0;
        }
        current.indexes.append(index);
        current.texts.append(text);
        cost += lineCost;
    }
    if (current.size() > 0)
        jobs.append(current);
    requeue(jobs);
}

void LibreTranslateEngine::splitRefused(const Job &job, const HttpResult &result) {
    // A limit it named: what is over it fails alone, the rest goes again within it.
    if (learnLimit(job, result)) {
        requeueWithinLimits(job);
        return;
    }
    WebEngine::splitRefused(job, result);
}

void LibreTranslateEngine::onAnswer(const Job &job, const HttpResult &result) {
    // The server's own errors are JSON objects with "error"; anything else (a web page, a
    // 404 of another server) means the address points elsewhere.
    const QJsonDocument doc = QJsonDocument::fromJson(result.body);
    const bool ownError = doc.isObject() && doc.object().value(u"error").isString();
    // A 4xx without LibreTranslate's error object, except a 429, fails the whole job as a wrong
    // address instead of being retried or split.
    if (result.answered() && result.status >= 400 && result.status < 500 && !ownError &&
        result.status != 429) {
        finishJob(job,
                  LineResult::failure(LineResult::Kind::ExchangeError, notLibreTranslate(result)));
        return;
    }
    // A line refused alone for its length teaches the limit for the lines after it.
    if (job.size() == 1)
        learnLimit(job, result);
    if (settle(job, result))
        return;
    // nullopt here means neither an array nor a string that fits the batch size.
    const auto texts = translationsIn(result.body, job.size());
    if (!texts) {
        // An older server answers a list with one text: each line again on its own.
        if (job.size() > 1 && doc.object().value(u"translatedText").isString()) {
            // Each line goes out as a job of its own, which such a server answers with a single
            // string.
            resendSingly(job);
            return;
        }
        finishJob(job,
                  LineResult::failure(LineResult::Kind::ExchangeError, notLibreTranslate(result)));
        return;
    }
    // Positions the server left empty fail one by one with LineFailed, while the other lines are
    // kept.
    finishWithTexts(job, *texts, [](const QString &) {
        return LineResult::failure(
            LineResult::Kind::LineFailed,
            QStringLiteral("LibreTranslate sent no translation for this line."));
    });
}

} // namespace Engines
