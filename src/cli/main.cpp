#include <QCoreApplication>
#include <QTextStream>

#include "app/productinfo.h"

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << App::ProductInfo::productName() << ' '
                        << App::ProductInfo::versionString() << '\n';
    return 0;
}
