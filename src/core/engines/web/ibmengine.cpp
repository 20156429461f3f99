#include "engines/web/ibmengine.h"

#include "batch/textlines.h"
#include "engines/languagelists.h"
#include "engines/rundriver.h"
#include "engines/web/webservice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Engines {

IbmEngine::IbmEngine(QNetworkAccessManager *network, const IbmSettings &settings, QObject *parent)
    : WebEngine(network, settings.timeoutMs, settings.retry, settings.limits, settings.key, parent)
    , m_settings(settings) {
    if (m_settings.models.isEmpty())
        m_settings.models = LanguageLists::ibmModels();
}

QString IbmEngine::credentialsPrompt() {
    return QStringLiteral("Please enter your credentials for IBM Cloud.\r\r"
                          "(1,000,000 characters per month is free)");
}

QString IbmEngine::displayName() const {
    return QStringLiteral("IBM Cloud Language Translator");
}

EngineTraits IbmEngine::traits() const {
    EngineTraits t;
    t.responseTitle = QStringLiteral("IBM Cloud Response:");
    return t;
}

Readiness IbmEngine::readiness() const {
    if (key().isEmpty() || Batch::isBlank(m_settings.serviceUrl))
        return Readiness::needsCredentials(credentialsPrompt(), QStringLiteral("Edit2"));
    if (auto refusal = keyRefusal(QStringLiteral("Edit2")))
        return *refusal;
    const QUrl url = requestUrl();
    // An address without a host is a setting to correct, like a missing key: nothing starts.
    if (!url.isValid() || url.host().isEmpty())
        return Readiness::refused(QStringLiteral("The address of %1 has no host name: %2")
                                      .arg(displayName(), m_settings.serviceUrl),
                                  QStringLiteral("WARNING"), QStringLiteral("Edit1"));
    const QString problem = WebService::keyTransportProblem(url, displayName());
    if (!problem.isEmpty())
        return Readiness::refused(problem, QStringLiteral("WARNING"), QStringLiteral("Edit1"));
    return Readiness::ready();
}

bool IbmEngine::isDirect() const {
    const QString pair = m_settings.fromCode + u'-' + m_settings.toCode;
    return m_settings.models.contains(pair, Qt::CaseSensitive);
}

QStringList IbmEngine::modelChain() const {
    if (isDirect())
        return {m_settings.fromCode + u'-' + m_settings.toCode};
    return {m_settings.fromCode + QStringLiteral("-en"), QStringLiteral("en-") + m_settings.toCode};
}

QUrl IbmEngine::requestUrl() const {
    return QUrl(m_settings.serviceUrl + QStringLiteral("/v3/translate?version=2018-05-01"));
}

QByteArray IbmEngine::requestBody(const QString &text, const QString &modelId) {
    QJsonObject body;
    body.insert(QStringLiteral("text"), QJsonArray{text});
    body.insert(QStringLiteral("model_id"), modelId);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

std::optional<QString> IbmEngine::translationIn(const QByteArray &body) {
    const QJsonValue text = QJsonDocument::fromJson(body)
                                .object()
                                .value(u"translations")
                                .toArray()
                                .at(0)
                                .toObject()
                                .value(u"translation");
    if (!text.isString())
        return std::nullopt;
    return text.toString();
}

qint64 IbmEngine::escapedLength(const QString &line) {
    return line.size() + line.count(u'\\') + line.count(u'"');
}

QString IbmEngine::beginRun() {
    m_url = requestUrl();
    if (!m_url.isValid() || m_url.host().isEmpty())
        return QStringLiteral("The address of %1 has no host name: %2")
            .arg(displayName(), m_settings.serviceUrl);
    m_chain = modelChain();
    return {};
}

void IbmEngine::sendLine() {
    m_step = 0;
    m_stepText = currentLine();
    if (const auto body = stepBody())
        post(*body);
}

std::optional<QByteArray> IbmEngine::stepBody() {
    QByteArray body = requestBody(m_stepText, m_chain.at(m_step));
    if (body.size() <= MaxRequestBytes)
        return body;
    const QString what = m_step == 0 ? QStringLiteral("this line makes one of %1 bytes")
                                     : QStringLiteral("the English text of this line makes "
                                                      "one of %1 bytes");
    failLine(WebService::tooLongMessage(
        displayName(), currentLine(),
        QStringLiteral("requests of at most %1 bytes (50 KB); ").arg(MaxRequestBytes) +
            what.arg(body.size())));
    return std::nullopt;
}

void IbmEngine::post(const QByteArray &body) {
    QNetworkRequest request = WebService::jsonRequest(m_url);
    const QByteArray credentials = QByteArrayLiteral("apikey:") + key().toUtf8();
    request.setRawHeader("Authorization", "Basic " + credentials.toBase64());
    exchange().post(request, body);
}

void IbmEngine::onAnswer(const HttpResult &result) {
    if (std::optional<LineResult> failed = failedExchange(result)) {
        finishLine(*failed);
        return;
    }
    const auto text = result.status == 200 ? translationIn(result.body) : std::nullopt;
    if (!text) {
        finishLine(noTranslation(result, currentLine()));
        return;
    }
    if (m_step + 1 >= m_chain.size()) {
        finishLine(LineResult::translated(WebService::oneLine(*text)));
        return;
    }
    // Through English: the English text goes out next, unless STOP came meanwhile.
    if (stopRequested()) {
        finishLine(LineResult::failure(LineResult::Kind::Stopped, {}));
        return;
    }
    ++m_step;
    m_stepText = *text;
    const auto body = stepBody();
    if (!body)
        return;
    const quint64 before = generation();
    emit statusText(RunDriver::translatingText(m_stepText));
    emit charactersSent(escapedLength(currentLine()));
    if (generation() == before)
        post(*body);
}

} // namespace Engines
