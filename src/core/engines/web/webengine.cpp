#include "engines/web/webengine.h"

#include "engines/web/webservice.h"

namespace Engines {

WebEngine::WebEngine(QNetworkAccessManager *network, int timeoutMs, const RetryPolicy &retry,
                     QString secret, QObject *parent)
    : Engine(parent)
    , m_exchange(network)
    , m_secret(std::move(secret)) {
    m_exchange.setTimeout(timeoutMs);
    m_exchange.setRetryPolicy(retry);
    m_exchange.setStopQuery([this] { return stopRequested(); });
    connect(&m_exchange, &HttpExchange::finished, this,
            [this](const HttpResult &result) { onAnswer(result); });
}

void WebEngine::translate(const QStringList &lines) {
    m_lines = lines;
    m_index = 0;
    if (!m_lines.isEmpty())
        sendLine();
}

void WebEngine::finishLine(LineResult result) {
    WebService::redactSecret(result, m_secret);
    const quint64 generation = m_generation;
    emit lineFinished(m_index, result);
    if (generation != m_generation || !result.isTranslated())
        return;
    ++m_index;
    if (m_index < m_lines.size())
        sendLine();
}

void WebEngine::cancel() {
    ++m_generation;
    m_exchange.cancel();
    m_lines.clear();
    m_index = 0;
}

std::optional<LineResult> WebEngine::failedExchange(const HttpResult &result) const {
    if (result.error == HttpResult::Error::Stopped)
        return LineResult::failure(LineResult::Kind::Stopped, result.errorText);
    if (!result.answered() || result.status >= 500)
        return LineResult::failure(LineResult::Kind::TransportError,
                                   WebService::failureMessage(displayName(), result));
    return std::nullopt;
}

LineResult WebEngine::noTranslation(const HttpResult &result, const QString &line) {
    const QString shown = result.status == 200 ? WebService::bodyText(result.body)
                                               : WebService::errorMessageOf(result.body);
    return LineResult::failure(LineResult::Kind::NoTranslation, shown, line, shown);
}

} // namespace Engines
