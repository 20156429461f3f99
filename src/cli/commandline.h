#pragma once

#include "engines/engineid.h"
#include "jobs/batcharguments.h"
#include "jobs/folderjob.h"
#include "terminalbatch.h"

#include <QStringList>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace Cli {

/// What the command line asks for.
struct CommandLine {
    /// Run: one file. Folder: files and folders into an output folder.
    /// Exchange: only a translation memory import or export, no run.
    /// ListLanguages: print listEngine's entries (LibreTranslate asks its server first).
    enum class Action { Run, Folder, Exchange, ListLanguages, Exit };
    Action action = Action::Exit;
    int exitCode = ExitSuccess;
    Jobs::BatchArguments batch;
    /// --qa REPORT.csv: where the flagged rows go; empty when not asked for.
    QString qaReport;
    /// --qa-strict: a flagged row makes the exit code 1.
    bool qaStrict = false;
    bool useMemory = true;    ///< --no-memory turns the translation memory off for the run
    QString importTmx;        ///< imported into the memory before the run
    QString exportTmx;        ///< the memory written here after the run
    int parallel = 0;         ///< --parallel N; 0: each engine's setting
    QString glossary;         ///< --glossary FILE: used instead of the data folder's glossary
    bool retranslate = false; ///< --retranslate: translated catalogue messages and XLIFF units too
    int jobs = 0;             ///< --jobs N; 0: the engine's default
    QString report;           ///< --report FILE.csv|FILE.json
    /// Folder: the inputs, the output folder, the filters and --force. The names of
    /// --files-from are read by the caller from filesFrom ("-": standard input).
    Jobs::FolderJob::Request folder;
    QString filesFrom;
    Engines::EngineId listEngine = Engines::EngineId::Argos;
};

/// Reads the arguments (without the program name). Accepts the window program's switches
/// ("-input a.txt -output b.csv -api azure -from English -to Japanese") and the long options
/// --input/-i, --output/-o, --engine/-e, --from/-f, --to/-t, --parallel, plus --help, --version
/// and --list-languages ENGINE, which print and exit, --qa REPORT.csv, --qa-strict, --no-memory,
/// --import-tmx, --export-tmx, --glossary FILE, --retranslate, --jobs N and --report FILE.
///
/// Several --input, an input that is a folder, --files-from LIST or an output that is a folder
/// make a folder job, which also takes --include, --exclude and --force. Usage errors are
/// printed on streams.err.
CommandLine parseCommandLine(const QStringList &arguments, const Streams &streams);

/// Prints @p engine's language entries on streams.out and calls @p done with the exit code;
/// for LibreTranslate once its server has answered (or not), from the event loop.
void listLanguages(Engines::EngineId engine, const Streams &streams, QNetworkAccessManager *network,
                   std::function<void(int)> done);

/// The usage text of --help.
QString usageText();

/// The names of a --files-from list, one a line (a line break of either kind; blank lines
/// skipped). On failure returns nothing and sets *error (naming the file).
std::optional<QStringList> readFileList(const QString &list, QIODevice *standardInput,
                                        QString *error);

} // namespace Cli
