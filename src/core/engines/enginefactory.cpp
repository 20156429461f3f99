#include "engines/enginefactory.h"

#include "app/settingkeys.h"
#include "engines/apertium/apertiumengine.h"
#include "engines/languageentry.h"
#include "engines/web/azureengine.h"
#include "engines/web/ibmengine.h"
#include "engines/web/openaiengine.h"

#include <QHash>

namespace Engines {

namespace {
QHash<int, EngineMaker> &makers() {
    static QHash<int, EngineMaker> registered;
    return registered;
}

QString settingOf(const EngineContext &context, const char *key) {
    return context.setting ? context.setting(QString::fromLatin1(key)) : QString();
}

int numberOf(const EngineContext &context, const char *key, int fallback) {
    bool ok = false;
    const int value = settingOf(context, key).trimmed().toInt(&ok);
    return ok ? value : fallback;
}
} // namespace

void EngineFactory::registerMaker(EngineId engine, EngineMaker maker) {
    makers().insert(int(engine), std::move(maker));
}

Engine *EngineFactory::create(const EngineContext &context, QObject *parent) {
    if (const auto it = makers().constFind(int(context.engine)); it != makers().constEnd())
        return (*it)(context, parent);

    switch (context.engine) {
    case EngineId::Azure: {
        AzureSettings s;
        s.key = settingOf(context, App::Keys::AzureKey);
        s.region = settingOf(context, App::Keys::AzureRegion);
        s.endpoint = context.azureEndpoint;
        s.fromCode = languageCodeOf(context.fromEntry);
        s.toCode = languageCodeOf(context.toEntry);
        return new AzureEngine(context.network, s, parent);
    }
    case EngineId::Ibm: {
        IbmSettings s;
        s.key = settingOf(context, App::Keys::IBMAPI);
        s.serviceUrl = settingOf(context, App::Keys::IBMURL);
        s.fromCode = languageCodeOf(context.fromEntry);
        s.toCode = languageCodeOf(context.toEntry);
        return new IbmEngine(context.network, s, parent);
    }
    case EngineId::OpenAI: {
        OpenAISettings s;
        s.key = settingOf(context, App::Keys::OpenAIKey);
        s.endpoint = context.openAIEndpoint;
        s.model = settingOf(context, App::Keys::OpenAIModel);
        s.temperature = settingOf(context, App::Keys::OpenAITemperature);
        s.maxTokens = numberOf(context, App::Keys::OpenAITokens, 1000);
        s.delayMs = numberOf(context, App::Keys::OpenAIDelay, 100);
        s.fromEntry = context.fromEntry;
        s.toEntry = context.toEntry;
        s.autoDetect = context.autoDetect;
        return new OpenAIEngine(context.network, s, parent);
    }
    case EngineId::Apertium: {
        auto *engine = new ApertiumEngine(parent);
        engine->setLanguages(context.fromEntry, context.toEntry);
        engine->setMarkUnknown(settingOf(context, App::Keys::ApertiumMarkUnknown) == u"ON");
        return engine;
    }
    default:
        return nullptr;
    }
}

} // namespace Engines
