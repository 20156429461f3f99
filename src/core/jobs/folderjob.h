#pragma once

#include "engines/engineid.h"
#include "jobs/filetranslation.h"
#include "jobs/folderplan.h"
#include "jobs/jobreport.h"
#include "jobs/jobsetup.h"
#include "jobs/manifest.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace Jobs {

/// Where a folder job stands: files and lines done, and the time it expects to need yet.
struct FolderProgress {
    int filesDone = 0; ///< of the files to do, those finished (however they ended)
    int filesToDo = 0;
    qint64 linesDone = 0;
    qint64 elapsedMs = 0;
    qint64 msLeft = -1; ///< unknown before the first lines are done
};

/// What a folder job did, file by file.
struct FolderSummary {
    int done = 0;
    int partial = 0;
    int failed = 0;
    int upToDate = 0;
    int notText = 0;
    int notStarted = 0;
    qint64 lines = 0;
    qint64 fromMemory = 0;
    double seconds = 0;
};

/// A whole folder (or several files and folders) translated: the files are found
/// (FolderPlan), those finished by an earlier job are left (Manifest), and the others go
/// through FileTranslations, several at once, each written to its own place below the output
/// folder. A report lists every file.
///
/// With N jobs, N files are translated at once, each by its own engine (kept for the next
/// file, with its worker processes); the last file to start gets the workers the others no
/// longer need, so a single large file is split over them.
class FolderJob : public QObject {
    Q_OBJECT
public:
    struct Request {
        FolderPlan::Request plan;
        /// Redo every file, finished or not.
        bool force = false;
        /// Files at once; 0: defaultJobs() of the engine.
        int jobs = 0;
        /// A CSV or JSON report of every file; empty: none.
        QString reportPath;
    };

    explicit FolderJob(Request request, QObject *parent = nullptr);
    ~FolderJob() override;

    /// The run is settled by name, as for mirelund-cli, once the job starts.
    void setJobRequest(const JobRequest &request);
    /// The run is settled already (the window's active tab).
    void setRecipe(const JobRecipe &recipe);
    /// Replaces the engine factory (tests); not owned.
    void setEngineFactory(const Engines::EngineFactory *factory) { m_factory = factory; }

    /// Starts on the event loop; finished() follows.
    void start();
    /// STOP: the first ends the job after the files in progress; the second stops those after
    /// their line in progress (what is done is written); a third drops them at once.
    void stop();
    bool isRunning() const { return m_running; }
    int stopsRequested() const { return m_stops; }

    /// Files at once by default: every core for the offline engines, one for the web engines,
    /// which keep several requests in flight themselves.
    static int defaultJobs(Engines::EngineId engine);

signals:
    /// Something the user should know (a memory that cannot be used, a link not followed).
    void message(const QString &text);
    /// The files are known: how many are to be translated, finished already, not text.
    void planned(int toDo, int upToDate, int notText);
    void fileStarted(const QString &input, const QString &relative);
    /// Lines done of a file in progress.
    void fileProgress(const QString &relative, int done, int total);
    /// A file is finished, failed, or left (up to date, not text, not started).
    void fileFinished(const Jobs::JobReport::Row &row, const QString &relative);
    void progress(const Jobs::FolderProgress &progress);
    void finished(int exitCode, const Jobs::FolderSummary &summary);

private:
    struct Slot;
    void onReady(const JobRecipe &recipe);
    void onPlanned(const FolderPlan &plan);
    void startNext(Slot &slot);
    void onFileFinished(Slot &slot, const FileOutcome &outcome);
    void report(const JobReport::Row &row, const QString &relative, int exitCode);
    void emitProgress();
    void finish(int exitCode = -1);

    Request m_request;
    std::optional<JobRequest> m_jobRequest;
    std::optional<JobRecipe> m_recipe;
    const Engines::EngineFactory *m_factory = nullptr;
    JobSetup m_setup;
    std::unique_ptr<Manifest> m_manifest;
    QString m_jobText;
    std::vector<std::unique_ptr<Slot>> m_slots;
    QList<FolderPlan::Entry> m_queue;
    qsizetype m_next = 0;
    // Rows of the report, in the order of the files' paths below the output folder.
    QList<std::pair<QString, JobReport::Row>> m_rows;
    QSet<QString> m_messagesGiven;
    FolderSummary m_summary;
    FolderProgress m_progress;
    QElapsedTimer m_clock;
    qint64 m_bytesToDo = 0;
    qint64 m_bytesDone = 0;
    int m_jobs = 1;
    int m_stops = 0;
    int m_worstExit = 0;
    bool m_engineRefused = false;
    bool m_running = false;
};

} // namespace Jobs

Q_DECLARE_METATYPE(Jobs::FolderProgress)
Q_DECLARE_METATYPE(Jobs::FolderSummary)
