#pragma once

#include "engines/enginefactory.h"
#include "jobs/folderjob.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QDialog;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;

namespace Gui {

class MainWindow;
class RunController;

/// File > "Translate Folder...": asks for an input and an output folder and translates every
/// file below the input into the same place below the output, through the active tab's
/// engine, languages, glossary and translation memory (Jobs::FolderJob). A window-modal
/// dialog shows the job's progress, each file as it goes and ends, and the summary; its STOP
/// ends the job after the files in progress.
class FolderCommands : public QObject {
    Q_OBJECT
public:
    FolderCommands(MainWindow &window, RunController &runs);
    ~FolderCommands() override;

    QAction *action() const { return m_action; }
    /// Replaces the factory that makes the job's engines (tests); not owned.
    void setEngineFactory(const Engines::EngineFactory *factory) { m_factory = factory; }

    /// Asks for the folders, then starts.
    void translateFolder();
    /// Starts the job of the active tab from @p input into @p output; false while a run or a
    /// job goes.
    bool start(const QString &input, const QString &output);
    bool isRunning() const { return m_job && m_job->isRunning(); }
    /// The job's dialog, while it is shown.
    QDialog *dialog() const { return m_dialog; }

signals:
    void finished(int exitCode);

private:
    void onFileStarted(const QString &relative);
    void onFileFinished(const Jobs::JobReport::Row &row, const QString &relative);
    void onProgress(const Jobs::FolderProgress &progress);
    void onFinished(int exitCode, const Jobs::FolderSummary &summary);
    void buildDialog();

    MainWindow &m_window;
    RunController &m_runs;
    QAction *m_action = nullptr;
    const Engines::EngineFactory *m_factory = nullptr;
    std::unique_ptr<Jobs::FolderJob> m_job;
    QPointer<QDialog> m_dialog;
    QLabel *m_progressText = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QListWidget *m_files = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_stopButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QHash<QString, QListWidgetItem *> m_inProgress;
};

/// Creates the command (owned by the window) and puts it in the File menu after "Open
/// Document...".
FolderCommands *installFolderCommands(MainWindow &window, RunController &runs);

} // namespace Gui
