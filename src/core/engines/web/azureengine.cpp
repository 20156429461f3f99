#include "engines/web/azureengine.h"

#include "app/endpoints.h"
#include "batch/textlines.h"
#include "engines/web/webservice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace Engines {

namespace {
// Header values never carry line breaks or other control characters.
QByteArray headerValue(const QString &text) {
    QByteArray value = text.toUtf8();
    value.removeIf([](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
    return value;
}
} // namespace

AzureEngine::AzureEngine(QNetworkAccessManager *network, const AzureSettings &settings,
                         QObject *parent)
    : WebEngine(network, settings.timeoutMs, settings.retry, settings.key, parent)
    , m_settings(settings) {}

QString AzureEngine::defaultEndpoint() {
    return QStringLiteral("https://api.cognitive.microsofttranslator.com");
}

QString AzureEngine::credentialsPrompt() {
    return QStringLiteral("Please enter your credentials for Microsoft Azure.\r\r"
                          "(2,000,000 characters per month is free)");
}

QString AzureEngine::displayName() const {
    return QStringLiteral("Microsoft Azure Translator");
}

EngineTraits AzureEngine::traits() const {
    EngineTraits t;
    t.responseTitle = QStringLiteral("Azure Response:");
    return t;
}

Readiness AzureEngine::readiness() const {
    if (Batch::isBlank(m_settings.key) || Batch::isBlank(m_settings.region))
        return Readiness::needsCredentials(credentialsPrompt(), QStringLiteral("Edit5"));
    const QString problem = WebService::keyTransportProblem(requestUrl(), displayName());
    if (!problem.isEmpty())
        return Readiness::refused(problem, QStringLiteral("WARNING"), QStringLiteral("Edit5"));
    return Readiness::ready();
}

QUrl AzureEngine::requestUrl() const {
    QUrl url(WebService::endpointBase(m_settings.endpoint, defaultEndpoint()) +
             QStringLiteral("/translate"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("api-version"), QStringLiteral("3.0"));
    query.addQueryItem(QStringLiteral("from"), m_settings.fromCode);
    query.addQueryItem(QStringLiteral("to"), m_settings.toCode);
    url.setQuery(query);
    return url;
}

QByteArray AzureEngine::requestBody(const QString &line) {
    QJsonObject item;
    item.insert(QStringLiteral("Text"), line);
    return QJsonDocument(QJsonArray{item}).toJson(QJsonDocument::Compact);
}

std::optional<QString> AzureEngine::translationIn(const QByteArray &body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonValue text = doc.array()
                                .at(0)
                                .toObject()
                                .value(u"translations")
                                .toArray()
                                .at(0)
                                .toObject()
                                .value(u"text");
    if (!text.isString())
        return std::nullopt;
    return text.toString();
}

QString AzureEngine::beginRun() {
    m_url = requestUrl();
    if (m_url.host().isEmpty())
        return QStringLiteral("The address of %1 has no host name: %2")
            .arg(displayName(), m_settings.endpoint);
    return {};
}

void AzureEngine::sendLine() {
    QNetworkRequest request = WebService::jsonRequest(m_url);
    request.setRawHeader("Ocp-Apim-Subscription-Key", headerValue(m_settings.key));
    request.setRawHeader("Ocp-Apim-Subscription-Region", headerValue(m_settings.region));
    exchange().post(request, requestBody(currentLine()));
}

void AzureEngine::onAnswer(const HttpResult &result) {
    if (std::optional<LineResult> failed = failedExchange(result))
        finishLine(*failed);
    else if (const auto text = result.status == 200 ? translationIn(result.body) : std::nullopt)
        finishLine(LineResult::translated(*text));
    else
        finishLine(noTranslation(result, currentLine()));
}

} // namespace Engines
