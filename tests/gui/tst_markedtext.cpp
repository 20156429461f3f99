// Inline codes on screen: the fields of the pair editor and the text pane show each marker as
// one box the cursor cannot split, and the result list draws them in its cells.
#include "batch/rowmodel.h"
#include "codemarkers.h"
#include "formats/inline/segment.h"
#include "markednotation.h"
#include "markedtextedit.h"
#include "resultlistdelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Whether a text holds half a surrogate pair: what a marker deleted halfway would leave.
bool holdsHalfPair(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && (i + 1 >= text.size() || !text[i + 1].isLowSurrogate()))
            return true;
        if (text[i].isLowSurrogate() && (i == 0 || !text[i - 1].isHighSurrogate()))
            return true;
    }
    return false;
}

} // namespace

class TestMarkedText : public QObject {
    Q_OBJECT
private slots:
    void markersAreOneCharacterEach() {
        const QString text = marked(u"Press {f1}Save{/f1}{o2} now\nand {e3}here{/e3}"_s);
        Gui::MarkedTextEdit field(text);
        QCOMPARE(field.markedText(), text);
        QCOMPARE(field.toPlainText().count(QChar::ObjectReplacementCharacter), 5);
        // Plain text stays plain.
        field.setMarkedText(u"Hello\nworld"_s);
        QCOMPARE(field.toPlainText(), u"Hello\nworld"_s);
        QCOMPARE(field.markedText(), u"Hello\nworld"_s);
    }

    void keysDeleteWholeMarkers_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        // "Press {f1}Save{/f1}{o2} now": positions count a marker as one character.
        QTest::newRow("backspace after an opening marker")
            << 7 << int(Qt::Key_Backspace) << u"Press Save{/f1}{o2} now"_s;
        QTest::newRow("delete before a closing marker")
            << 11 << int(Qt::Key_Delete) << u"Press {f1}Save{o2} now"_s;
        QTest::newRow("backspace after a standalone marker")
            << 13 << int(Qt::Key_Backspace) << u"Press {f1}Save{/f1} now"_s;
        QTest::newRow("text next to a marker")
            << 8 << int(Qt::Key_Backspace) << u"Press {f1}ave{/f1}{o2} now"_s;
    }

    void keysDeleteWholeMarkers() {
        QFETCH(int, position);
        QFETCH(int, key);
        QFETCH(QString, expected);
        Gui::MarkedTextEdit field(marked(u"Press {f1}Save{/f1}{o2} now"_s));
        QTextCursor cursor = field.textCursor();
        cursor.setPosition(position);
        field.setTextCursor(cursor);
        QTest::keyClick(&field, Qt::Key(key));
        QCOMPARE(notation(field.markedText()), expected);
        QVERIFY(!holdsHalfPair(field.markedText()));
    }

    void copiesKeepMarkersHereAndGivePlainTextElsewhere() {
        Gui::MarkedTextEdit from(marked(u"Press {f1}Save{/f1}{t2}now"_s));
        from.selectAll();
        from.copy();
        const QMimeData *data = QApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(data->text(), u"Press Save\tnow"_s);
        Gui::MarkedTextEdit to;
        to.paste();
        QCOMPARE(notation(to.markedText()), u"Press {f1}Save{/f1}{t2}now"_s);
        // A marker's box alone, pasted as plain text from elsewhere, is dropped.
        QApplication::clipboard()->setText(QString(QChar::ObjectReplacementCharacter) + u"x"_s);
        to.selectAll();
        to.paste();
        QCOMPARE(to.markedText(), u"x"_s);
    }

    void resultListDrawsMarkersAsBoxes() {
        Batch::RowModel rows;
        const QString source = marked(u"Press {f1}Save{/f1} in {e2}the menu{/e2}{o3}."_s);
        rows.setRows({{source, marked(u"Drücken {f1}Speichern{/f1}{o3}"_s)}});
        QTableView view;
        view.setModel(&rows);
        auto *delegate = new Gui::ResultListDelegate(&view);
        view.setItemDelegate(delegate);
        view.resize(600, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The cell is drawn, with coloured boxes among the text.
        const QImage image = view.viewport()->grab(view.visualRect(rows.index(0, 0))).toImage();
        bool coloured = false;
        for (int y = 0; y < image.height() && !coloured; ++y) {
            for (int x = 0; x < image.width() && !coloured; ++x) {
                const QColor c = image.pixelColor(x, y);
                coloured = c.saturation() > 60 && c.value() > 60;
            }
        }
        QVERIFY(coloured);
        // A cut cell's tooltip holds its text without codes.
        view.setColumnWidth(0, 40);
        QStyleOptionViewItem option;
        option.initFrom(view.viewport());
        option.rect = view.visualRect(rows.index(0, 0));
        option.widget = &view;
        QCOMPARE(delegate->toolTipFor(option, rows.index(0, 0)), u"Press Save in the menu."_s);
        QVERIFY(Gui::CodeMarkers::lineWidth(source, view.font()) >
                view.fontMetrics().horizontalAdvance(u"Press Save in the menu."_s));
    }
};

QTEST_MAIN(TestMarkedText)
#include "tst_markedtext.moc"
