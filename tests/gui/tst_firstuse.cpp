// The window as a new user meets it: keys and focus, what the list shows of failed and cut
// rows and of a run in progress or stopped, the run's summary, the question before quitting,
// menus that offer only what can act, the status bar, the dialogs' frames and languages.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTranslator>

#include <memory>

#include "aboutdialog.h"
#include "batch/rowmodel.h"
#include "engines/enginefactory.h"
#include "feedbackdialog.h"
#include "localisation/interfacetexts.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "paireditor.h"
#include "qttranslations.h"
#include "runcontroller.h"
#include "runview.h"
#include "scriptedengine.h"
#include "statuspanel.h"
#include "workspacepage.h"

using namespace Qt::StringLiterals;
using Engines::EngineId;
using Engines::LineResult;

namespace {

// The interface language files are found through a path relative to the fixtures folder, in the
// source tree's data/Languages.
const QString languagesFolder = QStringLiteral(MIRELUND_FIXTURES_DIR "/../../data/Languages");

// A fresh scripted engine for each run: lines starting with "x" fail, the others translate.
class ScriptedFactory : public Engines::EngineFactory {
public:
    // Read when create runs, so a change made before triggering a run applies to that run's
    // engine.
    int delayMs = 0;
    std::unique_ptr<Engines::Engine> create(Engines::EngineId,
                                            std::shared_ptr<const Engines::EngineInputs>,
                                            const Engines::EngineServices &) const override {
        auto engine = std::make_unique<ScriptedEngine>();
        engine->setAnswerDelay(delayMs);
        engine->setScript([](const QString &line) {
            return line.startsWith(u'x') ? LineResult::failure(LineResult::Kind::LineFailed,
                                                               u"No model for "_s + line)
                                         : LineResult::translated(line.toUpper());
        });
        return engine;
    }
};

QString numberedLines(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(u"line %1"_s.arg(i));
    return lines.join(u'\n');
}

// A row counts as in view when any part of its first cell overlaps the viewport; an invalid rect
// means the row has no place in the view.
bool rowInView(QTableView *view, int row) {
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    return rect.isValid() && view->viewport()->rect().intersects(rect);
}

} // namespace

class FirstUseTest : public QObject {
    Q_OBJECT

private slots:
    // Like the data directory, the keyring variable is set before any window is built, so every
    // window in this process reads both.
    void initTestCase() {
        QVERIFY(m_dataDir.isValid());
        qputenv("MIRELUND_DATA_DIR", m_dataDir.path().toUtf8());
        qputenv("MIRELUND_KEYRING", "off");
        // Runs repeat the same lines; each must reach the stand-in service.
        QFile settings(m_dataDir.filePath(u"settings.ini"_s));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // The file closes when settings goes out of scope at the end of this function, so its
        // contents are on disk before init builds the first window.
        settings.write("[Settings]\nUseMemory=OFF\n");
    }
    void init() {
        m_messages.clear();
        // Each test starts with Yes as the answer to any message box; closingDuringARunAsksFirst
        // and exitDuringARunAsksToo change it.
        m_answer = QMessageBox::Yes;
        Gui::setMessageHook([this](QWidget *, const Gui::MessageRequest &request) {
            m_messages.append(request);
            return m_answer;
        });
        m_window = std::make_unique<Gui::MainWindow>();
        m_runs = Gui::installTranslationRuns(*m_window);
        // Runs use ScriptedFactory in place of real engines. The factory outlives every window
        // because it is a member of the test object.
        m_runs->setEngineFactory(&m_factory);
        m_factory.delayMs = 0;
        m_window->show();
        // The window must be active to receive the key clicks and focus checks below.
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    void cleanup() {
        m_window.reset();
        Gui::setMessageHook({});
        // Tests that load an interface language change process-wide texts, so those are reset
        // here.
        Localisation::InterfaceTexts::reset();
    }

    // --- keys and focus ------------------------------------------------------------------

    void everyCommandHasItsKey_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("New") << u"New1"_s << QKeySequence(Qt::CTRL | Qt::Key_N);
        QTest::newRow("Load") << u"Load1"_s << QKeySequence(Qt::CTRL | Qt::Key_O);
        QTest::newRow("Save") << u"Save1"_s << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::newRow("Exit") << u"Exit1"_s << QKeySequence(Qt::CTRL | Qt::Key_Q);
        QTest::newRow("Translate F5") << u"Translate1"_s << QKeySequence(Qt::Key_F5);
        QTest::newRow("Translate Ctrl+Enter")
            << u"Translate1"_s << QKeySequence(Qt::CTRL | Qt::Key_Return);
        QTest::newRow("STOP") << u"Stop1"_s << QKeySequence(Qt::Key_Escape);
        QTest::newRow("list: Edit") << u"Edit3"_s << QKeySequence(Qt::Key_Return);
        QTest::newRow("list: Copy Selected") << u"Copy1"_s << QKeySequence(Qt::CTRL | Qt::Key_C);
        QTest::newRow("list: Delete Selected") << u"Delete1"_s << QKeySequence(Qt::Key_Delete);
        QTest::newRow("list: Select All") << u"SelectAll1"_s << QKeySequence(Qt::CTRL | Qt::Key_A);
    }
    // contains is used rather than an equality test because an action can hold more than one key,
    // as Translate does with F5 and Ctrl+Enter.
    void everyCommandHasItsKey() {
        QFETCH(QString, action);
        QFETCH(QKeySequence, key);
        auto *a = m_window->findChild<QAction *>(action);
        QVERIFY(a);
        QVERIFY2(a->shortcuts().contains(key), qPrintable(a->shortcut().toString()));
    }

