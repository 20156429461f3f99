#include "engines/web/webengine.h"

#include "engines/web/webservice.h"

namespace Engines {

WebEngine::WebEngine(QNetworkAccessManager *network, int timeoutMs, const RetryPolicy &retry,
                     const AnswerLimits &limits, const QString &key, QObject *parent)
    : Engine(parent)
    , m_exchange(network)
    , m_key(WebService::cleanKey(key))
    , m_secretForms(WebService::secretForms(m_key)) {
    m_exchange.setTimeout(timeoutMs);
    m_exchange.setRetryPolicy(retry);
    m_exchange.setAnswerLimits(limits);
    m_exchange.setStopQuery([this] { return stopRequested(); });
    connect(&m_exchange, &HttpExchange::finished, this,
            [this](const HttpResult &result) { onAnswer(result); });
}

void WebEngine::translate(const QStringList &lines) {
    m_lines = lines;
    m_index = 0;
    if (!m_lines.isEmpty())
        startLine();
}

void WebEngine::setKey(const QString &key) {
    const QString clean = WebService::cleanKey(key);
    if (clean == m_key)
        return;
    m_key = clean;
    m_secretForms += WebService::secretForms(m_key);
}

void WebEngine::startLine() {
    refreshSettings();
    // The readiness check refuses such a key already; this keeps it out of any header even
    // for a caller that skipped the check.
    if (const auto refusal = keyRefusal({})) {
        finishLine(LineResult::failure(LineResult::Kind::TransportError, refusal->text));
        return;
    }
    sendLine();
}

void WebEngine::finishLine(LineResult result) {
    WebService::redactSecret(result, m_secretForms);
    const quint64 generation = m_generation;
    emit lineFinished(m_index, result);
    const bool goesOn = result.isTranslated() || result.kind == LineResult::Kind::LineFailed;
    if (generation != m_generation || !goesOn)
        return;
    ++m_index;
    if (m_index < m_lines.size())
        startLine();
}

void WebEngine::cancel() {
    ++m_generation;
    m_exchange.cancel();
    m_lines.clear();
    m_index = 0;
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

std::optional<LineResult> WebEngine::failedExchange(const HttpResult &result) const {
    if (result.error == HttpResult::Error::Stopped)
        return LineResult::failure(LineResult::Kind::Stopped, result.errorText);
    if (!result.answered() || result.status >= 500)
        return LineResult::failure(LineResult::Kind::TransportError,
                                   WebService::failureMessage(displayName(), result));
    // Redirects are never followed (the key would travel along); say where it pointed.
    if (result.status >= 300 && result.status < 400) {
        const QString target = QString::fromUtf8(result.header("Location"));
        return LineResult::failure(
            LineResult::Kind::TransportError,
            QStringLiteral("%1 answered with a redirect (status %2) to %3. Requests are not "
                           "sent on to another address: check the service address setting.")
                .arg(displayName())
                .arg(result.status)
                .arg(target.isEmpty() ? QStringLiteral("an address it did not give") : target));
    }
    return std::nullopt;
}

LineResult WebEngine::noTranslation(const HttpResult &result, const QString &line) {
    const QString shown = result.status == 200 ? WebService::bodyText(result.body)
                                               : WebService::errorMessageOf(result.body);
    return LineResult::failure(LineResult::Kind::NoTranslation, shown, WebService::shownLine(line),
                               shown);
}

} // namespace Engines
