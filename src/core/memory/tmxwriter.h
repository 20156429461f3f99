#pragma once

#include "memory/memorystore.h"

#include <QList>
#include <QString>

namespace Batch {
struct Row;
}

namespace Memory {

/// Writes TMX 1.4b files, whole or not at all. Every translation unit carries its languages;
/// entries of the memory also carry their engine, variant and origin as x-mirelund properties,
/// so a file written here and read back gives the same hits.
class TmxWriter {
public:
    /// The memory's entries (one pair when both codes are given) into @p path.
    static bool writeMemory(MemoryStore &store, const QString &path, QString *errorMessage,
                            const QString &sourceLanguage = {}, const QString &targetLanguage = {});
    /// A result list's translated rows; rows without a translation are left out.
    static bool writeRows(const QList<Batch::Row> &rows, const QString &sourceLanguage,
                          const QString &targetLanguage, const QString &path,
                          QString *errorMessage);
};

} // namespace Memory
