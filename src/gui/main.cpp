#include <QApplication>
#include <QLabel>

#include "app/productinfo.h"

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(App::ProductInfo::productName());
    QLabel label(App::ProductInfo::applicationTitle());
    label.setWindowTitle(App::ProductInfo::applicationTitle());
    label.resize(679, 564);
    label.show();
    return QApplication::exec();
}
