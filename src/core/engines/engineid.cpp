#include "engines/engineid.h"

#include <array>

namespace Engines {

namespace {

struct EngineName {
    EngineId id;
    const char16_t *name;
};

constexpr std::array<EngineName, 5> engineNames{{
    {EngineId::Argos, u"argos"},
    {EngineId::Azure, u"azure"},
    {EngineId::Ibm, u"ibm"},
    {EngineId::OpenAI, u"openai"},
    {EngineId::Apertium, u"apertium"},
}};

} // namespace

QString engineIdName(EngineId id) {
    for (const EngineName &e : engineNames) {
        if (e.id == id)
            return QString::fromUtf16(e.name);
    }
    return {};
}

std::optional<EngineId> engineFromName(QStringView name) {
    for (const EngineName &e : engineNames) {
        if (name == QStringView(e.name))
            return e.id;
    }
    return std::nullopt;
}

} // namespace Engines
