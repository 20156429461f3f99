// The main window as a user meets it: frame, menus, toolbar, tabs, views, the result list's
// commands and the pair editor, driven through the real widgets by their object names.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "aboutdialog.h"
#include "batch/rowmodel.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "paireditor.h"
#include "screenfit.h"
#include "workspacepage.h"

using Engines::EngineId;
using Gui::MainWindow;
using Gui::WorkspacePage;

// Each test builds a new main window and records every message box through a hook that answers Ok.
// Widgets and actions are found by their object names, and the data folder is emptied between
// tests so settings and files from one test do not leak into another.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsAsTheUserFirstSeesIt();
    void menusCarryTheirCaptionsAndStates();
    void toolbarButtonsHaveCaptionsAndHints();
    void ibmPageKeepsItsIndexWithItsTabHidden();
    void settingsTogglesEveryPanel();
    void newEmptiesEveryWorkspace();
    void editSwitchesEveryWorkspace();
    void editStopsARunningBatchFirst();
    void runningStateSwapsTranslateAndStop();
    void translateButtonFollowsTheMenuItem();
    void credentialsPromptShowsPanelsAndFocusesKeyField_data();
    void credentialsPromptShowsPanelsAndFocusesKeyField();
    void copyCommandsPutExactText_data();
    void copyCommandsPutExactText();
    void swapExchangesSelectedRowsOnly();
    void deleteAndSelectAll();
    void deleteSelectedKeepsTheRestInOrder_data();
    void deleteSelectedKeepsTheRestInOrder();
    void commandsActOnTheActivePageOnly();
    void paneMenuActsOnItsOwnPane();
    void rightToLeftOnlyAligns();
    void editorWritesBackToItsRow();
    void editorOnAGoneRowSaysSoAndStaysOpen();
    void editorDoesNotFollowOtherEditorsOrPages();
    void editorOpensNothingWithoutSelection();
    void questionUsesLookedUpCaptions();
    void statusPanels();
    void aboutBoxShowsIconNameAndVersion();
    void screenshots();

private:
    // The workspace page of an engine on the current window.
    WorkspacePage *page(EngineId id) const { return m_window->workspace(id); }
    // First descendant of type T with the given object name, or nullptr when there is none.
    template <typename T> T *find(const QString &name) const {
        return m_window->findChild<T *>(name);
    }
    QAction *action(const QString &name) const { return find<QAction>(name); }
    // Puts the rows into the page's model and switches the page to its result view, as after a
    // run.
    void fillRows(WorkspacePage *p, const QList<Batch::Row> &rows);
    // Clears the old selection first, then selects each listed row whole; the list's order does
    // not matter, so {3, 0, 1} selects the same rows as {0, 1, 3}.
    void selectRows(WorkspacePage *p, const QList<int> &rows);
    // Looks only inside the result list's context menu, so an action of the same name elsewhere is
    // not picked up; a missing one fails with its name.
    void triggerListCommand(const QString &name);

    // Folder the data-dir variable points at; cleanup empties and recreates it.
    QTemporaryDir m_dataDir;
    std::unique_ptr<MainWindow> m_window;
    // Every message box request a hook saw, in order.
    QList<Gui::MessageRequest> m_messages;
};

// Set before init builds the first window, and kept for all tests in the case.
void MainWindowTest::initTestCase() {
    QVERIFY(m_dataDir.isValid());
    qputenv("MIRELUND_DATA_DIR", m_dataDir.path().toUtf8());
}

void MainWindowTest::init() {
    m_messages.clear();
    // Answers Ok to each box without showing it; tests that need other answers, or the focus at
    // the moment of asking, install their own hook.
    Gui::setMessageHook([this](QWidget *, const Gui::MessageRequest &request) {
        m_messages.append(request);
        return QMessageBox::Ok;
    });
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    // Size, position, focus and visibility checks need a shown, mapped window.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void MainWindowTest::cleanup() {
    // The window is destroyed before the hook is cleared, then the data folder is reset for the
    // next test.
    m_window.reset();
    Gui::setMessageHook({});
    QDir(m_dataDir.path()).removeRecursively();
    QDir().mkpath(m_dataDir.path());
}

void MainWindowTest::fillRows(WorkspacePage *p, const QList<Batch::Row> &rows) {
    p->rows()->setRows(rows);
    p->showResultView();
}

