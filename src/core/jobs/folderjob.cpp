/*
 * Translates many files as one job. Once the run is settled, onReady() checks the report name and
 * the output folder, then finds the files off the event loop's thread. onPlanned() reports
 * problems, files that are not text and files already finished with the same job text, and queues
 * the rest. Up to the job count of slots each take the next queued file when their last one ends.
 * Every file becomes a row keyed by its relative path. finish() lists what never started, chooses
 * the exit code, writes the sorted report and releases the slots' engines.
 */
#include "jobs/folderjob.h"

#include "formats/filereader.h"
#include "formats/office/translatabledocument.h"
#include "formats/text/filewriter.h"
#include "jobs/exitcode.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace Jobs {

// One file at a time: its translation, what it is working on and how far it got.
struct FolderJob::Slot {
    FileTranslation file;
    FolderPlan::Entry entry;
    // Set from startNext() until the file's finished(). stop() and emitProgress() only look at
    // busy slots, and the job ends once no slot is busy.
    bool busy = false;
    // The running file's latest progress. It is cleared at start and end, so a finished file's
    // lines count only through m_progress.
    int linesDone = 0;
    int linesTotal = 0;
};

namespace {

// Builds the row for a file no FileTranslation handled: a plan problem, not text, up to date or
// never started. The message is empty unless one is given.
JobReport::Row leftRow(const QString &input, const QString &output, const QString &kind,
                       const QString &status, const QString &message = {}) {
    JobReport::Row row;
    row.input = QDir::toNativeSeparators(input);
    row.output = output.isEmpty() ? QString() : QDir::toNativeSeparators(output);
    row.kind = kind;
    row.status = status;
    row.message = message;
    return row;
}

} // namespace

FolderJob::FolderJob(Request request, QObject *parent)
    : QObject(parent)
    , m_request(std::move(request)) {
    // Both structs travel in signals; registering them lets queued connections carry them.
    qRegisterMetaType<Jobs::FolderProgress>();
    qRegisterMetaType<Jobs::FolderSummary>();
    connect(&m_setup, &JobSetup::message, this, &FolderJob::message);
    // A setup failure ends the job with setup's own exit code.
    connect(&m_setup, &JobSetup::failed, this, [this](int exitCode, const QString &text) {
        emit message(text);
        finish(exitCode);
    });
    connect(&m_setup, &JobSetup::ready, this, &FolderJob::onReady);
}

FolderJob::~FolderJob() = default;

void FolderJob::setJobRequest(const JobRequest &request) {
    m_jobRequest = request;
}

void FolderJob::setRecipe(const JobRecipe &recipe) {
    m_recipe = recipe;
}

// Apertium and Argos get one file per core, at least one even if idealThreadCount() reports 0 or
// less. Every other engine gets one.
int FolderJob::defaultJobs(Engines::EngineId engine) {
    if (engine == Engines::EngineId::Apertium || engine == Engines::EngineId::Argos)
        return std::max(1, QThread::idealThreadCount());
    return 1;
}

void FolderJob::start() {
    m_running = true;
    m_clock.start();
    // Deferred by a zero timer, so even with a recipe already set nothing is emitted before
    // start() returns. A given recipe skips setup.
    QTimer::singleShot(0, this, [this] {
        if (m_recipe)
            onReady(*m_recipe);
        else
            m_setup.start(m_jobRequest.value_or(JobRequest()));
    });
}

// Counts presses. The first only keeps startNext() and onPlanned() from starting more. The second
// asks busy files to stop, and any later press aborts them. Idle slots have nothing to stop.
void FolderJob::stop() {
    ++m_stops;
    for (const auto &slot : m_slots) {
        if (!slot->busy)
            continue;
        if (m_stops == 2)
            slot->file.stop();
        else if (m_stops > 2)
            slot->file.abort();
    }
}

