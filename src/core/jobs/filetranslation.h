#pragma once

#include "app/lineending.h"
#include "batch/rowmodel.h"
#include "engines/rundriver.h"
#include "formats/filereader.h"
#include "jobs/translationrun.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTextStream>

#include <memory>

class QIODevice;

namespace Formats {
class TranslatableDocument;
}

namespace Jobs {

/// One file to translate and where its translation goes.
struct FileTask {
    QString input;  ///< a file, or "-" for standard input
    QString output; ///< a file, or "-" for standard output
    /// Local worker processes an offline engine may split the file's lines over.
    int workers = 1;
};

/// A file's size and modification time when it was read: a file that changes while it is
/// read is not translated, and one that has not changed since needs no second run.
struct FileStamp {
    qint64 size = -1;
    QDateTime modified;

    bool isValid() const { return size >= 0; }
    static FileStamp of(const QString &path);
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

/// How one file's translation ended.
struct FileOutcome {
    enum class Status {
        Done,    ///< every line translated and the output written
        Partial, ///< the output holds what was done, or nothing was translated; some lines not
        Failed,  ///< nothing written: the input or the output failed, or the engine refused
    };
    Status status = Status::Failed;
    /// The job's exit code for this file alone (0, 1, 2, 3 or 4).
    int exitCode = 0;
    /// Why the file is not done, naming it; empty when done.
    QString message;
    /// The kind of file: the document's suffix ("docx"), "text", "csv" or "language file".
    QString kind;
    Engines::RunOutcome run;
    int lines = 0;      ///< rows with text
    int fromMemory = 0; ///< of those, answered from the translation memory
    int failed = 0;
    int flagged = 0;
    double seconds = 0;
    bool written = false;
    /// The input as it was read; invalid when it was not read.
    FileStamp inputStamp;
};

/// Translates one file into one output through a TranslationRun: the input is read (off the
/// event loop's thread), the output checked, the lines run, and the output written whole.
///
/// A document whose output is a document of its kind is translated in place, keeping its
/// formatting. Other files become lines by their kind (Formats::FileLoader) and are written
/// by the output's name: ".csv" gets source and translation, an interface language file read
/// as one is written as one, any other name gets the translations. "-" reads standard input
/// or writes the translations to standard output.
class FileTranslation : public QObject {
    Q_OBJECT
public:
    explicit FileTranslation(QObject *parent = nullptr);
    ~FileTranslation() override;

    /// Standard input and output for "-" as input or output name.
    void setStreams(QIODevice *in, QTextStream *out);
    void setRecipe(const RunRecipe &recipe) { m_run.setRecipe(recipe); }
    void setEngineFactory(const Engines::EngineFactory *factory) {
        m_run.setEngineFactory(factory);
    }
    void setLineEnding(App::LineEnding lineEnding) { m_lineEnding = lineEnding; }
    void setPreserveEmptyLines(bool preserve) { m_preserveEmptyLines = preserve; }
    /// Catalogue messages and XLIFF units that already have a translation are translated again.
    void setRetranslate(bool retranslate) { m_retranslate = retranslate; }
    /// Creates the output's folder when it is missing (the files of a folder job).
    void setMakeOutputFolder(bool make) { m_makeOutputFolder = make; }

    /// Starts on @p task; finished() follows, from the event loop.
    void start(const FileTask &task);
    bool isBusy() const { return m_busy; }
    /// Stops before the next line (first call) or at once (later calls). A file still being
    /// read is not run.
    void stop();
    void abort();

    Engines::RunDriver &driver() { return m_driver; }
    TranslationRun &run() { return m_run; }
    const Batch::RowModel &rows() const { return m_rows; }
    const FileTask &task() const { return m_task; }
    /// The line of the input a row came from, counting from 1.
    int inputLineOf(int row) const;

    // The steps, shared with the window's command-line batch.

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
    /// The kind of a file by its name, as the report names it: a document's suffix ("docx"),
    /// "csv", "language file" or "text".
    static QString kindOfName(const QString &path);
    /// The exit code a run's outcome gives, before saving: 0 every row translated, 4 the engine
    /// was not ready, 1 otherwise.
    static int exitCodeOf(const Engines::RunOutcome &outcome);

signals:
    /// Something the user should know about the input as read (characters made valid).
    void notice(const QString &text);
    /// The input is read and its run under way with this many lines to send.
    void runStarted(int total);
    /// A row failed; @p row counts from 0.
    void rowFailed(int row, const QString &message);
    /// The run ended; what it did is about to be written.
    void runEnded(const Engines::RunOutcome &outcome);
    void finished(const Jobs::FileOutcome &outcome);

private:
    struct Loaded;
    void onLoaded(std::shared_ptr<Loaded> loaded);
    void onRunFinished(const Engines::RunOutcome &outcome);
    void onSaved(bool saved, const QString &error);
    void end(FileOutcome::Status status, int exitCode, const QString &message = {});

    Engines::RunDriver m_driver;
    TranslationRun m_run{m_driver};
    Batch::RowModel m_rows;
    FileTask m_task;
    QIODevice *m_in = nullptr;
    QTextStream *m_out = nullptr;
    App::LineEnding m_lineEnding = App::LineEnding::CrLf;
    bool m_preserveEmptyLines = false;
    bool m_retranslate = false;
    QString m_targetLanguage; ///< the code a document's language is set to ("de", "pt-BR")
    bool m_makeOutputFolder = false;
    bool m_busy = false;
    bool m_running = false;
    int m_stops = 0;
    bool m_languageFile = false;
    std::shared_ptr<const Formats::TranslatableDocument> m_document;
    QList<int> m_inputLineOfRow;
    QString m_firstRowError;
    QElapsedTimer m_clock;
    FileOutcome m_outcome;
};

} // namespace Jobs

Q_DECLARE_METATYPE(Jobs::FileOutcome)
