/*
 * Builds the values the window starts with. defaults() fills every field from the settings table's
 * default texts, and read() starts from those defaults and lays over them what the store holds,
 * handling each field by its kind. Text fields take any stored value as it is, even an empty one.
 * Address fields keep their default when blank. Switches are on only for the text "ON". Spin
 * fields are parsed and brought into range, and a changed number is queued in writeBack. The
 * tokens and delay labels are rebuilt only when a stored value moved their field off its default.
 * Language-box entries are gathered from every Language row of the table.
 */
#include "app/startupsettings.h"

#include "app/endpoints.h"
#include "app/settingkeys.h"
#include "app/settingsstore.h"
#include "app/settingstable.h"

#include <algorithm>

namespace App {

namespace {

// Precondition: key must be in the settings table, because the result of findSetting is
// dereferenced without a check.
const SettingDefinition &definition(const char *key) {
    return *findSetting(QString::fromLatin1(key));
}

QString defaultText(const char *key) {
    return definition(key).defaultValue();
}

// When the store has no value for key, the field keeps what it had; a present value replaces it,
// even an empty one.
void readText(const SettingsStore &store, const char *key, QString &field) {
    if (std::optional<QString> stored = store.value(QLatin1StringView(key)))
        field = *stored;
}

// An address setting: an empty or blank stored value would leave no service to reach, so
// it keeps the built-in address.
void readAddress(const SettingsStore &store, const char *key, QString &field) {
    field = normalisedSettingText(definition(key), store.readString(QLatin1StringView(key)));
}

// A spin field: the stored integer (the default when not one), brought into the field's range.
// A value other than the field's current one changes the field, whose change handler stores it.
void readSpin(const SettingsStore &store, const char *key, int &field,
              QList<std::pair<QString, QString>> &writeBack) {
    const QString name = QLatin1StringView(key);
    const std::optional<QString> found = store.value(name);
    if (!found)
        return;
    const QString &stored = *found;
    // normalisedSettingText parses the stored text (decimal or "0x"), falls back to the default
    // when it is not a number, and clamps the result to the table's range.
    const int value = normalisedSettingText(definition(key), stored).toInt();
    // A value is queued only when it both moves the field and differs from the stored text. For
    // example, stored "0x10" against a field holding another number gives 16 (when in range), and
    // "16" != "0x10", so ("key", "16") is queued. A stored value equal to the field's current one
    // changes nothing, so nothing is queued for it.
    if (value != field && QString::number(value) != stored)
        writeBack.append({name, QString::number(value)});
    field = value;
}

} // namespace

QString wordsLabel(int tokens) {
    // The qint64 product keeps 3 × tokens from overflowing int for large counts. For example, 1000
    // tokens gives (3000 + 3) / 4 = 750, and 1 token gives 6 / 4 = 1.
    const qint64 words = (qint64(tokens) * 3 + 3) / 4; // tokens × 0.75, rounded up
    return QString::number(words) + QStringLiteral(" words");
}

QString rateLabel(int delayMs) {
    if (delayMs == 0)
        return QStringLiteral("No rate limit");
    // Integer division: a delay of 100 ms gives 600 RPM, and 7000 ms gives 8 RPM.
    return QString::number(60000 / delayMs) + QStringLiteral(" RPM");
}

StartupSettings StartupSettings::defaults() {
    StartupSettings s;
    // Switches count as on only when their default text is exactly "ON".
    s.preserveEmptyLines = defaultText(Keys::PreserveEmptyLines) == u"ON";
    s.lineEnding = App::lineEndingFromSetting(defaultText(Keys::LineEndings));
    s.ibmUrl = defaultText(Keys::IBMURL);
    s.azureRegion = defaultText(Keys::AzureRegion);
    s.openAIModel = defaultText(Keys::OpenAIModel);
    s.openAITemperature = defaultText(Keys::OpenAITemperature);
    s.openAITokens = definition(Keys::OpenAITokens).defaultNumber();
    s.openAIDelay = definition(Keys::OpenAIDelay).defaultNumber();
    s.azureParallel = definition(Keys::AzureParallel).defaultNumber();
    s.ibmParallel = definition(Keys::IBMParallel).defaultNumber();
    s.openAIParallel = definition(Keys::OpenAIParallel).defaultNumber();
    s.deepLParallel = definition(Keys::DeepLParallel).defaultNumber();
    s.libreTranslateParallel = definition(Keys::LibreTranslateParallel).defaultNumber();
    s.deepLFormality = defaultText(Keys::DeepLFormality);
    s.libreTranslateUrl = defaultText(Keys::LibreTranslateURL);
    // The labels start from the fixed initial texts rather than being computed from the default
    // numbers.
    s.tokensLabel = QLatin1StringView(InitialWordsLabel);
    s.delayLabel = QLatin1StringView(InitialRateLabel);
    s.pythonDirectory = defaultText(Keys::PythonDirectory);
    s.apertiumMarkUnknown = defaultText(Keys::ApertiumMarkUnknown) == u"ON";
    s.qualityChecks = defaultText(Keys::QualityChecks) == u"ON";
    s.azureEndpoint = defaultText(Keys::AzureEndpoint);
    s.openAIEndpoint = defaultText(Keys::OpenAIEndpoint);
    s.feedbackUrl = defaultText(Keys::FeedbackURL);
    s.updateUrl = defaultText(Keys::UpdateURL);
    s.helpHost = defaultText(Keys::HelpHost);
    return s;
}

StartupSettings StartupSettings::read(const SettingsStore &store) {
    // Fields not handled below keep their defaults.
    StartupSettings s = defaults();

    s.preserveEmptyLines = store.readString(QLatin1StringView(Keys::PreserveEmptyLines)) == u"ON";
    s.lineEnding =
        App::lineEndingFromSetting(store.readString(QLatin1StringView(Keys::LineEndings)));

    readText(store, Keys::IBMURL, s.ibmUrl);
    readText(store, Keys::AzureRegion, s.azureRegion);
    readText(store, Keys::OpenAIModel, s.openAIModel);
    readText(store, Keys::OpenAITemperature, s.openAITemperature);

    // The untouched defaults are needed for the comparison, because readSpin changes s's fields in
    // place. A stored value equal to the default leaves the initial label text in place.
    const StartupSettings initial = defaults();
    readSpin(store, Keys::OpenAITokens, s.openAITokens, s.writeBack);
    if (s.openAITokens != initial.openAITokens)
        s.tokensLabel = wordsLabel(s.openAITokens);
    readSpin(store, Keys::OpenAIDelay, s.openAIDelay, s.writeBack);
    if (s.openAIDelay != initial.openAIDelay)
        s.delayLabel = rateLabel(s.openAIDelay);

    readSpin(store, Keys::AzureParallel, s.azureParallel, s.writeBack);
    readSpin(store, Keys::IBMParallel, s.ibmParallel, s.writeBack);
    readSpin(store, Keys::OpenAIParallel, s.openAIParallel, s.writeBack);
    readSpin(store, Keys::DeepLParallel, s.deepLParallel, s.writeBack);
    readSpin(store, Keys::LibreTranslateParallel, s.libreTranslateParallel, s.writeBack);
    readText(store, Keys::DeepLFormality, s.deepLFormality);
    readAddress(store, Keys::LibreTranslateURL, s.libreTranslateUrl);

    readText(store, Keys::PythonDirectory, s.pythonDirectory);

    // Every Language-type row of the table is read, so a new language box needs only a table
    // entry. Keys absent from the store leave no entry.
    for (const SettingDefinition &setting : settingsTable()) {
        if (setting.type != SettingDefinition::Type::Language)
            continue;
        if (std::optional<QString> stored = store.value(setting.keyName()))
            s.languageEntries.insert(setting.keyName(), *stored);
    }
    s.apertiumMarkUnknown = store.readString(QLatin1StringView(Keys::ApertiumMarkUnknown)) == u"ON";
    // Passing the table default keeps quality checks following that default when the key is
    // missing.
    s.qualityChecks = store.readString(QLatin1StringView(Keys::QualityChecks),
                                       defaultText(Keys::QualityChecks)) == u"ON";

    readAddress(store, Keys::AzureEndpoint, s.azureEndpoint);
    readAddress(store, Keys::OpenAIEndpoint, s.openAIEndpoint);
    readAddress(store, Keys::FeedbackURL, s.feedbackUrl);
    readAddress(store, Keys::UpdateURL, s.updateUrl);
    readAddress(store, Keys::HelpHost, s.helpHost);
    return s;
}

} // namespace App
