#pragma once

#include <QString>

namespace App {

class SettingsStore;

/// The addresses of the services the program talks to: built-in defaults, replaced by a
/// non-blank value in settings.ini, replaced in turn by an environment variable.
///
/// | Address   | Key              | Environment variable       |
/// |-----------|------------------|----------------------------|
/// | azure     | `AzureEndpoint`  | MIRELUND_AZURE_ENDPOINT    |
/// | openAI    | `OpenAIEndpoint` | MIRELUND_OPENAI_ENDPOINT   |
/// | feedback  | `FeedbackURL`    | MIRELUND_FEEDBACK_URL      |
/// | update    | `UpdateURL`      | MIRELUND_UPDATE_URL        |
/// | helpHost  | `HelpHost`       | MIRELUND_HELP_HOST         |
/// | deepL     | `DeepLEndpoint`  | MIRELUND_DEEPL_ENDPOINT    |
/// | libreTranslate | `LibreTranslateURL` | MIRELUND_LIBRETRANSLATE_URL |
///
/// DeepL has no fixed default: without a setting its host follows the key (DeepLEngine).
///
/// Base addresses (azure, openAI, helpHost, deepL, libreTranslate) come without a trailing '/',
/// ready for a path.
class Endpoints {
public:
    static constexpr auto DefaultAzure = "https://api.cognitive.microsofttranslator.com";
    static constexpr auto DefaultOpenAI = "https://api.openai.com";
    static constexpr auto DefaultFeedback = "https://www.telvaro.com/php/feedback.php";
    static constexpr auto DefaultUpdate = "https://www.telvaro.com/mirelund/update.json";
    static constexpr auto DefaultHelpHost = "https://www.telvaro.com";
    static constexpr auto DefaultLibreTranslate = "http://127.0.0.1:5000";

    /// From the program's settings file (SettingsStore::instance()).
    static QString azure();
    static QString openAI();
    static QString feedback();
    static QString update();
    static QString helpHost();
    static QString deepL(); ///< empty: chosen by the key
    static QString libreTranslate();

    /// From a given store (tests, other files).
    static QString azure(const SettingsStore &store);
    static QString openAI(const SettingsStore &store);
    static QString feedback(const SettingsStore &store);
    static QString update(const SettingsStore &store);
    static QString helpHost(const SettingsStore &store);
    static QString deepL(const SettingsStore &store);
    static QString libreTranslate(const SettingsStore &store);
};

} // namespace App