    void windowKeysReachTheirCommands() {
        Gui::WorkspacePage *page = m_window->activeWorkspace();
        QCOMPARE(QApplication::focusWidget(), page->textPane());
        QSignalSpy translate(m_window->translateAction(), &QAction::triggered);
        // 50 lines at 20 ms each keep the run going long enough for the Esc step below to find it
        // still running.
        m_factory.delayMs = 20;
        page->textPane()->setPlainText(numberedLines(50));
        QTest::keyClick(page->textPane(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(translate.size(), 1);
        QVERIFY(m_window->isRunning());
        // The pane keeps its text: Ctrl+Enter translated and typed no line break.
        QCOMPARE(page->textPane()->toPlainText(), numberedLines(50));

        QSignalSpy stop(m_window.get(), &Gui::MainWindow::stopRequested);
        // The key goes to whatever widget has focus at that moment, which shows that Esc works
        // wherever focus is.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(stop.size(), 1);
        QTRY_VERIFY(!m_window->isRunning());
        // Esc does nothing once no run goes; F5 starts the next one.
        QVERIFY(!m_window->stopAction()->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        QCOMPARE(translate.size(), 2);
        QTRY_VERIFY(!m_window->isRunning());
    }

    void listKeysActOnTheSelectedRows() {
        Gui::WorkspacePage *page = m_window->activeWorkspace();
        page->rows()->setRows({{u"a"_s, u"A"_s}, {u"b"_s, u"B"_s}, {u"c"_s, u"C"_s}});
        page->showResultView();
        QTableView *list = page->resultView();
        list->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), list);
        list->selectRow(1);

        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        // A copied row is its source and translation separated by a tab and ended by \r\n.
        QCOMPARE(QGuiApplication::clipboard()->text(), u"b\tB\r\n"_s);

        // Return opens the PairEditor for the selected row, row 1, so its source field reads "b".
        QTest::keyClick(list, Qt::Key_Return);
        auto *editor = m_window->findChild<Gui::PairEditor *>();
        QVERIFY(editor);
        QCOMPARE(editor->sourceField()->toPlainText(), u"b"_s);
        editor->close();

        QTest::keyClick(list, Qt::Key_Delete);
        // After row 1 is deleted, "c" moves up to index 1.
        QCOMPARE(page->rows()->rowCount(), 2);
        QCOMPARE(page->rows()->source(1), u"c"_s);

        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(page->selectedRows(), (QList<int>{0, 1}));
    }

    // Focus follows the active workspace: a page in text view focuses its pane, one in result view
    // focuses its list.
    void theActivePaneHasTheFocus() {
        QTabWidget *tabs = m_window->engineTabs();
        QCOMPARE(QApplication::focusWidget(), m_window->activeWorkspace()->textPane());
        m_window->setActiveWorkspace(EngineId::Azure);
        QTRY_COMPARE(QApplication::focusWidget(), m_window->workspace(EngineId::Azure)->textPane());
        Gui::WorkspacePage *apertium = m_window->workspace(EngineId::Apertium);
        apertium->showResultView();
        tabs->setCurrentWidget(apertium);
        QTRY_COMPARE(QApplication::focusWidget(), apertium->resultView());
    }

    // --- the result list -----------------------------------------------------------------

    void failedRowIsMarkedInItsTranslationCell() {
        Gui::WorkspacePage *page = m_window->activeWorkspace();
        Batch::RowModel *rows = page->rows();
        // Neither row has a translation, so only the error set on row 1 can make the two
        // translation cells differ.
        rows->setRows({{u"fine"_s, {}}, {u"broken"_s, {}}});
        rows->setRowError(1, u"The model is missing"_s);
        page->showResultView();

        const auto marks =
            rows->index(1, 1).data(Batch::RowModel::MarksRole).value<Batch::RowMarks>();
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first().severity, Batch::RowMark::Severity::Error);
        QCOMPARE(marks.first().message, u"The model is missing"_s);
        // The mark belongs only to row 1's translation cell; its source cell and the healthy row
        // carry none.
        QVERIFY(!rows->index(1, 0).data(Batch::RowModel::MarksRole).isValid());
        QVERIFY(!rows->index(0, 1).data(Batch::RowModel::MarksRole).isValid());

        // Painted: the failed cell differs from the untranslated one above it.
        QTableView *list = page->resultView();
        // The test waits until the columns have a width so that grab captures painted cells and
        // not an empty viewport.
        QTRY_VERIFY(list->columnWidth(0) > 0);
        const QImage image = list->viewport()->grab().toImage();
        const QRect untranslated = list->visualRect(rows->index(0, 1));
        const QRect failed = list->visualRect(rows->index(1, 1));
        // The point lies 4 px inside the failed cell's right edge, away from any icon, and is
        // compared with the same x in the untranslated row.
        const QPoint inside(failed.right() - 4, failed.center().y());
        QVERIFY(image.pixelColor(inside) !=
                image.pixelColor(QPoint(inside.x(), untranslated.center().y())));
        // The icon sits where the cell's text would start.
        const QPoint icon(failed.left() + failed.height() / 2, failed.center().y());
        QVERIFY(image.pixelColor(icon) != image.pixelColor(inside));
    }

