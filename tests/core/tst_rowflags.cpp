// Quality flags kept by the result list's rows: set as translations are stored, dropped when the
// row changes or fails, kept with their rows when others are removed, shown in the tooltip.

#include "badtranslations.h"
#include "batch/rowmodel.h"
#include "batch/textlines.h"
#include "engines/rundriver.h"
#include "formats/text/qualityreport.h"
#include "runrecorder.h"
#include "scriptedengine.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Batch::RowModel;
using Quality::Check;

namespace {

const QString english = u"English [en]"_s;
const QString japanese = u"Japanese [ja]"_s;

// A list of English lines to Japanese with checks on.
void fill(RowModel &rows, const QStringList &sources) {
    rows.setRowsFromLines(sources, false);
    rows.setColumnCaptions(english, japanese, u"en"_s, u"ja"_s);
    rows.setQualityChecks(true);
}

QVariant tooltip(const RowModel &rows, int row, int column = RowModel::TranslationColumn) {
    return rows.data(rows.index(row, column), Qt::ToolTipRole);
}

QStringList flagsOf(const RowModel &rows, int row) {
    return rows.data(rows.index(row, RowModel::TranslationColumn), RowModel::FlagsRole)
        .toStringList();
}

} // namespace

class RowFlagsTest : public QObject {
    Q_OBJECT

private slots:
    void storedTranslationsAreChecked() {
        RowModel rows;
        fill(rows, {u"Good morning"_s, u"Open the file"_s});
        rows.setTranslation(0, u"おはようございます"_s);
        rows.setTranslation(1, u"Open the file"_s);
        QCOMPARE(rows.rowFlags(0), Quality::Flags());
        QCOMPARE(flagsOf(rows, 1), QStringList{u"untranslated"_s});
        QCOMPARE(rows.flaggedRowCount(), 1);
        // The tooltip of the translation says what was found; the source cell says nothing.
        QVERIFY(tooltip(rows, 1).toString().startsWith(u"untranslated: "_s));
        QVERIFY(!tooltip(rows, 1, RowModel::SourceColumn).isValid());
        QVERIFY(!tooltip(rows, 0).isValid());
    }

    // The language pair is the captions'; without a source language nothing says the line
    // should have changed.
    void thePairComesFromTheColumns() {
        RowModel rows;
        fill(rows, {u"Open the file"_s});
        rows.setColumnCaptions(u"Auto Detect"_s, japanese, QString(), u"ja"_s);
        rows.setTranslation(0, u"Open the file"_s);
        QCOMPARE(rows.rowFlags(0), Quality::Flags());
        rows.setColumnCaptions(english, u"Russian [ru]"_s, u"en"_s, u"ru"_s);
        rows.setTranslation(0, u"Open it"_s);
        QCOMPARE(flagsOf(rows, 0), QStringList{u"script"_s});
    }

    void changesRecheckOrDropTheFlags() {
        RowModel rows;
        fill(rows, {u"3 files"_s, u"Save"_s, u"Open the file"_s});
        rows.setTranslation(0, u"4 ファイル"_s);
        QCOMPARE(rows.rowFlags(0), Quality::Flags(Check::Numbers));
        rows.setTranslation(0, u"3 ファイル"_s); // the fix clears the flag
        QCOMPARE(rows.rowFlags(0), Quality::Flags());
        rows.setSource(0, u"5 files"_s); // a changed source is checked against the translation
        QCOMPARE(rows.rowFlags(0), Quality::Flags(Check::Numbers));
        rows.setRowError(0, u"Service unavailable"_s); // a failure shows, not older flags
        QCOMPARE(rows.rowFlags(0), Quality::Flags());
        QCOMPARE(tooltip(rows, 0).toString(), u"Service unavailable"_s);

        rows.setTranslation(2, u"Open the file"_s);
        rows.swapRows({2}); // read against the list's languages, a swapped row is no check
        QCOMPARE(rows.rowFlags(2), Quality::Flags());
    }

    void switchingChecksOffAndOn() {
        RowModel rows;
        fill(rows, {u"Open the file"_s, u"Close the file"_s, u"Quit"_s});
        rows.setTranslation(0, u"Open the file"_s);
        rows.setTranslation(1, u"Close the file"_s);
        rows.setRowError(1, u"failed"_s);
        rows.setQualityChecks(false);
        QCOMPARE(rows.flaggedRowCount(), 0);
        rows.setTranslation(0, u"Open the file"_s); // not checked while off
        QCOMPARE(rows.flaggedRowCount(), 0);
        // On again: rows with a translation are checked, failed and untranslated ones are not.
        rows.setQualityChecks(true);
        QCOMPARE(rows.flaggedRowCount(), 1);
        QCOMPARE(rows.rowFlags(0), Quality::Flags(Check::Untranslated));
    }

