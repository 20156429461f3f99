#include "engines/web/openaiengine.h"

#include "glossary/termmatcher.h"

#include "app/endpoints.h"
#include "batch/textlines.h"
#include "engines/languageentry.h"
#include "engines/web/webservice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace Engines {

namespace {
std::optional<double> temperatureValue(const QString &text) {
    bool ok = false;
    const double value = QLocale::c().toDouble(Batch::trimmed(text), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A quota that is used up does not come back by waiting.
bool isWorthRetrying(int status, const QByteArray &body) {
    if (status == 503)
        return true;
    if (status != 429)
        return false;
    const QJsonObject error = QJsonDocument::fromJson(body).object().value(u"error").toObject();
    return error.value(u"code").toString() != u"insufficient_quota" &&
           error.value(u"type").toString() != u"insufficient_quota";
}
} // namespace

OpenAIEngine::OpenAIEngine(QNetworkAccessManager *network, const OpenAISettings &settings,
                           QObject *parent)
    : WebEngine(network, settings.timeoutMs, settings.retry, settings.limits, settings.key,
                {settings.parallel, 1}, parent)
    , m_settings(settings) {
    setRetryFilter(isWorthRetrying);
    setMinimumSpacing(settings.delayMs);
}

QString OpenAIEngine::credentialsPrompt() {
    return QStringLiteral("Please enter your credentials for OpenAI.");
}

OpenAIEngine::ModelFamily OpenAIEngine::familyOf(const QString &model) {
    for (const auto prefix : {u"o1", u"o3", u"o4", u"gpt-5"}) {
        if (model.startsWith(prefix))
            return ModelFamily::Reasoning;
    }
    if (model.contains(u"gpt") || model.contains(u"o1"))
        return ModelFamily::Chat;
    return ModelFamily::Completion;
}

QString OpenAIEngine::displayName() const {
    return QStringLiteral("OpenAI");
}

void OpenAIEngine::refreshSettings() {
    if (!m_settingsSource)
        return;
    const OpenAISettings now = m_settingsSource();
    m_settings.model = now.model;
    m_settings.temperature = now.temperature;
    m_settings.maxTokens = now.maxTokens;
    m_settings.delayMs = now.delayMs;
    setMinimumSpacing(now.delayMs);
    setKey(now.key);
}

EngineTraits OpenAIEngine::traits() const {
    EngineTraits t = baseTraits();
    t.responseTitle = QStringLiteral("OpenAI Response:");
    // The driver asks before every row, so a delay changed during the run counts at once.
    // With several in flight the engine spaces the requests itself.
    if (isPerRow())
        t.delayBeforeRowMs =
            std::max(0, m_settingsSource ? m_settingsSource().delayMs : m_settings.delayMs);
    return t;
}

Readiness OpenAIEngine::readiness() const {
    if (key().isEmpty())
        return Readiness::needsCredentials(credentialsPrompt(), QStringLiteral("Edit7"));
    if (auto refusal = keyRefusal(QStringLiteral("Edit7")))
        return *refusal;
    const QString problem = WebService::keyTransportProblem(requestUrl(), displayName());
    if (!problem.isEmpty())
        return Readiness::refused(problem, QStringLiteral("WARNING"), QStringLiteral("Edit7"));
    if (familyOf(m_settings.model) != ModelFamily::Reasoning &&
        !temperatureValue(m_settings.temperature))
        return Readiness::refused(
            QStringLiteral("The temperature \"%1\" is not a number. Enter a value between 0 and 1 "
                           "with a point as the decimal separator, such as 0.1.")
                .arg(m_settings.temperature),
            QStringLiteral("WARNING"), QStringLiteral("Edit6"));
    return Readiness::ready();
}

namespace {

// The glossary entries a line holds, as one more instruction; empty when it holds none.
QString requiredTerms(const QString &line, const Glossary::TermMatcher &glossary) {
    QStringList translate;
    QStringList keep;
    for (const Glossary::Match &m : glossary.matches(line)) {
        const Glossary::Entry &e = glossary.entry(m.entry);
        const QString source = line.mid(m.start, m.length);
        QString item = u'"' + source + u'"';
        if (!e.keepsSource())
            item += QStringLiteral(" as \"") + e.target + u'"';
        QStringList &list = e.keepsSource() ? keep : translate;
        if (!list.contains(item))
            list.append(item);
    }
    QString text;
    if (!translate.isEmpty())
        text += QStringLiteral(" Translate these terms exactly as given: ") +
                translate.join(QStringLiteral(", ")) + u'.';
    if (!keep.isEmpty())
        text += QStringLiteral(" Keep these terms unchanged: ") + keep.join(QStringLiteral(", ")) +
                u'.';
    return text;
}

} // namespace

QString OpenAIEngine::prompt(const QString &line, bool tagged) const {
    const QString toName = languageNameOf(m_settings.toEntry);
    QString text = QStringLiteral("Act as translator. Translate the text below. ");
    if (m_settings.autoDetect)
        text += QStringLiteral("To ") + toName;
    else
        text += QStringLiteral("From ") + languageNameOf(m_settings.fromEntry) +
                QStringLiteral(" to ") + toName;
    text += QStringLiteral(". Do not write anything else other than the translation.");
    if (tagged)
        text += QStringLiteral(" The text holds tags such as <g id=\"1\">...</g> and "
                               "<x id=\"2\"/>. Keep every tag exactly as written and each once: "
                               "a <g> pair around the translation of the words it encloses, "
                               "an <x/> tag where its place is in the translated sentence.");
    if (m_glossary)
        text += requiredTerms(line, *m_glossary);
    return text + QStringLiteral("\r\r") + line;
}

QUrl OpenAIEngine::requestUrl() const {
    const QString base = WebService::endpointBase(
        m_settings.endpoint, QString::fromLatin1(App::Endpoints::DefaultOpenAI));
    return QUrl(base + (familyOf(m_settings.model) == ModelFamily::Completion
                            ? QStringLiteral("/v1/completions")
                            : QStringLiteral("/v1/chat/completions")));
}

QByteArray OpenAIEngine::requestBody(const QString &promptText) const {
    const ModelFamily family = familyOf(m_settings.model);
    QJsonObject body;
    body.insert(QStringLiteral("model"), m_settings.model);
    body.insert(family == ModelFamily::Reasoning ? QStringLiteral("max_completion_tokens")
                                                 : QStringLiteral("max_tokens"),
                m_settings.maxTokens);
    // Reasoning models refuse any temperature but their own, so none is sent.
    if (family != ModelFamily::Reasoning)
        body.insert(QStringLiteral("temperature"),
                    temperatureValue(m_settings.temperature).value_or(1));
    if (family == ModelFamily::Completion) {
        body.insert(QStringLiteral("prompt"), promptText);
    } else {
        const QJsonObject message{{QStringLiteral("role"), QStringLiteral("user")},
                                  {QStringLiteral("content"), promptText}};
        body.insert(QStringLiteral("messages"), QJsonArray{message});
    }
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

std::optional<OpenAIAnswer> OpenAIEngine::answerIn(const QByteArray &body, ModelFamily family,
                                                   OpenAIUsage *usage) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    const QJsonArray choices = root.value(u"choices").toArray();
    if (choices.isEmpty() || !choices.at(0).isObject())
        return std::nullopt;
    const QJsonObject first = choices.at(0).toObject();
    const QJsonObject message = first.value(u"message").toObject();
    const QJsonValue text =
        family == ModelFamily::Completion ? first.value(u"text") : message.value(u"content");
    if (usage) {
        const QJsonObject u = root.value(u"usage").toObject();
        usage->promptTokens = u.value(u"prompt_tokens").toInteger();
        usage->completionTokens = u.value(u"completion_tokens").toInteger();
        usage->totalTokens = u.value(u"total_tokens").toInteger();
    }
    // A null content (a refusal, a tool call) is no answer text: it gives the empty answer.
    if (!text.isNull() && !text.isString())
        return std::nullopt;
    OpenAIAnswer answer;
    answer.text = text.toString();
    answer.finishReason = first.value(u"finish_reason").toString();
    answer.refusal = message.value(u"refusal").toString();
    return answer;
}

QString OpenAIEngine::joinedLines(const QString &answer) {
    return WebService::joinedLines(answer);
}

QString OpenAIEngine::lineFailure(const OpenAIAnswer &answer) const {
    if (!Batch::isBlank(answer.refusal))
        return QStringLiteral("%1 declined to translate this line: %2")
            .arg(displayName(), WebService::joinedLines(answer.refusal));
    if (answer.finishReason == u"length")
        return QStringLiteral("The answer was cut off at the token limit (Max Tokens %1); "
                              "raise Max Tokens.")
            .arg(m_settings.maxTokens);
    if (answer.finishReason == u"content_filter")
        return QStringLiteral("The answer was cut off by the content filter of %1.")
            .arg(displayName());
    return {};
}

QString OpenAIEngine::beginRun() {
    m_usage = {};
    return {};
}

void OpenAIEngine::send(HttpExchange &exchange, const Job &job) {
    QNetworkRequest request = WebService::jsonRequest(requestUrl());
    request.setRawHeader("Authorization", "Bearer " + key().toUtf8());
    exchange.post(request, requestBody(prompt(job.texts.constFirst(), job.tagged)));
}

void OpenAIEngine::onAnswer(const Job &job, const HttpResult &result) {
    const int index = job.indexes.constFirst();
    // What a warning shows: the prompt around the line cut to a readable length.
    const QString shownPrompt = prompt(WebService::shownLine(job.texts.constFirst()), job.tagged);
    LineResult outcome;
    const ModelFamily family = familyOf(m_settings.model);
    if (result.error == HttpResult::Error::Stopped) {
        outcome = stoppedLine(result.errorText);
    } else if (!result.answered()) {
        outcome = LineResult::failure(LineResult::Kind::ExchangeError, result.errorText);
    } else if (result.status != 200) {
        // Whatever the service says instead of a translation ends the run; it is never stored.
        const QString message = WebService::errorMessageOf(result.body);
        outcome =
            LineResult::failure(LineResult::Kind::NoTranslation, message, shownPrompt, message);
    } else if (const auto answer = answerIn(result.body, family, &m_usage); !answer) {
        outcome = LineResult::failure(
            LineResult::Kind::ExchangeError,
            QStringLiteral("The answer of %1 could not be read:\r\r%2")
                .arg(displayName(), Batch::trimmed(WebService::bodyText(result.body))));
    } else if (const QString failure = lineFailure(*answer); !failure.isEmpty()) {
        // Part of an answer, or none, is no translation; the next line may do better.
        outcome = LineResult::failure(LineResult::Kind::LineFailed, failure);
    } else if (const QString joined = joinedLines(answer->text); joined.isEmpty()) {
        outcome =
            LineResult::failure(LineResult::Kind::NoTranslation,
                                QStringLiteral("The answer was empty."), shownPrompt, QString());
    } else {
        outcome = LineResult::translated(joined);
    }
    finishLine(index, outcome);
}

} // namespace Engines
