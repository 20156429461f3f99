/*
 * Translates each line through an OpenAI-style service, one line per request: it picks the chat
 * completions, completions or responses endpoint from the model name, builds a prompt with the
 * glossary terms the line holds, sends it as JSON and reads the text back. When the service
 * refuses because of the endpoint or an unsupported parameter, the engine records the change for
 * that model in m_routes or m_refusedParameters and sends the job again with a higher step. Both
 * maps last one run and are cleared in runEnded. Other outcomes pass through settle,
 * serviceClassOf and runEnding. refreshSettings takes changed settings from m_settingsSource.
 */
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
// Parsed in the C locale after trimming: "0.1" gives 0.1, while "0,1", "nan" and "inf" give
// nullopt.
std::optional<double> temperatureValue(const QString &text) {
    bool ok = false;
    const double value = QLocale::c().toDouble(Batch::trimmed(text), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A body with no "error" object gives an empty object, so every field read from it comes back
// empty.
QJsonObject errorObjectOf(const QByteArray &body) {
    return QJsonDocument::fromJson(body).object().value(u"error").toObject();
}

// The parameters of a request that belong to the run's settings: a refusal naming one is the
// settings', whatever the line holds.
bool isSettingParameter(const QString &parameter) {
    // Names are compared exactly: "reasoning.effort" is how the responses endpoint names the
    // effort, "reasoning_effort" how chat completions names it.
    static const QStringList settings{QStringLiteral("model"),
                                      QStringLiteral("temperature"),
                                      QStringLiteral("max_tokens"),
                                      QStringLiteral("max_completion_tokens"),
                                      QStringLiteral("max_output_tokens"),
                                      QStringLiteral("reasoning_effort"),
                                      QStringLiteral("reasoning.effort"),
                                      QStringLiteral("reasoning"),
                                      QStringLiteral("store")};
    return settings.contains(parameter);
}

// The parameter a refusal says the model does not take ("Unsupported parameter: 'temperature'
// is not supported with this model."), as the body names it; empty when it is no such refusal.
QString unsupportedParameter(const QByteArray &body) {
    const QJsonObject error = errorObjectOf(body);
    const QString code = error.value(u"code").toString();
    const QString message = error.value(u"message").toString();
    // Either the code or the start of the message marks the refusal; the returned name can still
    // be empty when the body gives no "param".
    if (code != u"unsupported_parameter" && code != u"unsupported_value" &&
        !message.startsWith(u"Unsupported parameter") && !message.startsWith(u"Unsupported value"))
        return {};
    return error.value(u"param").toString();
}
} // namespace

OpenAIEngine::OpenAIEngine(QNetworkAccessManager *network, const OpenAISettings &settings,
                           QObject *parent)
    : WebEngine(network, settings.timeoutMs, settings.retry, settings.limits, settings.key,
                {settings.parallel, 1}, parent)
    , m_settings(settings) {
    setMinimumSpacing(settings.delayMs);
}

QString OpenAIEngine::credentialsPrompt() {
    return QStringLiteral("Please enter your credentials for OpenAI.");
}

OpenAIEngine::ModelFamily OpenAIEngine::familyOf(const QString &model) {
    // The prefixes are tested first, so "gpt-5-mini" is Reasoning even though it contains "gpt";
    // "gpt-4o" is Chat and "davinci-002" is Completion.
    for (const auto prefix : {u"o1", u"o3", u"o4", u"gpt-5"}) {
        if (model.startsWith(prefix))
            return ModelFamily::Reasoning;
    }
    if (model.contains(u"gpt") || model.contains(u"o1"))
        return ModelFamily::Chat;
    return ModelFamily::Completion;
}

OpenAIEngine::Endpoint OpenAIEngine::endpointOf(ModelFamily family) {
    // Responses is never chosen from the family; it is used only after a refusal names it and the
    // choice is recorded in m_routes.
    return family == ModelFamily::Completion ? Endpoint::Completions : Endpoint::ChatCompletions;
}

QString OpenAIEngine::pathOf(Endpoint endpoint) {
    switch (endpoint) {
    case Endpoint::ChatCompletions:
        // The chat path falls through to the return after the switch, so every path returns a
        // value.
        break;
    case Endpoint::Completions:
        return QStringLiteral("/v1/completions");
    case Endpoint::Responses:
        return QStringLiteral("/v1/responses");
    }
    return QStringLiteral("/v1/chat/completions");
}

std::optional<OpenAIEngine::Endpoint> OpenAIEngine::endpointNamedIn(const QString &said,
                                                                    Endpoint used) {
    // "v1/completions" is no part of "v1/chat/completions", so each is found on its own.
    for (const Endpoint endpoint :
         {Endpoint::Responses, Endpoint::ChatCompletions, Endpoint::Completions}) {
        // mid(1) drops the leading slash, so "v1/responses" is looked for. Example: a chat request
        // refused with "only supported in v1/responses" gives Responses; the endpoint in use is
        // never returned.
        if (endpoint != used && said.contains(pathOf(endpoint).mid(1), Qt::CaseInsensitive))
            return endpoint;
    }
    // Used only when no path is named: the words about chat models choose between the two older
    // endpoints.
    if (said.contains(u"not a chat model", Qt::CaseInsensitive) && used != Endpoint::Completions)
        return Endpoint::Completions;
    if (said.contains(u"is a chat model", Qt::CaseInsensitive) && used != Endpoint::ChatCompletions)
        return Endpoint::ChatCompletions;
    return std::nullopt;
}

QString OpenAIEngine::displayName() const {
    return QStringLiteral("OpenAI");
}

// Only the model, temperature, token budgets, effort, delay and key are taken up; the endpoint,
// languages, parallel count and time-outs stay as constructed.
void OpenAIEngine::refreshSettings() {
    if (!m_settingsSource)
        return;
    const OpenAISettings now = m_settingsSource();
    m_settings.model = now.model;
    m_settings.temperature = now.temperature;
    m_settings.maxTokens = now.maxTokens;
    m_settings.reasoningTokens = now.reasoningTokens;
    m_settings.reasoningEffort = now.reasoningEffort;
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
    // The checks run in this order, and the first one that fails decides the result: missing key,
    // key refused, key transport, then temperature.
    if (key().isEmpty())
        return Readiness::needsCredentials(credentialsPrompt(), QStringLiteral("Edit7"));
    if (auto refusal = keyRefusal(QStringLiteral("Edit7")))
        return *refusal;
    const QString problem = WebService::keyTransportProblem(requestUrl(), displayName());
    if (!problem.isEmpty())
        return Readiness::refused(problem, QStringLiteral("WARNING"), QStringLiteral("Edit7"));
    // Reasoning models send no temperature (see requestBody), so theirs is not checked.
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
    // Example: a line holding "cat" with the entry cat→Katze gives ` Translate these terms exactly
    // as given: "cat" as "Katze".`; an entry that keeps its source goes to the second sentence
    // instead.
    QStringList translate;
    QStringList keep;
    for (const Glossary::Match &m : glossary.matches(line)) {
        const Glossary::Entry &e = glossary.entry(m.entry);
        // The quoted source is cut from the line itself, so it keeps the line's own spelling of
        // the term.
        const QString source = line.mid(m.start, m.length);
        QString item = u'"' + source + u'"';
        if (!e.keepsSource())
            item += QStringLiteral(" as \"") + e.target + u'"';
        QStringList &list = e.keepsSource() ? keep : translate;
        // A term found several times in the line is listed once.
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

// Example with detection off: "Act as translator. Translate the text below. From English to
// German. Do not write anything else other than the translation." then the glossary sentences, a
// blank line and the line.
QString OpenAIEngine::prompt(const QString &line) const {
    const QString toName = languageNameOf(m_settings.toEntry);
    QString text = QStringLiteral("Act as translator. Translate the text below. ");
    if (m_settings.autoDetect)
        text += QStringLiteral("To ") + toName;
    else
        text += QStringLiteral("From ") + languageNameOf(m_settings.fromEntry) +
                QStringLiteral(" to ") + toName;
    text += QStringLiteral(". Do not write anything else other than the translation.");
    if (m_glossary)
        text += requiredTerms(line, *m_glossary);
    return text + QStringLiteral("\r\r") + line;
}

OpenAIEngine::Endpoint OpenAIEngine::endpoint() const {
    // A route recorded this run for the model takes precedence; without one the family decides.
    return m_routes.value(m_settings.model, endpointOf(familyOf(m_settings.model)));
}

bool OpenAIEngine::refused(const QString &parameter) const {
    return m_refusedParameters.value(m_settings.model).contains(parameter);
}

QUrl OpenAIEngine::requestUrl() const {
    // The configured endpoint is the base, with App::Endpoints::DefaultOpenAI as the fallback
    // given to endpointBase; the path depends on the endpoint chosen now.
    const QString base = WebService::endpointBase(
        m_settings.endpoint, QString::fromLatin1(App::Endpoints::DefaultOpenAI));
    return QUrl(base + pathOf(endpoint()));
}

QByteArray OpenAIEngine::requestBody(const QString &promptText) const {
    const Endpoint to = endpoint();
    const bool reasoning = isReasoning();
    QJsonObject body;
    body.insert(QStringLiteral("model"), m_settings.model);
    // A reasoning model thinks within the same budget as it answers: it gets room for both.
    const qint64 budget = qint64(std::max(1, m_settings.maxTokens)) +
                          (reasoning ? std::max(0, m_settings.reasoningTokens) : 0);
    const QString effort = m_settings.reasoningEffort.trimmed().toLower();
    // An effort of "Default" in any case, or none at all, leaves the service's own effort in
    // place.
    const bool sendsEffort = reasoning && !effort.isEmpty() && effort != u"default";
    // Reasoning models refuse any temperature but their own, so none is sent.
    const bool sendsTemperature = !reasoning && !refused(QStringLiteral("temperature"));
    // 1 is used when the text does not parse.
    const double temperature = temperatureValue(m_settings.temperature).value_or(1);
    switch (to) {
    case Endpoint::ChatCompletions: {
        // Reasoning models, and models that refused max_tokens this run, get the budget as
        // max_completion_tokens.
        const bool completionTokens = reasoning || refused(QStringLiteral("max_tokens"));
        body.insert(completionTokens ? QStringLiteral("max_completion_tokens")
                                     : QStringLiteral("max_tokens"),
                    budget);
        if (sendsEffort && !refused(QStringLiteral("reasoning_effort")))
            body.insert(QStringLiteral("reasoning_effort"), effort);
        if (sendsTemperature)
            body.insert(QStringLiteral("temperature"), temperature);
        const QJsonObject message{{QStringLiteral("role"), QStringLiteral("user")},
                                  {QStringLiteral("content"), promptText}};
        body.insert(QStringLiteral("messages"), QJsonArray{message});
        break;
    }
    case Endpoint::Completions:
        body.insert(QStringLiteral("max_tokens"), budget);
        if (sendsTemperature)
            body.insert(QStringLiteral("temperature"), temperature);
        body.insert(QStringLiteral("prompt"), promptText);
        break;
    case Endpoint::Responses:
        // The service's least is 16.
        body.insert(QStringLiteral("max_output_tokens"), std::max<qint64>(16, budget));
        if (sendsEffort && !refused(QStringLiteral("reasoning.effort")))
            body.insert(QStringLiteral("reasoning"),
                        QJsonObject{{QStringLiteral("effort"), effort}});
        if (sendsTemperature)
            body.insert(QStringLiteral("temperature"), temperature);
        body.insert(QStringLiteral("input"), promptText);
        // Responses are kept on the service by default; chat completions are not, and the
        // lines of a document are nobody's business there.
        body.insert(QStringLiteral("store"), false);
        break;
    }
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

namespace {

// The text of a response's message items, and its refusal if it gave one.
void readResponseOutput(const QJsonArray &output, OpenAIAnswer &answer) {
    // Text from every message item is concatenated in order; refusal parts are gathered separately
    // in answer.refusal.
    for (const QJsonValue &item : output) {
        const QJsonObject object = item.toObject();
        if (object.value(u"type").toString() != u"message")
            continue; // reasoning, tool calls
        for (const QJsonValue &part : object.value(u"content").toArray()) {
            const QJsonObject content = part.toObject();
            const QString type = content.value(u"type").toString();
            if (type == u"output_text") {
                answer.text += content.value(u"text").toString();
            } else if (type == u"refusal") {
                answer.refusal += content.value(u"refusal").toString();
            }
        }
    }
}

} // namespace

std::optional<OpenAIAnswer> OpenAIEngine::answerIn(const QByteArray &body, Endpoint endpoint,
                                                   OpenAIUsage *usage) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    if (endpoint == Endpoint::Responses) {
        const QJsonValue output = root.value(u"output");
        if (!output.isArray())
            return std::nullopt;
        OpenAIAnswer answer;
        readResponseOutput(output.toArray(), answer);
        const QString status = root.value(u"status").toString();
        const QString reason =
            root.value(u"incomplete_details").toObject().value(u"reason").toString();
        // The status is turned into the chat finish reasons: incomplete for max_output_tokens
        // gives "length", completed gives "stop", and any other status or reason is kept as given,
        // so lineFailure treats every endpoint alike.
        if (status == u"incomplete")
            answer.finishReason =
                reason == u"max_output_tokens" ? QStringLiteral("length") : reason;
        else
            answer.finishReason = status == u"completed" ? QStringLiteral("stop") : status;
        if (usage) {
            const QJsonObject u = root.value(u"usage").toObject();
            // toInteger gives 0 for a missing count.
            usage->promptTokens = u.value(u"input_tokens").toInteger();
            usage->completionTokens = u.value(u"output_tokens").toInteger();
            usage->totalTokens = u.value(u"total_tokens").toInteger();
        }
        return answer;
    }
    const QJsonArray choices = root.value(u"choices").toArray();
    // No first choice that is an object means the body cannot be read, and the line fails with
    // "could not be read".
    if (choices.isEmpty() || !choices.at(0).isObject())
        return std::nullopt;
    const QJsonObject first = choices.at(0).toObject();
    const QJsonObject message = first.value(u"message").toObject();
    const QJsonValue text =
        endpoint == Endpoint::Completions ? first.value(u"text") : message.value(u"content");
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

// A refusal is checked first, then a cut at the token limit, then the content filter; an empty
// result means the answer can be used.
QString OpenAIEngine::lineFailure(const OpenAIAnswer &answer) const {
    if (!Batch::isBlank(answer.refusal))
        return QStringLiteral("%1 declined to translate this line: %2")
            .arg(displayName(), WebService::joinedLines(answer.refusal));
    // For a reasoning model the message names both budgets, since thinking and answer share the
    // limit.
    if (answer.finishReason == u"length" && isReasoning())
        return QStringLiteral("The answer was cut off at the token limit (Max Tokens %1 and "
                              "%2 more to reason with); raise Max Tokens or "
                              "OpenAIReasoningTokens, or lower OpenAIReasoningEffort.")
            .arg(m_settings.maxTokens)
            .arg(m_settings.reasoningTokens);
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
    // answerIn overwrites m_usage with each answer it reads, so it holds the latest answer's
    // usage; a new run starts from zero.
    m_usage = {};
    return {};
}

void OpenAIEngine::runEnded() {
    // Routes and refused parameters apply to the current run only; the next run starts from the
    // model's family again.
    m_routes.clear();
    m_refusedParameters.clear();
}

void OpenAIEngine::send(HttpExchange &exchange, const Job &job) {
    // A reasoning model says nothing until it has thought, which takes minutes for the
    // largest: the wait for its answer is that long, not the time-out of a chat model.
    AnswerLimits limits = answerLimits();
    // For reasoning models the time-out is at least ReasoningTimeoutMs; the total limit is raised
    // the same way only when one is set (above 0).
    int timeout = timeoutMs();
    if (isReasoning()) {
        timeout = std::max(timeout, ReasoningTimeoutMs);
        if (limits.totalMs > 0)
            limits.totalMs = std::max(limits.totalMs, ReasoningTimeoutMs);
    }
    exchange.setTimeout(timeout);
    exchange.setAnswerLimits(limits);
    QNetworkRequest request = WebService::jsonRequest(requestUrl());
    request.setRawHeader("Authorization", "Bearer " + key().toUtf8());
    // Only the job's first text is sent, wrapped in the prompt.
    exchange.post(request, requestBody(prompt(job.texts.constFirst())));
}

std::optional<AnswerClass> OpenAIEngine::serviceClassOf(const HttpResult &result) const {
    // Anything without an answer or below status 400 is left to the base classification.
    if (!result.answered() || result.status < 400)
        return std::nullopt;
    const QJsonObject error = errorObjectOf(result.body);
    const QString code = error.value(u"code").toString();
    // A quota that is used up does not come back by waiting.
    if (code == u"insufficient_quota" || error.value(u"type").toString() == u"insufficient_quota")
        return AnswerClass::RequestRefused;
    // Every other server error is left to the base classification.
    if (result.status >= 500)
        return std::nullopt;
    // What the line itself holds: too long for the model, or refused for its content.
    if (code == u"context_length_exceeded" || code == u"string_above_max_length" ||
        code == u"invalid_prompt" || code == u"content_policy_violation")
        return AnswerClass::LineRefused;
    // An unknown model, or a refusal naming one of the run's setting parameters, refuses the
    // request instead of this line alone.
    if (code == u"model_not_found" || isSettingParameter(error.value(u"param").toString()))
        return AnswerClass::RequestRefused;
    return std::nullopt;
}

LineResult OpenAIEngine::runEnding(AnswerClass kind, const HttpResult &result,
                                   const QString &line) const {
    if (kind == AnswerClass::Stopped)
        return stoppedLine(result.errorText);
    // No answer came: the transport error and the tries made are shown.
    if (!result.answered()) {
        return LineResult::failure(LineResult::Kind::ExchangeError,
                                   result.errorText + WebService::triesNote(result));
    }
    // Whatever the service says instead of a translation ends the run; it is never stored.
    const QString message = WebService::errorMessageOf(result.body);
    // The warning shows the prompt built around the line cut to a readable length.
    return LineResult::failure(LineResult::Kind::NoTranslation, message,
                               prompt(WebService::shownLine(line)), message);
}

bool OpenAIEngine::adaptedToRefusal(const Job &job, const HttpResult &result) {
    // Only 400 and 404 refusals are examined for an endpoint or a parameter to change.
    if (!result.answered() || (result.status != 400 && result.status != 404))
        return false;
    // Each refusal changes the form once; a service that keeps refusing is answered below.
    if (job.step >= 4)
        return false;
    const QString said = WebService::errorMessageOf(result.body);
    // A named endpoint is tried before an unsupported parameter, and one change is made per
    // refusal.
    if (const std::optional<Endpoint> other = endpointNamedIn(said, endpoint())) {
        // Kept for the run: the next lines go there at once.
        m_routes.insert(m_settings.model, *other);
    } else if (const QString parameter = unsupportedParameter(result.body);
               (parameter == u"reasoning_effort" || parameter == u"reasoning.effort" ||
                parameter == u"temperature" || parameter == u"max_tokens") &&
               !refused(parameter)) {
        m_refusedParameters[m_settings.model].insert(parameter);
    } else {
        return false;
    }
    // The same lines go again with step + 1; requestBody and requestUrl read the updated maps when
    // the job is sent.
    requeue({Job{job.indexes, job.texts, job.step + 1}});
    return true;
}

void OpenAIEngine::onAnswer(const Job &job, const HttpResult &result) {
    // Adaptation comes before settle, so a refusal that can be met by changing the request is not
    // ended as a failure.
    if (adaptedToRefusal(job, result))
        return;
    if (settle(job, result))
        return;
    const int index = job.indexes.constFirst();
    // What a warning shows: the prompt around the line cut to a readable length.
    const QString shownPrompt = prompt(WebService::shownLine(job.texts.constFirst()));
    LineResult outcome;
    // A body that cannot be read fails the exchange and shows the service's text; the usage read
    // along the way is kept in m_usage.
    if (const auto answer = answerIn(result.body, endpoint(), &m_usage); !answer) {
        outcome = LineResult::failure(
            LineResult::Kind::ExchangeError,
            QStringLiteral("The answer of %1 could not be read:\r\r%2")
                .arg(displayName(), Batch::trimmed(WebService::bodyText(result.body))));
    } else if (const QString failure = lineFailure(*answer); !failure.isEmpty()) {
        // Part of an answer, or none, is no translation; the next line may do better.
        outcome = LineResult::failure(LineResult::Kind::LineFailed, failure);
    } else if (const QString joined = joinedLines(answer->text); joined.isEmpty()) {
        // An answer that is empty once its lines are joined is no translation; the warning shows
        // the prompt.
        outcome =
            LineResult::failure(LineResult::Kind::NoTranslation,
                                QStringLiteral("The answer was empty."), shownPrompt, QString());
    } else {
        outcome = LineResult::translated(joined);
    }
    finishLine(index, outcome);
}

} // namespace Engines
