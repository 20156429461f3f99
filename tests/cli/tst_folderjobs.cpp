// Whole folders through mirelund-cli as a user starts it: against a fake Azure service, and
// through real Apertium where it is installed.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

#include "clirun.h"
#include "engines/apertium/apertiuminstallation.h"
#include "fakehttpserver.h"
#include "formats/office/translatabledocument.h"
#include "testfiles.h"

namespace {

// Azure's answer: each line with the target code in brackets before it.
FakeHttpServer::Answer azureAnswer(const FakeHttpServer::Request &request) {
    // Reads the target code from the query and the body as a JSON array of objects with a "Text"
    // value. It answers with one translation per element, in the same order. For example, to=de
    // and Text "Hello." give "<de>Hello.", so the tests can tell every translated line by its
    // prefix.
    const QString to = request.query.queryItemValue("to");
    QJsonArray answer;
    for (const QJsonValue &element : QJsonDocument::fromJson(request.body).array()) {
        QJsonObject translation;
        translation.insert("text",
                           QString("<" + to + ">" + element.toObject().value("Text").toString()));
        translation.insert("to", to);
        answer.append(QJsonObject{{"translations", QJsonArray{translation}}});
    }
    return FakeHttpServer::Answer::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

// Every file below @p folder (hidden ones too), by its path below it, with its bytes.
QMap<QString, QByteArray> treeOf(const QString &folder) {
    // The walk goes depth first, using @p folders as a stack. Keys are paths relative to @p
    // folder, with '/' between parts. Links to folders are neither walked nor read, because they
    // are directories but not files. Hidden files are kept, so the callers must drop
    // ".mirelund-manifest" themselves.
    QMap<QString, QByteArray> tree;
    const QDir base(folder);
    QList<QString> folders{folder};
    while (!folders.isEmpty()) {
        const QString current = folders.takeLast();
        for (const QFileInfo &entry : QDir(current).entryInfoList(
                 QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (entry.isDir() && !entry.isSymLink())
                folders.append(entry.absoluteFilePath());
            else if (entry.isFile())
                tree.insert(base.relativeFilePath(entry.absoluteFilePath()),
                            readTestFile(entry.absoluteFilePath()));
        }
    }
    return tree;
}

// The report's rows by the input's name below @p inputFolder: status, and lines where done.
QMap<QString, QString> statusesIn(const QByteArray &json, const QString &inputFolder) {
    // Keys are the "input" paths made relative to @p inputFolder, for example "sub/b.csv". A
    // second row for the same input replaces the first.
    QMap<QString, QString> statuses;
    for (const QJsonValue &value : QJsonDocument::fromJson(json).array()) {
        const QJsonObject row = value.toObject();
        const QString input = QDir(inputFolder).relativeFilePath(row.value("input").toString());
        statuses.insert(input, row.value("status").toString());
    }
    return statuses;
}

// A CSV file's records, read by RFC 4180's rules: fields in quotes may hold commas, quotes
// (doubled) and line breaks.
QList<QStringList> csvRecords(const QString &text) {
    // For example, "\"One,Two\",\"<de>One,Two\"\r\n" gives one record with the fields One,Two and
    // <de>One,Two. A line break inside quotes stays in its field.
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes, a doubled quote adds one quote to the field, and the second quote is
            // skipped.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            record.append(std::exchange(field, {}));
        } else if (c == u'\n') {
            record.append(std::exchange(field, {}));
            records.append(std::exchange(record, {}));
        } else if (c != u'\r') {
            field += c;
        }
    }
    // A last record with no line break after it is still kept. A text that ends with a line break
    // leaves the field and the record empty, so no empty record is added.
    if (!field.isEmpty() || !record.isEmpty()) {
        record.append(field);
        records.append(record);
    }
    return records;
}

} // namespace

