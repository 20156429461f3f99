/*
 * Translates lines through the DeepL v2 API and keeps a glossary on the service for the run. With
 * a glossary, readyToSend() holds the lines back while createGlossary() posts it. The same
 * exchange then polls it on a single-shot timer until it is ready or GlossaryReadyWaitMs passes.
 * glossaryDone() records Ready, Refused or Failed and releases the queued lines with sendQueued().
 * requestBody() adds glossary_id once it is known, and send() turns a Refused or Failed glossary
 * into each job's failure. Clearing the glossary cancels that exchange and deletes the service's
 * copy through a network manager of its own. serviceClassOf() and runEnding() turn DeepL's quota,
 * wrong-endpoint and parameter refusals into messages of their own.
 */
#include "engines/web/deeplengine.h"

#include "engines/web/webservice.h"
#include "glossary/termmatcher.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUuid>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Engines {

namespace {
// DeepL's own status for a used-up character quota.
constexpr int QuotaExceeded = 456;
// How often a glossary that is not ready yet is asked about.
constexpr int GlossaryReadyPollMs = 250;

// Deletion requests sent by deleteGlossary() whose reply has not arrived, counted across all
// engines; glossaryDeletionsInFlight() reads it.
int s_deletionsInFlight = 0;

QString serviceWords(const HttpResult &result) {
    return WebService::errorMessageOf(result.body);
}

// A glossary term DeepL refuses: control characters (C0 and C1, tabs and line breaks among
// them), Unicode line and paragraph separators, or white space at either end.
bool termTaken(const QString &term) {
    // The limit is in UTF-8 bytes, so a term of ten three-byte characters counts 30 against
    // MaxGlossaryTermBytes.
    if (term.isEmpty() || term.toUtf8().size() > DeepLEngine::MaxGlossaryTermBytes)
        return false;
    if (term.front().isSpace() || term.back().isSpace())
        return false;
    for (const QChar c : term) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029)
            return false;
    }
    return true;
}
} // namespace

int DeepLEngine::glossaryDeletionsInFlight() {
    return s_deletionsInFlight;
}

// Lines per request are clamped to MaxTexts; the timer is single-shot, so each not-ready answer
// schedules exactly one further poll.
DeepLEngine::DeepLEngine(QNetworkAccessManager *network, const DeepLSettings &settings,
                         QObject *parent)
    : WebEngine(
          network, settings.timeoutMs, settings.retry, settings.limits, settings.key,
          {settings.throughput.parallel, std::min(settings.throughput.linesPerRequest, MaxTexts)},
          parent)
    , m_network(network)
    , m_settings(settings) {
    m_readyTimer.setSingleShot(true);
    connect(&m_readyTimer, &QTimer::timeout, this, &DeepLEngine::askGlossaryReady);
}

QString DeepLEngine::credentialsPrompt() {
    return QStringLiteral("Please enter your DeepL API key.\r\r"
                          "(500,000 characters per month are free with DeepL API Free)");
}

// The choice rests on the cleaned key: one ending in ":fx" goes to the free address, every other
// key to the paid one.
QString DeepLEngine::defaultEndpoint(const QString &key) {
    return WebService::cleanKey(key).endsWith(u":fx") ? QStringLiteral("https://api-free.deepl.com")
                                                      : QStringLiteral("https://api.deepl.com");
}

// False for a code the language table does not know.
bool DeepLEngine::targetTakesFormality(const QString &toCode) {
    const DeepLLanguage *target = language(toCode);
    return target && target->target && target->formality;
}

// Both languages must be in the table and marked as taking a glossary.
bool DeepLEngine::glossaryCovers(const QString &fromCode, const QString &toCode) {
    const DeepLLanguage *from = language(fromCode);
    const DeepLLanguage *to = language(toCode);
    return from && to && from->glossary && to->glossary;
}

bool DeepLEngine::glossaryTakes(const Glossary::Entry &entry) {
    return termTaken(entry.source) && termTaken(entry.target);
}

QString DeepLEngine::displayName() const {
    return QStringLiteral("DeepL");
}

