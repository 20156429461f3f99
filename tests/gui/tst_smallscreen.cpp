// The window and its dialogs on the offscreen platform's screen, 800x600 like a small laptop
// or a projector: nothing may stick out of the screen or be cut off.

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "glossarycommands.h"
#include "glossarydialog.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "workspacepage.h"

using namespace Qt::StringLiterals;
using Engines::EngineId;

namespace {

// Whether a child widget is shown whole inside its window.
bool wholeInWindow(const QWidget *widget) {
    const QWidget *window = widget->window();
    const QRect inWindow(widget->mapTo(window, QPoint()), widget->size());
    return widget->isVisible() && window->rect().contains(inWindow);
}

} // namespace

class SmallScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_dataDir.isValid());
        qputenv("MIRELUND_DATA_DIR", m_dataDir.path().toUtf8());
        qputenv("MIRELUND_KEYRING", "off");
        m_area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(m_area.size(), QSize(800, 600));
    }
    void init() {
        Gui::setMessageHook([](QWidget *, const Gui::MessageRequest &) { return QMessageBox::Ok; });
        m_window = std::make_unique<Gui::MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() {
        m_window.reset();
        Gui::setMessageHook({});
    }

    // The whole window on the screen, its status bar whole, with or without the settings
    // panels; every tab caption whole, the tabs scrolling, and every engine in the list
    // beside them.
    void mainWindowFits_data() {
        QTest::addColumn<bool>("settingsShown");
        QTest::newRow("settings hidden") << false;
        QTest::newRow("settings shown") << true;
    }
    void mainWindowFits() {
        QFETCH(bool, settingsShown);
        m_window->setActiveWorkspace(EngineId::OpenAI); // the tallest settings panel
        m_window->settingsAction()->setChecked(settingsShown);
        QTest::qWait(50);
        QVERIFY2(m_area.contains(m_window->frameGeometry()),
                 qPrintable(u"%1x%2"_s.arg(m_window->width()).arg(m_window->height())));
        const QStatusBar *bar = m_window->statusBar();
        QVERIFY(wholeInWindow(bar));
        QVERIFY(bar->height() >= bar->sizeHint().height());
        QVERIFY(m_window->height() <= m_area.height());

        const QTabBar *tabs = m_window->engineTabs()->tabBar();
        QCOMPARE(tabs->elideMode(), Qt::ElideNone);
        QStringList listed;
        auto *list = m_window->findChild<QToolButton *>(u"ButtonEngineList"_s);
        QVERIFY(list);
        QVERIFY(list->isVisible());
        QVERIFY(wholeInWindow(list));
        QMenu *menu = list->menu();
        emit menu->aboutToShow();
        for (QAction *item : menu->actions())
            listed.append(item->text());
        QStringList visible;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                visible.append(tabs->tabText(i));
        QCOMPARE(listed, visible);
        QVERIFY(visible.contains(u"Argos Translate (Offline)"_s));
        // Choosing an engine there brings its tab to the front.
        menu->actions().constLast()->trigger();
        QCOMPARE(m_window->activeWorkspace()->engine(), EngineId::LibreTranslate);
    }

    // The glossary editor opens no larger than the screen's room, every button in reach.
    void glossaryEditorFits() {
        m_window->setActiveWorkspace(EngineId::Azure);
        Gui::GlossaryCommands *commands = Gui::installGlossaryCommands(*m_window);
        Gui::GlossaryDialog *dialog = commands->openEditor();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::qWait(50);
        QVERIFY2(m_area.contains(dialog->frameGeometry()),
                 qPrintable(u"%1x%2"_s.arg(dialog->width()).arg(dialog->height())));
        const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
        QVERIFY(buttons.size() >= 7); // Add, Edit, Delete, Import, Export, OK, Cancel
        for (const QPushButton *button : buttons)
            QVERIFY2(wholeInWindow(button), qPrintable(button->text()));
        dialog->reject();
    }

private:
    QTemporaryDir m_dataDir;
    QRect m_area;
    std::unique_ptr<Gui::MainWindow> m_window;
};

// The offscreen platform is given a screen of 800x600 before the application starts.
int main(int argc, char *argv[]) {
    QTemporaryDir folder;
    const QString config = folder.filePath(u"screen.json"_s);
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [{"name": "Small", "x": 0, "y": 0, "width": 800, "height": 600,
                                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", (u"offscreen:configfile="_s + config).toUtf8());
    QApplication app(argc, argv);
    SmallScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_smallscreen.moc"
