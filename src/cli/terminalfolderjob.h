#pragma once

#include "jobs/folderjob.h"
#include "terminalbatch.h"

#include <QObject>

#include <memory>

namespace Cli {

class ProgressReporter;

/// The core's folder job with a terminal around it: one line per file as it finishes, one
/// progress line for the whole job (files, lines, rate, time left) and a summary, on stderr;
/// Ctrl-C as STOP. Emits finished() with the exit code.
class TerminalFolderJob : public QObject {
    Q_OBJECT
public:
    TerminalFolderJob(Jobs::FolderJob::Request request, const Jobs::JobRequest &job,
                      Streams streams, QObject *parent = nullptr);
    ~TerminalFolderJob() override;

    /// --qa-strict: a flagged row makes the exit code 1.
    void setStrictQuality(bool strict) { m_strictQuality = strict; }
    void start();
    /// Ctrl-C: the first ends the job after the files in progress, the second stops those
    /// after their line in progress, a third at once.
    void interrupt();

    Jobs::FolderJob &job() { return m_job; }

    /// The line of a finished file: its status, its path and what happened.
    static QString fileLine(const Jobs::JobReport::Row &row, const QString &relative);
    /// The progress line's text.
    static QString progressText(const Jobs::FolderProgress &progress);
    /// The closing line: files by status, lines, time.
    static QString summaryText(const Jobs::FolderSummary &summary);

signals:
    void finished(int exitCode);

private:
    void print(const QString &text);

    Streams m_streams;
    Jobs::FolderJob m_job;
    std::unique_ptr<ProgressReporter> m_progress;
    bool m_strictQuality = false;
    int m_flagged = 0;
    int m_interrupts = 0;
};

} // namespace Cli
