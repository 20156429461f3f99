// The window program started with the batch switches: it loads, translates, saves and ends,
// or says the arguments are invalid and stays for interactive use.

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "commandlinerun.h"
#include "fakehttpserver.h"
#include "formats/office/translatabledocument.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "runcontroller.h"
#include "testfiles.h"
#include "workspacepage.h"

using Engines::EngineId;

namespace {

// Answers like Azure: "<to>" before the line it was sent.
FakeHttpServer::Answer azureAnswer(const FakeHttpServer::Request &request) {
    // Reads the body as a JSON array of objects with a "Text" member. It answers with one item per
    // element, each holding translations[0].text as "<" + the query's to + ">" + the text; for
    // to=pt, "Hello." becomes "<pt>Hello.".
    QJsonArray answer;
    for (const QJsonValue &element : QJsonDocument::fromJson(request.body).array()) {
        const QString text = element.toObject().value("Text").toString();
        QJsonObject translation;
        translation.insert("text", QString("<" + request.query.queryItemValue("to") + ">" + text));
        QJsonObject item;
        item.insert("translations", QJsonArray{translation});
        answer.append(item);
    }
    // The compact JSON array is sent with status 200, in the same order as the lines came in.
    return FakeHttpServer::Answer::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

} // namespace

// Each test builds a fresh window with translation runs and an Azure key. The Azure endpoint
// points at a local HTTP server, and a CommandLineRun's finish action only records its calls and
// exit code.
class TestCommandLineRun : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    FakeHttpServer m_azure;
    std::unique_ptr<Gui::MainWindow> m_window;
    Gui::RunController *m_runs = nullptr;
    QList<Gui::MessageRequest> m_messages;
    int m_finishCalls = 0;
    // Stays -1 until the finish action is first called.
    int m_finishCode = -1;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The finish action is replaced, so the test sees each end of a batch as a count and a code.
    Gui::CommandLineRun *batch(const QStringList &arguments) {
        auto *run = new Gui::CommandLineRun(*m_window, *m_runs, arguments);
        run->setFinishAction([this](int exitCode) {
            ++m_finishCalls;
            m_finishCode = exitCode;
        });
        return run;
    }

    QByteArray readFile(const QString &name) { return readTestFile(path(name)); }

