// Translation runs from the window: Translate, STOP and the list's Translate against fake
// services on 127.0.0.1, with the status bar, prompts, warnings and progress a user sees.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "app/settingsstore.h"
#include "batch/rowmodel.h"
#include "fakehttpserver.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "runcontroller.h"
#include "scriptedengine.h"
#include "workspacepage.h"

using namespace Qt::StringLiterals;
using Engines::EngineId;
using Answer = FakeHttpServer::Answer;

namespace {

// Translates by putting "JA:" before each line the request carried.
FakeHttpServer::Handler azureService(int delayMs = 0) {
    // Answers like the fake service in the memory tests. The answer is passed through
    // after(delayMs), with 0 by default.
    return [delayMs](const FakeHttpServer::Request &r) {
        QJsonArray answer;
        for (const QJsonValue &element : QJsonDocument::fromJson(r.body).array()) {
            const QString line = element.toObject().value(u"Text").toString();
            answer.append(QJsonObject{
                {u"translations"_s, QJsonArray{QJsonObject{{u"text"_s, QString(u"JA:"_s + line)},
                                                           {u"to"_s, u"ja"_s}}}}});
        }
        return Answer::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact))
            .after(delayMs);
    };
}

// Makes a fresh scripted engine for every run and keeps an eye on each.
class ScriptedFactory : public Engines::EngineFactory {
public:
    // Run on each new engine before it is handed out. The test changes what it captures between
    // runs.
    std::function<void(ScriptedEngine &)> setUp;
    // QPointers become null when their engine is deleted, so the test can see whether each engine
    // was released. It is mutable because create() is const.
    mutable QList<QPointer<ScriptedEngine>> made;

    std::unique_ptr<Engines::Engine> create(Engines::EngineId,
                                            std::shared_ptr<const Engines::EngineInputs>,
                                            const Engines::EngineServices &) const override {
        auto engine = std::make_unique<ScriptedEngine>();
        if (setUp)
            setUp(*engine);
        made.append(engine.get());
        return engine;
    }
};

} // namespace

// Each test gets a window with only the translation runs installed. m_finished spies on
// runFinished from just after installation, so every run end is counted.
class RunControllerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fullRunShowsCountProgressAndEndsIdle();
    void blankCredentialsPromptAndNothingChanges();
    void serviceRefusalShowsResponseWarning();
    void serverErrorIsReported();
    void stopEndsBeforeTheNextRow_data();
    void stopEndsBeforeTheNextRow();
    void listFollowsTheAnswers();
    void statusBarBelongsToTheTabInFront();
    void listTranslateSendsSelectedRowsAndIsRefusedWhileRunning();
    void openAITemperatureThatIsNoNumberIsRefused();
    void factoryEngineAsksItsQuestionAndIsReleased();
    void screenshotWhileRunning();

private:
    Gui::WorkspacePage *azurePage(const QString &pane);
    bool waitForRunEnd(int timeoutMs = 10000);

    QTemporaryDir m_dataDir;
    FakeHttpServer m_server;
    std::unique_ptr<Gui::MainWindow> m_window;
    Gui::RunController *m_runs = nullptr;
    QList<Gui::MessageRequest> m_messages;
    std::unique_ptr<QSignalSpy> m_finished;
};

void RunControllerTest::initTestCase() {
    QVERIFY(m_dataDir.isValid());
    // Settings and stored data go to the temporary folder.
    qputenv("MIRELUND_DATA_DIR", m_dataDir.path().toUtf8());
    qputenv("MIRELUND_KEYRING", "off");
    QVERIFY(m_server.listen());
    // Both the Azure and the OpenAI endpoints lead to the same fake server.
    qputenv("MIRELUND_AZURE_ENDPOINT", m_server.urlText().toUtf8());
    qputenv("MIRELUND_OPENAI_ENDPOINT", m_server.urlText().toUtf8());
}

