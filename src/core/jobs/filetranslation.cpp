/*
 * Takes one FileTask through three steps: start() reads and checks the input on a worker thread
 * (standard input on this one), onLoaded() hands the lines to the TranslationRun, and the driver's
 * finished signal reaches onRunFinished(), which writes the output off the thread before onSaved()
 * settles the exit code. Every path ends in end(), which emits finished() exactly once per
 * start(). m_running marks the span between starting the run and its end, so driver signals
 * outside it are ignored. m_stops counts stop() and abort() calls, so a stop that arrives while
 * the file is still being read still takes effect.
 */
#include "jobs/filetranslation.h"

#include "batch/textlines.h"
#include "engines/languageentry.h"
#include "formats/office/translatabledocument.h"
#include "formats/text/filewriter.h"
#include "formats/text/textfilereader.h"
#include "jobs/exitcode.h"
#include "platform/legacycodec.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QIODevice>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace Jobs {

// A missing file gives the default stamp with size -1, which isValid() rejects. Two missing files'
// stamps compare equal, but an existing file deleted mid-read differs from its earlier stamp.
FileStamp FileStamp::of(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {info.size(), info.lastModified().toUTC()};
}

// What reading a file gave, handed from the worker thread to the event loop's.
struct FileTranslation::Loaded {
    // Null when the file is read as plain lines rather than as a document translated in place.
    std::shared_ptr<const Formats::TranslatableDocument> document;
    QStringList lines;
    bool languageFile = false;
    QString kind;
    QStringList notices;
    FileStamp stamp;
    QString error;
    // Read only when error is not empty; it is the code the file ends with.
    int exitCode = ExitSuccess;
};

FileTranslation::FileTranslation(QObject *parent)
    : QObject(parent) {
    // Registers FileOutcome with Qt's meta-type system, so finished() can carry it across queued
    // connections.
    qRegisterMetaType<Jobs::FileOutcome>();
    connect(&m_driver, &Engines::RunDriver::finished, this, &FileTranslation::onRunFinished);
    // The driver's first progress report (done 0) marks the start, but only while this object has
    // a run under way.
    connect(&m_driver, &Engines::RunDriver::progress, this, [this](int done, int total) {
        if (done == 0 && m_running)
            emit runStarted(total);
    });
    connect(&m_driver, &Engines::RunDriver::rowFailed, this, [this](int row, const QString &text) {
        if (m_firstRowError.isEmpty())
            m_firstRowError = QStringLiteral("Row %1 (input line %2): %3")
                                  .arg(row + 1)
                                  .arg(inputLineOf(row))
                                  .arg(text);
        emit rowFailed(row, text);
    });
}

FileTranslation::~FileTranslation() = default;

void FileTranslation::setStreams(QIODevice *in, QTextStream *out) {
    m_in = in;
    m_out = out;
}

int FileTranslation::inputLineOf(int row) const {
    return m_inputLineOfRow.value(row, row + 1);
}

Formats::LoadResult FileTranslation::loadInput(const QString &input, bool preserveEmptyLines,
                                               QIODevice *standardInput) {
    // "-" means standard input only when a device is given; with none, "-" is loaded as a file
    // name.
    if (input == QLatin1String("-") && standardInput) {
        Formats::LoadResult result;
        const QByteArray bytes = standardInput->readAll();
        result.lines = Formats::TextFileReader::plainTextLines(bytes, preserveEmptyLines,
                                                               Platform::LegacyCodec::system());
        // Lone surrogates are replaced in place; a notice naming the count is added only when at
        // least one was found.
        if (const qsizetype replaced = Batch::replaceLoneSurrogates(result.lines); replaced > 0)
            result.notices.append(Batch::loneSurrogatesNotice(u"The standard input"_s, replaced));
        return result;
    }
    Formats::LoadOptions options;
    options.preserveEmptyLines = preserveEmptyLines;
    return Formats::FileLoader(options).load(input);
}

bool FileTranslation::saveResults(const QString &output, const QList<Batch::Row> &rows,
                                  App::LineEnding lineEnding, QTextStream *standardOutput,
                                  QString *errorMessage) {
    const Formats::FileWriter writer;
    // Standard output gets UTF-8 with LF whatever lineEnding says; with no stream nothing is
    // written, yet the call still succeeds.
    if (output == QLatin1String("-")) {
        if (standardOutput) {
            *standardOutput << QString::fromUtf8(writer.resultBytes(
                rows, false, Formats::OutputEncoding::Utf8, App::LineEnding::Lf));
            standardOutput->flush();
        }
        return true;
    }
    return writer.writeResults(output, rows, Formats::OutputEncoding::Utf8, lineEnding,
                               errorMessage);
}

