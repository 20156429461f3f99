/*
 * Tests ApertiumEngine against an installed Apertium with the English-Spanish pair, in both
 * directions. The checks cover that each line is translated on its own, that blanks and
 * stream-reserved characters survive, that unknown words are marked only on request, that long
 * batches keep their row order, that stop halts after the current row, and that a missing pair or
 * program is refused with an install command. Tests that only translate reuse engines cached by
 * runningEngine; these are begun once and destroyed in cleanupTestCase. Tests that change PATH or
 * APERTIUM_DATADIR depend on init and cleanup saving and restoring them. The pipeline-failure
 * tests plant a fake mode file, and the timeout and process tests drive ApertiumPipeline directly.
 */
#include <QTest>

#include "engines/apertium/apertiumengine.h"
#include "engines/apertium/apertiuminstallation.h"
#include "engines/apertium/apertiumpipeline.h"
#include "processtable.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "savedenvironment.h"
#include <map>
#include <memory>

using namespace Engines;

namespace {

// Runs one exchange and waits for every line's result, or for the first that ends the run.
QList<LineResult> exchange(ApertiumEngine &engine, const QStringList &lines) {
    // Sized to the input so each lineFinished can write its own index in any order; rows never
    // reported keep a default result.
    QList<LineResult> results(lines.size());
    int answered = 0;
    bool ended = false;
    const auto connection = QObject::connect(&engine, &Engine::lineFinished, &engine,
                                             [&](int index, const LineResult &result) {
                                                 QVERIFY(index >= 0 && index < lines.size());
                                                 results[index] = result;
                                                 ++answered;
                                                 // A result that is not a translation ends the wait,
                                                 // so a stop or error does not hold the test for the
                                                 // full timeout while later rows stay unreported.
                                                 ended = ended || !result.isTranslated();
                                             });
    engine.translate(lines);
    // qWaitFor runs the event loop, which delivers the engine's signals. A timeout only warns; the
    // caller's checks on the partial results then fail.
    if (!QTest::qWaitFor([&] { return ended || answered == lines.size(); }, 30000))
        qWarning("Apertium gave no answer within 30 seconds");
    // The engine may be shared with later tests, and the lambda captures locals of this call, so
    // it must not outlive it.
    QObject::disconnect(connection);
    return results;
}

// Unreported rows add an empty string, keeping the list aligned with the input.
QStringList translationsOf(const QList<LineResult> &results) {
    QStringList texts;
    for (const LineResult &result : results)
        texts.append(result.translation);
    return texts;
}

} // namespace

