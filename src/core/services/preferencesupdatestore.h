#pragma once

#include "app/userpreferences.h"
#include "services/updatecheck.h"

namespace Services {

/// The update check's values in the user's own preferences (App::UserPreferences).
class PreferencesUpdateStore : public UpdateCheckStore {
public:
    PreferencesUpdateStore() = default;
    /// Keeps the values in an INI file instead (tests).
    explicit PreferencesUpdateStore(const QString &iniFile);

    UpdateCheckRecord load() override;
    void storeLastCheck(const QString &day, int count) override;
    /// The "Update Notifications" switch; written out at once.
    void storeShowUpdate(bool on);

private:
    App::UserPreferences m_preferences;
};

} // namespace Services
