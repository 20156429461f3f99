#include "engines/web/libretranslateengine.h"

#include "app/transportpolicy.h"
#include "engines/web/webservice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Engines {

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
    return QUrl(WebService::endpointBase(m_settings.serverUrl, {}) + QStringLiteral("/translate"));
}

QByteArray LibreTranslateEngine::requestBody(const QStringList &texts, bool tagged) const {
    QJsonObject body;
    body.insert(QStringLiteral("q"), QJsonArray::fromStringList(texts));
    body.insert(QStringLiteral("source"), m_settings.fromCode);
    body.insert(QStringLiteral("target"), m_settings.toCode);
    body.insert(QStringLiteral("format"), tagged ? QStringLiteral("html") : QStringLiteral("text"));
    if (!key().isEmpty())
        body.insert(QStringLiteral("api_key"), key());
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

std::optional<QList<std::optional<QString>>>
LibreTranslateEngine::translationsIn(const QByteArray &body, qsizetype count) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonValue answer = doc.object().value(u"translatedText");
    QList<std::optional<QString>> texts;
    if (answer.isString() && count == 1) {
        texts.append(answer.toString());
        return texts;
    }
    if (!answer.isArray())
        return std::nullopt;
    const QJsonArray array = answer.toArray();
    texts.reserve(count);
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

void LibreTranslateEngine::send(HttpExchange &exchange, const Job &job) {
    exchange.post(WebService::jsonRequest(m_url), requestBody(job.texts, job.tagged));
}

QString LibreTranslateEngine::notLibreTranslate(const HttpResult &result) const {
    QString message = QStringLiteral("The server at %1 does not answer as LibreTranslate does "
                                     "(status %2). Check the server address in the "
                                     "LibreTranslate settings.")
                          .arg(m_url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo))
                          .arg(result.status);
    const QString body = WebService::bodyText(result.body).trimmed();
    if (!body.isEmpty())
        message += QStringLiteral("\r\r") + body;
    return message;
}

void LibreTranslateEngine::onAnswer(const Job &job, const HttpResult &result) {
    if (std::optional<LineResult> failed = failedExchange(result)) {
        finishJob(job, *failed);
        return;
    }
    // The server's own errors are JSON objects with "error"; anything else (a web page, a
    // 404 of another server) means the address points elsewhere.
    const QJsonDocument doc = QJsonDocument::fromJson(result.body);
    const bool ownError = doc.isObject() && doc.object().value(u"error").isString();
    if (result.status != 200 && !ownError) {
        finishJob(job,
                  LineResult::failure(LineResult::Kind::ExchangeError, notLibreTranslate(result)));
        return;
    }
    if (result.status == 403) {
        finishJob(job, LineResult::failure(
                           LineResult::Kind::ExchangeError,
                           QStringLiteral("The LibreTranslate server refused the request (status "
                                          "403): %1\r\rCheck the API key in the LibreTranslate "
                                          "settings; servers of one's own usually need none.")
                               .arg(WebService::errorMessageOf(result.body))));
        return;
    }
    if (endedWithoutTranslations(job, result))
        return;
    const auto texts = translationsIn(result.body, job.size());
    if (!texts) {
        // An older server answers a list with one text: each line again on its own.
        if (job.size() > 1 && doc.object().value(u"translatedText").isString()) {
            resendSingly(job);
            return;
        }
        finishJob(job,
                  LineResult::failure(LineResult::Kind::ExchangeError, notLibreTranslate(result)));
        return;
    }
    finishWithTexts(job, *texts, [](const QString &) {
        return LineResult::failure(
            LineResult::Kind::LineFailed,
            QStringLiteral("LibreTranslate sent no translation for this line."));
    });
}

} // namespace Engines
