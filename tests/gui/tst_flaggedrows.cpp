// Quality checks in the window: a run against a stand-in that answers some lines badly flags
// exactly those rows; F8 and Shift+F8 walk them; the status bar counts them; the pair editor
// shows a row's flags and rechecks as the user types; Options > "Quality Checks" is stored.

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/datafolder.h"
#include "app/settingsstore.h"
#include "badtranslations.h"
#include "batch/rowmodel.h"
#include "engines/enginefactory.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "paireditor.h"
#include "qualitycommands.h"
#include "runcontroller.h"
#include "scriptedengine.h"
#include "workspacepage.h"

using namespace Qt::StringLiterals;
using Engines::EngineId;

namespace {

// Every run's engine is the stand-in.
class StandInFactory : public Engines::EngineFactory {
public:
    std::unique_ptr<Engines::Engine> create(Engines::EngineId,
                                            std::shared_ptr<const Engines::EngineInputs>,
                                            const Engines::EngineServices &) const override {
        auto engine = std::make_unique<ScriptedEngine>();
        engine->setScript([](const QString &line) {
            return Engines::LineResult::translated(badTranslationOf(line).value_or(line));
        });
        return engine;
    }
};

QString storedSetting(const char *key) {
    return App::SettingsStore(App::DataFolder::settingsFile())
        .readString(QLatin1StringView(key), u"<missing>"_s);
}

} // namespace

class FlaggedRowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_dataDir.isValid());
        qputenv("MIRELUND_DATA_DIR", m_dataDir.path().toUtf8());
        qputenv("MIRELUND_KEYRING", "off");
    }

    void init() {
        Gui::setMessageHook([](QWidget *, const Gui::MessageRequest &) { return QMessageBox::Ok; });
        m_window = std::make_unique<Gui::MainWindow>();
        m_runs = Gui::installTranslationRuns(*m_window);
        m_runs->setEngineFactory(&m_factory);
        m_quality = Gui::installQualityCommands(*m_window, *m_runs);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() {
        m_window.reset();
        Gui::setMessageHook({});
    }

    void menusAndShortcuts() {
        auto *options = m_window->findChild<QMenu *>(u"Options1"_s);
        auto *translation = m_window->findChild<QMenu *>(u"Translation1"_s);
        QVERIFY(options->actions().contains(m_quality->checksAction()));
        QVERIFY(translation->actions().contains(m_quality->nextAction()));
        QVERIFY(translation->actions().contains(m_quality->previousAction()));
        QCOMPARE(m_quality->checksAction()->objectName(), u"QualityChecks1"_s);
        QVERIFY(m_quality->checksAction()->isChecked()); // on by default
        QCOMPARE(m_quality->nextAction()->text(), u"&Next Flagged Row"_s);
        QCOMPARE(m_quality->nextAction()->shortcut(), QKeySequence(Qt::Key_F8));
        QCOMPARE(m_quality->previousAction()->text(), u"&Previous Flagged Row"_s);
        QCOMPARE(m_quality->previousAction()->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F8));
    }

    void aRunFlagsExactlyTheBadRows() {
        Gui::WorkspacePage *page = runStandIn();
        const Batch::RowModel *rows = page->rows();
        QCOMPARE(rows->rowCount(), badTranslations().size());
        for (int i = 0; i < rows->rowCount(); ++i) {
            const QModelIndex cell = rows->index(i, Batch::RowModel::TranslationColumn);
            const QString expected = badTranslations().at(i).flags;
            QCOMPARE(cell.data(Batch::RowModel::FlagsRole).toStringList().join(u' '), expected);
            // The list's tooltip names the flags of a flagged row.
            QCOMPARE(cell.data(Qt::ToolTipRole).toString().startsWith(expected + u':'),
                     !expected.isEmpty());
        }
        QVERIFY(m_quality->statusLabel()->isVisible());
        QCOMPARE(m_quality->statusLabel()->text(), u"5 rows flagged"_s);
    }

    // F8 walks down the flagged rows and round, Shift+F8 walks up; the keys work in the window.
    void nextAndPreviousFlaggedRow() {
        Gui::WorkspacePage *page = runStandIn();
        QTableView *view = page->resultView();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        view->setFocus();
        QList<int> visited;
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(view, Qt::Key_F8);
            visited.append(view->currentIndex().row());
        }
        QCOMPARE(visited, (QList<int>{1, 2, 3, 4, 5, 1}));
        QTest::keyClick(view, Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(view->currentIndex().row(), 5);
        QCOMPARE(page->selectedRows(), QList<int>{5});
        // A list with no flagged row: nothing moves.
        page->rows()->setQualityChecks(false);
        QVERIFY(!m_quality->goToFlaggedRow(true));
        QCOMPARE(view->currentIndex().row(), 5);
    }

    void switchingTheChecksOffAndOn() {
        Gui::WorkspacePage *page = runStandIn();
        m_quality->checksAction()->trigger();
        QCOMPARE(storedSetting("QualityChecks"), u"OFF"_s);
        QCOMPARE(page->rows()->flaggedRowCount(), 0);
        QVERIFY(!m_quality->statusLabel()->isVisible());
        m_quality->checksAction()->trigger();
        QCOMPARE(storedSetting("QualityChecks"), u"ON"_s);
        QCOMPARE(page->rows()->flaggedRowCount(), 5);
        // A window made later starts as stored.
        m_quality->checksAction()->trigger();
        cleanup();
        init();
        QVERIFY(!m_quality->checksAction()->isChecked());
        QVERIFY(!m_window->workspace(EngineId::Azure)->rows()->qualityChecks());
        m_quality->checksAction()->trigger();
    }

    void pairEditorShowsAndRechecksTheFlags() {
        Gui::WorkspacePage *page = runStandIn();
        QCOMPARE(page->rows()->rowCount(), badTranslations().size());
        // "You have 3 new messages." answered with 5.
        page->selectionModel()->select(page->rows()->index(2, 0),
                                       QItemSelectionModel::ClearAndSelect |
                                           QItemSelectionModel::Rows);
        QCOMPARE(page->currentRow(), 2);
        Gui::PairEditor *editor = m_window->openPairEditor();
        QVERIFY(editor);
        QLabel *flags = editor->flagsLabel();
        QCOMPARE(flags->objectName(), u"QualityFlags"_s);
        QVERIFY(flags->isVisible());
        QVERIFY(flags->text().contains(u"numbers"_s));
        // Fixed in the editor: the mark goes at once, and the row is clean after OK.
        editor->translationField()->setPlainText(u"新しいメッセージが3件あります。"_s);
        QVERIFY(!flags->isVisible());
        editor->translationField()->setPlainText(u"新しいメッセージが3件あります"_s);
        QVERIFY(flags->isVisible());
        QVERIFY(flags->text().contains(u"edges"_s));
        editor->translationField()->setPlainText(u"新しいメッセージが3件あります。"_s);
        editor->accept();
        QCOMPARE(page->rows()->rowFlags(2), Quality::Flags());
        QCOMPARE(page->rows()->flaggedRowCount(), 4);
        QTRY_COMPARE(m_quality->statusLabel()->text(), u"4 rows flagged"_s);
    }

    // The count and F8 speak of the tab in front, and of its rows as they are: nothing
    // flagged greys F8 out; another tab, new rows or a new file take the count away.
    void theCountAndF8FollowTheTabInFront() {
        QVERIFY(!m_quality->nextAction()->isEnabled());
        QVERIFY(!m_quality->previousAction()->isEnabled());
        Gui::WorkspacePage *page = runStandIn();
        QVERIFY(m_quality->nextAction()->isEnabled());
        QVERIFY(m_quality->statusLabel()->isVisible());

        m_window->setActiveWorkspace(EngineId::OpenAI);
        QVERIFY(!m_quality->statusLabel()->isVisible());
        QVERIFY(!m_quality->nextAction()->isEnabled());
        m_window->setActiveWorkspace(EngineId::Azure);
        QVERIFY(m_quality->statusLabel()->isVisible());
        QCOMPARE(m_quality->statusLabel()->text(),
                 Gui::QualityCommands::countText(page->rows()->flaggedRowCount()));

        // A new file's lines: the last run's count no longer holds.
        m_window->clearReport(page);
        QVERIFY(!m_quality->statusLabel()->isVisible());
        // Rows made anew have nothing flagged.
        page->rebuildRowsFromPane(false);
        QTRY_VERIFY(!m_quality->nextAction()->isEnabled());
    }

private:
    Gui::WorkspacePage *runStandIn() {
        m_window->setActiveWorkspace(EngineId::Azure);
        Gui::WorkspacePage *page = m_window->workspace(EngineId::Azure);
        page->fromBox()->setCurrentIndex(page->fromBox()->findText(u"English [en]"_s));
        page->toBox()->setCurrentIndex(page->toBox()->findText(u"Japanese [ja]"_s));
        QStringList lines;
        for (const BadTranslation &row : badTranslations())
            lines.append(row.source);
        page->textPane()->setPlainText(lines.join(u'\n'));
        QSignalSpy finished(m_runs, &Gui::RunController::runFinished);
        m_window->translateAction()->trigger();
        if (finished.isEmpty())
            finished.wait(10000);
        return page;
    }

    QTemporaryDir m_dataDir;
    StandInFactory m_factory;
    std::unique_ptr<Gui::MainWindow> m_window;
    Gui::RunController *m_runs = nullptr;
    Gui::QualityCommands *m_quality = nullptr;
};

QTEST_MAIN(FlaggedRowsTest)
#include "tst_flaggedrows.moc"
