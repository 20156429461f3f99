/*
 * Tests Engines::RunDriver, which takes a RunOptions (the row model, pane lines, language entries,
 * an optional selection and a known-translation lookup), sends lines to an engine one at a time or
 * several per exchange, and stores the answers in a Batch::RowModel. ScriptedEngine answers by
 * script, by default with the line plus "!", and counts begin, end and cancel calls and what it
 * was sent. RunRecorder gathers the driver's signals: panel texts, progress, running state,
 * warnings and the final outcome. Each test connects the recorder before start() and waits on it
 * before comparing. The stop flag set by stop() outlives a run until the next start().
 */
#include "batch/rowmodel.h"
#include "batch/textlines.h"
#include "engines/rundriver.h"
#include "runrecorder.h"
#include "scriptedengine.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using Engines::LineResult;
using Engines::Readiness;
using Engines::RunDriver;
using Engines::RunOptions;
using Engines::RunOutcome;

// Registers the two enums with the meta-type system so they can serve as QTest data columns.
Q_DECLARE_METATYPE(LineResult::Kind)
Q_DECLARE_METATYPE(RunOutcome::Kind)

namespace {

// Builds a pane run from English to Japanese. The pane is split by Batch::splitLines; preserve
// keeps blank lines as rows of their own, which the blank-row tests rely on.
RunOptions fullRun(Batch::RowModel *rows, const QString &pane, bool preserve = false) {
    RunOptions o;
    o.rows = rows;
    o.lines = Batch::splitLines(pane);
    o.preserveEmptyLines = preserve;
    o.fromEntry = QStringLiteral("English [en]");
    o.toEntry = QStringLiteral("Japanese [ja]");
    return o;
}

// Gives row i the source "line i" and the translation "old i", so a row the run never touched
// still reads "old".
QList<Batch::Row> rowsWithOldTranslations(int n) {
    QList<Batch::Row> rows;
    for (int i = 0; i < n; ++i)
        rows.append({QStringLiteral("line %1").arg(i), QStringLiteral("old %1").arg(i)});
    return rows;
}

} // namespace

class TestRunDriver : public QObject {
    Q_OBJECT
private slots:
    void fullRunCountsAndStatusTexts();
    void countFormat_data();
    void countFormat();
    void blankRowsAreSkippedAndNotCounted();
    void stopDuringSecondOfFiveRows();
    void newRunAfterStopRunsNormally();
    void selectedRowsMode();
    void listTranslateWithoutSelectionIsFullRun();
    void failures_data();
    void failures();
    void responseWarningText();
    void notReadyChangesNothing();
    void setupErrorEndsRunWithCleanUp();
    void engineTraits();
    void delayBeforeEveryRowButTheFirst();
    void extraStatusAndCharactersFromEngine();
    void engineSeesStopBetweenItsRequests();
    void manyLinesPerExchange();
    void linesNotSentAfterStop();
    void rowRemovedWhileItsLineIsOut_data();
    void rowRemovedWhileItsLineIsOut();
    void engineAnsweringAtOnceDoesNotNest();
    void knownTranslationsAreNotSent_data();
    void knownTranslationsAreNotSent();
    void answersAreMadeValidText();
    void refusesSecondRunAndAbortEndsAtOnce();
};

void TestRunDriver::fullRunCountsAndStatusTexts() {
    Batch::RowModel rows;
    ScriptedEngine engine;
    RunDriver driver;
    RunRecorder rec(driver);
    // The character count is a running sum of line lengths: "Hello." gives 6, plus 13 for "Good
    // morning!" gives 19, plus 18 for the last line gives 37.
    QVERIFY(driver.start(&engine, fullRun(&rows, u"Hello.\nGood morning!\nWhat is your name?"_s)));
    QVERIFY(rec.wait());

    QCOMPARE(rec.outcome.kind, RunOutcome::Kind::Completed);
    QCOMPARE(rec.outcome.sentCharacters, 37);
    QCOMPARE(rec.outcome.rowsTranslated, 3);
    // The count panel is emptied at the start and updated after each answer. The status panel
    // names each line before it is sent and is emptied at the end.
    QCOMPARE(rec.panel0, (QStringList{QString(), u"Sent Characters: 6"_s, u"Sent Characters: 19"_s,
                                      u"Sent Characters: 37"_s}));
    QCOMPARE(rec.panel1,
             (QStringList{u"Translating \"Hello.\"..."_s, u"Translating \"Good morning!\"..."_s,
                          u"Translating \"What is your name?\"..."_s, QString()}));
    QCOMPARE(rec.resultViewRequests, 1);
    QCOMPARE(rec.running, (QList<bool>{true, false}));
    QCOMPARE(rec.progress.constLast(), qMakePair(3, 3));
    QCOMPARE(rows.rowCount(), 3);
    QCOMPARE(rows.translation(2), u"What is your name?!"_s);
    QCOMPARE(rows.columnCaption(0), u"English [en]"_s);
    QCOMPARE(rows.columnCaption(1), u"Japanese [ja]"_s);
    QCOMPARE(engine.beginCount, 1);
    QCOMPARE(engine.endCount, 1);
}

