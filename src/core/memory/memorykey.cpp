/*
 * Builds the key that identifies translation memory rows. The key holds the engine's name, the
 * source and target language codes, and a variant text carrying the engine settings that change
 * its output for that pair. forRun derives the codes first and passes them to variantOf, so two
 * runs share rows only when all four parts agree.
 */
#include "memory/memorykey.h"

#include "engines/languageentry.h"
#include "engines/languagelists.h"
#include "engines/web/deeplengine.h"
#include "engines/web/webservice.h"

namespace Memory {

MemoryKey MemoryKey::forRun(Engines::EngineId engine, const Engines::EngineSettings &settings,
                            const QString &fromEntry, const QString &toEntry, bool autoDetect) {
    MemoryKey key;
    key.engine = Engines::engineIdName(engine);
    // "Auto Detect" has no code: such rows are kept apart from any source language.
    key.sourceLanguage = autoDetect ? QString() : Engines::languageCodeOf(fromEntry);
    key.targetLanguage = Engines::languageCodeOf(toEntry);
    // variantOf receives the codes already derived, so under auto-detect its source code is empty.
    key.variant = variantOf(engine, settings, key.sourceLanguage, key.targetLanguage, autoDetect);
    return key;
}

QString MemoryKey::variantOf(Engines::EngineId engine, const Engines::EngineSettings &settings,
                             const QString &fromCode, const QString &toCode, bool autoDetect) {
    using Engines::EngineId;
    switch (engine) {
    case EngineId::Azure:
        return {};
    case EngineId::OpenAI:
        // Trimming keeps stray spaces in the settings from splitting otherwise equal runs, and the
        // prompt part tells auto-detect runs ("to") from those with a source language ("from-to").
        return QStringLiteral("model=") + settings.openAIModel.trimmed() +
               QStringLiteral(";temperature=") + settings.openAITemperature.trimmed() +
               QStringLiteral(";prompt=") +
               (autoDetect ? QStringLiteral("to") : QStringLiteral("from-to"));
    case EngineId::Ibm: {
        // A pair without a model of its own goes through English: another output.
        const QString pair = fromCode + u'-' + toCode;
        if (Engines::LanguageLists::ibmModels().contains(pair, Qt::CaseSensitive))
            return QStringLiteral("model=") + pair;
        // A pair "de" to "ja" with no listed model gives "model=de-en,en-ja".
        return QStringLiteral("model=") + fromCode + QStringLiteral("-en,en-") + toCode;
    }
    case EngineId::Argos:
        return QStringLiteral("package=") + fromCode + u'_' + toCode;
    case EngineId::DeepL: {
        // Formality changes the output only where DeepL takes one.
        const bool formal = settings.deepLFormality != u"default" &&
                            Engines::DeepLEngine::targetTakesFormality(toCode);
        return QStringLiteral("formality=") +
               (formal ? settings.deepLFormality : QStringLiteral("default"));
    }
    case EngineId::LibreTranslate:
        // Each server has the models its owner installed.
        return QStringLiteral("server=") +
               Engines::WebService::endpointBase(settings.libreTranslateUrl, {});
    case EngineId::Apertium:
        return QStringLiteral("mode=") + fromCode + u'-' + toCode + QStringLiteral(";unknown=") +
               (settings.apertiumMarkUnknown ? QStringLiteral("marked") : QStringLiteral("plain"));
    }
    // Reached only for an engine value the switch does not list, which gets an empty variant, as
    // Azure does.
    return {};
}

} // namespace Memory