void MainWindowTest::selectRows(WorkspacePage *p, const QList<int> &rows) {
    p->selectionModel()->clearSelection();
    for (int row : rows)
        p->selectionModel()->select(p->rows()->index(row, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void MainWindowTest::triggerListCommand(const QString &name) {
    QAction *a = m_window->resultListMenu()->findChild<QAction *>(name);
    QVERIFY2(a, qPrintable(name));
    a->trigger();
}

// Checks the state before any input: frame and title, size, first tab, hidden panels, sample text
// on every page, default model and limit labels, and how the result list selects and edits.
void MainWindowTest::startsAsTheUserFirstSeesIt() {
    QCOMPARE(m_window->objectName(), QStringLiteral("AppForm"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("TELVARO - Mirelund"));
    // The laid-out size, as far as the screen has room (the test screen is 800x600); every
    // tab caption is whole.
    const QSize room = Gui::clientRoom(m_window->screen());
    // The whole frame, title bar included, must lie within the screen's available area.
    QVERIFY(m_window->screen()->availableGeometry().contains(m_window->frameGeometry()));
    // Each bound takes the smaller of a fixed size and the room: with room 780 wide the width must
    // reach 679, and with room 560 high and a 24-pixel menu bar, min(588, 560) asks for 560.
    QVERIFY(m_window->width() >= std::min(679, room.width()));
    QVERIFY(m_window->height() >= std::min(564 + m_window->menuBar()->height(), room.height()));
    const QTabBar *tabBar = m_window->engineTabs()->tabBar();
    QCOMPARE(tabBar->elideMode(), Qt::ElideNone);

    auto *tabs = find<QTabWidget>(QStringLiteral("PageControlMain"));
    QVERIFY(tabs);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("TabSheet7"));

    // These four frames start hidden, in line with the Settings item starting unchecked.
    const QStringList panels{QStringLiteral("Panel20"), QStringLiteral("Panel9"),
                             QStringLiteral("Panel7"), QStringLiteral("Panel1")};
    for (const QString &name : panels) {
        auto *panel = find<QFrame>(name);
        QVERIFY2(panel, qPrintable(name));
        QVERIFY2(panel->isHidden(), qPrintable(name));
    }
    QVERIFY(!action(QStringLiteral("Settings1"))->isChecked());
    QVERIFY(find<QPlainTextEdit>(QStringLiteral("MemoCMD"))->isHidden());

    // Every workspace starts in text view with the three sample lines and no rows.
    for (WorkspacePage *p : m_window->workspaces()) {
        QVERIFY(!p->isResultView());
        QVERIFY(p->textPane()->isVisibleTo(p));
        QVERIFY(!p->resultView()->isVisibleTo(p));
        QCOMPARE(p->textPane()->toPlainText(),
                 QStringLiteral("Hello.\nGood morning!\nWhat is your name?"));
        QCOMPARE(p->rows()->rowCount(), 0);
        // Before any rebuild the first column is captioned "From"; Edit later replaces it with the
        // pair's entry text.
        QCOMPARE(p->rows()->columnCaption(0), QStringLiteral("From"));
        // Apertium's boxes list the pairs installed here, LibreTranslate's those of its server;
        // their own tests cover them. DeepL writes its codes in capitals.
        if (p->engine() == Engines::EngineId::Apertium ||
            p->engine() == Engines::EngineId::LibreTranslate)
            continue;
        if (p->engine() == Engines::EngineId::DeepL) {
            QCOMPARE(p->fromEntry(), QStringLiteral("English [EN]"));
            QCOMPARE(p->toEntry(), QStringLiteral("Japanese [JA]"));
            continue;
        }
        QCOMPARE(p->fromEntry(), QStringLiteral("English [en]"));
        QCOMPARE(p->toEntry(), QStringLiteral("Japanese [ja]"));
    }
    // Default model and the two limit labels of a fresh window.
    QCOMPARE(find<QComboBox>(QStringLiteral("ComboBox7"))->currentText(),
             QStringLiteral("gpt-4o-mini"));
    QCOMPARE(find<QLabel>(QStringLiteral("Label18"))->text(), QStringLiteral("750 Words"));
    QCOMPARE(find<QLabel>(QStringLiteral("Label20"))->text(), QStringLiteral("600 RPM"));

    // The list shown is bound to the Azure page's row model; rows are picked whole, several at a
    // time, and cells cannot be edited in place, so changes go through the pair editor instead.
    auto *list = find<QTableView>(QStringLiteral("ListView2"));
    QVERIFY(list);
    QCOMPARE(list->model(), page(EngineId::Azure)->rows());
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(list->showGrid());
}

// Each action named in the table must exist with exactly that caption, ampersand mnemonics
// included.
void MainWindowTest::menusCarryTheirCaptionsAndStates() {
    struct Item {
        const char *name;
        const char *caption;
    };
    const Item items[] = {
        {"New1", "New"},
        {"Load1", "Load..."},
        {"Save1", "Save..."},
        {"Exit1", "Exit"},
        {"Chr13Chr101", "Chr(13) + Chr(10)"},
        {"Chr10Only1", "Chr(10) Only"},
        {"Chr13Only1", "Chr(13) Only"},
        {"PreserveEmptyLines1", "Preserve Empty Lines"},
        {"Settings1", "Settings"},
        {"Translate1", "Translate"},
        {"Help2", "Online Help"},
        {"UpdateNotifications1", "Update Notifications"},
        {"SendFeedback1", "Send &Feedback..."},
        {"About1", "&About..."},
    };
    for (const Item &item : items) {
        QAction *a = action(QString::fromLatin1(item.name));
        QVERIFY2(a, item.name);
        QCOMPARE(a->text(), QString::fromLatin1(item.caption));
    }
    // The menu bar's top-level titles, compared in order.
    QStringList menuTitles;
    for (QAction *a : m_window->menuBar()->actions())
        menuTitles << a->text();
    QCOMPARE(menuTitles, (QStringList{QStringLiteral("&File"), QStringLiteral("&Options"),
                                      QStringLiteral("&Translation"), QStringLiteral("&Help")}));

    // Defaults: CR LF line endings checked, empty lines not kept, update notifications checked but
    // disabled, and F1 for online help.
    QVERIFY(action(QStringLiteral("Chr13Chr101"))->isChecked());
    QVERIFY(!action(QStringLiteral("Chr10Only1"))->isChecked());
    QVERIFY(!action(QStringLiteral("PreserveEmptyLines1"))->isChecked());
    QAction *updates = action(QStringLiteral("UpdateNotifications1"));
    QVERIFY(updates->isChecked());
    QVERIFY(!updates->isEnabled());
    QCOMPARE(action(QStringLiteral("Help2"))->shortcut(), QKeySequence(Qt::Key_F1));

    auto *lineEndings = find<QMenu>(QStringLiteral("LineEndings1"));
    QVERIFY(lineEndings);
    QCOMPARE(lineEndings->title(), QStringLiteral("Line Endings"));

    // The radio items exclude each other.
    action(QStringLiteral("Chr10Only1"))->trigger();
    QVERIFY(action(QStringLiteral("Chr10Only1"))->isChecked());
    QVERIFY(!action(QStringLiteral("Chr13Chr101"))->isChecked());
    // The window reports the chosen line ending itself, not only the checked item.
    QCOMPARE(m_window->lineEnding(), App::LineEnding::Lf);

    // Separators where the menus have them.
    auto separatorsIn = [](QMenu *menu) {
        QStringList shape;
        for (QAction *a : menu->actions())
            shape << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return shape;
    };
    QCOMPARE(separatorsIn(find<QMenu>(QStringLiteral("Help1"))),
             (QStringList{QStringLiteral("Help2"), QStringLiteral("-"),
                          QStringLiteral("UpdateNotifications1"), QStringLiteral("-"),
                          QStringLiteral("SendFeedback1"), QStringLiteral("About1")}));
    QCOMPARE(separatorsIn(m_window->resultListMenu()),
             (QStringList{QStringLiteral("ranslate1"), QStringLiteral("Swap1"), QStringLiteral("-"),
                          QStringLiteral("Edit3"), QStringLiteral("-"), QStringLiteral("Copy1"),
                          QStringLiteral("CopyLeftSide1"), QStringLiteral("CopyRightSide1"),
                          QStringLiteral("CopyAll1"), QStringLiteral("-"),
                          QStringLiteral("Delete1"), QStringLiteral("DeleteAll1"),
                          QStringLiteral("-"), QStringLiteral("SelectAll1")}));
}

// Checks each toolbar button's caption, hint, visibility, style and icon; shown buttons must be 80
// wide and stand left to right in the table's order.
void MainWindowTest::toolbarButtonsHaveCaptionsAndHints() {
    struct Button {
        const char *name;
        const char *caption;
        const char *hint;
        bool shown;
    };
    const Button buttons[] = {
        // The hint names the key that does the same.
        {"Button3", "Load...", "Load from file (Ctrl+O)", true},
        {"Button6", "Save...", "Save to file (Ctrl+S)", true},
        {"Button7", "Settings", "Settings", true},
        {"ButtonEdit", "Edit", "Edit", true},
        {"Button8", "Translate", "Translate (F5)", true},
        {"Button10", "STOP", "Stop (Esc)", false},
    };
    // Starting at -1 lets the first shown button stand at x 0.
    int lastX = -1;
    for (const Button &b : buttons) {
        auto *button = find<QToolButton>(QString::fromLatin1(b.name));
        QVERIFY2(button, b.name);
        QCOMPARE(button->text(), QString::fromLatin1(b.caption));
        QCOMPARE(button->toolTip(), QString::fromLatin1(b.hint));
        // STOP is the only hidden one while no run is going.
        QCOMPARE(button->isVisible(), b.shown);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QVERIFY2(!button->icon().isNull(), b.name);
        if (b.shown) {
            QCOMPARE(button->width(), 80);
            QVERIFY2(button->x() > lastX, b.name);
            lastX = button->x();
        }
    }
}

// The IBM page sits at index 2 with its tab hidden; it must keep that index and still show when
// made active.
void MainWindowTest::ibmPageKeepsItsIndexWithItsTabHidden() {
    auto *tabs = m_window->engineTabs();
    const QStringList pages{QStringLiteral("TabSheet7"), QStringLiteral("TabSheet3"),
                            QStringLiteral("TabSheet2"), QStringLiteral("TabSheet5")};
    const QStringList captions{QStringLiteral("Argos Translate (Offline)"),
                               QStringLiteral("Microsoft Azure API"),
                               QStringLiteral("IBM Cloud API"), QStringLiteral("OpenAI API")};
    // Only the first four indexes are checked, and of those only the third has a hidden tab.
    for (int i = 0; i < pages.size(); ++i) {
        QCOMPARE(tabs->widget(i)->objectName(), pages.at(i));
        QCOMPARE(tabs->tabText(i), captions.at(i));
        QCOMPARE(tabs->isTabVisible(i), i != 2);
    }
    QCOMPARE(tabs->indexOf(page(EngineId::Ibm)), 2);

    m_window->setActiveWorkspace(EngineId::Ibm);
    // Activating the hidden page makes it current by index even though its tab cannot be clicked.
    QCOMPARE(m_window->activePageIndex(), 2);
    QCOMPARE(m_window->activeWorkspace()->textPane()->objectName(), QStringLiteral("Memo1"));
    QVERIFY(m_window->activeWorkspace()->isVisible());
}

// The Settings action and toolbar button stay in step whichever is used, and each turns every
// page's settings panel on or off together.
void MainWindowTest::settingsTogglesEveryPanel() {
    QAction *settings = action(QStringLiteral("Settings1"));
    auto *button = find<QToolButton>(QStringLiteral("Button7"));
    // isVisibleTo counts a panel as shown if it would be visible once its page is, so pages behind
    // other tabs count too.
    auto panelsShown = [this] {
        int shown = 0;
        for (WorkspacePage *p : m_window->workspaces())
            shown += p->settingsPanel()->isVisibleTo(p) ? 1 : 0;
        return shown;
    };

    settings->trigger();
    QVERIFY(settings->isChecked());
    QVERIFY(button->isChecked());
    QCOMPARE(panelsShown(), int(m_window->workspaces().size()));
    settings->trigger();
    QVERIFY(!settings->isChecked());
    QCOMPARE(panelsShown(), 0);

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(settings->isChecked());
    QCOMPARE(panelsShown(), int(m_window->workspaces().size()));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!settings->isChecked());
    QVERIFY(!button->isChecked());
    QCOMPARE(panelsShown(), 0);
}

// New empties every page's text and rows, but each page keeps the view it had.
void MainWindowTest::newEmptiesEveryWorkspace() {
    // Azure and Argos get rows first so the emptying can be seen; Azure is also put in result view
    // to check that New leaves views alone.
    page(EngineId::Azure)->rebuildRowsFromPane(false);
    page(EngineId::Azure)->showResultView();
    page(EngineId::Argos)->rebuildRowsFromPane(false);
    action(QStringLiteral("New1"))->trigger();
    for (WorkspacePage *p : m_window->workspaces()) {
        QVERIFY(p->textPane()->toPlainText().isEmpty());
        QCOMPARE(p->rows()->rowCount(), 0);
    }
    // Views stay as they were.
    QVERIFY(page(EngineId::Azure)->isResultView());
    QVERIFY(!page(EngineId::Argos)->isResultView());
}

// One click on Edit switches every page's view: text pages rebuild rows from their pane and go to
// the result view, result pages go back to text view and keep their rows.
void MainWindowTest::editSwitchesEveryWorkspace() {
    WorkspacePage *azure = page(EngineId::Azure);
    WorkspacePage *ibm = page(EngineId::Ibm);
    // "a\n\n  \nb\n" holds an empty line, a line of two spaces and a trailing newline; without
    // Preserve Empty Lines only "a" and "b" become rows.
    azure->textPane()->setPlainText(QStringLiteral("a\n\n  \nb\n"));
    // IBM is put in result view with one row, so the same click sends it the other way.
    ibm->showResultView();
    ibm->rows()->setRows({{QStringLiteral("kept"), QStringLiteral("row")}});

    QTest::mouseClick(find<QToolButton>(QStringLiteral("ButtonEdit")), Qt::LeftButton);
    // Text view -> result view with rows rebuilt (blank lines dropped) and fresh captions.
    QVERIFY(azure->isResultView());
    QCOMPARE(azure->rows()->rowCount(), 2);
    QCOMPARE(azure->rows()->source(1), QStringLiteral("b"));
    QCOMPARE(azure->rows()->columnCaption(0), QStringLiteral("English [en]"));
    QCOMPARE(azure->rows()->columnCaption(1), QStringLiteral("Japanese [ja]"));
    QVERIFY(page(EngineId::Argos)->isResultView());
    // Argos is rebuilt from its three sample lines.
    QCOMPARE(page(EngineId::Argos)->rows()->rowCount(), 3);
    // Result view -> text view, the pane untouched and the rows kept.
    QVERIFY(!ibm->isResultView());
    QCOMPARE(ibm->rows()->rowCount(), 1);
    QCOMPARE(ibm->textPane()->toPlainText(),
             QStringLiteral("Hello.\nGood morning!\nWhat is your name?"));

    // With "Preserve Empty Lines" the blank lines become rows.
    action(QStringLiteral("PreserveEmptyLines1"))->trigger();
    // The first click sends Azure back to text view and the second rebuilds it: "a", "", "  " and
    // "b" make 4 rows, and the trailing newline adds none.
    QTest::mouseClick(find<QToolButton>(QStringLiteral("ButtonEdit")), Qt::LeftButton);
    QTest::mouseClick(find<QToolButton>(QStringLiteral("ButtonEdit")), Qt::LeftButton);
    QCOMPARE(azure->rows()->rowCount(), 4);
    QCOMPARE(azure->rows()->source(2), QStringLiteral("  "));
}

// Argos goes to result view on the first click; the second, made while running, requests one stop
// and still switches it back to text view.
void MainWindowTest::editStopsARunningBatchFirst() {
    int stops = 0;
    connect(m_window.get(), &MainWindow::stopRequested, this, [&stops] { ++stops; });
    QTest::mouseClick(find<QToolButton>(QStringLiteral("ButtonEdit")), Qt::LeftButton);
    // No run is going, so the first click requests no stop.
    QCOMPARE(stops, 0);
    m_window->setRunning(true);
    QTest::mouseClick(find<QToolButton>(QStringLiteral("ButtonEdit")), Qt::LeftButton);
    QCOMPARE(stops, 1);
    QVERIFY(!page(EngineId::Argos)->isResultView());
}

// While running, the Translate button and menu item give way to Stop, but translating the selected
// rows stays available; ending the run puts everything back.
void MainWindowTest::runningStateSwapsTranslateAndStop() {
    auto *translate = find<QToolButton>(QStringLiteral("Button8"));
    auto *stop = find<QToolButton>(QStringLiteral("Button10"));
    QAction *menuItem = action(QStringLiteral("Translate1"));

    m_window->setRunning(true);
    QVERIFY(!translate->isVisible());
    QVERIFY(stop->isVisible());
    QVERIFY(!menuItem->isEnabled());
    QVERIFY(m_window->translateSelectedAction()->isEnabled());

    int stops = 0;
    connect(m_window.get(), &MainWindow::stopRequested, this, [&stops] { ++stops; });
    // Clicking Stop emits stopRequested once.
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(stops, 1);

    m_window->setRunning(false);
    QVERIFY(translate->isVisible());
    QVERIFY(!stop->isVisible());
    QVERIFY(menuItem->isEnabled());
}

// The Translate button runs the Translate action and follows its enabled state: once the action is
// disabled, clicking the button triggers nothing.
void MainWindowTest::translateButtonFollowsTheMenuItem() {
    int runs = 0;
    connect(m_window->translateAction(), &QAction::triggered, this, [&runs] { ++runs; });
    auto *translate = find<QToolButton>(QStringLiteral("Button8"));
    QTest::mouseClick(translate, Qt::LeftButton);
    QCOMPARE(runs, 1);
    m_window->translateAction()->setEnabled(false);
    // click() does nothing on a disabled button, so the count stays at 1.
    translate->click();
    QCOMPARE(runs, 1);
}

// One row per engine: the key field that should have focus when the prompt shows, and the box
// title; Argos asks under "Python", the others under "CREDENTIALS".
void MainWindowTest::credentialsPromptShowsPanelsAndFocusesKeyField_data() {
    QTest::addColumn<EngineId>("engine");
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<QString>("title");
    QTest::newRow("argos") << EngineId::Argos << QStringLiteral("Edit9")
                           << QStringLiteral("Python");
    QTest::newRow("azure") << EngineId::Azure << QStringLiteral("Edit5")
                           << QStringLiteral("CREDENTIALS");
    QTest::newRow("ibm") << EngineId::Ibm << QStringLiteral("Edit2")
                         << QStringLiteral("CREDENTIALS");
    QTest::newRow("openai") << EngineId::OpenAI << QStringLiteral("Edit7")
                            << QStringLiteral("CREDENTIALS");
}

// The prompt must open every settings panel and focus the engine's key field before the message
// shows, and leave no run going.
void MainWindowTest::credentialsPromptShowsPanelsAndFocusesKeyField() {
    QFETCH(EngineId, engine);
    QFETCH(QString, keyField);
    QFETCH(QString, title);

    // The window is activated so keyboard focus can land inside it.
    m_window->activateWindow();
    m_window->setActiveWorkspace(engine);
    QWidget *focusWhenAsked = nullptr;
    // Replaces init's hook for this test and records the focused widget at the moment the box is
    // asked for.
    Gui::setMessageHook([&](QWidget *, const Gui::MessageRequest &request) {
        m_messages.append(request);
        focusWhenAsked = m_window->focusWidget();
        return QMessageBox::Ok;
    });
    const QString prompt = QStringLiteral("Please enter your credentials.");
    m_window->promptForCredentials(engine, prompt);

    QVERIFY(action(QStringLiteral("Settings1"))->isChecked());
    for (WorkspacePage *p : m_window->workspaces())
        QVERIFY(p->settingsPanel()->isVisibleTo(p));
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().icon, QMessageBox::Information);
    QCOMPARE(m_messages.first().text, prompt);
    QCOMPARE(m_messages.first().title, title);
    QVERIFY(focusWhenAsked);
    QCOMPARE(focusWhenAsked->objectName(), keyField);
    QVERIFY(!m_window->isRunning());
}

void MainWindowTest::copyCommandsPutExactText_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("expected");

    // Rows: ("a","A"), ("b",""), ("c\tx","C"), ("d","D\nE"), ("e","E").
    const QList<int> someRows{3, 0, 1};
    QTest::newRow("selected, row order")
        << QStringLiteral("Copy1") << someRows << QStringLiteral("a\tA\r\nb\t\r\nd\tD\nE\r\n");
    QTest::newRow("left side") << QStringLiteral("CopyLeftSide1") << someRows
                               << QStringLiteral("a\r\nb\r\nd\r\n");
    QTest::newRow("right side, empty translation is an empty line")
        << QStringLiteral("CopyRightSide1") << someRows << QStringLiteral("A\r\n\r\nD\nE\r\n");
    // Copy All ignores the selection: only row 1 is selected, yet all five rows come out, with the
    // tab inside "c\tx" and the newline inside "D\nE" unchanged.
    QTest::newRow("all, tabs pass unchanged")
        << QStringLiteral("CopyAll1") << QList<int>{1}
        << QStringLiteral("a\tA\r\nb\t\r\nc\tx\tC\r\nd\tD\nE\r\ne\tE\r\n");
    // With nothing selected the clipboard ends empty, replacing the "previous" marker.
    QTest::newRow("selected, none selected")
        << QStringLiteral("Copy1") << QList<int>{} << QString();
    QTest::newRow("right side, none selected")
        << QStringLiteral("CopyRightSide1") << QList<int>{} << QString();
}

