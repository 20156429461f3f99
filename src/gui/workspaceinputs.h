#pragma once

#include "engines/enginesettings.h"

#include <QPointer>

namespace Gui {

class WorkspacePage;

/// An engine's settings and languages as a workspace's fields and boxes hold them at the
/// moment they are asked for, with the service addresses and the settings that have no field
/// as they were when the run began.
class WorkspaceInputs : public Engines::EngineInputs {
public:
    explicit WorkspaceInputs(WorkspacePage *page);

    Engines::EngineSettings settings() const override;
    QString fromEntry() const override;
    QString toEntry() const override;
    bool autoDetect() const override;

private:
    QPointer<WorkspacePage> m_page;
    QString m_azureEndpoint;
    QString m_openAIEndpoint;
    QString m_deepLEndpoint;
    Engines::SettingTexts m_fileOnly; // settings.ini's values for settings without a field
};

} // namespace Gui
