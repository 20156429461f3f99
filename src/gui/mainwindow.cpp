/*
 * Builds the program's main window, a tab widget with one WorkspacePage per engine, and routes the
 * window's commands to the page in front. The constructor calls the build steps in a fixed order:
 * actions first, then the menus, toolbar and list menu that reuse them, then the pages, since each
 * new page copies the list menu's actions and reads the Settings check. Two status panels show the
 * texts each page keeps for itself, refreshed whenever the front tab changes. Runs are switched by
 * setRunning and setStopping, and STOP or quitting goes out as stopRequested. Dropped or
 * command-line files go out as filesDropped.
 */
#include "mainwindow.h"

#include "engines/languageboxes.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

#include "aboutdialog.h"
#include "apertiumworkspace.h"
#include "app/credentialstore.h"
#include "app/endpoints.h"
#include "app/productinfo.h"
#include "app/settingkeys.h"
#include "app/settingsstore.h"
#include "app/startupsettings.h"
#include "batch/rowmodel.h"
#include "engines/apertium/apertiuminstallation.h"
#include "engines/web/libretranslatelanguages.h"
#include "icons.h"
#include "jobs/batcharguments.h"
#include "libretranslatelanguageupdater.h"
#include "localisation/interfacetexts.h"
#include "messagebox.h"
#include "paireditor.h"
#include "screenfit.h"
#include "settingwriter.h"
#include "statuspanel.h"
#include "workspacepage.h"

namespace Gui {

namespace {

// The window's client area, without the menu bar; the constructor adds the menu bar's height
// before fitting the window to the screen.
constexpr int clientWidth = 679;
constexpr int clientHeight = 564;
// The toolbar's fixed height; each button is made 4 pixels shorter (86) so it fits inside the bar.
constexpr int toolBarHeight = 90;
constexpr int toolButtonWidth = 80;
// Panel 0 keeps this fixed width, and panel 1 takes whatever room is left in the status bar.
constexpr int countPanelWidth = 200;
// What styles keep beside the tab bar within the tab widget (frame, margins).
constexpr int tabBarMargin = 40;

// Every literal in this file goes through here, from a UTF-16 string literal.
QString text(const char16_t *s) {
    return QString::fromUtf16(s);
}

// The parent owns the action, and the object name is set on every action made here.
QAction *makeAction(QObject *parent, const QString &objectName, const QString &caption) {
    auto *action = new QAction(caption, parent);
    action->setObjectName(objectName);
    return action;
}

// A list command's key works where the list has the focus, and shows in the list's menu.
void setListShortcuts(QAction *action, const QList<QKeySequence> &keys) {
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent) {
    setObjectName(text(u"AppForm"));
    setWindowTitle(App::ProductInfo::applicationTitle());
    setWindowIcon(bundledIcon(text(u"mirelund")));
    setAcceptDrops(true);

    // Zero margins and spacing let the tabs and the log sit against the window's edges and against
    // each other.
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // LibreTranslateLanguageUpdater finds this widget by this object name to follow tab changes,
    // so renaming it silently cuts that link.
    m_tabs = new QTabWidget(central);
    m_tabs->setObjectName(text(u"PageControlMain"));
    m_tabs->setDocumentMode(false);
    m_tabs->setIconSize(QSize(20, 20));
    // The larger caption font is dropped again by fitTabCaptions when the tabs do not fit the
    // screen.
    QFont tabFont = m_tabs->tabBar()->font();
    tabFont.setPixelSize(14);
    m_tabs->tabBar()->setFont(tabFont);
    layout->addWidget(m_tabs, 1);

    // Added with stretch 0 under the tabs (stretch 1), so the tabs take all height the log's at
    // most 120 pixels leave.
    m_consolePane = new QPlainTextEdit(central);
    m_consolePane->setObjectName(text(u"MemoCMD"));
    m_consolePane->setReadOnly(true);
    m_consolePane->setMaximumHeight(120);
    m_consolePane->hide();
    // The log opens by itself when there is something to read there; its menu closes it.
    m_consolePane->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_consolePane, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The standard context menu belongs to the caller, so the unique_ptr deletes it once exec
        // returns.
        std::unique_ptr<QMenu> menu(m_consolePane->createStandardContextMenu());
        menu->addSeparator();
        menu->addAction(text(u"Hide Log"), m_consolePane, &QWidget::hide);
        menu->exec(m_consolePane->viewport()->mapToGlobal(at));
    });
    layout->addWidget(m_consolePane);
    // A visible way to close the log, in its top right corner, clear of the scroll bar.
    auto *closeLog = new QToolButton(m_consolePane);
    closeLog->setObjectName(text(u"ButtonCloseLog"));
    closeLog->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    closeLog->setToolTip(text(u"Hide Log"));
    closeLog->setAutoRaise(true);
    // Without this the button would show the text area's I-beam cursor.
    closeLog->setCursor(Qt::ArrowCursor);
    connect(closeLog, &QToolButton::clicked, m_consolePane, &QWidget::hide);
    // The text area shrinks when a scroll bar appears: the button follows it.
    m_consolePane->viewport()->installEventFilter(this);
    m_closeLogButton = closeLog;
    setCentralWidget(central);

    // The order matters: menus, toolbar and list menu take the actions made first, and
    // addWorkspace below copies the list menu's actions and reads the Settings check.
    buildActions();
    buildMenus();
    buildToolBar();
    buildStatusBar();
    buildResultListMenu();

