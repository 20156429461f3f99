// Paragraphs of Word and DrawingML parts read into pieces with inline codes, and written back
// from marked translations: what becomes a code, what does not, and what the part holds
// afterwards.
#include "formats/office/documentpiece.h"
#include "formats/office/paragraphreader.h"
#include "markednotation.h"

#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;
using Formats::ParagraphReader;
using Formats::PartWriter;
using Formats::Piece;

namespace {

// Declares the w, r, m and wp prefixes the rows use, so each paragraph can be placed between
// wordRoot and wordEnd without declarations of its own.
const QString wordRoot =
    u"<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"><w:body>"_s;
const QString wordEnd = u"</w:body></w:document>"_s;

// The DrawingML counterpart, declaring the a, p and r prefixes that slide paragraphs use.
const QString slideRoot =
    u"<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<p:txBody>"_s;
const QString slideEnd = u"</p:txBody></p:sld>"_s;

// Whether a part is well-formed XML with every prefix declared.
QString xmlProblem(const QString &text) {
    // QXmlStreamReader processes namespaces, so a prefix used without a declaration is an error,
    // just like malformed markup. This catches declarations lost when elements are moved. An empty
    // string means the part read cleanly.
    QXmlStreamReader xml(text);
    while (!xml.atEnd())
        xml.readNext();
    return xml.hasError() ? xml.errorString() : QString();
}

// Cuts the root's length off the front and the end's off the back, taking for granted that both
// were written back unchanged. For example, a root of 10, an end of 5 and a part of 40 give
// sliced(10, 25).
QString body(const QString &part, const QString &root, const QString &end) {
    return part.sliced(root.size(), part.size() - root.size() - end.size());
}

} // namespace

class TestDocumentPieces : public QObject {
    Q_OBJECT
private slots:
    void wordParagraphs_data();
    void wordParagraphs();
    void nestedParagraphsAreWrittenInsideTheirCodes();
    void fieldsAcrossParagraphs();
    void slideParagraphs();
    void boundContentControls();
};

