#include <QApplication>

#include "app/credentialstore.h"
#include "app/productinfo.h"
#include "app/settingsstore.h"
#include "argosbridge.h"
#include "commandlinerun.h"
#include "filecommands.h"
#include "foldercommands.h"
#include "glossarycommands.h"
#include "icons.h"
#include "localisation/interfacetexts.h"
#include "mainwindow.h"
#include "makerservices.h"
#include "memorycommands.h"
#include "messagebox.h"
#include "qttranslations.h"
#include "qualitycommands.h"
#include "runcontroller.h"
#include "settingwriter.h"

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(App::ProductInfo::productName());
    QApplication::setOrganizationName(App::ProductInfo::companyName());
    QApplication::setApplicationVersion(App::ProductInfo::fullVersion());
    QApplication::setDesktopFileName(QStringLiteral("com.telvaro.Mirelund"));
    QApplication::setWindowIcon(Gui::bundledIcon(QStringLiteral("mirelund")));

    Gui::MainWindow window;
    window.restoreSettings(App::SettingsStore::instance());
    App::CredentialStore &credentials = App::CredentialStore::instance();
    credentials.load(App::SettingsStore::instance());
    window.restoreCredentials(credentials);
    Gui::installArgosBridge(window);
    // The interface language comes last: everything before it speaks English.
    const QString languageError = Localisation::InterfaceTexts::load();
    // Qt's own texts (file dialogs, standard buttons) follow the same language.
    if (!Localisation::InterfaceTexts::loadedFile().isEmpty())
        Gui::installQtTranslations(Gui::interfaceLocale());
    Gui::installMakerServices(window);
    Gui::RunController *runs = Gui::installTranslationRuns(window);
    Gui::installFileCommands(window);
    Gui::installFolderCommands(window, *runs);
    Gui::installQualityCommands(window, *runs);
    Gui::installMemoryCommands(window);
    Gui::installGlossaryCommands(window);
    // Arguments that are all files (a file manager's "Open With") load like a drop; any other
    // arguments run one batch unattended. Both start shortly after the loop starts.
    const QStringList arguments = QApplication::arguments().mid(1);
    Gui::CommandLineRun *commandLine = nullptr;
    if (!window.openFilesFromArguments(arguments)) {
        commandLine = new Gui::CommandLineRun(window, *runs, arguments);
        commandLine->schedule();
    }
    window.show();
    if (!languageError.isEmpty())
        Gui::showError(&window, languageError);
    // Once: where the keys went when no keyring answered, or why one could not be moved.
    if (const QString notice = Gui::keyringNotice(credentials); !notice.isEmpty())
        Gui::showInformation(&window, App::ProductInfo::productName(), notice);
    if (!credentials.lastError().isEmpty())
        Gui::showError(&window, credentials.lastError());
    const int exitCode = QApplication::exec();
    return exitCode != 0 ? exitCode : (commandLine ? commandLine->exitCode() : 0);
}
