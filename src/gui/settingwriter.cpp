#include "settingwriter.h"

#include "app/settingsstore.h"
#include "messagebox.h"

namespace Gui {

bool writeSetting(QWidget *parent, const QString &key, const QString &value) {
    App::SettingsStore &store = App::SettingsStore::instance();
    if (store.writeString(key, value))
        return true;
    showError(parent, store.lastError());
    return false;
}

bool writeCredential(QWidget *parent, const QString &key, const QString &value) {
    Q_UNUSED(parent);
    Q_UNUSED(key);
    Q_UNUSED(value);
    return true;
}

} // namespace Gui
