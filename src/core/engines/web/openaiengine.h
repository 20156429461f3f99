#pragma once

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
};

/// Token counts of the last answer (read, not shown).
struct OpenAIUsage {
    qint64 promptTokens = 0;
    qint64 completionTokens = 0;
    qint64 totalTokens = 0;
};

/// OpenAI chat completions or completions, by the model's name: one POST per line with an
/// instruction prompt around it.
class OpenAIEngine : public WebEngine {
    Q_OBJECT
public:
    enum class ModelFamily {
        Reasoning,  ///< "o1..." models: max_completion_tokens, temperature 1, chat
        Chat,       ///< names containing "gpt" or "o1": chat completions
        Completion, ///< anything else: the completions endpoint
    };

    OpenAIEngine(QNetworkAccessManager *network, const OpenAISettings &settings,
                 QObject *parent = nullptr);

    static QString credentialsPrompt();
    static ModelFamily familyOf(const QString &model);

    QString displayName() const override;
    EngineTraits traits() const override;
    Readiness readiness() const override;
    QString beginRun() override;

    /// The instruction prompt around a source line.
    QString prompt(const QString &line) const;
    QUrl requestUrl() const;
    QByteArray requestBody(const QString &prompt) const;
    /// The answer text of a status-200 body, or nullopt when the body cannot be read.
    static std::optional<QString> answerIn(const QByteArray &body, ModelFamily family,
                                           OpenAIUsage *usage = nullptr);
    /// Trimmed lines joined by one blank ("a\n\nb" gives "a  b").
    static QString joinedLines(const QString &answer);
    OpenAIUsage lastUsage() const { return m_usage; }

private:
    void sendLine() override;
    void onAnswer(const HttpResult &result) override;

    OpenAISettings m_settings;
    QString m_prompt;
    OpenAIUsage m_usage;
};

} // namespace Engines