void RunControllerTest::init() {
    m_messages.clear();
    m_server.clearRequests();
    m_server.setHandler(azureService());
    Gui::setMessageHook([this](QWidget *, const Gui::MessageRequest &request) {
        m_messages.append(request);
        return QMessageBox::Ok;
    });
    m_window = std::make_unique<Gui::MainWindow>();
    m_runs = Gui::installTranslationRuns(*m_window);
    // Created right after the controller exists. waitForRunEnd() and the checks of the outcome
    // read it.
    m_finished = std::make_unique<QSignalSpy>(m_runs, &Gui::RunController::runFinished);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void RunControllerTest::cleanup() {
    // The spy is dropped before the window that owns the controller it watches.
    m_finished.reset();
    m_window.reset();
    Gui::setMessageHook({});
    // The folder is emptied so settings such as RetrySeconds do not carry over to the next test.
    QDir(m_dataDir.path()).removeRecursively();
    QDir().mkpath(m_dataDir.path());
}

Gui::WorkspacePage *RunControllerTest::azurePage(const QString &pane) {
    m_window->setActiveWorkspace(EngineId::Azure);
    Gui::WorkspacePage *page = m_window->workspace(EngineId::Azure);
    // Key and region are filled so the credential check lets runs go ahead.
    page->setFieldValue(u"AzureKey"_s, u"azure-test-key"_s);
    page->setFieldValue(u"AzureRegion"_s, u"westeurope"_s);
    page->textPane()->setPlainText(pane);
    m_messages.clear(); // the one-time notice about where keys are kept
    return page;
}

bool RunControllerTest::waitForRunEnd(int timeoutMs) {
    // Counts a run that already ended, or waits up to timeoutMs for one.
    return !m_finished->isEmpty() || m_finished->wait(timeoutMs);
}

// Three rows are translated one by one. The count, the progress bar and STOP are sampled after
// each row.
void RunControllerTest::fullRunShowsCountProgressAndEndsIdle() {
    Gui::WorkspacePage *page = azurePage(u"Hello.\nGood morning!\nWhat is your name?"_s);
    QStringList countsSeen;
    bool progressShownWhileRunning = false;
    bool stopShownWhileRunning = false;
    // Runs on every translated row, while the run is still going.
    connect(&m_runs->driver(), &Engines::RunDriver::rowTranslated, this, [&] {
        countsSeen.append(m_window->statusText(0));
        progressShownWhileRunning = m_runs->progressBar()->isVisible();
        stopShownWhileRunning =
            m_window->stopButton()->isVisible() && !m_window->translateButton()->isVisible();
    });
    m_window->translateButton()->click();
    QVERIFY(waitForRunEnd());

    // The second argument of the first runFinished is the run's outcome.
    const auto outcome = m_finished->at(0).at(1).value<Engines::RunOutcome>();
    QCOMPARE(outcome.kind, Engines::RunOutcome::Kind::Completed);
    QVERIFY(page->isResultView());
    QCOMPARE(page->rows()->translation(1), u"JA:Good morning!"_s);
    QCOMPARE(countsSeen.size(), 3);
    // "Hello." (6) + "Good morning!" (13) + "What is your name?" (18) = 37 sent characters after
    // the third row.
    QVERIFY(countsSeen.at(2).endsWith(u"37"));
    QVERIFY(countsSeen.at(0).startsWith(u"Sent Characters: "));
    QVERIFY(progressShownWhileRunning);
    QVERIFY(stopShownWhileRunning);
    // The activity panel sums the run up.
    QCOMPARE(m_window->statusText(1), u"Rows translated: 3, failed: 0, left: 0"_s);
    QVERIFY(m_window->statusText(0).endsWith(u"37"));
    QVERIFY(!m_runs->progressBar()->isVisible());
    QVERIFY(m_window->translateButton()->isVisible());
    QVERIFY(!m_window->stopButton()->isVisible());
    QVERIFY(m_window->translateAction()->isEnabled());
    // The first column's caption equals the from-language entry.
    QCOMPARE(page->rows()->columnCaption(0), page->fromEntry());
    QVERIFY(m_messages.isEmpty());
    // The key reaches the service in the Ocp-Apim-Subscription-Key header.
    QCOMPARE(m_server.lastRequest().header("Ocp-Apim-Subscription-Key"),
             QByteArray("azure-test-key"));
}

// A region of only spaces counts as blank. The run ends at once with a prompt, the settings open
// with focus on Edit5 and nothing is sent.
void RunControllerTest::blankCredentialsPromptAndNothingChanges() {
    Gui::WorkspacePage *page = azurePage(u"Hello."_s);
    page->setFieldValue(u"AzureRegion"_s, u"   "_s);
    m_messages.clear();
    m_window->translateAction()->trigger();
    // runFinished still comes even though no request was made.
    QVERIFY(waitForRunEnd());
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.at(0).icon, QMessageBox::Information);
    QCOMPARE(m_messages.at(0).text, u"Please enter your credentials for Microsoft Azure.\r\r"
                                    "(2,000,000 characters per month is free)"_s);
    QCOMPARE(m_messages.at(0).title, u"CREDENTIALS"_s);
    QVERIFY(m_window->settingsAction()->isChecked());
    QVERIFY(page->settingsPanel()->isVisible());
    QCOMPARE(QApplication::focusWidget(), page->fieldByName(u"Edit5"_s));
    QVERIFY(!page->isResultView());
    QCOMPARE(m_server.requestCount(), 0);
    QVERIFY(m_window->translateButton()->isVisible());
}

