#pragma once

#include <QList>

/// What /proc says about running processes (Linux), for tests that check that no process
/// outlives its owner. Zombies count as gone.
namespace ProcessTable {

/// True when /proc can be read here.
bool isAvailable();
/// Living processes whose process group is `group`.
int livingInGroup(qint64 group);
/// Living direct children of `parent`.
QList<qint64> livingChildren(qint64 parent);

} // namespace ProcessTable
