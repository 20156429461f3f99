/*
 * Reads office files through the loader and checks that the lines it returns are the text a word
 * processor or spreadsheet shows. Fixture files from office software cover whole documents. The
 * other inputs are built in temporary directories with the package helpers (makeDocx, makeXlsx,
 * makeXlsxFromParts, ZipMaker, setDeclaredSize) and read through FileLoader or straight through
 * DocxReader or XlsxReader. noConverter fixes the C locale and no office program, and the tests
 * that need LibreOffice set the program themselves. Failing loads are checked for an empty result
 * and a message that names the file and the trouble.
 */
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "batch/rowmodel.h"
#include "batch/textlines.h"
#include "formats/filereader.h"
#include "formats/office/docxreader.h"
#include "formats/office/officeconverter.h"
#include "formats/office/xlsxreader.h"
#include "formats/worksizes.h"
#include "officepackages.h"

#include "testfiles.h"
#include <QFile>

using namespace Qt::StringLiterals;
using Formats::FileLoader;
using Formats::LoadOptions;

namespace {

// The office fixture folder, built from a directory macro set at build time.
const QString fixtures = QStringLiteral(MIRELUND_FIXTURES_DIR "/office/");

// Options with no office program and the C locale. Converted formats then cannot be read, and
// numbers always come out with '.' and ','.
LoadOptions noConverter() {
    LoadOptions o;
    o.officeProgram = QString();
    o.numberLocale = QLocale::c();
    return o;
}

// The lines the two office fixtures hold (written by LibreOffice from document.fodt and
// workbook.fods), as a user sees them in a word processor and a spreadsheet.
const QStringList documentLines = {
    u"Hello world."_s,
    u""_s,
    u"  Leading and trailing spaces  "_s,
    u"Tab\there"_s,
    u"Line one"_s, // a manual line break starts a new line
    u"Line two"_s,
    u"Visible text"_s,          // hidden text left out
    u"Page 1 of the report"_s,  // a field gives its result
    u"Sentence with a note."_s, // no footnote mark, no footnote text
    u"A1"_s,
    u"B1"_s,
    u"A2"_s,
    u"B2 first"_s,
    u"B2 second"_s,
    u"Grüße, Ελληνικά, 日本語"_s,
    u"After the page break"_s,
    u"End."_s,
};

// A row's cells are joined with commas without quoting, so a cell holding a comma, such as
// "1,234,567.89" or "-€1,234.50", reads like several. Trailing commas come from used-range columns
// with no text.
const QStringList workbookLines = {
    u"x,,y,"_s,
    u""_s, // a row without text is an empty line, not a line of separators
    u"two lines,a,b \"quoted\",Grüße 日本,"_s,
    u"42,3.14,1,234,567.89,26%"_s,
    u"2024-03-15,5 Mar 2024,13:45:30,TRUE"_s,
    u"#DIV/0!,84,0.333333333,1.23E+04"_s,
    u"-€1,234.50,1.5E+20,-7.25,2 1/2"_s,
    u"second sheet,"_s,
    u",b2"_s,
};

// Builds a .docx from body and styles XML and reads it with DocxReader directly, not through
// FileLoader. A build or read failure comes back as a one-element list holding the message, so
// QCOMPARE prints it. The temporary directory lives until the return, after the read.
QStringList docxLines(const QString &body, const QString &styles = {}) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.docx"_s);
    if (!makeDocx(path, body, styles))
        return {u"<cannot make docx>"_s};
    const Formats::ReadResult result = Formats::DocxReader::read(path, path);
    if (!result.ok())
        return {result.error};
    return result.lines;
}

// p wraps runs in a paragraph, r wraps content in a run with optional run properties, and t makes
// a text element.
QString p(const QString &runs) {
    return u"<w:p>"_s + runs + u"</w:p>"_s;
}

QString r(const QString &content, const QString &properties = {}) {
    return u"<w:r>"_s +
           (properties.isEmpty() ? QString() : u"<w:rPr>"_s + properties + u"</w:rPr>"_s) +
           content + u"</w:r>"_s;
}

// xml:space="preserve" keeps leading and trailing spaces in the text, which the " b " rows rely
// on.
QString t(const QString &text) {
    return u"<w:t xml:space=\"preserve\">"_s + text + u"</w:t>"_s;
}

} // namespace

class TestOfficeFiles : public QObject {
    Q_OBJECT
private slots:
    // Without a converter, .docx and .xlsx are read directly, and the result must equal the lines
    // listed above exactly, empty lines included.
    void fixturesFromOfficeSoftware() {
        const FileLoader loader(noConverter());
        Formats::LoadResult result = loader.load(fixtures + u"document.docx"_s);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.lines, documentLines);
        QVERIFY(!result.marker); // Word and Excel loads leave the marker alone