class TestFolderJobs : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // One fake server serves every test. init() clears its request log, so each test counts only
    // its own requests.
    FakeHttpServer m_azure;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        writeTestFile(path(name), bytes);
    }

    // Every run shares one data folder with the settings written in initTestCase(). It gets a key
    // from the environment with the keyring off, and its endpoint points at the fake server.
    CliRun run(const QStringList &arguments, const QByteArray &stdinBytes = {}) {
        QProcessEnvironment env;
        env.insert("MIRELUND_DATA_DIR", path("data"));
        env.insert("MIRELUND_KEYRING", "off");
        env.insert("MIRELUND_AZURE_KEY", "test-key");
        env.insert("MIRELUND_AZURE_ENDPOINT", m_azure.urlText());
        return runCli(arguments, env, stdinBytes);
    }

    // Options for a run on the azure engine from English to German; @p more is appended after
    // them.
    QStringList azure(const QStringList &more) const {
        return QStringList{"-e", "azure", "-f", "English", "-t", "German", "--no-memory"} + more;
    }

    // A small project: text, CSV, a Word document, a picture and a damaged document.
    void makeProject(const QString &root) {
        QVERIFY(QDir().mkpath(path(root)));
        writeFile(root + "/a.txt", "Hello.\r\n\r\nGood morning!\r\n");
        writeFile(root + "/sub/b.csv", "One,Two\r\n");
        writeFile(root + "/sub/deeper/c.txt", "Goodbye.\r\n");
        // The length 16 is given because the bytes contain zero bytes, which would otherwise end
        // the literal.
        writeFile(root + "/picture.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
        writeFile(root + "/broken.docx", "not a zip archive at all");
        writeFile(root + "/.hidden.txt", "Never sent.\r\n");
        QVERIFY(QDir().mkpath(path(root + "/docs")));
        QVERIFY(QFile::copy(QStringLiteral(MIRELUND_FIXTURES_DIR "/documents/report.docx"),
                            path(root + "/docs/report.docx")));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(path("data")));
        // Written once; every run() reads this data folder. twoWorkersThroughGnuParallel() copies
        // the file to its own data folder.
        writeFile("data/settings.ini", "[Settings]\r\nRetrySeconds=1\r\n");
        QVERIFY(m_azure.listen());
        m_azure.setHandler(azureAnswer);
    }

    // Without this, request counts would add up over the tests that come before.
    void init() { m_azure.clearRequests(); }

    // A tree translated whole into an output folder inside it: each file at its own path, the
    // damaged one reported and skipped (exit 3), the report listing every file. Run again,
    // only what is not finished is done; a changed input is done again; --force redoes all.
    void wholeTreeThenResume() {
        // The output folder lies inside the input folder. The second run's request count of 0
        // shows that the program does not walk it as input.
        makeProject("p1");
        const QString out = path("p1/out");
        const QString report = path("report1.json");

        CliRun r = run(azure({"-i", path("p1"), "-o", out, "--report", report}));
        // Exit code 3: one file failed (broken.docx) while the others were written.
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.err.contains("broken.docx"), r.err.constData());
        QMap<QString, QByteArray> tree = treeOf(out);
        // The blank line of a.txt is not sent and not written, so two lines come back.
        QCOMPARE(tree.value("a.txt"), QByteArray("<de>Hello.\r\n<de>Good morning!\r\n"));
        // A CSV file's line is one line, and its CSV result quotes it.
        QCOMPARE(tree.value("sub/b.csv"), QByteArray("\"One,Two\",\"<de>One,Two\"\r\n"));
        QCOMPARE(tree.value("sub/deeper/c.txt"), QByteArray("<de>Goodbye.\r\n"));
        QVERIFY(!tree.contains("picture.png"));
        QVERIFY(!tree.contains("broken.docx"));
        QVERIFY(!tree.contains(".hidden.txt"));
        QString error;
        const auto document =
            Formats::TranslatableDocument::open(out + "/docs/report.docx", &error);
        QVERIFY2(document, qPrintable(error));
        // Each non-blank segment of the Word document must carry the fake server's "<de>" prefix;
        // blank segments are allowed.
        for (const QString &segment : document->segments())
            QVERIFY2(segment.trimmed().isEmpty() || segment.startsWith("<de>"),
                     qPrintable(segment));
        const QMap<QString, QString> expected{{"a.txt", "done"},
                                              {"sub/b.csv", "done"},
                                              {"sub/deeper/c.txt", "done"},
                                              {"docs/report.docx", "done"},
                                              {"broken.docx", "failed"},
                                              {"picture.png", "not text"}};
        QCOMPARE(statusesIn(readTestFile(report), path("p1")), expected);
        // Kept so that the --force run below can be shown to send exactly as many requests as this
        // first run.
        const int firstRequests = m_azure.requestCount();
        QVERIFY(firstRequests > 0);

        // Again: nothing finished is sent; the output folder inside the input is not walked.
        m_azure.clearRequests();
        r = run(azure({"-i", path("p1"), "-o", out, "--report", report}));
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(m_azure.requestCount(), 0);
        // The finished files become "up to date". The failed file and the picture keep their first
        // status, since they are reported again.
        QMap<QString, QString> again = expected;
        for (const char *name : {"a.txt", "sub/b.csv", "sub/deeper/c.txt", "docs/report.docx"})
            again[name] = "up to date";
        QCOMPARE(statusesIn(readTestFile(report), path("p1")), again);
        QCOMPARE(treeOf(out), tree);

        // A changed input is done again, and only it.
        writeFile("p1/sub/deeper/c.txt", "See you.\r\n");
        QFile changed(path("p1/sub/deeper/c.txt"));
        QVERIFY(changed.open(QIODevice::ReadWrite));
        QVERIFY(changed.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                    QFileDevice::FileModificationTime));
        changed.close();
        m_azure.clearRequests();
        // Excluding broken.docx turns exit code 3 into 0. One request: only c.txt changed, and it
        // has one line.
        r = run(azure({"-i", path("p1"), "-o", out, "--exclude", "broken.docx"}));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(m_azure.requestCount(), 1);
        QCOMPARE(readTestFile(out + "/sub/deeper/c.txt"), QByteArray("<de>See you.\r\n"));

        // --force: every file again.
        m_azure.clearRequests();
        r = run(azure({"-i", path("p1"), "-o", out, "--exclude", "broken.docx", "--force"}));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(m_azure.requestCount(), firstRequests);
    }

    // --report with a .csv name: a head of the columns, then one record per file, with names
    // holding commas and quotes quoted as CSV quotes them, and a failure's message on one line.
    void csvReport() {
        // Three inputs give four records: the head and one record per file. Indexes used below: 3
        // lines, 7 seconds, 8 status, 9 message.
        QVERIFY(QDir().mkpath(path("p9")));
        writeFile("p9/plain.txt", "Hello.\r\n");
        writeFile("p9/one, \"two\".txt", "Good morning!\r\n");
        writeFile("p9/broken.docx", "not a zip archive at all");
        const QString report = path("report9.csv");
        const CliRun r = run(azure({"-i", path("p9"), "-o", path("p9-out"), "--report", report}));
        QCOMPARE(r.exitCode, 3);
        const QList<QStringList> records = csvRecords(QString::fromUtf8(readTestFile(report)));
        QCOMPARE(records.size(), 4);
        QCOMPARE(records.at(0), (QStringList{"input", "output", "kind", "lines", "from_memory",
                                             "failed", "flagged", "seconds", "status", "message"}));
        QMap<QString, QStringList> byName;
        for (const QStringList &record : records.mid(1)) {
            QCOMPARE(record.size(), 10);
            // Keyed by the input's file name, which for the quoted name is one, "two".txt with its
            // comma and quotes intact.
            byName.insert(QFileInfo(record.at(0)).fileName(), record);
        }
        const QStringList quoted = byName.value("one, \"two\".txt");
        QCOMPARE(QFileInfo(quoted.at(1)).fileName(), QString("one, \"two\".txt"));
        QCOMPARE(quoted.at(3), QString("1"));
        QCOMPARE(quoted.at(8), QString("done"));
        QCOMPARE(byName.value("plain.txt").at(8), QString("done"));
        const QStringList broken = byName.value("broken.docx");
        QCOMPARE(broken.at(8), QString("failed"));
        QVERIFY2(broken.at(9).contains("broken.docx"), qPrintable(broken.at(9)));
        bool isNumber = false;
        // The seconds field must parse as a number even in a failed file's record.
        broken.at(7).toDouble(&isNumber);
        QVERIFY(isNumber);
    }

    // Each expected list is sorted, as the keys of treeOf() are. "*.TXT" matching a.txt shows that
    // patterns ignore case. .hidden.txt is never written, even under "*.txt". In every row
    // broken.docx is excluded or not included, so the exit code is 0.
    void includeAndExclude_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("include by name")
            << QStringList{"--include", "*.txt"} << QStringList{"a.txt", "sub/deeper/c.txt"};
        QTest::newRow("include by path")
            << QStringList{"--include", "sub/**"} << QStringList{"sub/b.csv", "sub/deeper/c.txt"};
        QTest::newRow("exclude a folder")
            << QStringList{"--exclude", "deeper", "--exclude", "*.docx"}
            << QStringList{"a.txt", "sub/b.csv"};
        QTest::newRow("include and exclude")
            << QStringList{"--include", "*.TXT", "--exclude", "c.*"} << QStringList{"a.txt"};
    }
    void includeAndExclude() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, written);
        // Each row gets its own project folder, named from a hash of its options, so files written
        // by one row are not seen by the next.
        const QString root = "p-" + QString::number(qHash(options.join(' ')));
        makeProject(root);
        const QString out = path(root + "-out");
        const CliRun r = run(azure(QStringList{"-i", path(root), "-o", out} + options));
        QCOMPARE(r.exitCode, 0);
        QStringList files = treeOf(out).keys();
        // The manifest is written into the output folder along with the translations and is not
        // part of what this test compares.
        files.removeAll(".mirelund-manifest");
        QCOMPARE(files, written);
    }

    // Names from a list (here on standard input) below the input folder keep their place.
    void filesFromStandardInput() {
        makeProject("p2");
        const QString out = path("p2-out");
        const CliRun r = run(azure({"-i", path("p2"), "--files-from", "-", "-o", out}),
                             "a.txt\r\nsub/deeper/c.txt\n\n");
        QCOMPARE(r.exitCode, 0);
        QStringList files = treeOf(out).keys();
        files.removeAll(".mirelund-manifest");
        QCOMPARE(files, (QStringList{"a.txt", "sub/deeper/c.txt"}));
    }

    // Before anything is sent: two inputs with one output, an output folder that is the input
    // or a file. A link back into the tree is not followed.
    void refusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("says");
        QTest::newRow("two inputs, one output")
            << QStringList{"-i", path("p3/a.txt"), "-i", path("p3/other/a.txt"),
                           "-o", path("p3-out")}
            << 2 << QByteArray("would both be written to");
        QTest::newRow("output is the input") << QStringList{"-i", path("p3"), "-o", path("p3")} << 2
                                             << QByteArray("is the input folder");
        QTest::newRow("output is a file") << QStringList{"-i", path("p3"), "-o", path("p3/a.txt")}
                                          << 2 << QByteArray("is a file");
        // --force on a single input file is refused too.
        QTest::newRow("--force on one file")
            << QStringList{"-i", path("p3/a.txt"), "-o", path("p3-one.txt"), "--force"} << 2
            << QByteArray("applies to folders");
    }
    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, says);
        writeFile("p3/a.txt", "Hello.\r\n");
        writeFile("p3/other/a.txt", "Other.\r\n");
        const CliRun r = run(azure(arguments));
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(says), r.err.constData());
        QCOMPARE(m_azure.requestCount(), 0);
        QVERIFY(!QFileInfo::exists(path("p3-out/a.txt")));
    }

    // One file and an existing folder as output: the translation goes into the folder under
    // the file's name, as cp would put it.
    void oneFileIntoAFolder() {
        // The output folder exists before the run, so the result lands at p7-out/notes.txt.
        writeFile("p7/notes.txt", "Hello.\r\n");
        QVERIFY(QDir().mkpath(path("p7-out")));
        const CliRun r = run(azure({"-i", path("p7/notes.txt"), "-o", path("p7-out")}));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(readTestFile(path("p7-out/notes.txt")), QByteArray("<de>Hello.\r\n"));
    }

    // p4/loop links back to p4. The program must warn and still finish with exit code 0, and only
    // a.txt is written; treeOf() itself does not follow the link either.
    void linkLoopIsNotFollowed() {
        writeFile("p4/a.txt", "Hello.\r\n");
        QVERIFY(QFile::link(path("p4"), path("p4/loop")));
        const CliRun r = run(azure({"-i", path("p4"), "-o", path("p4-out")}));
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains("is not followed"), r.err.constData());
        QStringList files = treeOf(path("p4-out")).keys();
        files.removeAll(".mirelund-manifest");
        QCOMPARE(files, QStringList{"a.txt"});
    }

    // Offline: two files at once, and one large file split over two workers, write what one
    // pipeline writes, byte for byte.
    void apertiumTwoJobsAsOne() {
        // Skipped unless the English to Spanish pair is installed.
        if (!Engines::ApertiumInstallation::discover().hasPair("eng", "spa"))
            QSKIP("Apertium with apertium-eng-spa is not installed (scripts/setup-deps installs "
                  "it).");
        QByteArray large;
        // 400 lines make one large file, and six small files sit below small/, so the output tree
        // must hold 7 files.
        for (int i = 0; i < 400; ++i)
            large += "The house number " + QByteArray::number(i) + " is red and very big.\n";
        writeFile("p5/large.txt", large);
        for (int i = 0; i < 6; ++i)
            writeFile("p5/small/" + QString::number(i) + ".txt",
                      "Good morning.\nThe dog sleeps " + QByteArray::number(i) + " hours.\n");
        const QStringList apertium{"-e", "apertium", "-f",         "English",
                                   "-t", "Spanish",  "--no-memory"};
        const CliRun one =
            run(apertium + QStringList{"-i", path("p5"), "-o", path("p5-one"), "--jobs", "1"});
        QCOMPARE(one.exitCode, 0);
        const CliRun two =
            run(apertium + QStringList{"-i", path("p5"), "-o", path("p5-two"), "--jobs", "2"});
        QCOMPARE(two.exitCode, 0);
        QMap<QString, QByteArray> a = treeOf(path("p5-one"));
        QMap<QString, QByteArray> b = treeOf(path("p5-two"));
        a.remove(".mirelund-manifest");
        b.remove(".mirelund-manifest");
        QCOMPARE(a.size(), 7);
        QCOMPARE(a, b);
        // The large file alone, split over two workers.
        const CliRun split = run(apertium + QStringList{"-i", path("p5/large.txt"), "-o",
                                                        path("p5-large.txt"), "--jobs", "2"});
        QCOMPARE(split.exitCode, 0);
        // The large file alone, split over two workers, must match the bytes written by the
        // single-job run.
        QCOMPARE(readTestFile(path("p5-large.txt")), a.value("large.txt"));
    }

    // Many machines: the script cuts the list over two local workers (two data folders) with
    // GNU parallel; the outputs are one process's, byte for byte, and the merged memory holds
    // every line either worker was sent.
    void twoWorkersThroughGnuParallel() {
        const QString parallel = QStandardPaths::findExecutable("parallel");
        if (parallel.isEmpty())
            QSKIP("GNU parallel is not installed (scripts/setup-deps --test installs it).");
        QStringList lines;
        // File i has i + 1 lines and lies in folder i % 3. For example, f4 lies in 1/ with two
        // lines; 1 + 2 + ... + 9 gives 45 lines in all.
        for (int i = 0; i < 9; ++i) {
            QByteArray text;
            for (int j = 0; j <= i; ++j) {
                const QString line = QStringLiteral("Line %1 of file %2.").arg(j).arg(i);
                text += line.toUtf8() + "\n";
                lines.append(line);
            }
            writeFile(QStringLiteral("p6/%1/f%2.txt").arg(i % 3).arg(i), text);
        }
        QVERIFY(QDir().mkpath(path("p6-data")));
        // The workers use p6-data as their data folder, so they get the same settings as run().
        // The single-process run below uses the usual data folder.
        QFile::copy(path("data/settings.ini"), path("p6-data/settings.ini"));

        const CliRun one = run(azure({"-i", path("p6"), "-o", path("p6-one")}));
        QCOMPARE(one.exitCode, 0);

        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MIRELUND_DATA_DIR", path("p6-data"));
        env.insert("MIRELUND_KEYRING", "off");
        env.insert("MIRELUND_AZURE_KEY", "test-key");
        env.insert("MIRELUND_AZURE_ENDPOINT", m_azure.urlText());
        env.insert("MIRELUND_CLI", QStringLiteral(MIRELUND_BIN_DIR "/mirelund-cli"));
        script.setProcessEnvironment(env);
        // Two --sshlogin ":" entries are two local workers in GNU parallel's notation. The program
        // to run is named through MIRELUND_CLI.
        script.start(QStringLiteral(MIRELUND_FAKES_DIR "/../../scripts/translate-on-hosts"),
                     {"--sshlogin", ":", "--sshlogin", ":", "--input", path("p6"), "--output",
                      path("p6-two"), "--", "-e", "azure", "-f", "English", "-t", "German"});
        QVERIFY(QTest::qWaitFor([&] { return script.state() == QProcess::NotRunning; }, 90000));
        const QByteArray said = script.readAllStandardError();
        QVERIFY2(script.exitCode() == 0, said.constData());
        // Both shares must be reported on standard error, which shows the list was cut over two
        // workers.
        QVERIFY2(said.contains("share 1") && said.contains("share 2"), said.constData());

        QMap<QString, QByteArray> a = treeOf(path("p6-one"));
        QMap<QString, QByteArray> b = treeOf(path("p6-two"));
        a.remove(".mirelund-manifest");
        // Every hidden name is dropped from the workers' output, not only the manifest. keys()
        // returns a copy, so removing entries while looping is fine.
        for (const QString &name : b.keys()) {
            if (name.startsWith('.'))
                b.remove(name);
        }
        QCOMPARE(a.size(), 9);
        QCOMPARE(b, a);

        // The merged memory, written out again, holds every line once with its translation.
        QProcess exporter;
        // The export runs the program directly with the p6-data folder, whose memory the test
        // expects to hold the merged memory of both workers.
        env.remove("MIRELUND_CLI");
        exporter.setProcessEnvironment(env);
        exporter.start(QStringLiteral(MIRELUND_BIN_DIR "/mirelund-cli"),
                       {"--export-tmx", path("p6-merged.tmx")});
        QVERIFY(exporter.waitForFinished(30000));
        QCOMPARE(exporter.exitCode(), 0);
        const QByteArray tmx = readTestFile(path("p6-merged.tmx"));
        // Units are counted with and without attributes; there must be exactly one per source
        // line, 45 in all.
        QCOMPARE(int(tmx.count("<tu ")) + int(tmx.count("<tu>")), int(lines.size()));
        for (const QString &line : std::as_const(lines)) {
            QVERIFY2(tmx.contains(QByteArray("<seg>" + line.toUtf8() + "</seg>")),
                     qPrintable(line));
            // The "<de>" prefix appears escaped as XML text inside the TMX segment.
            QVERIFY2(tmx.contains(QByteArray("<seg>&lt;de&gt;" + line.toUtf8() + "</seg>")),
                     qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TestFolderJobs)
#include "tst_folderjobs.moc"
