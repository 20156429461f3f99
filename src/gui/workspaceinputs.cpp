/*
 * Adapts a WorkspacePage to the engine-input interface. Field values and language entries are read
 * from the page on every call, while the three service endpoints and the settings that have no
 * field are read once, in the constructor. Because the page is held through a QPointer, each
 * accessor falls back to empty values once the page is gone.
 */
#include "workspaceinputs.h"

#include "app/endpoints.h"
#include "app/settingkeys.h"
#include "app/settingsstore.h"
#include "workspacepage.h"

#include <QComboBox>

namespace Gui {

WorkspaceInputs::WorkspaceInputs(WorkspacePage *page)
    : m_page(page)
    , m_azureEndpoint(App::Endpoints::azure())
    , m_openAIEndpoint(App::Endpoints::openAI())
    , m_deepLEndpoint(App::Endpoints::deepL()) {
    // Settings without a field in the window, as settings.ini holds them when the run starts.
    for (const char *key : {App::Keys::RetrySeconds, App::Keys::OpenAIReasoningTokens,
                            App::Keys::OpenAIReasoningEffort}) {
        const QString name = QString::fromLatin1(key);
        if (const std::optional<QString> stored = App::SettingsStore::instance().value(name))
            m_fileOnly.insert(name, *stored);
    }
}

Engines::EngineSettings WorkspaceInputs::settings() const {
    Engines::SettingTexts texts;
    // With no page left, only the endpoints and the file-only settings are passed on.
    if (m_page)
        texts = m_page->fieldValues();
    texts.insert(QString::fromLatin1(App::Keys::AzureEndpoint), m_azureEndpoint);
    texts.insert(QString::fromLatin1(App::Keys::OpenAIEndpoint), m_openAIEndpoint);
    texts.insert(QString::fromLatin1(App::Keys::DeepLEndpoint), m_deepLEndpoint);
    // QHash::insert replaces an existing key, so these file values and the endpoints above
    // override any field value that shares their key.
    for (auto it = m_fileOnly.cbegin(); it != m_fileOnly.cend(); ++it)
        texts.insert(it.key(), it.value());
    return Engines::EngineSettings::fromTexts(texts);
}

QString WorkspaceInputs::fromEntry() const {
    return m_page ? m_page->fromEntry() : QString();
}

QString WorkspaceInputs::toEntry() const {
    return m_page ? m_page->toEntry() : QString();
}

bool WorkspaceInputs::autoDetect() const {
    // Only the OpenAI From list starts with "Auto Detect", the one entry without a code.
    return m_page && m_page->engine() == Engines::EngineId::OpenAI &&
           m_page->fromBox()->currentIndex() == 0;
}

} // namespace Gui
