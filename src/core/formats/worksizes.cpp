/*
 * Keeps one process-wide set of work sizes that starts from the struct's defaults. current()
 * returns a reference to it, and use() overwrites it in place, so references already handed out
 * see the new sizes.
 */
#include "formats/worksizes.h"

namespace Formats {

namespace {

WorkSizes s_current;

} // namespace

const WorkSizes &WorkSizes::current() {
    return s_current;
}

WorkSizes WorkSizes::small() {
    WorkSizes sizes;
    sizes.textPiece = 1 << 10;
    sizes.textSplitAbove = 256;
    sizes.sheetPiece = 1 << 10;
    sizes.xmlChunk = 256;
    sizes.zipWholePart = 8 << 10;
    sizes.readAheadChunk = 1 << 10;
    sizes.sheetCells = 100'000;
    sizes.partSize = 4 << 20;
    sizes.packageSize = 16 << 20;
    sizes.repeatedText = 4 << 10;
    sizes.languages = 64;
    sizes.memoryUnitText = 64 << 10;
    return sizes;
}

void WorkSizes::use(const WorkSizes &sizes) {
    s_current = sizes;
}

} // namespace Formats
