#pragma once

#include <QIcon>
#include <QString>

namespace Gui {

/// A picture of the feedback window or the update notice (":/services/<name>.svg").
QIcon serviceIcon(const QString &name);

} // namespace Gui
