#pragma once

#include "engines/web/webengine.h"

#include <QUrl>

#include <algorithm>
#include <optional>

namespace Engines {

/// What a LibreTranslate run needs, filled by the window or the command line from their
/// settings.
struct LibreTranslateSettings {
    QString serverUrl; ///< as typed; "http://127.0.0.1:5000"
    QString key;       ///< optional; sent as api_key when not blank
    QString fromCode;
    QString toCode;
    int timeoutMs = 60000; ///< a server on a small machine takes its time
    RetryPolicy retry;
    AnswerLimits limits;
    /// Lines per request are capped at MaxTexts whatever this says.
    Throughput throughput;
};

/// A LibreTranslate server's POST /translate: consecutive lines go as the `q` array of one
/// JSON request and come back as the `translatedText` array, in the same order.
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

    QString displayName() const override;
    EngineTraits traits() const override;
    Readiness readiness() const override;
    QString beginRun() override;

    /// {server}/translate
    QUrl requestUrl() const;
    /// {"q":[...],"source":..,"target":..,"format":"text"[,"api_key":..]}
    /// With @p tagged, the texts hold tags and go as HTML.
    QByteArray requestBody(const QStringList &texts, bool tagged = false) const;
    /// Lines with codes go with format=html.
    InlineForm inlineForm() const override { return InlineForm::Tags; }
    /// translatedText as a list (a text for a one-line request counts as a list of one);
    /// nullopt when the body is no LibreTranslate answer.
    static std::optional<QList<std::optional<QString>>> translationsIn(const QByteArray &body,
                                                                       qsizetype count);

private:
    // A longer line goes alone rather than not at all: the server's own limit is not known.
    qsizetype costOf(const QString &line) const override {
        return std::min(line.size(), MaxRequestCharacters);
    }
    qsizetype maxCostPerRequest() const override { return MaxRequestCharacters; }
    void send(HttpExchange &exchange, const Job &job) override;
    void onAnswer(const Job &job, const HttpResult &result) override;
    /// The message for an answer that does not come from a LibreTranslate server.
    QString notLibreTranslate(const HttpResult &result) const;

    LibreTranslateSettings m_settings;
    QUrl m_url;
};

} // namespace Engines
