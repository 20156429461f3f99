#include "engines/web/azureengine.h"

#include "app/endpoints.h"
#include "engines/web/webservice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace Engines {

AzureEngine::AzureEngine(QNetworkAccessManager *network, const AzureSettings &settings,
                         QObject *parent)
    : WebEngine(network, settings.timeoutMs, settings.retry, settings.limits, settings.key, parent)
    , m_settings(settings)
    , m_region(WebService::cleanKey(settings.region)) {}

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
    if (key().isEmpty() || m_region.isEmpty())
        return Readiness::needsCredentials(credentialsPrompt(), QStringLiteral("Edit5"));
    if (auto refusal = keyRefusal(QStringLiteral("Edit5")))
        return *refusal;
    if (WebService::holdsControlCharacter(m_region))
        return Readiness::refused(
            QStringLiteral("The region for %1 holds a line break, a tab or another control "
                           "character. Enter the region alone, such as eastus.")
                .arg(displayName()),
            QStringLiteral("WARNING"), QStringLiteral("Edit4"));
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
    const QString &line = currentLine();
    if (line.size() > MaxLineCharacters) {
        failLine(WebService::tooLongMessage(
            displayName(), line,
            QStringLiteral("at most %1 characters in a line").arg(MaxLineCharacters)));
        return;
    }
    if (WebService::holdsControlCharacter(m_region)) {
        finishLine(LineResult::failure(LineResult::Kind::TransportError,
                                       readiness().text)); // never into a header
        return;
    }
    QNetworkRequest request = WebService::jsonRequest(m_url);
    request.setRawHeader("Ocp-Apim-Subscription-Key", key().toUtf8());
    request.setRawHeader("Ocp-Apim-Subscription-Region", m_region.toUtf8());
    exchange().post(request, requestBody(line));
}

void AzureEngine::onAnswer(const HttpResult &result) {
    if (std::optional<LineResult> failed = failedExchange(result))
        finishLine(*failed);
    else if (const auto text = result.status == 200 ? translationIn(result.body) : std::nullopt)
        finishLine(LineResult::translated(WebService::oneLine(*text)));
    else
        finishLine(noTranslation(result, currentLine()));
}

} // namespace Engines
