#include "app/installlayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace App {

QString InstallLayout::sharedFolder() {
    return sharedFolderFor(QCoreApplication::applicationDirPath());
}

QString InstallLayout::sharedFolderFor(const QString &exeDir) {
    if (exeDir.isEmpty())
        return {};
    // MIRELUND_SHARED_FROM_BINDIR is the install's data folder relative to its program folder,
    // "../share/mirelund" for the usual prefixes.
    const QString folder =
        QDir::cleanPath(exeDir + u'/' + QStringLiteral(MIRELUND_SHARED_FROM_BINDIR));
    return QFileInfo(folder).isDir() ? folder : QString();
}

} // namespace App
