#include "serviceicons.h"

// Resources of a static library have to be registered by hand.
static void registerServiceIcons() {
    Q_INIT_RESOURCE(serviceicons);
}

namespace Gui {

QIcon serviceIcon(const QString &name) {
    static const bool registered = [] {
        registerServiceIcons();
        return true;
    }();
    Q_UNUSED(registered);
    return QIcon(QStringLiteral(":/services/") + name + QStringLiteral(".svg"));
}

} // namespace Gui