// A 401 refusal stops the run after the first request, so "Not sent" is never sent. The warning
// names the line, the language pair and the service's message.
void RunControllerTest::serviceRefusalShowsResponseWarning() {
    Gui::WorkspacePage *page = azurePage(u"Hello.\nNot sent"_s);
    m_server.setHandler([](const FakeHttpServer::Request &) {
        return Answer::json(401, R"({"error":{"code":401000,"message":"Access denied."}})");
    });
    m_window->translateAction()->trigger();
    QVERIFY(waitForRunEnd());
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.at(0).icon, QMessageBox::Warning);
    QCOMPARE(m_messages.at(0).title, u"WARNING"_s);
    QCOMPARE(m_messages.at(0).text, u"Hello.\ren-ja\r\rAzure Response:\rAccess denied.\r\n"_s);
    QCOMPARE(m_server.requestCount(), 1);
    QCOMPARE(page->rows()->translation(0), QString());
    // The refused row is marked like any failed one, with the service's reason.
    QCOMPARE(page->rows()->rowError(0), u"Azure Response: Access denied."_s);
    // One row failed and the second was never sent, which leaves 1.
    QCOMPARE(m_window->statusText(1), u"Rows translated: 0, failed: 1, left: 1"_s);
    QVERIFY(m_window->translateButton()->isVisible());
}

// A 500 answer ends the run with a Critical box. The box shows the status but not the key.
void RunControllerTest::serverErrorIsReported() {
    azurePage(u"Hello."_s);
    // A server error is sent again for a second here, not for the two minutes of a real run.
    QVERIFY(App::SettingsStore::instance().writeInt(u"RetrySeconds"_s, 1));
    m_server.setHandler([](const FakeHttpServer::Request &) {
        // The server answers 500 on every attempt, so the run has to give up within the retry time
        // set above.
        return Answer::json(500, R"({"error":{"code":500000,"message":"Broken."}})");
    });
    m_window->translateAction()->trigger();
    QVERIFY(waitForRunEnd());
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.at(0).icon, QMessageBox::Critical);
    QVERIFY2(m_messages.at(0).text.contains(u"500"), qPrintable(m_messages.at(0).text));
    QVERIFY(!m_messages.at(0).text.contains(u"azure-test-key"));
    QVERIFY(!m_window->isRunning());
}

// One STOP or several gives the same result.
void RunControllerTest::stopEndsBeforeTheNextRow_data() {
    QTest::addColumn<int>("stopClicks");
    // The answer in flight is still stored however often STOP is pressed; nothing more is
    // sent.
    QTest::newRow("one STOP") << 1;
    QTest::newRow("three STOPs") << 3;
}