    void tooltipsShowWhatTheCellCannot_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("tip");
        const QString longLine = u"A sentence long enough that no column of this window "_s
                                 u"shows it whole, and the user would never read its end."_s;
        QTest::newRow("cut source") << 0 << 0 << longLine;
        QTest::newRow("short text") << 1 << 0 << QString();
        QTest::newRow("failed row") << 2 << 1 << u"Service unavailable"_s;
    }
    // Each row of data checks one cell: a cut source shows its whole text, a short one shows no
    // tip, a failed cell shows its error.
    void tooltipsShowWhatTheCellCannot() {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, tip);
        Gui::WorkspacePage *page = m_window->activeWorkspace();
        const QString longLine = u"A sentence long enough that no column of this window "_s
                                 u"shows it whole, and the user would never read its end."_s;
        page->rows()->setRows({{longLine, u"ok"_s}, {u"short"_s, u"kurz"_s}, {u"x"_s, {}}});
        page->rows()->setRowError(2, u"Service unavailable"_s);
        page->showResultView();
        QTableView *list = page->resultView();
        // A narrow source column cuts the long line whatever the fonts.
        list->horizontalHeader()->resizeSection(0, 120);

        const QPoint at = list->visualRect(page->rows()->index(row, column)).center();
        // The tooltip event is sent straight to the viewport, so no hover delay is needed.
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        if (tip.isEmpty()) {
            // Another test may leave a tooltip visible, so an empty visible tooltip also counts as
            // none.
            QVERIFY(!QToolTip::isVisible() || QToolTip::text().isEmpty());
        } else {
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), tip);
        }
        // Hiding the tooltip keeps it from carrying into the next data row.
        QToolTip::hideText();
    }

    void sourceColumnFitsItsContentUntilTheUserDragsIt() {
        Gui::WorkspacePage *page = m_window->activeWorkspace();
        page->showResultView();
        QTableView *list = page->resultView();
        QHeaderView *header = list->horizontalHeader();
        QCOMPARE(header->sectionResizeMode(0), QHeaderView::Interactive);
        // A viewport wider than 400 px gives half a width of over 200 px, enough room for "Hi" to
        // fit below it.
        QTRY_VERIFY(list->viewport()->width() > 400);
        const int half = list->viewport()->width() / 2;

        page->rows()->setRows({{u"Hi"_s, u"A much longer translation of a very short line"_s}});
        QTRY_VERIFY(header->sectionSize(0) < half);
        const int shortWidth = header->sectionSize(0);
        // With a longer source the column must widen, so the fit follows the content instead of
        // staying at a fixed share.
        page->rows()->setRows({{u"A source line long enough to need more room than half"_s, {}}});
        QTRY_VERIFY(header->sectionSize(0) > shortWidth);
        // The translation column takes the rest of the width.
        QCOMPARE(header->sectionSize(0) + header->sectionSize(1), list->viewport()->width());

        header->resizeSection(0, 90); // the user drags the divider
        page->rows()->setTranslation(0, u"Eine Übersetzung"_s);
        QTest::qWait(400); // longer than the refit's delay: nothing may move the divider
        QCOMPARE(header->sectionSize(0), 90);
        // Only setRows refits the column after the user has dragged it; setTranslation does not.
        page->rows()->setRows({{u"Hi"_s, {}}}); // new rows fit again
        QTRY_COMPARE_NE(header->sectionSize(0), 90);
    }

    // --- runs ----------------------------------------------------------------------------

    void runEndsWithASummary_data() {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<int>("stopAtRow");
        QTest::addColumn<QString>("summary");
        // The empty third line is skipped, not counted, so 3 rows are translated.
        QTest::newRow("all translated")
            << u"a\nb\n\nc"_s << -1 << u"Rows translated: 3, failed: 0, left: 0"_s;
        QTest::newRow("one failed")
            << u"a\nxb\nc"_s << -1 << u"Rows translated: 2, failed: 1, left: 0"_s;
        // The stop request is made as row 1 starts. Row 1 still finishes, leaving 2 translated and
        // 2 left.
        QTest::newRow("stopped") << u"a\nb\nc\nd"_s << 1
                                 << u"Rows translated: 2, failed: 0, left: 2"_s;
    }
    void runEndsWithASummary() {
        QFETCH(QString, pane);
        QFETCH(int, stopAtRow);
        QFETCH(QString, summary);
        Gui::WorkspacePage *page = m_window->activeWorkspace();
        page->textPane()->setPlainText(pane);
        // Connected with this as context and disconnected at the end, so the lambda cannot fire in
        // a later test.
        connect(&m_runs->driver(), &Engines::RunDriver::rowStarted, this,
                [this, stopAtRow](int row) {
                    if (row == stopAtRow)
                        emit m_window->stopRequested();
                });
        m_window->translateAction()->trigger();
        QTRY_VERIFY(!m_window->isRunning());
        // Panel 1 of the status bar holds the summary once the run ends.
        QCOMPARE(m_window->statusText(1), summary);
        m_runs->driver().disconnect(this);
    }

    void stoppedRunLeavesTheFirstUntranslatedRowCurrentAndInView() {
        Gui::WorkspacePage *page = m_window->activeWorkspace();
        page->textPane()->setPlainText(numberedLines(400));
        // 1 ms per line keeps 400 lines quick while the run is still asynchronous; the 20 s
        // timeout below allows for slow machines.
        m_factory.delayMs = 1;
        connect(&m_runs->driver(), &Engines::RunDriver::rowStarted, this, [this](int row) {
            if (row == 150)
                emit m_window->stopRequested();
        });
        m_window->translateAction()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isRunning(), 20000);
        QTableView *list = page->resultView();
        // Row 150, the one that was starting when the stop came, is completed; the first
        // untranslated row, 151, becomes current and is scrolled into view.
        QCOMPARE(page->rows()->translation(150), u"LINE 150"_s);
        QCOMPARE(page->rows()->translation(151), QString());
        QCOMPARE(list->currentIndex().row(), 151);
        QVERIFY(rowInView(list, 151));
        m_runs->driver().disconnect(this);
    }

    void listFollowsTheRunUnlessTheUserScrollsAway() {
        Gui::WorkspacePage *page = m_window->activeWorkspace();
        page->textPane()->setPlainText(numberedLines(300));
        m_factory.delayMs = 1;
        QTableView *list = page->resultView();
        bool followed = false;
        bool stayedAway = false;
        // The lambda captures the locals by reference. This stays sound because the wait below
        // lasts until the run is over and the lambda is disconnected before returning.
        connect(&m_runs->driver(), &Engines::RunDriver::rowStarted, this, [&](int row) {
            if (row == 120)
                followed = rowInView(list, 110);
            if (row == 150)
                list->scrollToTop(); // the user goes back to read the first rows
            if (row == 250)
                stayedAway = rowInView(list, 0) && !rowInView(list, 249);
        });
        m_window->translateAction()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isRunning(), 20000);
        QVERIFY(followed);
        QVERIFY(stayedAway);
        m_runs->driver().disconnect(this);
    }

    void closingDuringARunAsksFirst_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("idle: closes without a question") << false << int(QMessageBox::No) << true;
        QTest::newRow("running, Yes: stops and closes") << true << int(QMessageBox::Yes) << true;
        QTest::newRow("running, No: goes on") << true << int(QMessageBox::No) << false;
    }
    // close() returns whether the window accepted closing. With a run going, only Yes lets it
    // close.
    void closingDuringARunAsksFirst() {
        QFETCH(bool, running);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        m_answer = QMessageBox::StandardButton(answer);
        if (running) {
            m_factory.delayMs = 20;
            m_window->activeWorkspace()->textPane()->setPlainText(numberedLines(100));
            m_window->translateAction()->trigger();
            QVERIFY(m_window->isRunning());
        }
        QSignalSpy stop(m_window.get(), &Gui::MainWindow::stopRequested);
        // The message hook gives the data row's answer to the quit question.
        QCOMPARE(m_window->close(), closes);
        QCOMPARE(m_messages.size(), running ? 1 : 0);
        if (running) {
            QCOMPARE(m_messages.first().icon, QMessageBox::Question);
            QCOMPARE(m_messages.first().text, u"A translation is running. Stop it and quit?"_s);
        }
        QCOMPARE(stop.size(), running && closes ? 1 : 0);
        // If the window stayed open, the run is stopped here so the wait below ends and nothing
        // keeps running into the next test.
        if (running && !closes) {
            QVERIFY(m_window->isRunning());
            emit m_window->stopRequested();
        }
        // Every row ends with no run going, whether stopped by the answer, by hand or never
        // started.
        QTRY_VERIFY(!m_window->isRunning());
    }

    // File > "Exit" (Ctrl+Q) asks the same question; No keeps the run and the window.
    void exitDuringARunAsksToo() {
        m_answer = QMessageBox::No;
        m_factory.delayMs = 20;
        m_window->activeWorkspace()->textPane()->setPlainText(numberedLines(100));
        m_window->translateAction()->trigger();
        QVERIFY(m_window->isRunning());
        QSignalSpy stop(m_window.get(), &Gui::MainWindow::stopRequested);
        m_window->findChild<QAction *>(u"Exit1"_s)->trigger();
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().text, u"A translation is running. Stop it and quit?"_s);
        QCOMPARE(stop.size(), 0);
        QVERIFY(m_window->isVisible());
        QVERIFY(m_window->isRunning());
        emit m_window->stopRequested();
        QTRY_VERIFY(!m_window->isRunning());
    }

    // --- menus, status bar, log ------------------------------------------------------------

    void paneMenuOffersOnlyWhatCanAct_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("undo");
        QTest::addColumn<bool>("cutAndDelete");
        QTest::addColumn<bool>("copy");
        QTest::newRow("nothing selected") << u"fresh"_s << false << false << false;
        QTest::newRow("text selected") << u"selected"_s << false << true << true;
        QTest::newRow("after typing") << u"typed"_s << true << false << false;
        QTest::newRow("read-only, selected") << u"read-only"_s << false << false << true;
    }
    void paneMenuOffersOnlyWhatCanAct() {
        QFETCH(QString, state);
        QFETCH(bool, undo);
        QFETCH(bool, cutAndDelete);
        QFETCH(bool, copy);
        Gui::WorkspacePage *page = m_window->activeWorkspace();
        QPlainTextEdit *pane = page->textPane();
        // Without setPlainText clearing the history, undo could be enabled in every row of data.
        pane->setPlainText(u"Hello.\nGood morning!"_s); // also forgets the undo history
        if (state == u"selected" || state == u"read-only")
            pane->selectAll();
        if (state == u"typed")
            QTest::keyClicks(pane, u"x"_s);
        if (state == u"read-only")
            pane->setReadOnly(true);

        // The pane menu is found through the page description's object names, not through fixed
        // names.
        auto *menu = m_window->findChild<QMenu *>(page->description().paneMenuObjectName);
        QVERIFY(menu);
        // Emitting aboutToShow makes the menu update its items without opening it.
        emit menu->aboutToShow();
        const QStringList &names = page->description().paneMenuItemObjectNames;
        auto item = [menu, &names](int i) { return menu->findChild<QAction *>(names.at(i)); };
        QCOMPARE(item(0)->isEnabled(), undo);
        QCOMPARE(item(1)->isEnabled(), cutAndDelete);
        QCOMPARE(item(2)->isEnabled(), copy);
        // Index 4 is expected to follow Cut's state, since both cut and delete need a selection in
        // an editable pane.
        QCOMPARE(item(4)->isEnabled(), cutAndDelete);
    }

    void settingsMenuItemShowsItsCheckMark() {
        auto *settings = m_window->findChild<QAction *>(u"Settings1"_s);
        QVERIFY(settings->isCheckable());
        // Styles that draw an item's icon draw no check mark beside it.
        QVERIFY(!settings->isIconVisibleInMenu());
        // The matching tool button still shows an icon; only the menu item hides it.
        QVERIFY(!m_window->findChild<QToolButton *>(u"Button7"_s)->icon().isNull());
    }

    void statusPanelsCutLongTextsInsteadOfWideningTheWindow() {
        const int width = m_window->width();
        const QString longText = u"Loading File \""_s + QString(300, u'x') + u".txt\"..."_s;
        m_window->setStatusText(1, longText);
        // statusText returns the full text even when the panel shows a shortened version.
        QCOMPARE(m_window->statusText(1), longText);
        auto *panel = m_window->findChild<Gui::StatusPanel *>(u"StatusBar1Panel1"_s);
        QVERIFY(panel);
        // QTRY is used because the shortened text is expected after layout runs, ending in an
        // ellipsis.
        QTRY_VERIFY(panel->shownText().endsWith(u'…'));
        QCOMPARE(m_window->width(), width);
        auto *counts = m_window->findChild<Gui::StatusPanel *>(u"StatusBar1Panel0"_s);
        m_window->setStatusText(0, u"Sent Characters: 12"_s);
        QCOMPARE(counts->shownText(), u"Sent Characters: 12"_s);
        // Side by side, never over each other.
        QVERIFY(!counts->geometry().intersects(panel->geometry()));
        // A margin from the window's left edge.
        QVERIFY(counts->mapTo(m_window.get(), counts->contentsRect().topLeft()).x() >= 4);
    }

    void logPaneHasACloseButton() {
        QPlainTextEdit *log = m_window->consolePane();
        log->show();
        auto *close = log->findChild<QToolButton *>(u"ButtonCloseLog"_s);
        QVERIFY(close);
        QTRY_VERIFY(close->isVisible());
        // The button must lie within the log pane's own rect.
        QVERIFY(log->rect().contains(close->geometry()));
        close->click();
        QVERIFY(!log->isVisible());
    }

    // --- dialogs ---------------------------------------------------------------------------

    void fixedDialogsHaveNoMaximiseButton() {
        QVERIFY(!(Gui::fixedDialogFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(Gui::fixedDialogFlags() & Qt::WindowMinimizeButtonHint));
        // Without this hint the platform would add the buttons back.
        QVERIFY(Gui::fixedDialogFlags() & Qt::CustomizeWindowHint);

        Gui::WorkspacePage *page = m_window->activeWorkspace();
        page->rows()->setRows({{u"a"_s, u"b"_s}});
        // The editor is held by a QPointer and deleted at the end. If anything destroys it
        // earlier, the delete is then given null.
        QPointer<QDialog> editor = new Gui::PairEditor(page, 0, m_window.get());
        Gui::AboutDialog about(m_window.get());
        Gui::FeedbackDialog feedback(QUrl(u"https://127.0.0.1:9/"_s), m_window.get());
        for (QDialog *dialog :
             {editor.data(), static_cast<QDialog *>(&about), static_cast<QDialog *>(&feedback)}) {
            const Qt::WindowFlags flags = dialog->windowFlags();
            QVERIFY2(!(flags & Qt::WindowMaximizeButtonHint), qPrintable(dialog->objectName()));
            QVERIFY(flags & Qt::CustomizeWindowHint);
            // Equal minimum and maximum sizes mean the dialog cannot be resized.
            QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        }
        delete editor;
    }

    void aboutBoxSpeaksTheInterfaceLanguage_data() {
        QTest::addColumn<int>("langId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("close");
        QTest::newRow("German") << 1031 << u"Über Mirelund"_s << u"Schließen"_s;
        QTest::newRow("Japanese") << 1041 << u"Mirelundについて"_s << u"閉じる"_s;
        QTest::newRow("English") << 1033 << u"About Mirelund"_s << u"Close"_s;
    }
    void aboutBoxSpeaksTheInterfaceLanguage() {
        QFETCH(int, langId);
        QFETCH(QString, title);
        QFETCH(QString, close);
        // Each row loads one interface language from languagesFolder; an empty result is taken as
        // success.
        QVERIFY(Localisation::InterfaceTexts::loadFrom(languagesFolder, quint16(langId)).isEmpty());
        Gui::AboutDialog about(m_window.get());
        QCOMPARE(about.windowTitle(), title);
        const QList<QPushButton *> buttons = about.findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->text(), close);
        auto *purpose = about.findChild<QLabel *>(u"AboutPurpose"_s);
        // The purpose label shows the tr of the English text. Only the English row must still
        // start with "Translates", which shows the other languages really translate it.
        QCOMPARE(purpose->text(),
                 Localisation::tr(u"Translates text in batches, one line at a time."_s));
        QCOMPARE(langId == 1033, purpose->text().startsWith(u"Translates"_s));
    }

    void feedbackAddressRowFitsInEveryLanguage_data() {
        QTest::addColumn<int>("langId");
        QTest::newRow("English") << 1033;
        QTest::newRow("German") << 1031;
        QTest::newRow("French") << 1036;
        QTest::newRow("Spanish") << 3082;
        QTest::newRow("Turkish") << 1055;
        QTest::newRow("Japanese") << 1041;
    }
    void feedbackAddressRowFitsInEveryLanguage() {
        QFETCH(int, langId);
        QVERIFY(Localisation::InterfaceTexts::loadFrom(languagesFolder, quint16(langId)).isEmpty());
        Gui::FeedbackDialog dialog(QUrl(u"https://127.0.0.1:9/"_s), m_window.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *label = dialog.findChild<QLabel *>(u"Label3"_s);
        auto *address = dialog.findChild<QLineEdit *>(u"Edit1"_s);
        auto *send = dialog.findChild<QPushButton *>(u"BitBtn1"_s);
        // A label at least its size hint wide shows its whole text in every language loaded here.
        QVERIFY(label->width() >= label->sizeHint().width());
        QVERIFY(address->width() >= address->minimumWidth());
        // The address field ends before the send button starts, so the two never overlap.
        QVERIFY(address->geometry().right() < send->geometry().left());
        QVERIFY(dialog.rect().contains(send->geometry()));
        QVERIFY(send->width() >= send->sizeHint().width());
    }

    // Saves a picture of the marks, the summary and the log for a person to look at; only
    // when asked for.
    void screenshots() {
        const QString folder = qEnvironmentVariable("MIRELUND_SCREENSHOT_DIR");
        // Without the variable the test is skipped, so ordinary runs write no files.
        if (folder.isEmpty())
            QSKIP("set MIRELUND_SCREENSHOT_DIR to save screenshots");
        Gui::WorkspacePage *page = m_window->activeWorkspace();
        page->rows()->setRows({{u"Hello."_s, u"Hallo."_s},
                               {u"Good morning!"_s, {}},
                               {u"A line much longer than the column that shows it, so it is cut "_s
                                u"at the end and its tooltip holds it whole."_s,
                                u"Eine Zeile."_s},
                               {u"What is your name?"_s, {}}});
        page->rows()->setRowError(1, u"Argos Translate could not translate this line."_s);
        page->showResultView();
        m_window->setStatusText(0, u"Sent Characters: 51"_s);
        // summaryText(2, 1, 1) gives the same kind of line a finished run leaves in panel 1.
        m_window->setStatusText(1, Gui::RunView::summaryText(2, 1, 1));
        m_window->consolePane()->setPlainText(u"Loading the model en -> de ..."_s);
        m_window->consolePane()->show();
        // The short wait lets layout and painting settle before grab.
        QTest::qWait(50);
        QVERIFY(m_window->grab().save(folder + u"/failed-row-and-summary.png"_s));
    }

    // Runs last: Qt's texts stay German for the rest of this process.
    void qtTextsFollowTheInterfaceLanguage() {
        // QtTest runs slots in declaration order, so placing this slot last in the class is what
        // makes it run last.
        QTranslator *german =
            Gui::installQtTranslations(QLocale(QLocale::German, QLocale::Germany));
        // A null result means no German Qt translations were found, so the test is skipped rather
        // than failed.
        if (!german)
            QSKIP("Qt's German translations are not installed (qt6-translations-l10n)");
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Abbrechen"_s);
        QCoreApplication::removeTranslator(german);
        delete german;
        // Once the translator is removed and deleted, the English text returns.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Cancel"_s);
    }

private:
    QTemporaryDir m_dataDir;
    // Each run asks the factory for a new engine; the factory lives as long as the test object,
    // across every window.
    ScriptedFactory m_factory;
    std::unique_ptr<Gui::MainWindow> m_window;
    // Returned by installTranslationRuns for the current window; its driver provides the
    // rowStarted signal that tests use to stop runs.
    Gui::RunController *m_runs = nullptr;
    QList<Gui::MessageRequest> m_messages;
    // The button the message hook returns, reset to Yes in each init.
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
};

QTEST_MAIN(FirstUseTest)
#include "tst_firstuse.moc"
