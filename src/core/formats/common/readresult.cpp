/*
 * Gives a file's absolute path with the platform's own separators, for messages.
 */
#include "formats/common/readresult.h"

#include <QDir>
#include <QFileInfo>

namespace Formats {

QString displayPath(const QString &path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace Formats
