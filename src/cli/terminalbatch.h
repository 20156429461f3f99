#pragma once

#include "jobs/batcharguments.h"
#include "jobs/batchjob.h"

#include <QObject>
#include <QTextStream>

#include <memory>

namespace Cli {

class ProgressReporter;

using Jobs::ExitEngineNotReady;
using Jobs::ExitFileError;
using Jobs::ExitPartial;
using Jobs::ExitSuccess;
using Jobs::ExitUsage;

/// Where the command line reads and writes besides files: replaceable so tests run it
/// in-process.
struct Streams {
    QTextStream *out = nullptr; ///< results when the output is "-"
    QTextStream *err = nullptr; ///< messages and progress
    QIODevice *in = nullptr;    ///< the input when it is "-"
    bool errIsTerminal = false;
};

/// The core's unattended batch with a terminal around it: messages and a progress bar on
/// stderr, Ctrl-C as STOP. Emits finished() with the exit code.
class TerminalBatch : public QObject {
    Q_OBJECT
public:
    TerminalBatch(Jobs::BatchArguments arguments, Streams streams, QObject *parent = nullptr);
    ~TerminalBatch() override;

    void start();
    /// Ctrl-C: the first stops the run before its next row, the second ends it at once.
    void interrupt();

    Jobs::BatchJob &job() { return m_job; }

signals:
    void finished(int exitCode);

private:
    void print(const QString &title, const QString &text);

    Streams m_streams;
    Jobs::BatchJob m_job;
    std::unique_ptr<ProgressReporter> m_progress;
    int m_interrupts = 0;
};

} // namespace Cli
