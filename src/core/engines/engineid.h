#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace Engines {

/// The translation engines, numbered by the page index of their tab.
enum class EngineId {
    Argos = 0,
    Azure = 1,
    Ibm = 2,
    OpenAI = 3,
    Apertium = 4,
    DeepL = 5,
    LibreTranslate = 6,
};

/// The engine's id as the command line and the settings name it: "argos", "azure", "ibm",
/// "openai", "apertium", "deepl", "libretranslate".
QString engineIdName(EngineId id);

/// The settings keys of the engine's language boxes (`AzureFrom`, `AzureTo`, ...).
const char *fromSettingKey(EngineId id);
const char *toSettingKey(EngineId id);

/// The engine with exactly this (lower-case) id, or nothing.
std::optional<EngineId> engineFromName(QStringView name);

} // namespace Engines
