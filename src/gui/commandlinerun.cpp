#include "commandlinerun.h"

#include "engines/languageentry.h"
#include "formats/office/translatabledocument.h"
#include "formats/text/filewriter.h"
#include "jobs/batchjob.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "runcontroller.h"
#include "workspacepage.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTimer>

namespace Gui {

CommandLineRun::CommandLineRun(MainWindow &window, RunController &runs, QStringList arguments)
    : QObject(&window)
    , m_window(window)
    , m_runs(runs)
    , m_arguments(std::move(arguments))
    , m_finish([](int exitCode) {
        QTimer::singleShot(0, qApp, [exitCode] { QCoreApplication::exit(exitCode); });
    }) {
    connect(&m_runs, &RunController::runFinished, this, &CommandLineRun::onRunFinished);
}

void CommandLineRun::schedule() {
    QTimer::singleShot(1, this, &CommandLineRun::start);
}

void CommandLineRun::start() {
    if (m_arguments.isEmpty())
        return;
    const auto parsed = Jobs::parseBatchSwitches(m_arguments);
    if (!parsed) {
        QApplication::beep();
        m_window.setStatusText(0, QStringLiteral("Invalid Command Line Arguments!"));
        m_exitCode = Jobs::ExitUsage;
        return;
    }

    // An id outside the known engines leaves the active page as it is.
    const auto engine = Jobs::BatchJob::engineNamed(parsed->engine);
    if (engine)
        m_window.setActiveWorkspace(*engine);
    WorkspacePage *page = m_window.activeWorkspace();

    // Languages chosen here are for this batch only: nothing is stored. A name the boxes do
    // not hold keeps their choice, silently.
    if (engine) {
        Engines::LanguageBoxes boxes{page->description().fromEntries, page->description().toEntries,
                                     page->fromBox()->currentIndex(),
                                     page->toBox()->currentIndex()};
        Jobs::BatchJob::selectLanguages(boxes, parsed->from, parsed->to);
        page->selectLanguages(boxes.fromIndex, boxes.toIndex);
    }

    page->showTextView();
    page->textPane()->clear();
    m_window.setStatusText(1, QStringLiteral("Loading File \"") + parsed->input +
                                  QStringLiteral("\"..."));

    // A document translated into a document of its kind: its segments are the lines.
    if (const QString problem =
            Jobs::FileTranslation::documentOutputProblem(parsed->input, parsed->output);
        !problem.isEmpty()) {
        m_window.setStatusText(1, QString());
        m_exitCode = Jobs::ExitUsage;
        showError(&m_window, problem);
        return;
    }
    QString documentError;
    m_document = Jobs::FileTranslation::documentFor(parsed->input, parsed->output, &documentError);
    Formats::LoadResult loaded;
    if (m_document) {
        loaded.lines = m_document->segments();
        loaded.error = m_document->problemFor(Engines::languageCodeOf(page->toEntry()));
    } else if (!documentError.isEmpty()) {
        loaded.error = documentError;
    } else {
        loaded =
            Jobs::FileTranslation::loadInput(parsed->input, m_window.preserveEmptyLines(), nullptr);
    }
    m_window.setStatusText(1, QString());
    if (!loaded.ok()) {
        m_exitCode = Jobs::ExitFileError;
        showError(&m_window, loaded.error);
        return;
    }
    // Checked before the first request, so a wrong name costs no translation.
    if (const QString problem = Formats::outputProblem(parsed->output); !problem.isEmpty()) {
        m_exitCode = Jobs::ExitFileError;
        showError(&m_window, problem);
        return;
    }
    page->textPane()->setMarkedText(loaded.lines.join(u'\n'));
    m_window.setSourceFiles(page, {parsed->input});

    m_outputFile = parsed->output;
    m_runs.translateActivePage();
}

void CommandLineRun::onRunFinished(Engines::EngineId engine, const Engines::RunOutcome &outcome) {
    if (m_outputFile.isEmpty())
        return;
    // An error that ended the run is reported by the window; the batch then stays open with
    // nothing saved, so the user can see what happened and try again.
    using Kind = Engines::RunOutcome::Kind;
    m_exitCode = Jobs::FileTranslation::exitCodeOf(outcome);
    if (outcome.kind == Kind::Failed) {
        m_outputFile.clear();
        return;
    }
    const QString path = m_outputFile;
    m_outputFile.clear();
    WorkspacePage *page = m_window.workspace(engine);
    QString error;
    const bool written =
        m_document
            ? m_document->save(path, Jobs::FileTranslation::translationsOf(page->rows()->rows()),
                               Engines::languageCodeOf(page->toEntry()), &error)
            : Jobs::FileTranslation::saveResults(path, page->rows()->rows(), m_window.lineEnding(),
                                                 nullptr, &error);
    if (!written) {
        m_exitCode = Jobs::ExitFileError;
        showError(&m_window, error);
        return;
    }
    emit saved(path);
    if (m_finish)
        m_finish(m_exitCode);
}

} // namespace Gui