// Each row is one paragraph. When its text column is empty, the row expects no piece and leaves
// the other columns unused.
void TestDocumentPieces::wordParagraphs_data() {
    QTest::addColumn<QString>("paragraph");   // inside w:body
    QTest::addColumn<QString>("text");        // the piece's text in notation ("" for none)
    QTest::addColumn<bool>("codes");          // written as a region made anew
    QTest::addColumn<QString>("translation"); // notation
    QTest::addColumn<QString>("written");     // the paragraph written back

    // The w:proofErr and w:bookmarkStart elements and the differing run properties make no code,
    // so the piece has none. The whole translation goes into the first run's w:t, the second run's
    // w:t is left empty as <w:t/>, and every other element stays where it was.
    QTest::newRow("one formatting keeps its elements")
        << u"<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r w:rsidR=\"1\"><w:rPr><w:lang "
           "w:val=\"en-US\"/></w:rPr><w:t>Hello </w:t></w:r><w:proofErr "
           "w:type=\"spellStart\"/><w:bookmarkStart w:id=\"0\" w:name=\"a\"/><w:r><w:t>wrld</w:t>"
           "</w:r><w:proofErr w:type=\"spellEnd\"/></w:p>"_s
        << u"Hello wrld"_s << false << u"Hallo Welt"_s
        << u"<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r w:rsidR=\"1\"><w:rPr><w:lang "
           "w:val=\"en-US\"/></w:rPr><w:t xml:space=\"preserve\">Hallo Welt</w:t></w:r><w:proofErr "
           "w:type=\"spellStart\"/><w:bookmarkStart w:id=\"0\" w:name=\"a\"/><w:r><w:t/>"
           "</w:r><w:proofErr w:type=\"spellEnd\"/></w:p>"_s;
    // A run with w:b becomes the pair {f1}. Each rewritten w:t gains xml:space="preserve", so
    // spaces at its edges survive.
    QTest::newRow("a bold word")
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Press </w:t></w:r><w:r><w:rPr><w:b/>"
           "</w:rPr><w:t>Save</w:t></w:r><w:r><w:t xml:space=\"preserve\"> now.</w:t></w:r></w:p>"_s
        << u"Press {f1}Save{/f1} now."_s << true << u"Jetzt {f1}Speichern{/f1} drücken."_s
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Jetzt </w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
           "<w:t xml:space=\"preserve\">Speichern</w:t></w:r><w:r><w:t xml:space=\"preserve\"> "
           "drücken.</w:t></w:r></w:p>"_s;
    // The hyperlink is the pair {e1}. The bookmark makes no code: its start is written at the
    // start of the paragraph and its end at the end, so the start still comes before the end
    // whatever order the translation gives the codes.
    QTest::newRow("a hyperlink, its style inside, a bookmark moved to the start")
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Two with </w:t></w:r><w:hyperlink "
           "w:anchor=\"x\" w:history=\"1\"><w:bookmarkStart w:id=\"1\" w:name=\"b\"/><w:r><w:rPr>"
           "<w:rStyle w:val=\"Hyperlink\"/></w:rPr><w:t>link to bookmark</w:t></w:r></w:hyperlink>"
           "<w:bookmarkEnd w:id=\"1\"/><w:r><w:t>.</w:t></w:r></w:p>"_s
        << u"Two with {e1}link to bookmark{/e1}."_s << true << u"Zwei mit {e1}Link{/e1}."_s
        << u"<w:p><w:bookmarkStart w:id=\"1\" w:name=\"b\"/><w:r><w:t xml:space=\"preserve\">Zwei "
           "mit </w:t></w:r><w:hyperlink w:anchor=\"x\" w:history=\"1\"><w:r><w:rPr><w:rStyle "
           "w:val=\"Hyperlink\"/></w:rPr><w:t xml:space=\"preserve\">Link</w:t></w:r>"
           "</w:hyperlink><w:r><w:t xml:space=\"preserve\">.</w:t></w:r><w:bookmarkEnd "
           "w:id=\"1\"/></w:p>"_s;
    // The five runs, from begin through the result "2" to end, form one standalone code {o1}. It
    // is written back unchanged, which is why its w:t gets no xml:space.
    const QString pageField =
        u"<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">"
        " PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>2"
        "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"_s;
    // The field is the standalone code {o1}. Only the text around it changes, and both expected
    // paragraphs hold the same pageField bytes.
    QTest::newRow("a field with its result, kept whole")
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r>"_s + pageField +
               u"<w:r><w:t xml:space=\"preserve\"> of the report</w:t></w:r></w:p>"_s
        << u"Page {o1} of the report"_s << true << u"Seite {o1} des Berichts"_s
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Seite </w:t></w:r>"_s + pageField +
               u"<w:r><w:t xml:space=\"preserve\"> des Berichts</w:t></w:r></w:p>"_s;
    // Unlike PAGE, a HYPERLINK field's result is text to translate. The field becomes the pair
    // {e1}: its opening holds begin, instruction and separate, and its closing holds end.
    QTest::newRow("a hyperlink field around its result")
        << u"<w:p><w:r><w:t xml:space=\"preserve\">See </w:t></w:r><w:r><w:fldChar "
           "w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> HYPERLINK \"http://a.b\" "
           "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>the "
           "site</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t>.</w:t></w:r>"
           "</w:p>"_s
        << u"See {e1}the site{/e1}."_s << true << u"Siehe {e1}die Seite{/e1}."_s
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Siehe </w:t></w:r><w:r><w:fldChar "
           "w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> HYPERLINK \"http://a.b\" "
           "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t "
           "xml:space=\"preserve\">die Seite</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/>"
           "</w:r><w:r><w:t xml:space=\"preserve\">.</w:t></w:r></w:p>"_s;
    // A tab and a break inside one run become {t1} and {b2}. On writing, each text and each code
    // gets a run of its own.
    QTest::newRow("a tab and a line break in runs of their own")
        << u"<w:p><w:r><w:t>Name:</w:t><w:tab/><w:t>John</w:t><w:br/><w:t>Smith</w:t></w:r></w:p>"_s
        << u"Name:{t1}John{b2}Smith"_s << true << u"Nom :{t1}Jean{b2}Dupont"_s
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Nom :</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t "
           "xml:space=\"preserve\">Jean</w:t></w:r><w:r><w:br/></w:r><w:r><w:t "
           "xml:space=\"preserve\">Dupont</w:t></w:r></w:p>"_s;
    // The footnote reference at the end is left out of the text altogether, with no code for it,
    // and stays after the translated run.
    QTest::newRow("a note reference at the end stays out of the text")
        << u"<w:p><w:r><w:t>A sentence.</w:t></w:r><w:r><w:rPr><w:rStyle "
           "w:val=\"FootnoteReference\"/></w:rPr><w:footnoteReference w:id=\"2\"/></w:r></w:p>"_s
        << u"A sentence."_s << true << u"Ein Satz."_s
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Ein Satz.</w:t></w:r><w:r><w:rPr><w:rStyle "
           "w:val=\"FootnoteReference\"/></w:rPr><w:footnoteReference w:id=\"2\"/></w:r></w:p>"_s;
    // Deleted text is not translated, so w:del is one standalone code {o1}. w:ins is the pair {e2}
    // whose text is translated.
    QTest::newRow("tracked changes: an insertion is a pair, a deletion kept whole")
        << u"<w:p><w:r><w:t xml:space=\"preserve\">The </w:t></w:r><w:del w:id=\"1\" "
           u"w:author=\"A\">"
           "<w:r><w:delText>old</w:delText></w:r></w:del><w:ins w:id=\"2\" w:author=\"A\"><w:r>"
           "<w:t>new</w:t></w:r></w:ins><w:r><w:t xml:space=\"preserve\"> text</w:t></w:r></w:p>"_s
        << u"The {o1}{e2}new{/e2} text"_s << true << u"Der {o1}{e2}neue{/e2} Text"_s
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Der </w:t></w:r><w:del w:id=\"1\" "
           u"w:author=\"A\">"
           "<w:r><w:delText>old</w:delText></w:r></w:del><w:ins w:id=\"2\" w:author=\"A\"><w:r>"
           "<w:t xml:space=\"preserve\">neue</w:t></w:r></w:ins><w:r><w:t xml:space=\"preserve\"> "
           "Text</w:t></w:r></w:p>"_s;
    // A run with w:vanish becomes a standalone code, so its text is neither sent for translation
    // nor changed.
    QTest::newRow("hidden text kept, not sent")
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Shown </w:t></w:r><w:r><w:rPr><w:vanish/>"
           "</w:rPr><w:t>hidden</w:t></w:r><w:r><w:t xml:space=\"preserve\"> too</w:t></w:r></w:p>"_s
        << u"Shown {o1} too"_s << true << u"Gezeigt {o1} auch"_s
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Gezeigt </w:t></w:r><w:r><w:rPr><w:vanish/>"
           "</w:rPr><w:t>hidden</w:t></w:r><w:r><w:t xml:space=\"preserve\"> auch</w:t></w:r></w:p>"_s;
    // The element is recognised by its namespace, not its prefix. Since the piece has no codes,
    // the text is written into a new w:t, and x:t with its declaration goes away.
    QTest::newRow("a prefix declared on a text element")
        << u"<w:p><w:r><x:t xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
           "main\">Hello world</x:t></w:r></w:p>"_s
        << u"Hello world"_s << false << u"Hallo Welt"_s
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Hallo Welt</w:t></w:r></w:p>"_s;
    // The y prefix was declared on the run, which the writer replaces. The declaration is
    // therefore copied onto y:rPr itself; without it, xmlProblem would report y as undeclared.
    QTest::newRow("properties that need a prefix declared on their run")
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Plain </w:t></w:r><w:r xmlns:y=\"http://"
           "schemas.openxmlformats.org/wordprocessingml/2006/main\"><y:rPr><y:b/></y:rPr><y:t>"
           "bold</y:t></w:r></w:p>"_s
        << u"Plain {f1}bold{/f1}"_s << true << u"Normal {f1}fett{/f1}"_s
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Normal </w:t></w:r><w:r><y:rPr xmlns:y=\"http:"
           "//schemas.openxmlformats.org/wordprocessingml/2006/main\"><y:b/></y:rPr><w:t "
           "xml:space=\"preserve\">fett</w:t></w:r></w:p>"_s;
    // The smart tag is the pair {e1}, and its w:smartTagPr is kept in the opening.
    QTest::newRow("a smart tag with its properties")
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Call </w:t></w:r><w:smartTag w:uri=\"urn:x\" "
           "w:element=\"place\"><w:smartTagPr><w:attr w:name=\"a\" w:val=\"b\"/></w:smartTagPr>"
           "<w:r><w:t>Paris</w:t></w:r></w:smartTag><w:r><w:t xml:space=\"preserve\"> now</w:t>"
           "</w:r></w:p>"_s
        << u"Call {e1}Paris{/e1} now"_s << true << u"Appelez {e1}Paris{/e1} maintenant"_s
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Appelez </w:t></w:r><w:smartTag "
           "w:uri=\"urn:x\" w:element=\"place\"><w:smartTagPr><w:attr w:name=\"a\" "
           "w:val=\"b\"/></w:smartTagPr><w:r><w:t xml:space=\"preserve\">Paris</w:t></w:r>"
           "</w:smartTag><w:r><w:t xml:space=\"preserve\"> maintenant</w:t></w:r></w:p>"_s;
    // The translation leaves out {o1} and uses {e2} twice. The first {e2} keeps the hyperlink, the
    // second's text "x" is written as a plain run, and the field that was left out is written once
    // after all the text.
    QTest::newRow("a field the translation left out goes after the text, a doubled one once")
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r><w:r><w:fldChar "
           "w:fldCharType=\"begin\"/></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r>"
           "<w:t xml:space=\"preserve\"> of </w:t></w:r><w:hyperlink w:anchor=\"a\"><w:r><w:t>"
           "it</w:t></w:r></w:hyperlink></w:p>"_s
        << u"Page {o1} of {e2}it{/e2}"_s << true << u"Seite {e2}es{/e2}{e2}x{/e2}"_s
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Seite </w:t></w:r><w:hyperlink "
           "w:anchor=\"a\"><w:r><w:t xml:space=\"preserve\">es</w:t></w:r></w:hyperlink><w:r><w:t "
           "xml:space=\"preserve\">x</w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"_s;
    // Digits, a space and punctuation alone give no piece. The test then only checks for zero
    // pieces.
    QTest::newRow("numbers alone are no text") << u"<w:p><w:r><w:t>12.5 %</w:t></w:r></w:p>"_s
                                               << QString() << false << QString() << QString();
    // The math element is the standalone code {o1}. The run-level w:sdt is the pair {e2}, with
    // w:sdtPr kept in its opening.
    QTest::newRow("math and a run-level content control")
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Area </w:t></w:r><m:oMath><m:r><m:t>x</m:t>"
           "</m:r></m:oMath><w:sdt><w:sdtPr><w:id w:val=\"5\"/></w:sdtPr><w:sdtContent><w:r><w:t>"
           " in square metres</w:t></w:r></w:sdtContent></w:sdt></w:p>"_s
        << u"Area {o1}{e2} in square metres{/e2}"_s << true
        << u"Fläche {o1}{e2} in Quadratmetern{/e2}"_s
        << u"<w:p><w:r><w:t xml:space=\"preserve\">Fläche </w:t></w:r><m:oMath><m:r><m:t>x</m:t>"
           "</m:r></m:oMath><w:sdt><w:sdtPr><w:id w:val=\"5\"/></w:sdtPr><w:sdtContent><w:r><w:t "
           "xml:space=\"preserve\"> in Quadratmetern</w:t></w:r></w:sdtContent></w:sdt></w:p>"_s;
}