    // Pages are added in a fixed order, and code below uses int(EngineId) as a tab index (the IBM
    // tab, the Argos start tab), so that order has to match the EngineId values.
    for (const WorkspaceDescription &description : standardWorkspaces())
        addWorkspace(description);
    // Apertium's boxes list the pairs installed on this machine, To only those of the From.
    const Engines::ApertiumInstallation apertium = Engines::ApertiumInstallation::discover();
    // The installation is captured by value, so the filter still works after this local goes out
    // of scope.
    addWorkspace(apertiumWorkspace(apertium));
    if (WorkspacePage *page = workspace(Engines::EngineId::Apertium))
        page->setTargetFilter(
            [apertium](const QString &fromEntry) { return apertium.toEntriesFor(fromEntry); });
    addWorkspace(describeWorkspace(Engines::EngineId::DeepL,
                                   Engines::LanguageBoxes::defaults(Engines::EngineId::DeepL)));
    // LibreTranslate's boxes list what its server gave last time until it answers again.
    const Engines::LanguageBoxes libreTranslate =
        Engines::LanguageBoxes::defaults(Engines::EngineId::LibreTranslate);
    addWorkspace(describeWorkspace(Engines::EngineId::LibreTranslate, libreTranslate));
    if (WorkspacePage *page = workspace(Engines::EngineId::LibreTranslate)) {
        // The updater's QObject parent is this window, which deletes it with itself.
        m_libreTranslateUpdater = new LibreTranslateLanguageUpdater(*this, page);
        // A list kept from an earlier answer of the same endpoint filters the To box at once;
        // without one there is no filter until the updater applies a fresh list.
        if (const auto kept =
                Engines::LibreTranslateLanguages::cached(App::Endpoints::libreTranslate()))
            page->setTargetFilter(
                [languages = *kept](const QString &from) { return languages.toEntriesFor(from); });
    }
    // The IBM page keeps its index (the command line can still choose it); only its tab hides.
    m_tabs->setTabVisible(int(Engines::EngineId::Ibm), false);
    m_tabs->setCurrentIndex(int(Engines::EngineId::Argos));
    // Typing goes to the active workspace's text or list, at start and after a tab change;
    // the status bar and the title bar follow the workspace in front.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        if (WorkspacePage *page = activeWorkspace())
            page->focusView();
        showActiveWorkspace();
        emit activeWorkspaceChanged(activeWorkspace());
    });
    if (WorkspacePage *page = activeWorkspace())
        page->focusView();
    // Both filters feed updateTabOverflow from eventFilter.
    m_tabs->installEventFilter(this);
    m_tabs->tabBar()->installEventFilter(this);

    // The client area excludes the menu bar, as on the desktop this window was laid out for.
    // Every tab caption stays whole: the window is widened where the tabs need more room
    // (longer captions, larger fonts), and the whole window stays on a small screen, status
    // bar included.
    const int wantedWidth =
        std::max(clientWidth, m_tabs->tabBar()->sizeHint().width() + tabBarMargin);
    fitTabCaptions(std::min(wantedWidth, clientRoom(screenFor(this)).width()));
    // The hint is read again here because fitTabCaptions may just have shrunk the captions, so the
    // window can end up narrower than wantedWidth.
    fitToScreen(this,
                QSize(std::max(clientWidth, m_tabs->tabBar()->sizeHint().width() + tabBarMargin),
                      clientHeight + menuBar()->sizeHint().height()));
}

MainWindow::~MainWindow() = default;

// --- building ---------------------------------------------------------------------------------

