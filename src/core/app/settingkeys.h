#pragma once

// Names of the keys in section `Settings` of settings.ini. Spelled exactly as stored; lookups in
// the file ignore letter case.
namespace App::Keys {

inline constexpr auto Section = "Settings";

inline constexpr auto PreserveEmptyLines = "PreserveEmptyLines";
inline constexpr auto LineEndings = "LineEndings";
inline constexpr auto IBMURL = "IBMURL";
inline constexpr auto IBMAPI = "IBMAPI";
inline constexpr auto AzureKey = "AzureKey";
inline constexpr auto AzureRegion = "AzureRegion";
inline constexpr auto OpenAIKey = "OpenAIKey";
inline constexpr auto OpenAIModel = "OpenAIModel";
inline constexpr auto OpenAITemperature = "OpenAITemperature";
inline constexpr auto OpenAITokens = "OpenAITokens";
inline constexpr auto OpenAIDelay = "OpenAIDelay";
inline constexpr auto PythonDirectory = "PythonDirectory";
inline constexpr auto IBMFrom = "IBMFrom";
inline constexpr auto IBMTo = "IBMTo";
inline constexpr auto AzureFrom = "AzureFrom";
inline constexpr auto AzureTo = "AzureTo";
inline constexpr auto OpenAIFrom = "OpenAIFrom";
inline constexpr auto OpenAITo = "OpenAITo";
inline constexpr auto ArgosFrom = "ArgosFrom";
inline constexpr auto ArgosTo = "ArgosTo";

// Requests a web engine keeps in flight at once.
inline constexpr auto AzureParallel = "AzureParallel";
inline constexpr auto IBMParallel = "IBMParallel";
inline constexpr auto OpenAIParallel = "OpenAIParallel";

// How long a request to a web service is sent again after passing failures, in seconds.
inline constexpr auto RetrySeconds = "RetrySeconds";

// Reasoning models: the tokens they may think with beside Max Tokens, and how hard.
inline constexpr auto OpenAIReasoningTokens = "OpenAIReasoningTokens";
inline constexpr auto OpenAIReasoningEffort = "OpenAIReasoningEffort";

// Endpoints and maker addresses, so other clouds, local servers and test fakes can be used.
inline constexpr auto AzureEndpoint = "AzureEndpoint";
inline constexpr auto OpenAIEndpoint = "OpenAIEndpoint";
inline constexpr auto FeedbackURL = "FeedbackURL";
inline constexpr auto UpdateURL = "UpdateURL";
inline constexpr auto HelpHost = "HelpHost";

// The offline rule-based engine.
inline constexpr auto ApertiumFrom = "ApertiumFrom";
inline constexpr auto ApertiumTo = "ApertiumTo";
inline constexpr auto ApertiumMarkUnknown = "ApertiumMarkUnknown";

// DeepL API v2.
inline constexpr auto DeepLKey = "DeepLKey";
inline constexpr auto DeepLEndpoint = "DeepLEndpoint";
inline constexpr auto DeepLFormality = "DeepLFormality";
inline constexpr auto DeepLFrom = "DeepLFrom";
inline constexpr auto DeepLTo = "DeepLTo";
inline constexpr auto DeepLParallel = "DeepLParallel";

// A LibreTranslate server, usually one of the user's own.
inline constexpr auto LibreTranslateURL = "LibreTranslateURL";
inline constexpr auto LibreTranslateKey = "LibreTranslateKey";
inline constexpr auto LibreTranslateFrom = "LibreTranslateFrom";
inline constexpr auto LibreTranslateTo = "LibreTranslateTo";
inline constexpr auto LibreTranslateParallel = "LibreTranslateParallel";

// Quality checks on every translated row.
inline constexpr auto QualityChecks = "QualityChecks";
// The translation memory: rows already translated are not sent again.
inline constexpr auto UseMemory = "UseMemory";

// Per-user values (kept in the user's native settings store, not in settings.ini).
inline constexpr auto ShowUpdate = "ShowUpdate";
inline constexpr auto LastUpdateCheck = "LastUpdateCheck";
inline constexpr auto LastUpdateCheckCount = "LastUpdateCheckCount";

} // namespace App::Keys