// Reading must succeed for every row; an empty expected text means no piece at all. rewrite() asks
// the callback for the translation of each piece by index, and here there is only one.
void TestDocumentPieces::wordParagraphs() {
    QFETCH(QString, paragraph);
    QFETCH(QString, text);
    QFETCH(bool, codes);
    QFETCH(QString, translation);
    QFETCH(QString, written);
    const QString part = wordRoot + paragraph + wordEnd;
    QList<Piece> pieces;
    QString error;
    QVERIFY2(ParagraphReader::read(part, ParagraphReader::Markup::Word, pieces, &error),
             qPrintable(error));
    if (text.isEmpty()) {
        QCOMPARE(pieces.size(), 0);
        return;
    }
    QCOMPARE(pieces.size(), 1);
    QCOMPARE(notation(pieces.first().text), text);
    QCOMPARE(pieces.first().hasCodes, codes);
    const QString out =
        PartWriter::rewrite(part, pieces, [&](qsizetype) { return marked(translation); });
    QCOMPARE(xmlProblem(out), QString());
    QCOMPARE(body(out, wordRoot, wordEnd), written);
    // Without a translation the piece is written as it was read.
    const QString same = PartWriter::rewrite(part, pieces, [](qsizetype) { return QString(); });
    QCOMPARE(xmlProblem(same), QString());
}

