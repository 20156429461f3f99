/*
 * Holds the one list of known settings, each with its type, default text and, for numbers, a
 * range, and turns stored text into the form the program uses. findSetting matches keys without
 * regard to case, as the store does. defaultSettingText and normalisedSettingText build on
 * findSetting. Address defaults are taken from the Endpoints constants, so both places agree.
 */
#include "app/settingstable.h"

#include "app/endpoints.h"
#include "app/settingkeys.h"
#include "app/settingsstore.h"

#include <algorithm>

namespace App {

namespace {
using Type = SettingDefinition::Type;

// The largest value a spin field takes.
constexpr int SpinMaximum = 999999999;
// Requests in flight: more than this only earns rate limits.
constexpr int MaxParallel = 16;
// An hour: a service down longer than that is not coming back during a run.
constexpr int MaxRetrySeconds = 3600;
} // namespace

// Built once on the first call and never changed, so the returned reference, and the pointers
// findSetting hands out, stay valid for the life of the process.
const QList<SettingDefinition> &settingsTable() {
    // Language entries default to the engine's own default entry, which only the engine knows.
    static const QList<SettingDefinition> table{
        {Keys::PreserveEmptyLines, Type::Switch, "OFF"},
        {Keys::LineEndings, Type::Choice, "1310"},
        {Keys::PythonDirectory, Type::Text, ""},
        {Keys::ArgosFrom, Type::Language},
        {Keys::ArgosTo, Type::Language},
        {Keys::AzureKey, Type::Secret},
        {Keys::AzureRegion, Type::Text, "eastus"},
        {Keys::AzureEndpoint, Type::Address, Endpoints::DefaultAzure},
        {Keys::AzureFrom, Type::Language},
        {Keys::AzureTo, Type::Language},
        {Keys::AzureParallel, Type::Number, "4", 1, MaxParallel},
        {Keys::IBMAPI, Type::Secret},
        {Keys::IBMURL, Type::Text, "https://"},
        {Keys::IBMFrom, Type::Language},
        {Keys::IBMTo, Type::Language},
        {Keys::IBMParallel, Type::Number, "4", 1, MaxParallel},
        {Keys::OpenAIKey, Type::Secret},
        {Keys::OpenAIModel, Type::Text, "gpt-4o-mini"},
        {Keys::OpenAITemperature, Type::Text, "0.1"},
        {Keys::OpenAITokens, Type::Number, "1000", 1, SpinMaximum},
        {Keys::OpenAIDelay, Type::Number, "100", 0, SpinMaximum},
        {Keys::OpenAIEndpoint, Type::Address, Endpoints::DefaultOpenAI},
        {Keys::OpenAIFrom, Type::Language},
        {Keys::OpenAITo, Type::Language},
        {Keys::OpenAIParallel, Type::Number, "4", 1, MaxParallel},
        // Room to think beside Max Tokens: the service's guide asks for about 25,000 in all.
        {Keys::OpenAIReasoningTokens, Type::Number, "24000", 0, SpinMaximum},
        {Keys::OpenAIReasoningEffort, Type::Choice, "low"},
        {Keys::ApertiumFrom, Type::Language},
        {Keys::ApertiumTo, Type::Language},
        {Keys::ApertiumMarkUnknown, Type::Switch, "OFF"},
        {Keys::DeepLKey, Type::Secret},
        {Keys::DeepLEndpoint, Type::Address, ""},
        {Keys::DeepLFormality, Type::Choice, "default"},
        {Keys::DeepLFrom, Type::Language},
        {Keys::DeepLTo, Type::Language},
        {Keys::DeepLParallel, Type::Number, "4", 1, MaxParallel},
        {Keys::LibreTranslateURL, Type::Address, Endpoints::DefaultLibreTranslate},
        {Keys::LibreTranslateKey, Type::Secret},
        {Keys::LibreTranslateFrom, Type::Language},
        {Keys::LibreTranslateTo, Type::Language},
        {Keys::LibreTranslateParallel, Type::Number, "2", 1, MaxParallel},
        {Keys::RetrySeconds, Type::Number, "120", 0, MaxRetrySeconds},
        {Keys::QualityChecks, Type::Switch, "ON"},
        {Keys::UseMemory, Type::Switch, "ON"},
        {Keys::FeedbackURL, Type::Address, Endpoints::DefaultFeedback},
        {Keys::UpdateURL, Type::Address, Endpoints::DefaultUpdate},
        {Keys::HelpHost, Type::Address, Endpoints::DefaultHelpHost},
    };
    return table;
}

// A linear search in table order; an unknown key gives nullptr. The keys are plain ASCII, so
// QLatin1StringView reads them as written.
const SettingDefinition *findSetting(QStringView key) {
    const QList<SettingDefinition> &table = settingsTable();
    const auto it = std::find_if(table.begin(), table.end(), [key](const SettingDefinition &s) {
        return key.compare(QLatin1StringView(s.key), Qt::CaseInsensitive) == 0;
    });
    return it == table.end() ? nullptr : &*it;
}

// An unknown key gives an empty string, as does a known key whose default is empty, so callers
// cannot tell the two apart here.
QString defaultSettingText(QStringView key) {
    const SettingDefinition *setting = findSetting(key);
    return setting ? setting->defaultValue() : QString();
}

QString normalisedSettingText(const SettingDefinition &setting, const QString &stored) {
    switch (setting.type) {
    case Type::Number: {
        // Text that does not parse falls back to setting.defaultNumber(), and the result is then
        // clamped. For AzureParallel (1..16), "40" gives "16" and "0x2" gives "2". For
        // RetrySeconds, "5000" gives "3600".
        const int value = std::clamp(SettingsStore::parseInt(stored, setting.defaultNumber()),
                                     setting.minimum, setting.maximum);
        return QString::number(value);
    }
    case Type::Switch:
        // Only the exact upper-case "ON" is on; "on" and " ON" both become "OFF".
        return stored == u"ON" ? QStringLiteral("ON") : QStringLiteral("OFF");
    case Type::Address: {
        const QString address = stored.trimmed();
        // A blank address falls back to defaultValue(). Trailing slashes are kept here, unlike in
        // Endpoints.
        return address.isEmpty() ? setting.defaultValue() : address;
    }
    // These types come back exactly as stored, surrounding blanks included.
    case Type::Text:
    case Type::Secret:
    case Type::Language:
    case Type::Choice:
        break;
    }
    return stored;
}

} // namespace App
