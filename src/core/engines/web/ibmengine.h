#pragma once

#include "engines/web/webengine.h"

#include <QUrl>

#include <optional>

namespace Engines {

/// What an IBM run needs, filled by the window or the command line from their settings.
struct IbmSettings {
    QString key;        ///< as typed
    QString serviceUrl; ///< the service address as typed; nothing is normalised
    QString fromCode;
    QString toCode;
    /// Model ids that translate directly; empty: LanguageLists::ibmModels().
    QStringList models;
    int timeoutMs = 30000;
    RetryPolicy retry;
    AnswerLimits limits;
    /// Lines per request are capped at MaxElements whatever this says.
    Throughput throughput;
};

/// IBM Cloud Language Translator, REST version 3. A pair with a model of its own is sent
/// directly; any other pair goes through English, two requests per line (or per batch of
/// lines in the text array), with a stop test between them.
class IbmEngine : public WebEngine {
    Q_OBJECT
public:
    IbmEngine(QNetworkAccessManager *network, const IbmSettings &settings,
              QObject *parent = nullptr);

    /// The service takes request bodies of at most 50 KB.
    static constexpr qsizetype MaxRequestBytes = 50 * 1024;
    /// Elements of the text array in one request.
    static constexpr int MaxElements = 1000;

    static QString credentialsPrompt();

    QString displayName() const override;
    EngineTraits traits() const override;
    Readiness readiness() const override;
    QString beginRun() override;

    /// True when the pair has a model of its own (exact letter case).
    bool isDirect() const;
    /// The model ids one line goes through: {pair} or {from-en, en-to}.
    QStringList modelChain() const;
    /// {service address}/v3/translate?version=2018-05-01
    QUrl requestUrl() const;
    static QByteArray requestBody(const QStringList &texts, const QString &modelId);
    static QByteArray requestBody(const QString &text, const QString &modelId) {
        return requestBody(QStringList{text}, modelId);
    }
    /// translations[0].translation, when the answer holds one.
    static std::optional<QString> translationIn(const QByteArray &body) {
        return translationsIn(body, 1).value(0);
    }
    /// translations[i].translation for each of the first `count` (nullopt where missing).
    static QList<std::optional<QString>> translationsIn(const QByteArray &body, qsizetype count);
    /// The bytes a text takes as a JSON string in a body, with its quotes and a comma.
    static qsizetype jsonBytes(const QString &text);
    /// The line's length with every backslash and double quote counted twice, as the
    /// service's escaped form of it; the count of a pivot's second request.
    static qint64 escapedLength(const QString &line);

private:
    qsizetype costOf(const QString &line) const override { return jsonBytes(line); }
    qsizetype maxCostPerRequest() const override;
    QString tooLongMessage(const QString &line) const override;
    QString tooLargeMessage(const QString &line, int step, qsizetype bodyBytes) const;
    void send(HttpExchange &exchange, const Job &job) override;
    void onAnswer(const Job &job, const HttpResult &result) override;

    IbmSettings m_settings;
    QUrl m_url;
    QStringList m_chain;
};

} // namespace Engines
