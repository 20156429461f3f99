#include "runcontroller.h"

#include "app/productinfo.h"
#include "argosbridge.h"
#include "batch/textlines.h"
#include "glossarycommands.h"
#include "localisation/interfacetexts.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "runview.h"
#include "workspaceinputs.h"
#include "workspacepage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>

namespace Gui {

RunController::RunController(MainWindow &window)
    : QObject(&window)
    , m_window(window) {
    m_progress = new QProgressBar(&window);
    m_progress->setObjectName(QStringLiteral("RunProgress"));
    m_progress->setMaximumWidth(160);
    m_progress->setTextVisible(true);
    m_progress->setFormat(QStringLiteral("%v / %m"));
    m_progress->hide();
    window.addStatusWidget(m_progress);

    connect(window.translateAction(), &QAction::triggered, this, [this] { translateActivePage(); });
    connect(window.translateSelectedAction(), &QAction::triggered, this,
            [this] { translateSelectedRows(); });
    connect(&window, &MainWindow::stopRequested, this, &RunController::onStop);

    connect(&m_driver, &Engines::RunDriver::resultViewRequested, this, [this] {
        if (m_page)
            m_page->showResultView();
    });
    connect(&m_driver, &Engines::RunDriver::runningChanged, this, [this](bool running) {
        m_stopping = false;
        m_window.setRunning(running);
        showProgress();
    });
    // The run's texts belong to its workspace, whichever tab is in front meanwhile. After
    // STOP, "Stopping…" stands until the run has ended.
    connect(&m_driver, &Engines::RunDriver::statusText, this,
            [this](int panel, const QString &text) {
                if (m_stopping && panel == 1 && !text.isEmpty())
                    return;
                m_window.setStatusText(m_page, panel, text);
            });
    connect(&window, &MainWindow::activeWorkspaceChanged, this, &RunController::showProgress);
    connect(&m_driver, &Engines::RunDriver::progress, this, [this](int done, int total) {
        m_progress->setRange(0, std::max(total, 1));
        m_progress->setValue(done);
    });
    connect(
        &m_driver, &Engines::RunDriver::warning, this,
        [this](const QString &title, const QString &text) { showWarning(&m_window, title, text); });
    connect(
        &m_driver, &Engines::RunDriver::errorBox, this,
        [this](const QString &title, const QString &text) { showError(&m_window, title, text); });
    connect(&m_driver, &Engines::RunDriver::notReady, this, &RunController::onNotReady);
    connect(&m_run, &Jobs::TranslationRun::engineMade, this, [this](Engines::Engine *engine) {
        if (ArgosBridge *argos = m_window.findChild<ArgosBridge *>())
            argos->attach(engine);
    });
    connect(&m_run, &Jobs::TranslationRun::memoryMessage, this, [this](const QString &text) {
        showWarning(&m_window, Localisation::tr(QStringLiteral("Translation Memory")), text);
    });
    connect(&m_driver, &Engines::RunDriver::finished, this, &RunController::onFinished);
}

RunController::~RunController() = default;

WorkspacePage *RunController::page() const {
    return m_page;
}

bool RunController::translateActivePage() {
    return startRun(m_window.activeWorkspace(), false);
}

bool RunController::translateSelectedRows() {
    WorkspacePage *page = m_window.activeWorkspace();
    if (!page)
        return false;
    // A run started inside another would share its stop flag, count and buttons.
    if (isRunning()) {
        QApplication::beep();
        return false;
    }
    const bool selectedOnly =
        Engines::RunDriver::prepareSelectedRows(page->rows(), page->selectionModel());
    return startRun(page, selectedOnly);
}

bool RunController::startRun(WorkspacePage *page, bool selectedOnly) {
    if (!page || isRunning())
        return false;

    ArgosBridge *argos = m_window.findChild<ArgosBridge *>();
    Jobs::RunRecipe recipe;
    recipe.engine = page->engine();
    recipe.inputs = std::make_shared<WorkspaceInputs>(page);
    recipe.argosInstaller = argos ? argos->installer() : nullptr;
    recipe.glossary = GlossaryCommands::runGlossary(&m_window, page);
    recipe.memory = Jobs::TranslationRun::memorySetting();
    m_run.setRecipe(recipe);

    Jobs::RunWork work;
    work.rows = page->rows();
    work.selectedOnly = selectedOnly;
    work.selection = page->selectionModel();
    work.lines = Batch::splitLines(page->textPane()->markedText());
    // Loaded files are made valid as they are read; pasted text (a Windows clipboard may hold
    // half a UTF-16 pair) is made valid here. Inline codes are whole pairs and stay.
    if (const qsizetype replaced = Batch::replaceLoneSurrogates(work.lines); replaced > 0)
        showWarning(&m_window, App::ProductInfo::productName(),
                    Batch::loneSurrogatesNotice(QStringLiteral("The text pane"), replaced));
    work.preserveEmptyLines = m_window.preserveEmptyLines();
    const QPointer<WorkspacePage> before = m_page;
    m_page = page;
    if (m_run.start(work))
        return true;
    m_page = before;
    return false;
}

void RunController::onStop() {
    if (!isRunning())
        return;
    // STOP sets the flag: the rows in progress are finished and stored first, which may take
    // the answers in flight a while; the window says so at once. Only an engine that may hang
    // locally (Argos) lets a second STOP drop the line in progress.
    if (m_driver.stopRequested() && m_driver.secondStopAborts()) {
        m_driver.abort();
        return;
    }
    m_driver.stop();
    m_stopping = true;
    m_window.setStopping(m_driver.secondStopAborts());
    m_window.setStatusText(m_page, 1, QStringLiteral("Stopping\u2026"));
}

void RunController::showProgress() {
    // The bar belongs to the run's workspace, like its status texts.
    m_progress->setVisible(isRunning() && m_page && m_window.activeWorkspace() == m_page);
}

void RunController::onNotReady(const Engines::Readiness &readiness, const QString &title) {
    showNotReady(m_page, readiness, title, m_run.engine());
}

void RunController::showNotReady(WorkspacePage *page, const Engines::Readiness &readiness,
                                 const QString &title, Engines::Engine *engine) {
    using State = Engines::Readiness::State;
    switch (readiness.state) {
    case State::Ready:
        break;
    case State::NeedsCredentials:
        if (page)
            m_window.promptForCredentials(page->engine(), readiness.text);
        break;
    case State::Refused:
        // A setting the user has to correct: show it, as the credentials prompt does.
        if (page && !readiness.focusField.isEmpty()) {
            if (QWidget *field = page->fieldByName(readiness.focusField)) {
                m_window.settingsAction()->setChecked(true);
                m_window.setSettingsPanelsVisible(true);
                field->setFocus();
            }
        }
        showWarning(&m_window, title, readiness.text);
        break;
    case State::Question:
        if (engine)
            engine->answerQuestion(askYesNo(&m_window, title, readiness.text));
        break;
    }
}

void RunController::onFinished(const Engines::RunOutcome &outcome) {
    const Engines::EngineId engine = m_page ? m_page->engine() : Engines::EngineId::Argos;
    m_progress->hide();
    if (outcome.kind != Engines::RunOutcome::Kind::NotStarted) {
        QApplication::beep();
        if (outcome.kind == Engines::RunOutcome::Kind::Failed)
            m_window.reportError(outcome.message);
    }
    emit runFinished(engine, outcome);
}

RunController *installTranslationRuns(MainWindow &window) {
    auto *runs = new RunController(window);
    new RunView(window, *runs);
    return runs;
}

} // namespace Gui