void RunControllerTest::stopEndsBeforeTheNextRow() {
    QFETCH(int, stopClicks);
    // Three requests of up to 1,000 lines, one at a time.
    QString pane;
    // 2500 lines split into requests of up to 1,000 lines: 1000, 1000 and 500.
    for (int i = 0; i < 2500; ++i)
        pane += u"line %1\n"_s.arg(i);
    Gui::WorkspacePage *page = azurePage(pane);
    // A single request at a time, so STOP pressed during the first request keeps the other two
    // from being sent.
    page->setFieldValue(u"AzureParallel"_s, u"1"_s);
    // The 100 ms delay keeps the first answer in flight while STOP is pressed.
    m_server.setHandler(azureService(100));
    QStringList seenAfterStop;
    // The window as context: the connection ends with this test's window.
    connect(&m_server, &FakeHttpServer::requestReceived, m_window.get(), [&, stopClicks] {
        for (int i = 0; i < stopClicks; ++i)
            m_window->stopButton()->click();
        // At once a sign that STOP was seen, and no second press to drop the answers coming.
        seenAfterStop = {m_window->statusText(1), m_window->stopButton()->text(),
                         m_window->stopButton()->isEnabled() ? u"enabled"_s : u"disabled"_s,
                         m_window->stopAction()->isEnabled() ? u"Esc"_s : u"no Esc"_s};
    });
    m_window->translateAction()->trigger();
    QVERIFY(waitForRunEnd());
    QCOMPARE(seenAfterStop,
             (QStringList{u"Stopping\u2026"_s, u"Stopping\u2026"_s, u"disabled"_s, u"no Esc"_s}));
    QCOMPARE(m_finished->at(0).at(1).value<Engines::RunOutcome>().kind,
             Engines::RunOutcome::Kind::Stopped);
    QCOMPARE(m_server.requestCount(), 1);
    // The answer in flight still fills rows 0 to 999. Row 1000 stays empty.
    QCOMPARE(m_finished->at(0).at(1).value<Engines::RunOutcome>().rowsTranslated, 1000);
    QCOMPARE(page->rows()->translation(0), u"JA:line 0"_s);
    QCOMPARE(page->rows()->translation(1000), QString());
    QVERIFY(m_window->translateButton()->isVisible());
    // The next run finds STOP as it should be.
    QCOMPARE(m_window->stopButton()->text(), u"STOP"_s);
    QVERIFY(m_window->stopButton()->isEnabled());
    // 2500 − 1000 = 1500 rows left.
    QCOMPARE(m_window->statusText(1), u"Rows translated: 1000, failed: 0, left: 1500"_s);
}

// Many lines go in one request and their answers come back over time: the list follows the
// furthest answered row, not the first row of the exchange.
void RunControllerTest::listFollowsTheAnswers() {
    // With 2500 lines and one request at a time, the first 1,000 rows are answered before the
    // second request arrives.
    QString pane;
    for (int i = 0; i < 2500; ++i)
        pane += u"line %1\n"_s.arg(i);
    Gui::WorkspacePage *page = azurePage(pane);
    page->setFieldValue(u"AzureParallel"_s, u"1"_s);
    m_server.setHandler(azureService(50));
    QList<bool> answeredRowInView;
    QTableView *list = page->resultView();
    connect(&m_server, &FakeHttpServer::requestReceived, m_window.get(), [&] {
        // The first request has no answered rows to look at yet, so sampling starts with the
        // second.
        if (m_server.requestCount() < 2)
            return;
        // The first 1,000 rows have their answers: the list shows where the run is now.
        const int top = list->rowAt(0);
        // rowAt() gives the rows at the top and bottom of the viewport. Row 1000 has to lie
        // between them.
        const int bottom = list->rowAt(list->viewport()->height() - 1);
        answeredRowInView.append(top <= 1000 && 1000 <= bottom);
    });
    m_window->translateAction()->trigger();
    QVERIFY(waitForRunEnd());
    QVERIFY(!answeredRowInView.isEmpty());
    QCOMPARE(answeredRowInView.constFirst(), true);
}