// Runs the cheap checks before any walking: report name, then output folder, then whether the
// report file can be written. Each failure ends the job with its own exit code.
void FolderJob::onReady(const JobRecipe &recipe) {
    m_recipe = recipe;
    const QString output = m_request.plan.output;
    if (const QString problem = JobReport::nameProblem(m_request.reportPath); !problem.isEmpty()) {
        emit message(problem);
        finish(ExitUsage);
        return;
    }
    // The isDir() check catches a name that exists but is no folder.
    if (!QDir().mkpath(output) || !QFileInfo(output).isDir()) {
        emit message(QStringLiteral("The output folder \"%1\" cannot be made.")
                         .arg(QDir::toNativeSeparators(output)));
        finish(ExitFileError);
        return;
    }
    // Reported and recorded with whole names, wherever the job was started.
    m_request.plan.output = QFileInfo(output).absoluteFilePath();
    // Checked before the first request, so a wrong name costs no translation.
    if (!m_request.reportPath.isEmpty()) {
        if (const QString problem = Formats::outputProblem(m_request.reportPath);
            !problem.isEmpty()) {
            emit message(problem);
            finish(ExitFileError);
            return;
        }
    }
    // A request of 0 or fewer jobs falls back to the engine's default.
    m_jobs = m_request.jobs > 0 ? m_request.jobs : defaultJobs(recipe.run.engine);
    // The manifest counts a file as finished only when it was done with this same job text.
    m_jobText = Manifest::jobText(recipe.run);
    m_manifest = std::make_unique<Manifest>(output);

    // A large tree takes a while to walk: off the event loop's thread.
    auto *watcher = new QFutureWatcher<FolderPlan>(this);
    // The result is read before deleteLater() takes effect, which is after this slot returns.
    connect(watcher, &QFutureWatcher<FolderPlan>::finished, this, [this, watcher] {
        watcher->deleteLater();
        onPlanned(watcher->result());
    });
    watcher->setFuture(
        QtConcurrent::run([plan = m_request.plan] { return FolderPlan::make(plan); }));
}

// Any refusal ends the job with ExitUsage before a single file is reported or translated.
void FolderJob::onPlanned(const FolderPlan &plan) {
    if (!plan.refusals.isEmpty()) {
        for (const QString &refusal : plan.refusals)
            emit message(refusal);
        finish(ExitUsage);
        return;
    }
    for (const QString &note : plan.notes)
        emit message(note);

    const QString output = m_request.plan.output;
    for (const FolderPlan::Problem &problem : plan.problems) {
        // Problems count as failed. The row key is the relative path when there is one, else the
        // input, so the row sorts among the others.
        report(leftRow(problem.input,
                       problem.relative.isEmpty() ? QString()
                                                  : QDir(output).filePath(problem.relative),
                       FileTranslation::kindOfName(problem.input), QStringLiteral("failed"),
                       problem.message),
               problem.relative.isEmpty() ? problem.input : problem.relative, ExitFileError);
        ++m_summary.failed;
    }
    // Files that are not text are reported with ExitSuccess, so they never worsen the exit code.
    for (const FolderPlan::Entry &entry : plan.notText) {
        report(leftRow(entry.input, {}, QFileInfo(entry.input).suffix().toLower(),
                       QStringLiteral("not text"),
                       QStringLiteral("Not a kind of file that is translated.")),
               entry.relative, ExitSuccess);
        ++m_summary.notText;
    }

    // With force the manifest is not loaded, so no file is up to date.
    if (!m_request.force)
        m_manifest->load();
    for (const FolderPlan::Entry &entry : plan.files) {
        if (!m_request.force && m_manifest->isFinished(entry.relative, entry.input, m_jobText)) {
            report(leftRow(entry.input, FolderPlan::outputOf(output, entry),
                           FileTranslation::kindOfName(entry.input), QStringLiteral("up to date")),
                   entry.relative, ExitSuccess);
            ++m_summary.upToDate;
            continue;
        }
        m_queue.append(entry);
        // Each file weighs at least 1 byte so empty files still count: a 0-byte and a 99-byte file
        // give 100 bytes to do.
        m_bytesToDo += std::max<qint64>(entry.size, 1);
    }
    m_progress.filesToDo = int(m_queue.size());
    emit planned(int(m_queue.size()), m_summary.upToDate, m_summary.notText);
    emitProgress();

    // Never more slots than queued files: 8 jobs and 3 files make 3 slots.
    const int slotCount = int(std::min<qsizetype>(m_jobs, m_queue.size()));
    // With nothing queued, or STOP pressed during the walk, the job finishes without slots. Queued
    // files are then listed as not started.
    if (slotCount == 0 || m_stops > 0) {
        finish();
        return;
    }
    RunRecipe run = m_recipe->run;
    // Each slot keeps its engine and worker processes from file to file.
    run.keepEngine = true;
    // The report counts each file's flagged rows: the checks run unless switched off.
    if (!run.qualityChecks.value_or(false))
        run.qualityChecks = m_recipe->qualityChecksSetting;
    for (int i = 0; i < slotCount; ++i) {
        auto slot = std::make_unique<Slot>();
        // The raw pointer stays valid for the lambdas, because each Slot lives in m_slots until
        // the job is destroyed.
        Slot *raw = slot.get();
        slot->file.setEngineFactory(m_factory);
        slot->file.setRecipe(run);
        slot->file.setLineEnding(m_recipe->lineEnding);
        slot->file.setPreserveEmptyLines(m_recipe->preserveEmptyLines);
        slot->file.setRetranslate(m_recipe->retranslate);
        slot->file.setMakeOutputFolder(true);
        connect(&slot->file, &FileTranslation::notice, this, &FolderJob::message);
        connect(&slot->file, &FileTranslation::finished, this,
                [this, raw](const FileOutcome &outcome) { onFileFinished(*raw, outcome); });
        // Per-slot line counts feed the byte-weighted estimate in emitProgress().
        connect(&slot->file.driver(), &Engines::RunDriver::progress, this,
                [this, raw](int done, int total) {
                    raw->linesDone = done;
                    raw->linesTotal = total;
                    emit fileProgress(raw->entry.relative, done, total);
                    emitProgress();
                });
        connect(&slot->file.run(), &TranslationRun::memoryMessage, this,
                [this](const QString &text) {
                    // Each slot has its own memory; the user hears of a problem once.
                    if (!m_messagesGiven.contains(text)) {
                        m_messagesGiven.insert(text);
                        emit message(text);
                    }
                });
        m_slots.push_back(std::move(slot));
    }
    for (const auto &slot : m_slots)
        startNext(*slot);
}