void MainWindow::buildActions() {
    // New empties every page and its file list through clearWorkspaces.
    m_newAction = makeAction(this, text(u"New1"), text(u"New"));
    m_newAction->setIcon(themedIcon(text(u"document-new"), text(u"new")));
    m_newAction->setShortcut(QKeySequence::New);
    connect(m_newAction, &QAction::triggered, this, &MainWindow::clearWorkspaces);

    // The toolbar's Load and Save buttons trigger these same actions, so menu, key and button all
    // take one path.
    m_loadAction = makeAction(this, text(u"Load1"), text(u"Load..."));
    m_loadAction->setIcon(themedIcon(text(u"document-open"), text(u"load")));
    m_loadAction->setShortcut(QKeySequence::Open);
    m_saveAction = makeAction(this, text(u"Save1"), text(u"Save..."));
    m_saveAction->setIcon(themedIcon(text(u"document-save"), text(u"save")));
    m_saveAction->setShortcut(QKeySequence::Save);

    m_exitAction = makeAction(this, text(u"Exit1"), text(u"Exit"));
    m_exitAction->setIcon(themedIcon(text(u"application-exit"), text(u"exit")));
    // A fixed Ctrl+Q, the same on every platform.
    m_exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(m_exitAction, &QAction::triggered, this, [this] {
        if (!confirmQuit())
            return;
        // Queued, so the menu or shortcut handler finishes before the event loop stops;
        // confirmQuit has already emitted stopRequested if a run was going.
        QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
    });

    // Exclusive: checking one line ending unchecks the other two.
    m_lineEndingGroup = new QActionGroup(this);
    m_lineEndingGroup->setExclusive(true);
    auto lineEnding = [this](const QString &name, const QString &caption, const QString &value) {
        QAction *action = makeAction(this, name, caption);
        action->setCheckable(true);
        action->setData(value);
        m_lineEndingGroup->addAction(action);
        // Only triggered writes the setting, and restoreSettings' setChecked does not emit it, so
        // reading settings never stores them back.
        connect(action, &QAction::triggered, this, [this, value] { storeLineEndings(value); });
        return action;
    };
    // The stored values are "1310", "10" and "13"; lineEnding() reads the check marks, not this
    // data.
    m_crLfAction = lineEnding(text(u"Chr13Chr101"), text(u"Chr(13) + Chr(10)"), text(u"1310"));
    m_lfAction = lineEnding(text(u"Chr10Only1"), text(u"Chr(10) Only"), text(u"10"));
    m_crAction = lineEnding(text(u"Chr13Only1"), text(u"Chr(13) Only"), text(u"13"));
    // CrLf is the choice until restoreSettings says otherwise.
    m_crLfAction->setChecked(true);

    m_preserveEmptyLinesAction =
        makeAction(this, text(u"PreserveEmptyLines1"), text(u"Preserve Empty Lines"));
    m_preserveEmptyLinesAction->setCheckable(true);
    // Also triggered, not toggled, so restoring the check does not write the setting again.
    connect(m_preserveEmptyLinesAction, &QAction::triggered, this, [this](bool checked) {
        writeSetting(this, text(u"PreserveEmptyLines"), checked ? text(u"ON") : text(u"OFF"));
    });

    m_settingsAction = makeAction(this, text(u"Settings1"), text(u"Settings"));
    m_settingsAction->setCheckable(true);
    m_settingsAction->setIcon(themedIcon(text(u"preferences-system"), text(u"settings")));
    // Styles draw either the icon or the check mark of a menu item; the mark tells more here.
    m_settingsAction->setIconVisibleInMenu(false);
    // Toggled fires on setChecked too, so promptForCredentials and the toolbar button open the
    // panels through here as well.
    connect(m_settingsAction, &QAction::toggled, this, &MainWindow::setSettingsPanelsVisible);

    m_translateAction = makeAction(this, text(u"Translate1"), text(u"Translate"));
    m_translateAction->setIcon(bundledIcon(text(u"translate")));
    // shortcut() returns the first of these, so F5 is the key the menu and the toolbar tooltip
    // show.
    m_translateAction->setShortcuts({QKeySequence(Qt::Key_F5),
                                     QKeySequence(Qt::CTRL | Qt::Key_Return),
                                     QKeySequence(Qt::CTRL | Qt::Key_Enter)});

    // STOP has no menu item; Esc reaches it from anywhere in the window while a run goes.
    m_stopAction = makeAction(this, text(u"Stop1"), text(u"STOP"));
    m_stopAction->setShortcut(QKeySequence(Qt::Key_Escape));
    m_stopAction->setEnabled(false);
    // Added to the window because STOP sits in no menu: this is what makes Esc work. It stays
    // disabled until setRunning(true).
    addAction(m_stopAction);
    connect(m_stopAction, &QAction::triggered, this, &MainWindow::stopRequested);

    m_helpAction = makeAction(this, text(u"Help2"), text(u"Online Help"));
    m_helpAction->setShortcut(QKeySequence(Qt::Key_F1));
    // Application-wide, so F1 also works while another window of the program, such as the pair
    // editor, has the focus.
    m_helpAction->setShortcutContext(Qt::ApplicationShortcut);
    m_helpAction->setIcon(themedIcon(text(u"help-browser"), text(u"help")));
    connect(m_helpAction, &QAction::triggered, this, &MainWindow::openHelp);

    m_updateNotificationsAction =
        makeAction(this, text(u"UpdateNotifications1"), text(u"Update Notifications"));
    m_updateNotificationsAction->setCheckable(true);
    m_updateNotificationsAction->setChecked(true);
    m_updateNotificationsAction->setEnabled(false);

    m_sendFeedbackAction = makeAction(this, text(u"SendFeedback1"), text(u"Send &Feedback..."));
    m_aboutAction = makeAction(this, text(u"About1"), text(u"&About..."));
    m_aboutAction->setIcon(themedIcon(text(u"help-about"), text(u"mirelund")));
    connect(m_aboutAction, &QAction::triggered, this, [this] {
        // Modal and on the stack, so the dialog is destroyed as soon as it closes.
        AboutDialog about(this);
        about.exec();
    });
}

void MainWindow::buildMenus() {
    QMenuBar *bar = menuBar();
    bar->setObjectName(text(u"MainMenu1"));

    QMenu *file = bar->addMenu(text(u"&File"));
    file->setObjectName(text(u"File1"));
    file->addAction(m_newAction);
    file->addAction(m_loadAction);
    file->addAction(m_saveAction);
    file->addSeparator();
    file->addAction(m_exitAction);

    QMenu *options = bar->addMenu(text(u"&Options"));
    options->setObjectName(text(u"Options1"));
    // The submenu shows the exclusive group, with one check mark among the three.
    QMenu *lineEndings = options->addMenu(text(u"Line Endings"));
    lineEndings->setObjectName(text(u"LineEndings1"));
    lineEndings->addAction(m_crLfAction);
    lineEndings->addAction(m_lfAction);
    lineEndings->addAction(m_crAction);
    options->addAction(m_preserveEmptyLinesAction);

    QMenu *translation = bar->addMenu(text(u"&Translation"));
    translation->setObjectName(text(u"Translation1"));
    translation->addAction(m_settingsAction);
    translation->addSeparator();
    translation->addAction(m_translateAction);

    QMenu *help = bar->addMenu(text(u"&Help"));
    help->setObjectName(text(u"Help1"));
    help->addAction(m_helpAction);
    help->addSeparator();
    help->addAction(m_updateNotificationsAction);
    help->addSeparator();
    help->addAction(m_sendFeedbackAction);
    help->addAction(m_aboutAction);
}

