// End-to-end runs of mirelund-cli as a user starts it, against a fake Azure service.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <qplatformdefs.h>

#include <csignal>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "batch/office/translatabledocument.h"
#include "fakehttpserver.h"
#include "testfiles.h"
#include "zipparts.h"

namespace {

// Azure's answer for one line: the text in brackets after the target code.
FakeHttpServer::Answer azureAnswer(const FakeHttpServer::Request &request) {
    const QJsonArray body = QJsonDocument::fromJson(request.body).array();
    const QString text = body.at(0).toObject().value("Text").toString();
    const QString to = request.query.queryItemValue("to");
    QJsonObject translation;
    translation.insert("text", QString("<" + to + ">" + text));
    translation.insert("to", to);
    QJsonObject item;
    item.insert("translations", QJsonArray{translation});
    const QJsonArray answer{item};
    return FakeHttpServer::Answer::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

class TestMirelundCli : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    FakeHttpServer m_azure;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    void writeFile(const QString &name, const QByteArray &bytes) {
        writeTestFile(path(name), bytes);
    }
    QByteArray readFile(const QString &name) { return readTestFile(path(name)); }

    // Runs the program while the event loop keeps serving the fake service.
    CliRun run(const QStringList &arguments, const QByteArray &stdinBytes = {},
               const QStringList &extraEnv = {}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MIRELUND_DATA_DIR", path("data"));
        env.insert("MIRELUND_KEYRING", "off");
        env.insert("MIRELUND_AZURE_KEY", "test-key");
        env.insert("MIRELUND_AZURE_ENDPOINT", m_azure.urlText());
        for (const QString &pair : extraEnv)
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(MIRELUND_BIN_DIR "/mirelund-cli"), arguments);
        process.write(stdinBytes);
        process.closeWriteChannel();
        CliRun result;
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitCode();
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(path("data")));
        QVERIFY(m_azure.listen());
        m_azure.setHandler(azureAnswer);
        writeFile("in.txt", "Hello.\r\n\r\n  Good morning!\r\nWhat is your name?\r\n");
    }

    void init() { m_azure.clearRequests(); }

    void batchSwitchesAndLongOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray txt = "<ja>Hello.\r\n<ja>  Good morning!\r\n<ja>What is your name?\r\n";
        QTest::newRow("window switches, txt")
            << QStringList{"-input", path("in.txt"), "-output", path("out.txt"), "-api",
                           "azure",  "-from",        "English", "-to",           "Japanese"}
            << "out.txt" << txt;
        QTest::newRow("engine id in capitals")
            << QStringList{"-input", path("in.txt"), "-output", path("caps.txt"), "-api", "AZURE",
                           "-from",  "english",      "-to",     "japanese"}
            << "caps.txt" << txt;
        QTest::newRow("long options, csv")
            << QStringList{"--input", path("in.txt"), "--output", path("out.csv"), "--engine",
                           "azure",   "--from",       "English",  "--to",          "German"}
            << "out.csv"
            << QByteArray("Hello.,<de>Hello.\r\n"
                          "  Good morning!,<de>  Good morning!\r\n"
                          "What is your name?,<de>What is your name?\r\n");
        QTest::newRow("multi-word language name")
            << QStringList{"-input", path("in.txt"), "-output", path("pt.txt"), "-api",    "azure",
                           "-from",  "English",      "-to",     "Portuguese",   "(Brazil)"}
            << "pt.txt"
            << QByteArray("<pt>Hello.\r\n<pt>  Good morning!\r\n<pt>What is your name?\r\n");
        QTest::newRow("file name holding a switch text")
            << QStringList{"-input", path("in.txt"), "-output", path("how-to.txt"), "-api", "azure",
                           "-from",  "English",      "-to",     "Japanese"}
            << "how-to.txt" << txt;
    }
    void batchSwitchesAndLongOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        QFETCH(QByteArray, expected);
        const CliRun r = run(arguments);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(readFile(output), expected);
        QCOMPARE(m_azure.requestCount(), 3); // the blank line is never sent
    }

    // A document in, the same document out with each segment translated once.
    void documentToDocument_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("docx") << "report.docx";
        QTest::newRow("xlsx") << "prices.xlsx";
    }
    void documentToDocument() {
        QFETCH(QString, input);
        const QString source = QStringLiteral(MIRELUND_FIXTURES_DIR "/documents/") + input;
        const QString output = path("es-" + input);
        const CliRun r =
            run({"-i", source, "-o", output, "-e", "azure", "-f", "English", "-t", "Spanish"});
        QCOMPARE(r.exitCode, 0);
        QString error;
        const auto before = Batch::TranslatableDocument::open(source, &error);
        const auto after = Batch::TranslatableDocument::open(output, &error);
        QVERIFY2(before && after, qPrintable(error));
        QStringList expected;
        for (const QString &segment : before->segments())
            expected.append("<es>" + segment);
        QCOMPARE(after->segments(), expected);
        QCOMPARE(m_azure.requestCount(), int(before->segments().size()));
        QCOMPARE(storedZipEntries(output).keys(), storedZipEntries(source).keys());
    }

    // A damaged document or an output naming the input is refused before anything is sent.
    void documentRefusals() {
        writeFile("broken.docx", "PK\x03\x04 not really a zip");
        CliRun r = run({"-i", path("broken.docx"), "-o", path("broken.es.docx"), "-e", "azure",
                        "-f", "English", "-t", "Spanish"});
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.err.contains("broken.docx"), r.err.constData());
        QVERIFY(!QFileInfo::exists(path("broken.es.docx")));

        QFile::copy(QStringLiteral(MIRELUND_FIXTURES_DIR "/documents/report.docx"),
                    path("same.docx"));
        const QByteArray original = readFile("same.docx");
        r = run({"-i", path("same.docx"), "-o", path("same.docx"), "-e", "azure", "-f", "English",
                 "-t", "Spanish"});
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(readFile("same.docx"), original);
        QCOMPARE(m_azure.requestCount(), 0);
    }

    void stdinToStdout() {
        const CliRun r = run({"-i", "-", "-o", "-", "-e", "azure", "-f", "English", "-t", "French"},
                             "one\n\ntwo\n");
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("<fr>one\n<fr>two\n"));
    }

    // Languages by name or by the code in brackets; a language the engine does not have is a
    // usage error that names the closest entries, and nothing is sent.
    void languagesByNameOrCode_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("sentFrom");
        QTest::addColumn<QString>("sentTo");
        QTest::addColumn<QString>("message");
        QTest::newRow("names") << "English"
                               << "Klingon" << 0 << "en"
                               << "tlh-Latn"
                               << "";
        QTest::newRow("codes") << "en"
                               << "PT-pt" << 0 << "en"
                               << "pt-pt"
                               << "";
        QTest::newRow("unknown target")
            << "English"
            << "Klingonese" << 2 << ""
            << ""
            << "No language \"Klingonese\" for this engine. Closest: Klingon";
        QTest::newRow("unknown source") << "Englsh"
                                        << "German" << 2 << ""
                                        << ""
                                        << "Closest: English [en]";
    }
    void languagesByNameOrCode() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, exitCode);
        QFETCH(QString, sentFrom);
        QFETCH(QString, sentTo);
        QFETCH(QString, message);
        m_azure.clearRequests();
        const CliRun r = run({"-i", "-", "-o", "-", "-e", "azure", "-f", from, "-t", to}, "one\n");
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message.toUtf8()), r.err.constData());
        if (exitCode != 0) {
            QCOMPARE(m_azure.requestCount(), 0);
            return;
        }
        QCOMPARE(m_azure.lastRequest().query.queryItemValue("from"), sentFrom);
        QCOMPARE(m_azure.lastRequest().query.queryItemValue("to"), sentTo);
    }

    void failures_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("switches out of order")
            << QStringList{"-output", "o.txt", "-input", "in.txt", "-api",
                           "azure",   "-from", "a",      "-to",    "b"}
            << QStringList{} << 2 << QByteArray("Invalid Command Line Arguments!");
        QTest::newRow("missing option")
            << QStringList{"--input", "in.txt", "--engine", "azure", "--from", "a", "--to", "b"}
            << QStringList{} << 2 << QByteArray("Missing --output");
        QTest::newRow("unknown engine")
            << QStringList{"-i", "in.txt", "-o", "o.txt", "-e", "babel", "-f", "a", "-t", "b"}
            << QStringList{} << 2 << QByteArray("Unknown engine \"babel\"");
        QTest::newRow("input missing")
            << QStringList{"-i", path("nothere.txt"), "-o", path("o1.txt"), "-e", "azure",
                           "-f", "English",           "-t", "German"}
            << QStringList{} << 3 << QByteArray("nothere.txt");
        QTest::newRow("output folder missing")
            << QStringList{"-i", path("in.txt"), "-o", path("no/such/dir/o.txt"),
                           "-e", "azure",        "-f", "English",
                           "-t", "German"}
            << QStringList{} << 3 << QByteArray("o.txt");
        QTest::newRow("credentials missing")
            << QStringList{"-i",    path("in.txt"), "-o",      path("o2.txt"), "-e",
                           "azure", "-f",           "English", "-t",           "German"}
            << QStringList{"MIRELUND_AZURE_KEY="} << 4
            << QByteArray("Please enter your credentials for Microsoft Azure.");
        QTest::newRow("output is a folder")
            << QStringList{"-i",    path("in.txt"), "-o",      path("data"), "-e",
                           "azure", "-f",           "English", "-t",         "German"}
            << QStringList{} << 3 << QByteArray("it is a folder");
    }
    void failures() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, env);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        m_azure.clearRequests();
        const CliRun r = run(arguments, {}, env);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), r.err.constData());
        QCOMPARE(m_azure.requestCount(), 0); // nothing is paid for before the error
        QVERIFY(!QFile::exists(path("o1.txt")));
        QVERIFY(!QFile::exists(path("o2.txt")));
    }

    void serviceFailureSavesWhatWasDone() {
        FakeHttpServer failing;
        QVERIFY(failing.listen());
        failing.enqueue(azureAnswer(
            {"POST", "/translate", {}, QUrlQuery("to=de"), {}, R"([{"Text":"first"}])", 0}));
        failing.setDefaultAnswer(FakeHttpServer::Answer::json(
            400, R"({"error":{"code":400036,"message":"The target language is not valid."}})"));
        const CliRun r = run(
            {"-i", "-", "-o", path("partial.txt"), "-e", "azure", "-f", "English", "-t", "German"},
            "first\nsecond\nthird\n", {"MIRELUND_AZURE_ENDPOINT=" + failing.urlText()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("The target language is not valid."), r.err.constData());
        QCOMPARE(readFile("partial.txt"), QByteArray("<de>first\r\n\r\n\r\n"));
        QCOMPARE(failing.requestCount(), 2);
    }

    // A run that ends early with nothing translated never blanks an existing file.
    void nothingTranslatedLeavesTheFileAlone_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray("{}");
        QTest::newRow("refused request")
            << 400
            << QByteArray(
                   R"({"error":{"code":400036,"message":"The target language is not valid."}})");
    }
    void nothingTranslatedLeavesTheFileAlone() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeHttpServer failing;
        QVERIFY(failing.listen());
        failing.setDefaultAnswer(FakeHttpServer::Answer::json(status, body));
        writeFile("kept.txt", "earlier results\n");
        const CliRun r =
            run({"-i", "-", "-o", path("kept.txt"), "-e", "azure", "-f", "English", "-t", "German"},
                "first\nsecond\n", {"MIRELUND_AZURE_ENDPOINT=" + failing.urlText()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("was not written"), r.err.constData());
        QCOMPARE(readFile("kept.txt"), QByteArray("earlier results\n"));
    }

    // A FIFO or a device is written in place: the data reaches its reader and the name stays
    // what it was.
    void specialOutputsAreWrittenInPlace() {
        const QString fifo = path("results.fifo");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QProcess reader;
        reader.start("cat", {fifo});
        QVERIFY(reader.waitForStarted());
        CliRun r =
            run({"-i", "-", "-o", fifo, "-e", "azure", "-f", "English", "-t", "German"}, "one\n");
        QCOMPARE(r.exitCode, 0);
        QVERIFY(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 10000));
        QCOMPARE(reader.readAllStandardOutput(), QByteArray("<de>one\r\n"));
        QT_STATBUF info;
        QVERIFY(QT_STAT(QFile::encodeName(fifo).constData(), &info) == 0);
        QVERIFY(S_ISFIFO(info.st_mode));

        r = run({"-i", "-", "-o", "/dev/null", "-e", "azure", "-f", "English", "-t", "German"},
                "one\n");
        QCOMPARE(r.exitCode, 0);
        QVERIFY(QT_STAT("/dev/null", &info) == 0);
        QVERIFY(S_ISCHR(info.st_mode));
    }

    // Ctrl-C while the input is still being read ends the program at once: nothing is sent
    // and nothing is written.
    void interruptWhileReadingInputSendsNothing() {
        m_azure.clearRequests();
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MIRELUND_DATA_DIR", path("data"));
        env.insert("MIRELUND_KEYRING", "off");
        env.insert("MIRELUND_AZURE_KEY", "k");
        env.insert("MIRELUND_AZURE_ENDPOINT", m_azure.urlText());
        process.setProcessEnvironment(env);
        process.start(
            QStringLiteral(MIRELUND_BIN_DIR "/mirelund-cli"),
            {"-i", "-", "-o", path("never3.txt"), "-e", "azure", "-f", "English", "-t", "German"});
        QVERIFY(process.waitForStarted());
        process.write("a\nb\n"); // standard input stays open: the program is still reading
        QTest::qWait(500);
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000));
        QCOMPARE(m_azure.requestCount(), 0);
        QVERIFY(!QFile::exists(path("never3.txt")));
    }

    void interruptStopsAfterTheLineInProgress() {
        FakeHttpServer slow;
        QVERIFY(slow.listen());
        slow.setHandler(
            [](const FakeHttpServer::Request &request) { return azureAnswer(request).after(300); });
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MIRELUND_DATA_DIR", path("data"));
        env.insert("MIRELUND_KEYRING", "off");
        env.insert("MIRELUND_AZURE_KEY", "k");
        env.insert("MIRELUND_AZURE_ENDPOINT", slow.urlText());
        process.setProcessEnvironment(env);
        process.start(
            QStringLiteral(MIRELUND_BIN_DIR "/mirelund-cli"),
            {"-i", "-", "-o", path("stopped.txt"), "-e", "azure", "-f", "English", "-t", "German"});
        process.write("a\nb\nc\nd\ne\n");
        process.closeWriteChannel();
        QVERIFY(slow.waitForRequests(2, 10000));
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000));
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(slow.requestCount(), 2); // the second line finishes, no third is sent
        QCOMPARE(readFile("stopped.txt"), QByteArray("<de>a\r\n<de>b\r\n\r\n\r\n\r\n"));
    }

    void helpVersionAndLanguages() {
        CliRun r = run({"--help"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains("Exit codes"));
        r = run({"--version"});
        QCOMPARE(r.out, QByteArray("mirelund-cli 4.8.0.0\n"));
        r = run({"--list-languages", "argos"});
        QCOMPARE(r.exitCode, 0);
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 95);
        QCOMPARE(lines.at(17), QByteArray("English [en]"));
        r = run({"--list-languages", "openai"});
        QVERIFY(r.out.startsWith("From:\nAuto Detect\nAfrikaans [af]\n"));
    }
};

QTEST_GUILESS_MAIN(TestMirelundCli)
#include "tst_mirelundcli.moc"
