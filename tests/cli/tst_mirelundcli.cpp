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

#include "badtranslations.h"
#include "clirun.h"
#include "fakehttpserver.h"
#include "fakeservices.h"
#include "formats/office/translatabledocument.h"
#include "formats/text/filewriter.h"
#include "glossary/glossarystore.h"
#include "memory/memorystore.h"
#include "testfiles.h"
#include "zipparts.h"

namespace {

// Azure's answer, element by element: the text in brackets after the target code.
FakeHttpServer::Answer azureAnswer(const FakeHttpServer::Request &request) {
    const QString to = request.query.queryItemValue("to");
    QJsonArray answer;
    // Each element of the JSON array body becomes one answer item in the same position, so the
    // program can pair answers with lines by index. The text is the request's "to" value in angle
    // brackets before the original, e.g. to=ja and Text "Hello." give "<ja>Hello.". A body that is
    // not a JSON array yields an empty array, still with status 200.
    for (const QJsonValue &element : QJsonDocument::fromJson(request.body).array()) {
        const QString text = element.toObject().value("Text").toString();
        QJsonObject translation;
        translation.insert("text", QString("<" + to + ">" + text));
        translation.insert("to", to);
        QJsonObject item;
        item.insert("translations", QJsonArray{translation});
        answer.append(item);
    }
    // Compact JSON with status 200, whatever the request carried.
    return FakeHttpServer::Answer::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

// The stand-in that answers some lines badly, for every line of a request.
FakeHttpServer::Answer badAnswers(const FakeHttpServer::Request &request) {
    QJsonArray answer;
    for (const QJsonValue &item : QJsonDocument::fromJson(request.body).array()) {
        const QString text = item.toObject().value("Text").toString();
        QJsonObject translation;
        // badTranslationOf gives the scripted bad answer for a known source line; any other line
        // comes back unchanged through value_or.
        translation.insert("text", badTranslationOf(text).value_or(text));
        translation.insert("to", request.query.queryItemValue("to"));
        answer.append(QJsonObject{{"translations", QJsonArray{translation}}});
    }
    return FakeHttpServer::Answer::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

// Azure's answer for every line of a request, however many it carries.
FakeHttpServer::Answer azureAnswerAll(const FakeHttpServer::Request &request) {
    // Builds the same answers as azureAnswer, line for line; killedRunResumesWithTheRest uses it,
    // with a delay, for its slow server.
    const QJsonArray body = QJsonDocument::fromJson(request.body).array();
    const QString to = request.query.queryItemValue("to");
    QJsonArray answer;
    for (const QJsonValue &line : body) {
        QJsonObject translation;
        translation.insert("text",
                           QString("<" + to + ">" + line.toObject().value("Text").toString()));
        translation.insert("to", to);
        QJsonObject item;
        item.insert("translations", QJsonArray{translation});
        answer.append(item);
    }
    return FakeHttpServer::Answer::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

// The lines a fake Azure was sent, in order.
QStringList linesSent(const QList<FakeHttpServer::Request> &requests) {
    // Flattens the "Text" fields of every recorded request body, request by request and line by
    // line within each, so tests can count lines sent or compare them as a set with the memory's
    // contents.
    QStringList lines;
    for (const FakeHttpServer::Request &request : requests) {
        for (const QJsonValue &line : QJsonDocument::fromJson(request.body).array())
            lines.append(line.toObject().value("Text").toString());
    }
    return lines;
}

} // namespace

// Holds one temporary folder and one fake Azure server for the whole test case; run() points every
// program start at both through environment variables, while tests that need other behaviour start
// their own FakeHttpServer and override the endpoint.
class TestMirelundCli : public QObject {
    Q_OBJECT
private:
    // Inputs, outputs and the program's data folder all live under this folder, which
    // QTemporaryDir removes when the test object is destroyed.
    QTemporaryDir m_dir;
    // Shared fake service: its handler is set once in initTestCase, and its recorded requests pile
    // up across tests unless init() or a test clears them.
    FakeHttpServer m_azure;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    void writeFile(const QString &name, const QByteArray &bytes) {
        writeTestFile(path(name), bytes);
    }
    QByteArray readFile(const QString &name) { return readTestFile(path(name)); }

    // Runs the program while the event loop keeps serving the fake service.
    CliRun run(const QStringList &arguments, const QByteArray &stdinBytes = {},
               const QStringList &extraEnv = {}) {
        // Starts from an empty environment, not the system one, so only these variables reach the
        // program: its settings and memory stay in the temporary data folder, the keyring is off,
        // and the Azure key and endpoint lead to m_azure.
        QProcessEnvironment env;
        env.insert("MIRELUND_DATA_DIR", path("data"));
        env.insert("MIRELUND_KEYRING", "off");
        env.insert("MIRELUND_AZURE_KEY", "test-key");
        env.insert("MIRELUND_AZURE_ENDPOINT", m_azure.urlText());
        // Each extra entry is "NAME=value" split at the first '=', so the value keeps any later
        // '=' and "MIRELUND_AZURE_KEY=" sets an empty key; entries come after the defaults and
        // override them, which is how tests swap in their own endpoint or data folder.
        for (const QString &pair : extraEnv)
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        return runCli(arguments, env, stdinBytes, 30000);
    }

    // Starts the program reading standard input, writing @p output, against @p azure; the test
    // feeds it and sends signals.
    void startFromStandardInput(QProcess &process, const FakeHttpServer &azure,
                                const QString &output, const QStringList &more = {}) {
        // Unlike run(), this starts from the system environment and returns at once, so the caller
        // can write to standard input and send signals while the program runs.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MIRELUND_DATA_DIR", path("data"));
        env.insert("MIRELUND_KEYRING", "off");
        env.insert("MIRELUND_AZURE_KEY", "k");
        env.insert("MIRELUND_AZURE_ENDPOINT", azure.urlText());
        process.setProcessEnvironment(env);
        // Input is standard input ("-"), the engine is azure from English to German, and any extra
        // switches in @p more follow -t.
        process.start(
            QStringLiteral(MIRELUND_BIN_DIR "/mirelund-cli"),
            QStringList{"-i", "-", "-o", output, "-e", "azure", "-f", "English", "-t", "German"} +
                more);
    }

private slots:
    void initTestCase() {
        // initTestCase runs once before all tests; every later test relies on the data folder and
        // in.txt made here.
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(path("data")));
        // A service that keeps failing is tried for a second here, not for two minutes.
        writeFile("data/settings.ini", "[Settings]\r\nRetrySeconds=1\r\n");
        // The fake must listen before any test reads its urlText() for the endpoint variable.
        QVERIFY(m_azure.listen());
        m_azure.setHandler(azureAnswer);
        // Three text lines and one blank line, with two leading spaces on the third, used by the
        // batch tests to show that blank lines are not sent and leading spaces survive.
        writeFile("in.txt", "Hello.\r\n\r\n  Good morning!\r\nWhat is your name?\r\n");
    }

    void init() {
        // init() runs before every test function and before each data row, so requestCount() and
        // the memory start from zero each time.
        m_azure.clearRequests();
        // Each test starts with an empty translation memory.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(path("data/memory.sqlite") + QLatin1String(suffix));
    }

    void batchSwitchesAndLongOptions_data() {
        // Rows differ in switch style (single dash, double dash), letter case of engine and
        // language, output format chosen by extension, and a language name split over two
        // arguments.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QByteArray>("expected");
        // Shared expectation: the blank input line leaves no line in a .txt output, leading spaces
        // pass through, and lines end in CRLF.
        const QByteArray txt = "<ja>Hello.\r\n<ja>  Good morning!\r\n<ja>What is your name?\r\n";
        QTest::newRow("window switches, txt")
            << QStringList{"-input", path("in.txt"), "-output", path("out.txt"), "-api",
                           "azure",  "-from",        "English", "-to",           "Japanese"}
            << "out.txt" << txt;
        QTest::newRow("engine id in capitals")
            << QStringList{"-input", path("in.txt"), "-output", path("caps.txt"), "-api", "AZURE",
                           "-from",  "english",      "-to",     "japanese"}
            << "caps.txt" << txt;
        // A .csv output holds "source,translation" per line; the leading spaces of "  Good
        // morning!" need no quoting.
        QTest::newRow("long options, csv")
            << QStringList{"--input", path("in.txt"), "--output", path("out.csv"), "--engine",
                           "azure",   "--from",       "English",  "--to",          "German"}
            << "out.csv"
            << QByteArray("Hello.,<de>Hello.\r\n"
                          "  Good morning!,<de>  Good morning!\r\n"
                          "What is your name?,<de>What is your name?\r\n");
        // "Portuguese" and "(Brazil)" arrive as two arguments after -to and must be read as one
        // language name; the fake then answers with the code "pt".
        QTest::newRow("multi-word language name")
            << QStringList{"-input", path("in.txt"), "-output", path("pt.txt"), "-api",    "azure",
                           "-from",  "English",      "-to",     "Portuguese",   "(Brazil)"}
            << "pt.txt"
            << QByteArray("<pt>Hello.\r\n<pt>  Good morning!\r\n<pt>What is your name?\r\n");
        // The output name "how-to.txt" contains "-to", which must not be taken for the -to switch.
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
        // Nothing goes to standard output when the output is a file.
        QVERIFY(r.out.isEmpty());
        QCOMPARE(readFile(output), expected);
        QCOMPARE(m_azure.requestCount(), 1); // the lines go together; the blank one never
        // Counting "Text" keys in the JSON body gives the lines in the one request: 3, one per
        // non-blank line of in.txt.
        QCOMPARE(m_azure.lastRequest().body.count("\"Text\""), 3);
    }

    // A document in, the same document out with each segment translated once.
    void documentToDocument_data() {
        QTest::addColumn<QString>("input");
        // Both names are files under the fixtures folder, opened read-only as sources.
        QTest::newRow("docx") << "report.docx";
        QTest::newRow("xlsx") << "prices.xlsx";
    }
    void documentToDocument() {
        QFETCH(QString, input);
        const QString source = QStringLiteral(MIRELUND_FIXTURES_DIR "/documents/") + input;
        // The translated copy is written inside the temporary folder, e.g. "es-report.docx".
        const QString output = path("es-" + input);
        const CliRun r =
            run({"-i", source, "-o", output, "-e", "azure", "-f", "English", "-t", "Spanish"});
        QCOMPARE(r.exitCode, 0);
        QString error;
        const auto before = Formats::TranslatableDocument::open(source, &error);
        const auto after = Formats::TranslatableDocument::open(output, &error);
        QVERIFY2(before && after, qPrintable(error));
        QStringList expected;
        // Each source segment prefixed once with "<es>", in source order: a segment translated
        // twice would read "<es><es>…" and fail the comparison.
        for (const QString &segment : before->segments())
            expected.append("<es>" + segment);
        QCOMPARE(after->segments(), expected);
        // Every segment is sent once (several go in one request).
        QCOMPARE(linesSent(m_azure.requests()).size(), before->segments().size());
        QCOMPARE(storedZipEntries(output).keys(), storedZipEntries(source).keys());
    }

    // A damaged document, an output naming the input (or a link to it), and a document output
    // from an input of another kind are refused before anything is sent.
    void documentRefusals_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        // A damaged document gives exit code 3 and names the file; the other rows are usage errors
        // with exit code 2.
        QTest::newRow("damaged") << "broken.docx"
                                 << "broken.es.docx" << 3 << "broken.docx";
        QTest::newRow("the input itself") << "same.docx"
                                          << "same.docx" << 2 << "is the document being translated";
        // link.docx is a symbolic link to same.docx, made in the test body, so the program must
        // see through the link to the input.
        QTest::newRow("a link to the input")
            << "same.docx"
            << "link.docx" << 2 << "is the document being translated";
        // A presentation cannot become a Word document or an HTML page, and plain text cannot
        // become a Word document; the message names the kind of output expected.
        QTest::newRow("slides into a Word document")
            << "slides.pptx"
            << "slides.docx" << 2
            << "is a Word document, which is written only from a Word document; the input";
        QTest::newRow("text into a Word document") << "notes.txt"
                                                   << "notes.docx" << 2 << "is not a document";
        QTest::newRow("slides into an HTML page")
            << "slides.pptx"
            << "slides.html" << 2
            << "is an HTML page, which is written only from an HTML page; the input";
    }
    void documentRefusals() {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        // The bytes start like a ZIP file but the rest is not one, so the damage shows only once
        // the program reads the contents.
        writeFile("broken.docx", "PK\x03\x04 not really a zip");
        writeFile("notes.txt", "Hello\n");
        const QString documents = QStringLiteral(MIRELUND_FIXTURES_DIR "/documents/");
        // QFile::copy and QFile::link do not replace an existing file, so after the first row
        // these calls fail quietly and later rows reuse the same files.
        QFile::copy(documents + "report.docx", path("same.docx"));
        QFile::copy(documents + "slides.pptx", path("slides.pptx"));
        QFile::link(path("same.docx"), path("link.docx"));
        // Kept to prove afterwards that no row changed the input, even the rows whose output names
        // it.
        const QByteArray original = readFile("same.docx");
        const CliRun r = run({"-i", path(input), "-o", path(output), "-e", "azure", "-f", "English",
                              "-t", "Spanish"});
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(says.toUtf8()), r.err.constData());
        // Every refusal must come before the first request to the service.
        QCOMPARE(m_azure.requestCount(), 0);
        QCOMPARE(readFile("same.docx"), original);
        // The link must still be a link: the program did not replace it with a regular file.
        QVERIFY(QFileInfo(path("link.docx")).isSymLink());
        // For the two rows whose output is the input or its link, the file already exists; for the
        // rest the program must not have created one.
        if (output != "same.docx" && output != "link.docx")
            QVERIFY(!QFileInfo::exists(path(output)));
    }

