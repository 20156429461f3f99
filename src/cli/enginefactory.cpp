#include "enginefactory.h"

#include "app/credentialstore.h"
#include "app/endpoints.h"
#include "app/settingkeys.h"
#include "engines/azureengine.h"
#include "engines/languageentry.h"
#include "engines/languagelists.h"

namespace Cli {

using Engines::EngineId;

EngineFactory::EngineFactory(const App::StartupSettings &settings)
    : m_settings(settings) {}

LanguageBoxes EngineFactory::languageBoxes(EngineId engine) const {
    LanguageBoxes boxes;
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
    default:
        break;
    }
    if (errorMessage)
        *errorMessage = QStringLiteral("The engine \"%1\" is not available in this build.")
                            .arg(Engines::engineIdName(engine));
    return nullptr;
}

} // namespace Cli
