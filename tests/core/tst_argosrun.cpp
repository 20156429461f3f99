/*
 * Runs whole Argos translations through RunDriver with a real Python, checking the RunOutcome, the
 * rows of a Batch::RowModel and the status texts. initTestCase() builds one Python directory for
 * all tests, while init() gives each test a new home with the en-ja pair installed. The
 * environment variables ARGOS_STANDIN_FAIL and ARGOS_STANDIN_HANG pick lines that fail or hang in
 * the worker. Tests either wait on finished or call stop() and abort() themselves.
 */
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "argosfixture.h"
#include "batch/rowmodel.h"
#include "batch/textlines.h"
#include "engines/argos/argosengine.h"
#include "engines/rundriver.h"

using namespace Qt::StringLiterals;
using Engines::ArgosEngine;
using Engines::RunDriver;
using Engines::RunOptions;
using Engines::RunOutcome;

// Whole Argos runs through the run driver, with a real Python and the stand-in package.
class TestArgosRun : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_temp;
    QString m_pythonDirectory;
    QString m_home;

    void configure(ArgosEngine &engine) {
        ArgosFixture::configure(engine, m_pythonDirectory, m_temp.filePath(u"data"_s));
    }

    // Every run goes from English to Japanese with empty lines kept, so a pane of five lines,
    // blank ones included, gives five rows.
    static RunOptions options(Batch::RowModel *rows, const QString &pane) {
        RunOptions o;
        o.rows = rows;
        o.lines = Batch::splitLines(pane);
        o.preserveEmptyLines = true;
        o.fromEntry = u"English [en]"_s;
        o.toEntry = u"Japanese [ja]"_s;
        return o;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_temp.isValid());
        m_pythonDirectory = ArgosFixture::makePythonDirectory(m_temp.filePath(u"venv"_s), true,
                                                              ArgosFixture::Pip::Installs);
        QVERIFY(!m_pythonDirectory.isEmpty());
    }

    void init() {
        // The counter makes home1, home2 and so on, so each test starts from a home that no other
        // test used.
        static int n = 0;
        m_home = m_temp.filePath(u"home%1"_s.arg(++n));
        ArgosFixture::useStandInHome(m_home);
        ArgosFixture::installPair(m_home, u"en"_s, u"ja"_s);
    }

    // A failed line marks its row and the run goes on; status texts are the Argos ones and no
    // count is shown.
    void failedRowIsMarkedAndRunGoesOn() {
        // Makes the row holding "bad line" fail in the worker while the other rows translate.
        qputenv("ARGOS_STANDIN_FAIL", "bad");
        ArgosEngine engine;
        configure(engine);
        Batch::RowModel rows;
        RunDriver driver;
        QStringList panel0, panel1;
        connect(&driver, &RunDriver::statusText, this,
                [&](int panel, const QString &text) { (panel == 0 ? panel0 : panel1) << text; });
        QSignalSpy finished(&driver, &RunDriver::finished);
        // Of the five lines, "One." and "Three." translate and "bad line" fails, while the empty
        // and whitespace-only lines count as neither. That gives 2 translated and 1 failed, and
        // the run still completes.
        QVERIFY(driver.start(&engine, options(&rows, u"One.\n\n  \nbad line\nThree."_s)));
        QVERIFY(finished.wait(20000));
        const RunOutcome outcome = finished.first().at(0).value<RunOutcome>();
        QCOMPARE(int(outcome.kind), int(RunOutcome::Kind::Completed));
        QCOMPARE(outcome.rowsTranslated, 2);
        QCOMPARE(outcome.rowsFailed, 1);

        QCOMPARE(rows.rowCount(), 5);
        QCOMPARE(rows.translation(0), u"[ja] One."_s);
        QCOMPARE(rows.translation(1), QString());
        // A failed row keeps an empty translation, and its failure text goes only to rowError.
        QCOMPARE(rows.translation(3), QString()); // never the error text
        QVERIFY(rows.rowError(3).contains(u"stand-in failure"_s));
        QCOMPARE(rows.translation(4), u"[ja] Three."_s);
        QVERIFY(rows.rowError(4).isEmpty());

        // In panel 1, the status after the initializing message names the failing line, and the
        // last status is empty. Panel 0, where a count would go, only ever gets empty text.
        QCOMPARE(panel1.value(panel1.indexOf(u"Initializing, please wait..."_s) + 1),
                 u"Translating \"bad line\"..."_s);
        QCOMPARE(panel1.last(), QString());
        for (const QString &text : panel0)
            QVERIFY2(text.isEmpty(), qPrintable(text));
    }

    // STOP ends the run before the next row; the row under way is finished and stored.
    void stopBeforeNextRow() {
        ArgosEngine engine;
        configure(engine);
        Batch::RowModel rows;
        RunDriver driver;
        // Stopping from the rowStarted handler of row 1 lets that row finish and be stored, while
        // rows 2 and 3 are never started.
        connect(&driver, &RunDriver::rowStarted, &driver, [&driver](int row) {
            if (row == 1)
                driver.stop();
        });
        QSignalSpy finished(&driver, &RunDriver::finished);
        QVERIFY(driver.start(&engine, options(&rows, u"a\nb\nc\nd"_s)));
        QVERIFY(finished.wait(20000));
        QCOMPARE(int(finished.first().at(0).value<RunOutcome>().kind),
                 int(RunOutcome::Kind::Stopped));
        QCOMPARE(rows.translation(0), u"[ja] a"_s);
        QCOMPARE(rows.translation(1), u"[ja] b"_s);
        QCOMPARE(rows.translation(2), QString());
        QCOMPARE(rows.translation(3), QString());
    }

    // STOP pressed again while a line hangs: the worker ends at once and the row keeps the
    // translation it had.
    void secondStopEndsTheWorker() {
        qputenv("ARGOS_STANDIN_HANG", "hang");
        ArgosEngine engine;
        configure(engine);
        Batch::RowModel rows;
        // The old translations show afterwards which rows were overwritten.
        rows.setRows({{u"a"_s, u"old a"_s}, {u"hang"_s, u"old hang"_s}, {u"c"_s, u"old c"_s}});
        RunDriver driver;
        QSignalSpy finished(&driver, &RunDriver::finished);
        QSignalSpy started(&driver, &RunDriver::rowStarted);
        RunOptions o = options(&rows, {});
        // Translate the existing rows again: selected-rows mode with every row selected.
        QItemSelectionModel selection(&rows);
        selection.select(QItemSelection(rows.index(0, 0), rows.index(2, 1)),
                         QItemSelectionModel::Select);
        o.selectedOnly = true;
        o.selection = &selection;
        QVERIFY(driver.start(&engine, o));
        // Two started rows mean the hanging row is under way. Waiting for one worker id makes sure
        // its process exists before stopping.
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(ArgosFixture::workerPids(m_home).size(), 1, 20000);
        driver.stop();
        // The pause gives a finished signal time to arrive, should the first stop end the run.
        QTest::qWait(200);
        QCOMPARE(finished.size(), 0); // the first STOP waits for the line
        // The second stop is abort(). Finished has already been emitted when it returns, and the
        // worker process must no longer be alive.
        driver.abort();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(int(finished.first().at(0).value<RunOutcome>().kind),
                 int(RunOutcome::Kind::Stopped));
        QVERIFY(!ArgosFixture::processAlive(ArgosFixture::workerPids(m_home).first()));
        QCOMPARE(rows.translation(0), u"[ja] a"_s);
        // The hanging row keeps its old translation and gets no error, and row 2 was never
        // reached.
        QCOMPARE(rows.translation(1), u"old hang"_s);
        QVERIFY(rows.rowError(1).isEmpty());
        QCOMPARE(rows.translation(2), u"old c"_s);
    }
};

QTEST_GUILESS_MAIN(TestArgosRun)
#include "tst_argosrun.moc"
