#include "icons.h"

#include <QFile>

// Resources of a static library have to be registered by hand.
static void registerIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace Gui {

namespace {

void ensureResources() {
    static const bool registered = [] {
        registerIconResources();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

QIcon bundledIcon(const QString &bundledName) {
    ensureResources();
    return QIcon(QStringLiteral(":/icons/") + bundledName + QStringLiteral(".svg"));
}

QIcon themedIcon(const QString &themeName, const QString &bundledName) {
    return QIcon::fromTheme(themeName, bundledIcon(bundledName));
}

} // namespace Gui
