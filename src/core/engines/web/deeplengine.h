#pragma once

#include "engines/web/webengine.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

namespace Engines {

/// One language of DeepL's text translation.
struct DeepLLanguage {
    QString code; ///< "DE", "EN-GB", "ACE"
    QString name;
    bool source = false;    ///< usable as source_lang
    bool target = false;    ///< usable as target_lang
    bool formality = false; ///< as a target, it takes a formality
    bool glossary = false;  ///< DeepL's glossaries cover it (as source or target)
};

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

    /// A glossary answered "ready": false is asked about again for this long at most.
    static constexpr int GlossaryReadyWaitMs = 10000;
    /// The longest term a DeepL glossary holds, in UTF-8 bytes.
    static constexpr qsizetype MaxGlossaryTermBytes = 1024;

    static QString credentialsPrompt();
    /// The API's address for this key: keys of the free plan end in ":fx".
    static QString defaultEndpoint(const QString &key);

    /// DeepL's languages for text translation, sources and targets, in one table.
    static const QList<DeepLLanguage> &languages();
    /// The language of `code` (letter case ignored); null when DeepL has none.
    static const DeepLLanguage *language(QStringView code);
    /// Whether DeepL takes a formality for this target ("DE", "PT-BR", ...).
    static bool targetTakesFormality(const QString &toCode);
    /// Whether DeepL's glossaries cover the pair (both languages must have them).
    static bool glossaryCovers(const QString &fromCode, const QString &toCode);
    /// Whether a DeepL glossary can hold the entry: terms of at most 1,024 UTF-8 bytes,
    /// without control characters, line breaks or white space at their ends.
    static bool glossaryTakes(const Glossary::Entry &entry);

    QString displayName() const override;
    EngineTraits traits() const override;
    Readiness readiness() const override;
    QString beginRun() override;
    /// DeepL's own glossaries when a source language is given (the service needs it for a
    /// glossary) and its glossaries cover the pair; placeholders otherwise.
    GlossaryHandling glossaryHandling() const override;
    bool holdsGlossaryEntry(const Glossary::Entry &entry) const override {
        return glossaryTakes(entry);
    }
    /// With a glossary, the first request of the run creates it on the service (POST
    /// /v2/glossaries) and waits until it is ready; requests name it by its glossary_id. The
    /// end of the run (null) deletes it. A glossary DeepL does not take leaves the lines to
    /// placeholders (LineResult::wantsPlaceholders).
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
    QByteArray requestBody(const QStringList &texts) const;
    /// translations[i].text for each of the first `count` (nullopt where missing); nullopt
    /// for the whole when the body is no DeepL answer.
    static std::optional<QList<std::optional<QString>>> translationsIn(const QByteArray &body,
                                                                       qsizetype count);

protected:
    std::optional<AnswerClass> serviceClassOf(const HttpResult &result) const override;
    LineResult runEnding(AnswerClass kind, const HttpResult &result,
                         const QString &line) const override;

private:
    qsizetype costOf(const QString &line) const override;
    qsizetype maxCostPerRequest() const override;
    QString tooLongMessage(const QString &line) const override;
    bool readyToSend() override;
    void runEnded() override;
    void send(HttpExchange &exchange, const Job &job) override;
    void onAnswer(const Job &job, const HttpResult &result) override;

    QString apiBase() const;
    void createGlossary();
    void onGlossaryAnswer(const HttpResult &result);
    void askGlossaryReady();
    void glossaryDone(bool ready, const HttpResult &result);
    void deleteGlossary();
    void dropGlossaryExchange();

    enum class GlossaryState { None, Creating, Ready, Refused, Failed };

    QNetworkAccessManager *m_network;
    DeepLSettings m_settings;
    QUrl m_url;
    std::shared_ptr<const Glossary::TermMatcher> m_glossary;
    GlossaryState m_glossaryState = GlossaryState::None;
    QString m_glossaryId;
    LineResult m_glossaryFailure; // what ends the lines of a run whose glossary failed
    std::unique_ptr<HttpExchange> m_glossaryExchange;
    QElapsedTimer m_glossaryClock; // since the glossary was made, while it is not ready
    QTimer m_readyTimer;
};

} // namespace Engines