// Apertium itself, with the English-Spanish pair Debian packages.
class TestApertiumEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        const ApertiumInstallation installation = ApertiumInstallation::discover();
        // Both directions are needed because one row of linesStayApart translates Spanish to
        // English.
        if (!installation.hasPair("eng", "spa") || !installation.hasPair("spa", "eng"))
            QSKIP("Apertium with apertium-eng-spa is not installed (scripts/setup-deps installs "
                  "it)");
    }
    // Runs around every test, so the PATH and APERTIUM_DATADIR changes made by qputenv and
    // writeMode never reach the next test.
    void init() { m_saved = SavedEnvironment({"PATH", "APERTIUM_DATADIR"}); }
    // Shared engines outlive single test functions and are destroyed only here, after the last
    // test.
    void cleanupTestCase() { m_engines.clear(); }
    void cleanup() { m_saved.restore(); }

    // Each line is translated on its own, whatever its neighbours are.
    void linesStayApart_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("patterns");
        QTest::newRow("a phrase broken over two lines")
            << "English [eng]"
            << "Spanish [spa]" << QStringList{"I have a red", "car in the garage."}
            << QStringList{"^Tengo un rojo$", "^Coche en el garaje\\.$"};
        QTest::newRow("subject and verb on two lines")
            << "English [eng]"
            << "Spanish [spa]" << QStringList{"The old man", "walked slowly home."}
            << QStringList{"^El hombre viejo$", "despacio.*\\.$"};
        // Partial patterns such as "nombre\\?$" check only the fixed ending and accept any wording
        // before it.
        QTest::newRow("punctuation kept")
            << "English [eng]"
            << "Spanish [spa]"
            << QStringList{"Hello, world!", "What is your name?", "Good morning!", "Wait..."}
            << QStringList{"^Hola, mundo!$", "nombre\\?$", "^Buenos días!$", "\\.\\.\\.$"};
        // Spaces and tabs at either end of a row must reappear exactly, e.g. "  The dog eats.  "
        // gives "  El perro come.  ".
        QTest::newRow("outer blanks kept, inner blanks left to Apertium")
            << "English [eng]"
            << "Spanish [spa]"
            << QStringList{"  The dog eats.  ", "\tI have a house", "Good morning! "}
            << QStringList{"^  El perro come\\.  $", "^\\tTengo una casa$", "^Buenos días! $"};
        // The patterns escape $, [, ], ^, \, { and } to match them literally. The ".*" parts leave
        // Apertium free to change the text around "a/b" and "@home", and the row "x ^" ends on a
        // bare caret.
        QTest::newRow("characters Apertium's stream reserves")
            << "English [eng]"
            << "Spanish [spa]"
            << QStringList{"Price: $5 [approx] <b> C# 50% a/b \\ @home {x} ^ ~ *", "x ^",
                           "The dog."}
            << QStringList{"\\$5 \\[approx\\] <b> C# 50% .*/b \\\\ @.* \\{x\\} \\^ ~ \\*$",
                           "^x \\^$", "^El perro\\.$"};
        // Uses its own shared engine, keyed by the reversed pair.
        QTest::newRow("other direction")
            << "Spanish [spa]"
            << "English [eng]"
            << QStringList{"Tengo un coche", "rojo en el garaje.", "¿Dónde está?"}
            << QStringList{"car$", "garage\\.$", "\\?$"};
    }
    void linesStayApart() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, patterns);
        ApertiumEngine &engine = runningEngine(from, to);
        const QStringList translations = translationsOf(exchange(engine, lines));
        // patterns are indexed in step with lines; the failure message pairs the source row with
        // its output.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRegularExpression pattern(patterns.at(i));
            QVERIFY2(pattern.match(translations.at(i)).hasMatch(),
                     qPrintable(lines.at(i) + u" -> " + translations.at(i)));
        }
    }

    // Rows of only blanks answer with an empty string, not with the blanks, unlike the outer
    // blanks kept on rows that have text.
    void blankLinesAnswerEmpty() {
        ApertiumEngine &engine = runningEngine("English [eng]", "Spanish [spa]");
        const QStringList translations =
            translationsOf(exchange(engine, {"   ", "Hello.", "", "\t", "Good morning!"}));
        QCOMPARE(translations, (QStringList{"", "Hola.", "", "", "Buenos días!"}));
    }

    void unknownWords_data() {
        QTest::addColumn<bool>("mark");
        QTest::addColumn<QString>("expected");
        // Each mark value gets its own engine, since runningEngine keys on it; with marking on,
        // the unknown word comes back prefixed by '*'.
        QTest::newRow("unmarked by default") << false << "El flibbertigibbet canta.";
        QTest::newRow("marked on request") << true << "El *flibbertigibbet canta.";
    }
    void unknownWords() {
        QFETCH(bool, mark);
        QFETCH(QString, expected);
        ApertiumEngine &engine = runningEngine("English [eng]", "Spanish [spa]", mark);
        QCOMPARE(translationsOf(exchange(engine, {"The flibbertigibbet sings."})),
                 QStringList{expected});
    }

    // A few hundred lines of words and stray symbols, in exchanges as the run sends them:
    // the numbers that open and close every line (half of them followed by more symbols)
    // must come back on the same row.
    void longBatchStaysAligned() {
        const QStringList words{"the", "dog", "house",  "car",   "red", "I",  "have",
                                "a",   "in",  "garage", "green", "big", "is", "sleeps"};
        const QString symbols = QStringLiteral(".,;:!?'\"-()[]^$/\\@<>{}#~*%&|`=+_ñé€«»¿¡…");
        // A fixed seed gives the same 400 rows on every run, so a failing row can be reproduced.
        QRandomGenerator random(20240611);
        const auto junk = [&] {
            QString text;
            for (int c = 0, m = random.bounded(1, 4); c < m; ++c)
                text += symbols.at(random.bounded(symbols.size()));
            return text;
        };
        QStringList lines;
        for (int i = 0; i < 400; ++i) {
            // Row 7 reads "1007 … 5007", maybe followed by symbols; a row answered in the wrong
            // slot would carry another row's numbers.
            QStringList parts{QString::number(1000 + i)};
            // Adds 1 to 11 parts, each a word with probability 7 in 10 and otherwise 1 to 3 random
            // symbols.
            for (int w = 0, n = random.bounded(1, 12); w < n; ++w)
                parts.append(random.bounded(10) < 7 ? words.at(random.bounded(words.size()))
                                                    : junk());
            parts.append(QString::number(5000 + i));
            if (random.bounded(2) == 0)
                parts.append(junk());
            lines.append(parts.join(u' '));
        }

        ApertiumEngine &engine = runningEngine("English [eng]", "Spanish [spa]");
        // Exchanges are at most defaultLinesPerExchange rows, since mid clips the last chunk, and
        // row numbers are rebuilt as start plus offset.
        for (qsizetype start = 0; start < lines.size();
             start += ApertiumEngine::defaultLinesPerExchange) {
            const QStringList part = lines.mid(start, ApertiumEngine::defaultLinesPerExchange);
            const QList<LineResult> results = exchange(engine, part);
            for (qsizetype i = 0; i < part.size(); ++i) {
                const int row = int(start + i);
                QVERIFY2(results.at(i).isTranslated(), qPrintable(results.at(i).message));
                const QString &text = results.at(i).translation;
                // startsWith checks the opening number, but only contains is used for the closing
                // one, because symbols may follow it.
                QVERIFY2(text.startsWith(QString::number(1000 + row)) &&
                             text.contains(QString::number(5000 + row)),
                         qPrintable(part.at(i) + u" -> " + text));
            }
        }
    }

    void stopEndsAfterTheCurrentRow() {
        // A private engine is used because the stop query and this connection belong to this test
        // alone; the query is set before beginRun.
        ApertiumEngine engine;
        engine.setLanguages("English [eng]", "Spanish [spa]");
        bool stop = false;
        engine.setStopQuery([&stop] { return stop; });
        QCOMPARE(engine.beginRun(), QString());
        QList<QPair<int, LineResult::Kind>> seen;
        connect(&engine, &Engine::lineFinished, this, [&](int index, const LineResult &result) {
            seen.append({index, result.kind});
            // Setting stop on the first result means the engine sees it before sending the next
            // row.
            stop = true; // STOP pressed while the first row was out
        });
        engine.translate({"Hello.", "Good morning!", "The dog sleeps."});
        // Row 0 must arrive translated and row 1 as Stopped; row 2 is never reported.
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, 30000);
        QCOMPARE(seen.at(0), qMakePair(0, LineResult::Kind::Translated));
        QCOMPARE(seen.at(1), qMakePair(1, LineResult::Kind::Stopped));
        // The short wait gives any late signal for row 2 time to arrive and fail the count.
        QTest::qWait(100);
        QCOMPARE(seen.size(), 2);
        engine.endRun();
    }

    void pairNotInstalledIsRefused() {
        ApertiumEngine engine;
        // Catalan is expected not to be installed, and beginRun must refuse with the same text
        // readiness gives.
        engine.setLanguages("English [eng]", "Catalan [cat]");
        const Readiness readiness = engine.readiness();
        QCOMPARE(readiness.state, Readiness::State::Refused);
        QVERIFY2(readiness.text.contains("sudo apt install apertium-eng-cat"),
                 qPrintable(readiness.text));
        QCOMPARE(engine.beginRun(), readiness.text);
    }

    void missingApertiumIsRefused() {
        QTemporaryDir emptyBin;
        // With PATH reduced to an empty directory, no Apertium program can be found; cleanup
        // restores PATH.
        qputenv("PATH", QFile::encodeName(emptyBin.path()));
        ApertiumEngine engine;
        engine.setLanguages("English [eng]", "Spanish [spa]");
        const Readiness readiness = engine.readiness();
        QCOMPARE(readiness.state, Readiness::State::Refused);
        QVERIFY2(readiness.text.contains("sudo apt install apertium apertium-eng-spa"),
                 qPrintable(readiness.text));
        QVERIFY(!engine.beginRun().isEmpty());
    }

    // A pipeline that dies or hangs ends the exchange with an error, never a translation.
    void brokenPipelineFails_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("messagePart");
        // "head -c 3" passes three bytes and exits, grep fails at start and its error names the
        // bad option, and sed -u with N joins each pair of input lines and deletes a NUL byte
        // between them.
        QTest::newRow("stage ends early") << "head -c 3"
                                          << "ended unexpectedly";
        QTest::newRow("stage refuses to start") << "grep --no-such-option x"
                                                << "no-such-option";
        QTest::newRow("stage runs two lines together") << "sed -u 'N;s/\\x00//'"
                                                       << "mixed up the lines";
    }
    void brokenPipelineFails() {
        QFETCH(QString, mode);
        QFETCH(QString, messagePart);
        QTemporaryDir data;
        // APERTIUM_DATADIR is set before the engine is made, so its run starts the fake mode
        // instead of the installed one.
        writeMode(data, "eng-spa", mode);
        ApertiumEngine engine;
        engine.setLanguages("English [eng]", "Spanish [spa]");
        QCOMPARE(engine.beginRun(), QString());
        const QList<LineResult> results = exchange(engine, {"Hello there.", "Good morning."});
        // Only the first row carries the error, and the second gets no translation.
        QCOMPARE(results.at(0).kind, LineResult::Kind::ExchangeError);
        QVERIFY2(results.at(0).message.contains(messagePart), qPrintable(results.at(0).message));
        QVERIFY(results.at(1).translation.isEmpty());
        engine.endRun();
    }

    void silentPipelineTimesOut() {
        QTemporaryDir data;
        // tail -f /dev/null never writes, so no answer ever comes.
        writeMode(data, "eng-spa", "tail -f /dev/null");
        ApertiumPipeline pipeline;
        // A 300 ms limit keeps the wait for the "gave no answer" failure short.
        pipeline.setAnswerTimeout(300);
        QCOMPARE(pipeline.start(ApertiumInstallation::discover(), {"eng", "spa"}, false),
                 QString());
        QString failure;
        connect(&pipeline, &ApertiumPipeline::failed, this,
                [&](const QString &message) { failure = message; });
        pipeline.translate({"Hello."});
        QTRY_VERIFY(!failure.isEmpty());
        QVERIFY2(failure.contains("gave no answer"), qPrintable(failure));
        // After the failure the pipeline's process is gone and processId drops to 0.
        QTRY_COMPARE(pipeline.processId(), 0);
    }

    // Every stage of the pipeline ends with it: on stop() and when the object goes.
    void noProcessOutlivesThePipeline_data() {
        QTest::addColumn<bool>("byDestructor");
        QTest::newRow("stop") << false;
        QTest::newRow("destructor") << true;
    }
    void noProcessOutlivesThePipeline() {
        // ProcessTable reads process information from /proc.
        if (!ProcessTable::isAvailable())
            QSKIP("needs /proc to see the processes");
        QFETCH(bool, byDestructor);
        auto pipeline = std::make_unique<ApertiumPipeline>();
        QCOMPARE(pipeline->start(ApertiumInstallation::discover(), {"eng", "spa"}, false),
                 QString());
        int answers = 0;
        connect(pipeline.get(), &ApertiumPipeline::lineTranslated, this, [&] { ++answers; });
        pipeline->translate({"The dog sleeps."});
        QTRY_COMPARE_WITH_TIMEOUT(answers, 1, 30000);
        // processId is used as the process group that the shell and every stage belong to.
        const qint64 group = pipeline->processId();
        QVERIFY(group > 0);
        // At least 10 members are expected for the eng-spa mode: the shell plus its stages.
        QVERIFY(ProcessTable::livingInGroup(group) >= 10); // the shell and the stages
        if (byDestructor)
            pipeline.reset();
        else
            pipeline->stop();
        // Both stop() and destruction must leave no member of the group alive.
        QTRY_COMPARE(ProcessTable::livingInGroup(group), 0);
    }

