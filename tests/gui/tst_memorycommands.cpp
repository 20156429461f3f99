// The translation memory in the window: runs that reuse it, the list's Translate, pair editor
// corrections, the Options and File menu items and TMX / XLIFF results, against a fake Azure.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <memory>

#include "batch/rowmodel.h"
#include "fakehttpserver.h"
#include "filecommands.h"
#include "filedialogs.h"
#include "mainwindow.h"
#include "memorycommands.h"
#include "messagebox.h"
#include "paireditor.h"
#include "runcontroller.h"
#include "workspacepage.h"

using namespace Qt::StringLiterals;
using Engines::EngineId;
using Gui::FileDialogAnswer;
using Gui::FileDialogRequest;

namespace {

// Translates every line of a request by putting "JA:" before it.
FakeHttpServer::Answer azureAnswer(const FakeHttpServer::Request &request) {
    // Each element of the request body is read as an object and its "Text" value is answered in
    // the same position. For example, [{"Text":"Hi"}] comes back with status 200 as
    // [{"translations":[{"text":"JA:Hi","to":"ja"}]}]. A body that is not a JSON array yields an
    // empty array, so the answer is then "[]".
    QJsonArray answer;
    for (const QJsonValue &line : QJsonDocument::fromJson(request.body).array()) {
        const QString text = u"JA:"_s + line.toObject().value(u"Text").toString();
        answer.append(QJsonObject{
            {u"translations"_s, QJsonArray{QJsonObject{{u"text"_s, text}, {u"to"_s, u"ja"_s}}}}});
    }
    return FakeHttpServer::Answer::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

// Collects the "Text" of every line of every recorded request, in the order the server received
// them. The tests compare this with what should have left the memory since the last
// clearRequests().
QStringList linesSent(const QList<FakeHttpServer::Request> &requests) {
    QStringList lines;
    for (const FakeHttpServer::Request &request : requests) {
        for (const QJsonValue &line : QJsonDocument::fromJson(request.body).array())
            lines.append(line.toObject().value(u"Text").toString());
    }
    return lines;
}

} // namespace

// Every test gets a new window from init(). Message boxes and file dialogs go to hooks, so
// m_answer and m_answers script the user's replies and m_messages and m_requests record what was
// asked.
class MemoryCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void secondRunSendsNothingAndSaysSo();
    void listTranslateAsksAgainAndReplaces();
    void pairEditorCorrectionWins();
    void optionsMenuTurnsTheMemoryOffAndClearsIt();
    void fileMenuExportsAndImportsTmx();
    void resultsSaveAsTmxAndXliff();

private:
    Gui::WorkspacePage *azurePage(const QString &pane);
    bool run(QAction *action);
    QAction *action(const QString &name) const;

    // MIRELUND_DATA_DIR points here, so settings.ini and the stored translations land in this
    // folder. cleanup() empties it between tests.
    QTemporaryDir m_dataDir;
    FakeHttpServer m_server;
    std::unique_ptr<Gui::MainWindow> m_window;
    Gui::RunController *m_runs = nullptr;
    Gui::MemoryCommands *m_memory = nullptr;
    // Each message box shown by the window, in order. init() clears it, and so does azurePage().
    QList<Gui::MessageRequest> m_messages;
    // Returned for every message box. It is reset to Ok in init(), and tests set Yes or No before
    // a Clear Memory question.
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
    // The file dialog requests in order, kept so a test can check the filters offered.
    QList<FileDialogRequest> m_requests;
    // Answers queued for the file dialog hook, taken front first. When the queue is empty the hook
    // returns a default-constructed FileDialogAnswer.
    QList<FileDialogAnswer> m_answers;
};

// The variables are set once, before any window is built, so every window in this run reads them.
// The Azure endpoint is the fake server's address, so no request leaves the machine.
void MemoryCommandsTest::initTestCase() {
    QVERIFY(m_dataDir.isValid());
    qputenv("MIRELUND_DATA_DIR", m_dataDir.path().toUtf8());
    qputenv("MIRELUND_KEYRING", "off");
    QVERIFY(m_server.listen());
    qputenv("MIRELUND_AZURE_ENDPOINT", m_server.urlText().toUtf8());
}

