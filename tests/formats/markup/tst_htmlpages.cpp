// HTML pages translated in place: blocks are segments with their inline elements as codes,
// alt and title are segments of their own, scripts, styles, code and translate="no" stay,
// and every byte that is not translated stays as it was.

#include "formats/markup/htmlpage.h"
#include "markednotation.h"
#include "segmentlists.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using Formats::Markup::HtmlPage;

namespace {

// Builds the path from MIRELUND_FIXTURES_DIR, which is fixed when the tests are built. A file that
// cannot be opened gives an empty array instead of an error, so the tests' own checks are what
// fail.
QByteArray fixture(const QString &name) {
    QFile file(QStringLiteral(MIRELUND_FIXTURES_DIR "/markup/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns the result of HtmlPage::read unchanged, null included, so the caller can still verify
// it. On failure it prints the reason as a warning, so a failing test's output says why the page
// was refused.
std::unique_ptr<HtmlPage> readPage(const QByteArray &bytes) {
    QString reason;
    auto page = HtmlPage::read(bytes, &reason);
    if (!page)
        qWarning("%s", qPrintable(reason));
    return page;
}

// The translations are taken in segments() order, one per segment, and the language goes to the
// written page. The reason is dropped: a failed write gives an empty array, which then fails the
// caller's comparison.
QByteArray written(const HtmlPage &page, const QStringList &translations,
                   const QString &language = {}) {
    QString reason;
    return page.write(translations, language, &reason).value_or("");
}

} // namespace

class HtmlPagesTest : public QObject {
    Q_OBJECT
private slots:
    // The fixture gives eight segments in document order. The link's title comes right after its
    // paragraph, and the image's alt after its own. In the notation, em is the pair {f1}, the link
    // is the pair {e1}, br is {b2}, and inline code and the image are the standalone codes {o1}
    // and {o2}. The source's &amp; arrives as a plain &.
    void blocksAndAttributes() {
        const QByteArray bytes = fixture(u"page.html"_s);
        const auto page = readPage(bytes);
        QVERIFY(page);
        QCOMPARE(notations(page->segments()),
                 QStringList({u"Getting started"_s, u"Getting {f1}started{/f1}"_s,
                              u"Install the program, then open {e1}its settings{/e1}.{b2} It "
                              u"takes a minute & no more."_s,
                              u"The settings page"_s, u"Before the list"_s, u"First step"_s,
                              u"Run {o1} to see {o2} the options."_s, u"the help text"_s}));
        // The target language "pt-br" is written into the html element as "pt-BR", with the region
        // in capitals.
        const QByteArray out = written(*page, bracketed(page->segments()), u"pt-br"_s);
        // The expected bytes start from the fixture and replace only the translated spans. Any
        // other byte the writer changed makes the comparison fail.
        QByteArray expected = bytes;
        expected.replace("<html lang=\"en\">", "<html lang=\"pt-BR\">");
        expected.replace("<title>Getting started</title>", "<title>[Getting started]</title>");
        expected.replace("Getting <em>started</em></h1>", "[Getting <em>started</em>]</h1>");
        // The paragraph is written anew from its notation. Its newlines and indentation collapse
        // to single spaces, & is escaped again, and the title inside the link gets its own
        // brackets.
        expected.replace("Install the program, then open\n    <a href=\"settings.html\" "
                         "title=\"The settings page\">its settings</a>.<br>\n    It takes a "
                         "minute &amp; no more.",
                         "[Install the program, then open <a href=\"settings.html\" "
                         "title=\"[The settings page]\">its settings</a>.<br> It takes a minute "
                         "&amp; no more.]");
        expected.replace("<div>Before the list", "<div>[Before the list]");
        expected.replace("<li>First step</li>", "<li>[First step]</li>");
        // The code element and the img tag keep their markup exactly. Only the alt text is
        // replaced, and the brackets around the whole paragraph show that both codes stay inside
        // the segment.
        expected.replace("<p>Run <code>mirelund --help</code> to see <img src=\"help.png\" "
                         "alt=\"the help text\"> the options.</p>",
                         "<p>[Run <code>mirelund --help</code> to see <img src=\"help.png\" "
                         "alt=\"[the help text]\"> the options.]</p>");
        // Comparing as strings shows the differing text decoded from UTF-8 when the check fails.
        QCOMPARE(QString::fromUtf8(out), QString::fromUtf8(expected));
    }

    // An attribute inside a block whose text is not translated is still written; an
    // unchanged translation keeps the block's own bytes.
    void attributeOfAnUntranslatedBlock() {
        const QByteArray bytes = fixture(u"page.html"_s);
        const auto page = readPage(bytes);
        QStringList translations = page->segments();
        // Entry 3 is the link's title attribute, "The settings page", from the list in
        // blocksAndAttributes. Every other entry is its own source text, so only that attribute
        // changes, inside a paragraph that is written as it was.
        translations[3] = u"La page des réglages"_s;
        const QByteArray out = written(*page, translations);
        QByteArray expected = bytes;
        expected.replace("title=\"The settings page\"", "title=\"La page des réglages\"");
        QCOMPARE(QString::fromUtf8(out), QString::fromUtf8(expected));
        // With no segment changed, even the paragraph keeps its newlines and indentation, byte for
        // byte.
        QCOMPARE(written(*page, page->segments()), bytes);
    }

    // Codes moved by the translation take their markup along; text is escaped.
    void movedCodesAndEscapes() {
        // The raw & in the input is read as text and kept as it is in the segment.
        const auto page = readPage("<p>Click <b>here</b> & <i>there</i></p>");
        QCOMPARE(notations(page->segments()),
                 QStringList{u"Click {f1}here{/f1} & {f2}there{/f2}"_s});
        // The translation puts {f2} before {f1}, so <i> moves ahead of <b>. The < and > in "<und>"
        // are text and come out as &lt; and &gt;.
        QCOMPARE(written(*page, {marked(u"{f2}Dort{/f2} <und> {f1}hier{/f1} klicken"_s)}),
                 QByteArray("<p><i>Dort</i> &lt;und&gt; <b>hier</b> klicken</p>"));
    }

    // Each row gives the page bytes, the reason read() should report (empty when it succeeds) and
    // the bytes written for the translation "Café ☕". In the first row the page stays
    // windows-1252, so é and ☕ are written as references to their code points, 233 and 9749.
    void characterSets_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("ASCII page in windows-1252")
            << QByteArray("<meta charset=\"windows-1252\"><p>Coffee</p>") << QString()
            << QByteArray("<meta charset=\"windows-1252\"><p>Caf&#233; &#9749;</p>");
        // The byte 0xE9 is not ASCII, and the page declares iso-8859-1 through http-equiv. The
        // read is refused, and the reason names that character set and gives an iconv command to
        // convert the page.
        QTest::newRow("windows-1252 page with accents")
            << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                          "charset=iso-8859-1\"><p>Caf\xe9</p>")
            << u"it is in the character set iso-8859-1; pages are translated in UTF-8: convert "
               u"it first (iconv -f iso-8859-1 -t UTF-8)"_s
            << QByteArray();
        // The same byte with no declared character set is refused with a different reason.
        QTest::newRow("not UTF-8, no character set")
            << QByteArray("<p>Caf\xe9</p>")
            << u"the text is not UTF-8 and the page names no other character set"_s << QByteArray();
    }
    // read() is called directly, not through readPage, so the reason is compared instead of
    // printed. ::written is needed because the fetched local named written hides the helper
    // function.
    void characterSets() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QFETCH(QByteArray, written);
        QString got;
        const auto page = HtmlPage::read(bytes, &got);
        QCOMPARE(got, reason);
        QCOMPARE(bool(page), reason.isEmpty());
        if (page)
            QCOMPARE(::written(*page, {u"Café ☕"_s}), written);
    }
};

QTEST_GUILESS_MAIN(HtmlPagesTest)
#include "tst_htmlpages.moc"