QString FileTranslation::documentOutputProblem(const QString &input, const QString &output) {
    const auto outputKind = Formats::TranslatableDocument::kindOf(output);
    // A plain output, or standard output, is always acceptable.
    if (!outputKind || output == QLatin1String("-"))
        return {};
    const auto inputKind = Formats::TranslatableDocument::kindOf(input);
    if (inputKind != outputKind) {
        // Picks "a" or "an" by sound: "XLIFF file" starts with an all-capital word of more than
        // one letter, so X is among the initialisms' vowel sounds and gives "an XLIFF file"; other
        // names use AEIOU.
        const auto withArticle = [](const QString &name) -> QString {
            // An initialism is read letter by letter: "an HTML page", "an XLIFF file".
            const QString first = name.section(u' ', 0, 0);
            const bool initialism = first.size() > 1 && first == first.toUpper();
            const QStringView vowelSounds = initialism ? u"AEFHILMNORSX" : u"AEIOU";
            return (vowelSounds.contains(name.front()) ? u"an "_s : u"a "_s) + name;
        };
        const QString outputName = withArticle(Formats::TranslatableDocument::nameOf(*outputKind));
        return u"The output \"%1\" is %2, which is written only from %2; the input \"%3\" is "
               u"%4. Name an output of the input's kind, or a .txt or .csv file for the lines."_s
                   .arg(output, outputName, input,
                        inputKind ? withArticle(Formats::TranslatableDocument::nameOf(*inputKind))
                                  : u"not a document"_s);
    }
    // A link or another name for the input is the input: writing the document reads it.
    const QFileInfo in(input);
    const QFileInfo out(output);
    // Absolute paths catch an output that does not exist yet; canonical paths, which resolve
    // links, are compared only when both files exist, since a missing file has no canonical path
    // and two missing files would otherwise match.
    if (out.absoluteFilePath() == in.absoluteFilePath() ||
        (out.exists() && in.exists() && out.canonicalFilePath() == in.canonicalFilePath()))
        return QStringLiteral("The output \"%1\" is the document being translated; choose "
                              "another name.")
            .arg(output);
    return {};
}

std::shared_ptr<const Formats::TranslatableDocument>
FileTranslation::documentFor(const QString &input, const QString &output, QString *error,
                             bool retranslate) {
    // Cleared first, so an empty error after a nullptr return means the pair is not a document
    // pair.
    error->clear();
    const auto kind = Formats::TranslatableDocument::kindOf(input);
    // A plain input, or an output of another kind, gives nullptr with no error; the caller then
    // reads lines.
    if (!kind || kind != Formats::TranslatableDocument::kindOf(output))
        return nullptr;
    Formats::TranslatableDocument::OpenOptions options;
    options.retranslate = retranslate;
    return Formats::TranslatableDocument::open(input, error, options);
}

QStringList FileTranslation::translationsOf(const QList<Batch::Row> &rows) {
    QStringList translations;
    translations.reserve(rows.size());
    // One entry per row in row order, blank rows included, so the document receives one
    // translation per segment.
    for (const Batch::Row &row : rows)
        translations.append(row.translation);
    return translations;
}

QString FileTranslation::kindOfName(const QString &path) {
    // The marker test comes before the suffix, so a language file is named by its marker whatever
    // its extension. The suffix is lower-cased: "A.CSV" gives "csv".
    if (path == QLatin1String("-"))
        return QStringLiteral("text");
    if (QFileInfo(path).fileName().endsWith(Formats::languageFileMarker))
        return QStringLiteral("language file");
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv" || Formats::TranslatableDocument::kindOf(path))
        return suffix;
    return QStringLiteral("text");
}

int FileTranslation::exitCodeOf(const Engines::RunOutcome &outcome) {
    using Kind = Engines::RunOutcome::Kind;
    // NotStarted gives 4; Completed with no failed row gives 0; a stopped run or any failed row
    // gives 1.
    if (outcome.kind == Kind::NotStarted)
        return ExitEngineNotReady;
    return outcome.kind == Kind::Completed && outcome.rowsFailed == 0 ? ExitSuccess : ExitPartial;
}

