#include "commandlinerun.h"

#include "batch/filereader.h"
#include "batch/filewriter.h"
#include "engines/languageentry.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "runcontroller.h"
#include "workspacepage.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTimer>

namespace Gui {

namespace {

QStringList entriesOf(const QComboBox *box) {
    QStringList entries;
    entries.reserve(box->count());
    for (int i = 0; i < box->count(); ++i)
        entries.append(box->itemText(i));
    return entries;
}

Batch::LineEnding lineEndingOf(const QString &lineBreak) {
    if (lineBreak == QLatin1String("\n"))
        return Batch::LineEnding::Lf;
    if (lineBreak == QLatin1String("\r"))
        return Batch::LineEnding::Cr;
    return Batch::LineEnding::CrLf;
}

} // namespace

CommandLineRun::CommandLineRun(MainWindow &window, RunController &runs, QStringList arguments)
    : QObject(&window)
    , m_window(window)
    , m_runs(runs)
    , m_arguments(std::move(arguments))
    , m_finish([] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); }) {
    connect(&m_runs, &RunController::runFinished, this, &CommandLineRun::onRunFinished);
}

void CommandLineRun::schedule() {
    QTimer::singleShot(1, this, &CommandLineRun::start);
}

void CommandLineRun::start() {
    if (m_arguments.isEmpty())
        return;
    const auto parsed = App::parseBatchSwitches(m_arguments);
    if (!parsed) {
        QApplication::beep();
        m_window.setStatusText(0, QStringLiteral("Invalid Command Line Arguments!"));
        return;
    }

    // An id outside the known engines leaves the active page as it is.
    const auto engine = Engines::engineFromName(parsed->engine.toLower().trimmed());
    if (engine)
        m_window.setActiveWorkspace(*engine);
    WorkspacePage *page = m_window.activeWorkspace();

    // Languages chosen here are for this batch only: nothing is stored.
    if (engine) {
        int from = Engines::findEntryByLanguageName(entriesOf(page->fromBox()), parsed->from);
        int to = Engines::findEntryByLanguageName(entriesOf(page->toBox()), parsed->to);
        page->selectLanguages(from >= 0 ? from : page->fromBox()->currentIndex(),
                              to >= 0 ? to : page->toBox()->currentIndex());
    }

    page->showTextView();
    page->textPane()->clear();
    m_window.setStatusText(1, QStringLiteral("Loading File \"") + parsed->input +
                                  QStringLiteral("\"..."));

    Batch::LoadOptions options;
    options.preserveEmptyLines = m_window.preserveEmptyLines();
    const Batch::LoadResult loaded = Batch::FileLoader(options).load(parsed->input);
    m_window.setStatusText(1, QString());
    if (!loaded.ok()) {
        showError(&m_window, loaded.error);
        return;
    }
    page->textPane()->setPlainText(loaded.lines.join(u'\n'));

    m_outputFile = parsed->output;
    m_runs.translateActivePage();
}

void CommandLineRun::onRunFinished(Engines::EngineId engine, const Engines::RunOutcome &outcome) {
    if (m_outputFile.isEmpty())
        return;
    // An error that ended the run is reported by the window; the batch then stays open with
    // nothing saved, so the user can see what happened and try again.
    if (outcome.kind == Engines::RunOutcome::Kind::Failed) {
        m_outputFile.clear();
        return;
    }
    const QString path = m_outputFile;
    m_outputFile.clear();
    WorkspacePage *page = m_window.workspace(engine);
    QString error;
    if (!Batch::FileWriter().writeResults(path, page->rows()->rows(), Batch::OutputEncoding::Utf8,
                                          lineEndingOf(m_window.lineEnding()), &error)) {
        showError(&m_window, error);
        return;
    }
    emit saved(path);
    if (m_finish)
        m_finish();
}

} // namespace Gui
