/*
 * Adapts App::UserPreferences to UpdateCheckStore by mapping the record's three values to
 * preference getters and setters; each write is followed by sync(), so it reaches storage at once.
 */
#include "services/preferencesupdatestore.h"

namespace Services {

PreferencesUpdateStore::PreferencesUpdateStore(const QString &iniFile)
    : m_preferences(iniFile) {}

UpdateCheckRecord PreferencesUpdateStore::load() {
    return {m_preferences.showUpdate(), m_preferences.lastUpdateCheck(),
            m_preferences.lastUpdateCheckCount()};
}

void PreferencesUpdateStore::storeLastCheck(const QString &day, int count) {
    m_preferences.setLastUpdateCheck(day);
    m_preferences.setLastUpdateCheckCount(count);
    m_preferences.sync();
}

void PreferencesUpdateStore::storeShowUpdate(bool on) {
    m_preferences.setShowUpdate(on ? 1 : 0);
    m_preferences.sync();
}

} // namespace Services