// The text box's paragraph is the first piece, ahead of the paragraph that holds it. In the outer
// paragraph the run with the drawing is {o1}. Writing the outer code puts the translated box back
// inside it, which is why "Inside" no longer appears.
void TestDocumentPieces::nestedParagraphsAreWrittenInsideTheirCodes() {
    // A text box in a paragraph with text of its own: two pieces, the box written inside the
    // code that holds it.
    const QString box =
        u"<w:drawing><wp:inline><w:txbxContent><w:p><w:r><w:t>Inside the box</w:t></w:r></w:p>"
        "</w:txbxContent></wp:inline></w:drawing>"_s;
    const QString part =
        wordRoot +
        u"<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r>"
        "<w:r>"_s +
        box + u"</w:r><w:r><w:t xml:space=\"preserve\"> after</w:t></w:r></w:p>"_s + wordEnd;
    QList<Piece> pieces;
    QString error;
    QVERIFY(ParagraphReader::read(part, ParagraphReader::Markup::Word, pieces, &error));
    QCOMPARE(pieces.size(), 2);
    QCOMPARE(notation(pieces.at(0).text), u"Inside the box"_s);
    QCOMPARE(notation(pieces.at(1).text), u"Before {o1} after"_s);
    const QString out = PartWriter::rewrite(part, pieces, [&](qsizetype i) {
        return i == 0 ? u"In der Box"_s : marked(u"Vorher {o1} nachher"_s);
    });
    QCOMPARE(xmlProblem(out), QString());
    QVERIFY(out.contains(u"<w:t xml:space=\"preserve\">In der Box</w:t>"_s));
    // The drawing is written in a run of its own, right after the run that ends with "Vorher ".
    QVERIFY(out.contains(u"Vorher </w:t></w:r><w:r><w:drawing>"_s));
    QVERIFY(!out.contains(u"Inside"_s));
}

