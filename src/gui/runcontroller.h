#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

#include "engines/enginefactory.h"
#include "engines/engineid.h"
#include "engines/rundriver.h"
#include "jobs/translationrun.h"

class QProgressBar;

namespace Gui {

class MainWindow;
class WorkspacePage;

/// Connects the window's Translate and STOP commands to the run driver and shows what a run
/// reports: status panels, prompts, warnings, the progress bar and the closing beep.
///
/// Each run is put together by Jobs::TranslationRun from the workspace: a fresh engine reading
/// the workspace's fields, with its own network access (both released when the run ends), the
/// pair's glossary and the translation memory.
class RunController : public QObject {
    Q_OBJECT
public:
    explicit RunController(MainWindow &window);
    ~RunController() override;

    /// Translation > "Translate": a full run of the active page's workspace.
    bool translateActivePage();
    /// The result list's "Translate": the selected rows again (the first one emptied at once),
    /// or a full run when no row is selected. Refused while a run goes.
    bool translateSelectedRows();
    /// One run of a workspace. Returns false when another run is going or the engine has no
    /// maker. A readiness refusal returns true and ends at once (runFinished(NotStarted)).
    bool startRun(WorkspacePage *page, bool selectedOnly);

    /// Replaces the factory that makes each run's engine (tests); not owned.
    void setEngineFactory(const Engines::EngineFactory *factory) {
        m_run.setEngineFactory(factory);
    }

    bool isRunning() const { return m_driver.isRunning(); }
    Engines::RunDriver &driver() { return m_driver; }
    /// The workspace of the run going or last run; null before the first.
    WorkspacePage *page() const;
    QProgressBar *progressBar() const { return m_progress; }

    /// Shows why @p engine, of @p page, cannot run yet as a run does: the credentials prompt,
    /// the setting to correct, or its question (installing Argos Translate), whose answer goes
    /// to @p engine.
    void showNotReady(WorkspacePage *page, const Engines::Readiness &readiness,
                      const QString &title, Engines::Engine *engine);

signals:
    /// A run ended (also one that never started); the command line saves its file here.
    void runFinished(Engines::EngineId engine, const Engines::RunOutcome &outcome);

private:
    void onStop();
    void showProgress();
    void onNotReady(const Engines::Readiness &readiness, const QString &title);
    void onFinished(const Engines::RunOutcome &outcome);

    MainWindow &m_window;
    Engines::RunDriver m_driver;
    Jobs::TranslationRun m_run{m_driver};
    QPointer<WorkspacePage> m_page;
    QProgressBar *m_progress = nullptr;
    bool m_stopping = false;
};

/// Creates the window's run controller (owned by the window) and wires it in.
RunController *installTranslationRuns(MainWindow &window);

} // namespace Gui
