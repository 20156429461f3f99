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
    m_checksAction = makeAction(this, "QualityChecks1", QStringLiteral("Quality Checks"));
    m_checksAction->setCheckable(true);
    m_checksAction->setChecked(
        App::StartupSettings::read(App::SettingsStore::instance()).qualityChecks);
    connect(m_checksAction, &QAction::triggered, this, [this](bool on) {
        writeSetting(&m_window, QString::fromLatin1(App::Keys::QualityChecks),
                     on ? QStringLiteral("ON") : QStringLiteral("OFF"));
        applyChecks(on);
    });

    m_nextAction = makeAction(this, "NextFlaggedRow1", QStringLiteral("Next Flagged Row"));
    m_nextAction->setShortcut(QKeySequence(Qt::Key_F8));
    m_previousAction =
        makeAction(this, "PreviousFlaggedRow1", QStringLiteral("Previous Flagged Row"));
    m_previousAction->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8));
    connect(m_nextAction, &QAction::triggered, this, [this] { goToFlaggedRow(true); });
    connect(m_previousAction, &QAction::triggered, this, [this] { goToFlaggedRow(false); });
    // The window holds the shortcuts too, so they work while no menu has been opened.
    window.addAction(m_nextAction);
    window.addAction(m_previousAction);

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

    connect(&runs.driver(), &Engines::RunDriver::runningChanged, this, [this](bool running) {
        if (running)
            m_statusLabel->hide();
    });
    connect(&runs, &RunController::runFinished, this,
            [this](Engines::EngineId engine, const Engines::RunOutcome &outcome) {
                WorkspacePage *page = m_window.workspace(engine);
                if (!page || outcome.kind == Engines::RunOutcome::Kind::NotStarted ||
                    !m_checksAction->isChecked())
                    return;
                m_statusLabel->setText(countText(page->rows()->flaggedRowCount()));
                m_statusLabel->show();
            });

    applyChecks(m_checksAction->isChecked());
}

void QualityCommands::applyChecks(bool on) {
    for (WorkspacePage *page : m_window.workspaces())
        page->rows()->setQualityChecks(on);
    if (!on)
        m_statusLabel->hide();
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
        row = rows->nextFlaggedRow(current);
        if (row < 0)
            row = rows->nextFlaggedRow(-1);
    } else {
        row = rows->previousFlaggedRow(current < 0 ? rows->rowCount() : current);
        if (row < 0)
            row = rows->previousFlaggedRow(rows->rowCount());
    }
    if (row < 0) {
        QApplication::beep();
        return false;
    }
    if (!page->isResultView())
        page->showResultView();
    const QModelIndex target = rows->index(row, Batch::RowModel::TranslationColumn);
    view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    view->scrollTo(target);
    return true;
}

QString QualityCommands::countText(int flaggedRows) {
    return flaggedRows == 1 ? QStringLiteral("1 row flagged")
                            : QStringLiteral("%1 rows flagged").arg(flaggedRows);
}

QualityCommands *installQualityCommands(MainWindow &window, RunController &runs) {
    return new QualityCommands(window, runs);
}

} // namespace Gui