// Each entry holds a hyperlink, its text, a tab and a PAGEREF field whose result is the page
// number. The same number is also used in the anchor.
void TestDocumentPieces::fieldsAcrossParagraphs() {
    // A table of contents: its field begins in the first entry and ends in the last; the
    // entries' text is text, each page number a field of its own.
    const QString entry =
        u"<w:hyperlink w:anchor=\"_Toc%1\"><w:r><w:t>%2</w:t></w:r><w:r><w:tab/>"
        "</w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>"
        " PAGEREF _Toc%1 \\h </w:instrText></w:r><w:r><w:fldChar "
        "w:fldCharType=\"separate\"/></w:r><w:r><w:t>%1</w:t></w:r><w:r><w:fldChar "
        "w:fldCharType=\"end\"/></w:r></w:hyperlink>"_s;
    const QString part =
        wordRoot +
        u"<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> TOC \\o "
        "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"_s +
        entry.arg(u"3"_s, u"Introduction"_s) + u"</w:p><w:p>"_s + entry.arg(u"5"_s, u"Results"_s) +
        u"<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"_s + wordEnd;
    QList<Piece> pieces;
    QString error;
    QVERIFY(ParagraphReader::read(part, ParagraphReader::Markup::Word, pieces, &error));
    QCOMPARE(pieces.size(), 2);
    QCOMPARE(notation(pieces.at(0).text), u"Introduction"_s);
    QCOMPARE(notation(pieces.at(1).text), u"Results"_s);
    // The codes before and after the text are held in leading and trailing, not in the text. {o1}
    // is the start of the TOC field and {e2} opens the hyperlink; {t3}, {o4} and {/e2} are the
    // tab, the page field and the hyperlink's close. So the translations carry no codes.
    QCOMPARE(notation(pieces.at(0).leading), u"{o1}{e2}"_s);
    QCOMPARE(notation(pieces.at(0).trailing), u"{t3}{o4}{/e2}"_s);
    const QString out = PartWriter::rewrite(
        part, pieces, [&](qsizetype i) { return i == 0 ? u"Einleitung"_s : u"Ergebnisse"_s; });
    QCOMPARE(xmlProblem(out), QString());
    // Three begins and three ends, for the TOC field and the two PAGEREF fields, each written
    // exactly once. The page numbers stay as they were.
    QCOMPARE(out.count(u"fldCharType=\"begin\""_s), 3);
    QCOMPARE(out.count(u"fldCharType=\"end\""_s), 3);
    QVERIFY(out.contains(u"Einleitung"_s) && out.contains(u"Ergebnisse"_s));
    QVERIFY(out.contains(u"<w:t>3</w:t>"_s) && out.contains(u"<w:t>5</w:t>"_s));
}