// countText groups digits by the given locale: a comma for US English and a dot for German. The C
// locale is expected to group as well, and a qint64 above 32 bits must not overflow.
void TestRunDriver::countFormat_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("expected");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("comma") << us << qint64(1234567) << u"Sent Characters: 1,234,567"_s;
    QTest::newRow("small") << us << qint64(37) << u"Sent Characters: 37"_s;
    QTest::newRow("zero") << us << qint64(0) << u"Sent Characters: 0"_s;
    QTest::newRow("german dot") << QLocale(QLocale::German, QLocale::Germany) << qint64(1234567)
                                << u"Sent Characters: 1.234.567"_s;
    QTest::newRow("c locale groups too")
        << QLocale::c() << qint64(1234567) << u"Sent Characters: 1,234,567"_s;
    QTest::newRow("beyond 32 bits")
        << us << qint64(5000000000) << u"Sent Characters: 5,000,000,000"_s;
}

void TestRunDriver::countFormat() {
    QFETCH(QLocale, locale);
    QFETCH(qint64, count);
    QFETCH(QString, expected);
    QCOMPARE(RunDriver::countText(count, locale), expected);
}

void TestRunDriver::blankRowsAreSkippedAndNotCounted() {
    Batch::RowModel rows;
    ScriptedEngine engine;
    RunDriver driver;
    driver.stop(); // a stop flag left over would end a run at a blank row if it were looked at
    RunRecorder rec(driver);
    // With blank lines kept, "  A", "", " \t " and "B" become 4 rows. Whitespace-only rows are
    // neither sent nor counted.
    driver.start(&engine, fullRun(&rows, u"  A\n\n \t \nB"_s, true));
    QVERIFY(rec.wait());
    QCOMPARE(rec.outcome.kind, RunOutcome::Kind::Completed);
    QCOMPARE(rows.rowCount(), 4);
    QCOMPARE(engine.sentLines, (QStringList{u"  A"_s, u"B"_s})); // sent untrimmed
    // Lines are sent untrimmed, so "  A" counts 3 and "B" counts 1, which makes 4.
    QCOMPARE(rec.outcome.sentCharacters, 4);
    QCOMPARE(rows.translation(1), QString());
    QCOMPARE(rows.translation(2), QString());
    QCOMPARE(rec.started, (QList<int>{0, 3}));
    // Progress counts only the 2 rows that will be sent, not all 4; only rows 0 and 3 are reported
    // as started.
    QCOMPARE(rec.progress.constFirst(), qMakePair(0, 2));
}

void TestRunDriver::stopDuringSecondOfFiveRows() {
    Batch::RowModel rows;
    ScriptedEngine engine;
    // The 5 ms answer delay keeps row 1's request open long enough for the stop to arrive while it
    // is out.
    engine.setAnswerDelay(5);
    RunDriver driver;
    RunRecorder rec(driver);
    QObject::connect(&driver, &RunDriver::rowStarted, &driver, [&](int row) {
        if (row == 1)
            driver.stop();
    });
    driver.start(&engine, fullRun(&rows, u"a\nb\nc\nd\ne"_s));
    QVERIFY(rec.wait());
    QCOMPARE(rec.outcome.kind, RunOutcome::Kind::Stopped);
    QCOMPARE(engine.sentLines, (QStringList{u"a"_s, u"b"_s}));
    QCOMPARE(rows.translation(1), u"b!"_s); // the row being translated is finished first
    QCOMPARE(rows.translation(2), QString());
    QCOMPARE(rec.panel1.constLast(), QString());
    QCOMPARE(rec.running.constLast(), false);
    QVERIFY(driver.stopRequested()); // kept until the next run starts
    QCOMPARE(engine.endCount, 1);
}

// A stop flag left before start() is cleared by start(): both lines are sent, and stopRequested()
// is false afterwards.
void TestRunDriver::newRunAfterStopRunsNormally() {
    Batch::RowModel rows;
    ScriptedEngine engine;
    RunDriver driver;
    driver.stop();
    RunRecorder rec(driver);
    driver.start(&engine, fullRun(&rows, u"a\nb"_s));
    QVERIFY(rec.wait());
    QCOMPARE(rec.outcome.kind, RunOutcome::Kind::Completed);
    QCOMPARE(engine.sentLines.size(), 2);
    QVERIFY(!driver.stopRequested());
}

