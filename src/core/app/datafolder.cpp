#include "app/datafolder.h"

#include "app/installlayout.h"
#include "app/productinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace App {

namespace {

QString withSlash(QString folder) {
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

} // namespace

QString DataFolder::path() {
    static const QString folder = choose(QCoreApplication::applicationDirPath());
    return folder;
}

QString DataFolder::settingsFile() {
    return path() + QStringLiteral("settings.ini");
}

QString DataFolder::choose(const QString &exeDir) {
    const QString overridden = qEnvironmentVariable("MIRELUND_DATA_DIR");
    if (!overridden.isEmpty()) {
        const QString folder = QDir::cleanPath(QDir(overridden).absolutePath());
        QDir().mkpath(folder); // a failure shows later as the settings file's write error
        return withSlash(folder);
    }

    // An installed program (/usr/bin and its share folder) never writes beside itself, not
    // even when run by root.
    if (!exeDir.isEmpty() && InstallLayout::sharedFolderFor(exeDir).isEmpty() &&
        isFolderWritable(exeDir))
        return withSlash(QDir::cleanPath(QDir(exeDir).absolutePath()));

    // Each level is created on its own; a failure is ignored here and reported by the first
    // write of the settings file. A fresh home may not have the configuration folder itself
    // yet: it is made first, or nothing could ever be saved.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(base);
    QDir dir(base);
    dir.mkdir(ProductInfo::companyName());
    dir.mkdir(ProductInfo::companyName() + u'/' + ProductInfo::productName());
    return withSlash(QDir::cleanPath(base + u'/' + ProductInfo::companyName() + u'/' +
                                     ProductInfo::productName()));
}

bool DataFolder::isFolderWritable(const QString &folder) {
    QFile probe(folder + QStringLiteral("/chk.tmp"));
    if (!probe.open(QIODevice::ReadWrite | QIODevice::NewOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

} // namespace App
