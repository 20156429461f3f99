/*
 * Resolves each service address by one shared rule: a non-blank environment variable wins, then a
 * non-blank value in the store, then the compiled default. Every address has two overloads, and
 * the one without a store reads SettingsStore::instance(). Since the store reads the file on each
 * call, an edit to settings.ini shows on the next lookup.
 */
#include "app/endpoints.h"

#include "app/settingkeys.h"
#include "app/settingsstore.h"

namespace App {

namespace {

// Base strips trailing slashes so a path can be appended. Full returns the address exactly as
// resolved.
enum class Shape { Base, Full };

QString resolve(const SettingsStore &store, const char *key, const char *variable,
                const char *fallback, Shape shape) {
    // Values made only of blanks count as absent at both levels: a variable set to "  " falls
    // through to the file, and then to the default.
    QString address = qEnvironmentVariable(variable).trimmed();
    if (address.isEmpty())
        address = store.readString(QLatin1StringView(key)).trimmed();
    if (address.isEmpty())
        address = QLatin1StringView(fallback);
    if (shape == Shape::Base) {
        while (address.endsWith(u'/'))
            address.chop(1);
    }
    return address;
}

} // namespace

QString Endpoints::azure(const SettingsStore &store) {
    return resolve(store, Keys::AzureEndpoint, "MIRELUND_AZURE_ENDPOINT", DefaultAzure,
                   Shape::Base);
}

QString Endpoints::openAI(const SettingsStore &store) {
    return resolve(store, Keys::OpenAIEndpoint, "MIRELUND_OPENAI_ENDPOINT", DefaultOpenAI,
                   Shape::Base);
}

QString Endpoints::feedback(const SettingsStore &store) {
    return resolve(store, Keys::FeedbackURL, "MIRELUND_FEEDBACK_URL", DefaultFeedback, Shape::Full);
}

QString Endpoints::update(const SettingsStore &store) {
    return resolve(store, Keys::UpdateURL, "MIRELUND_UPDATE_URL", DefaultUpdate, Shape::Full);
}

QString Endpoints::helpHost(const SettingsStore &store) {
    return resolve(store, Keys::HelpHost, "MIRELUND_HELP_HOST", DefaultHelpHost, Shape::Base);
}

QString Endpoints::deepL(const SettingsStore &store) {
    // The fallback is empty, so with neither a variable nor a setting the result is an empty
    // string.
    return resolve(store, Keys::DeepLEndpoint, "MIRELUND_DEEPL_ENDPOINT", "", Shape::Base);
}

QString Endpoints::libreTranslate(const SettingsStore &store) {
    return resolve(store, Keys::LibreTranslateURL, "MIRELUND_LIBRETRANSLATE_URL",
                   DefaultLibreTranslate, Shape::Base);
}

QString Endpoints::azure() {
    return azure(SettingsStore::instance());
}

QString Endpoints::openAI() {
    return openAI(SettingsStore::instance());
}

QString Endpoints::feedback() {
    return feedback(SettingsStore::instance());
}

QString Endpoints::update() {
    return update(SettingsStore::instance());
}

QString Endpoints::helpHost() {
    return helpHost(SettingsStore::instance());
}

QString Endpoints::deepL() {
    return deepL(SettingsStore::instance());
}

QString Endpoints::libreTranslate() {
    return libreTranslate(SettingsStore::instance());
}

} // namespace App