void TestRunDriver::selectedRowsMode() {
    Batch::RowModel rows;
    rows.setRows(rowsWithOldTranslations(5));
    QItemSelectionModel selection(&rows);
    // Rows are selected out of order (3, then 1), yet the run below sends them in row order.
    selection.select(rows.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.select(rows.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // prepareSelectedRows empties only the first selected row at once. Row 3 keeps "old 3" until
    // its own turn, as the rowStarted check confirms.
    QVERIFY(RunDriver::prepareSelectedRows(&rows, &selection));
    QCOMPARE(rows.translation(1), QString()); // the first selected row is emptied at once
    QCOMPARE(rows.translation(3), u"old 3"_s);

    ScriptedEngine engine;
    RunDriver driver;
    RunRecorder rec(driver);
    QString row3WhenRow1Sent;
    QObject::connect(&driver, &RunDriver::rowStarted, &driver, [&](int row) {
        if (row == 1)
            row3WhenRow1Sent = rows.translation(3);
    });
    // In selected mode the pane text is ignored; the lines come from the selected rows' sources,
    // and progress totals the 2 selected rows.
    RunOptions options = fullRun(&rows, u"pane text that must not be used"_s);
    options.selectedOnly = true;
    options.selection = &selection;
    driver.start(&engine, options);
    QVERIFY(rec.wait());
    QCOMPARE(rec.outcome.kind, RunOutcome::Kind::Completed);
    QCOMPARE(engine.sentLines, (QStringList{u"line 1"_s, u"line 3"_s}));
    QCOMPARE(row3WhenRow1Sent, u"old 3"_s);
    QCOMPARE(rows.rowCount(), 5);
    QCOMPARE(rows.translation(0), u"old 0"_s);
    QCOMPARE(rows.translation(1), u"line 1!"_s);
    QCOMPARE(rows.translation(2), u"old 2"_s);
    QCOMPARE(rows.translation(3), u"line 3!"_s);
    QCOMPARE(rows.translation(4), u"old 4"_s);
    QCOMPARE(rec.progress.constFirst(), qMakePair(0, 2));
}

void TestRunDriver::listTranslateWithoutSelectionIsFullRun() {
    Batch::RowModel rows;
    rows.setRows(rowsWithOldTranslations(3));
    QItemSelectionModel selection(&rows);
    // With nothing selected it returns false and leaves every translation alone.
    QVERIFY(!RunDriver::prepareSelectedRows(&rows, &selection));
    QCOMPARE(rows.translation(0), u"old 0"_s); // nothing emptied
}

void TestRunDriver::failures_data() {
    QTest::addColumn<LineResult::Kind>("kind");
    QTest::addColumn<RunOutcome::Kind>("outcome");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<int>("errorBoxes");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("row1");

    const QStringList two{u"line 0"_s, u"line 1"_s};
    QTest::newRow("no translation: warning, run ends")
        << LineResult::Kind::NoTranslation << RunOutcome::Kind::EndedByWarning << 1 << 0 << two
        << u"old 1"_s;
    QTest::newRow("exchange error: ERROR box, run ends")
        << LineResult::Kind::ExchangeError << RunOutcome::Kind::EndedByWarning << 0 << 1 << two
        << u"old 1"_s;
    QTest::newRow("transport error: run fails")
        << LineResult::Kind::TransportError << RunOutcome::Kind::Failed << 0 << 0 << two
        << u"old 1"_s;
    QTest::newRow("engine saw stop")
        << LineResult::Kind::Stopped << RunOutcome::Kind::Stopped << 0 << 0 << two << u"old 1"_s;
    QTest::newRow("line failed: marked, run goes on")
        << LineResult::Kind::LineFailed << RunOutcome::Kind::Completed << 0 << 0
        << QStringList{u"line 0"_s, u"line 1"_s, u"line 2"_s, u"line 3"_s} << u"old 1"_s;
}

// Line 1 fails in each way; a failure is never stored as a translation.
void TestRunDriver::failures() {
    QFETCH(LineResult::Kind, kind);
    QFETCH(RunOutcome::Kind, outcome);
    QFETCH(int, warnings);
    QFETCH(int, errorBoxes);
    QFETCH(QStringList, sent);
    QFETCH(QString, row1);

    Batch::RowModel rows;
    rows.setRows(rowsWithOldTranslations(4));
    QItemSelectionModel selection(&rows);
    // The selection spans all four rows and both columns, so the run would reach every row unless
    // a failure ends it.
    selection.select(QItemSelection(rows.index(0, 0), rows.index(3, 1)),
                     QItemSelectionModel::Select);
    ScriptedEngine engine;
    engine.setScript([kind](const QString &line) {
        if (line == u"line 1")
            return LineResult::failure(kind, u"the error text"_s, line, u"body"_s);
        return LineResult::translated(line + u'!');
    });
    RunDriver driver;
    RunRecorder rec(driver);
    RunOptions options = fullRun(&rows, {});
    options.selectedOnly = true;
    options.selection = &selection;
    driver.start(&engine, options);
    QVERIFY(rec.wait());

    QCOMPARE(rec.outcome.kind, outcome);
    QCOMPARE(rec.warnings.size(), warnings);
    QCOMPARE(rec.errorBoxes.size(), errorBoxes);
    QCOMPARE(engine.sentLines, sent);
    QCOMPARE(rows.translation(0), u"line 0!"_s);
    QCOMPARE(rows.translation(1), row1);
    // No failure's error text may be written into a translation cell, whatever the kind.
    for (int i = 0; i < rows.rowCount(); ++i)
        QVERIFY(!rows.translation(i).contains(u"error text"));
    if (kind == LineResult::Kind::LineFailed) {
        // A failed line is kept as the row's error, not as its translation, and the run continues
        // to row 3.
        QCOMPARE(rows.rowError(1), u"the error text"_s);
        QCOMPARE(rows.translation(3), u"line 3!"_s);
        QCOMPARE(rec.outcome.rowsFailed, 1);
    } else {
        QCOMPARE(rows.translation(2), u"old 2"_s); // rows after it are not touched
    }
    if (kind == LineResult::Kind::ExchangeError)
        QCOMPARE(rec.errorBoxes.constFirst(), u"ERROR|the error text"_s);
    if (kind == LineResult::Kind::TransportError)
        QCOMPARE(rec.outcome.message, u"the error text"_s);
    QCOMPARE(rec.panel1.constLast(), QString());
    QCOMPARE(rec.running.constLast(), false);
    QCOMPARE(engine.endCount, 1);
}

void TestRunDriver::responseWarningText() {
    // The named text, CR, the pair, CR CR, the title, CR, then each answer line and CR LF.
    QCOMPARE(RunDriver::responseWarningText(u"Hello."_s, u"en"_s, u"ja"_s, u"Azure Response:"_s,
                                            u"{\"error\":1}\r\nsecond"_s),
             u"Hello.\ren-ja\r\rAzure Response:\r{\"error\":1}\r\nsecond\r\n"_s);
    // An empty source language leaves only "-ja" in the pair line.
    QCOMPARE(RunDriver::responseWarningText(u"P"_s, QString(), u"ja"_s, u"OpenAI Response:"_s,
                                            QString()),
             u"P\r-ja\r\rOpenAI Response:\r"_s);

    Batch::RowModel rows;
    ScriptedEngine engine;
    Engines::EngineTraits traits;
    // During a run the title comes from the engine's traits and the pair "en-ja" from the entries
    // "English [en]" and "Japanese [ja]". The raw "a\nb" becomes "a\r\nb\r\n" in the warning.
    traits.responseTitle = u"Azure Response:"_s;
    engine.setTraits(traits);
    engine.setScript([](const QString &line) {
        return LineResult::failure(LineResult::Kind::NoTranslation, u"m"_s, line, u"a\nb"_s);
    });
    RunDriver driver;
    RunRecorder rec(driver);
    driver.start(&engine, fullRun(&rows, u"Hello."_s));
    QVERIFY(rec.wait());
    QCOMPARE(rec.warnings, QStringList{u"WARNING|Hello.\ren-ja\r\rAzure Response:\ra\r\nb\r\n"_s});
}

void TestRunDriver::notReadyChangesNothing() {
    Batch::RowModel rows;
    rows.setRows(rowsWithOldTranslations(2));
    ScriptedEngine engine;
    // An engine that is not ready makes start() return true, yet the run ends before it begins.
    engine.setReadiness(
        Readiness::needsCredentials(u"Please enter your credentials."_s, u"Edit5"_s));
    RunDriver driver;
    driver.stop();
    RunRecorder rec(driver);
    QVERIFY(driver.start(&engine, fullRun(&rows, u"new text"_s)));
    // The outcome is already there without waiting: NotStarted, with the focus field and text
    // handed on and the title "CREDENTIALS".
    QVERIFY(rec.done);
    QCOMPARE(rec.outcome.kind, RunOutcome::Kind::NotStarted);
    QCOMPARE(rec.notReady, 1);
    QCOMPARE(rec.readiness.focusField, u"Edit5"_s);
    QCOMPARE(rec.readiness.text, u"Please enter your credentials."_s);
    QCOMPARE(rec.readinessTitle, u"CREDENTIALS"_s);
    QCOMPARE(rec.resultViewRequests, 0);
    QVERIFY(rec.running.isEmpty());
    // No row is replaced and the engine is never begun. The earlier stop flag also survives,
    // because a run that never starts does not clear it.
    QCOMPARE(rows.source(0), u"line 0"_s);
    QCOMPARE(rows.translation(0), u"old 0"_s);
    QVERIFY(driver.stopRequested());
    QCOMPARE(engine.beginCount, 0);
}

void TestRunDriver::setupErrorEndsRunWithCleanUp() {
    Batch::RowModel rows;
    ScriptedEngine engine;
    // A setup error arrives after the run has started: the result view is shown, running goes true
    // then false, the single row exists, and the engine's end is still called although nothing was
    // sent.
    engine.setSetupError(u"no host"_s);
    RunDriver driver;
    RunRecorder rec(driver);
    driver.start(&engine, fullRun(&rows, u"a"_s));
    QVERIFY(rec.wait());
    QCOMPARE(rec.outcome.kind, RunOutcome::Kind::Failed);
    QCOMPARE(rec.outcome.message, u"no host"_s);
    QCOMPARE(rec.resultViewRequests, 1);
    QCOMPARE(rows.rowCount(), 1);
    QCOMPARE(rec.running, (QList<bool>{true, false}));
    QCOMPARE(engine.endCount, 1);
    QVERIFY(engine.sentLines.isEmpty());
}

void TestRunDriver::engineTraits() {
    // An engine without the count, with its own text for row 0.
    Engines::EngineTraits traits;
    // showsCount false keeps the count panel at its first empty text. firstRowStatus replaces the
    // status text for row 0 only, and only if row 0 is sent.
    traits.showsCount = false;
    traits.firstRowStatus = u"Initializing, please wait..."_s;
    for (const QString &pane : {u"a\nb"_s, u"\nb"_s}) {
        Batch::RowModel rows;
        ScriptedEngine engine;
        engine.setTraits(traits);
        RunDriver driver;
        RunRecorder rec(driver);
        driver.start(&engine, fullRun(&rows, pane, true));
        QVERIFY(rec.wait());
        QCOMPARE(rec.panel0, QStringList{QString()}); // emptied at the start, never filled
        if (pane.startsWith(u'a'))
            QCOMPARE(rec.panel1, (QStringList{u"Initializing, please wait..."_s,
                                              u"Translating \"b\"..."_s, QString()}));
        else // row 0 blank: the text is never shown
            QCOMPARE(rec.panel1, (QStringList{u"Translating \"b\"..."_s, QString()}));
    }
}

void TestRunDriver::delayBeforeEveryRowButTheFirst() {
    const int delay = 120;
    Engines::EngineTraits traits;
    // The delay waits before each row that is sent, with row 0 the only exception. Here row 0 is
    // blank, so row 1 is the first row sent and still waits.
    traits.delayBeforeRowMs = delay;
    Batch::RowModel rows;
    ScriptedEngine engine;
    engine.setTraits(traits);
    RunDriver driver;
    RunRecorder rec(driver);
    QElapsedTimer clock;
    QList<qint64> startedAt;
    QObject::connect(&driver, &RunDriver::rowStarted, &driver,
                     [&](int) { startedAt.append(clock.elapsed()); });
    // Row 0 is blank: row 1 is the first one sent, and it still waits.
    clock.start();
    driver.start(&engine, fullRun(&rows, u"\nA\nB"_s, true));
    QVERIFY(rec.wait());
    QCOMPARE(startedAt.size(), 2);
    QVERIFY2(startedAt.at(0) >= delay, qPrintable(QString::number(startedAt.at(0))));
    QVERIFY2(startedAt.at(1) - startedAt.at(0) >= delay,
             qPrintable(QString::number(startedAt.at(1))));
}

void TestRunDriver::extraStatusAndCharactersFromEngine() {
    // A two-step engine (a pivot) reports its second text and counts its second request.
    Batch::RowModel rows;
    ScriptedEngine engine;
    // Before each answer the engine reports a second status and sends the line's characters a
    // second time. "abc" then counts 3+3=6, and "de" brings the total to 6+2+2=10.
    engine.setBeforeAnswer([](ScriptedEngine &e, const QString &line) {
        e.emitStatus(RunDriver::translatingText(u"EN:"_s + line));
        e.emitCharacters(line.size());
    });
    RunDriver driver;
    RunRecorder rec(driver);
    driver.start(&engine, fullRun(&rows, u"abc\nde"_s));
    QVERIFY(rec.wait());
    QCOMPARE(rec.panel0,
             (QStringList{QString(), u"Sent Characters: 6"_s, u"Sent Characters: 10"_s}));
    QCOMPARE(rec.panel1,
             (QStringList{u"Translating \"abc\"..."_s, u"Translating \"EN:abc\"..."_s,
                          u"Translating \"de\"..."_s, u"Translating \"EN:de\"..."_s, QString()}));
}

void TestRunDriver::engineSeesStopBetweenItsRequests() {
    Batch::RowModel rows;
    rows.setRows(rowsWithOldTranslations(3));
    QItemSelectionModel selection(&rows);
    selection.select(QItemSelection(rows.index(0, 0), rows.index(2, 1)),
                     QItemSelectionModel::Select);
    ScriptedEngine engine;
    RunDriver driver;
    engine.setScript([&](const QString &line) {
        if (line == u"line 1")
            driver.stop(); // STOP arrives during the first of two requests
        return engine.isStopRequested() ? LineResult::failure(LineResult::Kind::Stopped, {})
                                        : LineResult::translated(line + u'!');
    });
    RunRecorder rec(driver);
    RunOptions options = fullRun(&rows, {});
    options.selectedOnly = true;
    options.selection = &selection;
    driver.start(&engine, options);
    QVERIFY(rec.wait());
    QCOMPARE(rec.outcome.kind, RunOutcome::Kind::Stopped);
    QCOMPARE(rows.translation(0), u"line 0!"_s);
    QCOMPARE(rows.translation(1), u"old 1"_s);
    QCOMPARE(engine.sentLines.size(), 2);
}

void TestRunDriver::manyLinesPerExchange() {
    Engines::EngineTraits traits;
    // With three lines per exchange and blank row 1 skipped, the five non-blank lines go out as a,
    // b, c and then d, e. Each answer returns to its own row, so "b!" lands in row 2 and "e!" in
    // row 5.
    traits.maxLinesPerExchange = 3;
    Batch::RowModel rows;
    ScriptedEngine engine;
    engine.setTraits(traits);
    engine.setAnswerDelay(1);
    RunDriver driver;
    RunRecorder rec(driver);
    driver.start(&engine, fullRun(&rows, u"a\n\nb\nc\nd\ne"_s, true));
    QVERIFY(rec.wait());
    QCOMPARE(rec.outcome.kind, RunOutcome::Kind::Completed);
    QCOMPARE(engine.exchanges, (QList<QStringList>{{u"a"_s, u"b"_s, u"c"_s}, {u"d"_s, u"e"_s}}));
    QCOMPARE(rows.translation(2), u"b!"_s);
    QCOMPARE(rows.translation(5), u"e!"_s);
    QCOMPARE(rec.outcome.sentCharacters, 5);
    QCOMPARE(rec.progress.constLast(), qMakePair(5, 5));
}

// An engine with lines out when STOP comes: those answered are stored, the others keep their
// rows and are not counted, and nothing after the exchange is sent.
void TestRunDriver::linesNotSentAfterStop() {
    Engines::EngineTraits traits;
    traits.maxLinesPerExchange = 4;
    Batch::RowModel rows;
    rows.setRows(rowsWithOldTranslations(6));
    ScriptedEngine engine;
    engine.setTraits(traits);
    engine.setAnswerDelay(1);
    RunDriver driver;
    engine.setScript([&](const QString &line) {
        if (line == u"line 1")
            driver.stop();
        return line == u"line 2" || line == u"line 3"
                   ? LineResult::failure(LineResult::Kind::NotSent, {})
                   : LineResult::translated(line + u'!');
    });
    RunRecorder rec(driver);
    RunOptions options = fullRun(&rows, {});
    QItemSelectionModel selection(&rows);
    selection.select(QItemSelection(rows.index(0, 0), rows.index(5, 1)),
                     QItemSelectionModel::Select);
    options.selectedOnly = true;
    options.selection = &selection;
    QVERIFY(driver.start(&engine, options));
    QVERIFY(rec.wait());
    QCOMPARE(rec.outcome.kind, RunOutcome::Kind::Stopped);
    QCOMPARE(engine.exchanges.size(), 1);
    QCOMPARE(rows.translation(1), u"line 1!"_s);
    QCOMPARE(rows.translation(2), u"old 2"_s);
    QCOMPARE(rows.translation(3), u"old 3"_s);
    QCOMPARE(rows.translation(4), u"old 4"_s);
    QCOMPARE(rec.outcome.rowsTranslated, 2);
    QCOMPARE(rec.outcome.rowsFailed, 0);
    QCOMPARE(rec.outcome.sentCharacters, 12); // "line 0" and "line 1"
    QCOMPARE(rec.panel0.constLast(), RunDriver::countText(12, QLocale::system()));
}

void TestRunDriver::rowRemovedWhileItsLineIsOut_data() {
    // The removal happens on rowStarted for row 2, while the answer for "c" is still out.
    QTest::addColumn<int>("removeFirst"); // rows removed when "c" (row 2) goes out
    QTest::addColumn<int>("removeCount");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("translations");
    QTest::newRow("row above") << 0 << 1 << QStringList{"b", "c", "d", "e"}
                               << QStringList{"b!", "c!", "d!", "e!"};
    QTest::newRow("row in progress")
        << 2 << 1 << QStringList{"a", "b", "d", "e"} << QStringList{"a!", "b!", "d!", "e!"};
    QTest::newRow("row in progress and the one above")
        << 1 << 2 << QStringList{"a", "d", "e"} << QStringList{"a!", "d!", "e!"};
    QTest::newRow("row below") << 3 << 1 << QStringList{"a", "b", "c", "e"}
                               << QStringList{"a!", "b!", "c!", "e!"};
}

void TestRunDriver::rowRemovedWhileItsLineIsOut() {
    QFETCH(int, removeFirst);
    QFETCH(int, removeCount);
    QFETCH(QStringList, sources);
    QFETCH(QStringList, translations);
    Batch::RowModel rows;
    ScriptedEngine engine;
    engine.setAnswerDelay(5);
    RunDriver driver;
    RunRecorder rec(driver);
    bool removed = false;
    // The removed flag makes the removal happen only once, even if rowStarted reports row 2 again
    // after the rows have shifted.
    QObject::connect(&driver, &RunDriver::rowStarted, &driver, [&](int row) {
        if (row == 2 && !removed) // the user deletes rows while "c" is out
            removed = rows.removeRows(removeFirst, removeCount);
    });
    driver.start(&engine, fullRun(&rows, u"a\nb\nc\nd\ne"_s));
    QVERIFY(rec.wait());
    QVERIFY(removed);
    QStringList gotSources;
    QStringList gotTranslations;
    for (const Batch::Row &row : rows.rows()) {
        gotSources << row.source;
        gotTranslations << row.translation; // each beside its own source line
    }
    QCOMPARE(gotSources, sources);
    QCOMPARE(gotTranslations, translations);
    // Every row still there was sent, none twice.
    QStringList once = engine.sentLines;
    once.removeDuplicates();
    QCOMPARE(once, engine.sentLines);
    for (const QString &line : std::as_const(sources))
        QCOMPARE(engine.sentLines.count(line), 1);
}

void TestRunDriver::knownTranslationsAreNotSent_data() {
    QTest::addColumn<int>("linesPerExchange");
    QTest::newRow("one line per exchange") << 1;
    QTest::newRow("many lines per exchange") << 10;
}

void TestRunDriver::knownTranslationsAreNotSent() {
    QFETCH(int, linesPerExchange);
    Batch::RowModel rows;
    ScriptedEngine engine;
    Engines::EngineTraits traits;
    traits.maxLinesPerExchange = linesPerExchange;
    engine.setTraits(traits);
    RunDriver driver;
    RunRecorder rec(driver);
    QList<int> filled;
    QObject::connect(&driver, &RunDriver::rowFilledFromKnown, &driver,
                     [&](int row, const QString &) { filled.append(row); });
    RunOptions options = fullRun(&rows, u"alpha\nbeta\ngamma\nbeta"_s);
    // The lookup is asked per line, so "beta" at rows 1 and 3 is filled both times without being
    // sent, in both exchange sizes.
    options.knownTranslation = [](const QString &line) -> std::optional<QString> {
        if (line == u"beta")
            return u"BETA (known)"_s;
        return std::nullopt;
    };
    QVERIFY(driver.start(&engine, options));
    QVERIFY(rec.wait());
    QCOMPARE(rec.outcome.kind, RunOutcome::Kind::Completed);
    QCOMPARE(engine.sentLines, (QStringList{u"alpha"_s, u"gamma"_s}));
    // Only "alpha" and "gamma" count, 5 + 5 = 10. rowsTranslated counts known rows too (4), and
    // rowsKnown counts those 2 alone.
    QCOMPARE(rec.outcome.sentCharacters, 10); // "alpha" and "gamma" only
    QCOMPARE(rec.outcome.rowsTranslated, 4);
    QCOMPARE(rec.outcome.rowsKnown, 2);
    // Known rows raise rowFilledFromKnown instead of rowTranslated, so the two lists are disjoint
    // and together cover every row.
    QCOMPARE(filled, (QList<int>{1, 3}));
    QCOMPARE(rec.translated, (QList<int>{0, 2}));
    QCOMPARE(rows.translation(1), u"BETA (known)"_s);
    QCOMPARE(rows.translation(2), u"gamma!"_s);
    QCOMPARE(rec.progress.constLast(), (QPair<int, int>{4, 4}));
}

void TestRunDriver::engineAnsweringAtOnceDoesNotNest() {
    QString pane;
    // 3000 lines with an engine that answers inside translate(). If each answer started the next
    // line from within the same call, the stack would grow with every line; the run must still
    // finish and translate all 3000.
    for (int i = 0; i < 3000; ++i)
        pane += QStringLiteral("line %1\n").arg(i);
    Batch::RowModel rows;
    ScriptedEngine engine; // answers inside translate()
    RunDriver driver;
    RunRecorder rec(driver);
    driver.start(&engine, fullRun(&rows, pane));
    QVERIFY(rec.wait());
    QCOMPARE(rec.outcome.rowsTranslated, 3000);
    QCOMPARE(rows.translation(2999), u"line 2999!"_s);
}

void TestRunDriver::answersAreMadeValidText() {
    // An answer holding half a surrogate pair (JSON can carry one) is stored with U+FFFD in its
    // place and a notice, so what is saved, exported or remembered is text.
    Batch::RowModel rows;
    ScriptedEngine engine;
    engine.setScript([](const QString &line) {
        LineResult r;
        // The lone high surrogate 0xD800 is not valid UTF-16 text. It is expected to be replaced
        // with U+FFFD before storing, in the model and in the rowTranslated text alike, while the
        // row still counts as translated.
        r.translation = line + QChar(0xD800);
        return r;
    });
    RunDriver driver;
    QList<QPair<int, QString>> noticed;
    connect(&driver, &RunDriver::rowNoticed, this, [&](int row, const QString &text) {
        noticed.append({row, text});
    });
    QStringList stored;
    connect(&driver, &RunDriver::rowTranslated, this,
            [&](int, const QString &text) { stored.append(text); });
    RunRecorder rec(driver);
    QVERIFY(driver.start(&engine, fullRun(&rows, u"Hello."_s)));
    QVERIFY(rec.wait());
    QCOMPARE(rows.translation(0), QString::fromUtf16(u"Hello.\xFFFD"));
    QCOMPARE(stored, QStringList{QString::fromUtf16(u"Hello.\xFFFD")});
    QCOMPARE(noticed.size(), 1);
    QVERIFY2(noticed.at(0).second.contains(u"U+FFFD"_s), qPrintable(noticed.at(0).second));
    QCOMPARE(rec.outcome.rowsTranslated, 1);
}

void TestRunDriver::refusesSecondRunAndAbortEndsAtOnce() {
    Batch::RowModel rows;
    ScriptedEngine engine;
    // The 60-second answer delay keeps the first request open. qWaitFor waits up to 5 s for it to
    // be sent before the second start is tried.
    engine.setAnswerDelay(60000); // never answers within the test
    RunDriver driver;
    RunRecorder rec(driver);
    QVERIFY(driver.start(&engine, fullRun(&rows, u"a\nb"_s)));
    QVERIFY(QTest::qWaitFor([&] { return !engine.sentLines.isEmpty(); }, 5000));
    ScriptedEngine other;
    // A second start() during a run is refused with false and leaves the first run going.
    QVERIFY(!driver.start(&other, fullRun(&rows, u"x"_s)));
    QVERIFY(driver.isRunning());
    // abort() ends the run at once: the outcome is ready without waiting, the engine is cancelled
    // once and ended once, and row 0 gets no translation.
    driver.abort();
    QVERIFY(rec.done);
    QCOMPARE(rec.outcome.kind, RunOutcome::Kind::Stopped);
    QCOMPARE(engine.cancelCount, 1);
    QCOMPARE(engine.endCount, 1);
    QCOMPARE(rows.translation(0), QString());
    QVERIFY(!driver.isRunning());
}

QTEST_GUILESS_MAIN(TestRunDriver)
#include "tst_rundriver.moc"
