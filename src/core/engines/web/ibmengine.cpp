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
    : WebEngine(network, settings.timeoutMs, settings.retry, settings.key, parent)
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
    if (Batch::isBlank(m_settings.key) || Batch::isBlank(m_settings.serviceUrl))
        return Readiness::needsCredentials(credentialsPrompt(), QStringLiteral("Edit2"));
    const QUrl url = requestUrl();
    // An address without a host fails at set-up, after the result view is shown.
    if (!url.host().isEmpty()) {
        const QString problem = WebService::keyTransportProblem(url, displayName());
        if (!problem.isEmpty())
            return Readiness::refused(problem, QStringLiteral("WARNING"), QStringLiteral("Edit1"));
    }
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
    sendStep();
}

void IbmEngine::sendStep() {
    QNetworkRequest request = WebService::jsonRequest(m_url);
    const QByteArray credentials = QByteArrayLiteral("apikey:") + m_settings.key.toUtf8();
    request.setRawHeader("Authorization", "Basic " + credentials.toBase64());
    exchange().post(request, requestBody(m_stepText, m_chain.at(m_step)));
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
        finishLine(LineResult::translated(*text));
        return;
    }
    // Through English: the English text goes out next, unless STOP came meanwhile.
    if (stopRequested()) {
        finishLine(LineResult::failure(LineResult::Kind::Stopped, {}));
        return;
    }
    ++m_step;
    m_stepText = *text;
    const quint64 before = generation();
    emit statusText(RunDriver::translatingText(m_stepText));
    emit charactersSent(escapedLength(currentLine()));
    if (generation() == before)
        sendStep();
}

} // namespace Engines
