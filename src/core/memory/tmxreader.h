#pragma once

#include "memory/memorystore.h"

#include <QString>

#include <functional>

class QIODevice;

namespace Memory {

/// Reads TMX files (1.4b, and the 1.1 to 1.4 files CAT tools write) one translation unit at a
/// time, so a file of any size is streamed. A document type declaration or an entity is
/// refused; a file that is not well-formed stops the read with its file name and line, and
/// so does a unit that would store more text than the work sizes allow (its source is stored
/// once beside each translation).
class TmxReader {
public:
    /// Calls @p entry for every source and target segment pair; @p entry returns false to
    /// stop. Units without our x-mirelund properties become "imported" entries that hold
    /// for any engine of their pair. @p name names the file in messages.
    static bool read(QIODevice *device, const QString &name,
                     const std::function<bool(const Entry &)> &entry, QString *errorMessage);

    /// Imports @p path into @p store, all of it or none. @p imported gets the entries read.
    static bool importFile(MemoryStore &store, const QString &path, qint64 *imported,
                           QString *errorMessage);
};

} // namespace Memory
