#pragma once

#include "engines/web/webengine.h"

#include <QHash>
#include <QSet>
#include <QUrl>

#include <functional>
#include <optional>

namespace Engines {

/// What an OpenAI run needs, filled by the window or the command line from their settings.
struct OpenAISettings {
    QString key;         ///< as typed
    QString endpoint;    ///< blank: the public API
    QString model;       ///< as typed
    QString temperature; ///< as typed; must read as a number (unless the model ignores it)
    int maxTokens = 1000;
    /// Tokens a reasoning model may think with on top of maxTokens for its answer.
    int reasoningTokens = 24000;
    /// "low", "medium", ... for reasoning models; blank or "default": the model's own.
    QString reasoningEffort = QStringLiteral("low");
    int delayMs = 100; ///< pause before every row but the list's first
    QString fromEntry; ///< "English [en]"; ignored when autoDetect
    QString toEntry;
    bool autoDetect = false; ///< the From box shows its first entry, "Auto Detect"
    int timeoutMs = 30000;
    RetryPolicy retry;
    AnswerLimits limits;
    /// Requests in flight; a prompt always carries one line (answers would not align).
    int parallel = 1;
};

/// Token counts of the last answer (read, not shown).
struct OpenAIUsage {
    qint64 promptTokens = 0;
    qint64 completionTokens = 0;
    qint64 totalTokens = 0;
};

/// What a status-200 answer holds.
struct OpenAIAnswer {
    QString text;         ///< the answer text; empty when there is none
    QString finishReason; ///< "stop", "length", "content_filter", ... (empty when missing)
    QString refusal;      ///< a chat model's refusal, when it gave one instead of an answer
};

/// OpenAI chat completions, completions or responses: one POST per line with an instruction
/// prompt around it. The model's name chooses the endpoint; a model the service says belongs
/// to another endpoint is sent there, and that holds for the rest of the run. With several in
/// flight, the delay is the least time between the starts of two requests.
class OpenAIEngine : public WebEngine {
    Q_OBJECT
public:
    enum class ModelFamily {
        Reasoning,  ///< "o1", "o3", "o4", "gpt-5" at the start: chat, a token budget with room
                    ///< to think, a reasoning effort, no temperature (the service refuses any
                    ///< other than its own)
        Chat,       ///< other names containing "gpt" or "o1": chat completions
        Completion, ///< anything else: the completions endpoint
    };
    /// Where a request goes.
    enum class Endpoint {
        ChatCompletions, ///< /v1/chat/completions
        Completions,     ///< /v1/completions
        Responses,       ///< /v1/responses
    };

    OpenAIEngine(QNetworkAccessManager *network, const OpenAISettings &settings,
                 QObject *parent = nullptr);

    /// How long a reasoning model's answer may take, idle and in all.
    static constexpr int ReasoningTimeoutMs = 10 * 60 * 1000;

    static QString credentialsPrompt();
    static ModelFamily familyOf(const QString &model);
    /// The endpoint a model's name points to before the service has said otherwise.
    static Endpoint endpointOf(ModelFamily family);
    /// "/v1/chat/completions", ...
    static QString pathOf(Endpoint endpoint);
    /// The endpoint a refusal names as the model's own ("This model is only supported in
    /// v1/responses ...", "This is not a chat model ... Did you mean to use v1/completions?"),
    /// other than `used`; nullopt when it names none.
    static std::optional<Endpoint> endpointNamedIn(const QString &said, Endpoint used);

    /// The fields read again before every line: key, model, temperature, token limits,
    /// reasoning effort and delay (the other members of what it gives are ignored). A change
    /// during a run takes effect at the next row.
    void setSettingsSource(std::function<OpenAISettings()> source) {
        m_settingsSource = std::move(source);
    }

    QString displayName() const override;
    EngineTraits traits() const override;
    Readiness readiness() const override;
    QString beginRun() override;
    GlossaryHandling glossaryHandling() const override { return GlossaryHandling::Native; }
    void setGlossary(std::shared_ptr<const Glossary::TermMatcher> glossary) override {
        m_glossary = std::move(glossary);
    }

    /// The instruction prompt around a source line. With a glossary, a line that holds terms
    /// gets them listed as required after the instructions; any other prompt is unchanged.
    QString prompt(const QString &line) const;
    /// The endpoint the present model goes to: its family's, or the one the service named.
    Endpoint endpoint() const;
    QUrl requestUrl() const;
    QByteArray requestBody(const QString &prompt) const;
    /// What a status-200 body of `endpoint` holds, or nullopt when the body cannot be read.
    static std::optional<OpenAIAnswer> answerIn(const QByteArray &body, Endpoint endpoint,
                                                OpenAIUsage *usage = nullptr);
    /// Trimmed lines joined by one blank ("a\n\nb" gives "a  b").
    static QString joinedLines(const QString &answer);
    OpenAIUsage lastUsage() const { return m_usage; }

protected:
    std::optional<AnswerClass> serviceClassOf(const HttpResult &result) const override;
    LineResult runEnding(AnswerClass kind, const HttpResult &result,
                         const QString &line) const override;

private:
    void refreshSettings() override;
    void runEnded() override;
    void send(HttpExchange &exchange, const Job &job) override;
    void onAnswer(const Job &job, const HttpResult &result) override;
    /// Sends the job again when the service refused the request's form for this model (its
    /// endpoint, a parameter it does not take) and that form can change; true when it did.
    bool adaptedToRefusal(const Job &job, const HttpResult &result);
    /// Why an answer is no translation of its line (cut off, refused); empty when it is one.
    QString lineFailure(const OpenAIAnswer &answer) const;
    bool isReasoning() const { return familyOf(m_settings.model) == ModelFamily::Reasoning; }
    /// Whether the service refused `parameter` for the present model in this run.
    bool refused(const QString &parameter) const;

    OpenAISettings m_settings;
    std::function<OpenAISettings()> m_settingsSource;
    OpenAIUsage m_usage;
    std::shared_ptr<const Glossary::TermMatcher> m_glossary;
    // What the service told in this run, by model: the endpoint it belongs to and the
    // parameters it does not take.
    QHash<QString, Endpoint> m_routes;
    QHash<QString, QSet<QString>> m_refusedParameters;
};

} // namespace Engines