private:
    // One engine per pair and option, begun once and shared by the tests that only translate:
    // starting Apertium's stages is what takes time.
    ApertiumEngine &runningEngine(const QString &from, const QString &to, bool mark = false) {
        // e.g. "English [eng]|Spanish [spa]|0", unique per pair and marking option.
        const QString key = from + u'|' + to + u'|' + (mark ? u'1' : u'0');
        // operator[] inserts an empty pointer on first use, which the check below fills.
        auto &engine = m_engines[key];
        if (!engine) {
            engine = std::make_unique<ApertiumEngine>();
            engine->setLanguages(from, to);
            engine->setMarkUnknown(mark);
            const Readiness readiness = engine->readiness();
            // Problems are only logged, so the calling test still runs and fails on its own checks
            // with the reason printed above.
            if (!readiness.isReady())
                qWarning("%s", qPrintable(readiness.text));
            const QString error = engine->beginRun();
            if (!error.isEmpty())
                qWarning("%s", qPrintable(error));
        }
        return *engine;
    }

    // A data folder whose only mode is `pair`, running `pipeline`; APERTIUM_DATADIR points there.
    static void writeMode(const QTemporaryDir &dir, const QString &pair, const QString &pipeline) {
        QVERIFY(QDir(dir.path()).mkpath("modes"));
        // For pair "eng-spa" this writes modes/eng-spa.mode holding the command and a newline.
        QFile file(dir.filePath("modes/" + pair + ".mode"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pipeline.toUtf8() + '\n');
        file.close();
        qputenv("APERTIUM_DATADIR", QFile::encodeName(dir.path()));
    }

    // std::map does not move its nodes on insertion, so references returned by runningEngine stay
    // valid as more engines are added.
    std::map<QString, std::unique_ptr<ApertiumEngine>> m_engines;
    SavedEnvironment m_saved;
};

// Runs the tests under a QCoreApplication, giving the event loop the signals need without a GUI.
QTEST_GUILESS_MAIN(TestApertiumEngine)
#include "tst_apertiumengine.moc"
