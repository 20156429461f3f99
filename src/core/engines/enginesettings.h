#pragma once

#include <QHash>
#include <QString>

#include <memory>

namespace App {
class SettingsStore;
class CredentialStore;
} // namespace App

namespace Engines {

/// Setting texts by key (`AzureKey`, `OpenAITokens`, ...), as settings.ini, the credential
/// store or a window's fields hold them.
using SettingTexts = QHash<QString, QString>;

/// Every engine's settings, typed. Made from setting texts in one place, through the program's
/// settings table: a missing key takes its default, numbers are brought into their range.
struct EngineSettings {
    QString azureKey;
    QString azureRegion;
    QString azureEndpoint;
    int azureParallel = 1; ///< requests in flight
    int ibmParallel = 1;
    int openAIParallel = 1;
    QString ibmKey;
    QString ibmUrl;
    QString openAIKey;
    QString openAIEndpoint;
    QString openAIModel;
    QString openAITemperature;
    int openAITokens = 0;
    int openAIReasoningTokens = 0;
    QString openAIReasoningEffort; ///< lower case; "default" leaves it to the model
    int openAIDelay = 0;
    QString pythonDirectory;
    bool apertiumMarkUnknown = false;
    QString deepLKey;
    QString deepLEndpoint;  ///< blank: chosen by the key
    QString deepLFormality; ///< "default", "more" or "less"
    int deepLParallel = 1;
    QString libreTranslateUrl;
    QString libreTranslateKey;
    int libreTranslateParallel = 1;
    int retrySeconds = 0; ///< how long a web request is sent again after passing failures

    static EngineSettings fromTexts(const SettingTexts &texts);
    /// The texts an unattended run uses: settings.ini, the keys from the credential store and
    /// the service addresses with their environment overrides.
    static SettingTexts storedTexts(const App::SettingsStore &store,
                                    const App::CredentialStore &credentials);
};

/// Where an engine finds its settings and languages while it works: the window's fields as
/// they are at this moment, or fixed values for an unattended run. Engines whose settings are
/// read for every line ask again each time.
class EngineInputs {
public:
    virtual ~EngineInputs() = default;
    virtual EngineSettings settings() const = 0;
    virtual QString fromEntry() const = 0; ///< "English [en]"
    virtual QString toEntry() const = 0;
    /// The From box shows "Auto Detect" (the one entry without a code).
    virtual bool autoDetect() const = 0;
};

/// Inputs that do not change during the run.
class FixedEngineInputs : public EngineInputs {
public:
    FixedEngineInputs(EngineSettings settings, QString fromEntry, QString toEntry,
                      bool autoDetect = false)
        : m_settings(std::move(settings))
        , m_fromEntry(std::move(fromEntry))
        , m_toEntry(std::move(toEntry))
        , m_autoDetect(autoDetect) {}

    EngineSettings settings() const override { return m_settings; }
    QString fromEntry() const override { return m_fromEntry; }
    QString toEntry() const override { return m_toEntry; }
    bool autoDetect() const override { return m_autoDetect; }

private:
    EngineSettings m_settings;
    QString m_fromEntry;
    QString m_toEntry;
    bool m_autoDetect;
};

} // namespace Engines