// Each case fills the Azure page, sets the selection, puts a marker on the clipboard and runs one
// list command.
void MainWindowTest::copyCommandsPutExactText() {
    QFETCH(QString, command);
    QFETCH(QList<int>, selected);
    QFETCH(QString, expected);

    m_window->setActiveWorkspace(EngineId::Azure);
    WorkspacePage *azure = page(EngineId::Azure);
    fillRows(azure, {{QStringLiteral("a"), QStringLiteral("A")},
                     {QStringLiteral("b"), QString()},
                     {QStringLiteral("c\tx"), QStringLiteral("C")},
                     {QStringLiteral("d"), QStringLiteral("D\nE")},
                     {QStringLiteral("e"), QStringLiteral("E")}});
    selectRows(azure, selected);
    // The marker shows whether the command wrote the clipboard at all: an empty result means it
    // was overwritten.
    QGuiApplication::clipboard()->setText(QStringLiteral("previous"));
    triggerListCommand(command);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
}

// Swap exchanges source and translation on selected rows only, leaving captions and pane alone; a
// second swap undoes the first.
void MainWindowTest::swapExchangesSelectedRowsOnly() {
    m_window->setActiveWorkspace(EngineId::OpenAI);
    WorkspacePage *openAI = page(EngineId::OpenAI);
    openAI->textPane()->setPlainText(QStringLiteral("pane"));
    openAI->rows()->setColumnCaptions(QStringLiteral("English [en]"),
                                      QStringLiteral("Japanese [ja]"), QStringLiteral("en"),
                                      QStringLiteral("ja"));
    fillRows(openAI, {{QStringLiteral("one"), QStringLiteral("uno")},
                      {QStringLiteral("two"), QStringLiteral("dos")},
                      {QStringLiteral("three"), QString()}});
    // Row 2 has an empty translation, so after the swap its source is empty and its translation is
    // "three"; row 1 is not selected and stays as it was.
    selectRows(openAI, {0, 2});
    triggerListCommand(QStringLiteral("Swap1"));
    QCOMPARE(openAI->rows()->source(0), QStringLiteral("uno"));
    QCOMPARE(openAI->rows()->translation(0), QStringLiteral("one"));
    QCOMPARE(openAI->rows()->source(1), QStringLiteral("two"));
    QCOMPARE(openAI->rows()->source(2), QString());
    QCOMPARE(openAI->rows()->translation(2), QStringLiteral("three"));
    QCOMPARE(openAI->rows()->columnCaption(0), QStringLiteral("English [en]"));
    QCOMPARE(openAI->textPane()->toPlainText(), QStringLiteral("pane"));

    triggerListCommand(QStringLiteral("Swap1"));
    QCOMPARE(openAI->rows()->source(0), QStringLiteral("one"));
    QCOMPARE(openAI->rows()->translation(2), QString());
}