void MainWindow::buildToolBar() {
    QToolBar *bar = addToolBar(text(u"Toolbar"));
    bar->setObjectName(text(u"ToolBar1"));
    bar->setMovable(false);
    bar->setFloatable(false);
    // Fixed height and no moving or floating keep the toolbar at the size the client area assumes.
    bar->setFixedHeight(toolBarHeight);
    bar->setIconSize(QSize(32, 32));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Right-clicking the bar offers no menu to hide it.
    bar->setContextMenuPolicy(Qt::PreventContextMenu);

    // Returns the button and the QAction that addWidget gives back; a widget in a toolbar is shown
    // or hidden through that action, which setRunning relies on.
    auto button = [this, bar](const QString &name, const QString &caption, const QString &hint,
                              const QIcon &icon) {
        auto *b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolTip(hint);
        b->setIcon(icon);
        b->setIconSize(QSize(32, 32));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setFixedSize(toolButtonWidth, toolBarHeight - 4);
        QAction *slot = bar->addWidget(b);
        Q_UNUSED(this);
        return std::make_pair(b, slot);
    };

    // A hint names the key that does the same, as desktop programs' tooltips do.
    auto hint = [](const QString &words, const QAction *action) {
        const QKeySequence key = action->shortcut();
        return key.isEmpty() ? words
                             : words + text(u" (") + key.toString(QKeySequence::NativeText) + u')';
    };
    auto [load, loadSlot] =
        button(text(u"Button3"), text(u"Load..."), hint(text(u"Load from file"), m_loadAction),
               m_loadAction->icon());
    connect(load, &QToolButton::clicked, m_loadAction, &QAction::trigger);
    auto [save, saveSlot] = button(text(u"Button6"), text(u"Save..."),
                                   hint(text(u"Save to file"), m_saveAction), m_saveAction->icon());
    connect(save, &QToolButton::clicked, m_saveAction, &QAction::trigger);
    auto [settings, settingsSlot] =
        button(text(u"Button7"), text(u"Settings"), text(u"Settings"), m_settingsAction->icon());
    // A click triggers the action, and the action's toggled sets the button's check, so button,
    // menu item and prompt stay in step.
    settings->setCheckable(true);
    connect(settings, &QToolButton::clicked, m_settingsAction, &QAction::trigger);
    connect(m_settingsAction, &QAction::toggled, settings, &QToolButton::setChecked);
    auto [edit, editSlot] = button(text(u"ButtonEdit"), text(u"Edit"), text(u"Edit"),
                                   themedIcon(text(u"document-edit"), text(u"edit")));
    // Edit has no action of its own: the button calls toggleViews directly.
    connect(edit, &QToolButton::clicked, this, &MainWindow::toggleViews);
    auto [translate, translateSlot] =
        button(text(u"Button8"), text(u"Translate"), hint(text(u"Translate"), m_translateAction),
               m_translateAction->icon());
    // Goes through the menu item, so a disabled "Translate" does nothing here either.
    connect(translate, &QToolButton::clicked, m_translateAction, &QAction::trigger);
    auto [stop, stopSlot] =
        button(text(u"Button10"), text(u"STOP"), hint(text(u"Stop"), m_stopAction),
               themedIcon(text(u"process-stop"), text(u"stop")));
    // Straight to the signal; setStopping disables the button itself when stopping cannot be cut
    // short.
    connect(stop, &QToolButton::clicked, this, &MainWindow::stopRequested);
    // Hidden until setRunning(true), both the toolbar slot and the button.
    stopSlot->setVisible(false);
    stop->setVisible(false);

    Q_UNUSED(loadSlot);
    Q_UNUSED(saveSlot);
    Q_UNUSED(settingsSlot);
    Q_UNUSED(editSlot);
    m_translateButton = translate;
    m_stopButton = stop;
    m_translateButtonSlot = translateSlot;
    m_stopButtonSlot = stopSlot;
}

// Two panels, indexed 0 and 1; every status method here ignores any other index.
void MainWindow::buildStatusBar() {
    QStatusBar *bar = statusBar();
    bar->setObjectName(text(u"StatusBar1"));
    bar->setSizeGripEnabled(true);
    // Panel 0 has a fixed width, and panel 1 stretches and can shrink to 50 pixels.
    for (int i = 0; i < 2; ++i) {
        auto *panel = new StatusPanel(bar);
        panel->setObjectName(text(u"StatusBar1Panel") + QString::number(i));
        if (i == 0) {
            panel->setFixedWidth(countPanelWidth);
            bar->addWidget(panel);
        } else {
            panel->setMinimumWidth(50);
            bar->addWidget(panel, 1);
        }
        m_statusPanels[i] = panel;
    }
}