    // Text of the status bar label StatusBar1Panel<i>.
    QString panel(int i) const {
        return m_window->findChild<QLabel *>(QStringLiteral("StatusBar1Panel%1").arg(i))->text();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(path("data")));
        qputenv("MIRELUND_DATA_DIR", path("data").toUtf8());
        qputenv("MIRELUND_KEYRING", "off");
        QVERIFY(m_azure.listen());
        m_azure.setHandler(azureAnswer);
        qputenv("MIRELUND_AZURE_ENDPOINT", m_azure.urlText().toUtf8());
        QFile in(path("in.txt"));
        QVERIFY(in.open(QIODevice::WriteOnly));
        // The blank middle line is not sent: the saved CSV in batchTranslatesSavesAndEnds has only
        // two rows.
        in.write("Hello.\n\nGood morning!\n");
    }

    void init() {
        m_messages.clear();
        m_finishCalls = 0;
        m_azure.clearRequests();
        Gui::setMessageHook([this](QWidget *, const Gui::MessageRequest &request) {
            m_messages.append(request);
            return QMessageBox::Ok;
        });
        m_window = std::make_unique<Gui::MainWindow>();
        m_runs = Gui::installTranslationRuns(*m_window);
        Gui::WorkspacePage *azure = m_window->workspace(EngineId::Azure);
        azure->setFieldValue("AzureKey", "test-key");
        // Cleared again after setup, so only messages raised by the test itself are counted.
        m_messages.clear();
    }

    void cleanup() {
        m_window.reset();
        Gui::setMessageHook({});
    }

    void batchTranslatesSavesAndEnds() {
        // The target comes as two arguments, "Portuguese" and "(Brazil)", and the source in lower
        // case; the run still sends "to=pt", as the "<pt>" in the output shows.
        Gui::CommandLineRun *run =
            batch({"-input", path("in.txt"), "-output", path("out.csv"), "-api", "AZURE", "-from",
                   "english", "-to", "Portuguese", "(Brazil)"});
        QSignalSpy saved(run, &Gui::CommandLineRun::saved);
        run->start();
        QVERIFY(saved.wait(10000));
        QCOMPARE(m_finishCalls, 1);
        QCOMPARE(m_finishCode, 0);
        QCOMPARE(m_window->activePageIndex(), int(EngineId::Azure));
        // Each CSV row is source,translation, ending in CRLF.
        QCOMPARE(readFile("out.csv"),
                 QByteArray("Hello.,<pt>Hello.\r\nGood morning!,<pt>Good morning!\r\n"));
        // The languages were chosen for this batch only.
        QFile settings(path("data/settings.ini"));
        if (settings.open(QIODevice::ReadOnly))
            QVERIFY(!settings.readAll().contains("AzureTo"));
    }

    // A document in and a document of its kind out: the translated document is written.
    void documentBatchWritesTheDocument() {
        const QString input = QStringLiteral(MIRELUND_FIXTURES_DIR "/documents/prices.xlsx");
        Gui::CommandLineRun *run = batch({"-input", input, "-output", path("prices.de.xlsx"),
                                          "-api", "azure", "-from", "English", "-to", "German"});
        QSignalSpy saved(run, &Gui::CommandLineRun::saved);
        run->start();
        QVERIFY(saved.wait(10000));
        QCOMPARE(m_finishCode, 0);
        QString error;
        const auto document = Formats::TranslatableDocument::open(path("prices.de.xlsx"), &error);
        QVERIFY2(document, qPrintable(error));
        QCOMPARE(document->segments().first(), QStringLiteral("<de>Apple"));
        QVERIFY(document->segments().contains(QStringLiteral("<de>Second sheet")));
    }

    void hiddenIbmPageCanRunABatch() {
        Gui::CommandLineRun *run = batch({"-input", path("in.txt"), "-output", path("ibm.txt"),
                                          "-api", "ibm", "-from", "English", "-to", "German"});
        QSignalSpy saved(run, &Gui::CommandLineRun::saved);
        run->start();
        // The page is chosen at start, before any answer arrives.
        QCOMPARE(m_window->activePageIndex(), int(EngineId::Ibm));
        // No IBM credentials: the prompt is shown, then the (empty) list is saved.
        QVERIFY(saved.count() == 1 || saved.wait(10000));
        QVERIFY(!m_messages.isEmpty());
        QVERIFY(m_messages.constFirst().text.contains("IBM Cloud"));
        QCOMPARE(readFile("ibm.txt"), QByteArray());
        QCOMPARE(m_finishCode, 4); // scripts can tell the engine was not ready
    }

    // A switch missing, the switches out of order, and -output followed directly by the next
    // switch are all rejected.
    void invalidArgumentsKeepTheWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("missing -to")
            << QStringList{"-input", "a", "-output", "b", "-api", "azure", "-from", "English"};
        QTest::newRow("out of order") << QStringList{
            "-output", "b", "-input", "a", "-api", "azure", "-from", "English", "-to", "German"};
        QTest::newRow("empty value") << QStringList{
            "-input", "a", "-output", "-api", "azure", "-from", "English", "-to", "German"};
    }
    void invalidArgumentsKeepTheWindow() {
        QFETCH(QStringList, arguments);
        Gui::CommandLineRun *run = batch(arguments);
        QSignalSpy saved(run, &Gui::CommandLineRun::saved);
        run->start();
        // Invalid arguments are shown in status panel 0, and no request reaches the server. The
        // finish action is never called, so the window stays open, while exitCode() still reports
        // 2.
        QCOMPARE(panel(0), QStringLiteral("Invalid Command Line Arguments!"));
        QVERIFY(!m_runs->isRunning());
        QCOMPARE(m_azure.requestCount(), 0);
        QCOMPARE(saved.count(), 0);
        QCOMPARE(m_finishCalls, 0);
        QCOMPARE(run->exitCode(), 2);
    }

    void fileProblemsAreReportedAndNothingRuns_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("named");
        QTest::newRow("unreadable input") << "missing.txt"
                                          << "never.txt"
                                          << "missing.txt";
        QTest::newRow("output folder missing") << "in.txt"
                                               << "no/such/never.txt"
                                               << "never.txt";
    }
    // A file problem is reported in one message naming the file; in the missing-folder row that is
    // never.txt. Nothing is sent, no output is created, and exitCode() is 3 without the finish
    // action being called.
    void fileProblemsAreReportedAndNothingRuns() {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(QString, named);
        Gui::CommandLineRun *run = batch({"-input", path(input), "-output", path(output), "-api",
                                          "azure", "-from", "English", "-to", "German"});
        run->start();
        QVERIFY(!m_runs->isRunning());
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.constFirst().text.contains(named));
        QVERIFY(!QFile::exists(path(output)));
        QCOMPARE(m_azure.requestCount(), 0);
        QCOMPARE(m_finishCalls, 0);
        QCOMPARE(run->exitCode(), 3);
    }
};

QTEST_MAIN(TestCommandLineRun)
#include "tst_commandlinerun.moc"
