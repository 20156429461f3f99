/*
 * Backs the command-line TMX import and export. Each function opens the translation memory at its
 * default path through openStore(), which writes the store's notice and any open error to err. It
 * then hands the store to the TMX reader or writer and returns ExitFileError on any failure or
 * ExitSuccess otherwise.
 */
#include "memoryexchange.h"

#include "terminalbatch.h"

#include "memory/memorystore.h"
#include "memory/tmxreader.h"
#include "memory/tmxwriter.h"

namespace Cli {

namespace {

bool openStore(Memory::MemoryStore &store, QTextStream &err) {
    const bool opened = store.open(Memory::MemoryStore::defaultPath());
    // The notice is printed even when the open succeeds, before any error text.
    if (!store.notice().isEmpty())
        err << store.notice() << '\n';
    if (!opened)
        err << store.errorMessage() << '\n';
    err.flush();
    return opened;
}

} // namespace

int importTmx(const QString &path, QTextStream &err) {
    Memory::MemoryStore store;
    if (!openStore(store, err))
        return ExitFileError;
    qint64 count = 0;
    QString error;
    if (!Memory::TmxReader::importFile(store, path, &count, &error)) {
        err << error << '\n';
        err.flush();
        return ExitFileError;
    }
    // Only import reports a count; export prints nothing when it succeeds.
    err << QStringLiteral("Imported %1 translations from %2.\n").arg(count).arg(path);
    err.flush();
    return ExitSuccess;
}

int exportTmx(const QString &path, QTextStream &err) {
    Memory::MemoryStore store;
    if (!openStore(store, err))
        return ExitFileError;
    QString error;
    if (!Memory::TmxWriter::writeMemory(store, path, &error)) {
        err << error << '\n';
        err.flush();
        return ExitFileError;
    }
    return ExitSuccess;
}

} // namespace Cli