// Delete removes the selected rows; Select All then selects every remaining row and makes row 0
// current; Delete All empties the list.
void MainWindowTest::deleteAndSelectAll() {
    WorkspacePage *argos = page(EngineId::Argos);
    QList<Batch::Row> rows;
    for (int i = 0; i < 8; ++i)
        rows.append({QString::number(i), QString()});
    fillRows(argos, rows);

    selectRows(argos, {1, 2, 5, 7});
    // From rows 0 to 7, deleting 1, 2, 5 and 7 leaves 0, 3, 4 and 6.
    triggerListCommand(QStringLiteral("Delete1"));
    QStringList left;
    for (int i = 0; i < argos->rows()->rowCount(); ++i)
        left << argos->rows()->source(i);
    QCOMPARE(left, (QStringList{QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("4"),
                                QStringLiteral("6")}));

    triggerListCommand(QStringLiteral("SelectAll1"));
    QCOMPARE(argos->selectedRows(), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(argos->currentRow(), 0);

    triggerListCommand(QStringLiteral("DeleteAll1"));
    QCOMPARE(argos->rows()->rowCount(), 0);
    // The pane is not touched: the next rebuild brings the lines back.
    QCOMPARE(argos->textPane()->toPlainText(),
             QStringLiteral("Hello.\nGood morning!\nWhat is your name?"));
}

void MainWindowTest::deleteSelectedKeepsTheRestInOrder_data() {
    QTest::addColumn<int>("rowCount");
    // Rows 0, step, 2*step and so on are selected; 400 rows with step 2 delete 200 scattered rows
    // in one command.
    QTest::addColumn<int>("step"); // every step-th row is selected
    QTest::newRow("a few scattered rows") << 20 << 3;
    QTest::newRow("many scattered rows") << 400 << 2;
}

// After deleting, the rest must keep their order, their own translation and any row error.
void MainWindowTest::deleteSelectedKeepsTheRestInOrder() {
    QFETCH(int, rowCount);
    QFETCH(int, step);
    WorkspacePage *argos = page(EngineId::Argos);
    QList<Batch::Row> rows;
    for (int i = 0; i < rowCount; ++i)
        rows.append({QString::number(i), QStringLiteral("t") + QString::number(i)});
    fillRows(argos, rows);
    // Row 1 carries an error; row 0 is among the deleted since 0 % step is 0, so row 1 moves to
    // index 0.
    argos->rows()->setRowError(1, QStringLiteral("failed line"));
    QList<int> selected;
    for (int i = 0; i < rowCount; i += step)
        selected.append(i);
    selectRows(argos, selected);

    triggerListCommand(QStringLiteral("Delete1"));
    QStringList expected;
    for (int i = 0; i < rowCount; ++i)
        if (i % step != 0)
            expected << QString::number(i);
    QStringList left;
    for (int i = 0; i < argos->rows()->rowCount(); ++i) {
        left << argos->rows()->source(i);
        // A translation of "t" plus the source shows no row took another row's translation.
        QCOMPARE(argos->rows()->translation(i), QStringLiteral("t") + argos->rows()->source(i));
    }
    QCOMPARE(left, expected);
    // The failed line keeps its error where it now stands.
    QCOMPARE(argos->rows()->source(0), QStringLiteral("1"));
    QCOMPARE(argos->rows()->rowError(0), QStringLiteral("failed line"));
    // The row now at index 1 never had an error set.
    QVERIFY(argos->rows()->rowError(1).isEmpty());
}

// Both pages have a selected row, but Delete acts only on the active Azure page.
void MainWindowTest::commandsActOnTheActivePageOnly() {
    fillRows(page(EngineId::Argos), {{QStringLiteral("argos"), QStringLiteral("A")}});
    fillRows(page(EngineId::Azure), {{QStringLiteral("azure"), QStringLiteral("Z")}});
    selectRows(page(EngineId::Argos), {0});
    selectRows(page(EngineId::Azure), {0});
    m_window->setActiveWorkspace(EngineId::Azure);
    triggerListCommand(QStringLiteral("Delete1"));
    QCOMPARE(page(EngineId::Azure)->rows()->rowCount(), 0);
    QCOMPARE(page(EngineId::Argos)->rows()->rowCount(), 1);
}

// Each page's pane has its own context menu acting on that pane only: Azure's pane holds a
// selection, yet Select All and Cut from the Argos menu cut only Argos's text.
void MainWindowTest::paneMenuActsOnItsOwnPane() {
    WorkspacePage *argos = page(EngineId::Argos);
    WorkspacePage *azure = page(EngineId::Azure);
    argos->textPane()->setPlainText(QStringLiteral("argos text"));
    azure->textPane()->setPlainText(QStringLiteral("azure text"));
    azure->textPane()->selectAll();

    auto *menu = argos->findChild<QMenu *>(QStringLiteral("PopupMenuMemo4"));
    QVERIFY(menu);
    QStringList names;
    for (QAction *a : menu->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(names,
             (QStringList{QStringLiteral("Undo"), QStringLiteral("-"), QStringLiteral("Cut"),
                          QStringLiteral("Copy"), QStringLiteral("Paste"), QStringLiteral("Delete"),
                          QStringLiteral("-"), QStringLiteral("Select All"), QStringLiteral("-"),
                          QStringLiteral("Right to left Reading order")}));

    menu->findChild<QAction *>(QStringLiteral("MenuItem24"))->trigger(); // Select All
    menu->findChild<QAction *>(QStringLiteral("MenuItem19"))->trigger(); // Cut
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("argos text"));
    QVERIFY(argos->textPane()->toPlainText().isEmpty());
    QCOMPARE(azure->textPane()->toPlainText(), QStringLiteral("azure text"));

    // Paste brings back the cut text, and Undo then takes the paste away again.
    menu->findChild<QAction *>(QStringLiteral("MenuItem21"))->trigger(); // Paste
    QCOMPARE(argos->textPane()->toPlainText(), QStringLiteral("argos text"));
    menu->findChild<QAction *>(QStringLiteral("MenuItem17"))->trigger(); // Undo
    QVERIFY(argos->textPane()->toPlainText().isEmpty());

    // Each pane has its own menu with its own names.
    const QStringList ibmNames{QStringLiteral("U1"),
                               QStringLiteral("C1"),
                               QStringLiteral("C2"),
                               QStringLiteral("P1"),
                               QStringLiteral("D1"),
                               QStringLiteral("S1"),
                               QStringLiteral("RighttoleftReadingorder1")};
    auto *ibmMenu = page(EngineId::Ibm)->findChild<QMenu *>(QStringLiteral("PopupMenuMemo1"));
    QVERIFY(ibmMenu);
    for (const QString &name : ibmNames)
        QVERIFY2(ibmMenu->findChild<QAction *>(name), qPrintable(name));
}

// The right-to-left item only right-aligns its own page's pane; the layout direction stays left to
// right and other pages' items stay unchecked.
void MainWindowTest::rightToLeftOnlyAligns() {
    WorkspacePage *azure = page(EngineId::Azure);
    QAction *rtl = azure->findChild<QAction *>(QStringLiteral("RighttoleftReadingorder2"));
    QVERIFY(rtl);
    QVERIFY(!rtl->isChecked());
    rtl->trigger();
    QVERIFY(rtl->isChecked());
    // Masking keeps only the horizontal bits, since the option's alignment may also carry vertical
    // flags.
    QCOMPARE(azure->textPane()->document()->defaultTextOption().alignment() &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignRight);
    QCOMPARE(azure->textPane()->layoutDirection(), Qt::LeftToRight);
    QVERIFY(!page(EngineId::Argos)
                 ->findChild<QAction *>(QStringLiteral("RighttoleftReadingorder4"))
                 ->isChecked());
    // Unchecking returns the pane to left alignment.
    rtl->trigger();
    QCOMPARE(azure->textPane()->document()->defaultTextOption().alignment() &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignLeft);
}

// The pair editor opens on a selected row and, on OK, writes back to that row even after the
// selection moves, then rebuilds the pane from the rows and closes.
void MainWindowTest::editorWritesBackToItsRow() {
    m_window->setActiveWorkspace(EngineId::Azure);
    WorkspacePage *azure = page(EngineId::Azure);
    azure->rows()->setColumnCaptions(QStringLiteral("German [de]"), QStringLiteral("French [fr]"),
                                     QStringLiteral("de"), QStringLiteral("fr"));
    fillRows(azure, {{QStringLiteral("eins"), QStringLiteral("un")},
                     {QStringLiteral("zwei"), QStringLiteral("deux")},
                     {QStringLiteral(" "), QString()},
                     {QStringLiteral("drei"), QStringLiteral("trois")}});
    // With rows 3 and 1 selected, the editor takes row 1, "zwei".
    selectRows(azure, {3, 1});

    triggerListCommand(QStringLiteral("Edit3"));
    auto *editor = m_window->findChild<Gui::PairEditor *>(QStringLiteral("FormEdit"));
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    // Not modal, so the list and its selection stay usable while the editor is open.
    QVERIFY(!editor->isModal());
    QCOMPARE(editor->windowTitle(), QStringLiteral("Edit"));
    QCOMPARE(editor->findChild<QLabel *>(QStringLiteral("Label1"))->text(),
             QStringLiteral("German [de]"));
    QCOMPARE(editor->findChild<QLabel *>(QStringLiteral("Label2"))->text(),
             QStringLiteral("French [fr]"));
    auto *source = editor->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    auto *translation = editor->findChild<QPlainTextEdit *>(QStringLiteral("Memo2"));
    QCOMPARE(source->toPlainText(), QStringLiteral("zwei"));
    QCOMPARE(translation->toPlainText(), QStringLiteral("deux"));

    // The user moves the selection meanwhile; the editor still writes its own row.
    selectRows(azure, {0});
    source->setPlainText(QStringLiteral("ZWEI"));
    translation->setPlainText(QStringLiteral("DEUX"));
    // QPointer turns null once the editor is deleted, which may happen later on the event loop;
    // QTRY_VERIFY keeps polling until it does.
    QPointer<Gui::PairEditor> alive(editor);
    QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("Button2")), Qt::LeftButton);
    QCOMPARE(azure->rows()->source(1), QStringLiteral("ZWEI"));
    QCOMPARE(azure->rows()->translation(1), QStringLiteral("DEUX"));
    QCOMPARE(azure->rows()->source(0), QStringLiteral("eins"));
    // The pane is rebuilt from the rows, blank captions left out.
    QCOMPARE(azure->textPane()->toPlainText(), QStringLiteral("eins\nZWEI\ndrei"));
    QTRY_VERIFY(alive.isNull());
    QVERIFY(m_messages.isEmpty());

    // Cancel and Esc write nothing.
    selectRows(azure, {0});
    auto *second = m_window->openPairEditor();
    QVERIFY(second);
    second->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("x"));
    QTest::keyClick(second->findChild<QPlainTextEdit *>(QStringLiteral("Memo1")), Qt::Key_Escape);
    QCOMPARE(azure->rows()->source(0), QStringLiteral("eins"));
}

