// A result list of a million rows in the window: how long filling it, painting it, scrolling
// through it and the list commands take. Run offscreen (QT_QPA_PLATFORM=offscreen).

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>

#include <cstdio>

#include "batch/rowmodel.h"
#include "workspacedescription.h"
#include "workspacepage.h"

namespace {

// A million rows is the size that every step below is measured at.
constexpr int rowCount = 1'000'000;

// stdout is flushed after each figure, so every result is printed before the next step starts.
template <typename F> void measure(const char *what, F &&step) {
    QElapsedTimer timer;
    timer.start();
    step();
    std::printf("%-48s %8.1f ms\n", what, double(timer.nsecsElapsed()) / 1e6);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    Gui::WorkspacePage page(Gui::standardWorkspaces().at(1));
    page.resize(680, 460);
    page.showResultView();
    page.show();
    QTableView *list = page.resultView();

    // The rows are built before any timing starts, so "set 1,000,000 rows" covers only setRows.
    QList<Batch::Row> rows;
    rows.reserve(rowCount);
    for (int i = 0; i < rowCount; ++i)
        rows.append({QStringLiteral("Source line number %1").arg(i),
                     QStringLiteral("Translated line %1").arg(i)});

    // What a run does before its first row: the pane's lines become rows, the source column
    // fits its content (the list's next event loop turn), and the list is painted.
    QStringList lines;
    lines.reserve(rowCount);
    for (int i = 0; i < rowCount; ++i)
        lines.append(QStringLiteral("Source line number %1").arg(i));
    // processEvents lets the column fit queued for the next event loop turn run, and grab makes
    // the list paint itself into a pixmap, which forces a real paint even offscreen.
    measure("run's refill: 1,000,000 lines shown (fit, paint)", [&] {
        page.rows()->setRowsFromLines(lines, false);
        QCoreApplication::processEvents();
        list->grab();
    });
    std::printf("source column width after the fit: %d px\n",
                list->horizontalHeader()->sectionSize(0));

    measure("set 1,000,000 rows", [&] { page.rows()->setRows(rows); });
    // The column fit and paint that follow setRows are timed here, through the same processEvents
    // and grab.
    measure("first paint (columns fitted)", [&] {
        QCoreApplication::processEvents();
        list->grab();
    });
    measure("100 page-downs, painted each time", [&] {
        for (int i = 0; i < 100; ++i) {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() +
                                                list->verticalScrollBar()->pageStep());
            list->grab();
        }
    });
    measure("jump to the end and paint", [&] {
        list->scrollToBottom();
        list->grab();
    });
    measure("select all", [&] { page.selectAllRows(); });
    measure("selected row numbers",
            [&] { std::printf("%d selected ", int(page.selectedRows().size())); });
    measure("copy all selected (text built)", [&] {
        const QString text = page.copyText(Gui::WorkspacePage::CopyKind::Selected);
        Q_UNUSED(text);
    });
    measure("swap all selected", [&] { page.swapSelectedRows(); });
    measure("select 1,000 scattered rows", [&] {
        QItemSelection selection;
        // The step is rowCount / 1000 = 1000, so rows 0, 1000, …, 999000 are chosen, which is
        // 1,000 rows, each selected across both columns.
        for (int i = 0; i < rowCount; i += rowCount / 1000)
            selection.select(page.rows()->index(i, 0), page.rows()->index(i, 1));
        page.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    });
    measure("delete the 1,000 scattered rows", [&] { page.deleteSelectedRows(); });
    std::printf("rows left: %d\n", page.rows()->rowCount());
    measure("rebuild rows from a 3-line pane", [&] { page.rebuildRowsFromPane(false); });
    return 0;
}
