#pragma once

#include <QString>
#include <QTextStream>

namespace Cli {

/// --import-tmx and --export-tmx: the translation memory of the data folder to and from TMX.
/// Each reports on @p err and returns an exit code.
int importTmx(const QString &path, QTextStream &err);
int exportTmx(const QString &path, QTextStream &err);

} // namespace Cli
