#pragma once

#include <QtGlobal>

namespace Formats {

/// The sizes at which readers change how they work: large inputs are read in pieces, split
/// between threads or streamed. The fuzz targets shrink them at start-up so that small inputs
/// reach the paths that otherwise only large files take; everything else keeps the defaults.
struct WorkSizes {
    qsizetype textPiece = 4 << 20;           // plain text read per piece
    qsizetype textSplitAbove = 1 << 20;      // a piece larger is decoded in halves
    qsizetype sheetPiece = 1 << 20;          // a stretch of a sheet's rows, at least
    qsizetype xmlChunk = 1 << 20;            // read from a device at a time
    qint64 zipWholePart = qint64(256) << 20; // parts inflated whole, at most
    qint64 readAheadChunk = 1 << 20;         // read ahead of a streamed part at a time

    /// The sizes in force.
    static const WorkSizes &current();
    /// Sizes of a few kilobytes.
    static WorkSizes small();
    /// Puts sizes in force. Call while no reader runs: readers on other threads read the
    /// sizes without a lock.
    static void use(const WorkSizes &sizes);
    static void useSmall() { use(small()); }
};

} // namespace Formats
