#include <QTest>

#include "batch/rowmodel.h"
#include "batch/textlines.h"

class TestTextLines : public QObject {
    Q_OBJECT
private slots:
    void splitLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("crlf") << "a\r\nb" << QStringList{"a", "b"};
        QTest::newRow("lf") << "a\nb" << QStringList{"a", "b"};
        QTest::newRow("lone cr") << "a\rb" << QStringList{"a", "b"};
        QTest::newRow("final break adds nothing") << "a\r\n" << QStringList{"a"};
        QTest::newRow("lf cr is two breaks") << "a\n\rb" << QStringList{"a", "", "b"};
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
        QTest::newRow("controls") << QString(QChar(1)) + QChar(31) + u' ' << true << "";
        QTest::newRow("nbsp is text") << QString(QChar(0xA0)) << false << QString(QChar(0xA0));
        QTest::newRow("inner kept") << " a b\t" << false << "a b";
    }
    void blankAndTrimmed() {
        QFETCH(QString, text);
        QFETCH(bool, blank);
        QFETCH(QString, trimmed);
        QCOMPARE(Batch::isBlank(text), blank);
        QCOMPARE(Batch::trimmed(text), trimmed);
    }

    void rowsFromPane_data() {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<bool>("preserveEmpty");
        QTest::addColumn<QStringList>("sources");
        const QString pane = QStringLiteral("a\n\n  \nb");
        QTest::newRow("blank dropped") << pane << false << QStringList{"a", "b"};
        QTest::newRow("blank kept") << pane << true << QStringList{"a", "", "  ", "b"};
        QTest::newRow("untrimmed") << "  Hello \n" << false << QStringList{"  Hello "};
        QTest::newRow("tab only is blank") << "\t\nx" << false << QStringList{"x"};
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
        model.setRowsFromText(u"a\n\n \nb", true);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.paneText(), QStringLiteral("a\nb"));
    }

    void errorsFollowTheirRowsOnRemoval() {
        Batch::RowModel model;
        model.setRowsFromText(u"a\nb\nc\nd", false);
        model.setRowError(1, "bad b");
        model.setRowError(3, "bad d");
        QVERIFY(model.removeRows(0, 1));
        QCOMPARE(model.rowError(0), QStringLiteral("bad b"));
        QCOMPARE(model.rowError(2), QStringLiteral("bad d"));
        model.setTranslation(0, "B");
        QVERIFY(model.rowError(0).isEmpty());
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("From"));
    }
};

QTEST_GUILESS_MAIN(TestTextLines)
#include "tst_textlines.moc"
