#pragma once

#include "engines/web/webengine.h"

#include <QUrl>

#include <memory>
#include <optional>

namespace Engines {

/// What a DeepL run needs, filled by the window or the command line from their settings.
struct DeepLSettings {
    QString key;                                   ///< as typed
    QString endpoint;                              ///< blank: the free or the paid API, by the key
    QString fromCode;                              ///< "EN"
    QString toCode;                                ///< "EN-GB", "DE", ...
    QString formality = QStringLiteral("default"); ///< "default", "more" or "less"
    int timeoutMs = 30000;
    RetryPolicy retry;
    AnswerLimits limits;
    /// Lines per request are capped at MaxTexts whatever this says.
    Throughput throughput;
};

/// DeepL API v2 text translation: consecutive lines go as the `text` array of one JSON
/// request, within the service's limits; translations come back in the same order.
class DeepLEngine : public WebEngine {
    Q_OBJECT
public:
    DeepLEngine(QNetworkAccessManager *network, const DeepLSettings &settings,
                QObject *parent = nullptr);

    /// The service takes at most this many texts in one request...
    static constexpr int MaxTexts = 50;
    /// ... and request bodies of at most 128 KiB.
    static constexpr qsizetype MaxRequestBytes = 128 * 1024;

    static QString credentialsPrompt();
    /// The API's address for this key: keys of the free plan end in ":fx".
    static QString defaultEndpoint(const QString &key);
    /// Whether DeepL takes a formality for this target ("DE", "PT-BR", ...).
    static bool targetTakesFormality(const QString &toCode);

    QString displayName() const override;
    EngineTraits traits() const override;
    Readiness readiness() const override;
    QString beginRun() override;
    /// DeepL's own glossaries when a source language is given (the service needs it for a
    /// glossary); placeholders when DeepL detects the source language.
    GlossaryHandling glossaryHandling() const override;
    /// Lines with codes go with tag_handling=xml.
    InlineForm inlineForm() const override { return InlineForm::Tags; }
    /// With a glossary, the first request of the run creates it on the service (POST
    /// /v2/glossaries); requests name it by its glossary_id. The end of the run (null) deletes it.
    void setGlossary(std::shared_ptr<const Glossary::TermMatcher> glossary) override;
    /// {"name":..,"source_lang":..,"target_lang":..,"entries":"<source>\t<target>\n...",
    /// "entries_format":"tsv"}
    QByteArray glossaryBody() const;
    /// Glossaries of ended runs whose deletion DeepL has not answered yet: a program about to
    /// exit waits for them a little, so no glossary is left on the account.
    static int glossaryDeletionsInFlight();
    /// A language code as DeepL's glossaries take it: the language alone ("EN-GB" gives "en").
    static QString glossaryLanguage(const QString &code);

    /// {endpoint}/v2/translate
    QUrl requestUrl() const;
    /// {"text":[...],"source_lang":..,"target_lang":..[,"formality":..]}
    /// With @p tagged, the texts hold tags: XML tag handling, the tags neither splitting
    /// sentences nor (a standalone code) being translated.
    QByteArray requestBody(const QStringList &texts, bool tagged = false) const;
    /// translations[i].text for each of the first `count` (nullopt where missing); nullopt
    /// for the whole when the body is no DeepL answer.
    static std::optional<QList<std::optional<QString>>> translationsIn(const QByteArray &body,
                                                                       qsizetype count);

private:
    qsizetype costOf(const QString &line) const override;
    qsizetype maxCostPerRequest() const override;
    QString tooLongMessage(const QString &line) const override;
    void send(HttpExchange &exchange, const Job &job) override;
    void onAnswer(const Job &job, const HttpResult &result) override;

    void createGlossary();
    void onGlossaryCreated(const HttpResult &result);
    void deleteGlossary();

    enum class GlossaryState { None, Creating, Ready, Failed };

    QNetworkAccessManager *m_network;
    DeepLSettings m_settings;
    QUrl m_url;
    std::shared_ptr<const Glossary::TermMatcher> m_glossary;
    GlossaryState m_glossaryState = GlossaryState::None;
    QString m_glossaryId;
    QString m_glossaryError;
    std::unique_ptr<HttpExchange> m_glossaryExchange;
    QList<Job> m_held; // jobs waiting for the glossary
    quint64 m_heldGeneration = 0;
};

} // namespace Engines
