#pragma once

#include "engines/engine.h"
#include "engines/httpexchange.h"

#include <QUrl>

#include <optional>

class QNetworkAccessManager;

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
};

/// Microsoft Azure Translator, REST version 3.0: one POST per line.
class AzureEngine : public Engine {
    Q_OBJECT
public:
    AzureEngine(QNetworkAccessManager *network, const AzureSettings &settings,
                QObject *parent = nullptr);

    static QString defaultEndpoint(); ///< "https://api.cognitive.microsofttranslator.com"
    static QString credentialsPrompt();

    QString displayName() const override;
    EngineTraits traits() const override;
    Readiness readiness() const override;
    QString beginRun() override;
    void translate(const QStringList &lines) override;
    void cancel() override;
    void endRun() override;

    /// {endpoint}/translate?api-version=3.0&from=..&to=..
    QUrl requestUrl() const;
    /// [{"Text":"<line>"}]
    static QByteArray requestBody(const QString &line);
    /// translations[0].text of the first element, when the answer holds one.
    static std::optional<QString> translationIn(const QByteArray &body);

private:
    void sendCurrent();
    void onAnswer(const HttpResult &result);

    AzureSettings m_settings;
    HttpExchange m_exchange;
    QUrl m_url;
    QStringList m_lines;
    int m_index = 0;
    quint64 m_generation = 0;
};

} // namespace Engines
