/*
 * Runs one unattended translation from the command line. start() queues run(), which loads
 * credentials and settings, finds the engine by name and the from and to languages in its lists,
 * loads the input as one pane of text, creates the engine and hands the rows and options to the
 * RunDriver. The driver's signals come back here: its messages go to the error stream through
 * printBox, its progress to a ProgressReporter made just before the run, and its end to
 * onRunFinished, which saves the rows and emits finished() with the exit code. A failure before
 * the run goes through fail(), which prints and emits at once.
 */
#include "batchjob.h"

#include "app/credentialstore.h"
#include "app/endpoints.h"
#include "app/settingsstore.h"
#include "batch/filereader.h"
#include "batch/filewriter.h"
#include "batch/textfilereader.h"
#include "enginefactory.h"
#include "engines/engine.h"
#include "engines/languageentry.h"
#include "localisation/interfacetexts.h"
#include "platform/legacycodec.h"
#include "progressreporter.h"

#include <QFileInfo>
#include <QTimer>

namespace Cli {

namespace {

// Message boxes join their lines with CR; a terminal wants LF.
QString forTerminal(QString text) {
    // CRLF pairs go first so each pair becomes one LF rather than two; for example "a\r\nb\r\n\r"
    // turns into "a\nb\n\n", and the loop then chops every trailing LF, leaving "a\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

} // namespace

BatchJob::BatchJob(App::BatchArguments arguments, Streams streams, QObject *parent)
    : QObject(parent)
    , m_arguments(std::move(arguments))
    , m_streams(streams) {
    // Every connection is made once, here, so they are all in place before start() can run the
    // driver.
    connect(&m_driver, &Engines::RunDriver::finished, this, &BatchJob::onRunFinished);
    connect(&m_driver, &Engines::RunDriver::notReady, this,
            [this](const Engines::Readiness &readiness, const QString &title) {
                // Remembered so that onRunFinished does not print the NotStarted outcome's message
                // as well, since this box has already said why.
                m_notReady = true;
                printBox(title, readiness.text);
            });
    connect(&m_driver, &Engines::RunDriver::warning, this, &BatchJob::printBox);
    connect(&m_driver, &Engines::RunDriver::errorBox, this, &BatchJob::printBox);
    connect(&m_driver, &Engines::RunDriver::rowFailed, this,
            [this](int row, const QString &message) {
                m_lastRowError = message;
                printBox(QString(), QStringLiteral("Line %1: %2").arg(row + 1).arg(message));
            });
    connect(&m_driver, &Engines::RunDriver::progress, this, [this](int done, int total) {
        if (!m_progress)
            return;
        // The first emission only starts the reporter with the total, and later ones update it
        // with the count done. Emissions before m_progress exists are dropped, because run()
        // creates the reporter just before it starts the driver.
        if (!m_progressStarted) {
            m_progressStarted = true;
            m_progress->start(total);
        } else {
            m_progress->update(done);
        }
    });
}

BatchJob::~BatchJob() = default;

void BatchJob::start() {
    // A zero timer defers run() until the event loop is running, so even a finished() emitted by
    // an early failure arrives where a handler that ends the loop can act on it.
    QTimer::singleShot(0, this, &BatchJob::run);
}

void BatchJob::interrupt() {
    // Presses are counted even while no run is going, so one press before the run starts makes the
    // first press during it count as the second, which aborts.
    ++m_interrupts;
    if (!m_driver.isRunning())
        return;
    if (m_interrupts == 1) {
        if (m_progress)
            m_progress->message(QStringLiteral(
                "Stopping after the line in progress (press Ctrl-C again to stop at once)..."));
        m_driver.stop();
    } else {
        m_driver.abort();
    }
}

void BatchJob::printBox(const QString &title, const QString &text) {
    QTextStream &err = *m_streams.err;
    if (m_progress)
        m_progress->message(QString());
    if (!title.isEmpty())
        err << title << ": ";
    err << forTerminal(text) << '\n';
    err.flush();
}

void BatchJob::fail(int exitCode, const QString &message) {
    printBox(QString(), message);
    emit finished(exitCode);
}

void BatchJob::run() {
    App::SettingsStore &store = App::SettingsStore::instance();
    App::CredentialStore::instance().load(store);
    m_settings = App::StartupSettings::read(store);
    m_settings.azureEndpoint = App::Endpoints::azure(store);
    m_settings.openAIEndpoint = App::Endpoints::openAI(store);

    // The name is lowercased and trimmed first, so " Azure" finds the same engine as "azure".
    const auto engineId = Engines::engineFromName(m_arguments.engine.toLower().trimmed());
    if (!engineId) {
        fail(ExitUsage, QStringLiteral("Unknown engine \"%1\". Engines: argos, azure, ibm, "
                                       "openai, apertium.")
                            .arg(m_arguments.engine));
        return;
    }

    EngineFactory factory(m_settings);
    LanguageBoxes boxes = factory.languageBoxes(*engineId);
    // A name that matches no entry keeps the stored choice, as in the window; say so.
    const auto select = [this](const QStringList &entries, const QString &name, int &index) {
        // On no match the index keeps its stored value and the message names that entry;
        // entries.value() gives an empty name when the stored index is out of range.
        const int found = Engines::findEntryByLanguageName(entries, name);
        if (found >= 0)
            index = found;
        else
            printBox(QString(), QStringLiteral("No language \"%1\" for this engine; using \"%2\".")
                                    .arg(name, entries.value(index)));
    };
    select(boxes.fromEntries, m_arguments.from, boxes.fromIndex);
    select(boxes.toEntries, m_arguments.to, boxes.toIndex);

    QString pane;
    // The input is read before the engine is created, so an unreadable file ends with
    // ExitFileError even when the engine would not be ready either.
    if (!loadInput(&pane))
        return;

    QString error;
    m_engine = factory.create(*engineId, boxes, &m_network, &error);
    if (!m_engine) {
        fail(ExitEngineNotReady, error);
        return;
    }

    Engines::RunOptions options;
    options.rows = &m_rows;
    options.paneText = pane;
    options.preserveEmptyLines = m_settings.preserveEmptyLines;
    options.fromEntry = boxes.fromEntry();
    options.toEntry = boxes.toEntry();

    // Created only now, so the boxes printed while setting up are written without touching a
    // progress line.
    m_progress = std::make_unique<ProgressReporter>(*m_streams.err, m_streams.errIsTerminal);
    m_driver.start(m_engine.get(), options);
}

bool BatchJob::loadInput(QString *pane) {
    const QString &input = m_arguments.input;
    Batch::LoadOptions loadOptions;
    loadOptions.preserveEmptyLines = m_settings.preserveEmptyLines;

    QStringList lines;
    if (input == QLatin1String("-")) {
        // With no input device, standard input counts as empty; the bytes are decoded with the
        // system's legacy codec, and the lines are joined with LF into the pane.
        const QByteArray bytes = m_streams.in ? m_streams.in->readAll() : QByteArray();
        lines = Batch::TextFileReader::plainTextLines(bytes, loadOptions.preserveEmptyLines,
                                                      Platform::LegacyCodec::system());
    } else {
        const Batch::LoadResult loaded = Batch::FileLoader(loadOptions).load(input);
        if (!loaded.ok()) {
            fail(ExitFileError, loaded.error);
            return false;
        }
        lines = loaded.lines;
    }
    *pane = lines.join(u'\n');
    return true;
}

bool BatchJob::saveOutput() {
    const QString &output = m_arguments.output;
    const Batch::FileWriter writer;
    if (output == QLatin1String("-")) {
        const QByteArray bytes = writer.resultBytes(
            m_rows.rows(), false, Batch::OutputEncoding::Utf8, Batch::LineEnding::Lf);
        QTextStream &out = *m_streams.out;
        out << QString::fromUtf8(bytes);
        out.flush();
        return true;
    }
    QString error;
    // CrLf and any value outside the listed cases both give CRLF.
    const auto lineEnding = [this] {
        switch (m_settings.lineEndings) {
        case App::LineEndings::LfOnly:
            return Batch::LineEnding::Lf;
        case App::LineEndings::CrOnly:
            return Batch::LineEnding::Cr;
        case App::LineEndings::CrLf:
            break;
        }
        return Batch::LineEnding::CrLf;
    }();
    if (!writer.writeResults(output, m_rows.rows(), Batch::OutputEncoding::Utf8, lineEnding,
                             &error)) {
        printBox(QString(), error);
        return false;
    }
    return true;
}

void BatchJob::onRunFinished(const Engines::RunOutcome &outcome) {
    using Kind = Engines::RunOutcome::Kind;
    // Skipped for NotStarted because the driver never ran, so there is nothing to close.
    if (m_progress && outcome.kind != Kind::NotStarted)
        m_progress->finish(outcome.rowsTranslated + outcome.rowsFailed);

    if (outcome.kind == Kind::NotStarted) {
        // The engine's own message has been printed (notReady); nothing to save.
        if (!m_notReady && !outcome.message.isEmpty())
            printBox(QString(), outcome.message);
        emit finished(ExitEngineNotReady);
        return;
    }
    // Stopped and Failed runs still save the rows translated so far, and ExitPartial is returned
    // below.
    if (outcome.kind == Kind::Failed && !outcome.message.isEmpty() &&
        outcome.message != m_lastRowError)
        printBox(QString(), outcome.message);
    if (outcome.kind == Kind::Stopped && m_interrupts > 0)
        printBox(QString(), QStringLiteral("Interrupted."));

    if (!saveOutput()) {
        emit finished(ExitFileError);
        return;
    }
    // A Completed run with any failed row still exits with ExitPartial, so ExitSuccess means no
    // row failed.
    const bool complete = outcome.kind == Kind::Completed && outcome.rowsFailed == 0;
    emit finished(complete ? ExitSuccess : ExitPartial);
}

} // namespace Cli
