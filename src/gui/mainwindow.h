#pragma once

#include "app/lineending.h"

#include <QList>
#include <QMainWindow>
#include <QStringList>

#include "engines/engineid.h"
#include "workspacedescription.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QUrl;
class QToolButton;

namespace App {
class CredentialStore;
class SettingsStore;
} // namespace App

namespace Gui {

class LibreTranslateLanguageUpdater;

class PairEditor;
class WorkspacePage;

/// The main window: toolbar, engine tabs (one WorkspacePage each), menus, the hidden console
/// pane and the two-panel status bar. It owns the window-wide commands (views, "New", the result
/// list's popup, the pair editor) and offers the run driver, the loaders and the services the
/// handles they wire to: actions, the Translate/STOP state, status texts and the prompts.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // --- workspaces --------------------------------------------------------------------------

    /// Adds an engine's workspace as the next tab; returns its page index.
    int addWorkspace(const WorkspaceDescription &description);
    QList<WorkspacePage *> workspaces() const { return m_workspaces; }
    WorkspacePage *workspace(Engines::EngineId engine) const;
    WorkspacePage *workspaceAt(int pageIndex) const;
    /// The workspace of the active page.
    WorkspacePage *activeWorkspace() const;
    int activePageIndex() const;
    /// Makes an engine's page the active one, also when its tab is hidden.
    void setActiveWorkspace(Engines::EngineId engine);
    QTabWidget *engineTabs() const { return m_tabs; }

    // --- options -----------------------------------------------------------------------------

    bool preserveEmptyLines() const;
    /// The chosen line ending: "\r\n", "\n" or "\r".
    App::LineEnding lineEnding() const;

    /// Applies the stored settings to every control without writing any of them back, except
    /// where the store's start-up rules ask for it.
    void restoreSettings(App::SettingsStore &store);
    /// Puts the stored API keys into their fields (not written back).
    void restoreCredentials(const App::CredentialStore &credentials);

    // --- handles for the run driver, the loaders and the services ------------------------------

    QAction *newAction() const { return m_newAction; }
    QAction *loadAction() const { return m_loadAction; }
    QAction *saveAction() const { return m_saveAction; }
    QAction *settingsAction() const { return m_settingsAction; }
    QAction *translateAction() const { return m_translateAction; }
    /// STOP's key (Esc); enabled while a run goes.
    QAction *stopAction() const { return m_stopAction; }
    /// The result list's "Translate" (the selected rows again).
    QAction *translateSelectedAction() const { return m_translateSelectedAction; }
    QAction *sendFeedbackAction() const { return m_sendFeedbackAction; }
    QAction *updateNotificationsAction() const { return m_updateNotificationsAction; }
    QAction *aboutAction() const { return m_aboutAction; }
    QMenu *resultListMenu() const { return m_resultListMenu; }
    QToolButton *stopButton() const { return m_stopButton; }
    QToolButton *translateButton() const { return m_translateButton; }
    /// The console-output pane, hidden unless someone shows it.
    QPlainTextEdit *consolePane() const { return m_consolePane; }

    /// Running: "Translate" hidden and its menu item disabled, "STOP" shown. Idle: the reverse.
    void setRunning(bool running);
    /// After STOP: the button reads "Stopping…" and, unless @p canAbort (a local engine that
    /// may hang, where a second press drops the line in progress), takes no further press
    /// until the run has ended.
    void setStopping(bool canAbort);
    bool isRunning() const { return m_running; }
    /// Keeps the LibreTranslate page's languages to its server's.
    LibreTranslateLanguageUpdater *libreTranslateUpdater() const { return m_libreTranslateUpdater; }

