#pragma once

#include <QList>
#include <QString>

namespace Batch {
struct Row;
}

namespace Formats {

/// Writes a result list as an XLIFF 1.2 file, whole or not at all: one trans-unit per row,
/// numbered from 1, its target "translated" or, for a row without a translation,
/// "needs-translation".
class XliffWriter {
public:
    static bool write(const QList<Batch::Row> &rows, const QString &sourceLanguage,
                      const QString &targetLanguage, const QString &path, QString *errorMessage);
};

} // namespace Formats