EngineTraits DeepLEngine::traits() const {
    EngineTraits t = baseTraits();
    t.responseTitle = QStringLiteral("DeepL Response:");
    return t;
}

Readiness DeepLEngine::readiness() const {
    if (key().isEmpty())
        return Readiness::needsCredentials(credentialsPrompt(), QStringLiteral("EditDeepLKey"));
    if (auto refusal = keyRefusal(QStringLiteral("EditDeepLKey")))
        return *refusal;
    const QString problem = WebService::keyTransportProblem(requestUrl(), displayName());
    if (!problem.isEmpty())
        return Readiness::refused(problem, QStringLiteral("WARNING"),
                                  QStringLiteral("EditDeepLKey"));
    return Readiness::ready();
}

QString DeepLEngine::apiBase() const {
    return WebService::endpointBase(m_settings.endpoint, defaultEndpoint(key()));
}

QUrl DeepLEngine::requestUrl() const {
    return QUrl(apiBase() + QStringLiteral("/v2/translate"));
}

// source_lang is left out when no source code is given. Formality is sent only as "more" or "less"
// after trimming and lowering, so " More" is sent as "more", while any other value is never sent.
QByteArray DeepLEngine::requestBody(const QStringList &texts) const {
    QJsonObject body;
    body.insert(QStringLiteral("text"), QJsonArray::fromStringList(texts));
    if (!m_settings.fromCode.isEmpty())
        body.insert(QStringLiteral("source_lang"), m_settings.fromCode);
    body.insert(QStringLiteral("target_lang"), m_settings.toCode);
    // A formality for a target without one is refused with 400: it is left out there.
    const QString formality = m_settings.formality.trimmed().toLower();
    if ((formality == u"more" || formality == u"less") && targetTakesFormality(m_settings.toCode))
        body.insert(QStringLiteral("formality"), formality);
    if (!m_glossaryId.isEmpty())
        body.insert(QStringLiteral("glossary_id"), m_glossaryId);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Returns nullopt only when the answer is not an object holding a translations array, so
// onAnswer() can tell a foreign answer from missing lines; positions past the array's end, or
// without a string text, give nullopt.
std::optional<QList<std::optional<QString>>> DeepLEngine::translationsIn(const QByteArray &body,
                                                                         qsizetype count) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonValue items = doc.object().value(u"translations");
    if (!doc.isObject() || !items.isArray())
        return std::nullopt;
    const QJsonArray array = items.toArray();
    QList<std::optional<QString>> texts;
    texts.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QJsonValue text = array.at(i).toObject().value(u"text");
        texts.append(text.isString() ? std::optional<QString>(text.toString()) : std::nullopt);
    }
    return texts;
}

QString DeepLEngine::beginRun() {
    m_url = requestUrl();
    if (!m_url.isValid() || m_url.host().isEmpty())
        return QStringLiteral("The address of %1 has no host name: %2")
            .arg(displayName(), m_settings.endpoint);
    return {};
}

// A line costs its size once encoded as a JSON string.
qsizetype DeepLEngine::costOf(const QString &line) const {
    return WebService::jsonBytes(line);
}

// requestBody({}) is the body with an empty text array and the run's other fields. Adding 1 gives
// back the comma the first text does not need. When a glossary is set but its id is still unknown,
// 64 bytes stay free for the glossary_id that later requests will carry.
qsizetype DeepLEngine::maxCostPerRequest() const {
    // Room left by the body's frame; each text counts a comma, which the first one does not
    // need. A glossary's id is not known before the first request: room is kept for one.
    const qsizetype glossaryId = m_glossary && m_glossaryId.isEmpty() ? 64 : 0;
    return MaxRequestBytes - requestBody({}).size() + 1 - glossaryId;
}

QString DeepLEngine::tooLongMessage(const QString &line) const {
    return WebService::tooLongMessage(
        displayName(), line,
        QStringLiteral("requests of at most %1 bytes (128 KiB); this line makes one of %2 bytes")
            .arg(MaxRequestBytes)
            .arg(requestBody({line}).size()));
}