void FileTranslation::start(const FileTask &task) {
    m_task = task;
    m_busy = true;
    // Per-file state is reset so a FileTranslation can be reused for the next file of a job.
    m_running = false;
    m_stops = 0;
    m_document.reset();
    m_languageFile = false;
    m_inputLineOfRow.clear();
    m_firstRowError.clear();
    m_outcome = FileOutcome();
    m_clock.start();

    // Read with every line, so each row knows its line in the input; the run drops the blank
    // ones by the setting, as loading would have.
    const QString targetLanguage = m_run.recipe().inputs
                                       ? Engines::languageCodeOf(m_run.recipe().inputs->toEntry())
                                       : QString();
    m_targetLanguage = targetLanguage;
    // Captures copies only, so the worker touches nothing of this object. Checks run in order and
    // stop at the first problem: the document or output mismatch (ExitUsage), then opening the
    // document and its target language, reading the file, a change during the read and the output
    // name (all ExitFileError).
    const auto read = [task, makeFolder = m_makeOutputFolder, retranslate = m_retranslate,
                       targetLanguage](QIODevice *standardInput) {
        auto loaded = std::make_shared<Loaded>();
        loaded->kind = kindOfName(task.input);
        loaded->stamp = FileStamp::of(task.input);
        if (QString problem = documentOutputProblem(task.input, task.output); !problem.isEmpty()) {
            loaded->error = std::move(problem);
            loaded->exitCode = ExitUsage;
            return loaded;
        }
        loaded->document = documentFor(task.input, task.output, &loaded->error, retranslate);
        // Asked before the run, so that no translation is paid for in vain.
        if (loaded->document && loaded->error.isEmpty())
            loaded->error = loaded->document->problemFor(targetLanguage);
        if (!loaded->error.isEmpty()) {
            loaded->exitCode = ExitFileError;
            return loaded;
        }
        if (loaded->document) {
            loaded->lines = loaded->document->segments();
        } else {
            // Empty lines are always kept here so each line's number survives; onLoaded drops
            // blanks by the setting.
            Formats::LoadResult result = loadInput(task.input, true, standardInput);
            if (!result.ok()) {
                loaded->error = result.error;
                loaded->exitCode = ExitFileError;
                return loaded;
            }
            loaded->lines = std::move(result.lines);
            loaded->notices = std::move(result.notices);
            // Written back as a language file only when the input was read as one and the output
            // name also ends with the marker.
            loaded->languageFile = result.marker == Formats::languageFileMarker &&
                                   task.output.endsWith(Formats::languageFileMarker);
            // A language file read as one, whatever its name says.
            if (result.marker == Formats::languageFileMarker)
                loaded->kind = QStringLiteral("language file");
        }
        // What changed while it was read may be half old, half new: left for the next run.
        if (task.input != QLatin1String("-") && !(FileStamp::of(task.input) == loaded->stamp)) {
            loaded->error = QStringLiteral("The file \"%1\" changed while it was read; it was not "
                                           "translated.")
                                .arg(QDir::toNativeSeparators(task.input));
            loaded->exitCode = ExitFileError;
            return loaded;
        }
        // Checked before the first request, so a wrong name costs no translation.
        if (task.output != QLatin1String("-")) {
            // The folder is made before outputProblem() runs, so a folder that is only missing is
            // not reported as a problem.
            if (makeFolder)
                QDir().mkpath(QFileInfo(task.output).absolutePath());
            if (const QString problem = Formats::outputProblem(task.output); !problem.isEmpty()) {
                loaded->error = problem;
                loaded->exitCode = ExitFileError;
            }
        }
        return loaded;
    };

    // The read happens at once, but onLoaded is queued so that finished() never arrives before
    // start() returns.
    if (task.input == QLatin1String("-")) {
        // Standard input belongs to this thread.
        std::shared_ptr<Loaded> loaded = read(m_in);
        QTimer::singleShot(0, this, [this, loaded] { onLoaded(loaded); });
        return;
    }
    // The watcher is parented to this object and deletes itself once its result has been taken.
    auto *watcher = new QFutureWatcher<std::shared_ptr<Loaded>>(this);
    connect(watcher, &QFutureWatcher<std::shared_ptr<Loaded>>::finished, this, [this, watcher] {
        watcher->deleteLater();
        onLoaded(watcher->result());
    });
    // Reached only for named files, so no device is passed to the worker thread.
    watcher->setFuture(QtConcurrent::run([read] { return read(nullptr); }));
}

void FileTranslation::onLoaded(std::shared_ptr<Loaded> loaded) {
    // Stamp and kind are recorded even on failure, so a report can show them.
    m_outcome.inputStamp = loaded->stamp;
    m_outcome.kind = loaded->kind;
    if (!loaded->error.isEmpty()) {
        end(FileOutcome::Status::Failed, loaded->exitCode, loaded->error);
        return;
    }
    // A stop or abort that came while the file was read ends it as Partial, and the run never
    // starts.
    if (m_stops > 0) {
        end(FileOutcome::Status::Partial, ExitPartial,
            QStringLiteral("Stopped before its first line."));
        return;
    }
    for (const QString &text : std::as_const(loaded->notices))
        emit notice(text);
    m_document = loaded->document;
    m_languageFile = loaded->languageFile;
    for (qsizetype i = 0; i < loaded->lines.size(); ++i) {
        if (m_preserveEmptyLines || !Batch::isBlank(loaded->lines.at(i)))
            m_inputLineOfRow.append(int(i) + 1);
    }

    RunWork work;
    work.rows = &m_rows;
    work.lines = std::move(loaded->lines);
    // A document's segments are its own: none is dropped.
    work.preserveEmptyLines = m_preserveEmptyLines || m_document;
    work.workers = m_task.workers;
    // Set before the run starts so progress reported during start() passes the filter; cleared
    // again if the engine is refused.
    m_running = true;
    if (!m_run.start(work)) {
        m_running = false;
        end(FileOutcome::Status::Failed, ExitEngineNotReady,
            QStringLiteral("The engine \"%1\" is not available in this build.")
                .arg(Engines::engineIdName(m_run.recipe().engine)));
    }
}

