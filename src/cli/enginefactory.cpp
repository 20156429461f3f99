#include "enginefactory.h"

#include "app/credentialstore.h"
#include "app/datafolder.h"
#include "app/endpoints.h"
#include "app/settingkeys.h"
#include "engines/apertiumengine.h"
#include "engines/apertiuminstallation.h"
#include "engines/argos/argosengine.h"
#include "engines/argos/pythondiscovery.h"
#include "engines/azureengine.h"
#include "engines/ibmengine.h"
#include "engines/languageentry.h"
#include "engines/languagelists.h"
#include "engines/openaiengine.h"

namespace Cli {

using Engines::EngineId;

EngineFactory::EngineFactory(const App::StartupSettings &settings)
    : m_settings(settings) {}

LanguageBoxes EngineFactory::languageBoxes(EngineId engine) const {
    LanguageBoxes boxes;
    if (engine == EngineId::Apertium) {
        // Its lists are the installed pairs' languages; a stored entry selects itself.
        const auto installation = Engines::ApertiumInstallation::discover();
        boxes.fromEntries = installation.fromEntries();
        boxes.toEntries = installation.toEntries();
        boxes.fromIndex = Engines::findExactEntry(boxes.fromEntries, m_settings.apertiumFrom);
        if (boxes.fromIndex < 0)
            boxes.fromIndex = installation.defaultFromIndex();
        boxes.toIndex = Engines::findExactEntry(boxes.toEntries, m_settings.apertiumTo);
        if (boxes.toIndex < 0)
            boxes.toIndex = installation.defaultToIndex();
        return boxes;
    }
    boxes.fromEntries = Engines::LanguageLists::fromEntries(engine);
    boxes.toEntries = Engines::LanguageLists::toEntries(engine);
    const App::LanguageChoice &choice = m_settings.language(engine);
    boxes.fromIndex =
        choice.fromIndex >= 0 ? choice.fromIndex : Engines::LanguageLists::defaultFromIndex(engine);
    boxes.toIndex =
        choice.toIndex >= 0 ? choice.toIndex : Engines::LanguageLists::defaultToIndex(engine);
    return boxes;
}

std::unique_ptr<Engines::Engine> EngineFactory::create(EngineId engine,
                                                       const LanguageBoxes &languages,
                                                       QNetworkAccessManager *network,
                                                       QString *errorMessage) const {
    const QString fromCode = Engines::languageCodeOf(languages.fromEntry());
    const QString toCode = Engines::languageCodeOf(languages.toEntry());
    const App::CredentialStore &credentials = App::CredentialStore::instance();

    switch (engine) {
    case EngineId::Azure: {
        Engines::AzureSettings s;
        s.key = credentials.value(QString::fromLatin1(App::Keys::AzureKey));
        s.region = m_settings.azureRegion;
        s.endpoint = m_settings.azureEndpoint;
        s.fromCode = fromCode;
        s.toCode = toCode;
        return std::make_unique<Engines::AzureEngine>(network, s);
    }
    case EngineId::Ibm: {
        Engines::IbmSettings s;
        s.key = credentials.value(QString::fromLatin1(App::Keys::IBMAPI));
        s.serviceUrl = m_settings.ibmUrl;
        s.fromCode = fromCode;
        s.toCode = toCode;
        return std::make_unique<Engines::IbmEngine>(network, s);
    }
    case EngineId::OpenAI: {
        Engines::OpenAISettings s;
        s.key = credentials.value(QString::fromLatin1(App::Keys::OpenAIKey));
        s.endpoint = m_settings.openAIEndpoint;
        s.model = m_settings.openAIModel;
        s.temperature = m_settings.openAITemperature;
        s.maxTokens = m_settings.openAITokens;
        s.delayMs = m_settings.openAIDelay;
        s.fromEntry = languages.fromEntry();
        s.toEntry = languages.toEntry();
        // The command line selects by name, so it can never pick "Auto Detect"; a stored
        // choice can.
        s.autoDetect = languages.fromIndex == 0;
        return std::make_unique<Engines::OpenAIEngine>(network, s);
    }
    case EngineId::Argos: {
        auto argos = std::make_unique<Engines::ArgosEngine>();
        QString python = m_settings.pythonDirectory;
        if (python.isEmpty())
            python = Engines::PythonDiscovery::find(App::DataFolder::path());
        argos->setPythonDirectorySource([python] { return python; });
        argos->setLanguagePairSource([fromCode, toCode] {
            return Engines::ArgosEngine::LanguagePair{fromCode, toCode};
        });
        return argos;
    }
    case EngineId::Apertium: {
        auto apertium = std::make_unique<Engines::ApertiumEngine>();
        apertium->setLanguages(languages.fromEntry(), languages.toEntry());
        apertium->setMarkUnknown(m_settings.apertiumMarkUnknown);
        return apertium;
    }
    }
    if (errorMessage)
        *errorMessage = QStringLiteral("The engine \"%1\" is not available in this build.")
                            .arg(Engines::engineIdName(engine));
    return nullptr;
}

} // namespace Cli