    // A template into a catalogue: each message translated into msgstr, flagged fuzzy, the
    // header set for the language; a plural message into a language whose plural forms are
    // not known is refused before anything is sent.
    void catalogues() {
        // A template with a header whose charset is a placeholder, one message with a reference
        // comment, and one plural message with two empty msgstr forms.
        writeFile("app.pot", "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; "
                             "charset=CHARSET\\n\"\n\n#: main.c:1\nmsgid \"Open\"\nmsgstr "
                             "\"\"\n\nmsgid \"%d file\"\nmsgid_plural \"%d files\"\n"
                             "msgstr[0] \"\"\nmsgstr[1] \"\"\n");
        CliRun r = run({"-i", path("app.pot"), "-o", path("de.po"), "-e", "azure", "-f", "English",
                        "-t", "German"});
        QCOMPARE(r.exitCode, 0);
        // The header gets charset UTF-8 plus Language and Plural-Forms lines for German; each
        // message is marked fuzzy after its reference comment; msgstr[0] comes from msgid and
        // msgstr[1] from msgid_plural; the empty header msgid is not sent.
        QCOMPARE(readFile("de.po"),
                 QByteArray("msgid \"\"\nmsgstr \"\"\n"
                            "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                            "\"Language: de\\n\"\n"
                            "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n"
                            "#: main.c:1\n#, fuzzy\nmsgid \"Open\"\nmsgstr \"<de>Open\"\n\n"
                            "#, fuzzy\nmsgid \"%d file\"\nmsgid_plural \"%d files\"\n"
                            "msgstr[0] \"<de>%d file\"\nmsgstr[1] \"<de>%d files\"\n"));
        // Cleared so the refusal below can be shown to send nothing.
        m_azure.clearRequests();
        r = run({"-i", path("app.pot"), "-o", path("tlh.po"), "-e", "azure", "-f", "English", "-t",
                 "Klingon"});
        // The plural message cannot be written into a language whose plural forms are unknown, so
        // the run fails with exit code 3 and names the template.
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.err.contains("app.pot") && r.err.contains("plural"), r.err.constData());
        QVERIFY(!QFileInfo::exists(path("tlh.po")));
        QCOMPARE(m_azure.requestCount(), 0);
    }

    void stdinToStdout() {
        // Standard input to standard output: the blank input line is dropped, and output lines end
        // in LF rather than the CRLF seen in file outputs.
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
        // A name or a code is accepted on either side; "Klingon" reaches the service as
        // "tlh-Latn".
        QTest::newRow("names") << "English"
                               << "Klingon" << 0 << "en"
                               << "tlh-Latn"
                               << "";
        // Codes match regardless of case: "PT-pt" is sent as "pt-pt".
        QTest::newRow("codes") << "en"
                               << "PT-pt" << 0 << "en"
                               << "pt-pt"
                               << "";
        // An unknown name is a usage error (exit code 2) whose message suggests the closest
        // language names.
        QTest::newRow("unknown target") << "English"
                                        << "Klingonese" << 2 << ""
                                        << ""
                                        << "No language \"Klingonese\" for azure. Closest: Klingon";
        // A misspelled source name, "Englsh", is matched to "English [en]" in the suggestion.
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
        // QByteArray::contains with an empty array is true, so rows with no message only check the
        // exit code here.
        QVERIFY2(r.err.contains(message.toUtf8()), r.err.constData());
        // A refused run must have sent nothing; there is no request whose query could be checked.
        if (exitCode != 0) {
            QCOMPARE(m_azure.requestCount(), 0);
            return;
        }
        // The codes the program chose appear as the from and to query items of the request.
        QCOMPARE(m_azure.lastRequest().query.queryItemValue("from"), sentFrom);
        QCOMPARE(m_azure.lastRequest().query.queryItemValue("to"), sentTo);
    }

    void failures_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        // The single-dash form takes its switches in a fixed order, so -output before -input is
        // refused with the legacy message.
        QTest::newRow("switches out of order")
            << QStringList{"-output", "o.txt", "-input", "in.txt", "-api",
                           "azure",   "-from", "a",      "-to",    "b"}
            << QStringList{} << 2 << QByteArray("Invalid Command Line Arguments!");
        // Any missing required long option is named in the message.
        QTest::newRow("missing option")
            << QStringList{"--input", "in.txt", "--engine", "azure", "--from", "a", "--to", "b"}
            << QStringList{} << 2 << QByteArray("Missing --output");
        QTest::newRow("unknown engine")
            << QStringList{"-i", "in.txt", "-o", "o.txt", "-e", "babel", "-f", "a", "-t", "b"}
            << QStringList{} << 2 << QByteArray("Unknown engine \"babel\"");
        // Missing input and missing output folders are file errors, exit code 3, and the message
        // names the file.
        QTest::newRow("input missing")
            << QStringList{"-i", path("nothere.txt"), "-o", path("o1.txt"), "-e", "azure",
                           "-f", "English",           "-t", "German"}
            << QStringList{} << 3 << QByteArray("nothere.txt");
        QTest::newRow("output folder missing")
            << QStringList{"-i", path("in.txt"), "-o", path("no/such/dir/o.txt"),
                           "-e", "azure",        "-f", "English",
                           "-t", "German"}
            << QStringList{} << 3 << QByteArray("o.txt");
        // The empty key overrides the default "test-key", giving exit code 4 and a request to
        // enter credentials.
        QTest::newRow("credentials missing")
            << QStringList{"-i",    path("in.txt"), "-o",      path("o2.txt"), "-e",
                           "azure", "-f",           "English", "-t",           "German"}
            << QStringList{"MIRELUND_AZURE_KEY="} << 4
            << QByteArray("Please enter your credentials for Microsoft Azure.");
        // A report whose folder is missing is a file error; --qa with no file name after it is a
        // usage error.
        QTest::newRow("report folder missing")
            << QStringList{"-i", path("in.txt"), "-o",   path("o3.txt"),
                           "-e", "azure",        "-f",   "English",
                           "-t", "German",       "--qa", path("no/such/dir/r.csv")}
            << QStringList{} << 3 << QByteArray("r.csv");
        QTest::newRow("report without a name")
            << QStringList{"-i", path("in.txt"), "-o", path("o3.txt"), "-e",  "azure",
                           "-f", "English",      "-t", "German",       "--qa"}
            << QStringList{} << 2 << QByteArray("--qa");
        // --parallel 0 is outside the allowed range 1 to 16.
        QTest::newRow("parallel out of range")
            << QStringList{"-i", path("in.txt"), "-o", path("o3.txt"), "-e",         "azure",
                           "-f", "English",      "-t", "German",       "--parallel", "0"}
            << QStringList{} << 2 << QByteArray("--parallel takes a number from 1 to 16");
    }
    void failures() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, env);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        m_azure.clearRequests();
        // The row's environment entries go in as overrides; there is no standard input.
        const CliRun r = run(arguments, {}, env);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), r.err.constData());
        // (o1.txt and o2.txt are the outputs of the only rows that get as far as checking input
        // and credentials.)
        QCOMPARE(m_azure.requestCount(), 0); // nothing is paid for before the error
        // Checked in every row: no row may leave either output behind.
        QVERIFY(!QFile::exists(path("o1.txt")));
        QVERIFY(!QFile::exists(path("o2.txt")));
    }

    // A stand-in answers some lines badly: the report lists exactly those rows with their
    // flags, stderr gives the count, and only --qa-strict changes the exit code.
    void qualityReportListsTheBadRows_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("report");
        // Exit code 1 comes only from --qa-strict; --qa alone reports but still exits with 0.
        QTest::newRow("report") << QStringList{"--qa", path("qa.csv")} << 0 << true;
        QTest::newRow("report, strict")
            << QStringList{"--qa", path("qa-strict.csv"), "--qa-strict"} << 1 << true;
        // --qa-strict with no report file still runs the checks and prints the count.
        QTest::newRow("strict without a report") << QStringList{"--qa-strict"} << 1 << false;
        QTest::newRow("no checks") << QStringList{} << 0 << false;
    }
    void qualityReportListsTheBadRows() {
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(bool, report);
        // A separate fake that answers with badAnswers, reached by overriding
        // MIRELUND_AZURE_ENDPOINT for this run only.
        FakeHttpServer standIn;
        QVERIFY(standIn.listen());
        standIn.setHandler(badAnswers);
        QByteArray input;
        // The report's header row, with CRLF line ends like its data rows.
        QByteArray expected = "Row,Source,Translation,Flags\r\n";
        int flagged = 0;
        // Every scripted row goes into the input, but only rows with flags reach the expected
        // report; the Row column is the 1-based input line, so if only the 2nd and 5th entries
        // have flags the report lists rows 2 and 5.
        for (qsizetype i = 0; i < badTranslations().size(); ++i) {
            const BadTranslation &row = badTranslations().at(i);
            input += row.source.toUtf8() + '\n';
            if (row.flags.isEmpty())
                continue;
            ++flagged;
            const QStringList fields{QString::number(i + 1), row.source, row.answer, row.flags};
            QStringList quoted;
            for (const QString &field : fields)
                quoted.append(Formats::quoteCsvField(field, u','));
            expected += quoted.join(u',').toUtf8() + "\r\n";
        }
        const CliRun r = run(QStringList{"-i", "-", "-o", path("qa-out.txt"), "-e", "azure", "-f",
                                         "English", "-t", "Japanese"} +
                                 options,
                             input, {"MIRELUND_AZURE_ENDPOINT=" + standIn.urlText()});
        QCOMPARE(r.exitCode, exitCode);
        // When a report is expected, options.at(1) is its path, since options then start with
        // "--qa".
        if (report)
            QCOMPARE(readTestFile(options.at(1)), expected);
        // Any option in the row turns the checks on: both --qa and --qa-strict make the program
        // print "N rows flagged" to standard error, and with no options it must not.
        const bool checked = !options.isEmpty();
        QCOMPARE(r.err.contains(QByteArray::number(flagged).append(" rows flagged")), checked);
        // The results are saved whatever the checks found.
        QCOMPARE(readFile("qa-out.txt").count('\n'), badTranslations().size());
    }

    // --parallel overrides the engine's setting for this run.
    void parallelRequests_data() {
        QTest::addColumn<QString>("parallel");
        // "together" says whether more than one request is expected to be open at the same time.
        QTest::addColumn<bool>("together");
        QTest::newRow("one at a time") << "1" << false;
        QTest::newRow("four") << "4" << true;
    }
    void parallelRequests() {
        QFETCH(QString, parallel);
        QFETCH(bool, together);
        FakeHttpServer openAI;
        QVERIFY(openAI.listen());
        // The OpenAI fake answers in the "Language:text" form seen in the expected output below.
        openAI.setHandler(FakeServices::openAI(300));
        const CliRun r =
            run({"-i", "-", "-o", "-", "-e", "openai", "-f", "English", "-t", "German",
                 "--parallel", parallel},
                "one\ntwo\nthree\nfour\nfive\nsix\n",
                {"MIRELUND_OPENAI_KEY=sk-test", "MIRELUND_OPENAI_ENDPOINT=" + openAI.urlText()});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("German:one\nGerman:two\nGerman:three\nGerman:four\n"
                                   "German:five\nGerman:six\n"));
        // Six lines give six requests for this engine, one per line, so there is something to run
        // in parallel.
        QCOMPARE(openAI.requestCount(), 6);
        // With --parallel 1 the fake never sees two open requests at once; with 4 it must.
        QCOMPARE(openAI.maxConcurrentRequests() > 1, together);
    }

    void refusedLineFailsAloneAndTheRestIsSaved() {
        FakeHttpServer failing;
        QVERIFY(failing.listen());
        // The batch is refused for its second line, which fails again on its own; the others
        // are translated.
        failing.setHandler([](const FakeHttpServer::Request &request) {
            // Any body holding "second" is refused: first the batch of all three lines, then that
            // line alone, while "first" and "third" alone are answered normally.
            if (request.body.contains("second"))
                return FakeHttpServer::Answer::json(
                    400,
                    R"({"error":{"code":400036,"message":"The target language is not valid."}})");
            return azureAnswer(request);
        });
        const CliRun r =
            run({"-i", "-", "-o", path("partial.txt"), "-e", "azure", "-f", "English", "-t",
                 "German", "--parallel", "1"},
                "first\nsecond\nthird\n", {"MIRELUND_AZURE_ENDPOINT=" + failing.urlText()});
        // One failed line makes the run fail with exit code 1 while the other lines are still
        // saved.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("The target language is not valid."), r.err.constData());
        // The failed line is left as an empty line in its place, so the output lines stay aligned
        // with the input lines.
        QCOMPARE(readFile("partial.txt"), QByteArray("<de>first\r\n\r\n<de>third\r\n"));
        // Four requests: the batch, then "first", "second" and "third" each on its own.
        QCOMPARE(failing.requestCount(), 4); // all three, then each alone
    }

    // A run that ends early with nothing translated never blanks an existing file.
    void nothingTranslatedLeavesTheFileAlone_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // A server error is retried, kept short by RetrySeconds=1 from initTestCase; the refused
        // request is the same 400 body used above.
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
        // No handler is set, so every request gets this one answer.
        failing.setDefaultAnswer(FakeHttpServer::Answer::json(status, body));
        // Existing contents that a run producing no translation must leave as they were.
        writeFile("kept.txt", "earlier results\n");
        const CliRun r =
            run({"-i", "-", "-o", path("kept.txt"), "-e", "azure", "-f", "English", "-t", "German"},
                "first\nsecond\n", {"MIRELUND_AZURE_ENDPOINT=" + failing.urlText()});
        QCOMPARE(r.exitCode, 1);
        // The message says the output was not written; the file's contents prove it.
        QVERIFY2(r.err.contains("was not written"), r.err.constData());
        QCOMPARE(readFile("kept.txt"), QByteArray("earlier results\n"));
    }

    // A FIFO or a device is written in place: the data reaches its reader and the name stays
    // what it was.
    void specialOutputsAreWrittenInPlace() {
        const QString fifo = path("results.fifo");
        // A named pipe in the temporary folder, readable and writable only by the owner.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QProcess reader;
        // The reader is started first: opening a FIFO for writing blocks until some process has it
        // open for reading.
        reader.start("cat", {fifo});
        QVERIFY(reader.waitForStarted());
        CliRun r =
            run({"-i", "-", "-o", fifo, "-e", "azure", "-f", "English", "-t", "German"}, "one\n");
        QCOMPARE(r.exitCode, 0);
        // cat ends once the program closes its end of the pipe, and only then is its output
        // complete.
        QVERIFY(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 10000));
        QCOMPARE(reader.readAllStandardOutput(), QByteArray("<de>one\r\n"));
        QT_STATBUF info;
        // The name must still be a FIFO: the program wrote through it rather than replacing it
        // with a regular file.
        QVERIFY(QT_STAT(QFile::encodeName(fifo).constData(), &info) == 0);
        QVERIFY(S_ISFIFO(info.st_mode));

        // The same for a character device: writing succeeds and /dev/null stays a character
        // device.
        r = run({"-i", "-", "-o", "/dev/null", "-e", "azure", "-f", "English", "-t", "German"},
                "one\n");
        QCOMPARE(r.exitCode, 0);
        QVERIFY(QT_STAT("/dev/null", &info) == 0);
        QVERIFY(S_ISCHR(info.st_mode));
    }

    // Ctrl-C while the input is still being read ends the program at once: nothing is sent
    // and nothing is written.
    void interruptWhileReadingInputSendsNothing() {
        // Cleared because this test uses m_azure directly through startFromStandardInput, and
        // checks that nothing reached it.
        m_azure.clearRequests();
        QProcess process;
        startFromStandardInput(process, m_azure, path("never3.txt"));
        QVERIFY(process.waitForStarted());
        process.write("a\nb\n"); // standard input stays open: the program is still reading
        // Half a second lets the program start and read the two lines; the SIGINT below then
        // arrives while it still waits for more input.
        QTest::qWait(500);
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000));
        QCOMPARE(m_azure.requestCount(), 0);
        // The interrupted run must not create its output file.
        QVERIFY(!QFile::exists(path("never3.txt")));
    }

    void interruptStopsAfterTheLineInProgress() {
        FakeHttpServer slow;
        QVERIFY(slow.listen());
        // Each answer is held back with after(300), so the interrupt lands while the first request
        // is still in flight.
        slow.setHandler(
            [](const FakeHttpServer::Request &request) { return azureAnswer(request).after(300); });
        QProcess process;
        startFromStandardInput(process, slow, path("stopped.txt"), {"--parallel", "1"});
        // Three requests of at most 1,000 lines, one at a time.
        QByteArray input;
        QByteArray expected;
        for (int i = 0; i < 2500; ++i) {
            input += "line " + QByteArray::number(i) + '\n';
            expected += i < 1000 ? QByteArray("<de>line " + QByteArray::number(i) + "\r\n")
                                 : QByteArray("\r\n");
        }
        process.write(input);
        // Closing standard input lets the program reach the end of its input and start sending,
        // unlike interruptWhileReadingInputSendsNothing.
        process.closeWriteChannel();
        // The signal goes only after the first request has arrived, so there is an answer in
        // flight to keep.
        QVERIFY(slow.waitForRequests(1, 10000));
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000));
        // An interrupted run ends with exit code 1 yet writes the output it has.
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(slow.requestCount(), 1); // the answer in flight is stored, nothing more is sent
        QCOMPARE(readFile("stopped.txt"), expected);
    }

    // A run killed half-way (kill -9) leaves every answer it got in the memory: the same run
    // started again sends only the rest, and once more sends nothing.
    void killedRunResumesWithTheRest() {
        FakeHttpServer slow;
        QVERIFY(slow.listen());
        slow.setHandler([](const FakeHttpServer::Request &request) {
            // Each answer is held back by after(50), so the test can kill the program while its
            // requests are still going out.
            return azureAnswerAll(request).after(50);
        });
        // Lines long enough that about 49 fill a request, so the run takes five requests.
        constexpr int lineCount = 200;
        // Each line is "line N " plus 990 x's, 997 to 999 characters; at about 49 lines per
        // request, 200 lines make four full requests and one of about four lines.
        const QString filler(990, u'x');
        QStringList all;
        QByteArray input;
        for (int i = 1; i <= lineCount; ++i) {
            all.append(QString("line %1 ").arg(i) + filler);
            input += all.constLast().toUtf8() + "\n";
        }
        writeFile("resume.txt", input);
        const QString data = path("resume-data");
        // --parallel 1 sends requests one after another, so a third request out means the first
        // was answered.
        const QStringList arguments{"-i",         path("resume.txt"),
                                    "-o",         path("resume-out.txt"),
                                    "-e",         "azure",
                                    "-f",         "English",
                                    "-t",         "German",
                                    "--parallel", "1"};
        // Its own data folder, so the memory starts empty and init() does not touch it.
        const QStringList env{"MIRELUND_DATA_DIR=" + data,
                              "MIRELUND_AZURE_ENDPOINT=" + slow.urlText()};

        QProcess process;
        // QProcess is used instead of run() because run() waits for the program to end, while this
        // run must be killed midway.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("MIRELUND_KEYRING", "off");
        environment.insert("MIRELUND_AZURE_KEY", "k");
        // The same "NAME=value" split as in run().
        for (const QString &pair : env)
            environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(MIRELUND_BIN_DIR "/mirelund-cli"), arguments);
        // Killed once the third request is out: the first answer is stored by then.
        QVERIFY(QTest::qWaitFor([&] { return slow.requestCount() >= 3; }, 20000));
        // kill() sends SIGKILL, so the program gets no chance to handle a signal or finish
        // writing.
        process.kill();
        QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000));
        const QStringList firstSent = linesSent(slow.requests());
        // The killed run sent fewer lines than there are, so part of the work is left for the next
        // run.
        QVERIFY(firstSent.size() < all.size());
        // A run killed before its end writes no output at all.
        QVERIFY(!QFile::exists(path("resume-out.txt")));

        // What the killed run had answered is in the memory, committed as it came.
        QSet<QString> answered;
        {
            // The store lives only in this block, so it is closed before the next run opens the
            // same database.
            Memory::MemoryStore store;
            QVERIFY(store.open(data + "/memory.sqlite"));
            // The callback collects each stored source and returns false for an entry whose target
            // is not "<de>" plus its source; the result of forEachEntry is verified.
            QVERIFY(store.forEachEntry([&answered](const Memory::Entry &entry) {
                answered.insert(entry.source);
                return entry.target == "<de>" + entry.source;
            }));
        }
        // The first answered request alone holds about 49 lines, so at least 5 entries must be in
        // the memory.
        QVERIFY2(answered.size() >= 5, qPrintable(QString::number(answered.size())));

        slow.clearRequests();
        // Same arguments and environment as the killed run, so it uses the same memory and the
        // slow fake.
        CliRun r = run(arguments, {}, env);
        QCOMPARE(r.exitCode, 0);
        const QStringList secondSent = linesSent(slow.requests());
        // The second run sends exactly the lines the memory does not hold; the size check below
        // also rules out a line sent twice.
        QCOMPARE(QSet<QString>(secondSent.cbegin(), secondSent.cend()),
                 QSet<QString>(all.cbegin(), all.cend()) - answered);
        QCOMPARE(secondSent.size(), all.size() - answered.size());
        // All 200 lines must be in the output, each translated, whether from the memory or from
        // the service.
        QByteArray expected;
        for (const QString &line : all)
            expected += "<de>" + line.toUtf8() + "\r\n";
        QCOMPARE(readFile("resume-out.txt"), expected);
        // With N entries in the memory, standard error reports "N of 200 rows came from the
        // translation memory."
        QVERIFY2(r.err.contains(QString("%1 of %2 rows came from the translation memory.")
                                    .arg(answered.size())
                                    .arg(lineCount)
                                    .toUtf8()),
                 r.err.constData());

        // A third run finds every line in the memory and sends nothing, while writing the same
        // output.
        slow.clearRequests();
        r = run(arguments, {}, env);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(slow.requestCount(), 0);
        QCOMPARE(readFile("resume-out.txt"), expected);
        QVERIFY2(
            r.err.contains(
                QString("%1 of %1 rows came from the translation memory.").arg(lineCount).toUtf8()),
            r.err.constData());

        // --no-memory asks the service again.
        r = run(QStringList(arguments) << "--no-memory", {}, env);
        // --no-memory sends every line again, in input order, since the lines sent compare equal
        // to all of them.
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(linesSent(slow.requests()), all);
    }

    // The memory leaves through a TMX file and enters a fresh data folder with the same hits.
    void tmxExportImportsIntoAFreshDataFolder() {
        const QStringList arguments{"-i", "-",       "-o", path("tmx-out.txt"), "-e", "azure",
                                    "-f", "English", "-t", "Japanese"};
        // Markup, an ampersand and an emoji, which must come through the export and import
        // unchanged.
        const QByteArray input = "<b>Tom & Jerry</b>\nEmoji 😀\n";
        CliRun r = run(arguments, input);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(linesSent(m_azure.requests()).size(), 2);
        // The export reads the memory of the default data folder, filled by the run just above.
        r = run({"--export-tmx", path("memory.tmx")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(QFile::exists(path("memory.tmx")));

        // A data folder with no memory, for the import.
        const QStringList fresh{"MIRELUND_DATA_DIR=" + path("fresh-data")};
        r = run({"--import-tmx", path("memory.tmx")}, {}, fresh);
        QCOMPARE(r.exitCode, 0);
        // Both lines of the earlier run come back as two imported translations.
        QVERIFY2(r.err.contains("Imported 2 translations"), r.err.constData());
        m_azure.clearRequests();
        r = run(arguments, input, fresh);
        QCOMPARE(r.exitCode, 0);
        // Every line is found in the imported memory, so the service is never asked.
        QCOMPARE(m_azure.requestCount(), 0);
        QCOMPARE(readFile("tmx-out.txt"), QByteArray("<ja><b>Tom & Jerry</b>\r\n<ja>Emoji 😀\r\n"));

        writeFile("broken.tmx", "<tmx version=\"1.4\"><body>\n<tu>\n</body>");
        r = run({"--import-tmx", path("broken.tmx")}, {}, fresh);
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.err.contains(QByteArray(path("broken.tmx").toUtf8() + ", line 3")),
                 r.err.constData());
    }

    // --glossary FILE takes the place of the data folder's glossary for the pair, which a run
    // uses otherwise; a bad row ends the program before anything is sent.
    void glossaryForOneRun_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("message");

        // One term entry mapping English "invoice" to German "Beleg".
        const QByteArray tbx = "<martif type=\"TBX-Basic\"><text><body><termEntry>"
                               "<langSet xml:lang=\"en\"><tig><term>invoice</term></tig></langSet>"
                               "<langSet xml:lang=\"de\"><tig><term>Beleg</term></tig></langSet>"
                               "</termEntry></body></text></martif>";
        // With no --glossary, the stored en-de glossary applies: "invoice" becomes "Rechnung" and
        // "Mirelund", with an empty target, stays as it is.
        QTest::newRow("stored glossary")
            << QString() << QByteArray() << 0 << QByteArray("de:Send the Rechnung to Mirelund.\n")
            << QByteArray();
        // "invoice" appears twice: the later entry, "Beleg", is used, and a warning names both
        // lines without failing the run.
        QTest::newRow("csv, duplicate noticed")
            << "terms.csv" << QByteArray("invoice,Faktura\nMirelund,\ninvoice,Beleg\n") << 0
            << QByteArray("de:Send the Beleg to Mirelund.\n")
            << QByteArray("terms.csv, line 3: \"invoice\" is already on line 1");
        QTest::newRow("tbx") << "terms.tbx" << tbx << 0
                             << QByteArray("de:Send the Beleg to Mirelund.\n") << QByteArray();
        QTest::newRow("bad row") << "bad.csv" << QByteArray("invoice,Beleg\n\"x,y\n") << 3
                                 << QByteArray()
                                 << QByteArray("bad.csv, line 2: a quoted term is not closed");
    }
    void glossaryForOneRun() {
        QFETCH(QString, file);
        QFETCH(QByteArray, contents);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, message);
        FakeHttpServer standIn;
        QVERIFY(standIn.listen());
        standIn.setHandler(FakeServices::azure());
        // The stored glossary for English to German is written under the data folder before each
        // row.
        const Glossary::GlossaryStore store(path("data/Glossaries"));
        Glossary::TermList stored;
        stored.add({QStringLiteral("invoice"), QStringLiteral("Rechnung")});
        stored.add({QStringLiteral("Mirelund"), QString()});
        QString error;
        QVERIFY2(store.save(QStringLiteral("en"), QStringLiteral("de"), stored, &error),
                 qPrintable(error));
        QStringList options;
        if (!file.isEmpty()) {
            writeFile(file, contents);
            options = QStringList{"--glossary", path(file)};
        }
        const CliRun r = run(
            QStringList{"-i", "-", "-o", "-", "-e", "azure", "-f", "English", "-t", "German"} +
                options,
            "Send the invoice to Mirelund.\n", {"MIRELUND_AZURE_ENDPOINT=" + standIn.urlText()});
        // The stored glossary is emptied right after the run, before any check that could end the
        // test early, so no row leaves its terms behind.
        QVERIFY(
            store.save(QStringLiteral("en"), QStringLiteral("de"), Glossary::TermList(), &error));
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, output);
        // Rows with an empty message pass this check for any standard error output.
        QVERIFY2(r.err.contains(message), r.err.constData());
        if (exitCode != 0)
            QCOMPARE(standIn.requestCount(), 0);
    }

    // The DeepL glossary made for the run is deleted before the program ends.
    void deepLGlossaryDeletedBeforeExit() {
        FakeHttpServer deepL;
        QVERIFY(deepL.listen());
        // The DeepL fake is given the same key the run uses through MIRELUND_DEEPL_KEY.
        deepL.setHandler(FakeServices::deepL(QStringLiteral("cli-key:fx")));
        writeFile("deepl-terms.csv", "invoice,Rechnung\nMirelund,\n");
        const CliRun r =
            run({"-i", "-", "-o", "-", "-e", "deepl", "-f", "English", "-t", "German", "--glossary",
                 path("deepl-terms.csv")},
                "The invoice.\nHello.\n",
                {"MIRELUND_DEEPL_KEY=cli-key:fx", "MIRELUND_DEEPL_ENDPOINT=" + deepL.urlText()});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("DE:The Rechnung.\nDE:Hello.\n"));
        // Three requests: creating the glossary, one request carrying both lines, and deleting the
        // glossary.
        QCOMPARE(deepL.requestCount(), 3);
        QCOMPARE(deepL.requests().constFirst().path, QStringLiteral("/v2/glossaries"));
        // The last request is the DELETE, so the glossary goes away after the translation and
        // before the program ends.
        QCOMPARE(deepL.requests().constLast().method, QByteArray("DELETE"));
        // The fake keeps a count of glossaries it still holds; zero means none was left behind.
        QCOMPARE(FakeServices::deepLGlossaryCount(), 0);
    }

    // DeepL and LibreTranslate from the command line, against their strict stand-ins.
    void deepLAndLibreTranslate_data() {
        QTest::addColumn<QStringList>("arguments");
        // Answers queued on the DeepL fake for the row; empty rows leave the fake's normal
        // behaviour.
        QTest::addColumn<QList<FakeHttpServer::Answer>>("deepLScript");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output"); // empty: not written
        QTest::addColumn<QByteArray>("message");
        using Answer = FakeHttpServer::Answer;
        // The blank middle line of two.txt is dropped; the fake answers with the target code in
        // capitals.
        QTest::newRow("deepl") << QStringList{"-e", "deepl", "-f", "English", "-t", "pt-br"}
                               << QList<Answer>{} << 0
                               << QByteArray("PT-BR:Hello.\r\nPT-BR:Good morning!\r\n")
                               << QByteArray();
        // Status 456 maps to the used-up quota message and 403 to a request for the key; both end
        // with exit code 1 and no output.
        QTest::newRow("deepl quota used up")
            << QStringList{"-e", "deepl", "-f", "English", "-t", "German"}
            << QList<Answer>{Answer::json(456, R"({"message":"Quota exceeded"})")} << 1
            << QByteArray() << QByteArray("quota of this account is used up");
        QTest::newRow("deepl key refused")
            << QStringList{"-e", "deepl", "-f", "English", "-t", "German"}
            << QList<Answer>{Answer::json(403, R"({"message":"Forbidden"})")} << 1 << QByteArray()
            << QByteArray("Please enter your DeepL API key.");
        QTest::newRow("libretranslate")
            << QStringList{"-e", "libretranslate", "-f", "English", "-t", "French"}
            << QList<Answer>{} << 0 << QByteArray("fr:Hello.\r\nfr:Good morning!\r\n")
            << QByteArray();
        // LibreTranslate's languages come from its server, so a language it does not offer is a
        // usage error, exit code 2.
        QTest::newRow("libretranslate: a language the server does not offer")
            << QStringList{"-e", "libretranslate", "-f", "English", "-t", "Klingon"}
            << QList<Answer>{} << 2 << QByteArray()
            << QByteArray("No language \"Klingon\" for libretranslate");
    }

    void deepLAndLibreTranslate() {
        QFETCH(QStringList, arguments);
        QFETCH(QList<FakeHttpServer::Answer>, deepLScript);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, message);
        FakeHttpServer deepL;
        QVERIFY(deepL.listen());
        deepL.setHandler(FakeServices::deepL("cli-key:fx"));
        deepL.enqueue(deepLScript);
        FakeHttpServer libre;
        QVERIFY(libre.listen());
        libre.setHandler(FakeServices::libreTranslate());
        writeFile("two.txt", "Hello.\n\nGood morning!\n");
        // Removes the previous row's output so the "not written" check sees only this row's
        // result.
        QFile::remove(path("two-out.txt"));
        const CliRun r =
            run(QStringList{"-i", path("two.txt"), "-o", path("two-out.txt")} + arguments, {},
                {"MIRELUND_DEEPL_KEY=cli-key:fx", "MIRELUND_DEEPL_ENDPOINT=" + deepL.urlText(),
                 "MIRELUND_LIBRETRANSLATE_URL=" + libre.urlText()});
        // QVERIFY2 prints standard error if the exit code differs.
        QVERIFY2(r.exitCode == exitCode, r.err.constData());
        QVERIFY2(r.err.contains(message), r.err.constData());
        if (output.isEmpty())
            QVERIFY(!QFile::exists(path("two-out.txt")));
        else
            QCOMPARE(readFile("two-out.txt"), output);
    }

    // LibreTranslate lists what its server offers; when the server is down, what it offered
    // last time, and nothing before it ever answered.
    void libreTranslateLanguagesFromItsServer() {
        FakeHttpServer libre;
        QVERIFY(libre.listen());
        libre.setHandler(FakeServices::libreTranslate());
        // A fresh data folder, so the first list comes from the server and nothing is cached
        // before it.
        const QStringList fresh{"MIRELUND_DATA_DIR=" + path("lt-data"),
                                "MIRELUND_LIBRETRANSLATE_URL=" + libre.urlText()};
        CliRun r = run({"--list-languages", "libretranslate"}, {}, fresh);
        QCOMPARE(r.exitCode, 0);
        // Every language here is also some language's target: one list, no heads.
        QCOMPARE(r.out, QByteArray("English [en]\nGerman [de]\nFrench [fr]\nSpanish [es]\n"
                                   "Japanese [ja]\n"));

        // The same server, down: the list it gave, with the reason it gave none now.
        libre.setHandler({});
        // Every connection is closed at once, so the program gets no list now and falls back to
        // the one it cached in lt-data, still with exit code 0.
        libre.setDefaultAnswer(FakeHttpServer::Answer::closeAtOnce());
        r = run({"--list-languages", "libretranslate"}, {}, fresh);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(
            r.err.contains(QByteArray(libre.urlText().toUtf8() + " did not give its languages")),
            r.err.constData());
        QVERIFY(r.err.contains("The languages it gave last time"));
        // The cached list is printed as before, starting with English.
        QVERIFY(r.out.startsWith("English [en]\n"));

        // Lists are kept per server: another one that is down has none.
        r = run({"--list-languages", "libretranslate"}, {},
                {"MIRELUND_DATA_DIR=" + path("lt-data"),
                 "MIRELUND_LIBRETRANSLATE_URL=http://127.0.0.1:1"});
        // No list has been cached for this server, so the run ends with exit code 4 and prints no
        // languages.
        QCOMPARE(r.exitCode, 4);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains("Check that the server runs"), r.err.constData());
    }

    void helpVersionAndLanguages() {
        CliRun r = run({"--help"});
        QCOMPARE(r.exitCode, 0);
        // The help text includes a section on exit codes.
        QVERIFY(r.out.contains("Exit codes"));
        r = run({"--version"});
        QCOMPARE(r.out, QByteArray("mirelund-cli 4.8.0.0\n"));
        r = run({"--list-languages", "argos"});
        QCOMPARE(r.exitCode, 0);
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        // The argos list has 95 lines, and its 18th line is "English [en]".
        QCOMPARE(lines.size(), 95);
        QCOMPARE(lines.at(17), QByteArray("English [en]"));
        r = run({"--list-languages", "openai"});
        // OpenAI lists sources under "From:" with "Auto Detect" first.
        QVERIFY(r.out.startsWith("From:\nAuto Detect\nAfrikaans [af]\n"));
        // DeepL's sources name languages, its targets their variants.
        r = run({"--list-languages", "deepl"});
        QCOMPARE(r.exitCode, 0);
        // DeepL lists sources under "From:" and targets under a separate "To:" heading.
        QVERIFY(r.out.startsWith("From:\nAcehnese [ACE]\n"));
        QVERIFY(r.out.contains("\nTo:\nAcehnese [ACE]\n"));
        // Each target variant must appear as a whole line, bounded by newlines on both sides.
        for (const char *variant :
             {"English (British) [EN-GB]", "English (American) [EN-US]",
              "Portuguese (Brazil) [PT-BR]", "Portuguese (Portugal) [PT-PT]",
              "Chinese (Simplified) [ZH-HANS]", "Croatian [HR]", "German (Swiss) [DE-CH]"})
            QVERIFY2(r.out.contains(QByteArray('\n' + QByteArray(variant) + '\n')), variant);
    }
};

// QTEST_GUILESS_MAIN runs the tests with a QCoreApplication, whose event loop serves the fake
// servers during the waits above.
QTEST_GUILESS_MAIN(TestMirelundCli)
#include "tst_mirelundcli.moc"
