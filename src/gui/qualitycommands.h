#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>

class QAction;
class QLabel;

namespace Gui {

class MainWindow;
class RunController;
class WorkspacePage;

/// The window's side of the quality checks: Options > "Quality Checks" (setting QualityChecks),
/// Translation > "Next Flagged Row" (F8) and "Previous Flagged Row" (Shift+F8), enabled while
/// the workspace in front has a flagged row, and the count of flagged rows in the status bar
/// once a run of that workspace has ended. The checks themselves run in each
/// workspace's row model as translations are stored.
class QualityCommands : public QObject {
    Q_OBJECT
public:
    QualityCommands(MainWindow &window, RunController &runs);

    QAction *checksAction() const { return m_checksAction; }
    QAction *nextAction() const { return m_nextAction; }
    QAction *previousAction() const { return m_previousAction; }
    QLabel *statusLabel() const { return m_statusLabel; }

    /// Selects the active list's next (or previous) flagged row after the current one, going
    /// round at the end; beeps and returns false when no row is flagged.
    bool goToFlaggedRow(bool forward);

    /// "1 row flagged", "N rows flagged".
    static QString countText(int flaggedRows);

private:
    void applyChecks(bool on);
    /// The count and the commands' state for the workspace in front.
    void refresh();

    MainWindow &m_window;
    QAction *m_checksAction = nullptr;
    QAction *m_nextAction = nullptr;
    QAction *m_previousAction = nullptr;
    QLabel *m_statusLabel = nullptr;
    QSet<const WorkspacePage *> m_counted; // workspaces whose last run's count still holds
    QTimer m_refreshTimer;
};

/// Adds the quality commands to the window's menus and status bar (owned by the window).
QualityCommands *installQualityCommands(MainWindow &window, RunController &runs);

} // namespace Gui