void FileTranslation::stop() {
    // Before the run, only counted, and onLoaded honours the count; during it, forwarded to the
    // driver.
    ++m_stops;
    if (m_running)
        m_driver.stop();
}

void FileTranslation::abort() {
    ++m_stops;
    if (m_running)
        m_driver.abort();
}

void FileTranslation::onRunFinished(const Engines::RunOutcome &outcome) {
    using Kind = Engines::RunOutcome::Kind;
    // A finished signal from the driver outside this object's run is ignored.
    if (!m_running)
        return;
    m_running = false;
    m_outcome.run = outcome;
    emit runEnded(outcome);
    // Only rows with non-blank source text count as lines.
    for (int row = 0; row < m_rows.rowCount(); ++row) {
        if (!Batch::isBlank(m_rows.source(row)))
            ++m_outcome.lines;
    }
    m_outcome.fromMemory = outcome.rowsKnown;
    m_outcome.failed = outcome.rowsFailed;
    m_outcome.flagged = m_rows.flaggedRowCount();
    if (outcome.kind == Kind::NotStarted) {
        end(FileOutcome::Status::Failed, ExitEngineNotReady, outcome.message);
        return;
    }
    // A run that ended early with nothing translated leaves an existing file as it was.
    if (outcome.kind != Kind::Completed && outcome.rowsTranslated == 0) {
        end(FileOutcome::Status::Partial, ExitPartial,
            QStringLiteral("Nothing was translated; \"%1\" was not written.").arg(m_task.output));
        return;
    }

    const QString output = m_task.output;
    // Standard output is written on this thread, the one the stream belongs to.
    if (output == QLatin1String("-")) {
        QString error;
        const bool saved = saveResults(output, m_rows.rows(), m_lineEnding, m_out, &error);
        onSaved(saved, error);
        return;
    }
    // Written off the event loop's thread: a large document takes a while to pack.
    const auto write = [output, rows = m_rows.rows(), document = m_document,
                        languageFile = m_languageFile, lineEnding = m_lineEnding,
                        targetLanguage = m_targetLanguage] {
        QString error;
        bool saved = false;
        if (document)
            saved = document->save(output, translationsOf(rows), targetLanguage, &error);
        else if (languageFile)
            saved = Formats::FileWriter().writeLanguageFile(output, rows, &error);
        else
            saved = saveResults(output, rows, lineEnding, nullptr, &error);
        return std::make_pair(saved, error);
    };
    auto *watcher = new QFutureWatcher<std::pair<bool, QString>>(this);
    connect(watcher, &QFutureWatcher<std::pair<bool, QString>>::finished, this, [this, watcher] {
        watcher->deleteLater();
        const auto [saved, error] = watcher->result();
        onSaved(saved, error);
    });
    // The result returns to onSaved on the event loop through the watcher's finished signal.
    watcher->setFuture(QtConcurrent::run(write));
}

void FileTranslation::onSaved(bool saved, const QString &error) {
    // A failed write ends as Failed with ExitFileError, even when the run itself was only partial.
    if (!saved) {
        end(FileOutcome::Status::Failed, ExitFileError, error);
        return;
    }
    m_outcome.written = true;
    const Engines::RunOutcome &run = m_outcome.run;
    const int exitCode = exitCodeOf(run);
    if (exitCode == ExitSuccess) {
        end(FileOutcome::Status::Done, ExitSuccess);
        return;
    }
    // The reason falls back in order: the run's message, then the first row error, then "Stopped."
    // for a stopped run.
    QString reason = run.message;
    if (reason.isEmpty())
        reason = m_firstRowError;
    if (reason.isEmpty() && run.kind == Engines::RunOutcome::Kind::Stopped)
        reason = QStringLiteral("Stopped.");
    end(FileOutcome::Status::Partial, exitCode, reason);
}

void FileTranslation::end(FileOutcome::Status status, int exitCode, const QString &message) {
    // Busy is cleared before finished() is emitted, so a handler may start the next file at once.
    m_busy = false;
    m_outcome.status = status;
    m_outcome.exitCode = exitCode;
    m_outcome.message = message;
    m_outcome.seconds = double(m_clock.nsecsElapsed()) / 1e9;
    emit finished(m_outcome);
}

} // namespace Jobs
