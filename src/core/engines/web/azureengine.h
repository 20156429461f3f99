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
    /// Lines per request are capped at MaxElements whatever this says.
    Throughput throughput;
};

/// Microsoft Azure Translator, REST version 3.0: consecutive lines go as the elements of one
/// request, within the service's limits; the service translates each element on its own.
class AzureEngine : public WebEngine {
    Q_OBJECT
public:
    AzureEngine(QNetworkAccessManager *network, const AzureSettings &settings,
                QObject *parent = nullptr);

    /// The service takes at most this many characters of text in one request...
    static constexpr qsizetype MaxLineCharacters = 50000;
    /// ... and at most this many elements.
    static constexpr int MaxElements = 1000;

    static QString defaultEndpoint(); ///< "https://api.cognitive.microsofttranslator.com"
    static QString credentialsPrompt();

    QString displayName() const override;
    EngineTraits traits() const override;
    Readiness readiness() const override;
    QString beginRun() override;
    /// The dynamic dictionary when the pair has English on one side and a source language
    /// is given (the service ignores it otherwise); placeholders for any other pair.
    GlossaryHandling glossaryHandling() const override;
    /// Lines with codes go with textType=html.
    InlineForm inlineForm() const override { return InlineForm::Tags; }
    void setGlossary(std::shared_ptr<const Glossary::TermMatcher> glossary) override {
        m_glossary = std::move(glossary);
    }
    /// The line with each matched term in the dynamic dictionary's markup:
    /// <mstrans:dictionary translation="target">term</mstrans:dictionary>.
    static QString dictionaryMarkup(const QString &line, const Glossary::TermMatcher &glossary);

    /// {endpoint}/translate?api-version=3.0&from=..&to=..
    QUrl requestUrl() const;
    /// [{"Text":"<line>"}, ...]
    static QByteArray requestBody(const QStringList &lines);
    static QByteArray requestBody(const QString &line) { return requestBody(QStringList{line}); }
    /// translations[0].text of the first element, when the answer holds one.
    static std::optional<QString> translationIn(const QByteArray &body) {
        return translationsIn(body, 1).value(0);
    }
    /// translations[0].text of each of the first `count` elements (nullopt where missing).
    static QList<std::optional<QString>> translationsIn(const QByteArray &body, qsizetype count);

private:
    qsizetype costOf(const QString &line) const override { return sentText(line).size(); }
    /// The line as it goes out: with the glossary's markup when there is one.
    QString sentText(const QString &line) const;
    qsizetype maxCostPerRequest() const override { return MaxLineCharacters; }
    QString tooLongMessage(const QString &line) const override;
    void send(HttpExchange &exchange, const Job &job) override;
    void onAnswer(const Job &job, const HttpResult &result) override;

    AzureSettings m_settings;
    QString m_region; // trimmed like the key
    QUrl m_url;
    std::shared_ptr<const Glossary::TermMatcher> m_glossary;
};

} // namespace Engines
