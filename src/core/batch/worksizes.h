#pragma once

#include <QtGlobal>

namespace Batch {

// The sizes at which readers change how they work: large inputs are read in pieces, split
// between threads or streamed. The fuzz build shrinks them so that small inputs reach the
// paths that otherwise only large files take.
#ifdef MIRELUND_FUZZ_THRESHOLDS
inline constexpr qsizetype textPieceSize = 4 << 10;
inline constexpr qsizetype textSplitAbove = 1 << 10;
inline constexpr qsizetype sheetPieceSize = 1 << 10;
inline constexpr qsizetype xmlChunkSize = 256;
inline constexpr qint64 zipWholePartSize = 8 << 10;
#else
inline constexpr qsizetype textPieceSize = 4 << 20;  // plain text read per piece
inline constexpr qsizetype textSplitAbove = 1 << 20; // a piece larger is decoded in halves
inline constexpr qsizetype sheetPieceSize = 1 << 20; // a stretch of a sheet's rows, at least
inline constexpr qsizetype xmlChunkSize = 1 << 20;   // read from a device at a time
inline constexpr qint64 zipWholePartSize = qint64(256) << 20; // parts inflated whole, at most
#endif

} // namespace Batch
