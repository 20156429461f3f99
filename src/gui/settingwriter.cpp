#include "settingwriter.h"

#include "app/credentialstore.h"
#include "app/productinfo.h"
#include "app/settingsstore.h"
#include "localisation/interfacetexts.h"
#include "messagebox.h"

namespace Gui {

QString keyringNotice(App::CredentialStore &store) {
    // Worded when it is told, so that it speaks the interface language loaded by then.
    const QString file = store.takeNoticeFile();
    if (file.isEmpty())
        return {};
    return Localisation::tr(App::CredentialStore::noticeText()).arg(file);
}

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
    const QString told = keyringNotice(store);
    if (notice)
        *notice = told;
    else if (!told.isEmpty())
        showInformation(parent, App::ProductInfo::productName(), told);
    return true;
}

} // namespace Gui
