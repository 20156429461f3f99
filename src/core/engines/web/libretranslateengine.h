#pragma once

#include "engines/web/webengine.h"

#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace Engines {

/// What a LibreTranslate run needs, filled by the window or the command line from their
/// settings.
struct LibreTranslateSettings {
    QString serverUrl; ///< as typed; "http://127.0.0.1:5000"
    QString key;       ///< optional; sent as api_key when not blank
    QString fromCode;
    QString toCode;
    int timeoutMs = 60000; ///< a server on a small machine takes its time
    /// Where the server's limit is kept beside its languages, for a run whose question about
    /// it goes unanswered (empty: nowhere).
    QString cacheFile;
    RetryPolicy retry;
    AnswerLimits limits;
    /// Lines per request are capped at MaxTexts whatever this says.
    Throughput throughput;
};

/// A LibreTranslate server's POST /translate: consecutive lines go as the `q` array of one
/// JSON request and come back as the `translatedText` array, in the same order.
///
/// Before its first request a run asks the server for its limits (GET /frontend/settings):
/// a line longer than its charLimit fails alone without a request. A limit the server names
/// in a refusal ("request (6000) exceeds text limit (5000)") is learnt the same way, and the
/// rest of the refused batch goes again.
class LibreTranslateEngine : public WebEngine {
    Q_OBJECT
public:
    LibreTranslateEngine(QNetworkAccessManager *network, const LibreTranslateSettings &settings,
                         QObject *parent = nullptr);

    /// Lines in one request: the server translates them one after another, so larger
    /// batches only make its answers later.
    static constexpr int MaxTexts = 25;
    /// Characters in one request, below the limits public servers set.
    static constexpr qsizetype MaxRequestCharacters = 5000;
    /// How long a run waits for the server's limits before it goes on without them.
    static constexpr int SettingsTimeoutMs = 10000;

    /// Characters of a text as the server counts them (code points, not UTF-16 units).
    static qsizetype characterCount(const QString &text);
    /// The sizes a refusal names: "request (6000) exceeds text limit (5000)" gives 6000 and
    /// 5000; nullopt when the words are not such a refusal.
    static std::optional<std::pair<qsizetype, qsizetype>> namedLimit(const QString &said);

    QString displayName() const override;
    EngineTraits traits() const override;
    Readiness readiness() const override;
    QString beginRun() override;

    /// {server}/translate
    QUrl requestUrl() const;
    /// {"q":[...],"source":..,"target":..,"format":"text"[,"api_key":..]}
    QByteArray requestBody(const QStringList &texts) const;
    /// translatedText as a list (a text for a one-line request counts as a list of one);
    /// nullopt when the body is no LibreTranslate answer.
    static std::optional<QList<std::optional<QString>>> translationsIn(const QByteArray &body,
                                                                       qsizetype count);

protected:
    std::optional<AnswerClass> serviceClassOf(const HttpResult &result) const override;
    LineResult runEnding(AnswerClass kind, const HttpResult &result,
                         const QString &line) const override;
    void splitRefused(const Job &job, const HttpResult &result) override;

private:
    qsizetype costOf(const QString &line) const override;
    qsizetype maxCostPerRequest() const override;
    QString tooLongMessage(const QString &line) const override;
    bool readyToSend() override;
    void runEnded() override;
    void send(HttpExchange &exchange, const Job &job) override;
    void onAnswer(const Job &job, const HttpResult &result) override;
    /// The message for an answer that does not come from a LibreTranslate server.
    QString notLibreTranslate(const HttpResult &result) const;
    QString server() const;
    void askSettings();
    void onSettings(const HttpResult &result);
    /// Whether the server refuses `line` by a limit it told: over its limit for one text, or
    /// (older servers) for the texts of a request together.
    bool overLimit(const QString &line) const;
    /// Learns a limit the server named in refusing `job`; true when it named one.
    bool learnLimit(const Job &job, const HttpResult &result);
    /// The lines of `job` again within the limits known now: those over them fail alone.
    void requeueWithinLimits(const Job &job);

    enum class SettingsState { None, Asking, Known };

    LibreTranslateSettings m_settings;
    QUrl m_url;
    SettingsState m_settingsState = SettingsState::None;
    std::unique_ptr<HttpExchange> m_settingsExchange;
    qsizetype m_charLimit = -1;    // for one text (-1: none known)
    qsizetype m_requestLimit = -1; // for the texts of one request together (older servers)
    bool m_keyRequired = false;    // the server said it takes no request without a key
};

} // namespace Engines
