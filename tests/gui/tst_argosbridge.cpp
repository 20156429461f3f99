// The Argos workspace in the window: "Change..." with its folder chooser, the Python directory
// found at start-up, the install question's outcome and the log pane.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "app/datafolder.h"
#include "app/settingsstore.h"
#include "argosbridge.h"
#include "argosfixture.h"
#include "batch/rowmodel.h"
#include "batch/textlines.h"
#include "engines/argos/argosengine.h"
#include "engines/rundriver.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "runcontroller.h"
#include "workspacepage.h"

using namespace Qt::StringLiterals;
using Engines::ArgosEngine;
using Engines::EngineId;
using Gui::MainWindow;

// Checks the Argos bridge inside the main window. Message boxes and the folder chooser are
// replaced by hooks that record each call, and ArgosFixture supplies Python folders, language
// pairs and the worker processes.
class TestArgosBridge : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dataDir;
    std::unique_ptr<MainWindow> m_window;
    Gui::ArgosBridge *m_bridge = nullptr;
    ArgosEngine *m_engine = nullptr;
    QList<Gui::MessageRequest> m_messages;
    QStringList m_chooserCalls; // title + "|" + start folder
    // What the chooser hook returns; an empty QString plays the user cancelling.
    QString m_chooserAnswer;

    // Reads PythonDirectory from the file on disk, so a test sees only what was really stored.
    QString stored() const {
        return App::SettingsStore(App::DataFolder::settingsFile())
            .readString(u"PythonDirectory"_s, u"<missing>"_s);
    }
    // Edit9 is the Python directory field that the engine reads.
    QLineEdit *field() const { return m_window->findChild<QLineEdit *>(u"Edit9"_s); }

    // The default argument is a null array, which writes no file at all; discoveryAtStartUp's
    // "missing key" row relies on that. The settings are restored before the bridge is installed,
    // and the engine is made from the bridge before the window is shown.
    void startWindow(const QByteArray &settings = {}) {
        if (!settings.isNull()) {
            QFile file(App::DataFolder::settingsFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(settings);
        }
        m_window = std::make_unique<MainWindow>();
        m_window->restoreSettings(App::SettingsStore::instance());
        m_bridge = Gui::installArgosBridge(*m_window);
        m_engine = m_bridge->makeEngine(m_window.get());
        m_window->show();
    }

private slots:
    void initTestCase() {
        // Registered so that signals carrying a LineResult can be queued and recorded by spies.
        qRegisterMetaType<Engines::LineResult>();
        QVERIFY(m_dataDir.isValid());
        qputenv("MIRELUND_DATA_DIR", m_dataDir.path().toUtf8());
        qputenv("MIRELUND_KEYRING", "off");
    }

    void init() {
        m_messages.clear();
        m_chooserCalls.clear();
        Gui::setMessageHook([this](QWidget *, const Gui::MessageRequest &request) {
            m_messages.append(request);
            return QMessageBox::Ok;
        });
        Gui::setFolderChooser([this](QWidget *, const QString &title, const QString &start) {
            m_chooserCalls << title + u'|' + start;
            return m_chooserAnswer;
        });
    }

    // Deleting argos-venv in the data folder means start-up discovery in the next test finds only
    // what that test creates.
    void cleanup() {
        m_window.reset();
        Gui::setMessageHook({});
        Gui::setFolderChooser({});
        QFile::remove(App::DataFolder::settingsFile());
        QDir(m_dataDir.filePath(u"argos-venv"_s)).removeRecursively();
    }

    // The start folder is the trimmed field, or the native root when the field is blank. A chosen
    // folder replaces the field, and a null answer leaves it as typed.
    void changeButton_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("after");
        QTest::newRow("chosen folder replaces the field")
            << u"  /opt/python  "_s << u"/usr/local/bin"_s << u"/opt/python"_s
            << u"/usr/local/bin"_s;
        QTest::newRow("cancel keeps the field")
            << u"/opt/python"_s << QString() << u"/opt/python"_s << u"/opt/python"_s;
        QTest::newRow("blank field starts at the root")
            << u"   "_s << u"/srv/py"_s << QDir::toNativeSeparators(QDir::rootPath())
            << u"/srv/py"_s;
    }
    void changeButton() {
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QFETCH(QString, start);
        QFETCH(QString, after);

        // A non-empty PythonDirectory keeps start-up discovery from replacing the field.
        startWindow("[Settings]\nPythonDirectory=x\n");
        field()->setText(typed);
        m_chooserAnswer = answer;
        auto *button = m_window->findChild<QPushButton *>(u"Button14"_s);
        QVERIFY(button);
        QCOMPARE(button->text(), u"Change..."_s);
        button->click();
        // Exactly one chooser call, with its title and the start folder joined by '|'.
        QCOMPARE(m_chooserCalls, QStringList{u"Select the Python Folder|"_s + start});
        QCOMPARE(field()->text(), after);
        // The stored value follows the field's final text, so in the cancel row it is the typed
        // text itself.
        QCOMPARE(stored(), after);
    }

    // Discovery runs only when the field is empty after the settings were applied (an
    // untrimmed test), and what it finds is stored.
    void discoveryAtStartUp_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("ownEnvironment");
        QTest::addColumn<QString>("expected"); // "venv" for the data folder's environment
        QTest::newRow("empty: own environment found")
            << QByteArray("[Settings]\nPythonDirectory=\n") << true << u"venv"_s;
        QTest::newRow("missing key: own environment found") << QByteArray() << true << u"venv"_s;
        QTest::newRow("a stored folder stays")
            << QByteArray("[Settings]\nPythonDirectory=/p\n") << true << u"/p"_s;
    }
    // The data folder gets argos-venv/bin/python3 as an empty file before start-up, and "venv" in
    // the table stands for that bin folder. In the last row the environment exists too, but the
    // stored "/p" wins.
    void discoveryAtStartUp() {
        QFETCH(QByteArray, settings);
        QFETCH(bool, ownEnvironment);
        QFETCH(QString, expected);

        const QString venvBin = m_dataDir.filePath(u"argos-venv/bin"_s);
        if (ownEnvironment) {
            QDir().mkpath(venvBin);
            QFile python(venvBin + u"/python3"_s);
            QVERIFY(python.open(QIODevice::WriteOnly));
        }
        startWindow(settings);
        const QString want = expected == u"venv" ? venvBin : expected;
        QCOMPARE(field()->text(), want);
        if (expected == u"venv")
            QCOMPARE(stored(), venvBin);
    }

    // Yes to the install question: pip's output goes to the log pane, which shows itself, and
    // the outcome is told under the "Python" title, also after the asking engine is gone.
    void installationShowsItsOutput() {
        QTemporaryDir temp;
        ArgosFixture::useStandInHome(temp.filePath(u"home"_s));
        // This directory, made with Pip::Installs, leaves the engine asking the install question;
        // the readiness check below asserts that.
        const QString directory = ArgosFixture::makePythonDirectory(temp.filePath(u"venv"_s), false,
                                                                    ArgosFixture::Pip::Installs);
        QVERIFY(!directory.isEmpty());
        startWindow("[Settings]\nPythonDirectory=x\n");
        field()->setText(directory);
        auto *log = m_window->findChild<QPlainTextEdit *>(u"MemoCMD"_s);
        QVERIFY(log && !log->isVisible());

        QCOMPARE(int(m_engine->readiness().state), int(Engines::Readiness::State::Question));
        QSignalSpy finished(m_bridge->installer(), &Engines::ArgosInstaller::finished);
        // Yes starts the installer and shows the hidden log pane at once.
        m_engine->answerQuestion(true);
        QVERIFY(log->isVisible());
        // The run that asked is over and its engine gone; the installation goes on.
        delete m_engine;
        // The installation runs in the background; the spy waits up to 30 s for its finished
        // signal.
        QVERIFY(finished.wait(30000));
        // A new engine, made after installation from the same field, reports ready.
        m_engine = m_bridge->makeEngine(m_window.get());
        QVERIFY(log->toPlainText().contains(u"Successfully installed argostranslate"_s));
        QVERIFY(!log->isVisible()); // done: the message says so
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().icon, QMessageBox::Information);
        QCOMPARE(m_messages.first().title, u"Python"_s);
        QCOMPARE(field()->text(), directory);
        QVERIFY(m_engine->readiness().isReady());
    }

    // An installation that made a virtual environment points the field (and the setting) at
    // it; a failed one leaves the field alone and warns.
    void installationOutcomeReachesTheField_data() {
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("icon");
        QTest::newRow("environment made")
            << true << u"/data/argos-venv/bin"_s << int(QMessageBox::Information);
        QTest::newRow("failed") << false << u"/usr/bin"_s << int(QMessageBox::Warning);
    }
    // Emits the installer's finished signal directly, so no pip runs. Success passes a new path,
    // which reaches both the field and the setting. Failure passes the old /usr/bin, leaves the
    // log open and shows a warning.
    void installationOutcomeReachesTheField() {
        QFETCH(bool, success);
        QFETCH(QString, after);
        QFETCH(int, icon);
        startWindow("[Settings]\nPythonDirectory=/usr/bin\n");
        auto *log = m_window->findChild<QPlainTextEdit *>(u"MemoCMD"_s);
        log->show();
        emit m_bridge->installer()->finished(success, success ? after : u"/usr/bin"_s,
                                             u"message"_s);
        QCOMPARE(log->isVisible(), !success); // a failure's log stays to be read
        QCOMPARE(field()->text(), after);
        QCOMPARE(stored(), after);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(int(m_messages.first().icon), icon);
        QCOMPARE(m_messages.first().text, u"message"_s);
    }

    // A run in the window: the failed row shows its reason as the list's tooltip and in the
    // log pane, which opens; the other rows are translated.
    void failedRowInTheWindow() {
        QTemporaryDir temp;
        const QString home = temp.filePath(u"home"_s);
        ArgosFixture::useStandInHome(home);
        ArgosFixture::installPair(home, u"en"_s, u"ja"_s);
        // With this variable set to "bad", the line "bad line" is the one expected to fail while
        // the other two are translated.
        qputenv("ARGOS_STANDIN_FAIL", "bad");
        const QString directory = ArgosFixture::makePythonDirectory(temp.filePath(u"venv"_s), true,
                                                                    ArgosFixture::Pip::Installs);
        startWindow("[Settings]\nPythonDirectory=x\n");
        field()->setText(directory);
        Gui::WorkspacePage *page = m_window->workspace(EngineId::Argos);
        page->textPane()->setPlainText(u"Hello.\nbad line\nGood morning!"_s);

        // The run goes through a RunDriver built here, not the window's Translate action. Its
        // options are taken from the page, and resultViewRequested is connected so the page
        // switches to results as it would in the window.
        Engines::RunDriver driver;
        QSignalSpy finished(&driver, &Engines::RunDriver::finished);
        Engines::RunOptions options;
        options.rows = page->rows();
        options.lines = Batch::splitLines(page->textPane()->toPlainText());
        options.fromEntry = page->fromEntry();
        options.toEntry = page->toEntry();
        connect(&driver, &Engines::RunDriver::resultViewRequested, page,
                &Gui::WorkspacePage::showResultView);
        QVERIFY(driver.start(m_engine, options));
        QVERIFY(finished.wait(20000));
        qunsetenv("ARGOS_STANDIN_FAIL");

        Batch::RowModel *rows = page->rows();
        QCOMPARE(rows->translation(0), u"[ja] Hello."_s);
        QCOMPARE(rows->translation(1), QString());
        QCOMPARE(rows->translation(2), u"[ja] Good morning!"_s);
        // A failed row carries its reason as the tooltip of the translation cell, column 1.
        const QString tip = rows->data(rows->index(1, 1), Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains(u"stand-in failure"_s), qPrintable(tip));
        auto *log = m_window->findChild<QPlainTextEdit *>(u"MemoCMD"_s);
        QVERIFY(log->isVisible());
        QVERIFY(log->toPlainText().contains(u"Not translated: \"bad line\""_s));

        // A screenshot is written only when MIRELUND_SCREENSHOT_DIR is set; without it the test
        // stops after the checks.
        const QString folder = qEnvironmentVariable("MIRELUND_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            m_window->findChild<QAction *>(u"Settings1"_s)->trigger();
            QVERIFY(m_window->grab().save(folder + u"/argos-failed-row.png"_s));
        }
    }

    // As a user meets it: Translate asks to install the package, Yes installs it in the
    // background, Translate again translates; STOP pressed twice while a line hangs ends the
    // run at once.
    void windowRunsTheArgosEngine() {
        QTemporaryDir temp;
        const QString home = temp.filePath(u"home"_s);
        ArgosFixture::useStandInHome(home);
        ArgosFixture::installPair(home, u"en"_s, u"ja"_s);
        const QString directory = ArgosFixture::makePythonDirectory(temp.filePath(u"venv"_s), false,
                                                                    ArgosFixture::Pip::Installs);
        // The same lines run again must reach the worker, not the translation memory.
        startWindow("[Settings]\nPythonDirectory=x\nUseMemory=OFF\n");
        Gui::RunController *runs = Gui::installTranslationRuns(*m_window);
        QSignalSpy runEnded(runs, &Gui::RunController::runFinished);
        // This hook answers Yes to the install question and Ok to everything else.
        Gui::setMessageHook([this](QWidget *, const Gui::MessageRequest &request) {
            m_messages.append(request);
            return request.icon == QMessageBox::Question ? QMessageBox::Yes : QMessageBox::Ok;
        });
        field()->setText(directory);
        Gui::WorkspacePage *page = m_window->workspace(EngineId::Argos);
        page->textPane()->setPlainText(u"Hello.\nhang on\nBye."_s);

        QSignalSpy installed(m_bridge->installer(), &Engines::ArgosInstaller::finished);
        m_window->translateAction()->trigger();
        // The first Translate only asks; the installation runs in the background and the page
        // stays out of the result view.
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().icon, QMessageBox::Question);
        QCOMPARE(m_messages.first().title, u"Python"_s);
        QVERIFY(m_messages.first().text.startsWith(u"Install Argos Translate?"_s));
        QVERIFY(!page->isResultView());
        QVERIFY(installed.wait(30000));
        QCOMPARE(m_messages.last().icon, QMessageBox::Information);

        m_window->translateAction()->trigger();
        // runFinished counts both Translate presses, so a size of 2 means the second run has
        // ended.
        QTRY_COMPARE_WITH_TIMEOUT(runEnded.size(), 2, 20000);
        QVERIFY(page->isResultView());
        QCOMPARE(page->rows()->translation(0), u"[ja] Hello."_s);
        QCOMPARE(page->rows()->translation(1), u"[ja] hang on"_s);
        QCOMPARE(m_window->statusText(0), QString());

        // With ARGOS_STANDIN_HANG set, the line "hang on" stops the worker. Once the second row
        // has started, the last listed pid is kept, so the test can check later that this worker
        // process ended.
        qputenv("ARGOS_STANDIN_HANG", "hang");
        QSignalSpy started(&runs->driver(), &Engines::RunDriver::rowStarted);
        m_window->translateAction()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(ArgosFixture::workerPids(home).size() >= 2, 20000);
        const qint64 worker = ArgosFixture::workerPids(home).last();
        // After one STOP, the run is still going 100 ms later. A second STOP ends it at once: row
        // 1 is left blank with no error, and row 2 is never reached.
        m_window->stopButton()->click();
        QTest::qWait(100);
        QVERIFY(runs->isRunning());
        m_window->stopButton()->click();
        QVERIFY(!runs->isRunning());
        qunsetenv("ARGOS_STANDIN_HANG");
        QCOMPARE(page->rows()->translation(0), u"[ja] Hello."_s);
        QCOMPARE(page->rows()->translation(1), QString());
        QCOMPARE(page->rows()->translation(2), QString());
        QVERIFY(page->rows()->rowError(1).isEmpty());
        // The hung worker must be gone within 2 s of the second STOP.
        QTRY_VERIFY_WITH_TIMEOUT(!ArgosFixture::processAlive(worker), 2000);
        QVERIFY(!m_window->isRunning());
    }

    // The engine reads the Python directory field as typed.
    void engineReadsTheWorkspace() {
        // A field holding only blanks counts as empty, which gives NeedsCredentials. A missing
        // folder gives "File not found!", two \r characters and the folder with "/python3"
        // appended.
        startWindow("[Settings]\nPythonDirectory=/p\n");
        QCOMPARE(m_window->findChild<Gui::ArgosBridge *>(u"ArgosBridge"_s), m_bridge);
        field()->setText(u" \t "_s);
        QCOMPARE(int(m_engine->readiness().state),
                 int(Engines::Readiness::State::NeedsCredentials));
        field()->setText(u"/nowhere/at/all"_s);
        QCOMPARE(m_engine->readiness().text, u"File not found!\r\r/nowhere/at/all/python3"_s);
    }
};

QTEST_MAIN(TestArgosBridge)
#include "tst_argosbridge.moc"
