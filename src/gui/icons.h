#pragma once

#include <QIcon>
#include <QString>

namespace Gui {

/// The desktop theme's icon of that freedesktop name, else the bundled one (":/icons/<name>.svg").
QIcon themedIcon(const QString &themeName, const QString &bundledName);
/// A bundled icon only (pictures no theme has: engines, the swap arrows, the program).
QIcon bundledIcon(const QString &bundledName);

} // namespace Gui
