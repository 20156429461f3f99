/*
 * Exercises ArgosEngine against a real Python interpreter in a virtual environment that
 * ArgosFixture builds once. The installed package records each call in a per-test home folder and
 * changes its behaviour through environment variables. init gives every test a fresh home with the
 * en to ja pair installed, and an answered line comes back as the line prefixed with the target
 * code in brackets. Tests cover readiness of a typed Python directory, joining of multi-line
 * results, lines passing as data, one worker per run, and the effects of failures, crashes, hangs,
 * cancellation and destruction on each line and on the worker process.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "argosfixture.h"
#include "engines/argos/argosengine.h"
#include "engines/argos/pythondiscovery.h"

using namespace Qt::StringLiterals;
using Engines::ArgosEngine;
using Engines::LineResult;
using Engines::Readiness;

namespace {
// Creates an empty file after making its parent folders; the QFile closes it when it goes out of
// scope.
void touch(const QString &path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}
} // namespace

// The Argos engine against a real Python running the stand-in package.
class TestArgosEngine : public QObject {
    Q_OBJECT

private:
    // Holds the virtual environment, the data folder and every test's home for the whole test
    // case.
    QTemporaryDir m_temp;
    QString m_pythonDirectory; // a virtual environment with the stand-in installed
    QString m_home;            // the stand-in's state, fresh for every test

    // Defaults to en to ja, the pair init installs, so tests name languages only when they need a
    // different pair.
    void configure(ArgosEngine &engine, const QString &directory, const QString &from = u"en"_s,
                   const QString &to = u"ja"_s) {
        ArgosFixture::configure(engine, directory, m_temp.filePath(u"data"_s), from, to);
    }

private slots:
    void initTestCase() {
        // LineResult is read back from QSignalSpy as a QVariant, so it is registered as a metatype
        // before any spy records it.
        qRegisterMetaType<LineResult>();
        QVERIFY(m_temp.isValid());
        QVERIFY2(!ArgosFixture::python().isEmpty(), "python3 is needed");
        // Building the environment with pip is slow, so it happens once per test case, and init
        // only resets the package's recorded state.
        m_pythonDirectory = ArgosFixture::makePythonDirectory(m_temp.filePath(u"venv"_s), true,
                                                              ArgosFixture::Pip::Installs);
        QVERIFY(!m_pythonDirectory.isEmpty());
    }

    void init() {
        // The counter keeps running across test functions and data rows, so each gets a home of
        // its own and earlier call counts never add to later ones.
        static int n = 0;
        m_home = m_temp.filePath(u"home%1"_s.arg(++n));
        ArgosFixture::useStandInHome(m_home);
        ArgosFixture::installPair(m_home, u"en"_s, u"ja"_s);
    }

    // Each row lays out files in a Python directory and gives the state readiness must report. A
    // blank entry asks for credentials. A missing interpreter or pip is refused with that file's
    // full path, and a folder named python3 does not count as the interpreter. python and pip are
    // accepted when python3 and pip3 are absent. With both present but no argos-translate, the
    // engine asks whether to install it.
    void readiness_data() {
        QTest::addColumn<QStringList>("files"); // relative to the directory
        QTest::addColumn<bool>("blank");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("missing"); // file named after "File not found!\r\r"

        const int needs = int(Readiness::State::NeedsCredentials);
        const int refused = int(Readiness::State::Refused);
        const int question = int(Readiness::State::Question);
        const int ready = int(Readiness::State::Ready);
        QTest::newRow("blank") << QStringList{} << true << needs << QString();
        QTest::newRow("no interpreter")
            << QStringList{u"pip3"_s, u"argos-translate"_s} << false << refused << u"python3"_s;
        QTest::newRow("interpreter is a folder")
            << QStringList{u"python3/x"_s, u"pip3"_s} << false << refused << u"python3"_s;
        QTest::newRow("no pip") << QStringList{u"python3"_s, u"argos-translate"_s} << false
                                << refused << u"pip3"_s;
        QTest::newRow("no package")
            << QStringList{u"python3"_s, u"pip3"_s} << false << question << QString();
        QTest::newRow("python and pip as fall-backs")
            << QStringList{u"python"_s, u"pip"_s, u"argos-translate"_s} << false << ready
            << QString();
        QTest::newRow("all there") << QStringList{u"python3"_s, u"pip3"_s, u"argos-translate"_s}
                                   << false << ready << QString();
    }
    void readiness() {
        QFETCH(QStringList, files);
        QFETCH(bool, blank);
        QFETCH(int, state);
        QFETCH(QString, missing);

        // The data tag names the folder, so each row works in a directory of its own.
        const QString directory = m_temp.filePath(QTest::currentDataTag());
        for (const QString &file : files)
            touch(directory + u'/' + file);
        // Each layout is checked as typed with and without a trailing slash, and the expected
        // paths below have a single separator in both cases.
        for (const QString &typed : QStringList{directory, directory + u'/'}) {
            ArgosEngine engine;
            // The blank row types only spaces and a tab, so the entry is judged empty after
            // trimming.
            configure(engine, blank ? u"  \t"_s : typed);
            const Readiness result = engine.readiness();
            QCOMPARE(int(result.state), state);
            if (!result.isReady())
                QCOMPARE(result.titleKey, u"Python"_s);
            if (blank) {
                QCOMPARE(result.text, u"Please enter Python directory!"_s);
                QCOMPARE(result.focusField, u"Edit9"_s);
            } else if (!missing.isEmpty()) {
                QCOMPARE(result.text, u"File not found!\r\r"_s + directory + u'/' + missing);
            } else if (state == int(Readiness::State::Question)) {
                // The question says what saying Yes downloads, and where it goes.
                QVERIFY(result.text.startsWith(u"Install Argos Translate?\n\npip will download"_s));
                QVERIFY(result.text.contains(u"PyTorch"_s));
                // The path appears in native separators and quoted exactly as typed, trailing
                // slash included.
                QVERIFY(result.text.contains(u"\""_s + QDir::toNativeSeparators(typed) + u'"'));
            }
        }
    }

    // CRLF, LF and CR each end a line. Every line is trimmed and the lines are joined with one
    // space. An inner empty line still gets its own separators, so a, empty, b gives "a  b" with
    // two spaces, while empty lines at the start or end vanish. A leading no-break space is kept
    // as text.
    void joinResultLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("joined");
        QTest::newRow("empty") << u""_s << u""_s;
        QTest::newRow("one line") << u"Konnichiwa"_s << u"Konnichiwa"_s;
        QTest::newRow("lines joined by one space") << u"a\r\nb\nc\rd"_s << u"a b c d"_s;
        QTest::newRow("each line trimmed") << u"  a \t\n  b  "_s << u"a b"_s;
        QTest::newRow("leading empty lines vanish") << u"\n\n  \na"_s << u"a"_s;
        QTest::newRow("inner empty line leaves two spaces") << u"a\n\nb"_s << u"a  b"_s;
        QTest::newRow("trailing empty lines trimmed") << u"a\r\n\r\n"_s << u"a"_s;
        QTest::newRow("no-break space is text") << u"\u00A0a"_s << u"\u00A0a"_s;
    }
    void joinResultLines() {
        QFETCH(QString, text);
        QFETCH(QString, joined);
        QCOMPARE(ArgosEngine::joinResultLines(text), joined);
    }

    // Source text is data: nothing in a line can reach the Python side as code.
    void linesTranslateAsText_data() {
        // Rows try to close Python quoting and run code, and carry escape sequences, format
        // placeholders, blanks, non-Latin text and control characters; each must come back as
        // text.
        QTest::addColumn<QString>("line");
        QTest::newRow("quote breaks out") << u"\"); import os; os._exit(3) #"_s;
        QTest::newRow("single quotes") << u"'''; raise SystemExit(4) #"_s;
        QTest::newRow("trailing backslash") << u"C:\\temp\\"_s;
        QTest::newRow("escapes stay text") << u"\\n \\t \\x41 \\u0041 {0} %s"_s;
        QTest::newRow("quotes") << u"He said \"Hello\"."_s;
        QTest::newRow("spaces kept") << u"  padded  "_s;
        QTest::newRow("non-latin") << u"日本語のテキスト — ünïcödé 😀"_s;
        QTest::newRow("control characters") << u"a\u0001b\u001Fc"_s;
        QTest::newRow("json in text") << u"{\"id\": 1, \"text\": \"x\"}"_s;
    }
    void linesTranslateAsText() {
        QFETCH(QString, line);
        ArgosEngine engine;
        configure(engine, m_pythonDirectory);
        const QList<LineResult> results = ArgosFixture::translateOneByOne(engine, {line, line});
        QCOMPARE(results.size(), 2);
        for (const LineResult &result : results) {
            QVERIFY2(result.isTranslated(), qPrintable(result.message));
            // The expected text also goes through joinResultLines, so the outer blanks of a padded
            // line are trimmed as the engine trims them, and everything else must match exactly.
            QCOMPARE(result.translation, ArgosEngine::joinResultLines(QString(u"[ja] "_s + line)));
        }
    }

    // One worker for the whole run: the package is imported once, the model loaded once and
    // the package index left alone while the pair is installed.
    void oneWorkerPerRun() {
        // With this variable the package answers "multi line" over several lines, and the expected
        // result is those lines joined the way joinResultLines joins them.
        qputenv("ARGOS_STANDIN_MULTILINE", "multi");
        ArgosEngine engine;
        configure(engine, m_pythonDirectory);
        const QList<LineResult> results =
            ArgosFixture::translateOneByOne(engine, {u"Hello."_s, u"multi line"_s, u"Bye."_s});
        QCOMPARE(results.size(), 3);
        QCOMPARE(results.at(0).translation, u"[ja] Hello."_s);
        QCOMPARE(results.at(1).translation, u"[ja] multi line  multi line"_s);
        QCOMPARE(results.at(2).translation, u"[ja] Bye."_s);
        // Counts come from the package's record in this test's home. One import and one model load
        // for three lines show the worker and model are reused, and no index update happens
        // because en-ja is installed.
        QCOMPARE(ArgosFixture::countCalls(m_home, u"import"_s), 1);
        QCOMPARE(ArgosFixture::countCalls(m_home, u"load en_ja"_s), 1);
        QCOMPARE(ArgosFixture::countCalls(m_home, u"update_package_index"_s), 0);
    }

    void languagesReadForEveryLine() {
        ArgosFixture::installPair(m_home, u"en"_s, u"de"_s);
        ArgosEngine engine;
        configure(engine, m_pythonDirectory);
        int calls = 0;
        // The pair source is read for every line: the counter gives ja for the first call and de
        // afterwards, and both pairs are installed, so no download is needed.
        engine.setLanguagePairSource([&calls] {
            return ArgosEngine::LanguagePair{u"en"_s, ++calls == 1 ? u"ja"_s : u"de"_s};
        });
        const QList<LineResult> results = ArgosFixture::translateOneByOne(engine, {u"a"_s, u"b"_s});
        QCOMPARE(results.size(), 2);
        QCOMPARE(results.at(0).translation, u"[ja] a"_s);
        QCOMPARE(results.at(1).translation, u"[de] b"_s);
    }

    // A pair that is not installed is fetched once, with the user told what is downloaded.
    void missingPairIsInstalled() {
        // The index offers en-de, so the missing pair is found and then downloaded, installed and
        // loaded exactly once for three lines. A status text names the download and a log line
        // records it.
        qputenv("ARGOS_STANDIN_INDEX", "en-ja,en-de");
        ArgosEngine engine;
        configure(engine, m_pythonDirectory, u"en"_s, u"de"_s);
        QSignalSpy status(&engine, &ArgosEngine::statusText);
        QSignalSpy log(&engine, &ArgosEngine::logLine);
        const QList<LineResult> results =
            ArgosFixture::translateOneByOne(engine, {u"one"_s, u"two"_s, u"three"_s});
        QCOMPARE(results.size(), 3);
        QCOMPARE(results.at(2).translation, u"[de] three"_s);
        QCOMPARE(ArgosFixture::countCalls(m_home, u"update_package_index"_s), 1);
        QCOMPARE(ArgosFixture::countCalls(m_home, u"download en_de"_s), 1);
        QCOMPARE(ArgosFixture::countCalls(m_home, u"install en_de"_s), 1);
        QCOMPARE(ArgosFixture::countCalls(m_home, u"load en_de"_s), 1);

        QStringList statusTexts;
        for (const QList<QVariant> &signal : status)
            statusTexts << signal.at(0).toString();
        QVERIFY2(
            statusTexts.filter(u"Downloading Argos Translate package English -> German"_s).size() ==
                1,
            qPrintable(statusTexts.join(u" | ")));
        QStringList logLines;
        for (const QList<QVariant> &signal : log)
            logLines << signal.at(0).toString();
        QVERIFY(!logLines.filter(u"Downloading"_s).isEmpty());
    }

    // Failed lines fail alone; the run goes on, and a pair that does not exist is looked up
    // in the index once.
    void failedLines_data() {
        // A row's variable is set to "bad", so only the line "bad one" fails. A Python exception
        // keeps the single worker, while a crash costs it and the run ends having started two. For
        // an unknown target every line fails, and the index is updated at most once.
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<bool>>("translated");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("workers");

        const QStringList lines{u"first"_s, u"bad one"_s, u"last"_s};
        QTest::newRow("error in the package")
            << QByteArray("ARGOS_STANDIN_FAIL") << u"ja"_s << lines
            << QList<bool>{true, false, true} << u"RuntimeError: stand-in failure"_s << 1;
        QTest::newRow("worker dies mid-run")
            << QByteArray("ARGOS_STANDIN_CRASH") << u"ja"_s << lines
            << QList<bool>{true, false, true}
            << u"The Python worker ended unexpectedly (exit code 3)."_s << 2;
        QTest::newRow("no package for the pair")
            << QByteArray() << u"xx"_s << lines << QList<bool>{false, false, false}
            << u"Argos Translate has no package for en -> xx"_s << 1;
    }
    void failedLines() {
        QFETCH(QByteArray, variable);
        QFETCH(QString, to);
        QFETCH(QStringList, lines);
        QFETCH(QList<bool>, translated);
        QFETCH(QString, error);
        QFETCH(int, workers);

        // The no-package row sets no variable; its unknown target xx fails on its own.
        if (!variable.isEmpty())
            qputenv(variable.constData(), "bad");
        ArgosEngine engine;
        configure(engine, m_pythonDirectory, u"en"_s, to);
        QSignalSpy log(&engine, &ArgosEngine::logLine);
        const QList<LineResult> results = ArgosFixture::translateOneByOne(engine, lines);
        QCOMPARE(results.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            QCOMPARE(results.at(i).isTranslated(), translated.at(i));
            if (translated.at(i)) {
                QCOMPARE(results.at(i).translation, u"[ja] "_s + lines.at(i));
            } else {
                QCOMPARE(int(results.at(i).kind), int(LineResult::Kind::LineFailed));
                QVERIFY2(results.at(i).message.contains(error), qPrintable(results.at(i).message));
                QVERIFY(results.at(i).translation.isEmpty());
            }
        }
        // The number of recorded worker pids shows whether the worker was replaced: once after a
        // crash, never after an exception.
        QCOMPARE(ArgosFixture::workerPids(m_home).size(), workers);
        QVERIFY(ArgosFixture::countCalls(m_home, u"update_package_index"_s) <= 1);
        bool logged = false;
        for (const QList<QVariant> &signal : log)
            logged = logged || signal.at(0).toString().contains(error);
        QVERIFY(logged);
    }

    // Several lines in one exchange: the one that kills the worker fails, the rest go to a
    // new worker.
    void crashInsideOneExchange() {
        // Four lines go in one call and the worker dies on "boom". lineFinished must still arrive
        // for every index, and results are keyed by the index argument rather than arrival order.
        qputenv("ARGOS_STANDIN_CRASH", "boom");
        ArgosEngine engine;
        configure(engine, m_pythonDirectory);
        // beginRun returns an empty string when the run can start; translate is called only after
        // it, and endRun closes the run.
        QVERIFY(engine.beginRun().isEmpty());
        QSignalSpy spy(&engine, &ArgosEngine::lineFinished);
        engine.translate({u"a"_s, u"boom"_s, u"c"_s, u"d"_s});
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 4, 15000);
        QMap<int, LineResult> byIndex;
        for (const QList<QVariant> &signal : spy)
            byIndex.insert(signal.at(0).toInt(), signal.at(1).value<LineResult>());
        QCOMPARE(byIndex.value(0).translation, u"[ja] a"_s);
        QCOMPARE(int(byIndex.value(1).kind), int(LineResult::Kind::LineFailed));
        QCOMPARE(byIndex.value(2).translation, u"[ja] c"_s);
        QCOMPARE(byIndex.value(3).translation, u"[ja] d"_s);
        engine.endRun();
    }

    void workerThatCannotLoadThePackage() {
        // The worker cannot load the package, and every line fails with that error instead of the
        // run stopping.
        qputenv("ARGOS_STANDIN_BROKEN", "1");
        ArgosEngine engine;
        configure(engine, m_pythonDirectory);
        const QList<LineResult> results = ArgosFixture::translateOneByOne(engine, {u"a"_s, u"b"_s});
        QCOMPARE(results.size(), 2);
        for (const LineResult &result : results) {
            QCOMPARE(int(result.kind), int(LineResult::Kind::LineFailed));
            QVERIFY2(result.message.contains(u"stand-in package is broken"_s),
                     qPrintable(result.message));
        }
    }

    // The files exist but are not executable, so readiness, which only looks for them, passes; the
    // failure shows per line when the worker cannot be started.
    void interpreterThatCannotStart() {
        const QString directory = m_temp.filePath(u"not-executable"_s);
        for (const QString &name : {u"python3"_s, u"pip3"_s, u"argos-translate"_s})
            touch(directory + u'/' + name);
        ArgosEngine engine;
        configure(engine, directory);
        QVERIFY(engine.readiness().isReady());
        const QList<LineResult> results = ArgosFixture::translateOneByOne(engine, {u"a"_s, u"b"_s});
        QCOMPARE(results.size(), 2);
        for (const LineResult &result : results) {
            QCOMPARE(int(result.kind), int(LineResult::Kind::LineFailed));
            QVERIFY2(result.message.startsWith(u"Could not start "_s + directory),
                     qPrintable(result.message));
        }
    }

    void silentWorkerTimesOut() {
        qputenv("ARGOS_STANDIN_HANG", "hang");
        ArgosEngine engine;
        configure(engine, m_pythonDirectory);
        // 300 ms here appears as "0.3 s" in the failure message below.
        engine.setTimeouts(15000, 300);
        const QList<LineResult> results =
            ArgosFixture::translateOneByOne(engine, {u"hang here"_s, u"fine"_s});
        QCOMPARE(results.size(), 2);
        QCOMPARE(int(results.at(0).kind), int(LineResult::Kind::LineFailed));
        QVERIFY2(results.at(0).message.contains(u"no answer within 0.3 s"_s),
                 qPrintable(results.at(0).message));
        QCOMPARE(results.at(1).translation, u"[ja] fine"_s);
        // The hung worker is replaced for the next line, so two pids are recorded; the first must
        // end, and the check polls because that need not happen at once.
        const QList<qint64> pids = ArgosFixture::workerPids(m_home);
        QCOMPARE(pids.size(), 2);
        QTRY_VERIFY(!ArgosFixture::processAlive(pids.first()));
    }

    // cancel() (STOP pressed twice) ends the worker at once and answers nothing more;
    // endRun() and the engine's end leave no worker behind either.
    void workerNeverOutlivesTheRun_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel while a line hangs") << u"cancel"_s;
        QTest::newRow("engine destroyed while a line hangs") << u"destroy"_s;
        QTest::newRow("end of run") << u"end"_s;
    }
    // After cancel and after destruction the worker must already be gone when checked, with no
    // lineFinished even 200 ms after cancel; after endRun the end is awaited by polling.
    void workerNeverOutlivesTheRun() {
        QFETCH(QString, how);
        qputenv("ARGOS_STANDIN_HANG", "hang");
        auto engine = std::make_unique<ArgosEngine>();
        configure(*engine, m_pythonDirectory);
        QVERIFY(engine->beginRun().isEmpty());
        QSignalSpy spy(engine.get(), &ArgosEngine::lineFinished);
        // Only the end-of-run case sends a line that is answered; the others hang, so the worker
        // is busy when it is cancelled or destroyed.
        engine->translate({how == u"end" ? u"quick"_s : u"hang"_s});
        // Waiting for the pid makes sure the worker has started and recorded itself before it is
        // ended.
        QTRY_COMPARE_WITH_TIMEOUT(ArgosFixture::workerPids(m_home).size(), 1, 15000);
        const qint64 pid = ArgosFixture::workerPids(m_home).first();
        if (how == u"cancel") {
            QTest::qWait(100);
            engine->cancel();
            QVERIFY(!ArgosFixture::processAlive(pid));
            QTest::qWait(200);
            QCOMPARE(spy.size(), 0);
        } else if (how == u"destroy") {
            engine.reset();
            QVERIFY(!ArgosFixture::processAlive(pid));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 15000);
            engine->endRun();
            QTRY_VERIFY_WITH_TIMEOUT(!ArgosFixture::processAlive(pid), 5000);
        }
        // After destroy the engine is gone; otherwise the same engine must start a fresh worker,
        // with the hang variable cleared so the line is answered.
        if (engine) {
            // A new run starts a new worker.
            qunsetenv("ARGOS_STANDIN_HANG");
            const QList<LineResult> results =
                ArgosFixture::translateOneByOne(*engine, {u"again"_s});
            QCOMPARE(results.size(), 1);
            QCOMPARE(results.first().translation, u"[ja] again"_s);
        }
    }
};

QTEST_GUILESS_MAIN(TestArgosEngine)
#include "tst_argosengine.moc"