    // Removing rows, one run at a time or many scattered ones at once, keeps each flag with
    // its row.
    void flagsFollowTheirRows_data() {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("step");
        QTest::newRow("few runs") << 12 << 3;
        QTest::newRow("many scattered runs") << 400 << 2;
    }
    void flagsFollowTheirRows() {
        QFETCH(int, rowCount);
        QFETCH(int, step);
        RowModel rows;
        QStringList sources;
        for (int i = 0; i < rowCount; ++i)
            sources.append(u"Line number %1"_s.arg(i));
        fill(rows, sources);
        QList<int> removed;
        for (int i = 0; i < rowCount; ++i) {
            // Every row whose number is a multiple of 5 gets a wrong number.
            rows.setTranslation(i, u"%1 行目"_s.arg(i % 5 == 0 ? i + 1 : i));
            if (i % step == 1)
                removed.append(i);
        }
        rows.removeRowList(removed);
        for (int i = 0; i < rows.rowCount(); ++i) {
            const bool wrong = rows.source(i).section(u' ', 2).toInt() % 5 == 0;
            QCOMPARE(rows.rowFlags(i).testFlag(Check::Numbers), wrong);
        }
        rows.clear();
        QCOMPARE(rows.flaggedRowCount(), 0);
    }

    void nextAndPreviousFlaggedRows() {
        RowModel rows;
        fill(rows, {u"1 a"_s, u"2 b"_s, u"3 c"_s, u"4 d"_s, u"5 e"_s});
        for (int i = 0; i < 5; ++i)
            rows.setTranslation(i, i == 1 || i == 3 ? u"0"_s : rows.source(i));
        QCOMPARE(rows.nextFlaggedRow(-1), 1);
        QCOMPARE(rows.nextFlaggedRow(1), 3);
        QCOMPARE(rows.nextFlaggedRow(3), -1);
        QCOMPARE(rows.previousFlaggedRow(5), 3);
        QCOMPARE(rows.previousFlaggedRow(3), 1);
        QCOMPARE(rows.previousFlaggedRow(1), -1);
    }

    // A run against a stand-in that answers some lines badly flags exactly those rows, whether
    // the engine translated them or a known translation filled them.
    void aRunFlagsTheBadlyAnsweredRows_data() {
        QTest::addColumn<bool>("known");
        QTest::newRow("translated by the engine") << false;
        QTest::newRow("filled from known translations") << true;
    }
    void aRunFlagsTheBadlyAnsweredRows() {
        QFETCH(bool, known);
        RowModel rows;
        rows.setQualityChecks(true);
        ScriptedEngine engine;
        engine.setScript([](const QString &line) {
            return Engines::LineResult::translated(badTranslationOf(line).value_or(line));
        });
        Engines::RunDriver driver;
        RunRecorder recorder(driver);
        Engines::RunOptions options;
        options.rows = &rows;
        for (const BadTranslation &row : badTranslations())
            options.lines.append(row.source);
        options.fromEntry = english;
        options.toEntry = japanese;
        if (known)
            options.knownTranslation = [](const QString &line) { return badTranslationOf(line); };
        QVERIFY(driver.start(&engine, options));
        QVERIFY(recorder.wait());
        QCOMPARE(rows.rowCount(), badTranslations().size());
        for (int i = 0; i < rows.rowCount(); ++i)
            QCOMPARE(flagsOf(rows, i).join(u' '), badTranslations().at(i).flags);

        // The report lists those rows, numbered from 1.
        const QByteArray report = Formats::QualityReport(u',').bytes(rows);
        QCOMPARE(report.count("\r\n"), 1 + 5);
        QVERIFY(report.startsWith("Row,Source,Translation,Flags\r\n2,Open the settings window.,"));
    }

    void reportQuotesItsFields() {
        RowModel rows;
        fill(rows, {u"Say \"1, 2\""_s});
        rows.setTranslation(0, u"「1、3」と言って"_s);
        QCOMPARE(Formats::QualityReport(u',').bytes(rows),
                 QByteArray("Row,Source,Translation,Flags\r\n"
                            "1,\"Say \"\"1, 2\"\"\",「1、3」と言って,numbers\r\n"));
        QCOMPARE(Formats::QualityReport::countText(1), u"1 row flagged by the quality checks."_s);
    }
};

QTEST_GUILESS_MAIN(RowFlagsTest)
#include "tst_rowflags.moc"
