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

int s_deletionsInFlight = 0;
} // namespace

int DeepLEngine::glossaryDeletionsInFlight() {
    return s_deletionsInFlight;
}

DeepLEngine::DeepLEngine(QNetworkAccessManager *network, const DeepLSettings &settings,
                         QObject *parent)
    : WebEngine(
          network, settings.timeoutMs, settings.retry, settings.limits, settings.key,
          {settings.throughput.parallel, std::min(settings.throughput.linesPerRequest, MaxTexts)},
          parent)
    , m_network(network)
    , m_settings(settings) {
    // 429 and 503 as for every engine, and DeepL's 529 "too many requests".
    setRetryFilter([](int status, const QByteArray &) {
        return status == 429 || status == 503 || status == 529;
    });
}

QString DeepLEngine::credentialsPrompt() {
    return QStringLiteral("Please enter your DeepL API key.\r\r"
                          "(500,000 characters per month are free with DeepL API Free)");
}

QString DeepLEngine::defaultEndpoint(const QString &key) {
    return WebService::cleanKey(key).endsWith(u":fx") ? QStringLiteral("https://api-free.deepl.com")
                                                      : QStringLiteral("https://api.deepl.com");
}

bool DeepLEngine::targetTakesFormality(const QString &toCode) {
    static const QStringList targets{
        QStringLiteral("DE"), QStringLiteral("FR"),     QStringLiteral("IT"),
        QStringLiteral("ES"), QStringLiteral("ES-419"), QStringLiteral("NL"),
        QStringLiteral("PL"), QStringLiteral("PT-BR"),  QStringLiteral("PT-PT"),
        QStringLiteral("JA"), QStringLiteral("RU")};
    return targets.contains(toCode.trimmed(), Qt::CaseInsensitive);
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

QUrl DeepLEngine::requestUrl() const {
    return QUrl(WebService::endpointBase(m_settings.endpoint, defaultEndpoint(key())) +
                QStringLiteral("/v2/translate"));
}

QByteArray DeepLEngine::requestBody(const QStringList &texts, bool tagged) const {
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
    if (tagged) {
        // Codes are inline: no tag of ours ends a sentence or starts a structure, and a
        // standalone code has nothing to translate.
        body.insert(QStringLiteral("tag_handling"), QStringLiteral("xml"));
        body.insert(QStringLiteral("outline_detection"), false);
        body.insert(QStringLiteral("non_splitting_tags"),
                    QJsonArray{QStringLiteral("g"), QStringLiteral("x")});
        body.insert(QStringLiteral("ignore_tags"), QJsonArray{QStringLiteral("x")});
    }
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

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

qsizetype DeepLEngine::costOf(const QString &line) const {
    return WebService::jsonBytes(line);
}

qsizetype DeepLEngine::maxCostPerRequest() const {
    // Room left by the body's frame; each text counts a comma, which the first one does not
    // need. A glossary's id is not known before the first request: room is kept for one.
    const qsizetype glossaryId = m_glossary && m_glossaryId.isEmpty() ? 64 : 0;
    // The frame of a request with tags, the larger one, holds for both kinds.
    return MaxRequestBytes - requestBody({}, true).size() + 1 - glossaryId;
}

QString DeepLEngine::tooLongMessage(const QString &line) const {
    return WebService::tooLongMessage(
        displayName(), line,
        QStringLiteral("requests of at most %1 bytes (128 KiB); this line makes one of %2 bytes")
            .arg(MaxRequestBytes)
            .arg(requestBody({line}).size()));
}

GlossaryHandling DeepLEngine::glossaryHandling() const {
    return m_settings.fromCode.trimmed().isEmpty() ? GlossaryHandling::Placeholders
                                                   : GlossaryHandling::Native;
}

QString DeepLEngine::glossaryLanguage(const QString &code) {
    return code.trimmed().section(u'-', 0, 0).toLower();
}

QByteArray DeepLEngine::glossaryBody() const {
    QString entries;
    if (m_glossary) {
        // One entry a line, a tab between the terms; neither may hold a tab or a line break.
        const auto clean = [](QString term) {
            return term.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ').trimmed();
        };
        for (const Glossary::Entry &e : m_glossary->entries())
            entries += clean(e.source) + u'\t' + clean(e.target) + u'\n';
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

void DeepLEngine::setGlossary(std::shared_ptr<const Glossary::TermMatcher> glossary) {
    if (!glossary) {
        m_glossaryExchange.reset();
        deleteGlossary();
        m_held.clear();
        m_glossaryState = GlossaryState::None;
        m_glossaryError.clear();
    }
    m_glossary = std::move(glossary);
}

void DeepLEngine::createGlossary() {
    m_glossaryState = GlossaryState::Creating;
    m_glossaryExchange = std::make_unique<HttpExchange>(m_network);
    m_glossaryExchange->setTimeout(m_settings.timeoutMs);
    m_glossaryExchange->setRetryPolicy(m_settings.retry);
    m_glossaryExchange->setAnswerLimits(m_settings.limits);
    m_glossaryExchange->setStopQuery([this] { return stopRequested(); });
    connect(m_glossaryExchange.get(), &HttpExchange::finished, this,
            &DeepLEngine::onGlossaryCreated);
    QNetworkRequest request = WebService::jsonRequest(
        QUrl(WebService::endpointBase(m_settings.endpoint, defaultEndpoint(key())) +
             QStringLiteral("/v2/glossaries")));
    request.setRawHeader("Authorization", "DeepL-Auth-Key " + key().toUtf8());
    m_glossaryExchange->post(request, glossaryBody());
}

void DeepLEngine::onGlossaryCreated(const HttpResult &result) {
    const QString id =
        QJsonDocument::fromJson(result.body).object().value(u"glossary_id").toString();
    if ((result.status == 200 || result.status == 201) && !id.isEmpty()) {
        m_glossaryId = id;
        m_glossaryState = GlossaryState::Ready;
    } else {
        m_glossaryState = GlossaryState::Failed;
        const QString said = result.answered() ? QStringLiteral("status %1: %2")
                                                     .arg(result.status)
                                                     .arg(WebService::bodyText(result.body))
                                               : result.errorText;
        m_glossaryError =
            QStringLiteral("DeepL did not take the glossary of this run (%1). Nothing was "
                           "translated with it; correct the glossary or translate without it.")
                .arg(said);
    }
    if (m_heldGeneration != generation())
        return; // the run that waited was cancelled
    requeue(std::exchange(m_held, {}));
    sendQueued();
}

void DeepLEngine::deleteGlossary() {
    if (m_glossaryId.isEmpty())
        return;
    // The run is over and its network may go with it: the deletion has a manager of its own,
    // which goes once DeepL has answered.
    auto *manager = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkRequest request(
        QUrl(WebService::endpointBase(m_settings.endpoint, defaultEndpoint(key())) +
             QStringLiteral("/v2/glossaries/") + m_glossaryId));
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

void DeepLEngine::send(HttpExchange &exchange, const Job &job) {
    if (m_glossary && m_glossaryState != GlossaryState::Ready) {
        if (m_glossaryState == GlossaryState::Failed) {
            finishJob(job, LineResult::failure(LineResult::Kind::ExchangeError, m_glossaryError));
            return;
        }
        // Held back, without a request, until the glossary exists.
        if (m_heldGeneration != generation()) {
            m_held.clear();
            m_heldGeneration = generation();
        }
        m_held.append(job);
        if (m_glossaryState == GlossaryState::None)
            createGlossary();
        return;
    }
    QNetworkRequest request = WebService::jsonRequest(m_url);
    request.setRawHeader("Authorization", "DeepL-Auth-Key " + key().toUtf8());
    exchange.post(request, requestBody(job.texts, job.tagged));
}

void DeepLEngine::onAnswer(const Job &job, const HttpResult &result) {
    if (std::optional<LineResult> failed = failedExchange(result)) {
        finishJob(job, *failed);
        return;
    }
    if (result.status == 403) {
        finishJob(
            job, LineResult::failure(LineResult::Kind::ExchangeError,
                                     QStringLiteral("DeepL refused the API key (status 403).\r\r") +
                                         credentialsPrompt()));
        return;
    }
    if (result.status == QuotaExceeded) {
        finishJob(job,
                  LineResult::failure(LineResult::Kind::ExchangeError,
                                      QStringLiteral("The DeepL character quota of this account "
                                                     "is used up (status 456). The rows "
                                                     "translated so far are kept; the others "
                                                     "can be sent once the quota is renewed or "
                                                     "raised.")));
        return;
    }
    if (endedWithoutTranslations(job, result))
        return;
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
