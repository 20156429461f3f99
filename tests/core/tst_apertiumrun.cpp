/*
 * Drives complete translations through RunDriver and ApertiumEngine on an installed Apertium, and
 * every test is skipped when discovery finds no eng-spa pair. Each test builds RunOptions from one
 * pane of text and starts the driver. It then waits on the finished signal and checks the
 * RunOutcome it carried, each row's translation in the RowModel, and the status texts. The full
 * run also samples the child processes while rows are translated and checks that they are gone
 * afterwards.
 */
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include "batch/rowmodel.h"
#include "batch/textlines.h"
#include "engines/apertium/apertiumengine.h"
#include "engines/apertium/apertiuminstallation.h"
#include "engines/rundriver.h"
#include "processtable.h"

using namespace Qt::StringLiterals;
using Engines::ApertiumEngine;
using Engines::RunDriver;
using Engines::RunOptions;
using Engines::RunOutcome;

// Whole Apertium runs through the run driver, on real Apertium with apertium-eng-spa.
class TestApertiumRun : public QObject {
    Q_OBJECT

private:
    // splitLines gives one row per line, and preserveEmptyLines keeps blank lines as rows, so the
    // five-line pane in fullRun gives five rows.
    static RunOptions options(Batch::RowModel *rows, const QString &pane, const QString &to) {
        RunOptions o;
        o.rows = rows;
        o.lines = Batch::splitLines(pane);
        o.preserveEmptyLines = true;
        o.fromEntry = u"English [eng]"_s;
        o.toEntry = to;
        return o;
    }

    static RunOutcome outcomeOf(const QSignalSpy &finished) {
        // The outcome is the first argument of the first finished emission, so callers must have
        // waited on the spy before calling this.
        return finished.first().at(0).value<RunOutcome>();
    }

private slots:
    void initTestCase() {
        if (!Engines::ApertiumInstallation::discover().hasPair(u"eng"_s, u"spa"_s))
            QSKIP("Apertium with apertium-eng-spa is not installed (scripts/setup-deps installs "
                  "it)");
    }

    // Every row gets its own line's translation, blank rows stay empty and are not counted,
    // the count shows in panel 0 and nothing of Apertium is left when the run is over.
    void fullRun() {
        ApertiumEngine engine;
        engine.setLanguages(u"English [eng]"_s, u"Spanish [spa]"_s);
        Batch::RowModel rows;
        RunDriver driver;
        driver.setLocale(QLocale(QLocale::English));
        QStringList panel0;
        QString panel1;
        connect(&driver, &RunDriver::statusText, this, [&](int panel, const QString &text) {
            if (panel == 0)
                panel0 << text;
            else
                panel1 = text;
        });
        QList<qint64> pipelines;
        // Children are listed only at the first translated row, while the pipeline is surely
        // running. The first child's id is then used as the process group that must be empty after
        // the run.
        connect(&driver, &RunDriver::rowTranslated, this, [&] {
            if (pipelines.isEmpty())
                pipelines = ProcessTable::livingChildren(QCoreApplication::applicationPid());
        });
        QSignalSpy finished(&driver, &RunDriver::finished);
        QVERIFY(driver.start(
            &engine, options(&rows, u"I have a red\ncar in the garage.\n\n   \nHello, world!"_s,
                             u"Spanish [spa]"_s)));
        QVERIFY(finished.wait(60000));
        const RunOutcome outcome = outcomeOf(finished);
        QCOMPARE(int(outcome.kind), int(RunOutcome::Kind::Completed));
        QCOMPARE(outcome.rowsTranslated, 3);
        QCOMPARE(outcome.sentCharacters, 12 + 18 + 13);

        QCOMPARE(rows.rowCount(), 5);
        // Each row holds the translation of its own line only, so a sentence broken across two
        // lines is translated as two separate fragments.
        QCOMPARE(rows.translation(0), u"Tengo un rojo"_s);
        QCOMPARE(rows.translation(1), u"Coche en el garaje."_s);
        QCOMPARE(rows.translation(2), QString());
        QCOMPARE(rows.translation(3), QString());
        QCOMPARE(rows.translation(4), u"Hola, mundo!"_s);
        QCOMPARE(rows.columnCaption(0), u"English [eng]"_s);
        QCOMPARE(panel0.last(), u"Sent Characters: 43"_s);
        QCOMPARE(panel1, QString());

        if (ProcessTable::isAvailable()) {
            QCOMPARE(pipelines.size(), 1); // one pipeline for the whole run
            // The check polls, since the pipeline may still be ending just after finished is
            // emitted.
            QTRY_COMPARE(ProcessTable::livingInGroup(pipelines.first()), 0);
        }
    }

    // STOP ends the run after the row under way, also in the middle of an exchange.
    void stopAfterTheRowUnderWay() {
        ApertiumEngine engine;
        engine.setLanguages(u"English [eng]"_s, u"Spanish [spa]"_s);
        Batch::RowModel rows;
        RunDriver driver;
        // stop is called when row 2 is done, yet rows 0 to 2 all hold translations, so the row
        // under way is finished before the run ends.
        connect(&driver, &RunDriver::rowTranslated, &driver, [&driver](int row) {
            if (row == 2)
                driver.stop();
        });
        QStringList lines;
        // 120 lines keep most rows pending when stop arrives; rows 3 to 119, 117 in all, must stay
        // empty.
        for (int i = 0; i < 120; ++i)
            lines << u"Line %1: the dog eats."_s.arg(i);
        QSignalSpy finished(&driver, &RunDriver::finished);
        QVERIFY(driver.start(&engine, options(&rows, lines.join(u'\n'), u"Spanish [spa]"_s)));
        QVERIFY(finished.wait(60000));
        QCOMPARE(int(outcomeOf(finished).kind), int(RunOutcome::Kind::Stopped));
        for (int row = 0; row < 3; ++row)
            QVERIFY2(rows.translation(row).contains(u"perro"_s), qPrintable(rows.translation(row)));
        for (int row = 3; row < rows.rowCount(); ++row)
            QCOMPARE(rows.translation(row), QString());
    }

    // A pair that is not installed is refused before anything in the workspace changes.
    void pairNotInstalledIsRefusedBeforeTheRun() {
        ApertiumEngine engine;
        engine.setLanguages(u"English [eng]"_s, u"Catalan [cat]"_s);
        Batch::RowModel rows;
        RunDriver driver;
        QSignalSpy refused(&driver, &RunDriver::notReady);
        QSignalSpy finished(&driver, &RunDriver::finished);
        QSignalSpy resultView(&driver, &RunDriver::resultViewRequested);
        // start still returns true for a refused pair. The refusal arrives as one notReady
        // carrying the apt command, and finished reports NotStarted, with no result view and no
        // rows added.
        QVERIFY(driver.start(&engine, options(&rows, u"Hello."_s, u"Catalan [cat]"_s)));
        QCOMPARE(refused.size(), 1);
        const auto readiness = refused.first().at(0).value<Engines::Readiness>();
        QVERIFY2(readiness.text.contains(u"sudo apt install apertium-eng-cat"_s),
                 qPrintable(readiness.text));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(int(outcomeOf(finished).kind), int(RunOutcome::Kind::NotStarted));
        QCOMPARE(resultView.size(), 0);
        QCOMPARE(rows.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestApertiumRun)
#include "tst_apertiumrun.moc"
