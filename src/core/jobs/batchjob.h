#pragma once

#include "batch/rowmodel.h"
#include "engines/engineid.h"
#include "engines/languageboxes.h"
#include "engines/rundriver.h"
#include "jobs/batcharguments.h"
#include "jobs/exitcode.h"
#include "jobs/filetranslation.h"
#include "jobs/jobsetup.h"

#include <QObject>
#include <QTextStream>

#include <optional>

namespace Jobs {

/// One unattended batch: pick the engine and the languages by name, load the input, run every
/// line, save the output, end with an exit code. mirelund-cli runs it whole; the window's
/// command-line batch runs its steps around the window's own run.
class BatchJob : public QObject {
    Q_OBJECT
public:
    /// Standard input and output for "-" as input or output name.
    struct Streams {
        QIODevice *in = nullptr;
        QTextStream *out = nullptr;
    };

    BatchJob(BatchArguments arguments, Streams streams, QObject *parent = nullptr);
    ~BatchJob() override;

    /// Requests in flight for a web engine in this run, over its setting (0: the setting).
    void setParallel(int parallel) { m_request.parallel = parallel; }
    /// Local worker processes an offline engine may split the lines over (0: every core).
    void setWorkers(int workers) { m_workers = workers; }

    /// Replaces the engine factory (tests); not owned.
    void setEngineFactory(const Engines::EngineFactory *factory) {
        m_file.setEngineFactory(factory);
    }

    /// Checks every translated row. With a report path the flagged rows are written there after
    /// the results; strict makes any flagged row end the job with ExitPartial.
    void setQualityReport(const QString &reportPath, bool strict);
    /// Off: the run neither uses nor fills the translation memory, whatever the setting
    /// `UseMemory` says (mirelund-cli --no-memory).
    void setMemoryEnabled(bool enabled) { m_request.memory = enabled; }
    /// A glossary file (CSV or TBX) the run uses instead of the data folder's glossary of its
    /// language pair (mirelund-cli --glossary FILE). A bad row ends the job before the run.
    void setGlossaryFile(const QString &path) { m_request.glossaryFile = path; }
    /// Catalogue messages and XLIFF units that already have a translation are translated
    /// again (mirelund-cli --retranslate); otherwise they are kept.
    void setRetranslate(bool retranslate) { m_request.retranslate = retranslate; }
    /// Writes a report of the file (input, output, kind, lines, ...) as CSV or JSON by its
    /// name, after the output (mirelund-cli --report FILE).
    void setReport(const QString &path) { m_reportPath = path; }

    /// Starts the job on the event loop; finished() follows.
    void start();
    /// Stops the run before its next row (first call) or at once (later calls).
    void interrupt();
    bool isRunning() const { return m_file.isBusy(); }

    Engines::RunDriver &driver() { return m_file.driver(); }
    /// The line of the input a row came from, counting from 1.
    int inputLineOf(int row) const { return m_file.inputLineOf(row); }
    const Batch::RowModel &rows() const { return m_file.rows(); }

    // The steps, shared with the window's command-line batch.

    /// The engine an id names ("azure", any letter case, surrounding blanks ignored).
    static std::optional<Engines::EngineId> engineNamed(const QString &name);
    /// Selects the entries whose language is @p from and @p to, by name ("English") or by
    /// the code in brackets ("en", "pt-br"); a name that matches no entry keeps the box's
    /// choice. Returns a message for each name not found, naming the closest entries.
    static QStringList selectLanguages(Engines::LanguageBoxes &boxes, const QString &from,
                                       const QString &to);

signals:
    /// A message for the user: a box's title (may be empty) and its text.
    void message(const QString &title, const QString &text);
    /// A row failed; @p row counts from 0.
    void rowFailed(int row, const QString &message);
    /// The run is under way with this many lines to send.
    void runStarted(int total);
    /// The run ended; the rows done so far are about to be saved.
    void runEnded(const Engines::RunOutcome &outcome);
    void finished(int exitCode);

private:
    void onReady(const JobRecipe &recipe);
    void onFileFinished(const FileOutcome &outcome);
    void finishWith(const FileOutcome &outcome, int exitCode);
    void fail(int exitCode, const QString &text);
    /// Reports the quality checks' result; false when the report could not be written.
    bool reportQuality();

    BatchArguments m_arguments;
    Streams m_streams;
    JobRequest m_request;
    JobSetup m_setup;
    FileTranslation m_file;
    QString m_reportPath;
    QString m_qualityReportPath;
    QString m_lastRowError;
    bool m_strictQuality = false;
    bool m_notReady = false;
    bool m_runEnded = false;
    int m_interrupts = 0;
    int m_workers = 0;
};

} // namespace Jobs
