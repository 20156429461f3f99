#pragma once

#include "app/lineending.h"

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace App {

class SettingsStore;

/// The text right of "Max Tokens:" after a change: tokens × 0.75 rounded up, + " words".
QString wordsLabel(int tokens);
/// The text right of "Delay (ms):" after a change: "No rate limit" for 0, else
/// 60000 / delay (remainder dropped) + " RPM".
QString rateLabel(int delayMs);
/// The two labels before any change.
inline constexpr auto InitialWordsLabel = "750 Words";
inline constexpr auto InitialRateLabel = "600 RPM";

/// The value every setting starts with, as read from settings.ini at start-up. Credentials
/// are not here: they come from the credential store.
struct StartupSettings {
    bool preserveEmptyLines = false;
    App::LineEnding lineEnding = App::LineEnding::CrLf;

    QString ibmUrl;
    QString azureRegion;
    QString openAIModel;
    QString openAITemperature;
    int openAITokens = 0;
    int openAIDelay = 0;
    int azureParallel = 0; ///< requests in flight
    int ibmParallel = 0;
    int openAIParallel = 0;
    int deepLParallel = 0;
    int libreTranslateParallel = 0;
    QString deepLFormality;
    QString libreTranslateUrl;
    QString tokensLabel; /// "750 Words" unless the stored tokens changed the field
    QString delayLabel;  ///< "600 RPM" unless the stored delay changed the field
    /// Empty when not stored (or stored empty): the window then runs the Python discovery and
    /// stores what it finds.
    QString pythonDirectory;

    /// The stored entries of the language boxes by key (`AzureFrom`, `ApertiumTo`, ...), only
    /// those present in the file. The engines match them against their lists.
    QHash<QString, QString> languageEntries;
    bool apertiumMarkUnknown = false;
    /// Quality checks on every translated row (on unless switched off).
    bool qualityChecks = true;

    QString azureEndpoint;
    QString openAIEndpoint;
    QString feedbackUrl;
    QString updateUrl;
    QString helpHost;

    /// Values that differ from their stored text once read and brought into range (a stored
    /// "0" tokens becomes 1, "0x10" becomes 16): the window writes them back as the field's
    /// change would, in this order.
    QList<std::pair<QString, QString>> writeBack;

    /// Reads every setting from @p store (the file is not written).
    static StartupSettings read(const SettingsStore &store);
    /// The built-in defaults (no settings file).
    static StartupSettings defaults();
};

} // namespace App