        result = loader.load(fixtures + u"workbook.xlsx"_s);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.lines, workbookLines);
        QVERIFY(!result.marker);
    }

    // Presentations give each slide's text, then its notes; a protected OpenDocument file is
    // told as such before LibreOffice is asked.
    void presentationsAndProtectedFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("lines"); // empty: refused
        const QString documents = QStringLiteral(MIRELUND_FIXTURES_DIR "/documents/");
        const QStringList slides = {u"Quarterly report"_s,  u"Sales grew in every region"_s,
                                    u"Costs stayed flat"_s, u"Thank the sales team"_s,
                                    u"Next steps"_s,        u"Hire two engineers"_s};
        QTest::newRow("pptx") << documents + u"slides.pptx"_s << slides;
        QTest::newRow("odp") << documents + u"slides.odp"_s << slides;
        // A relative name marks a file the test writes into its temporary directory from
        // encryptedOpenDocumentBytes, rather than a fixture.
        QTest::newRow("protected odt") << u"locked.odt"_s << QStringList();
    }
    void presentationsAndProtectedFiles() {
        QFETCH(QString, file);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        // Only the generated row has a relative name; the fixtures are read from where they are.
        if (!QFileInfo(file).isAbsolute()) {
            file = dir.filePath(file);
            writeTestFile(file, encryptedOpenDocumentBytes());
        }
        LoadOptions o = noConverter();
        // The .odp row must still succeed with this program path, so OpenDocument presentations
        // are read without conversion.
        o.officeProgram = u"/nonexistent/soffice"_s; // never started: refused before
        const Formats::LoadResult result = FileLoader(o).load(file);
        // An empty list of lines means the load must fail with a message that names the file and
        // mentions a password.
        if (lines.isEmpty()) {
            QVERIFY(!result.ok());
            QVERIFY2(result.error.contains(u"locked.odt"_s) && result.error.contains(u"password"_s),
                     qPrintable(result.error));
            return;
        }
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.lines, lines);
    }

    // Word documents: what each construct gives.
    void wordConstructs_data() {
        // Each row holds the document body XML, the styles XML (empty for none) and the lines it
        // must give.
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("styles");
        QTest::addColumn<QStringList>("lines");
        const QString none;
        QTest::newRow("paragraphs and empty ones") << p(r(t(u"a"_s))) + p({}) + p(r(t(u" b "_s)))
                                                   << none << QStringList{u"a"_s, u""_s, u" b "_s};
        QTest::newRow("runs join")
            << p(r(t(u"Hel"_s)) + r(t(u"lo"_s))) << none << QStringList{u"Hello"_s};
        // A tab stays a tab, a no-break hyphen becomes U+2011, and a soft hyphen vanishes.
        QTest::newRow("tab, no-break hyphen, soft hyphen")
            << p(r(t(u"a"_s) + u"<w:tab/>"_s + t(u"b"_s) + u"<w:noBreakHyphen/><w:softHyphen/>"_s +
                   t(u"c"_s)))
            << none << QStringList{u"a\tb\u2011c"_s};
        // <w:br/> without a type and <w:cr/> start new lines, while a page break joins the text
        // around it.
        QTest::newRow("manual break splits, page break does not")
            << p(r(t(u"a"_s) + u"<w:br/>"_s + t(u"b"_s) + u"<w:br w:type=\"page\"/>"_s + t(u"c"_s) +
                   u"<w:cr/>"_s + t(u"d"_s)))
            << none << QStringList{u"a"_s, u"bc"_s, u"d"_s};
        // The instruction between begin and separate is left out, and the result runs between
        // separate and end are kept.
        QTest::newRow("complex field shows its result")
            << p(r(t(u"Total: "_s)) + r(u"<w:fldChar w:fldCharType=\"begin\"/>"_s) +
                 r(u"<w:instrText> = 2 + 2 </w:instrText>"_s) +
                 r(u"<w:fldChar w:fldCharType=\"separate\"/>"_s) + r(t(u"4"_s)) +
                 r(u"<w:fldChar w:fldCharType=\"end\"/>"_s))
            << none << QStringList{u"Total: 4"_s};
        // The inner field lies inside the outer field's instruction, so both its code and its
        // result are dropped, leaving only "outer".
        QTest::newRow("nested fields")
            << p(r(u"<w:fldChar w:fldCharType=\"begin\"/>"_s) +
                 r(u"<w:instrText>IF </w:instrText>"_s) +
                 r(u"<w:fldChar w:fldCharType=\"begin\"/>"_s) + r(t(u"code"_s)) +
                 r(u"<w:fldChar w:fldCharType=\"separate\"/>"_s) + r(t(u"inner"_s)) +
                 r(u"<w:fldChar w:fldCharType=\"end\"/>"_s) +
                 r(u"<w:fldChar w:fldCharType=\"separate\"/>"_s) + r(t(u"outer"_s)) +
                 r(u"<w:fldChar w:fldCharType=\"end\"/>"_s))
            << none << QStringList{u"outer"_s};
        QTest::newRow("simple field")
            << p(u"<w:fldSimple w:instr=\"PAGE\">"_s + r(t(u"7"_s)) + u"</w:fldSimple>"_s) << none
            << QStringList{u"7"_s};
        // w:val="false" turns vanish off again, so " again" is kept.
        QTest::newRow("hidden run left out")
            << p(r(t(u"shown"_s)) + r(t(u" hidden"_s), u"<w:vanish/>"_s) +
                 r(t(u" again"_s), u"<w:vanish w:val=\"false\"/>"_s))
            << none << QStringList{u"shown again"_s};
        // Vanish is inherited through the basedOn chain: Secret has no properties of its own and
        // is hidden through Base.
        QTest::newRow("hidden through character style")
            << p(r(t(u"a"_s)) + r(t(u"b"_s), u"<w:rStyle w:val=\"Secret\"/>"_s))
            << u"<w:style w:type=\"character\" w:styleId=\"Base\"><w:rPr><w:vanish/></w:rPr>"
               u"</w:style><w:style w:type=\"character\" w:styleId=\"Secret\">"
               u"<w:basedOn w:val=\"Base\"/></w:style>"_s
            << QStringList{u"a"_s};
        // A paragraph whose style is hidden gives no line at all, not even an empty one.
        QTest::newRow("hidden paragraph style removes the paragraph")
            << p(u"<w:pPr><w:pStyle w:val=\"Note\"/></w:pPr>"_s + r(t(u"gone"_s))) +
                   p(r(t(u"kept"_s)))
            << u"<w:style w:type=\"paragraph\" w:styleId=\"Note\"><w:rPr><w:vanish/></w:rPr>"
               u"</w:style>"_s
            << QStringList{u"kept"_s};
        // A hidden paragraph mark removes the break, so the two paragraphs form one line.
        QTest::newRow("hidden paragraph mark joins paragraphs")
            << p(u"<w:pPr><w:rPr><w:vanish/></w:rPr></w:pPr>"_s + r(t(u"first "_s))) +
                   p(r(t(u"second"_s)))
            << none << QStringList{u"first second"_s};
        // w:delText inside w:del is dropped, and the runs inside w:ins read as ordinary text.
        QTest::newRow("deleted revision left out, inserted kept")
            << p(r(t(u"a"_s)) + u"<w:del w:id=\"1\" w:author=\"x\">"_s +
                 r(u"<w:delText>old</w:delText>"_s) +
                 u"</w:del><w:ins w:id=\"2\" w:author=\"x\">"_s + r(t(u"new"_s)) + u"</w:ins>"_s)
            << none << QStringList{u"anew"_s};
        // Each table cell's paragraph is its own line, and an empty cell gives an empty line.
        QTest::newRow("table cells one line each")
            << u"<w:tbl><w:tr><w:tc>"_s + p(r(t(u"c1"_s))) + u"</w:tc><w:tc>"_s + p({}) +
                   u"</w:tc></w:tr></w:tbl>"_s + p(r(t(u"after"_s)))
            << none << QStringList{u"c1"_s, u""_s, u"after"_s};
        // The box text is in both the Choice and the Fallback branch; neither copy appears.
        QTest::newRow("text boxes and drawings give nothing")
            << p(r(t(u"body"_s)) +
                 r(u"<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><w:txbxContent>"_s +
                   p(r(t(u"box"_s))) +
                   u"</w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:pict><w:txbxContent>"_s +
                   p(r(t(u"box"_s))) +
                   u"</w:txbxContent></w:pict></mc:Fallback>"
                   u"</mc:AlternateContent>"_s))
            << none << QStringList{u"body"_s};
        QTest::newRow("footnote reference gives nothing")
            << p(r(t(u"note"_s)) + r(u"<w:footnoteReference w:id=\"2\"/>"_s) + r(t(u"."_s))) << none
            << QStringList{u"note."_s};
        QTest::newRow("content controls and hyperlinks keep their text")
            << p(u"<w:sdt><w:sdtPr><w:alias w:val=\"x\"/></w:sdtPr><w:sdtContent>"_s +
                 r(t(u"in control"_s)) + u"</w:sdtContent></w:sdt><w:hyperlink>"_s +
                 r(t(u" link"_s)) + u"</w:hyperlink>"_s)
            << none << QStringList{u"in control link"_s};
        // Office math keeps its m:t text.
        QTest::newRow("math text") << p(u"<m:oMath><m:r><m:t>x+1</m:t></m:r></m:oMath>"_s) << none
                                   << QStringList{u"x+1"_s};
        // An empty body gives no lines, not a single empty line.
        QTest::newRow("empty body") << QString() << none << QStringList{};
    }
    void wordConstructs() {
        QFETCH(QString, body);
        QFETCH(QString, styles);
        QFETCH(QStringList, lines);
        QCOMPARE(docxLines(body, styles), lines);
    }

    // Workbooks: sheet order, the used range, strings of every kind, booleans and errors.
    void workbookCells() {
        // The expected lines show the raw XML item taking shared-string index 0, with "shared" and
        // "a\nb" following at 1 and 2.
        XlsxContent content;
        content.sharedStrings = {u"shared"_s, u"a\nb"_s};
        // The rich runs join into "rich text", and the phonetic rPh text is left out.
        content.sharedStringsXml =
            "<si><r><t>rich</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\"> text</t></r>"
            "<rPh sb=\"0\" eb=\"1\"><t>phonetic</t></rPh></si>";
        // Row 1 gives positions without references, and _x000D_ in the inline string and the line
        // break in "a\nb" both come out as a space. Error text, formula strings and booleans
        // (TRUE/FALSE) show as text.
        content.sheets = {
            {u"One"_s,
             // Cells given out of order and without references still land in place.
             "<row r=\"2\"><c r=\"C2\" t=\"s\"><v>2</v></c><c r=\"A2\" t=\"s\"><v>1</v></c></row>"
             "<row r=\"1\"><c t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><t>in_x000D_line</t></is>"
             "</c><c t=\"b\"><v>1</v></c><c t=\"b\"><v>0</v></c></row>"
             "<row r=\"4\"><c r=\"B4\" t=\"e\"><v>#N/A</v></c><c r=\"C4\" t=\"str\"><v>f,x</v></c>"
             "<c r=\"E4\" s=\"0\"/></row>"},
            {u"Empty"_s, ""},
            {u"Last"_s, "<row r=\"3\"><c r=\"B3\"><v>5</v></c></row>"},
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(u"cells.xlsx"_s);
        QVERIFY(makeXlsx(path, content));
        const Formats::LoadResult result = FileLoader(noConverter()).load(path);
        QVERIFY2(result.ok(), qPrintable(result.error));
        // E4 only has a style: it is not part of the used range.
        QCOMPARE(result.lines, (QStringList{
                                   u"rich text,in line,TRUE,FALSE"_s,
                                   u"shared,,a b,"_s,
                                   u""_s,
                                   u",#N/A,f,x,"_s,
                                   u""_s, // an empty sheet has a used range of one cell
                                   u""_s,
                                   u""_s,
                                   u",5"_s,
                               }));
    }

    // Cells that only carry a style are no part of the used range, and a row without text is
    // an empty line: a blank line, kept or dropped by the rule for blank lines and never sent
    // for translation.
    void styledEmptyCells_data() {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QStringList>("lines");
        // F1, row 3's styles and XFD1048576 hold only styles, so the used range stays A1:B2.
        QTest::newRow("styled far past the data")
            << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>2</v></c>"
                          "<c r=\"F1\" s=\"1\"/></row><row r=\"2\"><c r=\"A2\"><v>3</v></c></row>"
                          "<row r=\"3\" s=\"1\" customFormat=\"1\"><c r=\"A3\" s=\"1\"/>"
                          "<c r=\"Z3\" s=\"1\"/></row>"
                          "<row r=\"1048576\"><c r=\"XFD1048576\" s=\"1\"/></row>")
            << QStringList{u"text,2"_s, u"3,"_s};
        // Row 2 has only styled cells, and a string cell with no value, so it is an empty line; C1
        // widens the range to column C.
        QTest::newRow("a row of empty cells between text")
            << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\"><v>1</v></c>"
                          "</row><row r=\"2\"><c r=\"A2\" s=\"1\"/><c r=\"B2\" s=\"1\"/>"
                          "<c r=\"C2\" s=\"1\" t=\"s\"></c></row>"
                          "<row r=\"3\"><c r=\"B3\"><v>4</v></c></row>")
            << QStringList{u"text,,1"_s, u""_s, u",4,"_s};
        // C2's style maps to the ";;;" format, which shows nothing, yet the cell still widens the
        // range to column C, so rows 1 and 3 end in two commas.
        QTest::newRow("cells whose value shows nothing")
            << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                          "<row r=\"2\"><c r=\"C2\" s=\"2\"><v>5</v></c></row>"
                          "<row r=\"3\"><c r=\"A3\"><v>2</v></c></row>")
            << QStringList{u"1,,"_s, u""_s, u"2,,"_s};
    }
    void styledEmptyCells() {
        QFETCH(QByteArray, sheet);
        QFETCH(QStringList, lines);
        XlsxContent content;
        content.sharedStrings = {u"text"_s};
        // ";;;" has empty positive, negative and zero sections.
        content.numberFormats = {{164, u";;;"_s}};
        // cellFormats lists number-format ids by style index: s="1" uses built-in 3, and s="2"
        // uses the custom 164.
        content.cellFormats = {0, 3, 164};
        content.sheets = {{u"S"_s, sheet}};
        QTemporaryDir dir;
        const QString path = dir.filePath(u"styled.xlsx"_s);
        QVERIFY(makeXlsx(path, content));
        const Formats::LoadResult result = FileLoader(noConverter()).load(path);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.lines, lines);

        // The rows a run gets: empty lines only when they are kept, and no row that holds
        // nothing but separators.
        for (const bool preserveEmptyLines : {false, true}) {
            // The joined lines are split again as a run's input, with empty lines kept or dropped.
            Batch::RowModel rows;
            rows.setRowsFromText(result.lines.join(u'\n'), preserveEmptyLines);
            QStringList expected;
            for (const QString &line : lines) {
                // The expected rows are every line when empty lines are kept, and the non-empty
                // ones otherwise.
                if (preserveEmptyLines || !line.isEmpty())
                    expected.append(line);
            }
            QStringList sources;
            for (int row = 0; row < rows.rowCount(); ++row) {
                sources.append(rows.source(row));
                // A source may be blank, but it may not consist only of commas.
                QVERIFY(Batch::isBlank(rows.source(row)) ||
                        !rows.source(row).contains(QRegularExpression(u"^,*$"_s)));
            }
            QCOMPARE(sources, expected);
        }
    }

    // Number formats as the cells' styles give them.
    void workbookNumbers() {
        // By style index, the cells use built-ins 0, 2, 10, 14 and 49, the custom 164 and 165, and
        // built-in 3. s="99" lies past the list and the outputs show it as General.
        XlsxContent content;
        content.numberFormats = {{164, u"0.0\" kg\""_s}, {165, u"yyyy-mm-dd hh:mm"_s}};
        content.cellFormats = {0, 2, 10, 14, 164, 165, 49, 3};
        content.sheets = {{u"N"_s, "<row r=\"1\"><c><v>0.1</v></c><c s=\"1\"><v>2.675</v></c>"
                                   "<c s=\"2\"><v>0.12345</v></c><c s=\"3\"><v>45366</v></c>"
                                   "<c s=\"4\"><v>-3.25</v></c><c s=\"5\"><v>45366.75</v></c>"
                                   "<c s=\"6\"><v>12</v></c><c s=\"7\"><v>1234567</v></c>"
                                   "<c s=\"99\"><v>1</v></c><c><v>1E-3</v></c></row>"}};
        QTemporaryDir dir;
        const QString path = dir.filePath(u"numbers.xlsx"_s);
        QVERIFY(makeXlsx(path, content));
        const Formats::LoadResult result = FileLoader(noConverter()).load(path);
        QVERIFY2(result.ok(), qPrintable(result.error));
        // -3.25 under "0.0" gives -3.3, so halves round away from zero. Built-in 49 shows 12 as
        // "12", and 1E-3 under General shows as 0.001.
        QCOMPARE(result.lines, QStringList{u"0.1,2.68,12.35%,3/15/2024,-3.3 kg,"
                                           u"2024-03-15 18:00,12,1,234,567,1,0.001"_s});

        // The 1904 flag moves every serial forward by 1462 days, so 45366 becomes 16 March 2028.
        content.date1904 = true;
        QVERIFY(makeXlsx(path, content));
        XlsxContent german = content;
        LoadOptions o = noConverter();
        // German separators apply to every number. Built-in 14 becomes day.month.year, while
        // custom code 165 keeps its own pattern.
        o.numberLocale = QLocale(QLocale::German, QLocale::Germany);
        const Formats::LoadResult inGerman = FileLoader(o).load(path);
        QVERIFY2(inGerman.ok(), qPrintable(inGerman.error));
        QCOMPARE(inGerman.lines, QStringList{u"0,1,2,68,12,35%,16.03.2028,-3,3 kg,"
                                             u"2028-03-16 18:00,12,1.234.567,1,0,001"_s});
    }

    // Damaged, encrypted and hostile packages: a clear message naming the file.
    void badPackages_data() {
        // Each row holds the file name, the kind of damage to build, and text the error message
        // must contain.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("docx that is not a zip") << "a.docx"
                                                << "garbage"
                                                << "not a valid";
        QTest::newRow("xlsx that is not a zip") << "a.xlsx"
                                                << "garbage"
                                                << "not a valid";
        QTest::newRow("encrypted docx") << "secret.docx"
                                        << "encrypted"
                                        << "password";
        QTest::newRow("encrypted xlsx") << "secret.xlsx"
                                        << "encrypted"
                                        << "password";
        QTest::newRow("zip without document") << "a.docx"
                                              << "empty zip"
                                              << "not a Word";
        QTest::newRow("zip without workbook") << "a.xlsx"
                                              << "empty zip"
                                              << "not an Excel";
        QTest::newRow("broken xml") << "a.docx"
                                    << "broken xml"
                                    << "damaged";
        QTest::newRow("truncated archive") << "a.xlsx"
                                           << "truncated"
                                           << "not a valid";
        QTest::newRow("entity declarations refused") << "a.docx"
                                                     << "dtd"
                                                     << "damaged";
        QTest::newRow("part declares 4 GB") << "bomb.docx"
                                            << "declared huge"
                                            << "unpack";
        // The empty expected text matches any message, so this row checks only failure, the name
        // and the kind of document.
        QTest::newRow("part inflates past its declared size") << "bomb.xlsx"
                                                              << "lying size"
                                                              << "";
        QTest::newRow("part shorter than it declares") << "short.xlsx"
                                                       << "declares more"
                                                       << "damaged";
        QTest::newRow("corrupted compressed data") << "flipped.xlsx"
                                                   << "flipped"
                                                   << "damaged";
        // Stored (uncompressed) parts are read whole too, with the same checks.
        QTest::newRow("stored part longer than it declares") << "stored.xlsx"
                                                             << "stored lying size"
                                                             << "unpack";
        QTest::newRow("stored part shorter than it declares") << "stored.xlsx"
                                                              << "stored declares more"
                                                              << "damaged";
        QTest::newRow("stored part corrupted") << "stored.xlsx"
                                               << "stored flipped"
                                               << "damaged";
        QTest::newRow("used range over 50 million cells") << "wide.xlsx"
                                                          << "huge range"
                                                          << "too large";
        QTest::newRow("cell reference out of range") << "bad.xlsx"
                                                     << "bad reference"
                                                     << "damaged";
        // The expected text is the name itself. No file is written, and the last check excuses
        // this kind from naming the document type.
        QTest::newRow("missing file") << "missing.docx"
                                      << "missing"
                                      << "missing.docx";
    }
    void badPackages() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // Decides whether the message must say "Word document" or "Excel workbook".
        const bool word = name.endsWith(u".docx"_s);
        if (kind == u"garbage") {
            writeTestFile(dir, name, "This is plain text, not a package.");
        } else if (kind == u"encrypted") {
            writeTestFile(dir, name, encryptedOfficeFileBytes());
        } else if (kind == u"empty zip") {
            ZipMaker zip;
            zip.add(u"readme.txt"_s, "nothing");
            QVERIFY(zip.write(path));
        } else if (kind == u"broken xml") {
            // The w:t element is never closed, so the XML is not well formed.
            QVERIFY(makeDocx(path, u"<w:p><w:r><w:t>unclosed</w:r></w:p>"_s));
        } else if (kind == u"truncated") {
            XlsxContent content;
            content.sheets = {{u"S"_s, "<row><c><v>1</v></c></row>"}};
            QVERIFY(makeXlsx(path, content));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Halving the file cuts off the zip's central directory, which sits at the end, so the
            // archive can no longer be opened.
            file.resize(file.size() / 2);
        } else if (kind == u"dtd") {
            ZipMaker zip;
            // The document declares nested entities; entity declarations must be refused, and the
            // row expects "damaged".
            zip.add(u"word/document.xml"_s,
                    "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">"
                    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><d>&b;</d>");
            QVERIFY(zip.write(path));
        } else if (kind == u"declared huge") {
            QVERIFY(makeDocx(path, p(r(t(u"small"_s)))));
            // The part's recorded size is rewritten to 0xFFFFFFF0 bytes, just under the 32-bit
            // limit, while its data stays small.
            QVERIFY(setDeclaredSize(path, u"word/document.xml"_s, 0xFFFFFFF0u));
        } else if (kind == u"lying size") {
            // Ten megabytes of cells that claim to be a thousand bytes.
            XlsxContent content;
            QByteArray rows;
            // 200,000 rows of about fifty bytes make roughly ten megabytes of sheet, declared as
            // 1000 bytes below.
            for (int i = 1; i <= 200000; ++i)
                rows += "<row r=\"" + QByteArray::number(i) + "\"><c><v>1</v></c></row>";
            content.sheets = {{u"S"_s, rows}};
            QVERIFY(makeXlsx(path, content));
            QVERIFY(setDeclaredSize(path, u"xl/worksheets/sheet1.xml"_s, 1000));
        } else if (kind == u"declares more" || kind == u"flipped") {
            // The sheet is nearly all of the archive.
            XlsxContent content;
            QByteArray rows;
            // i × 7919 % 10007 varies the values so the sheet does not compress to almost nothing,
            // and the middle of the file falls inside it.
            for (int i = 1; i <= 20000; ++i)
                rows += "<row r=\"" + QByteArray::number(i) + "\"><c><v>" +
                        QByteArray::number(i * 7919 % 10007) + "</v></c></row>";
            content.sheets = {{u"S"_s, rows}};
            QVERIFY(makeXlsx(path, content));
            if (kind == u"declares more") {
                // The declared size is 2000 bytes more than the sheet really holds.
                QVERIFY(setDeclaredSize(path, u"xl/worksheets/sheet1.xml"_s,
                                        quint32(rows.size() + 2000)));
            } else {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                QByteArray bytes = file.readAll();
                // Inverts 64 bytes in the middle of the file, which lands in the compressed sheet
                // data.
                for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
                    bytes[i] = char(~bytes[i]);
                QVERIFY(file.seek(0));
                QCOMPARE(file.write(bytes), bytes.size());
            }
        } else if (kind.startsWith(u"stored ")) {
            // A flags byte of 0: every part stored; the sheet is nearly all of the archive.
            QByteArray input(1, '\0');
            input += "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                     "main\"><sheetData>";
            for (int i = 1; i <= 2000; ++i)
                input += "<row r=\"" + QByteArray::number(i) + "\"><c><v>1</v></c></row>";
            // The exact length of the sheet XML: everything after the flags byte, plus the closing
            // tags added next.
            const qsizetype sheetSize =
                input.size() - 1 + qsizetype(strlen("</sheetData></worksheet>"));
            input += "</sheetData></worksheet>";
            QVERIFY(makeXlsxFromParts(path, input));
            if (kind == u"stored lying size") {
                // A size 100 bytes short of the data must stop the read with "unpack"; a size 100
                // bytes long must give "damaged".
                QVERIFY(
                    setDeclaredSize(path, u"xl/worksheets/sheet1.xml"_s, quint32(sheetSize - 100)));
            } else if (kind == u"stored declares more") {
                QVERIFY(
                    setDeclaredSize(path, u"xl/worksheets/sheet1.xml"_s, quint32(sheetSize + 100)));
            } else {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                QByteArray bytes = file.readAll();
                // A value 1 becomes 0: still a well-formed sheet, found out by its CRC alone.
                const qsizetype value = bytes.indexOf("<v>1</v>", bytes.size() / 2) + 3;
                QVERIFY(value > 3);
                bytes[value] = '0';
                QVERIFY(file.seek(0));
                QCOMPARE(file.write(bytes), bytes.size());
            }
        } else if (kind == u"huge range") {
            XlsxContent content;
            // A1 and XFD1048576 span 16384 columns by 1048576 rows, far past 50 million cells,
            // though only two cells hold values.
            content.sheets = {{u"Wide"_s,
                               "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                               "<row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row>"}};
            QVERIFY(makeXlsx(path, content));
        } else if (kind == u"bad reference") {
            XlsxContent content;
            // Column AAAAA lies past XFD, the last column a sheet can have.
            content.sheets = {{u"S"_s, "<row r=\"1\"><c r=\"AAAAA1\"><v>1</v></c></row>"}};
            QVERIFY(makeXlsx(path, content));
        }
        // Every row must fail with no lines and with a message holding the name, the expected
        // text, and the document type unless the file is missing.
        const Formats::LoadResult result = FileLoader(noConverter()).load(path);
        QVERIFY(!result.ok());
        QVERIFY(result.lines.isEmpty());
        QVERIFY2(result.error.contains(name), qPrintable(result.error));
        QVERIFY2(result.error.contains(expected), qPrintable(result.error));
        QVERIFY2(result.error.contains(word ? u"Word document"_s : u"Excel workbook"_s) ||
                     kind == u"missing",
                 qPrintable(result.error));
    }

    // Large sheets are cut into stretches of rows read side by side. Whatever the layout, the
    // lines are those of reading the sheet from top to bottom.
    void largeSheets_data() {
        QTest::addColumn<QString>("layout");
        QTest::newRow("rows in order, with gaps and short rows") << "gaps";
        QTest::newRow("a comment full of row tags") << "comment";
        QTest::newRow("cells whose text looks like row tags") << "cdata";
        QTest::newRow("rows without numbers") << "unnumbered";
        QTest::newRow("rows in reverse order") << "reversed";
        QTest::newRow("a damaged row near the end") << "damaged";
        QTest::newRow("a sheet in UTF-16 after a comment in Chinese") << "utf16";
    }
    void largeSheets() {
        QFETCH(QString, layout);
        // 40,000 rows make a sheet large enough to be cut into several stretches.
        constexpr int rowCount = 40'000; // about 4 MB of sheet
        QByteArray sheet;
        if (layout == u"utf16") // longer in UTF-8 than in UTF-16, so any mix-up shows
            sheet = "<!--" + QString(300'000, u'\u4E00').toUtf8() + "-->";
        // One expected line per row, left empty for rows that have no element.
        QStringList expected(rowCount, QString());
        // Indexed by row number from 1, so slot 0 is never used.
        std::vector<QByteArray> rows(rowCount + 1);
        for (int row = 1; row <= rowCount; ++row) {
            // Every row with row % 7 == 3 is missing and must read as an empty line.
            if (row % 7 == 3 && layout == u"gaps")
                continue; // no row element at all
            const QByteArray n = QByteArray::number(row);
            QByteArray xml =
                layout == u"unnumbered" ? QByteArray("<row>") : "<row r=\"" + n + "\">";
            QString line;
            // With gaps, rows have one to five cells, and the line is padded with commas to the
            // five columns of the used range.
            const int cells = layout == u"gaps" ? 1 + row % 5 : 5;
            for (int c = 0; c < cells; ++c) {
                const QByteArray ref = QByteArray(1, char('A' + c)) + n;
                // CDATA text that looks like a row tag must stay cell text and must not be taken
                // as a row boundary.
                if (layout == u"cdata" && c == 1) {
                    xml += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t><![CDATA[<row r=\"" + n +
                           "\">]]></t></is></c>";
                    line += u"<row r=\"%1\">"_s.arg(row);
                } else if (c == 2) {
                    // A shared string, and a number in a format of its own.
                    xml += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(row % 3) +
                           "</v></c>";
                    line += u"shared %1"_s.arg(row % 3);
                } else if (c == 3) {
                    // Style 1 maps to "0.00", and x.125 is exact in binary, so it rounds half up
                    // to x.13.
                    xml += "<c r=\"" + ref + "\" s=\"1\"><v>" + QByteArray::number(row) +
                           ".125</v></c>";
                    line += QString::number(row) + u".13"_s;
                } else {
                    xml +=
                        "<c r=\"" + ref + "\"><v>" + QByteArray::number(row * 10 + c) + "</v></c>";
                    line += QString::number(row * 10 + c);
                }
                line += u',';
            }
            // Each cell adds a comma and the padding adds the rest up to five; chopping one leaves
            // four separators.
            line += QString(5 - cells, u',');
            line.chop(1);
            expected[row - 1] = line;
            xml += "</row>";
            rows[size_t(row)] = xml;
        }
        // The rows come bottom to top, yet the lines must follow the r numbers.
        if (layout == u"reversed") {
            for (int row = rowCount; row >= 1; --row)
                sheet += rows[size_t(row)];
        } else {
            for (int row = 1; row <= rowCount; ++row) {
                sheet += rows[size_t(row)];
                // A third of the way in, a comment holds 100,000 fake row tags that must be
                // skipped whole, even across a stretch boundary.
                if (layout == u"comment" && row == rowCount / 3) {
                    sheet += "<!--";
                    for (int i = 0; i < 100'000; ++i)
                        sheet += " <row r=\"1\"><c><v>9</v></c></row>";
                    sheet += "-->";
                }
                // Row numbers start at 1, so r="0" near the end must fail the whole load with the
                // row and sheet named.
                if (layout == u"damaged" && row == rowCount - 10)
                    sheet += "<row r=\"0\"/>";
            }
        }
        XlsxContent content;
        content.sharedStrings = {u"shared 0"_s, u"shared 1"_s, u"shared 2"_s};
        content.numberFormats = {{164, u"0.00"_s}};
        content.cellFormats = {0, 164};
        // The second sheet shows where the big sheet's lines end.
        content.sheets = {{u"Big"_s, sheet},
                          {u"After"_s, "<row r=\"2\"><c r=\"B2\"><v>1</v></c></row>"}};
        content.utf16 = layout == u"utf16";
        QTemporaryDir dir;
        const QString path = dir.filePath(u"big.xlsx"_s);
        QVERIFY(makeXlsx(path, content));
        const Formats::LoadResult result = FileLoader(noConverter()).load(path);
        if (layout == u"damaged") {
            QVERIFY(!result.ok());
            QVERIFY2(result.error.contains(u"row 0 in the sheet \"Big\""_s),
                     qPrintable(result.error));
            return;
        }
        QVERIFY2(result.ok(), qPrintable(result.error));
        // The After sheet's used range A1:B2 adds an empty line and ",1".
        expected << QString() << u",1"_s;
        QCOMPARE(result.lines.size(), expected.size());
        // Compares line by line, so a failure names the first line that differs instead of
        // printing two 40,000-line lists.
        for (qsizetype i = 0; i < expected.size(); ++i)
            QVERIFY2(result.lines[i] == expected[i],
                     qPrintable(u"line %1: %2 instead of %3"_s.arg(i + 1).arg(result.lines[i],
                                                                              expected[i])));
    }

    // Inputs that once crashed the workbook reader or took seconds, from its fuzz corpus
    // (made into workbooks as the fuzz target makes them).
    void fuzzFindings_data() {
        // Each row holds a corpus file, the text every result line must have, and the number of
        // lines.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("count");
        QTest::newRow("format code ending in an underscore")
            << "crash-format-code-trailing-underscore"
            << "1" << 1;
        QTest::newRow("nan in a date cell") << "crash-nan-date-cell"
                                            << "nan" << 1;
        // This entry must give thirty lines of "1".
        QTest::newRow("UTF-16 sheet read in pieces") << "crash-utf16-pieces"
                                                     << "1" << 30;
        QTest::newRow("format code of 6,000 commas") << "slow-comma-format"
                                                     << "0" << 1;
        QTest::newRow("many sheet entries and relationships, one part")
            << "slow-sheet-relationship-product"
            << "1" << 1;
    }
    void fuzzFindings() {
        QFETCH(QString, file);
        QFETCH(QString, line);
        QFETCH(int, count);
        QFile input(QStringLiteral(MIRELUND_FUZZ_CORPUS_DIR "/xlsx/") + file);
        QVERIFY(input.open(QIODevice::ReadOnly));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"finding.xlsx"_s);
        // Corpus entries are raw inputs, turned into a workbook as the fuzz target does.
        QVERIFY(makeXlsxFromParts(path, input.readAll()));
        // With the fuzz targets' small work sizes, as the findings were made: a sheet of a
        // few kilobytes is then read in pieces as a large one is.
        const Formats::WorkSizes saved = Formats::WorkSizes::current();
        Formats::WorkSizes::useSmall();
        const Formats::ReadResult result = Formats::XlsxReader(QLocale::c()).read(path, path);
        Formats::WorkSizes::use(saved);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.lines, QStringList(count, line));
    }

    // A part larger than the bound is refused before it is inflated.
    void partLimit() {
        // 20,000 paragraphs make document.xml far larger than the 100,000-byte bound set below.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"big.docx"_s);
        QString body;
        for (int i = 0; i < 20000; ++i)
            body += p(r(t(u"line %1"_s.arg(i))));
        QVERIFY(makeDocx(path, body));
        Formats::ZipArchive::Limits limits;
        limits.maxPartSize = 100'000;
        // With the bound, the part is refused with "unpack"; with the default limits, the same
        // file reads all 20,000 lines.
        const Formats::ReadResult refused = Formats::DocxReader::read(path, path, limits);
        QVERIFY(!refused.ok());
        QVERIFY2(refused.error.contains(u"unpack"_s), qPrintable(refused.error));
        const Formats::ReadResult read = Formats::DocxReader::read(path, path);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(read.lines.size(), 20000);

        // The cell bound counts the whole workbook too.
        XlsxContent content;
        // Each sheet's used range A1:J10 is 100 cells, 200 for the workbook: a bound of 150
        // refuses it, 200 reads it, and each sheet gives 10 lines.
        content.sheets = {{u"A"_s, "<row r=\"10\"><c r=\"J10\"><v>1</v></c></row>"},
                          {u"B"_s, "<row r=\"10\"><c r=\"J10\"><v>1</v></c></row>"}};
        const QString book = dir.filePath(u"two.xlsx"_s);
        QVERIFY(makeXlsx(book, content));
        Formats::XlsxReader::Limits cells;
        cells.maxCells = 150;
        QVERIFY(!Formats::XlsxReader(QLocale::c(), cells).read(book, book).ok());
        cells.maxCells = 200;
        QCOMPARE(Formats::XlsxReader(QLocale::c(), cells).read(book, book).lines.size(), 20);
    }

    // Legacy and OpenDocument formats go through LibreOffice and then read as above. Each
    // conversion takes seconds, so one of each side is tried here (document.odt and
    // workbook.xls are there to try by hand).
    void convertedByLibreOffice_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("doc") << "document.doc" << documentLines;
        QTest::newRow("ods") << "workbook.ods" << workbookLines;
    }
    void convertedByLibreOffice() {
        QFETCH(QString, file);
        QFETCH(QStringList, lines);
        // An empty result means no LibreOffice was found, and the test is skipped rather than
        // failed.
        const QString program = Formats::OfficeConverter::findProgram();
        if (program.isEmpty())
            QSKIP("LibreOffice is not installed");
        LoadOptions o = noConverter();
        o.officeProgram = program;
        const Formats::LoadResult result = FileLoader(o).load(fixtures + file);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.lines, lines);
    }

    // A converter that never finishes is stopped by the time-out.
    void converterTimeout() {
#ifdef Q_OS_UNIX
        // A shell script that sleeps 30 seconds is given as the office program, with a 500 ms
        // time-out.
        QTemporaryDir dir;
        const QString script = writeTestFile(dir, u"soffice"_s, "#!/bin/sh\nsleep 30\n");
        // The script needs the owner's execute permission to be started.
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // The .doc content does not matter, because the conversion never finishes.
        const QString doc = writeTestFile(dir, u"old.doc"_s, "x");
        LoadOptions o = noConverter();
        o.officeProgram = script;
        o.officeTimeout = std::chrono::milliseconds(500);
        const Formats::LoadResult result = FileLoader(o).load(doc);
        QVERIFY(!result.ok());
        QVERIFY2(result.error.contains(u"old.doc"_s), qPrintable(result.error));
        QVERIFY2(result.error.contains(u"did not finish"_s), qPrintable(result.error));
#else
        QSKIP("needs a shell script as stand-in converter");
#endif
    }
};

// Builds main with a QCoreApplication; the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestOfficeFiles)
#include "tst_officefiles.moc"