// When the editor's row is deleted its target becomes -1; OK then warns, keeps the editor open
// with the user's text and changes no row.
void MainWindowTest::editorOnAGoneRowSaysSoAndStaysOpen() {
    WorkspacePage *argos = page(EngineId::Argos);
    fillRows(argos, {{QStringLiteral("a"), QStringLiteral("1")},
                     {QStringLiteral("b"), QStringLiteral("2")}});
    selectRows(argos, {1});
    Gui::PairEditor *editor = m_window->openPairEditor();
    QVERIFY(editor);
    editor->translationField()->setPlainText(QStringLiteral("typed by the user"));

    // Delete acts on the selection, so row 1 is selected before the command.
    selectRows(argos, {1});
    triggerListCommand(QStringLiteral("Delete1"));
    QCOMPARE(editor->targetRow(), -1);

    QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("Button2")), Qt::LeftButton);
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().icon, QMessageBox::Warning);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->translationField()->toPlainText(), QStringLiteral("typed by the user"));
    QCOMPARE(argos->rows()->rowCount(), 1);
    QCOMPARE(argos->rows()->translation(0), QStringLiteral("1"));

    // A rebuild of the rows from the pane also retires the editor's row.
    argos->rows()->setRows({{QStringLiteral("a"), QString()}});
    selectRows(argos, {0});
    Gui::PairEditor *other = m_window->openPairEditor();
    argos->rebuildRowsFromPane(false);
    QCOMPARE(other->targetRow(), -1);
    // Both are closed by hand, since neither closes itself in this test.
    editor->close();
    other->close();
}

