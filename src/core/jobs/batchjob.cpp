/*
 * Drives one unattended file translation. The constructor relays signals from JobSetup,
 * FileTranslation and its RunDriver as this object's message, rowFailed, runEnded and finished.
 * start queues setup, and onReady checks report paths before starting the file task.
 * onFileFinished chooses which message to give and the exit code, and finishWith writes the job
 * report. m_runEnded, m_notReady and m_lastRowError record what was already said, so the final
 * message is not repeated.
 */
#include "jobs/batchjob.h"

#include "engines/languageentry.h"
#include "formats/text/filewriter.h"
#include "formats/text/qualityreport.h"
#include "jobs/folderjob.h"
#include "jobs/jobreport.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace Jobs {

BatchJob::BatchJob(BatchArguments arguments, Streams streams, QObject *parent)
    : QObject(parent)
    , m_arguments(std::move(arguments))
    , m_streams(streams) {
    // Relayed notices carry an empty title.
    connect(&m_file, &FileTranslation::notice, this,
            [this](const QString &text) { emit message(QString(), text); });
    m_request.engine = m_arguments.engine;
    m_request.from = m_arguments.from;
    m_request.to = m_arguments.to;
    m_file.setStreams(m_streams.in, m_streams.out);
    connect(&m_setup, &JobSetup::message, this,
            [this](const QString &text) { emit message(QString(), text); });
    connect(&m_setup, &JobSetup::failed, this, &BatchJob::fail);
    connect(&m_setup, &JobSetup::ready, this, &BatchJob::onReady);
    connect(&m_file.run(), &TranslationRun::memoryMessage, this,
            [this](const QString &text) { emit message(QString(), text); });
    connect(&m_file, &FileTranslation::runStarted, this, &BatchJob::runStarted);
    connect(&m_file, &FileTranslation::finished, this, &BatchJob::onFileFinished);

    Engines::RunDriver &driver = m_file.driver();
    // onFileFinished reads m_runEnded to tell whether the run got going.
    connect(&m_file, &FileTranslation::runEnded, this, [this](const Engines::RunOutcome &outcome) {
        m_runEnded = true;
        emit runEnded(outcome);
    });
    connect(&driver, &Engines::RunDriver::notReady, this,
            [this](const Engines::Readiness &readiness, const QString &title) {
                // Set so that onFileFinished skips the outcome message, since the readiness text
                // was already given.
                m_notReady = true;
                emit message(title, readiness.text);
            });
    connect(&driver, &Engines::RunDriver::warning, this, &BatchJob::message);
    connect(&driver, &Engines::RunDriver::errorBox, this, &BatchJob::message);
    connect(&m_file, &FileTranslation::rowFailed, this, [this](int row, const QString &text) {
        // Remembered so that a failed run whose message equals the last row error is not given
        // twice.
        m_lastRowError = text;
        emit rowFailed(row, text);
    });
    connect(&driver, &Engines::RunDriver::rowNoticed, this, [this](int row, const QString &text) {
        // The row is shown one-based.
        emit message(QString(), QStringLiteral("Row %1 (input line %2): %3")
                                    .arg(row + 1)
                                    .arg(inputLineOf(row))
                                    .arg(text));
    });
}

BatchJob::~BatchJob() = default;

// Lower-cased and trimmed first, so " Foo " is looked up as "foo".
std::optional<Engines::EngineId> BatchJob::engineNamed(const QString &name) {
    return Engines::engineFromName(name.toLower().trimmed());
}

QStringList BatchJob::selectLanguages(Engines::LanguageBoxes &boxes, const QString &from,
                                      const QString &to) {
    QStringList notes;
    // The name is tried as a language name, then as a code. On a miss the index stays as it was
    // and a note lists the closest entries; the result is empty when both are found.
    const auto select = [&notes](const QStringList &entries, const QString &name, int &index) {
        int found = Engines::findEntryByLanguageName(entries, name);
        if (found < 0)
            found = Engines::findEntryByCode(entries, name);
        if (found >= 0)
            index = found;
        else
            notes.append(QStringLiteral("No language \"%1\" for this engine. Closest: %2.")
                             .arg(name, Engines::closestEntries(entries, name).join(u", ")));
    };
    select(boxes.fromEntries, from, boxes.fromIndex);
    select(boxes.toEntries, to, boxes.toIndex);
    return notes;
}

void BatchJob::setQualityReport(const QString &reportPath, bool strict) {
    m_qualityReportPath = reportPath;
    m_strictQuality = strict;
    // Strict mode needs the checks too, since it counts flagged rows.
    m_request.qualityChecks = !reportPath.isEmpty() || strict;
}

void BatchJob::start() {
    // The single-shot timer makes setup begin from the event loop after start returns.
    QTimer::singleShot(0, this, [this] { m_setup.start(m_request); });
}

