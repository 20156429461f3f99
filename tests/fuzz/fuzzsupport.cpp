// Set-up shared by the fuzz targets: libFuzzer calls LLVMFuzzerInitialize once before the
// first input, and so does the corpus replay of ordinary builds.

#include "formats/worksizes.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Small inputs reach the paths that otherwise only large files take (pieces, threads,
    // streamed parts), so the fuzzer can find their faults and small seeds replay them.
    Formats::WorkSizes::useSmall();
    return 0;
}
