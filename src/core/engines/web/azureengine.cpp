/*
 * Translates lines through the Azure Translator REST service. readiness() requires a key and a
 * region. beginRun() fixes the request address once per run, and send() reuses it for every
 * request. send() posts a JSON array with one element per line, carrying the key and region
 * headers. onAnswer() reads each element's first translation back by position. When a glossary has
 * been set, every line goes out wrapped in dynamic-dictionary markup, and costOf() measures that
 * marked-up text against the per-request character limit.
 */
#include "engines/web/azureengine.h"

#include "app/endpoints.h"
#include "engines/web/webservice.h"
#include "glossary/termmatcher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace Engines {

// Lines per request are clamped here before they reach WebEngine, so a setting of 5000 becomes
// MaxElements (1000); the region is cleaned the same way as the key.
AzureEngine::AzureEngine(QNetworkAccessManager *network, const AzureSettings &settings,
                         QObject *parent)
    : WebEngine(network, settings.timeoutMs, settings.retry, settings.limits, settings.key,
                {settings.throughput.parallel,
                 std::min(settings.throughput.linesPerRequest, MaxElements)},
                parent)
    , m_settings(settings)
    , m_region(WebService::cleanKey(settings.region)) {}

QString AzureEngine::defaultEndpoint() {
    return QString::fromLatin1(App::Endpoints::DefaultAzure);
}

QString AzureEngine::credentialsPrompt() {
    return QStringLiteral("Please enter your credentials for Microsoft Azure.\r\r"
                          "(2,000,000 characters per month is free)");
}

QString AzureEngine::displayName() const {
    return QStringLiteral("Microsoft Azure Translator");
}

EngineTraits AzureEngine::traits() const {
    EngineTraits t = baseTraits();
    t.responseTitle = QStringLiteral("Azure Response:");
    return t;
}

// Checks run in order: a missing key or region asks for credentials, then the base key refusal,
// then the region's characters, then the transport problem of the built address.
Readiness AzureEngine::readiness() const {
    if (key().isEmpty() || m_region.isEmpty())
        return Readiness::needsCredentials(credentialsPrompt(), QStringLiteral("Edit5"));
    if (auto refusal = keyRefusal(QStringLiteral("Edit5")))
        return *refusal;
    // The region goes into a raw header in send(), so a line break or tab in it is refused before
    // any request is made.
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

// Compact JSON, one object per line: {"a","b"} gives [{"Text":"a"},{"Text":"b"}], and an empty
// list gives [].
QByteArray AzureEngine::requestBody(const QStringList &lines) {
    QJsonArray items;
    for (const QString &line : lines)
        items.append(QJsonObject{{QStringLiteral("Text"), line}});
    return QJsonDocument(items).toJson(QJsonDocument::Compact);
}

// The answer is read by position and the result always has `count` entries; a body that is not an
// array, or is shorter than count, or an element without a string text gives nullopt there: count
// 3 against two elements gives {t0, t1, nullopt}.
QList<std::optional<QString>> AzureEngine::translationsIn(const QByteArray &body, qsizetype count) {
    const QJsonArray items = QJsonDocument::fromJson(body).array();
    QList<std::optional<QString>> texts;
    texts.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QJsonValue text =
            items.at(i).toObject().value(u"translations").toArray().at(0).toObject().value(u"text");
        texts.append(text.isString() ? std::optional<QString>(text.toString()) : std::nullopt);
    }
    return texts;
}

// A non-empty return refuses the run; the address built here is the one every send() of the run
// posts to.
QString AzureEngine::beginRun() {
    m_url = requestUrl();
    if (m_url.host().isEmpty())
        return QStringLiteral("The address of %1 has no host name: %2")
            .arg(displayName(), m_settings.endpoint);
    return {};
}

// Only the part before the first hyphen is compared, case-insensitively: "fr" to "EN-us" is
// Native, while an empty fromCode gives Placeholders even when the target is English.
GlossaryHandling AzureEngine::glossaryHandling() const {
    const auto english = [](const QString &code) {
        return code.section(u'-', 0, 0).compare(QLatin1String("en"), Qt::CaseInsensitive) == 0;
    };
    const bool dictionary = !m_settings.fromCode.isEmpty() &&
                            (english(m_settings.fromCode) || english(m_settings.toCode));
    return dictionary ? GlossaryHandling::Native : GlossaryHandling::Placeholders;
}

// Matches are taken in the order the matcher returns them, copying the text between them; the
// slicing needs them rising and not overlapping. A double quote in a target becomes &quot; so it
// cannot close the attribute. Example: "use the cache" with "cache" at 8, length 5, target
// "Puffer" gives "use the <mstrans:dictionary translation=\"Puffer\">cache</mstrans:dictionary>".
QString AzureEngine::dictionaryMarkup(const QString &line, const Glossary::TermMatcher &glossary) {
    QString text;
    qsizetype at = 0;
    for (const Glossary::Match &m : glossary.matches(line)) {
        QString target = glossary.entry(m.entry).target;
        target.replace(u'"', QStringLiteral("&quot;"));
        text += QStringView(line).sliced(at, m.start - at);
        text +=
            QStringLiteral("<mstrans:dictionary translation=\"") + target + QStringLiteral("\">");
        text += QStringView(line).sliced(m.start, m.length);
        text += QStringLiteral("</mstrans:dictionary>");
        at = m.start + m.length;
    }
    text += QStringView(line).sliced(at);
    return text;
}

// The same text is what costOf() counts, so the markup counts against MaxLineCharacters.
QString AzureEngine::sentText(const QString &line) const {
    return m_glossary ? dictionaryMarkup(line, *m_glossary) : line;
}

QString AzureEngine::tooLongMessage(const QString &line) const {
    return WebService::tooLongMessage(
        displayName(), line,
        QStringLiteral("at most %1 characters in a line").arg(MaxLineCharacters));
}

void AzureEngine::send(HttpExchange &exchange, const Job &job) {
    // The job fails with the readiness refusal's text instead of being sent.
    if (WebService::holdsControlCharacter(m_region)) {
        finishJob(job, LineResult::failure(LineResult::Kind::TransportError,
                                           readiness().text)); // never into a header
        return;
    }
    QNetworkRequest request = WebService::jsonRequest(m_url);
    request.setRawHeader("Ocp-Apim-Subscription-Key", key().toUtf8());
    request.setRawHeader("Ocp-Apim-Subscription-Region", m_region.toUtf8());
    // Without a glossary the job's texts go unchanged; with one each line is replaced by its
    // marked-up form.
    if (!m_glossary) {
        exchange.post(request, requestBody(job.texts));
        return;
    }
    QStringList texts;
    texts.reserve(job.texts.size());
    for (const QString &line : job.texts)
        texts.append(sentText(line));
    exchange.post(request, requestBody(texts));
}

// When settle() has dealt with the result nothing more happens; otherwise each line gets its
// element's text, and a line with none gets noTranslation()'s failure.
void AzureEngine::onAnswer(const Job &job, const HttpResult &result) {
    if (settle(job, result))
        return;
    finishWithTexts(job, translationsIn(result.body, job.size()),
                    [&](const QString &line) { return noTranslation(result, line); });
}

} // namespace Engines