// Each editor is tied to the page and row it opened on: the Argos editor writes Argos's row even
// after OpenAI becomes active, and each accept touches only its own page.
void MainWindowTest::editorDoesNotFollowOtherEditorsOrPages() {
    WorkspacePage *argos = page(EngineId::Argos);
    WorkspacePage *openAI = page(EngineId::OpenAI);
    fillRows(argos, {{QStringLiteral("argos row"), QString()}});
    fillRows(openAI, {{QStringLiteral("openai row"), QString()}});
    selectRows(argos, {0});
    selectRows(openAI, {0});

    Gui::PairEditor *argosEditor = m_window->openPairEditor();
    m_window->setActiveWorkspace(EngineId::OpenAI);
    Gui::PairEditor *openAIEditor = m_window->openPairEditor();
    QVERIFY(argosEditor && openAIEditor);

    argosEditor->translationField()->setPlainText(QStringLiteral("from the argos editor"));
    argosEditor->accept();
    QCOMPARE(argos->rows()->translation(0), QStringLiteral("from the argos editor"));
    QCOMPARE(openAI->rows()->translation(0), QString());

    openAIEditor->translationField()->setPlainText(QStringLiteral("from the openai editor"));
    openAIEditor->accept();
    QCOMPARE(openAI->rows()->translation(0), QStringLiteral("from the openai editor"));
    QCOMPARE(argos->rows()->translation(0), QStringLiteral("from the argos editor"));
}