void MainWindow::buildResultListMenu() {
    m_resultListMenu = new QMenu(this);
    m_resultListMenu->setObjectName(text(u"PopupMenuListView"));
    // The actions belong to the menu, and addWorkspace adds these same objects to every page's
    // list.
    auto add = [this](const QString &name, const QString &caption) {
        QAction *action = makeAction(m_resultListMenu, name, caption);
        m_resultListMenu->addAction(action);
        return action;
    };
    m_translateSelectedAction = add(text(u"ranslate1"), text(u"Translate"));
    QAction *swap = add(text(u"Swap1"), text(u"Swap"));
    m_resultListMenu->addSeparator();
    QAction *edit = add(text(u"Edit3"), text(u"Edit..."));
    m_resultListMenu->addSeparator();
    QAction *copySelected = add(text(u"Copy1"), text(u"Copy Selected"));
    QAction *copyLeft = add(text(u"CopyLeftSide1"), text(u"Copy (Left Side)"));
    QAction *copyRight = add(text(u"CopyRightSide1"), text(u"Copy (Right Side)"));
    QAction *copyAll = add(text(u"CopyAll1"), text(u"Copy All"));
    m_resultListMenu->addSeparator();
    QAction *deleteSelected = add(text(u"Delete1"), text(u"Delete Selected"));
    QAction *deleteAll = add(text(u"DeleteAll1"), text(u"Delete All"));
    m_resultListMenu->addSeparator();
    QAction *selectAll = add(text(u"SelectAll1"), text(u"Select All"));
    // With WidgetShortcut, a key fires only while the list that holds the action has the focus, so
    // Delete in a text field does not delete rows.
    setListShortcuts(edit, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    setListShortcuts(copySelected, {QKeySequence::Copy});
    setListShortcuts(deleteSelected, {QKeySequence::Delete});
    setListShortcuts(selectAll, {QKeySequence::SelectAll});

    // Every command acts on the list of the page that is active when it runs.
    connect(swap, &QAction::triggered, this, [this] { activeWorkspace()->swapSelectedRows(); });
    connect(edit, &QAction::triggered, this, [this] { openPairEditor(); });
    using Copy = WorkspacePage::CopyKind;
    connect(copySelected, &QAction::triggered, this, [this] { copyRows(int(Copy::Selected)); });
    connect(copyLeft, &QAction::triggered, this, [this] { copyRows(int(Copy::LeftSide)); });
    connect(copyRight, &QAction::triggered, this, [this] { copyRows(int(Copy::RightSide)); });
    connect(copyAll, &QAction::triggered, this, [this] { copyRows(int(Copy::All)); });
    connect(deleteSelected, &QAction::triggered, this,
            [this] { activeWorkspace()->deleteSelectedRows(); });
    connect(deleteAll, &QAction::triggered, this, [this] { activeWorkspace()->deleteAllRows(); });
    connect(selectAll, &QAction::triggered, this, [this] { activeWorkspace()->selectAllRows(); });
}

int MainWindow::addWorkspace(const WorkspaceDescription &description) {
    auto *page = new WorkspacePage(description, m_tabs);
    // A page made later follows the Settings check as it is now.
    page->setSettingsPanelVisible(m_settingsAction->isChecked());
    const int index =
        m_tabs->addTab(page, bundledIcon(description.iconName), description.tabCaption);
    m_tabs->setTabToolTip(index, description.tabCaption);
    m_workspaces.append(page);

    QTableView *list = page->resultView();
    // One set of action objects serves every list; each runs on the active page, whose list is the
    // one with the focus.
    list->addActions(m_resultListMenu->actions());
    connect(list, &QTableView::customContextMenuRequested, this, [this, list](const QPoint &pos) {
        m_resultListMenu->popup(list->viewport()->mapToGlobal(pos));
    });
    connect(page, &WorkspacePage::editRequested, this, [this] { openPairEditor(); });
    connect(page, &WorkspacePage::helpRequested, this, &MainWindow::openConfigurationGuide);
    // New rows (a rebuild, "New", "Delete All", a run's start): the last report is history.
    connect(page->rows(), &QAbstractItemModel::modelReset, this,
            [this, page] { clearReport(page); });
    // The index is the tab index, the same number as the page's place in m_workspaces.
    return index;
}

// --- workspaces -------------------------------------------------------------------------------

WorkspacePage *MainWindow::workspace(Engines::EngineId engine) const {
    // Linear search in page order; the first page of that engine wins, null if there is none.
    for (WorkspacePage *page : m_workspaces)
        if (page->engine() == engine)
            return page;
    return nullptr;
}

WorkspacePage *MainWindow::workspaceAt(int pageIndex) const {
    // Null for an index without a tab (-1 when there are none) or for a widget that is not a
    // WorkspacePage.
    return qobject_cast<WorkspacePage *>(m_tabs->widget(pageIndex));
}

WorkspacePage *MainWindow::activeWorkspace() const {
    return workspaceAt(m_tabs->currentIndex());
}

int MainWindow::activePageIndex() const {
    return m_tabs->currentIndex();
}

void MainWindow::setActiveWorkspace(Engines::EngineId engine) {
    if (WorkspacePage *page = workspace(engine))
        m_tabs->setCurrentWidget(page);
}

// Called once, by the constructor, with the width the window can have.
void MainWindow::fitTabCaptions(int width) {
    QTabBar *bar = m_tabs->tabBar();
    // Captions are never cut: where they do not fit, the tabs scroll, and the list beside them
    // names every engine.
    bar->setElideMode(Qt::ElideNone);
    bar->setUsesScrollButtons(true);
    // Example: a hint of 760 plus the 40-pixel margin is 800, more than 720 of room, so the
    // default font and 16-pixel icons are used.
    if (bar->sizeHint().width() + tabBarMargin > width) {
        // The larger caption font is a nicety a small screen cannot afford.
        bar->setFont(QFont());
        m_tabs->setIconSize(QSize(16, 16));
    }
    // The list button is made once, hidden, and shown later only by updateTabOverflow.
    if (!m_tabListButton) {
        m_tabListButton = new QToolButton(m_tabs);
        m_tabListButton->setObjectName(text(u"ButtonEngineList"));
        m_tabListButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarUnshadeButton));
        m_tabListButton->setToolTip(text(u"All Engines"));
        m_tabListButton->setAutoRaise(true);
        m_tabListButton->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(m_tabListButton);
        menu->setObjectName(text(u"PopupMenuEngines"));
        // Rebuilt each time it opens, so hidden tabs (IBM) stay out of the list and the check
        // follows the current tab.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            menu->clear();
            for (int i = 0; i < m_tabs->count(); ++i) {
                if (!m_tabs->isTabVisible(i))
                    continue;
                QAction *item = menu->addAction(m_tabs->tabIcon(i), m_tabs->tabText(i));
                item->setCheckable(true);
                item->setChecked(i == m_tabs->currentIndex());
                // Each item captures its own index i, so choosing it selects that tab even after
                // the menu is rebuilt.
                connect(item, &QAction::triggered, m_tabs,
                        [this, i] { m_tabs->setCurrentIndex(i); });
            }
        });
        m_tabListButton->setMenu(menu);
        m_tabs->setCornerWidget(m_tabListButton, Qt::TopRightCorner);
        m_tabListButton->hide();
    }
}

