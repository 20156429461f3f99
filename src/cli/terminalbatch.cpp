/*
 * Wraps a batch job for the command line. The constructor connects the job's messages, row
 * failures, run start and end, and its driver's progress to output on stderr. A ProgressReporter
 * exists only once a run has started, so print() and the progress handlers check m_progress before
 * using it. interrupt() counts Ctrl-C presses and passes each one to the job.
 */
#include "terminalbatch.h"

#include "progressreporter.h"

namespace Cli {

namespace {

// Message boxes join their lines with CR; a terminal wants LF.
QString forTerminal(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // Trailing newlines are dropped because print() adds its own.
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

} // namespace

TerminalBatch::TerminalBatch(Jobs::BatchArguments arguments, Streams streams, QObject *parent)
    : QObject(parent)
    , m_streams(streams)
    , m_job(std::move(arguments), Jobs::BatchJob::Streams{streams.in, streams.out}) {
    connect(&m_job, &Jobs::BatchJob::message, this, &TerminalBatch::print);
    connect(&m_job, &Jobs::BatchJob::rowFailed, this, [this](int row, const QString &text) {
        // Rows are shown 1-based beside the input line the job maps them to, so row 0 prints as
        // "Row 1".
        print(QString(), QStringLiteral("Row %1 (input line %2): %3")
                             .arg(row + 1)
                             .arg(m_job.inputLineOf(row))
                             .arg(text));
    });
    connect(&m_job, &Jobs::BatchJob::runStarted, this, [this](int total) {
        m_progress = std::make_unique<ProgressReporter>(*m_streams.err, m_streams.errIsTerminal);
        m_progress->start(total);
    });
    connect(&m_job.driver(), &Engines::RunDriver::progress, this, [this](int done, int) {
        if (m_progress)
            m_progress->update(done);
    });
    connect(&m_job, &Jobs::BatchJob::runEnded, this, [this](const Engines::RunOutcome &outcome) {
        // The final count passed on is translated plus failed rows.
        if (m_progress)
            m_progress->finish(outcome.rowsTranslated + outcome.rowsFailed);
        if (outcome.rowsKnown > 0)
            print(QString(), QStringLiteral("%1 of %2 rows came from the translation memory.")
                                 .arg(outcome.rowsKnown)
                                 .arg(outcome.rowsTranslated + outcome.rowsFailed));
    });
    connect(&m_job, &Jobs::BatchJob::finished, this, &TerminalBatch::finished);
}

TerminalBatch::~TerminalBatch() = default;

void TerminalBatch::start() {
    m_job.start();
}

void TerminalBatch::interrupt() {
    ++m_interrupts;
    // Only the first press during a run with a bar prints a notice; every press still reaches the
    // job.
    if (m_interrupts == 1 && m_job.isRunning() && m_progress)
        m_progress->message(QStringLiteral(
            "Stopping after the line in progress (press Ctrl-C again to stop at once)..."));
    m_job.interrupt();
}

void TerminalBatch::print(const QString &title, const QString &text) {
    QTextStream &err = *m_streams.err;
    if (m_progress)
        m_progress->message(QString());
    if (!title.isEmpty())
        err << title << ": ";
    err << forTerminal(text) << '\n';
    err.flush();
}

} // namespace Cli
