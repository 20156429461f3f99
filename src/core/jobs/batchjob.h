#pragma once

#include "app/lineending.h"
#include "app/startupsettings.h"
#include "batch/rowmodel.h"
#include "engines/engineid.h"
#include "engines/languageboxes.h"
#include "engines/rundriver.h"
#include "formats/filereader.h"
#include "jobs/batcharguments.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QTextStream>

#include <memory>
#include <optional>

namespace Formats {
class TranslatableDocument;
}

namespace Engines {
class Engine;
class EngineFactory;
class LibreTranslateLanguageFetch;
} // namespace Engines

namespace Memory {
class RunMemory;
}

namespace Glossary {
class TermMatcher;
}

namespace Jobs {

/// How an unattended batch ended, as the command line's exit status.
enum ExitCode {
    ExitSuccess = 0,       ///< every non-blank line translated
    ExitPartial = 1,       ///< the run ended early; the rows translated so far were saved
    ExitUsage = 2,         ///< the command line was wrong
    ExitFileError = 3,     ///< the input could not be read or the output not written
    ExitEngineNotReady = 4 ///< credentials or the engine's files are missing
};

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
    void setParallel(int parallel) { m_parallel = parallel; }

    /// Replaces the engine factory (tests); not owned.
    void setEngineFactory(const Engines::EngineFactory *factory) { m_factory = factory; }

    /// Checks every translated row. With a report path the flagged rows are written there after
    /// the results; strict makes any flagged row end the job with ExitPartial.
    void setQualityReport(const QString &reportPath, bool strict);
    /// Off: the run neither uses nor fills the translation memory, whatever the setting
    /// `UseMemory` says (mirelund-cli --no-memory).
    void setMemoryEnabled(bool enabled) { m_memoryEnabled = enabled; }
    /// A glossary file (CSV or TBX) the run uses instead of the data folder's glossary of its
    /// language pair (mirelund-cli --glossary FILE). A bad row ends the job before the run.
    void setGlossaryFile(const QString &path) { m_glossaryFile = path; }
    /// Catalogue messages and XLIFF units that already have a translation are translated
    /// again (mirelund-cli --retranslate); otherwise they are kept.
    void setRetranslate(bool retranslate) { m_retranslate = retranslate; }
    /// Whether the setting `UseMemory` is on.
    static bool memorySetting();

    /// Starts the job on the event loop; finished() follows.
    void start();
    /// Stops the run before its next row (first call) or at once (later calls).
    void interrupt();
    bool isRunning() const { return m_driver.isRunning(); }

    Engines::RunDriver &driver() { return m_driver; }
    /// The line of the input a row came from, counting from 1.
    int inputLineOf(int row) const;
    const Batch::RowModel &rows() const { return m_rows; }

    // The steps, shared with the window's command-line batch.

    /// The engine an id names ("azure", any letter case, surrounding blanks ignored).
    static std::optional<Engines::EngineId> engineNamed(const QString &name);
    /// The message for an id that names no engine.
    static QString unknownEngineMessage(const QString &name);
    /// Selects the entries whose language is @p from and @p to, by name ("English") or by
    /// the code in brackets ("en", "pt-br"); a name that matches no entry keeps the box's
    /// choice. Returns a message for each name not found, naming the closest entries.
    static QStringList selectLanguages(Engines::LanguageBoxes &boxes, const QString &from,
                                       const QString &to);
    /// The input's lines: a file, or @p standardInput (when given) for "-".
    static Formats::LoadResult loadInput(const QString &input, bool preserveEmptyLines,
                                         QIODevice *standardInput);
    /// Writes the rows: TXT or CSV by the name, UTF-8; "-" writes the translations to
    /// @p standardOutput with LF.
    static bool saveResults(const QString &output, const QList<Batch::Row> &rows,
                            App::LineEnding lineEnding, QTextStream *standardOutput,
                            QString *errorMessage);

    /// Why an output cannot be written from an input, before anything is read or sent: an
    /// output that names a kind of document when the input is not a document of that kind
    /// (only a document is written from a document), or a document output that is the input
    /// itself (by another name or a link). Empty when there is no such problem.
    static QString documentOutputProblem(const QString &input, const QString &output);
    /// The document both names call for: when the input and the output are documents of the
    /// same kind (.docx to .docx, .pot to .po ...), the input document; otherwise nullptr with
    /// an empty *error. A document that cannot be read gives nullptr and the message in *error.
    static std::shared_ptr<const Formats::TranslatableDocument>
    documentFor(const QString &input, const QString &output, QString *error,
                bool retranslate = false);
    /// The rows' translations in order, for writing a document.
    static QStringList translationsOf(const QList<Batch::Row> &rows);

    /// The exit code a run's outcome gives, before saving: 0 every row translated, 4 the engine
    /// was not ready, 1 otherwise.
    static int exitCodeOf(const Engines::RunOutcome &outcome);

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
    void run();
    /// The rest of run() once the engine's language lists are known.
    void runWith(Engines::EngineId engine, Engines::LanguageBoxes boxes,
                 const App::StartupSettings &settings);
    void onRunFinished(const Engines::RunOutcome &outcome);
    void fail(int exitCode, const QString &text);
    /// The run's glossary: the file given, else the data folder's for the pair. False when the
    /// file given cannot be used (the job has failed).
    bool loadGlossary(const QString &fromCode, const QString &toCode,
                      std::shared_ptr<const Glossary::TermMatcher> *glossary);
    /// Reports the quality checks' result; false when the report could not be written.
    bool reportQuality();

    BatchArguments m_arguments;
    Streams m_streams;
    const Engines::EngineFactory *m_factory = nullptr;
    std::unique_ptr<Engines::EngineFactory> m_ownFactory;
    App::LineEnding m_lineEnding = App::LineEnding::CrLf;
    Batch::RowModel m_rows;
    QNetworkAccessManager m_network;
    Engines::RunDriver m_driver;
    std::unique_ptr<Engines::Engine> m_engine;
    std::unique_ptr<Engines::LibreTranslateLanguageFetch> m_languageFetch;
    std::unique_ptr<Memory::RunMemory> m_memory;
    bool m_memoryEnabled = true;
    std::shared_ptr<const Formats::TranslatableDocument> m_document;
    QString m_lastRowError;
    QList<int> m_inputLineOfRow;
    QString m_reportPath;
    QString m_glossaryFile;
    bool m_checkQuality = false;
    bool m_retranslate = false;
    QString m_targetLanguage;
    bool m_strictQuality = false;
    int m_interrupts = 0;
    int m_parallel = 0;
    bool m_notReady = false;
    bool m_started = false;
};

} // namespace Jobs