// The run with a:hlinkClick is {e1}, the run with b="1" is {f2}, a:br is {b3} and a:fld is {o4}.
// Runs that differ only in lang, dirty or err make no code.
void TestDocumentPieces::slideParagraphs() {
    const QString part =
        slideRoot +
        u"<a:p><a:pPr algn=\"ctr\"/><a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>Visit </a:t>"
        "</a:r><a:r><a:rPr lang=\"en-US\" err=\"1\"><a:hlinkClick r:id=\"rId2\"/></a:rPr>"
        "<a:t>our site</a:t></a:r><a:r><a:rPr lang=\"de-DE\" b=\"1\"/><a:t> today</a:t></a:r>"
        "<a:br><a:rPr lang=\"en-US\"/></a:br><a:fld id=\"{1}\" type=\"slidenum\"><a:t>4</a:t>"
        "</a:fld><a:r><a:rPr lang=\"en-US\"/><a:t>, please</a:t></a:r><a:endParaRPr "
        "lang=\"en-US\"/></a:p>"_s +
        slideEnd;
    QList<Piece> pieces;
    QString error;
    QVERIFY2(ParagraphReader::read(part, ParagraphReader::Markup::Drawing, pieces, &error),
             qPrintable(error));
    QCOMPARE(pieces.size(), 1);
    QCOMPARE(notation(pieces.first().text),
             u"Visit {e1}our site{/e1}{f2} today{/f2}{b3}{o4}, please"_s);
    // The translation puts {f2} before {e1}, with a space between them that had no run of its own.
    const QString out = PartWriter::rewrite(part, pieces, [&](qsizetype) {
        return marked(u"Besuchen Sie {f2}heute{/f2} {e1}unsere Seite{/e1}{b3}{o4}, bitte"_s);
    });
    QCOMPARE(xmlProblem(out), QString());
    // Plain text is written with the first run's properties. That is why the space between the two
    // codes gets a new run with them, and why the last run gains dirty="0". Each code's run keeps
    // its own properties.
    QCOMPARE(
        body(out, slideRoot, slideEnd),
        u"<a:p><a:pPr algn=\"ctr\"/><a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>Besuchen Sie "
        "</a:t></a:r><a:r><a:rPr lang=\"de-DE\" b=\"1\"/><a:t>heute</a:t></a:r><a:r><a:rPr "
        "lang=\"en-US\" dirty=\"0\"/><a:t> </a:t></a:r><a:r><a:rPr lang=\"en-US\" "
        "err=\"1\"><a:hlinkClick r:id=\"rId2\"/></a:rPr><a:t>unsere Seite</a:t></a:r><a:br>"
        "<a:rPr lang=\"en-US\"/></a:br><a:fld id=\"{1}\" type=\"slidenum\"><a:t>4</a:t>"
        "</a:fld><a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>, bitte</a:t></a:r><a:endParaRPr "
        "lang=\"en-US\"/></a:p>"_s);
}

// The content control wraps the paragraph's only run, and its w:dataBinding gives an xpath into a
// stored item.
void TestDocumentPieces::boundContentControls() {
    const QString part =
        wordRoot +
        u"<w:p><w:sdt><w:sdtPr><w:alias w:val=\"Title\"/><w:dataBinding w:prefixMappings=\"xmlns:"
        "ns0='http://purl.org/dc/elements/1.1/'\" w:xpath=\"/ns1:coreProperties[1]/ns0:title[1]\" "
        "w:storeItemID=\"{6C3C8BC8-F283-45AE-878A-BAB7291924A1}\"/></w:sdtPr><w:sdtContent><w:r>"
        "<w:t>Annual report</w:t></w:r></w:sdtContent></w:sdt></w:p>"_s +
        wordEnd;
    QList<Piece> pieces;
    QList<ParagraphReader::Binding> bindings;
    QString error;
    // The bindings list is filled alongside the pieces. Each binding records its xpath, the index
    // of the piece and the id of the code that holds the bound text.
    QVERIFY(ParagraphReader::read(part, ParagraphReader::Markup::Word, pieces, &error, nullptr,
                                  &bindings));
    QCOMPARE(pieces.size(), 1);
    QCOMPARE(notation(pieces.first().text), u"Annual report"_s);
    QCOMPARE(bindings.size(), 1);
    QCOMPARE(bindings.first().xpath, u"/ns1:coreProperties[1]/ns0:title[1]"_s);
    QCOMPARE(bindings.first().piece, 0);
    QCOMPARE(bindings.first().codeId, 1); // the pair around the text, at its edges
}

QTEST_GUILESS_MAIN(TestDocumentPieces)
#include "tst_documentpieces.moc"
