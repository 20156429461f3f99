/*
 * Wraps a folder job for the command line, turning its signals into lines on stderr. The plan
 * prints once, and each file that was worked on prints a line from fileLine(). Progress redraws
 * one reporter line, and finished closes that line, prints summaryText() and emits the exit code.
 * m_flagged adds up flagged rows across all files so strict quality mode can turn a successful
 * exit into ExitPartial. The static formatters take everything from their arguments and touch no
 * state.
 */
#include "terminalfolderjob.h"

#include "progressreporter.h"

#include <QLocale>

namespace Cli {

namespace {

QString number(qint64 value) {
    // The C locale omits group separators by default; resetting the options turns grouping on, so
    // 12345 prints as "12,345".
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(value);
}

} // namespace

TerminalFolderJob::TerminalFolderJob(Jobs::FolderJob::Request request, const Jobs::JobRequest &job,
                                     Streams streams, QObject *parent)
    : QObject(parent)
    , m_streams(streams)
    , m_job(std::move(request)) {
    m_job.setJobRequest(job);
    m_progress = std::make_unique<ProgressReporter>(*m_streams.err, m_streams.errIsTerminal);
    connect(&m_job, &Jobs::FolderJob::message, this, &TerminalFolderJob::print);
    connect(&m_job, &Jobs::FolderJob::planned, this, [this](int toDo, int upToDate, int notText) {
        QStringList parts;
        parts << QStringLiteral("%1 to translate").arg(number(toDo));
        // Zero counts are left out; 3, 0 and 2 print "Files: 3 to translate, 2 not text (left
        // out).".
        if (upToDate > 0)
            parts
                << QStringLiteral("%1 finished earlier and left as they are").arg(number(upToDate));
        if (notText > 0)
            parts << QStringLiteral("%1 not text (left out)").arg(number(notText));
        print(QStringLiteral("Files: ") + parts.join(QStringLiteral(", ")) + u'.');
    });
    connect(&m_job, &Jobs::FolderJob::fileFinished, this,
            [this](const Jobs::JobReport::Row &row, const QString &relative) {
                // Flagged rows are counted before the early return, so skipped files still add
                // theirs.
                m_flagged += row.flagged;
                // Files left as they were are counted once, above; those done are listed.
                if (row.status == u"up to date" || row.status == u"not text" ||
                    row.status == u"not started")
                    return;
                print(fileLine(row, relative));
            });
    connect(&m_job, &Jobs::FolderJob::progress, this, [this](const Jobs::FolderProgress &p) {
        // With a time estimate, the fraction is elapsed over elapsed plus remaining time: 30 s
        // elapsed and 90 s left gives 0.25. Without one (msLeft negative), it falls back to files
        // done over files to do, or 0 when there are none.
        const double fraction = p.msLeft >= 0 && p.elapsedMs + p.msLeft > 0
                                    ? double(p.elapsedMs) / double(p.elapsedMs + p.msLeft)
                                    : (p.filesToDo > 0 ? double(p.filesDone) / p.filesToDo : 0);
        m_progress->show(fraction, progressText(p));
    });
    connect(&m_job, &Jobs::FolderJob::finished, this,
            [this](int exitCode, const Jobs::FolderSummary &summary) {
                m_progress->close();
                print(summaryText(summary));
                // Strict mode only downgrades a success; other exit codes pass through unchanged.
                if (m_strictQuality && exitCode == ExitSuccess && m_flagged > 0) {
                    print(QStringLiteral("%1 rows were flagged by the quality checks.")
                              .arg(number(m_flagged)));
                    exitCode = ExitPartial;
                }
                emit finished(exitCode);
            });
}

TerminalFolderJob::~TerminalFolderJob() = default;

void TerminalFolderJob::start() {
    m_job.start();
}

void TerminalFolderJob::interrupt() {
    ++m_interrupts;
    // Every press calls stop() on the job, but only the first two print a notice, and the counter
    // is never reset.
    if (m_interrupts == 1)
        print(QStringLiteral("Stopping after the files in progress (press Ctrl-C again to stop "
                             "them after their line in progress)..."));
    else if (m_interrupts == 2)
        print(QStringLiteral("Stopping the files in progress after their line in progress "
                             "(press Ctrl-C again to stop at once)..."));
    m_job.stop();
}

void TerminalFolderJob::print(const QString &text) {
    QTextStream &err = *m_streams.err;
    // Clears any bar first; the text then has CR and CRLF turned into LF and trailing newlines
    // dropped, because one is added below.
    m_progress->message(QString());
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', u'\n');
    while (plain.endsWith(u'\n'))
        plain.chop(1);
    err << plain << '\n';
    err.flush();
}

QString TerminalFolderJob::fileLine(const Jobs::JobReport::Row &row, const QString &relative) {
    // The status is padded to 8 characters so paths line up; a longer status is not cut.
    QString line = row.status.leftJustified(8) + u' ' + relative;
    QStringList facts;
    // A "done" file always shows its line count, even zero; other files show it only when it is
    // positive, and exactly one prints as "1 line".
    if (row.lines > 0 || row.status == u"done")
        facts << (row.lines == 1 ? QStringLiteral("1 line")
                                 : QStringLiteral("%1 lines").arg(number(row.lines)));
    if (row.fromMemory > 0)
        facts << QStringLiteral("%1 from memory").arg(number(row.fromMemory));
    if (row.failed > 0)
        facts << QStringLiteral("%1 failed").arg(number(row.failed));
    if (row.flagged > 0)
        facts << QStringLiteral("%1 flagged").arg(number(row.flagged));
    // Seconds keep one decimal, so 2.34 prints as "2.3 s".
    if (row.seconds > 0)
        facts << QStringLiteral("%1 s").arg(row.seconds, 0, 'f', 1);
    if (!facts.isEmpty())
        line += QStringLiteral(" (") + facts.join(QStringLiteral(", ")) + u')';
    if (!row.message.isEmpty())
        line += QStringLiteral(": ") + row.message;
    return line;
}

QString TerminalFolderJob::progressText(const Jobs::FolderProgress &progress) {
    QString text = QStringLiteral("%1/%2 files, %3 lines")
                       .arg(number(progress.filesDone), number(progress.filesToDo),
                            number(progress.linesDone));
    // The rate needs both lines done and elapsed time to be positive, so there is no division by
    // zero.
    if (progress.linesDone > 0 && progress.elapsedMs > 0) {
        const double perSecond = double(progress.linesDone) * 1000.0 / double(progress.elapsedMs);
        text += QStringLiteral(", %1 lines/s").arg(perSecond, 0, 'f', perSecond < 10 ? 1 : 0);
    }
    // Time left is rounded to whole seconds: 1499 ms shows as 0:01 and 1500 ms as 0:02.
    if (progress.msLeft >= 0 && progress.filesDone < progress.filesToDo)
        text += QStringLiteral(", %1 left")
                    .arg(ProgressReporter::duration((progress.msLeft + 500) / 1000));
    return text;
}

QString TerminalFolderJob::summaryText(const Jobs::FolderSummary &summary) {
    QStringList parts;
    const auto add = [&parts](int count, const QString &what) {
        if (count > 0)
            parts << number(count) + u' ' + what;
    };
    add(summary.done, QStringLiteral("done"));
    add(summary.partial, QStringLiteral("partial"));
    add(summary.failed, QStringLiteral("failed"));
    add(summary.upToDate, QStringLiteral("up to date"));
    add(summary.notText, QStringLiteral("not text"));
    add(summary.notStarted, QStringLiteral("not started"));
    // With every count zero, the line starts with "no file".
    if (parts.isEmpty())
        parts << QStringLiteral("no file");
    QString text = parts.join(QStringLiteral(", ")) + QStringLiteral("; ") +
                   (summary.lines == 1 ? QStringLiteral("1 line")
                                       : QStringLiteral("%1 lines").arg(number(summary.lines)));
    if (summary.fromMemory > 0)
        text += QStringLiteral(" (%1 from the translation memory)").arg(number(summary.fromMemory));
    // Seconds are rounded to the nearest, so 59.6 gives "1:00".
    text +=
        QStringLiteral(" in %1.").arg(ProgressReporter::duration(qint64(summary.seconds + 0.5)));
    return text;
}

} // namespace Cli