    /// Status bar panels: 0 counts and notices, 1 the current activity. Each workspace keeps
    /// its own two texts; the bar shows those of the active one.
    void setStatusText(int panel, const QString &text);
    void setStatusText(WorkspacePage *page, int panel, const QString &text);
    /// The text a panel shows now (the active workspace's).
    QString statusText(int panel) const;
    QString statusText(const WorkspacePage *page, int panel) const;
    /// What the status bar says about a workspace's last run or load no longer holds (its rows
    /// were replaced, another file came in): both panels go empty and reportCleared() follows.
    void clearReport(WorkspacePage *page);
    /// Names the file(s) a workspace's text came from (empty: typed, or emptied); the title
    /// bar shows the active workspace's, and the save dialog starts beside them.
    void setSourceFiles(WorkspacePage *page, const QStringList &paths);
    /// Puts a widget (a progress bar) at the right end of the status bar.
    void addStatusWidget(QWidget *widget, int stretch = 0);

    /// Asks for an engine's missing settings: shows every settings panel, focuses the engine's
    /// key field and tells the user @p text under the engine's looked-up title.
    void promptForCredentials(Engines::EngineId engine, const QString &text);
    /// The report of an error that ended a command.
    void reportError(const QString &text);

    // --- commands ----------------------------------------------------------------------------

    /// File > "New": empties every workspace.
    void clearWorkspaces();
    /// Toolbar "Edit": stops a run, then switches every workspace to its other view.
    void toggleViews();
    void setSettingsPanelsVisible(bool visible);
    /// Opens the pair editor on the active list's first selected row; null when none.
    PairEditor *openPairEditor();
    void openHelp();
    void openConfigurationGuide();
    /// Opens a web page in the browser, or says where it is when none opens.
    void openPage(const QUrl &page);
    /// Start-up arguments that are all existing files and no batch switch ("Open With" in a
    /// file manager) are loaded as a drop of those files loads them, once the event loop runs;
    /// returns whether they will be. Any other arguments are left to the command-line batch.
    bool openFilesFromArguments(const QStringList &arguments);

signals:
    /// "STOP" was pressed.
    void stopRequested();
    /// The active tab changed (also when the command line picks a page).
    void activeWorkspaceChanged(Gui::WorkspacePage *page);
    /// clearReport() emptied what the status bar said about this workspace.
    void reportCleared(Gui::WorkspacePage *page);
    /// Files were dropped on the window (local paths, in the order given).
    void filesDropped(const QStringList &paths);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void buildResultListMenu();
    void copyRows(int kind);
    void storeLineEndings(const QString &value);
    /// Before quitting: during a run, asks whether to stop it and quit (and stops it on Yes).
    bool confirmQuit();
    /// Shows the active workspace's status texts and names its file in the title bar.
    void showActiveWorkspace();
    /// Fits the tab captions into the window's width: the usual font where the larger one
    /// does not fit, then scroll arrows and the list of every engine beside the tabs.
    void fitTabCaptions(int width);
    void updateTabOverflow();

    QTabWidget *m_tabs = nullptr;
    QList<WorkspacePage *> m_workspaces;
    QPlainTextEdit *m_consolePane = nullptr;
    QToolButton *m_closeLogButton = nullptr;
    QToolButton *m_tabListButton = nullptr;
    QLabel *m_statusPanels[2] = {nullptr, nullptr};

    QAction *m_newAction = nullptr;
    QAction *m_loadAction = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_exitAction = nullptr;
    QActionGroup *m_lineEndingGroup = nullptr;
    QAction *m_crLfAction = nullptr;
    QAction *m_lfAction = nullptr;
    QAction *m_crAction = nullptr;
    QAction *m_preserveEmptyLinesAction = nullptr;
    QAction *m_settingsAction = nullptr;
    QAction *m_translateAction = nullptr;
    QAction *m_stopAction = nullptr;
    QAction *m_helpAction = nullptr;
    QAction *m_updateNotificationsAction = nullptr;
    QAction *m_sendFeedbackAction = nullptr;
    QAction *m_aboutAction = nullptr;

    QMenu *m_resultListMenu = nullptr;
    QAction *m_translateSelectedAction = nullptr;

    QToolButton *m_translateButton = nullptr;
    QToolButton *m_stopButton = nullptr;
    QAction *m_translateButtonSlot = nullptr;
    QAction *m_stopButtonSlot = nullptr;
    bool m_running = false;
    LibreTranslateLanguageUpdater *m_libreTranslateUpdater = nullptr;
    bool m_quitConfirmed = false;
};

} // namespace Gui