// The slot stays idle if STOP was pressed, the engine refused, or the queue is used up. That idle
// state is what lets onFileFinished() see the job end.
void FolderJob::startNext(Slot &slot) {
    if (m_stops > 0 || m_engineRefused || m_next >= m_queue.size())
        return;
    slot.entry = m_queue.at(m_next++);
    slot.busy = true;
    slot.linesDone = 0;
    slot.linesTotal = 0;
    // Counts the other busy slots; this slot is left out.
    int busy = 0;
    for (const auto &other : m_slots)
        busy += other->busy && other.get() != &slot ? 1 : 0;
    FileTask task;
    task.input = slot.entry.input;
    task.output = FolderPlan::outputOf(m_request.plan.output, slot.entry);
    // The last file to start may use the cores the other slots no longer need.
    task.workers = m_next >= m_queue.size() ? std::max(1, m_jobs - busy) : 1;
    emit fileStarted(slot.entry.input, slot.entry.relative);
    slot.file.start(task);
}

// Updates counts, the manifest and the report for one ended file, then reuses its slot.
void FolderJob::onFileFinished(Slot &slot, const FileOutcome &outcome) {
    slot.busy = false;
    const FileTask &task = slot.file.task();
    JobReport::Row row = JobReport::rowOf(task, outcome);
    // The same weight as in onPlanned(), so m_bytesDone reaches m_bytesToDo when every file has
    // ended.
    m_bytesDone += std::max<qint64>(slot.entry.size, 1);
    ++m_progress.filesDone;
    m_progress.linesDone += outcome.lines;
    // Cleared, or emitProgress() would count these lines a second time.
    slot.linesDone = 0;
    slot.linesTotal = 0;
    m_summary.lines += outcome.lines;
    m_summary.fromMemory += outcome.fromMemory;

    // An engine that never started with ExitEngineNotReady marks the whole job refused, and
    // startNext() starts nothing more.
    const bool refused = outcome.run.kind == Engines::RunOutcome::Kind::NotStarted &&
                         outcome.exitCode == ExitEngineNotReady;
    if (refused) {
        // The engine is not ready: no file can be done. Said once; the files left are listed.
        if (!m_engineRefused && !outcome.message.isEmpty())
            emit message(outcome.message);
        m_engineRefused = true;
        row.status = QStringLiteral("not started");
        ++m_summary.notStarted;
    } else {
        switch (outcome.status) {
        case FileOutcome::Status::Done:
            ++m_summary.done;
            break;
        case FileOutcome::Status::Partial:
            ++m_summary.partial;
            break;
        case FileOutcome::Status::Failed:
            ++m_summary.failed;
            break;
        }
    }
    // Only fully done files are recorded, so partial and failed files are done again by the next
    // job.
    if (outcome.status == FileOutcome::Status::Done) {
        Manifest::Record record;
        record.output = slot.entry.relative;
        record.input = slot.entry.input;
        record.job = m_jobText;
        record.inputStamp = outcome.inputStamp;
        record.outputStamp = FileStamp::of(task.output);
        // A manifest write failure is told once, however many files hit it.
        if (!m_manifest->add(record)) {
            const QString text = QStringLiteral("The record of finished files \"%1\" cannot be "
                                                "written; the next job does every file again.")
                                     .arg(QDir::toNativeSeparators(m_manifest->path()));
            if (!m_messagesGiven.contains(text)) {
                m_messagesGiven.insert(text);
                emit message(text);
            }
        }
    }
    // Refused files pass ExitEngineNotReady, which report() leaves out of the worst exit.
    report(row, slot.entry.relative, refused ? ExitEngineNotReady : outcome.exitCode);
    emitProgress();

    // startNext() runs first, so a slot that just took a new file counts as busy and the job does
    // not end early.
    startNext(slot);
    const bool anyBusy = std::any_of(m_slots.cbegin(), m_slots.cend(),
                                     [](const auto &other) { return other->busy; });
    if (!anyBusy)
        finish();
}

