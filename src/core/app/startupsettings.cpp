#include "app/startupsettings.h"

#include "app/endpoints.h"
#include "app/settingkeys.h"
#include "app/settingsstore.h"
#include "engines/languageentry.h"
#include "engines/languagelists.h"

#include <algorithm>

namespace App {

namespace {

using Engines::EngineId;
using Engines::LanguageLists;

struct LanguageKeys {
    EngineId engine;
    const char *from;
    const char *to;
};

// In the order the start-up reads them.
constexpr LanguageKeys FixedListKeys[] = {
    {EngineId::Ibm, Keys::IBMFrom, Keys::IBMTo},
    {EngineId::Azure, Keys::AzureFrom, Keys::AzureTo},
    {EngineId::OpenAI, Keys::OpenAIFrom, Keys::OpenAITo},
    {EngineId::Argos, Keys::ArgosFrom, Keys::ArgosTo},
};

// A stored entry selects the first entry equal to it, letter case included; otherwise the
// default stays.
int restoreIndex(const SettingsStore &store, const char *key, const QStringList &entries,
                 int current) {
    const std::optional<QString> stored = store.value(QLatin1StringView(key));
    if (!stored)
        return current;
    const int found = Engines::findExactEntry(entries, *stored);
    return found >= 0 ? found : current;
}

void readText(const SettingsStore &store, const char *key, QString &field) {
    if (std::optional<QString> stored = store.value(QLatin1StringView(key)))
        field = *stored;
}

// An address setting: an empty or blank stored value would leave no service to reach, so
// it keeps the built-in address.
void readAddress(const SettingsStore &store, const char *key, QString &field) {
    const QString stored = store.readString(QLatin1StringView(key)).trimmed();
    if (!stored.isEmpty())
        field = stored;
}

// A spin field: the stored integer (the default when not one), brought into the field's range.
// A value other than the field's current one changes the field, whose change handler stores it.
void readSpin(const SettingsStore &store, const char *key, int def, int min, int max, int &field,
              QList<std::pair<QString, QString>> &writeBack) {
    const QString name = QLatin1StringView(key);
    const std::optional<QString> found = store.value(name);
    if (!found)
        return;
    const QString &stored = *found;
    const int value = std::clamp(SettingsStore::parseInt(stored, def), min, max);
    if (value != field && QString::number(value) != stored)
        writeBack.append({name, QString::number(value)});
    field = value;
}

} // namespace

QString lineEndingsSetting(LineEndings choice) {
    switch (choice) {
    case LineEndings::LfOnly:
        return QStringLiteral("10");
    case LineEndings::CrOnly:
        return QStringLiteral("13");
    case LineEndings::CrLf:
        break;
    }
    return QStringLiteral("1310");
}

QString lineBreak(LineEndings choice) {
    switch (choice) {
    case LineEndings::LfOnly:
        return QStringLiteral("\n");
    case LineEndings::CrOnly:
        return QStringLiteral("\r");
    case LineEndings::CrLf:
        break;
    }
    return QStringLiteral("\r\n");
}

QString wordsLabel(int tokens) {
    const qint64 words = (qint64(tokens) * 3 + 3) / 4; // tokens × 0.75, rounded up
    return QString::number(words) + QStringLiteral(" words");
}

QString rateLabel(int delayMs) {
    if (delayMs == 0)
        return QStringLiteral("No rate limit");
    return QString::number(60000 / delayMs) + QStringLiteral(" RPM");
}

StartupSettings StartupSettings::defaults() {
    StartupSettings s;
    s.ibmUrl = QStringLiteral("https://");
    s.azureRegion = QStringLiteral("eastus");
    s.openAIModel = LanguageLists::defaultOpenAIModel();
    s.openAITemperature = QStringLiteral("0.1");
    s.tokensLabel = QLatin1StringView(InitialWordsLabel);
    s.delayLabel = QLatin1StringView(InitialRateLabel);
    for (const LanguageKeys &keys : FixedListKeys) {
        s.languages[int(keys.engine)] = {LanguageLists::defaultFromIndex(keys.engine),
                                         LanguageLists::defaultToIndex(keys.engine)};
    }
    s.azureEndpoint = QLatin1StringView(Endpoints::DefaultAzure);
    s.openAIEndpoint = QLatin1StringView(Endpoints::DefaultOpenAI);
    s.feedbackUrl = QLatin1StringView(Endpoints::DefaultFeedback);
    s.updateUrl = QLatin1StringView(Endpoints::DefaultUpdate);
    s.helpHost = QLatin1StringView(Endpoints::DefaultHelpHost);
    return s;
}

StartupSettings StartupSettings::read(const SettingsStore &store) {
    StartupSettings s = defaults();

    s.preserveEmptyLines = store.readString(QLatin1StringView(Keys::PreserveEmptyLines)) == u"ON";
    const QString endings = store.readString(QLatin1StringView(Keys::LineEndings));
    if (endings == u"13")
        s.lineEndings = LineEndings::CrOnly;
    else if (endings == u"10")
        s.lineEndings = LineEndings::LfOnly;

    readText(store, Keys::IBMURL, s.ibmUrl);
    readText(store, Keys::AzureRegion, s.azureRegion);
    readText(store, Keys::OpenAIModel, s.openAIModel);
    readText(store, Keys::OpenAITemperature, s.openAITemperature);

    readSpin(store, Keys::OpenAITokens, DefaultTokens, MinTokens, MaxTokens, s.openAITokens,
             s.writeBack);
    if (s.openAITokens != DefaultTokens)
        s.tokensLabel = wordsLabel(s.openAITokens);
    readSpin(store, Keys::OpenAIDelay, DefaultDelay, MinDelay, MaxDelay, s.openAIDelay,
             s.writeBack);
    if (s.openAIDelay != DefaultDelay)
        s.delayLabel = rateLabel(s.openAIDelay);

    readText(store, Keys::PythonDirectory, s.pythonDirectory);

    for (const LanguageKeys &keys : FixedListKeys) {
        LanguageChoice &choice = s.languages[int(keys.engine)];
        choice.fromIndex = restoreIndex(store, keys.from, LanguageLists::fromEntries(keys.engine),
                                        choice.fromIndex);
        choice.toIndex =
            restoreIndex(store, keys.to, LanguageLists::toEntries(keys.engine), choice.toIndex);
    }
    s.apertiumFrom = store.readString(QLatin1StringView(Keys::ApertiumFrom));
    s.apertiumTo = store.readString(QLatin1StringView(Keys::ApertiumTo));
    s.apertiumMarkUnknown = store.readString(QLatin1StringView(Keys::ApertiumMarkUnknown)) == u"ON";

    readAddress(store, Keys::AzureEndpoint, s.azureEndpoint);
    readAddress(store, Keys::OpenAIEndpoint, s.openAIEndpoint);
    readAddress(store, Keys::FeedbackURL, s.feedbackUrl);
    readAddress(store, Keys::UpdateURL, s.updateUrl);
    readAddress(store, Keys::HelpHost, s.helpHost);
    return s;
}

} // namespace App
