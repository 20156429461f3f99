#include <QApplication>

#include "app/productinfo.h"
#include "app/settingsstore.h"
#include "icons.h"
#include "mainwindow.h"
#include "makerservices.h"

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(App::ProductInfo::productName());
    QApplication::setOrganizationName(App::ProductInfo::companyName());
    QApplication::setApplicationVersion(App::ProductInfo::fullVersion());
    QApplication::setDesktopFileName(QStringLiteral("mirelund"));
    QApplication::setWindowIcon(Gui::bundledIcon(QStringLiteral("mirelund")));

    Gui::MainWindow window;
    window.restoreSettings(App::SettingsStore::instance());
    Gui::installMakerServices(window);
    window.show();
    return QApplication::exec();
}
