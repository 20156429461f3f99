/*
 * Checks the line helpers used for batch text and the RowModel that holds source and translation
 * rows. splitLines, isBlank, trimmed and replaceLoneSurrogates are tested as plain functions on
 * data tables. The RowModel tests fill a model from pane text or a row list, then remove, copy or
 * swap rows and check that each row's error stays with the row it was set on.
 */
#include <QTest>

#include "batch/rowmodel.h"
#include "batch/textlines.h"

class TestTextLines : public QObject {
    Q_OBJECT
private slots:
    void splitLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // Empty text has no lines at all, not one empty line.
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("crlf") << "a\r\nb" << QStringList{"a", "b"};
        QTest::newRow("lf") << "a\nb" << QStringList{"a", "b"};
        // CRLF, LF and a lone CR each count as one break.
        QTest::newRow("lone cr") << "a\rb" << QStringList{"a", "b"};
        QTest::newRow("final break adds nothing") << "a\r\n" << QStringList{"a"};
        // LF followed by CR is not a pair, so the empty line between them is kept.
        QTest::newRow("lf cr is two breaks") << "a\n\rb" << QStringList{"a", "", "b"};
        // A trailing break adds no line, yet text that is only a break still gives one empty line.
        QTest::newRow("only break") << "\n" << QStringList{""};
        QTest::newRow("spaces kept") << "  Hello \n" << QStringList{"  Hello "};
    }
    void splitLines() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(Batch::splitLines(text), lines);
    }

    void blankAndTrimmed_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blank");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("tab") << "\t" << true << "";
        // U+0001 and U+001F count as blank like space and tab, and trimmed removes them.
        QTest::newRow("controls") << QString(QChar(1)) + QChar(31) + u' ' << true << "";
        // A no-break space, U+00A0, is text: it is neither blank nor trimmed.
        QTest::newRow("nbsp is text") << QString(QChar(0xA0)) << false << QString(QChar(0xA0));
        // Only the ends are trimmed; the inner space survives.
        QTest::newRow("inner kept") << " a b\t" << false << "a b";
    }
    void blankAndTrimmed() {
        QFETCH(QString, text);
        QFETCH(bool, blank);
        QFETCH(QString, trimmed);
        QCOMPARE(Batch::isBlank(text), blank);
        QCOMPARE(Batch::trimmed(text), trimmed);
    }

    // Text is made valid where it enters: half a surrogate pair alone becomes U+FFFD.
    void loneSurrogates_data() {
        // Each row gives the text, the valid text expected, and how many halves are replaced.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("valid");
        QTest::addColumn<int>("replaced");
        const QString pair = QStringLiteral("\U0001F600");
        QTest::newRow("plain") << QStringLiteral("abc") << QStringLiteral("abc") << 0;
        QTest::newRow("pairs kept") << pair + pair << pair + pair << 0;
        QTest::newRow("high alone") << QString::fromUtf16(u"a\xD800"
                                                          u"b")
                                    << QString::fromUtf16(u"a\xFFFD"
                                                          u"b")
                                    << 1;
        QTest::newRow("low alone")
            << QString::fromUtf16(u"\xDC00") << QString::fromUtf16(u"\xFFFD") << 1;
        // A high half at the very end has no partner and is replaced.
        QTest::newRow("high at the end") << pair + QChar(0xD83D) << pair + QChar(0xFFFD) << 1;
        // A low half before a high one makes two lone halves, so both are replaced.
        QTest::newRow("halves the wrong way round")
            << QString::fromUtf16(u"\xDE00\xD83D") << QString::fromUtf16(u"\xFFFD\xFFFD") << 2;
    }
    void loneSurrogates() {
        QFETCH(QString, text);
        QFETCH(QString, valid);
        QFETCH(int, replaced);
        // The list holds two copies, so the returned count, summed over all lines, must be twice
        // the row's figure, and each line is fixed in place.
        QStringList lines{text, text};
        QCOMPARE(Batch::replaceLoneSurrogates(lines), 2 * replaced);
        QCOMPARE(lines, (QStringList{valid, valid}));
    }

    // The model starts with one translated row, so each row checks that setRowsFromText replaces
    // it and leaves every translation empty.
    void rowsFromPane_data() {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<bool>("preserveEmpty");
        QTest::addColumn<QStringList>("sources");
        const QString pane = QStringLiteral("a\n\n  \nb");
        // Without preserveEmpty, blank lines are dropped and the kept lines are not trimmed.
        QTest::newRow("blank dropped") << pane << false << QStringList{"a", "b"};
        // With preserveEmpty, blank lines are kept untouched, spaces included.
        QTest::newRow("blank kept") << pane << true << QStringList{"a", "", "  ", "b"};
        QTest::newRow("untrimmed") << "  Hello \n" << false << QStringList{"  Hello "};
        QTest::newRow("tab only is blank") << "\t\nx" << false << QStringList{"x"};
        // An empty pane gives no rows even when blank lines are kept.
        QTest::newRow("empty pane") << "" << true << QStringList{};
    }
    void rowsFromPane() {
        QFETCH(QString, pane);
        QFETCH(bool, preserveEmpty);
        QFETCH(QStringList, sources);
        Batch::RowModel model;
        model.setRows({{"old", "translated"}});
        model.setRowsFromText(pane, preserveEmpty);
        QStringList got;
        for (const auto &r : model.rows()) {
            got << r.source;
            QVERIFY(r.translation.isEmpty());
        }
        QCOMPARE(got, sources);
    }

    void paneFromRowsDropsBlankRows() {
        Batch::RowModel model;
        // All four lines become rows, but paneText leaves the blank ones out and joins the rest
        // with LF.
        model.setRowsFromText(u"a\n\n \nb", true);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.paneText(), QStringLiteral("a\nb"));
    }

    // Errors set on rows 1 and 3 move to rows 0 and 2 once row 0 is removed.
    void errorsFollowTheirRowsOnRemoval() {
        Batch::RowModel model;
        model.setRowsFromText(u"a\nb\nc\nd", false);
        model.setRowError(1, "bad b");
        model.setRowError(3, "bad d");
        QVERIFY(model.removeRows(0, 1));
        QCOMPARE(model.rowError(0), QStringLiteral("bad b"));
        QCOMPARE(model.rowError(2), QStringLiteral("bad d"));
        // Setting a translation clears that row's error.
        model.setTranslation(0, "B");
        QVERIFY(model.rowError(0).isEmpty());
        // The horizontal header of column 0 reads From.
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("From"));
    }

    // Deleting selected rows: a few runs go one by one, many scattered ones in one rebuild;
    // either way the rows left are the same and each keeps its own error.
    void removeRowListKeepsErrorsWithTheirRows_data() {
        // 12 rows with step 4 lose rows 0, 4 and 8, leaving 9; 400 rows with step 3 lose 134,
        // leaving 266.
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("step"); // every step-th row is removed
        QTest::newRow("few runs") << 12 << 4;
        QTest::newRow("many scattered runs") << 400 << 3;
    }
    void removeRowListKeepsErrorsWithTheirRows() {
        QFETCH(int, rowCount);
        QFETCH(int, step);
        Batch::RowModel model;
        QList<Batch::Row> rows;
        for (int i = 0; i < rowCount; ++i)
            rows.append({QString::number(i), QString()});
        model.setRows(rows);
        QList<int> removed;
        for (int i = 0; i < rowCount; ++i) {
            // Errors go on every row that leaves remainder 1 when divided by 5, so some removed
            // rows carry errors and some kept ones do.
            if (i % 5 == 1)
                model.setRowError(i, "error " + QString::number(i));
            if (i % step == 0)
                removed.append(i);
        }
        model.removeRowList(removed);

        QCOMPARE(model.rowCount(), rowCount - int(removed.size()));
        for (int row = 0; row < model.rowCount(); ++row) {
            // Each source holds its original row number, so a remaining row can be traced back to
            // check it was not removed and that its error is its own.
            const int original = model.source(row).toInt();
            QVERIFY(original % step != 0);
            QCOMPARE(model.rowError(row),
                     original % 5 == 1 ? "error " + QString::number(original) : QString());
        }
    }

    void copyAndSwapSelectedRows() {
        using Sides = Batch::RowModel::CopySides;
        Batch::RowModel model;
        model.setRows({{"one", "uno"}, {"two", "dos"}, {"three", "tres"}});
        // Each copied row ends with CRLF, the last one included, and the two sides are separated
        // by a tab.
        QCOMPARE(model.copyText({0, 2}, Sides::Both),
                 QStringLiteral("one\tuno\r\nthree\ttres\r\n"));
        QCOMPARE(model.copyText({1}, Sides::SourceOnly), QStringLiteral("two\r\n"));
        QCOMPARE(model.copyText({1}, Sides::TranslationOnly), QStringLiteral("dos\r\n"));
        // swapRows exchanges source and translation within row 1 only, so row 0 is unchanged.
        model.swapRows({1});
        QCOMPARE(model.source(1), QStringLiteral("dos"));
        QCOMPARE(model.translation(1), QStringLiteral("two"));
        QCOMPARE(model.source(0), QStringLiteral("one"));
    }
};

QTEST_GUILESS_MAIN(TestTextLines)
#include "tst_textlines.moc"
