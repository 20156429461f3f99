#pragma once

#include <QtGlobal>

namespace Formats {

/// The sizes of work on outside input, in one place.
///
/// The first group says when readers change how they work: large inputs are read in pieces,
/// split between threads or streamed. The second says the most an input may ask for: a file
/// or an answer that asks for more (a sheet's cells, a repeat count, a list of languages, the
/// text a memory unit stores) is refused with a message naming it and the limit, rather than
/// hanging or exhausting memory.
///
/// The fuzz targets shrink both at start-up, so that small inputs reach the paths that
/// otherwise only large files take, and the refusals; everything else keeps the defaults.
struct WorkSizes {
    qsizetype textPiece = 4 << 20;           // plain text read per piece
    qsizetype textSplitAbove = 1 << 20;      // a piece larger is decoded in halves
    qsizetype sheetPiece = 1 << 20;          // a stretch of a sheet's rows, at least
    qsizetype xmlChunk = 1 << 20;            // read from a device at a time
    qint64 zipWholePart = qint64(256) << 20; // parts inflated whole, at most
    qint64 readAheadChunk = 1 << 20;         // read ahead of a streamed part at a time

    qint64 sheetCells = 50'000'000;          // cells of a sheet's used range, and of a workbook
    qint64 partSize = qint64(1) << 30;       // one part of a package, unpacked
    qint64 packageSize = qint64(2) << 30;    // the parts read from one package, unpacked
    qint64 repeatedText = 1 << 20;           // characters repeat counts add to a document
    qsizetype languages = 1000;              // languages (or targets) of a service's list
    qint64 memoryUnitText = qint64(4) << 20; // characters one unit of a memory file stores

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
