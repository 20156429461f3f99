/*
 * Holds the process's work sizes. current() returns them, and useSmall() shrinks them so that
 * small inputs take the large-input paths.
 */
#include "batch/worksizes.h"

namespace Batch {

namespace {

WorkSizes s_current;

} // namespace

const WorkSizes &WorkSizes::current() {
    return s_current;
}

void WorkSizes::useSmall() {
    s_current.textPiece = 1 << 10;
    s_current.textSplitAbove = 256;
    s_current.sheetPiece = 1 << 10;
    s_current.xmlChunk = 256;
    s_current.zipWholePart = 8 << 10;
    s_current.readAheadChunk = 1 << 10;
}

} // namespace Batch