// The status bar shows the workspace in front: a run's count and summary stay with the tab
// that ran, and go when that tab's rows are replaced.
void RunControllerTest::statusBarBelongsToTheTabInFront() {
    // Each tab keeps its own count and summary.
    Gui::WorkspacePage *page = azurePage(u"Hello.\nGood morning!"_s);
    m_window->translateAction()->trigger();
    QVERIFY(waitForRunEnd());
    const QString count = m_window->statusText(0);
    QVERIFY(count.startsWith(u"Sent Characters: "));
    const QString summary = u"Rows translated: 2, failed: 0, left: 0"_s;
    QCOMPARE(m_window->statusText(1), summary);

    m_window->setActiveWorkspace(EngineId::OpenAI);
    // OpenAI never ran, so both panels are empty while it is in front.
    QCOMPARE(m_window->statusText(0), QString());
    QCOMPARE(m_window->statusText(1), QString());
    m_window->setActiveWorkspace(EngineId::Azure);
    QCOMPARE(m_window->statusText(0), count);
    QCOMPARE(m_window->statusText(1), summary);

    // Edit twice: the rows are made anew from the pane, without translations.
    m_window->findChild<QToolButton *>(u"ButtonEdit"_s)->click();
    m_window->findChild<QToolButton *>(u"ButtonEdit"_s)->click();
    QVERIFY(page->isResultView());
    QCOMPARE(m_window->statusText(1), QString());
    QCOMPARE(m_window->statusText(0), QString());
}
// Rows 1 and 3 are selected among four rows that already have translations.
void RunControllerTest::listTranslateSendsSelectedRowsAndIsRefusedWhileRunning() {
    Gui::WorkspacePage *page = azurePage(QString());
    page->rows()->setRows(
        {{u"r0"_s, u"t0"_s}, {u"r1"_s, u"t1"_s}, {u"r2"_s, u"t2"_s}, {u"r3"_s, u"t3"_s}});
    page->showResultView();
    for (int row : {1, 3})
        page->selectionModel()->select(page->rows()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_server.setHandler(azureService(30));
    QString row1AtStart;
    QString row3AtStart;
    int refused = 0;
    // Checked when row 1 starts: row 1's old translation is already gone while row 3 still has
    // "t3". A second list command at this moment is refused.
    connect(&m_runs->driver(), &Engines::RunDriver::rowStarted, this, [&](int row) {
        if (row != 1)
            return;
        row1AtStart = page->rows()->translation(1);
        row3AtStart = page->rows()->translation(3);
        // A second list command while this run goes does not start another run.
        if (!m_runs->translateSelectedRows())
            ++refused;
    });
    m_window->translateSelectedAction()->trigger();
    QVERIFY(waitForRunEnd());
    QCOMPARE(m_finished->size(), 1);
    QCOMPARE(refused, 1);
    QCOMPARE(row1AtStart, QString());
    QCOMPARE(row3AtStart, u"t3"_s);
    // Unselected rows 0 and 2 keep "t0" and "t2".
    QCOMPARE(m_server.requestCount(), 1); // the two selected rows go together
    QCOMPARE(page->rows()->rowCount(), 4);
    QCOMPARE(page->rows()->translation(0), u"t0"_s);
    QCOMPARE(page->rows()->translation(1), u"JA:r1"_s);
    QCOMPARE(page->rows()->translation(2), u"t2"_s);
    QCOMPARE(page->rows()->translation(3), u"JA:r3"_s);
}

// "0,1" is not read as a number. The warning quotes the value, focus goes to Edit6 and nothing is
// sent.
void RunControllerTest::openAITemperatureThatIsNoNumberIsRefused() {
    m_window->setActiveWorkspace(EngineId::OpenAI);
    Gui::WorkspacePage *page = m_window->workspace(EngineId::OpenAI);
    page->setFieldValue(u"OpenAIKey"_s, u"sk-test"_s);
    page->setFieldValue(u"OpenAITemperature"_s, u"0,1"_s);
    page->textPane()->setPlainText(u"Hello."_s);
    m_messages.clear();
    m_window->translateAction()->trigger();
    QVERIFY(waitForRunEnd());
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.at(0).icon, QMessageBox::Warning);
    QVERIFY(m_messages.at(0).text.contains(u"\"0,1\""));
    QCOMPARE(QApplication::focusWidget(), page->fieldByName(u"Edit6"_s));
    QVERIFY(!page->isResultView());
    QCOMPARE(m_server.requestCount(), 0);
}