// The hooks are installed before the MainWindow is constructed, so boxes or dialogs shown while
// the window builds are captured too. The server's handler is restored because some tests replace
// it.
void MemoryCommandsTest::init() {
    m_messages.clear();
    m_requests.clear();
    m_answers.clear();
    m_answer = QMessageBox::Ok;
    m_server.clearRequests();
    m_server.setHandler(azureAnswer);
    Gui::setMessageHook([this](QWidget *, const Gui::MessageRequest &request) {
        m_messages.append(request);
        return m_answer;
    });
    Gui::setFileDialogHook([this](QWidget *, const FileDialogRequest &request) {
        m_requests.append(request);
        return m_answers.isEmpty() ? FileDialogAnswer{} : m_answers.takeFirst();
    });
    // A fresh window per test, with the run, file and memory commands installed on it. The tests
    // find their actions on this window.
    m_window = std::make_unique<Gui::MainWindow>();
    m_runs = Gui::installTranslationRuns(*m_window);
    Gui::installFileCommands(*m_window);
    m_memory = Gui::installMemoryCommands(*m_window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// The window is destroyed while the hooks still capture, then the hooks are removed. The data
// folder is deleted and made again, empty, so no test sees the memory or settings of the one
// before.
void MemoryCommandsTest::cleanup() {
    m_window.reset();
    Gui::setMessageHook({});
    Gui::setFileDialogHook({});
    QDir(m_dataDir.path()).removeRecursively();
    QDir().mkpath(m_dataDir.path());
}

// Key and region are both filled so the credential check lets the run go ahead. A blank region
// makes the run stop with a prompt instead.
Gui::WorkspacePage *MemoryCommandsTest::azurePage(const QString &pane) {
    m_window->setActiveWorkspace(EngineId::Azure);
    Gui::WorkspacePage *page = m_window->workspace(EngineId::Azure);
    page->setFieldValue(u"AzureKey"_s, u"azure-test-key"_s);
    page->setFieldValue(u"AzureRegion"_s, u"westeurope"_s);
    page->textPane()->setPlainText(pane);
    m_messages.clear(); // the one-time notice about where keys are kept
    return page;
}

// The spy is created before trigger(), so a runFinished emitted during trigger() itself is still
// counted. Otherwise it waits up to 10 s, and false means the run never reported its end.
bool MemoryCommandsTest::run(QAction *trigger) {
    QSignalSpy finished(m_runs, &Gui::RunController::runFinished);
    trigger->trigger();
    return !finished.isEmpty() || finished.wait(10000);
}

// Looks the action up by object name. The result is null if no such action exists, which the tests
// check before using it.
QAction *MemoryCommandsTest::action(const QString &name) const {
    return m_window->findChild<QAction *>(name);
}

void MemoryCommandsTest::secondRunSendsNothingAndSaysSo() {
    Gui::WorkspacePage *page = azurePage(u"Hello.\nGood morning!"_s);
    // The first run fills the memory with both lines.
    QVERIFY(run(m_window->translateAction()));
    QCOMPARE(m_server.requestCount() > 0, true);
    m_server.clearRequests();

    // The first run leaves the page in its result view. Switching back lets the edited pane be
    // translated.
    page->showTextView();
    page->textPane()->setPlainText(u"Hello.\nGood morning!\nNew line"_s);
    QVERIFY(run(m_window->translateAction()));
    // Only the added third line reaches the server. "Hello." and "Good morning!" come from the
    // memory.
    QCOMPARE(linesSent(m_server.requests()), QStringList{u"New line"_s});
    QCOMPARE(page->rows()->translation(0), u"JA:Hello."_s);
    QCOMPARE(page->rows()->translation(2), u"JA:New line"_s);
    // 3 rows in total: 2 were served from memory and 1 was sent.
    QCOMPARE(m_window->statusText(1), u"Rows translated: 3 (2 from memory), failed: 0, left: 0"_s);
    // "New line" is 8 characters, so the sent-characters count ends in " 8".
    QVERIFY(m_window->statusText(0).endsWith(u" 8"_s)); // only "New line" was sent
    QVERIFY(m_messages.isEmpty());
}

// A list Translate asks the service again even for a row the memory already holds. Its new answer
// then replaces the stored one.
void MemoryCommandsTest::listTranslateAsksAgainAndReplaces() {
    Gui::WorkspacePage *page = azurePage(u"Hello.\nBye."_s);
    QVERIFY(run(m_window->translateAction()));
    // From here the service answers "JA2:", so a fresh answer can be told apart from a stored
    // "JA:" one.
    m_server.setHandler([](const FakeHttpServer::Request &request) {
        FakeHttpServer::Answer answer = azureAnswer(request);
        answer.body.replace("JA:", "JA2:");
        return answer;
    });
    m_server.clearRequests();
    // ClearAndSelect leaves row 1 ("Bye.") as the only selected row.
    page->selectionModel()->select(page->rows()->index(1, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QVERIFY(run(m_window->translateSelectedAction()));
    QCOMPARE(linesSent(m_server.requests()), QStringList{u"Bye."_s});
    QCOMPARE(page->rows()->translation(1), u"JA2:Bye."_s);

    // The fresh answer replaced the stored one.
    m_server.clearRequests();
    page->showTextView();
    // A full run after that sends nothing. Row 0 keeps the first answer and row 1 gets the
    // replacement from memory.
    QVERIFY(run(m_window->translateAction()));
    QCOMPARE(m_server.requestCount(), 0);
    QCOMPARE(page->rows()->translation(0), u"JA:Hello."_s);
    QCOMPARE(page->rows()->translation(1), u"JA2:Bye."_s);
}

// A translation corrected in the pair editor is stored in the memory. The next run uses the
// correction without asking the service.
void MemoryCommandsTest::pairEditorCorrectionWins() {
    Gui::WorkspacePage *page = azurePage(u"Hello.\nBye."_s);
    QVERIFY(run(m_window->translateAction()));
    const QModelIndex first = page->rows()->index(0, 0);
    // Row 0 is made the current row before the editor opens. The check after the rerun shows row 0
    // is the row that took the edit.
    page->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    Gui::PairEditor *editor = m_window->openPairEditor();
    QVERIFY(editor);
    editor->translationField()->setPlainText(u"こんにちは (edited)"_s);
    // Accepting the editor commits the edited text. The rerun below finds it in the memory.
    editor->accept();

    m_server.clearRequests();
    page->showTextView();
    QVERIFY(run(m_window->translateAction()));
    QCOMPARE(m_server.requestCount(), 0);
    QCOMPARE(page->rows()->translation(0), u"こんにちは (edited)"_s);
}

// The UseMemory1 option starts checked.
void MemoryCommandsTest::optionsMenuTurnsTheMemoryOffAndClearsIt() {
    QAction *use = action(u"UseMemory1"_s);
    QVERIFY(use);
    QVERIFY(use->isCheckable());
    QVERIFY(use->isChecked());
    Gui::WorkspacePage *page = azurePage(u"Hello."_s);
    QVERIFY(run(m_window->translateAction()));

    // Unchecking the option writes UseMemory=OFF to settings.ini in the data folder. With the
    // memory off, "Hello." is sent again even though it was stored.
    use->trigger();
    QVERIFY(!use->isChecked());
    QFile ini(m_dataDir.filePath(u"settings.ini"_s));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("UseMemory=OFF"));
    m_server.clearRequests();
    page->showTextView();
    QVERIFY(run(m_window->translateAction()));
    QCOMPARE(m_server.requestCount(), 1);

    // The option is turned back on before Clear Memory is tested, so a run can show whether the
    // stored line survived.
    use->trigger();
    QVERIFY(use->isChecked());
    QAction *clear = action(u"ClearMemory1"_s);
    QVERIFY(clear);
    // The clear command asks a Question first. Answering No keeps everything stored.
    m_answer = QMessageBox::No;
    clear->trigger();
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.constFirst().icon, QMessageBox::Question);
    m_server.clearRequests();
    page->showTextView();
    QVERIFY(run(m_window->translateAction()));
    QCOMPARE(m_server.requestCount(), 0); // "No" kept it

    // After Yes the memory is empty. requests were last cleared before the previous run, which
    // sent 0, so the single request counted here belongs to this run.
    m_answer = QMessageBox::Yes;
    clear->trigger();
    page->showTextView();
    QVERIFY(run(m_window->translateAction()));
    QCOMPARE(m_server.requestCount(), 1);
}

// The lines carry markup, an ampersand and an emoji, to check that export and import return them
// unchanged.
void MemoryCommandsTest::fileMenuExportsAndImportsTmx() {
    Gui::WorkspacePage *page = azurePage(u"<b>Tom & Jerry</b>\nEmoji 😀"_s);
    QVERIFY(run(m_window->translateAction()));
    const QString tmx = m_dataDir.filePath(u"export.tmx"_s);
    // The queued answer picks export.tmx as the file for the ExportTmx1 dialog.
    m_answers.append(FileDialogAnswer{{tmx}, 1});
    QAction *exportAction = action(u"ExportTmx1"_s);
    QVERIFY(exportAction);
    exportAction->trigger();
    QVERIFY(QFile::exists(tmx));
    QCOMPARE(m_requests.constLast().filters, QStringList{u"TMX File (*.tmx)"_s});

    m_answer = QMessageBox::Yes;
    // The memory is emptied (Yes to the question), so after the import any translation must have
    // come from the file.
    action(u"ClearMemory1"_s)->trigger();
    m_answers.append(FileDialogAnswer{{tmx}, 1});
    action(u"ImportTmx1"_s)->trigger();
    // The two pane lines give two imported translations.
    QCOMPARE(m_window->statusText(1), u"2 translations imported into the translation memory."_s);

    m_server.clearRequests();
    page->showTextView();
    QVERIFY(run(m_window->translateAction()));
    // Nothing is sent, and row 0 gets back the exported translation with its markup intact.
    QCOMPARE(m_server.requestCount(), 0);
    QCOMPARE(page->rows()->translation(0), u"JA:<b>Tom & Jerry</b>"_s);

    // A broken file is reported with its name and line.
    QFile broken(m_dataDir.filePath(u"broken.tmx"_s));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("<tmx version=\"1.4\">\n<body><tu>\n</tmx>\n");
    broken.close();
    m_messages.clear();
    m_answers.append(FileDialogAnswer{{broken.fileName()}, 1});
    action(u"ImportTmx1"_s)->trigger();
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.constFirst().text.contains(broken.fileName() + u", line 3"_s),
             qPrintable(m_messages.constFirst().text));
}

// Save on the result rows writes XLIFF or TMX. Both answers below differ only in the path, so the
// written format follows the name's .xlf or .tmx ending.
void MemoryCommandsTest::resultsSaveAsTmxAndXliff() {
    Gui::WorkspacePage *page = azurePage(u"One & two\nThree"_s);
    QVERIFY(run(m_window->translateAction()));
    // Row 1 is left without a translation, so its XLIFF target state differs from row 0's.
    page->rows()->setTranslation(1, QString());
    const QString xlf = m_dataDir.filePath(u"rows.xlf"_s);
    m_answers.append(FileDialogAnswer{{xlf}, 1});
    m_window->saveAction()->trigger();
    QVERIFY(m_requests.constLast().filters.contains(u"TMX File (*.tmx)"_s));
    QVERIFY(m_requests.constLast().filters.contains(u"XLIFF File (*.xlf)"_s));
    QFile file(xlf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList states;
    int units = 0;
    // Counts each trans-unit and collects each target's state attribute in document order. A
    // target with no state gives an empty string.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"trans-unit")
            ++units;
        if (xml.isStartElement() && xml.name() == u"target")
            states.append(xml.attributes().value(QLatin1String("state")).toString());
    }
    QVERIFY(!xml.hasError());
    QCOMPARE(units, 2);
    // The translated row 0 gives "translated". The emptied row 1 gives "needs-translation".
    QCOMPARE(states, (QStringList{u"translated"_s, u"needs-translation"_s}));

    const QString tmx = m_dataDir.filePath(u"rows.tmx"_s);
    m_answers.append(FileDialogAnswer{{tmx}, 1});
    m_window->saveAction()->trigger();
    QFile tmxFile(tmx);
    QVERIFY(tmxFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = tmxFile.readAll();
    // The "&" in the source is written escaped inside <seg>.
    QVERIFY(bytes.contains("<seg>One &amp; two</seg>"));
    QVERIFY(bytes.contains("<tmx version=\"1.4\">"));
}

QTEST_MAIN(MemoryCommandsTest)
#include "tst_memorycommands.moc"
