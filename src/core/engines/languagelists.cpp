/*
 * Maps an engine id to its fixed From and To lists and to its default positions; OpenAI's To box
 * uses Azure's list. Apertium and LibreTranslate get the empty list and -1, since their entries
 * come from the installation or the server.
 */
#include "engines/languagelists.h"

#include "engines/languageentry.h"

namespace Engines {

namespace {

// A function-local static returns a reference that stays valid, as the callers hand out the result
// by const reference.
const QStringList &emptyList() {
    static const QStringList list;
    return list;
}

} // namespace

const QStringList &LanguageLists::fromEntries(EngineId engine) {
    switch (engine) {
    case EngineId::Argos:
        return argos();
    case EngineId::Azure:
        return azure();
    case EngineId::Ibm:
        return ibm();
    case EngineId::OpenAI:
        return openAIFrom();
    case EngineId::DeepL:
        return deepLFrom();
    case EngineId::Apertium:
    case EngineId::LibreTranslate:
        break;
    }
    return emptyList();
}

const QStringList &LanguageLists::toEntries(EngineId engine) {
    switch (engine) {
    case EngineId::Argos:
        return argos();
    case EngineId::Azure:
    case EngineId::OpenAI:
        return azure();
    case EngineId::Ibm:
        return ibm();
    case EngineId::DeepL:
        return deepLTo();
    case EngineId::Apertium:
    case EngineId::LibreTranslate:
        break;
    }
    return emptyList();
}

int LanguageLists::defaultFromIndex(EngineId engine) {
    switch (engine) {
    case EngineId::Argos:
        // These are fixed positions that hold only while their lists keep their order; DeepL's
        // positions are looked up by code instead.
        return 17;
    case EngineId::Azure:
        return 23;
    case EngineId::Ibm:
        return 12;
    case EngineId::OpenAI:
        return 24; // one below Azure's: "Auto Detect" comes first
    case EngineId::DeepL:
        // Found by code: the list grows as DeepL adds languages.
        return findEntryByCode(deepLFrom(), u"EN");
    case EngineId::Apertium:
    case EngineId::LibreTranslate:
        break;
    }
    return -1;
}

int LanguageLists::defaultToIndex(EngineId engine) {
    switch (engine) {
    case EngineId::Argos:
        return 37;
    case EngineId::Azure:
    case EngineId::OpenAI:
        return 48;
    case EngineId::Ibm:
        return 26;
    case EngineId::DeepL:
        // findEntryByCode ignores ASCII case and gives -1 when no entry carries the code.
        return findEntryByCode(deepLTo(), u"JA");
    case EngineId::Apertium:
    case EngineId::LibreTranslate:
        break;
    }
    return -1;
}

} // namespace Engines