void RunControllerTest::factoryEngineAsksItsQuestionAndIsReleased() {
    // Each run gets a fresh engine from the factory; the window releases it when the run ends.
    ScriptedFactory factory;
    Engines::Readiness readiness =
        Engines::Readiness::question(u"Install Argos Translate?"_s, u"Python"_s);
    // readiness is captured by reference, so the second engine sees the value as changed below.
    factory.setUp = [&readiness](ScriptedEngine &engine) {
        Engines::EngineTraits traits;
        traits.showsCount = false;
        traits.firstRowStatus = u"Initializing, please wait..."_s;
        engine.setTraits(traits);
        engine.setReadiness(readiness);
    };
    m_runs->setEngineFactory(&factory);
    m_window->setActiveWorkspace(EngineId::Argos);
    Gui::WorkspacePage *page = m_window->workspace(EngineId::Argos);
    page->textPane()->setPlainText(u"one\ntwo"_s);
    m_messages.clear();
    Gui::setMessageHook([this](QWidget *, const Gui::MessageRequest &request) {
        m_messages.append(request);
        // Every box is answered Yes, including the install question.
        return QMessageBox::Yes;
    });

    m_window->translateAction()->trigger();
    QVERIFY(waitForRunEnd());
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.at(0).text, u"Install Argos Translate?"_s);
    // The first run built one engine. It recorded the single Yes and ended without a result view.
    QCOMPARE(factory.made.size(), 1);
    QVERIFY(factory.made.at(0));
    QCOMPARE(factory.made.at(0)->answers, QList<bool>{true});
    QVERIFY(!page->isResultView());

    // Ready now: a run without the count.
    readiness = Engines::Readiness::ready();
    QStringList panel1;
    connect(&m_runs->driver(), &Engines::RunDriver::statusText, this,
            [&](int panel, const QString &text) {
                if (panel == 1)
                    panel1.append(text);
            });
    // Cleared so waitForRunEnd() waits for this run rather than counting the first.
    m_finished->clear();
    m_window->translateAction()->trigger();
    QVERIFY(waitForRunEnd());
    QCOMPARE(page->rows()->translation(1), u"two!"_s);
    QCOMPARE(m_window->statusText(0), QString());
    QCOMPARE(panel1.constFirst(), u"Initializing, please wait..."_s);
    QCOMPARE(factory.made.size(), 2);
    QCOMPARE(factory.made.at(1)->endCount, 1);
    // Both engines are still alive until deferred deletions are processed. Afterwards both
    // QPointers are null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!factory.made.at(0));
    QVERIFY(!factory.made.at(1));
}

// Saves a picture of the window as row 2 starts, to MIRELUND_SCREENSHOT if it is set, otherwise
// into the data folder, which cleanup() empties.
void RunControllerTest::screenshotWhileRunning() {
    azurePage(u"Hello.\nGood morning!\nWhat is your name?\nOne more line"_s);
    m_server.setHandler(azureService(30));
    QString path;
    connect(&m_runs->driver(), &Engines::RunDriver::rowStarted, this, [&](int row) {
        if (row != 2)
            return;
        path = QDir(m_dataDir.path()).filePath(u"run-screenshot.png"_s);
        m_window->grab().save(qEnvironmentVariable("MIRELUND_SCREENSHOT", path));
    });
    m_window->translateAction()->trigger();
    QVERIFY(waitForRunEnd());
    // A non-empty path shows the grab happened during the run.
    QVERIFY(!path.isEmpty());
}

QTEST_MAIN(RunControllerTest)
#include "tst_runcontroller.moc"
