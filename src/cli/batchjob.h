#pragma once

#include "app/batcharguments.h"
#include "app/startupsettings.h"
#include "batch/rowmodel.h"
#include "engines/rundriver.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QTextStream>

#include <memory>

namespace Engines {
class Engine;
}

namespace Cli {

class ProgressReporter;

/// Exit codes of mirelund-cli.
enum ExitCode {
    ExitSuccess = 0,       ///< every non-blank line translated
    ExitPartial = 1,       ///< the run ended early; the rows translated so far were saved
    ExitUsage = 2,         ///< the command line was wrong
    ExitFileError = 3,     ///< the input could not be read or the output not written
    ExitEngineNotReady = 4 ///< credentials or the engine's files are missing
};

/// Where the job reads and writes besides files: replaceable so tests run it in-process.
struct Streams {
    QTextStream *out = nullptr; ///< results when the output is "-"
    QTextStream *err = nullptr; ///< messages and progress
    QIODevice *in = nullptr;    ///< the input when it is "-"
    bool errIsTerminal = false;
};

/// One unattended batch: load the input, select the engine and languages, translate every
/// line, save the output. Emits finished() with the exit code.
class BatchJob : public QObject {
    Q_OBJECT
public:
    BatchJob(App::BatchArguments arguments, Streams streams, QObject *parent = nullptr);
    ~BatchJob() override;

    /// Starts the job on the event loop.
    void start();
    /// Ctrl-C: the first stops the run before its next row, the second ends it at once.
    void interrupt();

signals:
    void finished(int exitCode);

private:
    void run();
    void onRunFinished(const Engines::RunOutcome &outcome);
    bool loadInput(QString *pane);
    bool saveOutput();
    void fail(int exitCode, const QString &message);
    void printBox(const QString &title, const QString &text);

    App::BatchArguments m_arguments;
    Streams m_streams;
    App::StartupSettings m_settings;
    Batch::RowModel m_rows;
    QNetworkAccessManager m_network;
    Engines::RunDriver m_driver;
    std::unique_ptr<Engines::Engine> m_engine;
    std::unique_ptr<ProgressReporter> m_progress;
    QString m_lastRowError;
    bool m_progressStarted = false;
    int m_interrupts = 0;
    bool m_notReady = false;
};

} // namespace Cli
