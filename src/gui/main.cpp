#include <QApplication>

#include "app/credentialstore.h"
#include "app/productinfo.h"
#include "app/settingsstore.h"
#include "argosbridge.h"
#include "icons.h"
#include "localisation/interfacetexts.h"
#include "mainwindow.h"
#include "makerservices.h"
#include "messagebox.h"
#include "runcontroller.h"

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(App::ProductInfo::productName());
    QApplication::setOrganizationName(App::ProductInfo::companyName());
    QApplication::setApplicationVersion(App::ProductInfo::fullVersion());
    QApplication::setDesktopFileName(QStringLiteral("mirelund"));
    QApplication::setWindowIcon(Gui::bundledIcon(QStringLiteral("mirelund")));

    Gui::MainWindow window;
    window.restoreSettings(App::SettingsStore::instance());
    App::CredentialStore &credentials = App::CredentialStore::instance();
    credentials.load(App::SettingsStore::instance());
    window.restoreCredentials(credentials);
    Gui::installArgosBridge(window);
    // The interface language comes last: everything before it speaks English.
    const QString languageError = Localisation::InterfaceTexts::load();
    Gui::installMakerServices(window);
    Gui::installTranslationRuns(window);
    window.show();
    if (!languageError.isEmpty())
        Gui::showError(&window, languageError);
    return QApplication::exec();
}
