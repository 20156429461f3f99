#pragma once

#include <QObject>
#include <QPointer>

#include "engines/rundriver.h"

class QTimer;

namespace Gui {

class MainWindow;
class RunController;
class WorkspacePage;

/// What the window shows of a run besides its status texts: the result list follows the row
/// in progress, the one after the furthest answered (unless the user has scrolled it out of
/// view), a stopped run leaves the first
/// untranslated row current and in view, and the status bar sums up every run that ran.
class RunView : public QObject {
    Q_OBJECT
public:
    RunView(MainWindow &window, RunController &runs);

    /// "Rows translated: N, failed: N, left: N", with how many came from the translation
    /// memory when any did ("Rows translated: 5 (3 from memory), failed: 1, left: 2"); short,
    /// so that it fits a small window's status bar.
    static QString summaryText(int translated, int failed, int left, int fromMemory = 0);
    /// The first row from @p from on with a source, no translation and no error; -1 if none.
    static int firstUntranslatedRow(const WorkspacePage &page, int from);

private:
    void onRunningChanged(bool running);
    void onRowStarted(int row);
    void onRowAnswered(int row);
    /// Scrolls to @p row soon, unless the list is further on already.
    void follow(int row);
    void followPendingRow();
    void onFinished(const Engines::RunOutcome &outcome);

    MainWindow &m_window;
    RunController &m_runs;
    QPointer<WorkspacePage> m_page;
    QTimer *m_followTimer = nullptr;
    int m_pendingRow = -1; // the row in progress: the furthest the run has come to
    bool m_exchangeStarting = false;
    int m_followedRow = -1; // the row the list last scrolled to (or would have)
    int m_firstRow = -1;    // the first row of this run
    int m_total = 0;
};

} // namespace Gui