// Keeps the row for the sorted report and raises the worst exit. A file's ExitUsage counts as
// ExitFileError.
void FolderJob::report(const JobReport::Row &row, const QString &relative, int exitCode) {
    m_rows.append({relative, row});
    if (exitCode != ExitSuccess && exitCode != ExitEngineNotReady)
        m_worstExit = std::max(m_worstExit, exitCode == ExitUsage ? int(ExitFileError) : exitCode);
    emit fileFinished(row, relative);
}

// A running file adds its size times its share of lines done: a 1000-byte file at 30 of 100 lines
// adds 300 bytes. Time left is elapsed times bytes left over bytes done: 60 s for 300 of 1200
// bytes gives 180 s.
void FolderJob::emitProgress() {
    qint64 linesRunning = 0;
    double bytesRunning = 0;
    for (const auto &slot : m_slots) {
        if (!slot->busy)
            continue;
        linesRunning += slot->linesDone;
        if (slot->linesTotal > 0)
            bytesRunning +=
                double(std::max<qint64>(slot->entry.size, 1)) * slot->linesDone / slot->linesTotal;
    }
    FolderProgress progress = m_progress;
    progress.linesDone += linesRunning;
    progress.elapsedMs = m_clock.isValid() ? m_clock.elapsed() : 0;
    const double done = double(m_bytesDone) + bytesRunning;
    // msLeft keeps its default until some bytes are done and time has passed.
    if (done > 0 && m_bytesToDo > 0 && progress.elapsedMs > 0)
        progress.msLeft = qint64(double(progress.elapsedMs) * (double(m_bytesToDo) - done) / done);
    emit this->progress(progress);
}

// Only the first call does anything; later calls return at once.
void FolderJob::finish(int exitCode) {
    if (!m_running)
        return;
    m_running = false;
    const QString output = m_request.plan.output;
    // What was never started is listed too, so the report shows what is left.
    for (qsizetype i = m_next; i < m_queue.size(); ++i) {
        const FolderPlan::Entry &entry = m_queue.at(i);
        m_rows.append({entry.relative, leftRow(entry.input, FolderPlan::outputOf(output, entry),
                                               FileTranslation::kindOfName(entry.input),
                                               QStringLiteral("not started"))});
        ++m_summary.notStarted;
    }
    // Moving m_next to the end keeps any later startNext() from taking a file.
    m_next = m_queue.size();
    m_summary.seconds = m_clock.isValid() ? double(m_clock.nsecsElapsed()) / 1e9 : 0;

    // With no code given, an engine refusal wins. Otherwise any file error gives ExitFileError,
    // and anything short of full success gives ExitPartial.
    if (exitCode < 0) {
        if (m_engineRefused)
            exitCode = ExitEngineNotReady;
        else if (m_worstExit >= ExitFileError)
            exitCode = ExitFileError;
        else if (m_worstExit > 0 || m_summary.notStarted > 0 || m_summary.partial > 0)
            exitCode = ExitPartial;
        else
            exitCode = ExitSuccess;
    }
    // A usage failure writes no report.
    if (!m_request.reportPath.isEmpty() && exitCode != ExitUsage) {
        // A stable sort keeps rows with the same key in the order they were reported.
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        QList<JobReport::Row> rows;
        for (const auto &[relative, row] : std::as_const(m_rows))
            rows.append(row);
        QString error;
        if (!JobReport::write(m_request.reportPath, rows, &error)) {
            emit message(error);
            // A report that cannot be written raises the exit code to at least ExitFileError.
            exitCode = std::max(exitCode, int(ExitFileError));
        }
    }
    // The engines and their workers end with the job.
    for (const auto &slot : m_slots)
        slot->file.run().release();
    emit finished(exitCode, m_summary);
}

} // namespace Jobs
