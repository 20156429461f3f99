/*
 * Adds the quality-check toggle, the next and previous flagged row commands and a status-bar count
 * of flagged rows to the main window. The constructor builds the actions, reads the toggle from
 * the startup settings, places the actions in menus and follows run, report and workspace signals.
 * refresh is the one place that recomputes the commands' enabled state and the label from the
 * active workspace, the toggle and m_counted, the set of pages whose run has ended. Changes to the
 * row models are gathered through a zero-interval single-shot timer, so a burst of changes gives
 * one refresh.
 */
#include "qualitycommands.h"

#include "app/settingkeys.h"
#include "app/settingsstore.h"
#include "app/startupsettings.h"
#include "batch/rowmodel.h"
#include "mainwindow.h"
#include "runcontroller.h"
#include "settingwriter.h"
#include "workspacepage.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTimer>

namespace Gui {

namespace {

QAction *makeAction(QObject *parent, const char *name, const QString &caption) {
    auto *action = new QAction(caption, parent);
    action->setObjectName(QLatin1StringView(name));
    return action;
}

} // namespace

QualityCommands::QualityCommands(MainWindow &window, RunController &runs)
    : QObject(&window)
    , m_window(window) {
    m_checksAction = makeAction(this, "QualityChecks1", QStringLiteral("&Quality Checks"));
    m_checksAction->setCheckable(true);
    // The initial state comes from the startup settings and is applied to every workspace at the
    // end of the constructor.
    m_checksAction->setChecked(
        App::StartupSettings::read(App::SettingsStore::instance()).qualityChecks);
    connect(m_checksAction, &QAction::triggered, this, [this](bool on) {
        // The choice is saved as "ON" or "OFF" before it is applied to the workspaces.
        writeSetting(&m_window, QString::fromLatin1(App::Keys::QualityChecks),
                     on ? QStringLiteral("ON") : QStringLiteral("OFF"));
        applyChecks(on);
    });

    m_nextAction = makeAction(this, "NextFlaggedRow1", QStringLiteral("&Next Flagged Row"));
    m_nextAction->setShortcut(QKeySequence(Qt::Key_F8));
    m_previousAction =
        makeAction(this, "PreviousFlaggedRow1", QStringLiteral("&Previous Flagged Row"));
    m_previousAction->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8));
    connect(m_nextAction, &QAction::triggered, this, [this] { goToFlaggedRow(true); });
    connect(m_previousAction, &QAction::triggered, this, [this] { goToFlaggedRow(false); });
    // The window holds the shortcuts too, so they work while no menu has been opened.
    window.addAction(m_nextAction);
    window.addAction(m_previousAction);

    // Menus are found by object name; a missing menu is skipped, and the shortcuts still work
    // through the window.
    if (auto *options = window.findChild<QMenu *>(QStringLiteral("Options1")))
        options->addAction(m_checksAction);
    if (auto *translation = window.findChild<QMenu *>(QStringLiteral("Translation1"))) {
        translation->addSeparator();
        translation->addAction(m_nextAction);
        translation->addAction(m_previousAction);
    }

    m_statusLabel = new QLabel(&window);
    m_statusLabel->setObjectName(QStringLiteral("QualityStatus"));
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->hide();
    window.addStatusWidget(m_statusLabel);

    // A starting run drops its page from m_counted, so the count is hidden while the run goes on.
    connect(&runs.driver(), &Engines::RunDriver::runningChanged, this, [this, &runs](bool running) {
        if (running)
            m_counted.remove(runs.page());
        refresh();
    });
    // The count shows once a run has ended, for the workspace that ran, and goes when its
    // rows are replaced or another file comes in; it follows edits meanwhile.
    connect(&runs, &RunController::runFinished, this,
            [this](Engines::EngineId engine, const Engines::RunOutcome &outcome) {
                WorkspacePage *page = m_window.workspace(engine);
                // A run that never started leaves the count as it was.
                if (!page || outcome.kind == Engines::RunOutcome::Kind::NotStarted)
                    return;
                m_counted.insert(page);
                refresh();
            });
    connect(&window, &MainWindow::reportCleared, this, [this](WorkspacePage *page) {
        m_counted.remove(page);
        refresh();
    });
    connect(&window, &MainWindow::activeWorkspaceChanged, this, &QualityCommands::refresh);
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &QualityCommands::refresh);
    // Only the workspaces present now are followed for row changes.
    for (WorkspacePage *page : window.workspaces()) {
        const Batch::RowModel *rows = page->rows();
        // Restarting the timer folds many signals into one refresh after the pending events.
        connect(rows, &QAbstractItemModel::dataChanged, this, [this] { m_refreshTimer.start(); });
        connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] { m_refreshTimer.start(); });
        connect(rows, &QAbstractItemModel::modelReset, this, [this] { m_refreshTimer.start(); });
    }

    applyChecks(m_checksAction->isChecked());
}

void QualityCommands::refresh() {
    WorkspacePage *page = m_window.activeWorkspace();
    const bool on = m_checksAction->isChecked();
    // Without an active page, or with checks off, the count is 0 and both commands are greyed out.
    const int flagged = page && on ? page->rows()->flaggedRowCount() : 0;
    // Nothing to go to: the commands say so by being greyed out.
    m_nextAction->setEnabled(flagged > 0);
    m_previousAction->setEnabled(flagged > 0);
    // The label shows only when checks are on and the active page's run has ended and its rows
    // have not been replaced since.
    const bool shown = on && page && m_counted.contains(page);
    if (shown)
        m_statusLabel->setText(countText(flagged));
    m_statusLabel->setVisible(shown);
}

void QualityCommands::applyChecks(bool on) {
    for (WorkspacePage *page : m_window.workspaces())
        page->rows()->setQualityChecks(on);
    refresh();
}

bool QualityCommands::goToFlaggedRow(bool forward) {
    WorkspacePage *page = m_window.activeWorkspace();
    if (!page)
        return false;
    const Batch::RowModel *rows = page->rows();
    QTableView *view = page->resultView();
    const int current = view->currentIndex().isValid() ? view->currentIndex().row() : -1;
    int row = -1;
    if (forward) {
        // When nothing is found after the current row, the search starts again from -1, wrapping
        // to the first flagged row.
        row = rows->nextFlaggedRow(current);
        if (row < 0)
            row = rows->nextFlaggedRow(-1);
    } else {
        // Without a current row the backward search starts from the row count, giving the last
        // flagged row; it wraps the same way.
        row = rows->previousFlaggedRow(current < 0 ? rows->rowCount() : current);
        if (row < 0)
            row = rows->previousFlaggedRow(rows->rowCount());
    }
    if (row < 0) {
        // No flagged row at all: a beep and nothing selected.
        QApplication::beep();
        return false;
    }
    // The result view is shown first, so the selection lands in a visible list.
    if (!page->isResultView())
        page->showResultView();
    const QModelIndex target = rows->index(row, Batch::RowModel::TranslationColumn);
    // The whole row is selected, with the translation cell made current.
    view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    view->scrollTo(target);
    return true;
}

QString QualityCommands::countText(int flaggedRows) {
    // Example: 1 gives "1 row flagged", 3 gives "3 rows flagged", 0 gives "0 rows flagged".
    return flaggedRows == 1 ? QStringLiteral("1 row flagged")
                            : QStringLiteral("%1 rows flagged").arg(flaggedRows);
}

// The commands are parented to the window, which owns them.
QualityCommands *installQualityCommands(MainWindow &window, RunController &runs) {
    return new QualityCommands(window, runs);
}

} // namespace Gui