// Native only when the table marks both languages as taking a glossary; any other pair gets
// placeholders.
GlossaryHandling DeepLEngine::glossaryHandling() const {
    return glossaryCovers(m_settings.fromCode, m_settings.toCode) ? GlossaryHandling::Native
                                                                  : GlossaryHandling::Placeholders;
}

// Reduces a code to its lowercase base language: " EN-GB " becomes "en".
QString DeepLEngine::glossaryLanguage(const QString &code) {
    return code.trimmed().section(u'-', 0, 0).toLower();
}

// The name holds a fresh UUID, so each glossary made gets a distinct name. When no entry passes
// glossaryTakes(), the entries string is empty and is still sent.
QByteArray DeepLEngine::glossaryBody() const {
    QString entries;
    if (m_glossary) {
        // One entry a line, a tab between the terms. Entries DeepL would refuse are not the
        // glossary's to hold: the run sends them as placeholders.
        for (const Glossary::Entry &e : m_glossary->entries()) {
            if (glossaryTakes(e))
                entries += e.source + u'\t' + e.target + u'\n';
        }
    }
    const QJsonObject body{
        {QStringLiteral("name"),
         QStringLiteral("Mirelund run %1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces))},
        {QStringLiteral("source_lang"), glossaryLanguage(m_settings.fromCode)},
        {QStringLiteral("target_lang"), glossaryLanguage(m_settings.toCode)},
        {QStringLiteral("entries"), entries},
        {QStringLiteral("entries_format"), QStringLiteral("tsv")},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Cancelling and disconnecting keep any late answer from reaching onGlossaryAnswer(); release()
// hands the object to deleteLater() instead of destroying it here.
void DeepLEngine::dropGlossaryExchange() {
    m_readyTimer.stop();
    // Let go later: the run may end from inside one of its signals.
    if (m_glossaryExchange) {
        m_glossaryExchange->cancel();
        m_glossaryExchange->disconnect(this);
        m_glossaryExchange.release()->deleteLater();
    }
}

// Only a null glossary tears down: polling stops, the service's copy is deleted and the state
// returns to None. A non-null value just replaces the matcher and keeps the state and id.
void DeepLEngine::setGlossary(std::shared_ptr<const Glossary::TermMatcher> glossary) {
    if (!glossary) {
        dropGlossaryExchange();
        deleteGlossary();
        m_glossaryState = GlossaryState::None;
        m_glossaryFailure = {};
    }
    m_glossary = std::move(glossary);
}

// None starts the glossary's creation and holds the lines; Creating keeps holding them. Ready,
// Refused and Failed let the lines go, since send() itself turns Refused and Failed into failures.
bool DeepLEngine::readyToSend() {
    if (!m_glossary)
        return true;
    switch (m_glossaryState) {
    case GlossaryState::None:
        createGlossary();
        return false;
    case GlossaryState::Creating:
        return false;
    case GlossaryState::Ready:
    case GlossaryState::Refused:
    case GlossaryState::Failed:
        break;
    }
    return true;
}

// Ready or Refused and a known id stay as they are, so a later run with the glossary still set
// skips the creation.
void DeepLEngine::runEnded() {
    // Asked again by the next run, unless the glossary goes with this one (setGlossary()).
    dropGlossaryExchange();
    if (m_glossaryState == GlossaryState::Creating)
        m_glossaryState = GlossaryState::None;
}

// The exchange made here also carries askGlossaryReady()'s polls, so onGlossaryAnswer() receives
// both the creation answer and every poll answer.
void DeepLEngine::createGlossary() {
    m_glossaryState = GlossaryState::Creating;
    m_glossaryExchange = newExchange();
    connect(m_glossaryExchange.get(), &HttpExchange::finished, this,
            &DeepLEngine::onGlossaryAnswer);
    QNetworkRequest request =
        WebService::jsonRequest(QUrl(apiBase() + QStringLiteral("/v2/glossaries")));
    request.setRawHeader("Authorization", "DeepL-Auth-Key " + key().toUtf8());
    m_glossaryExchange->post(request, glossaryBody());
}

// An empty id marks the creation answer; once the id is stored every later answer is a poll. A
// missing "ready" field counts as ready, and the wait is timed from the moment the id arrives.
void DeepLEngine::onGlossaryAnswer(const HttpResult &result) {
    const QJsonObject answer = QJsonDocument::fromJson(result.body).object();
    if (m_glossaryId.isEmpty()) {
        // The answer to its making.
        const QString id = answer.value(u"glossary_id").toString();
        if (answerClass(result) != AnswerClass::Success || id.isEmpty()) {
            glossaryDone(false, result);
            return;
        }
        m_glossaryId = id;
        m_glossaryClock.start();
    } else if (answerClass(result) != AnswerClass::Success) {
        glossaryDone(false, result);
        return;
    }
    // Made, but perhaps not usable yet: asked about again for a little while.
    if (answer.value(u"ready").toBool(true)) {
        glossaryDone(true, result);
        return;
    }
    if (m_glossaryClock.elapsed() >= GlossaryReadyWaitMs) {
        glossaryDone(false, result);
        return;
    }
    m_readyTimer.start(GlossaryReadyPollMs);
}

// Returns at once when the exchange was dropped or no id is known. A STOP during the wait ends the
// glossary with a Stopped result instead of polling again.
void DeepLEngine::askGlossaryReady() {
    if (!m_glossaryExchange || m_glossaryId.isEmpty())
        return;
    if (stopRequested()) {
        HttpResult stopped;
        stopped.error = HttpResult::Error::Stopped;
        glossaryDone(false, stopped);
        return;
    }
    QNetworkRequest request =
        WebService::jsonRequest(QUrl(apiBase() + QStringLiteral("/v2/glossaries/") + m_glossaryId));
    request.setRawHeader("Authorization", "DeepL-Auth-Key " + key().toUtf8());
    m_glossaryExchange->get(request);
}

// Whatever the outcome, sendQueued() releases the lines readyToSend() held back.
void DeepLEngine::glossaryDone(bool ready, const HttpResult &result) {
    if (ready) {
        m_glossaryState = GlossaryState::Ready;
    } else {
        // A glossary DeepL would not take (its words about the entries or the pair), or one
        // that did not get ready in time, leaves the terms to placeholders; a key, a quota or
        // a service that does not answer ends the run as any request would.
        const AnswerClass kind = answerClass(result);
        // A status of 456 is excluded even though serviceClassOf() calls it a request refusal, so
        // a used-up quota ends the run instead of falling back to placeholders.
        const bool refused = result.answered() &&
                             (kind == AnswerClass::Success || kind == AnswerClass::LineRefused ||
                              kind == AnswerClass::RequestRefused) &&
                             result.status != QuotaExceeded;
        if (refused) {
            m_glossaryState = GlossaryState::Refused;
            m_glossaryFailure = LineResult::failure(
                LineResult::Kind::LineFailed,
                QStringLiteral("DeepL did not take the glossary of this run (%1).")
                    .arg(result.status == 200 || result.status == 201
                             ? QStringLiteral("it was not ready in time")
                             : QStringLiteral("status %1: %2")
                                   .arg(result.status)
                                   .arg(serviceWords(result))));
            m_glossaryFailure.wantsPlaceholders = true;
        } else {
            m_glossaryState = GlossaryState::Failed;
            m_glossaryFailure = runEnding(kind, result, QString());
        }
    }
    sendQueued();
}

// The manager is parented to the application, so the deletion outlives the engine and the run's
// own network. Clearing the id at once makes a second call send nothing. The reply's handler
// lowers the counter and lets both objects go.
void DeepLEngine::deleteGlossary() {
    if (m_glossaryId.isEmpty())
        return;
    // The run is over and its network may go with it: the deletion has a manager of its own,
    // which goes once DeepL has answered.
    auto *manager = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkRequest request(QUrl(apiBase() + QStringLiteral("/v2/glossaries/") + m_glossaryId));
    request.setRawHeader("Authorization", "DeepL-Auth-Key " + key().toUtf8());
    request.setTransferTimeout(m_settings.timeoutMs);
    QNetworkReply *reply = manager->deleteResource(request);
    ++s_deletionsInFlight;
    connect(reply, &QNetworkReply::finished, manager, [manager, reply] {
        --s_deletionsInFlight;
        reply->deleteLater();
        manager->deleteLater();
    });
    m_glossaryId.clear();
}

// Both states finish the job with the failure glossaryDone() stored; the Refused one is flagged
// wantsPlaceholders.
void DeepLEngine::send(HttpExchange &exchange, const Job &job) {
    if (m_glossary &&
        (m_glossaryState == GlossaryState::Refused || m_glossaryState == GlossaryState::Failed)) {
        finishJob(job, m_glossaryFailure);
        return;
    }
    QNetworkRequest request = WebService::jsonRequest(m_url);
    request.setRawHeader("Authorization", "DeepL-Auth-Key " + key().toUtf8());
    exchange.post(request, requestBody(job.texts));
}

// DeepL-specific classes: 456 is a request refusal. A 403 saying "Wrong endpoint" is a request
// refusal, not a key refusal. A 400 naming a parameter other than 'text' is a request refusal too.
// Anything else gets no class here.
std::optional<AnswerClass> DeepLEngine::serviceClassOf(const HttpResult &result) const {
    if (!result.answered())
        return std::nullopt;
    if (result.status == QuotaExceeded)
        return AnswerClass::RequestRefused;
    const QString said = serviceWords(result);
    // "Wrong endpoint. Use https://api.deepl.com": the key is fine, the address is not.
    if (result.status == 403 && said.contains(u"Wrong endpoint", Qt::CaseInsensitive))
        return AnswerClass::RequestRefused;
    // A parameter of the run (a language, the formality) is refused whatever the lines hold.
    if (result.status == 400 && said.startsWith(u"Value for '") && !said.contains(u"'text'"))
        return AnswerClass::RequestRefused;
    return std::nullopt;
}

// Own wording for a refused key, the used-up quota and a 403 request refusal, which names the
// address in use; every other case takes WebEngine's message.
LineResult DeepLEngine::runEnding(AnswerClass kind, const HttpResult &result,
                                  const QString &line) const {
    const QString said = serviceWords(result);
    if (kind == AnswerClass::KeyRefused) {
        QString message =
            QStringLiteral("DeepL refused the API key (status %1)").arg(result.status);
        message += said.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + said;
        return LineResult::failure(LineResult::Kind::ExchangeError,
                                   message + QStringLiteral("\r\r") + credentialsPrompt());
    }
    if (kind == AnswerClass::RequestRefused && result.status == QuotaExceeded)
        return LineResult::failure(LineResult::Kind::ExchangeError,
                                   QStringLiteral("The DeepL character quota of this account "
                                                  "is used up (status 456). The rows "
                                                  "translated so far are kept; the others "
                                                  "can be sent once the quota is renewed or "
                                                  "raised."));
    if (kind == AnswerClass::RequestRefused && result.status == 403)
        return LineResult::failure(
            LineResult::Kind::ExchangeError,
            QStringLiteral("DeepL refused the request at %1 (status 403): %2\r\rThe address "
                           "is the DeepL address setting (DeepLEndpoint); left blank, it "
                           "follows the key: api-free.deepl.com for keys ending in \":fx\", "
                           "api.deepl.com for the others.")
                .arg(apiBase(), said));
    return WebEngine::runEnding(kind, result, line);
}

void DeepLEngine::onAnswer(const Job &job, const HttpResult &result) {
    if (settle(job, result))
        return;
    // A foreign answer fails the whole job once, naming the address without its query and the body
    // received; a line missing from a real answer fails only that line.
    const auto texts = translationsIn(result.body, job.size());
    if (!texts) {
        finishJob(job, LineResult::failure(
                           LineResult::Kind::ExchangeError,
                           QStringLiteral("The answer from %1 is not a DeepL answer; check the "
                                          "DeepL address.\r\r%2")
                               .arg(m_url.toDisplayString(QUrl::RemoveQuery),
                                    WebService::bodyText(result.body))));
        return;
    }
    finishWithTexts(job, *texts, [](const QString &) {
        return LineResult::failure(LineResult::Kind::LineFailed,
                                   QStringLiteral("DeepL sent no translation for this line."));
    });
}

} // namespace Engines
