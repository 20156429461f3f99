#pragma once

#include "engines/web/webengine.h"

#include <QUrl>

#include <optional>

namespace Engines {

/// What an Azure run needs, filled by the window or the command line from their settings.
struct AzureSettings {
    QString key;      ///< as typed
    QString region;   ///< as typed
    QString endpoint; ///< blank: the global endpoint
    QString fromCode;
    QString toCode;
    int timeoutMs = 30000;
    RetryPolicy retry;
    AnswerLimits limits;
};

/// Microsoft Azure Translator, REST version 3.0: one POST per line.
class AzureEngine : public WebEngine {
    Q_OBJECT
public:
    AzureEngine(QNetworkAccessManager *network, const AzureSettings &settings,
                QObject *parent = nullptr);

    /// The service takes at most this many characters of text in one request.
    static constexpr qsizetype MaxLineCharacters = 50000;

    static QString defaultEndpoint(); ///< "https://api.cognitive.microsofttranslator.com"
    static QString credentialsPrompt();

    QString displayName() const override;
    EngineTraits traits() const override;
    Readiness readiness() const override;
    QString beginRun() override;

    /// {endpoint}/translate?api-version=3.0&from=..&to=..
    QUrl requestUrl() const;
    /// [{"Text":"<line>"}]
    static QByteArray requestBody(const QString &line);
    /// translations[0].text of the first element, when the answer holds one.
    static std::optional<QString> translationIn(const QByteArray &body);

private:
    void sendLine() override;
    void onAnswer(const HttpResult &result) override;

    AzureSettings m_settings;
    QString m_region; // trimmed like the key
    QUrl m_url;
};

} // namespace Engines
