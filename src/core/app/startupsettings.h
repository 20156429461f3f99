#pragma once

#include "engines/engineid.h"

#include <QList>
#include <QString>

#include <utility>

namespace App {

class SettingsStore;

/// The three choices of Options > "Line Endings".
enum class LineEndings { CrLf, LfOnly, CrOnly };

/// The stored text of a choice: "1310", "10", "13".
QString lineEndingsSetting(LineEndings choice);
/// The characters written between lines: "\r\n", "\n", "\r".
QString lineBreak(LineEndings choice);

/// The text right of "Max Tokens:" after a change: tokens × 0.75 rounded up, + " words".
QString wordsLabel(int tokens);
/// The text right of "Delay (ms):" after a change: "No rate limit" for 0, else
/// 60000 / delay (remainder dropped) + " RPM".
QString rateLabel(int delayMs);
/// The two labels before any change.
inline constexpr auto InitialWordsLabel = "750 Words";
inline constexpr auto InitialRateLabel = "600 RPM";

/// A From/To choice as positions in the engine's fixed entry lists.
struct LanguageChoice {
    int fromIndex = -1;
    int toIndex = -1;
};

/// The value every setting starts with, as read from settings.ini at start-up. Credentials
/// are not here: they come from the credential store.
struct StartupSettings {
    static constexpr int MinTokens = 1;
    static constexpr int MaxTokens = 999999999;
    static constexpr int DefaultTokens = 1000;
    static constexpr int MinDelay = 0;
    static constexpr int MaxDelay = 999999999;
    static constexpr int DefaultDelay = 100;

    bool preserveEmptyLines = false;
    LineEndings lineEndings = LineEndings::CrLf;

    QString ibmUrl;
    QString azureRegion;
    QString openAIModel;
    QString openAITemperature;
    int openAITokens = DefaultTokens;
    int openAIDelay = DefaultDelay;
    QString tokensLabel; /// "750 Words" unless the stored tokens changed the field
    QString delayLabel;  ///< "600 RPM" unless the stored delay changed the field
    /// Empty when not stored (or stored empty): the window then runs the Python discovery and
    /// stores what it finds.
    QString pythonDirectory;

    /// Positions in Engines::LanguageLists::fromEntries/toEntries; Apertium's stay -1.
    LanguageChoice languages[5];
    /// Apertium's lists depend on the installed pairs: its stored texts (empty when absent)
    /// are matched by the window once the lists are known.
    QString apertiumFrom;
    QString apertiumTo;
    bool apertiumMarkUnknown = false;

    QString azureEndpoint;
    QString openAIEndpoint;
    QString feedbackUrl;
    QString updateUrl;
    QString helpHost;

    /// Values that differ from their stored text once read and brought into range (a stored
    /// "0" tokens becomes 1, "0x10" becomes 16): the window writes them back as the field's
    /// change would, in this order.
    QList<std::pair<QString, QString>> writeBack;

    const LanguageChoice &language(Engines::EngineId engine) const {
        return languages[int(engine)];
    }

    /// Reads every setting from @p store (the file is not written).
    static StartupSettings read(const SettingsStore &store);
    /// The built-in defaults (no settings file).
    static StartupSettings defaults();
};

} // namespace App