void MainWindow::updateTabOverflow() {
    // Nothing to show or hide before fitTabCaptions has made the button.
    if (!m_tabListButton)
        return;
    // The tab bar's size hint is every visible tab at its whole width. Its room is measured on
    // the tab widget, which the list does not change (the bar's own width would, back and
    // forth), less what styles keep beside the bar.
    const bool overflow = m_tabs->tabBar()->sizeHint().width() > m_tabs->width() - tabBarMargin;
    // Visibility is only set when it changes, since the deferred calls from eventFilter can come
    // several at a time.
    if (overflow != m_tabListButton->isVisible())
        m_tabListButton->setVisible(overflow);
}

// --- options ----------------------------------------------------------------------------------

bool MainWindow::preserveEmptyLines() const {
    return m_preserveEmptyLinesAction->isChecked();
}

// CrLf is also the answer when neither of the other two is checked.
App::LineEnding MainWindow::lineEnding() const {
    if (m_lfAction->isChecked())
        return App::LineEnding::Lf;
    if (m_crAction->isChecked())
        return App::LineEnding::Cr;
    return App::LineEnding::CrLf;
}

void MainWindow::restoreSettings(App::SettingsStore &store) {
    const App::StartupSettings settings = App::StartupSettings::read(store);

    m_preserveEmptyLinesAction->setChecked(settings.preserveEmptyLines);
    switch (settings.lineEnding) {
    case App::LineEnding::CrLf:
        m_crLfAction->setChecked(true);
        break;
    case App::LineEnding::Lf:
        m_lfAction->setChecked(true);
        break;
    case App::LineEnding::Cr:
        m_crAction->setChecked(true);
        break;
    }

    // The same list of stored fields is offered to every page, each key with its value.
    const std::pair<const char *, QString> fields[] = {
        {App::Keys::IBMURL, settings.ibmUrl},
        {App::Keys::AzureRegion, settings.azureRegion},
        {App::Keys::OpenAIModel, settings.openAIModel},
        {App::Keys::OpenAITemperature, settings.openAITemperature},
        {App::Keys::OpenAITokens, QString::number(settings.openAITokens)},
        {App::Keys::OpenAIDelay, QString::number(settings.openAIDelay)},
        {App::Keys::AzureParallel, QString::number(settings.azureParallel)},
        {App::Keys::IBMParallel, QString::number(settings.ibmParallel)},
        {App::Keys::OpenAIParallel, QString::number(settings.openAIParallel)},
        {App::Keys::DeepLParallel, QString::number(settings.deepLParallel)},
        {App::Keys::DeepLFormality, settings.deepLFormality},
        {App::Keys::LibreTranslateURL, settings.libreTranslateUrl},
        {App::Keys::LibreTranslateParallel, QString::number(settings.libreTranslateParallel)},
        {App::Keys::PythonDirectory, settings.pythonDirectory},
        {App::Keys::ApertiumMarkUnknown, settings.apertiumMarkUnknown ? text(u"ON") : text(u"OFF")},
    };
    for (WorkspacePage *page : m_workspaces) {
        for (const auto &[key, value] : fields)
            page->restoreFieldValue(QString::fromLatin1(key), value);
        // The page's own lists: Apertium's are the pairs found when the window was made.
        const WorkspaceDescription &d = page->description();
        // Box lists come from each page's description; LibreTranslate's may later be replaced by
        // the updater, which restores the saved choice itself for a first list.
        Engines::LanguageBoxes boxes{d.fromEntries, d.toEntries, d.defaultFromIndex,
                                     d.defaultToIndex};
        boxes.restore(page->engine(), settings.languageEntries);
        page->selectLanguages(boxes.fromIndex, boxes.toIndex);
    }
    // Values brought into range are stored as the field's change would store them.
    for (const auto &[key, value] : settings.writeBack)
        writeSetting(this, key, value);
}

