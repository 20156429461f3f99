#pragma once

#include "app/batcharguments.h"
#include "terminalbatch.h"

#include <QStringList>

namespace Cli {

/// What the command line asks for.
struct CommandLine {
    enum class Action { Run, Exit };
    Action action = Action::Exit;
    int exitCode = ExitSuccess;
    App::BatchArguments batch;
    int parallel = 0; ///< --parallel N; 0: each engine's setting
};

/// Reads the arguments (without the program name). Accepts the window program's switches
/// ("-input a.txt -output b.csv -api azure -from English -to Japanese") and the long options
/// --input/-i, --output/-o, --engine/-e, --from/-f, --to/-t, --parallel, plus --help, --version and
/// --list-languages ENGINE, which print and exit. Usage errors are printed on streams.err.
CommandLine parseCommandLine(const QStringList &arguments, const Streams &streams);

/// The usage text of --help.
QString usageText();

} // namespace Cli
