// Markdown translated in place: paragraphs, headings, list items and table cells are segments
// with emphasis and links as codes; code, addresses, HTML and front matter stay, and every
// byte that is not translated stays as it was.

#include "formats/markup/markdowntext.h"
#include "markednotation.h"
#include "segmentlists.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using Formats::Markup::MarkdownText;

namespace {

// The same lookup as the HTML tests, in the same markup fixture folder. An unopenable file gives
// an empty array.
QByteArray fixture(const QString &name) {
    QFile file(QStringLiteral(MIRELUND_FIXTURES_DIR "/markup/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Prints why the text was refused and still returns the null result to the caller.
std::unique_ptr<MarkdownText> readText(const QByteArray &bytes) {
    QString reason;
    auto text = MarkdownText::read(bytes, &reason);
    if (!text)
        qWarning("%s", qPrintable(reason));
    return text;
}

// Markdown has no language to set, so an empty one is passed. A failed write gives an empty array.
QByteArray written(const MarkdownText &text, const QStringList &translations) {
    QString reason;
    return text.write(translations, {}, &reason).value_or("");
}

} // namespace

class MarkdownTextsTest : public QObject {
    Q_OBJECT
private slots:
    // A quote's two lines join into one segment, and the hard break in a list item is {b1}. Inline
    // code and the bare address are the standalone codes {o3} and {o4}. Each table cell and the
    // image's alt text are segments of their own, and the numbers of the codes start again in each
    // segment.
    void blocksAndCodes() {
        const QByteArray bytes = fixture(u"guide.md"_s);
        const auto text = readText(bytes);
        QVERIFY(text);
        QCOMPARE(
            notations(text->segments()),
            QStringList({u"Getting {f1}started{/f1}"_s,
                         u"Install the program, then open {e1}its settings{/e1}. It takes a "
                         u"{f2}minute{/f2}, see {o3} or {o4}."_s,
                         u"A quote that runs over two lines."_s, u"Check the {f1}first{/f1} step"_s,
                         u"Second step{b1}with a hard break"_s, u"Nested item"_s, u"Option"_s,
                         u"What it does"_s, u"Says {f1}more{/f1}"_s,
                         u"A screenshot of the window"_s}));
        // The brackets come out as \[ and \], which shows that translated text is escaped where
        // Markdown could read it as a link.
        const QByteArray out = written(*text, bracketed(text->segments()));
        QByteArray expected = bytes;
        expected.replace("# Getting *started*", "# \\[Getting *started*\\]");
        expected.replace(
            "Install the program, then open [its settings](settings.md \"Settings\").\n"
            "It takes a **minute**, see `mirelund --help` or https://example.org/help.",
            "\\[Install the program, then open [its settings](settings.md "
            "\"Settings\"). It takes a **minute**, see `mirelund --help` or "
            "https://example.org/help.\\]");
        // Joining the quote's lines drops the line break and the "> " that began the second line.
        expected.replace("> A quote that runs\n> over two lines.",
                         "> \\[A quote that runs over two lines.\\]");
        expected.replace("- [ ] Check the *first* step", "- [ ] \\[Check the *first* step\\]");
        // The hard break keeps its backslash, newline and two-space indent, so the item stays one
        // list item.
        expected.replace("- Second step\\\n  with a hard break",
                         "- \\[Second step\\\n  with a hard break\\]");
        expected.replace("1. Nested item", "1. \\[Nested item\\]");
        expected.replace("| Option | What it does |", "| \\[Option\\] | \\[What it does\\] |");
        // The cell's padding stays after the closing bracket, so the table's columns keep their
        // bytes.
        expected.replace("| Says *more*  |", "| \\[Says *more*\\]  |");
        expected.replace("![A screenshot of the window](window.png)",
                         "![\\[A screenshot of the window\\]](window.png)");
        QCOMPARE(QString::fromUtf8(out), QString::fromUtf8(expected));
        // Its own text back keeps every byte.
        QCOMPARE(written(*text, text->segments()), bytes);
    }

    // Codes moved by the translation take their markup along; what Markdown would read as
    // markup is escaped, also at a block's start.
    void movedCodesAndEscapes() {
        // ** becomes {f1} and * becomes {f2}. In the translation {f2} comes first, so *Warten* is
        // written before **Start**. The lone * after "1" is escaped.
        const auto text = readText("Press **Start** and *wait*.\n");
        QCOMPARE(notations(text->segments()),
                 QStringList{u"Press {f1}Start{/f1} and {f2}wait{/f2}."_s});
        QCOMPARE(written(*text, {marked(u"{f2}Warten{/f2}: 1* und {f1}Start{/f1} drücken."_s)}),
                 QByteArray("*Warten*: 1\\* und **Start** drücken.\n"));
        // At the start of a block, # would begin a heading and "1." a list item, so each is
        // escaped there. The underscores in snake_case stay, those around x are escaped, and |
        // stays as it is outside a table.
        QCOMPARE(written(*text, {u"# 1. snake_case _x_ a|b"_s}),
                 QByteArray("\\# 1. snake_case \\_x\\_ a|b\n"));
        QCOMPARE(written(*text, {u"1. Schritt"_s}), QByteArray("1\\. Schritt\n"));
    }

    // Unlike the HTML pages, no declared character set is looked for. A single 0xE9 byte is enough
    // to refuse the text.
    void notUtf8() {
        QString reason;
        QVERIFY(!MarkdownText::read("Caf\xe9\n", &reason));
        QCOMPARE(reason, u"the text is not UTF-8"_s);
    }
};

QTEST_GUILESS_MAIN(MarkdownTextsTest)
#include "tst_markdowntexts.moc"