// Every credential key is offered to every page.
void MainWindow::restoreCredentials(const App::CredentialStore &credentials) {
    for (const QString &key : App::CredentialStore::keyNames())
        for (WorkspacePage *page : m_workspaces)
            page->restoreFieldValue(key, credentials.value(key));
}

void MainWindow::storeLineEndings(const QString &value) {
    writeSetting(this, text(u"LineEndings"), value);
}

// --- run state and status ---------------------------------------------------------------------

void MainWindow::setRunning(bool running) {
    // The flag is read by confirmQuit to decide whether quitting needs asking.
    m_running = running;
    // The toolbar lays out its hidden actions late; the buttons follow at once.
    m_translateButtonSlot->setVisible(!running);
    m_stopButtonSlot->setVisible(running);
    m_translateButton->setVisible(!running);
    m_stopButton->setVisible(running);
    m_translateAction->setEnabled(!running);
    m_stopAction->setEnabled(running);
    // Puts back the caption and enabled state that setStopping may have changed during the last
    // run.
    m_stopButton->setText(text(u"STOP"));
    m_stopButton->setEnabled(true);
}

void MainWindow::setStopping(bool canAbort) {
    // With canAbort false, both the button and Esc stop working until setRunning is called again.
    m_stopButton->setText(text(u"Stopping\u2026"));
    m_stopButton->setEnabled(canAbort);
    m_stopAction->setEnabled(canAbort);
}

void MainWindow::setStatusText(int panel, const QString &statusText) {
    // Goes to the page in front.
    setStatusText(activeWorkspace(), panel, statusText);
}

void MainWindow::setStatusText(WorkspacePage *page, int panel, const QString &statusText) {
    // Example: panel 1 of a page in the background stores the text in that page only, and the bar
    // shows it once that tab comes to the front; a null page writes the bar alone.
    if (panel < 0 || panel >= 2)
        return;
    if (page)
        page->setStatusText(panel, statusText);
    if (!page || page == activeWorkspace())
        m_statusPanels[panel]->setText(statusText);
}

QString MainWindow::statusText(int panel) const {
    // Reads the bar, that is the text of the page in front, not a page's stored text.
    return panel >= 0 && panel < 2 ? m_statusPanels[panel]->text() : QString();
}

QString MainWindow::statusText(const WorkspacePage *page, int panel) const {
    return page ? page->statusText(panel) : QString();
}

void MainWindow::clearReport(WorkspacePage *page) {
    if (!page)
        return;
    // Clears both panels of that page, and the bar too if it is in front, before telling
    // listeners.
    setStatusText(page, 0, QString());
    setStatusText(page, 1, QString());
    emit reportCleared(page);
}

void MainWindow::setSourceFiles(WorkspacePage *page, const QStringList &paths) {
    if (!page)
        return;
    page->setSourceFiles(paths);
    // The bar and title are refreshed only for the page in front; others show their files when
    // their tab is chosen.
    if (page == activeWorkspace())
        showActiveWorkspace();
}

void MainWindow::showActiveWorkspace() {
    const WorkspacePage *page = activeWorkspace();
    for (int panel = 0; panel < 2; ++panel)
        m_statusPanels[panel]->setText(page ? page->statusText(panel) : QString());
    // As desktop programs do: the open file's name first, then the program's.
    const QStringList files = page ? page->sourceFiles() : QStringList();
    QString title = App::ProductInfo::applicationTitle();
    if (!files.isEmpty()) {
        // Example: files a.txt, b.txt and c.txt give "a.txt (+2) - " followed by the program's
        // title; with no files the title stands alone.
        QString name = QFileInfo(files.constFirst()).fileName();
        if (files.size() > 1)
            name += text(u" (+%1)").arg(files.size() - 1);
        title = name + text(u" - ") + title;
    }
    setWindowTitle(title);
}

void MainWindow::addStatusWidget(QWidget *widget, int stretch) {
    statusBar()->addPermanentWidget(widget, stretch);
}

void MainWindow::promptForCredentials(Engines::EngineId engine, const QString &promptText) {
    // If Settings is already checked, toggled does not fire, so the panels are made visible here
    // directly.
    m_settingsAction->setChecked(true);
    setSettingsPanelsVisible(true);
    WorkspacePage *page = workspace(engine);
    QString title;
    if (page) {
        page->focusKeyField();
        // Without a page for that engine the message box has an empty title.
        title = Localisation::tr(page->description().promptTitleKey);
    }
    showInformation(this, title, promptText);
}

void MainWindow::reportError(const QString &errorText) {
    showError(this, errorText);
}

// --- commands ---------------------------------------------------------------------------------

void MainWindow::clearWorkspaces() {
    // Each page's files are reset through setSourceFiles, so the title changes at once if the page
    // is in front.
    for (WorkspacePage *page : m_workspaces) {
        page->clear();
        setSourceFiles(page, {});
    }
}

