#pragma once

namespace Jobs {

/// How an unattended job ended, as the command line's exit status.
enum ExitCode {
    ExitSuccess = 0,       ///< every non-blank line translated
    ExitPartial = 1,       ///< a run ended early or a line failed; what was done was saved
    ExitUsage = 2,         ///< the command line was wrong
    ExitFileError = 3,     ///< an input could not be read or an output not written
    ExitEngineNotReady = 4 ///< credentials or the engine's files are missing
};

} // namespace Jobs
