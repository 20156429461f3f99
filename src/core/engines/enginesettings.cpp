/*
 * Turns setting texts, whether stored or taken from a window's fields, into the typed
 * EngineSettings. Each key goes through the program's settings table for its default and its
 * normalised text. It also gathers the texts an unattended run uses, from the settings file, the
 * credential store and the service addresses with their environment overrides.
 */
#include "engines/enginesettings.h"

#include "app/credentialstore.h"
#include "app/endpoints.h"
#include "app/settingkeys.h"
#include "app/settingsstore.h"
#include "app/settingstable.h"

namespace Engines {

namespace {

// Reads one key at a time from the texts it refers to; it keeps only a reference, so the texts
// must outlive it.
class Reader {
public:
    explicit Reader(const SettingTexts &texts)
        : m_texts(texts) {}

    // A missing key takes its default from the table, or an empty string if the table does not
    // know it; a present key is normalised through the table when the table knows it, and is taken
    // as it is otherwise.
    QString text(const char *key) const {
        const QString name = QString::fromLatin1(key);
        const App::SettingDefinition *setting = App::findSetting(name);
        const auto it = m_texts.constFind(name);
        if (it == m_texts.constEnd())
            return setting ? setting->defaultValue() : QString();
        return setting ? App::normalisedSettingText(*setting, *it) : *it;
    }
    // Text that is not a whole number, such as "12a", gives 0 through toInt.
    int number(const char *key) const { return text(key).toInt(); }
    // Only the exact text "ON", after normalisation, counts as on.
    bool isOn(const char *key) const { return text(key) == u"ON"; }

private:
    const SettingTexts &m_texts;
};

} // namespace

EngineSettings EngineSettings::fromTexts(const SettingTexts &texts) {
    using namespace App::Keys;
    const Reader r(texts);
    EngineSettings s;
    s.azureKey = r.text(AzureKey);
    s.azureRegion = r.text(AzureRegion);
    s.azureEndpoint = r.text(AzureEndpoint);
    s.azureParallel = r.number(AzureParallel);
    s.ibmParallel = r.number(IBMParallel);
    s.openAIParallel = r.number(OpenAIParallel);
    s.ibmKey = r.text(IBMAPI);
    s.ibmUrl = r.text(IBMURL);
    s.openAIKey = r.text(OpenAIKey);
    s.openAIEndpoint = r.text(OpenAIEndpoint);
    s.openAIModel = r.text(OpenAIModel);
    s.openAITemperature = r.text(OpenAITemperature);
    s.openAITokens = r.number(OpenAITokens);
    s.openAIDelay = r.number(OpenAIDelay);
    s.openAIReasoningTokens = r.number(OpenAIReasoningTokens);
    // Trimmed and lower-cased, e.g. " High " becomes "high"; a blank value falls back to the
    // table's default text.
    s.openAIReasoningEffort = r.text(OpenAIReasoningEffort).trimmed().toLower();
    if (s.openAIReasoningEffort.isEmpty())
        s.openAIReasoningEffort =
            App::defaultSettingText(QString::fromLatin1(OpenAIReasoningEffort));
    s.pythonDirectory = r.text(PythonDirectory);
    s.apertiumMarkUnknown = r.isOn(ApertiumMarkUnknown);
    s.deepLKey = r.text(DeepLKey);
    s.deepLEndpoint = r.text(DeepLEndpoint).trimmed();
    s.deepLFormality = r.text(DeepLFormality).trimmed().toLower();
    // A value edited by hand that DeepL does not know falls back to the service's own choice.
    if (s.deepLFormality != u"more" && s.deepLFormality != u"less")
        s.deepLFormality = QStringLiteral("default");
    // For example "Formal" becomes "formal" above, which is neither of the two values, so
    // "default" is kept.
    s.deepLParallel = r.number(DeepLParallel);
    s.libreTranslateUrl = r.text(LibreTranslateURL).trimmed();
    s.libreTranslateKey = r.text(LibreTranslateKey);
    s.libreTranslateParallel = r.number(LibreTranslateParallel);
    s.retrySeconds = r.number(RetrySeconds);
    return s;
}

// Every secret key is read from the credential store and put in, whatever the store gives back;
// any other key goes in only when the settings store holds it, so an absent key takes its default
// in fromTexts.
SettingTexts EngineSettings::storedTexts(const App::SettingsStore &store,
                                         const App::CredentialStore &credentials) {
    SettingTexts texts;
    for (const App::SettingDefinition &setting : App::settingsTable()) {
        const QString key = setting.keyName();
        if (setting.type == App::SettingDefinition::Type::Secret) {
            texts.insert(key, credentials.value(key));
        } else if (std::optional<QString> stored = store.value(key)) {
            texts.insert(key, *stored);
        }
    }
    // Addresses as the environment may override them.
    texts.insert(QString::fromLatin1(App::Keys::AzureEndpoint), App::Endpoints::azure(store));
    texts.insert(QString::fromLatin1(App::Keys::OpenAIEndpoint), App::Endpoints::openAI(store));
    texts.insert(QString::fromLatin1(App::Keys::DeepLEndpoint), App::Endpoints::deepL(store));
    texts.insert(QString::fromLatin1(App::Keys::LibreTranslateURL),
                 App::Endpoints::libreTranslate(store));
    // The four address keys are always in the result, and because they are inserted after the
    // loop, they replace whatever the loop stored under the same keys.
    return texts;
}

} // namespace Engines