void MainWindow::toggleViews() {
    // Switching views stops a run first, through the STOP button.
    if (m_stopButtonSlot->isVisible())
        m_stopButton->click();
    // IBM, Azure, OpenAI, Argos, then any further engine in page order.
    QList<WorkspacePage *> order;
    for (Engines::EngineId engine : {Engines::EngineId::Ibm, Engines::EngineId::Azure,
                                     Engines::EngineId::OpenAI, Engines::EngineId::Argos})
        if (WorkspacePage *page = workspace(engine))
            order.append(page);
    for (WorkspacePage *page : m_workspaces)
        if (!order.contains(page))
            order.append(page);

    // Each page flips on its own: a page in the list view goes back to text, and a page in text
    // has its rows rebuilt from the pane under the Preserve Empty Lines option.
    for (WorkspacePage *page : order) {
        if (page->isResultView()) {
            page->showTextView();
        } else {
            page->showResultView();
            page->rebuildRowsFromPane(preserveEmptyLines());
            page->updateColumnCaptions();
        }
    }
}

void MainWindow::setSettingsPanelsVisible(bool visible) {
    for (WorkspacePage *page : m_workspaces)
        page->setSettingsPanelVisible(visible);
}

PairEditor *MainWindow::openPairEditor() {
    WorkspacePage *page = activeWorkspace();
    if (!page)
        return nullptr;
    // Without a current row nothing opens, and the caller gets null.
    const int row = page->currentRow();
    if (row < 0)
        return nullptr;
    // Owned by the window and shown without blocking, so several editors can be open at once.
    auto *editor = new PairEditor(page, row, this);
    editor->show();
    return editor;
}

// Takes an int so the list menu lambdas can pass the enum values as numbers.
void MainWindow::copyRows(int kind) {
    QGuiApplication::clipboard()->setText(
        activeWorkspace()->copyText(static_cast<WorkspacePage::CopyKind>(kind)));
}

void MainWindow::openHelp() {
    // Example: a product named "Foo Bar" gives "foo-bar", so the help host's "/help/foo-bar/" page
    // is opened.
    QString product = App::ProductInfo::productName().toLower();
    product.replace(u' ', u'-');
    openPage(QUrl(App::Endpoints::helpHost() + text(u"/help/") + product + text(u"/")));
}

void MainWindow::openConfigurationGuide() {
    openPage(QUrl(App::Endpoints::helpHost() + text(u"/blog/how-to-use-mirelund/")));
}

void MainWindow::openPage(const QUrl &page) {
    // Without a browser, F1 would do nothing visible: the address is given to copy instead.
    if (QDesktopServices::openUrl(page))
        return;
    showInformation(this, App::ProductInfo::productName(),
                    Localisation::tr(text(u"No web browser could be opened. The page is at:")) +
                        u'\n' + page.toString());
}

// --- closing ----------------------------------------------------------------------------------

bool MainWindow::confirmQuit() {
    // Once the user has agreed, it stays agreed: the close event that follows the quit does not
    // ask a second time.
    if (!m_running || m_quitConfirmed)
        return true;
    if (!askYesNo(this, App::ProductInfo::productName(),
                  Localisation::tr(text(u"A translation is running. Stop it and quit?"))))
        return false;
    m_quitConfirmed = true;
    // The stop is asked for before the queued quit runs.
    emit stopRequested();
    return true;
}

void MainWindow::closeEvent(QCloseEvent *event) {
    // Closing the window goes through the same question as Exit.
    if (confirmQuit())
        event->accept();
    else
        event->ignore();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
    // The list beside the tabs shows while they do not all fit: looked at whenever the tabs'
    // room or their own widths may have changed.
    if ((watched == m_tabs || watched == m_tabs->tabBar()) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest ||
         event->type() == QEvent::Show))
        QTimer::singleShot(0, this, &MainWindow::updateTabOverflow);
    if (watched == m_consolePane->viewport() && event->type() == QEvent::Resize) {
        const QRect area = m_consolePane->viewport()->geometry();
        const QSize size = m_closeLogButton->sizeHint();
        // Example: with a viewport from x 0 to 499 and a 24-pixel button, the button sits at x
        // 473, 2 pixels in from the right and from the top.
        m_closeLogButton->setGeometry(area.right() - size.width() - 2, area.top() + 2, size.width(),
                                      size.height());
    }
    // Nothing is consumed here; every event goes on.
    return QMainWindow::eventFilter(watched, event);
}

// --- dropped files ----------------------------------------------------------------------------

void MainWindow::dragEnterEvent(QDragEnterEvent *event) {
    // Any drag with URLs is accepted here; dropEvent keeps only the local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

bool MainWindow::openFilesFromArguments(const QStringList &arguments) {
    if (arguments.isEmpty())
        return false;
    QStringList paths;
    // All or nothing: one batch switch or one argument that is not an existing file makes the
    // whole list a batch run for the caller. For example, two existing files load, while a file
    // plus a switch does not.
    for (const QString &argument : arguments) {
        const QFileInfo file(argument);
        if (Jobs::batchSwitches().contains(argument) || !file.isFile())
            return false;
        paths.append(file.absoluteFilePath());
    }
    // Emitted only once the event loop is running, so the window is already shown when the files
    // load.
    QTimer::singleShot(0, this, [this, paths] { emit filesDropped(paths); });
    return true;
}

void MainWindow::dropEvent(QDropEvent *event) {
    QStringList paths;
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl &url : urls)
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    // A drop with no local file (only web links, say) is not accepted and nothing is loaded.
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    emit filesDropped(paths);
}

} // namespace Gui
