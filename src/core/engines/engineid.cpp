/*
 * Maps each engine id to its name and to the settings keys of its two language boxes, all through
 * one constant table. Lookups by name and by id scan that table, while the key lookups go straight
 * to the row at the id's number.
 */
#include "engines/engineid.h"

#include "app/settingkeys.h"

#include <array>

namespace Engines {

namespace {

struct EngineName {
    EngineId id;
    const char16_t *name;
    const char *fromKey;
    const char *toKey;
};

// The row order must follow the enum's numbers, since named() picks a row by the id's value: Ibm
// is 2, so its keys are in the third row.
constexpr std::array<EngineName, 7> engineNames{{
    {EngineId::Argos, u"argos", App::Keys::ArgosFrom, App::Keys::ArgosTo},
    {EngineId::Azure, u"azure", App::Keys::AzureFrom, App::Keys::AzureTo},
    {EngineId::Ibm, u"ibm", App::Keys::IBMFrom, App::Keys::IBMTo},
    {EngineId::OpenAI, u"openai", App::Keys::OpenAIFrom, App::Keys::OpenAITo},
    {EngineId::Apertium, u"apertium", App::Keys::ApertiumFrom, App::Keys::ApertiumTo},
    {EngineId::DeepL, u"deepl", App::Keys::DeepLFrom, App::Keys::DeepLTo},
    {EngineId::LibreTranslate, u"libretranslate", App::Keys::LibreTranslateFrom,
     App::Keys::LibreTranslateTo},
}};

// Goes straight to the row at the id's number, without checking that its id matches.
const EngineName &named(EngineId id) {
    return engineNames[std::size_t(id)];
}

} // namespace

// Scans instead of indexing, so an id with no row gives an empty string.
QString engineIdName(EngineId id) {
    for (const EngineName &e : engineNames) {
        if (e.id == id)
            return QString::fromUtf16(e.name);
    }
    return {};
}

const char *fromSettingKey(EngineId id) {
    return named(id).fromKey;
}

const char *toSettingKey(EngineId id) {
    return named(id).toKey;
}

// The comparison is exact and case-sensitive: "deepl" finds DeepL, while "DeepL" finds nothing.
std::optional<EngineId> engineFromName(QStringView name) {
    for (const EngineName &e : engineNames) {
        if (name == QStringView(e.name))
            return e.id;
    }
    return std::nullopt;
}

} // namespace Engines
