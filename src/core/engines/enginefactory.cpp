/*
 * Builds the one engine a run uses, from an engine id, the run's shared EngineInputs and the
 * services the caller hands in. The four web engines read their settings once, when they are made,
 * and keep that copy for the whole run; each also gets the same retry budget and a throughput made
 * of its parallel setting and its own per-request cap. The OpenAI and Argos engines also get
 * closures that hold the shared inputs, so values changed in the window during a run still reach
 * them. Apertium gets the whole language entries and its mark-unknown switch.
 */
#include "engines/enginefactory.h"

#include "engines/apertium/apertiumengine.h"
#include "engines/argos/argosengine.h"
#include "engines/languageentry.h"
#include "engines/web/azureengine.h"
#include "engines/web/deeplengine.h"
#include "engines/web/ibmengine.h"
#include "engines/web/libretranslateengine.h"
#include "engines/web/libretranslatelanguages.h"
#include "engines/web/openaiengine.h"

namespace Engines {

// Returns null without inputs, and for an id that no case handles; the caller owns the engine it
// gets.
std::unique_ptr<Engine> EngineFactory::create(EngineId engine,
                                              std::shared_ptr<const EngineInputs> inputs,
                                              const EngineServices &services) const {
    if (!inputs)
        return nullptr;
    // A copy taken at this moment: later changes to the inputs reach only what the OpenAI and
    // Argos closures below read again.
    const EngineSettings settings = inputs->settings();
    const QString fromEntry = inputs->fromEntry();
    const QString toEntry = inputs->toEntry();

    // Passing failures are sent again for as long as the setting says, by every web engine.
    RetryPolicy retry;
    // Seconds to milliseconds, e.g. a setting of 30 gives a budget of 30000 ms; a setting of 0
    // gives a budget of 0.
    retry.budgetMs = settings.retrySeconds * 1000;

    switch (engine) {
    case EngineId::Azure: {
        AzureSettings s;
        s.retry = retry;
        s.key = settings.azureKey;
        s.region = settings.azureRegion;
        s.endpoint = settings.azureEndpoint;
        s.fromCode = languageCodeOf(fromEntry);
        s.toCode = languageCodeOf(toEntry);
        // Requests in flight from the setting, paired with the most elements one Azure request may
        // carry.
        s.throughput = {settings.azureParallel, AzureEngine::MaxElements};
        return std::make_unique<AzureEngine>(services.network, s);
    }
    case EngineId::Ibm: {
        IbmSettings s;
        s.retry = retry;
        s.key = settings.ibmKey;
        s.serviceUrl = settings.ibmUrl;
        s.fromCode = languageCodeOf(fromEntry);
        s.toCode = languageCodeOf(toEntry);
        s.throughput = {settings.ibmParallel, IbmEngine::MaxElements};
        return std::make_unique<IbmEngine>(services.network, s);
    }
    case EngineId::OpenAI: {
        OpenAISettings s;
        s.retry = retry;
        s.key = settings.openAIKey;
        s.endpoint = settings.openAIEndpoint;
        s.model = settings.openAIModel;
        s.temperature = settings.openAITemperature;
        s.maxTokens = settings.openAITokens;
        s.reasoningTokens = settings.openAIReasoningTokens;
        s.reasoningEffort = settings.openAIReasoningEffort;
        s.delayMs = settings.openAIDelay;
        s.fromEntry = fromEntry;
        s.toEntry = toEntry;
        s.autoDetect = inputs->autoDetect();
        s.parallel = settings.openAIParallel;
        // Endpoint, languages, auto-detect and the parallel count stay as they are here; only the
        // fields the closure below fills are read again.
        auto openAI = std::make_unique<OpenAIEngine>(services.network, s);
        // Key, model, temperature, token limits, reasoning effort and delay are read again for
        // every row.
        openAI->setSettingsSource([inputs] {
            const EngineSettings now = inputs->settings();
            OpenAISettings fields;
            fields.key = now.openAIKey;
            fields.model = now.openAIModel;
            fields.temperature = now.openAITemperature;
            fields.maxTokens = now.openAITokens;
            fields.reasoningTokens = now.openAIReasoningTokens;
            fields.reasoningEffort = now.openAIReasoningEffort;
            fields.delayMs = now.openAIDelay;
            return fields;
        });
        return openAI;
    }
    case EngineId::Argos: {
        auto argos = std::make_unique<ArgosEngine>();
        // Only an installer that was handed in is set.
        if (services.argosInstaller)
            argos->setInstaller(services.argosInstaller);
        // The Python folder is read at each check and run, the pair for every line.
        argos->setPythonDirectorySource([inputs] { return inputs->settings().pythonDirectory; });
        // The language codes are worked out afresh from the entries at each call, so a language
        // changed in the window is picked up.
        argos->setLanguagePairSource([inputs] {
            return ArgosEngine::LanguagePair{languageCodeOf(inputs->fromEntry()),
                                             languageCodeOf(inputs->toEntry())};
        });
        return argos;
    }
    case EngineId::DeepL: {
        DeepLSettings s;
        s.retry = retry;
        s.key = settings.deepLKey;
        s.endpoint = settings.deepLEndpoint;
        s.fromCode = languageCodeOf(fromEntry);
        s.toCode = languageCodeOf(toEntry);
        s.formality = settings.deepLFormality;
        s.throughput = {settings.deepLParallel, DeepLEngine::MaxTexts};
        return std::make_unique<DeepLEngine>(services.network, s);
    }
    case EngineId::LibreTranslate: {
        LibreTranslateSettings s;
        s.retry = retry;
        s.serverUrl = settings.libreTranslateUrl;
        // The file where the language list of the LibreTranslate server is kept, taken from
        // LibreTranslateLanguages.
        s.cacheFile = LibreTranslateLanguages::cacheFile();
        s.key = settings.libreTranslateKey;
        s.fromCode = languageCodeOf(fromEntry);
        s.toCode = languageCodeOf(toEntry);
        s.throughput = {settings.libreTranslateParallel, LibreTranslateEngine::MaxTexts};
        return std::make_unique<LibreTranslateEngine>(services.network, s);
    }
    case EngineId::Apertium: {
        auto apertium = std::make_unique<ApertiumEngine>();
        // Apertium takes the entries as they are shown, not the codes worked out from them.
        apertium->setLanguages(fromEntry, toEntry);
        apertium->setMarkUnknown(settings.apertiumMarkUnknown);
        return apertium;
    }
    }
    // Reached only for an id value that matches none of the cases above.
    return nullptr;
}

} // namespace Engines
