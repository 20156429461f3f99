#include "runview.h"

#include <QTableView>
#include <QTimer>

#include "batch/rowmodel.h"
#include "batch/textlines.h"
#include "mainwindow.h"
#include "runcontroller.h"
#include "workspacepage.h"

namespace Gui {

namespace {

bool rowInView(QTableView *view, int row) {
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    return rect.isValid() && view->viewport()->rect().intersects(rect);
}

} // namespace

RunView::RunView(MainWindow &window, RunController &runs)
    : QObject(&window)
    , m_window(window)
    , m_runs(runs)
    , m_followTimer(new QTimer(this)) {
    // Rows come in bursts (a batched answer fills many at once): the list moves once a burst.
    m_followTimer->setSingleShot(true);
    m_followTimer->setInterval(0);
    connect(m_followTimer, &QTimer::timeout, this, &RunView::followPendingRow);

    Engines::RunDriver &driver = runs.driver();
    connect(&driver, &Engines::RunDriver::runningChanged, this, &RunView::onRunningChanged);
    connect(&driver, &Engines::RunDriver::rowStarted, this, &RunView::onRowStarted);
    // Many lines go out in one exchange and their answers come back over time: the row in
    // progress is the one after the furthest answered.
    connect(&driver, &Engines::RunDriver::rowTranslated, this,
            [this](int row) { onRowAnswered(row); });
    connect(&driver, &Engines::RunDriver::rowFailed, this, [this](int row) { onRowAnswered(row); });
    connect(&driver, &Engines::RunDriver::rowFilledFromKnown, this,
            [this](int row) { onRowAnswered(row); });
    connect(&driver, &Engines::RunDriver::progress, this,
            [this](int, int total) { m_total = total; });
    connect(&runs, &RunController::runFinished, this,
            [this](Engines::EngineId, const Engines::RunOutcome &outcome) { onFinished(outcome); });
}

QString RunView::summaryText(int translated, int failed, int left, int fromMemory) {
    const QString count =
        fromMemory > 0 ? QStringLiteral("%1 (%2 from memory)").arg(translated).arg(fromMemory)
                       : QString::number(translated);
    return QStringLiteral("Rows translated: %1, failed: %2, left: %3")
        .arg(count)
        .arg(failed)
        .arg(left);
}

int RunView::firstUntranslatedRow(const WorkspacePage &page, int from) {
    const Batch::RowModel &rows = *page.rows();
    for (int row = std::max(from, 0); row < rows.rowCount(); ++row) {
        const Batch::Row &r = rows.row(row);
        if (r.translation.isEmpty() && !Batch::isBlank(r.source) && rows.rowError(row).isEmpty())
            return row;
    }
    return -1;
}

void RunView::onRunningChanged(bool running) {
    if (!running) {
        // The rows of the run's last moments (a burst from the memory) are shown too.
        if (m_followTimer->isActive()) {
            m_followTimer->stop();
            followPendingRow();
        }
        return;
    }
    m_page = m_runs.page();
    m_pendingRow = -1;
    m_followedRow = -1;
    m_firstRow = -1;
    m_total = 0;
}

void RunView::onRowStarted(int row) {
    if (m_firstRow < 0)
        m_firstRow = row;
    // An exchange announces all its rows at once: the first of them is the one in progress.
    if (m_exchangeStarting)
        return;
    m_exchangeStarting = true;
    QTimer::singleShot(0, this, [this] { m_exchangeStarting = false; });
    follow(row);
}

void RunView::onRowAnswered(int row) {
    if (m_page && row + 1 < m_page->rows()->rowCount())
        ++row;
    follow(row);
}

void RunView::follow(int row) {
    if (row <= m_pendingRow)
        return;
    m_pendingRow = row;
    if (!m_followTimer->isActive())
        m_followTimer->start();
}

void RunView::followPendingRow() {
    if (!m_page || m_pendingRow < 0 || !m_page->isResultView())
        return;
    QTableView *view = m_page->resultView();
    if (m_pendingRow >= view->model()->rowCount())
        return;
    // The user who scrolled the row in progress out of view is reading elsewhere: stay there
    // until that row, or a later one, is in view again.
    const bool follow = m_followedRow < 0 || rowInView(view, m_followedRow);
    m_followedRow = m_pendingRow;
    if (follow)
        view->scrollTo(view->model()->index(m_pendingRow, 0), QAbstractItemView::EnsureVisible);
}

void RunView::onFinished(const Engines::RunOutcome &outcome) {
    using Kind = Engines::RunOutcome::Kind;
    if (outcome.kind == Kind::NotStarted)
        return;
    const int left = std::max(0, m_total - outcome.rowsTranslated - outcome.rowsFailed);
    m_window.setStatusText(
        m_page, 1,
        summaryText(outcome.rowsTranslated, outcome.rowsFailed, left, outcome.rowsKnown));

    if (outcome.kind != Kind::Stopped || !m_page)
        return;
    // Where the run stopped: the first row it has not translated, current and in view.
    const int row = firstUntranslatedRow(*m_page, m_firstRow);
    if (row < 0)
        return;
    QTableView *view = m_page->resultView();
    const QModelIndex index = view->model()->index(row, 0);
    view->setCurrentIndex(index);
    view->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

} // namespace Gui
