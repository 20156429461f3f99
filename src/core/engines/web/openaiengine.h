#pragma once

#include <functional>

#include "engines/web/webengine.h"

#include <QUrl>

#include <optional>

namespace Engines {

/// What an OpenAI run needs, filled by the window or the command line from their settings.
struct OpenAISettings {
    QString key;         ///< as typed
    QString endpoint;    ///< blank: the public API
    QString model;       ///< as typed
    QString temperature; ///< as typed; must read as a number (unless the model ignores it)
    int maxTokens = 1000;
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

/// OpenAI chat completions or completions, by the model's name: one POST per line with an
/// instruction prompt around it. With several in flight, the delay is the least time between
/// the starts of two requests.
class OpenAIEngine : public WebEngine {
    Q_OBJECT
public:
    enum class ModelFamily {
        Reasoning,  ///< "o1", "o3", "o4", "gpt-5" at the start: chat, max_completion_tokens,
                    ///< no temperature (the service refuses any other than its own)
        Chat,       ///< other names containing "gpt" or "o1": chat completions
        Completion, ///< anything else: the completions endpoint
    };

    OpenAIEngine(QNetworkAccessManager *network, const OpenAISettings &settings,
                 QObject *parent = nullptr);

    static QString credentialsPrompt();
    static ModelFamily familyOf(const QString &model);

    /// The fields read again before every line: key, model, temperature, token limit and
    /// delay (the other members of what it gives are ignored). A change during a run takes
    /// effect at the next row.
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
    /// gets them listed as required after the instructions; a line with tags (@p tagged) is
    /// asked to keep them; any other prompt is unchanged.
    QString prompt(const QString &line, bool tagged = false) const;
    /// Lines with codes go with a prompt that asks to keep their tags.
    InlineForm inlineForm() const override { return InlineForm::Tags; }
    QUrl requestUrl() const;
    QByteArray requestBody(const QString &prompt) const;
    /// What a status-200 body holds, or nullopt when the body cannot be read.
    static std::optional<OpenAIAnswer> answerIn(const QByteArray &body, ModelFamily family,
                                                OpenAIUsage *usage = nullptr);
    /// Trimmed lines joined by one blank ("a\n\nb" gives "a  b").
    static QString joinedLines(const QString &answer);
    OpenAIUsage lastUsage() const { return m_usage; }

private:
    void refreshSettings() override;
    void send(HttpExchange &exchange, const Job &job) override;
    void onAnswer(const Job &job, const HttpResult &result) override;
    /// Why an answer is no translation of its line (cut off, refused); empty when it is one.
    QString lineFailure(const OpenAIAnswer &answer) const;

    OpenAISettings m_settings;
    std::function<OpenAISettings()> m_settingsSource;
    OpenAIUsage m_usage;
    std::shared_ptr<const Glossary::TermMatcher> m_glossary;
};

} // namespace Engines
