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
    /// --qa REPORT.csv: where the flagged rows go; empty when not asked for.
    QString qaReport;
    /// --qa-strict: a flagged row makes the exit code 1.
    bool qaStrict = false;
};

/// Reads the arguments (without the program name). Accepts the window program's switches
/// ("-input a.txt -output b.csv -api azure -from English -to Japanese") and the long options
/// --input/-i, --output/-o, --engine/-e, --from/-f, --to/-t, plus --help, --version and
/// --list-languages ENGINE, which print and exit, and --qa REPORT.csv, --qa-strict. Usage errors
/// are printed on streams.err.
CommandLine parseCommandLine(const QStringList &arguments, const Streams &streams);

/// The usage text of --help.
QString usageText();

} // namespace Cli