// Edit with no selection opens nothing, but a double-click on a row opens the editor on that row.
void MainWindowTest::editorOpensNothingWithoutSelection() {
    WorkspacePage *argos = page(EngineId::Argos);
    fillRows(argos, {{QStringLiteral("a"), QString()}});
    argos->selectionModel()->clearSelection();
    triggerListCommand(QStringLiteral("Edit3"));
    QVERIFY(!m_window->findChild<Gui::PairEditor *>());

    // A double-click on a row opens the editor on it.
    QTableView *list = argos->resultView();
    const QRect cell = list->visualRect(argos->rows()->index(0, 1));
    // The single click first selects row 0, as a user's first click would.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    // findChild without a name finds the editor whatever its object name.
    auto *editor = m_window->findChild<Gui::PairEditor *>();
    QVERIFY(editor);
    QCOMPARE(editor->sourceField()->toPlainText(), QStringLiteral("a"));
    editor->close();
}

// askYesNo is true only for Yes: the hook answers Yes, No, then Cancel, and the box offers just
// the Yes and No captions.
void MainWindowTest::questionUsesLookedUpCaptions() {
    QList<QMessageBox::StandardButton> answers{QMessageBox::Yes, QMessageBox::No,
                                               QMessageBox::Cancel};
    Gui::setMessageHook([&](QWidget *, const Gui::MessageRequest &request) {
        m_messages.append(request);
        return answers.takeFirst();
    });
    QVERIFY(Gui::askYesNo(m_window.get(), QStringLiteral("Python"),
                          QStringLiteral("Install Argos Translate?")));
    QVERIFY(!Gui::askYesNo(m_window.get(), QStringLiteral("Python"), QStringLiteral("Again?")));
    // Esc or the close box: anything but Yes is a refusal.
    QVERIFY(!Gui::askYesNo(m_window.get(), QStringLiteral("Python"), QStringLiteral("Again?")));
    QCOMPARE(m_messages.first().icon, QMessageBox::Question);
    QCOMPARE(m_messages.first().title, QStringLiteral("Python"));
    QCOMPARE(m_messages.first().buttonCaptions,
             (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
}

// The status bar has two label panels, counts at a fixed 200 pixels and activity to its right;
// setStatusText and statusText address them by index 0 and 1.
void MainWindowTest::statusPanels() {
    auto *bar = find<QStatusBar>(QStringLiteral("StatusBar1"));
    QVERIFY(bar);
    auto *counts = bar->findChild<QLabel *>(QStringLiteral("StatusBar1Panel0"));
    auto *activity = bar->findChild<QLabel *>(QStringLiteral("StatusBar1Panel1"));
    QVERIFY(counts && activity);
    QCOMPARE(counts->width(), 200);
    QVERIFY(activity->x() > counts->x());
    m_window->setStatusText(0, QStringLiteral("Sent Characters: 6"));
    m_window->setStatusText(1, QStringLiteral("Translating \"Hello.\"..."));
    QCOMPARE(counts->text(), QStringLiteral("Sent Characters: 6"));
    QCOMPARE(m_window->statusText(1), QStringLiteral("Translating \"Hello.\"..."));
}

// The About box is modal and shows a name, a version and a non-empty icon; the main window carries
// an icon as well.
void MainWindowTest::aboutBoxShowsIconNameAndVersion() {
    Gui::AboutDialog about(m_window.get());
    QVERIFY(about.isModal());
    QCOMPARE(about.findChild<QLabel *>(QStringLiteral("AboutProduct"))->text(),
             QStringLiteral("Mirelund"));
    QCOMPARE(about.findChild<QLabel *>(QStringLiteral("AboutVersion"))->text(),
             QStringLiteral("Version 4.8"));
    QVERIFY(!about.findChild<QLabel *>(QStringLiteral("AboutIcon"))->pixmap().isNull());
    QVERIFY(!m_window->windowIcon().isNull());
}

// Saves pictures of the window for a person to look at; only when asked for.
void MainWindowTest::screenshots() {
    // Skipped unless the folder variable is set; the folder is created if needed.
    const QString folder = qEnvironmentVariable("MIRELUND_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set MIRELUND_SCREENSHOT_DIR to save screenshots");
    QDir().mkpath(folder);
    QVERIFY(m_window->grab().save(folder + QStringLiteral("/main-text-view.png")));

    action(QStringLiteral("Settings1"))->trigger();
    QVERIFY(m_window->grab().save(folder + QStringLiteral("/main-settings-argos.png")));
    // One picture per engine's settings panel while Settings is on; the Argos one was taken just
    // before on the first page.
    for (EngineId id : {EngineId::Azure, EngineId::Ibm, EngineId::OpenAI, EngineId::DeepL,
                        EngineId::LibreTranslate}) {
        m_window->setActiveWorkspace(id);
        QVERIFY(m_window->grab().save(folder + QStringLiteral("/main-settings-") +
                                      Engines::engineIdName(id) + QStringLiteral(".png")));
    }
    // Settings is turned off again for the remaining pictures.
    action(QStringLiteral("Settings1"))->trigger();

    m_window->setActiveWorkspace(EngineId::Azure);
    WorkspacePage *azure = page(EngineId::Azure);
    azure->textPane()->setPlainText(
        QStringLiteral("Hello.\nGood morning!\nWhat is your name?\nThe weather is fine today.\n"
                       "Where is the station?"));
    QTest::mouseClick(find<QToolButton>(QStringLiteral("ButtonEdit")), Qt::LeftButton);
    // Only three of the five rows get translations, so the picture shows a run part-way through,
    // with the running state and status texts set just for it.
    const QStringList translations{QStringLiteral("Hallo."), QStringLiteral("Guten Morgen!"),
                                   QStringLiteral("Wie hei\u00dft du?")};
    for (int i = 0; i < translations.size(); ++i)
        azure->rows()->setTranslation(i, translations.at(i));
    selectRows(azure, {1});
    m_window->setRunning(true);
    m_window->setStatusText(0, QStringLiteral("Sent Characters: 37"));
    m_window->setStatusText(1, QStringLiteral("Translating \"The weather is fine today.\"..."));
    QVERIFY(m_window->grab().save(folder + QStringLiteral("/main-result-view.png")));
    // The running state is cleared before the editor is opened for the last picture.
    m_window->setRunning(false);

    Gui::PairEditor *editor = m_window->openPairEditor();
    QVERIFY(editor);
    QVERIFY(editor->grab().save(folder + QStringLiteral("/pair-editor.png")));
    editor->close();
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
