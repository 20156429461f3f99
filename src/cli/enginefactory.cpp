/*
 * Turns the stored startup settings into the language boxes and engine objects a command-line run
 * needs. languageBoxes picks an engine's entry lists and selected positions, and create reads the
 * chosen entries back from those boxes to build the engine for that pair, so its indexes must
 * point at real entries. The web engines are built by the shared engine factory from a context
 * whose setting callback answers from the credential store or the copied settings; Argos and
 * Apertium are built here directly. The settings are copied when the factory is made, so later
 * changes to the stored settings are not seen.
 */
#include "enginefactory.h"

#include "app/credentialstore.h"
#include "app/datafolder.h"
#include "app/endpoints.h"
#include "app/settingkeys.h"
#include "engines/apertium/apertiumengine.h"
#include "engines/apertium/apertiuminstallation.h"
#include "engines/argos/argosengine.h"
#include "engines/argos/pythondiscovery.h"
#include "engines/enginefactory.h"
#include "engines/languageentry.h"
#include "engines/languagelists.h"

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
        // A stored name that is not among the installed pairs' entries gives a negative index, and
        // the installation's default position is used instead; the target box below works the same
        // way.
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
    // A negative stored index means no choice was stored, so the engine's default position is
    // used. A stored index of zero or more is taken as is.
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
    // The codes are captured by value in the Argos pair source, so that engine keeps this call's
    // pair even if the boxes change later.
    const QString fromCode = Engines::languageCodeOf(languages.fromEntry());
    const QString toCode = Engines::languageCodeOf(languages.toEntry());
    const App::CredentialStore &credentials = App::CredentialStore::instance();

    switch (engine) {
    case EngineId::Azure:
    case EngineId::Ibm:
    case EngineId::OpenAI: {
        // The web engines are made as the window makes them, from the values its fields
        // would hold.
        Engines::EngineContext context;
        context.engine = engine;
        // The callback holds this factory, so the factory has to outlive any later use of the
        // callback. Credential keys are checked first, so a key in the credential store is always
        // answered from there.
        context.setting = [this, &credentials](const QString &key) -> QString {
            if (App::CredentialStore::keyNames().contains(key))
                return credentials.value(key);
            if (key == QLatin1String(App::Keys::AzureRegion))
                return m_settings.azureRegion;
            if (key == QLatin1String(App::Keys::IBMURL))
                return m_settings.ibmUrl;
            if (key == QLatin1String(App::Keys::OpenAIModel))
                return m_settings.openAIModel;
            if (key == QLatin1String(App::Keys::OpenAITemperature))
                return m_settings.openAITemperature;
            // Every key is answered as a QString, so the numeric settings are turned into text; an
            // unknown key gets an empty string.
            if (key == QLatin1String(App::Keys::OpenAITokens))
                return QString::number(m_settings.openAITokens);
            if (key == QLatin1String(App::Keys::OpenAIDelay))
                return QString::number(m_settings.openAIDelay);
            return {};
        };
        context.azureEndpoint = m_settings.azureEndpoint;
        context.openAIEndpoint = m_settings.openAIEndpoint;
        context.fromEntry = languages.fromEntry();
        context.toEntry = languages.toEntry();
        // The command line selects by name, so it never picks "Auto Detect"; a stored choice
        // can.
        context.autoDetect = engine == EngineId::OpenAI && languages.fromIndex == 0;
        context.network = network;
        // The shared factory's pointer is wrapped here, so ownership passes to the caller.
        return std::unique_ptr<Engines::Engine>(Engines::EngineFactory::create(context));
    }
    case EngineId::Argos: {
        auto argos = std::make_unique<Engines::ArgosEngine>();
        QString python = m_settings.pythonDirectory;
        // An empty stored directory is filled in by PythonDiscovery::find from the data folder
        // path; the result is fixed now, and the source returns that same string on every call.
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
    // Reached for any engine id the switch does not handle, LibreTranslate among them.
    // errorMessage may be null, and then the null return alone reports the failure.
    if (errorMessage)
        *errorMessage = QStringLiteral("The engine \"%1\" is not available in this build.")
                            .arg(Engines::engineIdName(engine));
    return nullptr;
}

} // namespace Cli