void BatchJob::interrupt() {
    // Counted even when nothing runs. While a run is going, the first interrupt stops it and a
    // later one aborts it.
    ++m_interrupts;
    if (!m_file.driver().isRunning())
        return;
    if (m_interrupts == 1)
        m_file.stop();
    else
        m_file.abort();
}

// This emits finished directly, not through finishWith, so a setup failure or a bad report name
// writes no job report.
void BatchJob::fail(int exitCode, const QString &text) {
    emit message(QString(), text);
    emit finished(exitCode);
}

void BatchJob::onReady(const JobRecipe &recipe) {
    // Reports are checked before the first request, so a wrong name costs no translation.
    for (const QString &report : {m_qualityReportPath, m_reportPath}) {
        if (report.isEmpty())
            continue;
        if (const QString problem = Formats::outputProblem(report); !problem.isEmpty()) {
            fail(ExitFileError, problem);
            return;
        }
    }
    if (const QString problem = JobReport::nameProblem(m_reportPath); !problem.isEmpty()) {
        fail(ExitUsage, problem);
        return;
    }
    // A copy, so the recipe passed in is left unchanged.
    RunRecipe run = recipe.run;
    // The file report counts flagged rows: the checks run unless switched off.
    if (!m_reportPath.isEmpty() && recipe.qualityChecksSetting)
        run.qualityChecks = true;
    m_file.setRecipe(run);
    m_file.setLineEnding(recipe.lineEnding);
    m_file.setRetranslate(recipe.retranslate);
    m_file.setPreserveEmptyLines(recipe.preserveEmptyLines);
    FileTask task;
    task.input = m_arguments.input;
    task.output = m_arguments.output;
    // A worker count of zero or less takes the engine's default.
    task.workers = m_workers > 0 ? m_workers : FolderJob::defaultJobs(run.engine);
    m_file.start(task);
}

void BatchJob::onFileFinished(const FileOutcome &outcome) {
    using Kind = Engines::RunOutcome::Kind;
    const Engines::RunOutcome &run = outcome.run;
    // Neither runEnded nor a started run: the outcome message is given unless the engine's
    // readiness text already was.
    if (!m_runEnded || run.kind == Kind::NotStarted) {
        // Reading or checking failed, or the engine refused: its own message has been given.
        if (!m_notReady && !outcome.message.isEmpty())
            emit message(QString(), outcome.message);
        finishWith(outcome, outcome.exitCode);
        return;
    }
    if (run.kind == Kind::Failed && !run.message.isEmpty() && run.message != m_lastRowError)
        emit message(QString(), run.message);
    if (run.kind == Kind::Stopped && m_interrupts > 0)
        emit message(QString(), QStringLiteral("Interrupted."));
    // For output "-", the message is given only with ExitFileError.
    if (!outcome.written) {
        // Nothing was translated (said only of a file), or the output could not be written.
        if (outcome.exitCode == ExitFileError || m_arguments.output != QLatin1String("-"))
            emit message(QString(), outcome.message);
        finishWith(outcome, outcome.exitCode);
        return;
    }
    // A quality report that cannot be written turns the result into ExitFileError, and the strict
    // check below is skipped.
    if ((!m_qualityReportPath.isEmpty() || m_strictQuality) && !reportQuality()) {
        finishWith(outcome, ExitFileError);
        return;
    }
    int exitCode = outcome.exitCode;
    // Strict mode turns a success with flagged rows into ExitPartial; other exit codes stay.
    if (m_strictQuality && exitCode == ExitSuccess && rows().flaggedRowCount() > 0)
        exitCode = ExitPartial;
    finishWith(outcome, exitCode);
}

void BatchJob::finishWith(const FileOutcome &outcome, int exitCode) {
    if (!m_reportPath.isEmpty()) {
        FileTask task;
        task.input = m_arguments.input;
        task.output = m_arguments.output;
        QString error;
        if (!JobReport::write(m_reportPath, {JobReport::rowOf(task, outcome)}, &error)) {
            emit message(QString(), error);
            // std::max keeps a higher exit code that was already set.
            exitCode = std::max(exitCode, int(ExitFileError));
        }
    }
    emit finished(exitCode);
}

bool BatchJob::reportQuality() {
    // The flag count is given even without a quality report file, which is the case when only
    // strict mode is on.
    const int flagged = rows().flaggedRowCount();
    if (!m_qualityReportPath.isEmpty()) {
        QString error;
        if (!Formats::QualityReport().write(m_qualityReportPath, rows(), &error)) {
            emit message(QString(), error);
            return false;
        }
    }
    emit message(QString(), Formats::QualityReport::countText(flagged));
    return true;
}

} // namespace Jobs
