#include "settingwriter.h"

#include "app/credentialstore.h"
#include "app/productinfo.h"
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

bool writeCredential(QWidget *parent, const QString &key, const QString &value, QString *notice) {
    App::CredentialStore &store = App::CredentialStore::instance();
    if (!store.setValue(key, value)) {
        showError(parent, store.lastError());
        return false;
    }
    // Told once: where the keys are kept when no keyring answers.
    const QString told = store.takeNotice();
    if (notice)
        *notice = told;
    else if (!told.isEmpty())
        showInformation(parent, App::ProductInfo::productName(), told);
    return true;
}

} // namespace Gui
