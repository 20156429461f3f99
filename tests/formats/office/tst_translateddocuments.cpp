// Documents translated in place: the segments found in documents made by LibreOffice, the
// translated document written back, and damaged or hostile packages refused.
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

#include "formats/office/officeconverter.h"
#include "formats/office/translatabledocument.h"
#include "formats/office/xlsxreader.h"
#include "formats/office/ziparchive.h"
#include "markednotation.h"
#include "officepackages.h"
#include "segmentlists.h"
#include "testfiles.h"
#include "zipparts.h"

using Formats::TranslatableDocument;
using namespace Qt::StringLiterals;

namespace {

// The path is glued from a build-time string literal, so it already ends in a slash and every test
// appends a bare file name such as "report.docx" to it.
const QString fixtures = QStringLiteral(MIRELUND_FIXTURES_DIR "/documents/");

// A translation that shows it was written: markup characters test the escaping.
QString translated(const QString &segment) {
    // The output marks a segment as translated, e.g. "Table cell" becomes "<TABLE CELL & ü>". The
    // angle brackets and ampersand must come out as entities in the written XML, and the ü makes
    // the written text non-ASCII.
    return QStringLiteral("<%1 & ü>").arg(segment.toUpper());
}

// The result has one translation per segment, in the same order, which is the shape save expects:
// the nth translation replaces the nth segment.
QStringList translationsOf(const QStringList &segments) {
    QStringList out;
    for (const QString &segment : segments)
        out.append(translated(segment));
    return out;
}

} // namespace

// Each private slot is a QtTest case, and each slot with a _data partner runs once per row that
// partner adds. All cases share one temporary folder for their output files.
class TestTranslatedDocuments : public QObject {
    Q_OBJECT
private:
    // The folder is created with the test object and removed with it, so the files of every case
    // live side by side. That is why outputs get distinct names such as "out-report.docx" and
    // "ns-report.docx" for the same fixture.
    QTemporaryDir m_dir;

private slots:
    // Each row names a fixture and the exact segment list it must yield, written in the
    // {f1}/{b1}/{o1} notation. The list therefore pins down both which text counts and the order
    // in which the parts are walked.
    void segments_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("segments");
        // Body in order (mixed formatting as one segment with its codes, a line break as a
        // code, hidden text and a number left out, the text box before the paragraph it is
        // anchored to, a repeated paragraph once), then header, footer, footnote and comment.
        // Note and comment marks are codes where they stand.
        QTest::newRow("docx") << "report.docx"
                              << QStringList{"Plain paragraph",
                                             "Mixed {f1}bold{/f1} and {f2}italic{/f2} text",
                                             "First line{b1}Second line",
                                             "Visible",
                                             "Table cell",
                                             "Noted{o1} sentence",
                                             "Commented{o1} paragraph",
                                             "Picture",
                                             "Box text",
                                             "Anchor paragraph",
                                             "Header text",
                                             "Footer text",
                                             "Footnote text",
                                             "Comment text"};
        // Notes and comments come before the paragraph holding them, headers and footers
        // (the styles part) last.
        QTest::newRow("odt") << "report.odt"
                             << QStringList{"Plain paragraph",
                                            "Mixed {f1}bold{/f1} and {f2}italic{/f2} text",
                                            "First line{b1}Second line",
                                            "{f1}Visible{/f1} hidden words",
                                            "Table cell",
                                            "Footnote text",
                                            "Noted{o1} sentence",
                                            "Comment text",
                                            "Commented{o1} paragraph",
                                            "Picture",
                                            "Box text",
                                            "Anchor paragraph",
                                            "Header text",
                                            "Footer text"};
        // A cell's comment comes before its text; the default footer "Page <page number>"
        // gives "Page" and the field stays.
        QTest::newRow("ods") << "prices.ods"
                             << QStringList{"Apple",        "Check the pear price",
                                            "Pear",         "Red fruit",
                                            "Green fruit",  "Very {f1}fresh{/f1} pears",
                                            "Second sheet", "Page"};
        // Shared strings (one used twice, a rich string, a cell with a line break), then the
        // sheets' comments; numbers, dates, booleans and formulas give nothing, a formula's
        // text result neither.
        QTest::newRow("xlsx") << "prices.xlsx"
                              << QStringList{"Apple",
                                             "Pear",
                                             "Red fruit{b1}Green fruit",
                                             "Very {f1}fresh{/f1} pears",
                                             "Second sheet",
                                             "Check the pear price"};
    }

    // A failed open returns null and fills error, so the check prints the reason. Segments are
    // turned into notation before the compare, so the formatting codes are compared by their
    // readable form.
    void segments() {
        QFETCH(QString, file);
        QFETCH(QStringList, segments);
        QString error;
        const auto document = TranslatableDocument::open(fixtures + file, &error);
        QVERIFY2(document, qPrintable(error));
        QCOMPARE(notations(document->segments()), segments);
    }

    // "rewritten" lists the package entries whose bytes must change once every segment is
    // translated. Every other entry must come out byte for byte unchanged.
    void roundTrip_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("rewritten");
        QTest::newRow("docx") << "report.docx"
                              << QStringList{"word/document.xml", "word/header1.xml",
                                             "word/footer1.xml", "word/footnotes.xml",
                                             "word/comments.xml"};
        QTest::newRow("xlsx") << "prices.xlsx"
                              << QStringList{"xl/sharedStrings.xml", "xl/comments1.xml"};
        // For OpenDocument, body text, notes and comments live in content.xml, and headers and
        // footers live in styles.xml, so those two entries are the only ones rewritten.
        QTest::newRow("odt") << "report.odt" << QStringList{"content.xml", "styles.xml"};
        QTest::newRow("ods") << "prices.ods" << QStringList{"content.xml", "styles.xml"};
    }

    // The translated document reads back as the translations, and every part without
    // segments keeps its stored bytes.
    void roundTrip() {
        QFETCH(QString, file);
        QFETCH(QStringList, rewritten);
        QString error;
        const auto document = TranslatableDocument::open(fixtures + file, &error);
        QVERIFY2(document, qPrintable(error));
        // The "out-" prefix keeps the original suffix, so the written file is still recognised as
        // the same format when it is opened again.
        const QString output = m_dir.filePath(QStringLiteral("out-") + file);
        QVERIFY2(document->save(output, translationsOf(document->segments()), &error),
                 qPrintable(error));

        const auto back = TranslatableDocument::open(output, &error);
        QVERIFY2(back, qPrintable(error));
        // Raw segments are compared here, not notations, so the codes must survive the save and
        // re-read exactly as translated() left them around the text.
        QCOMPARE(back->segments(), translationsOf(document->segments()));

        // Both maps are keyed by entry name, so the key compare below shows that saving neither
        // adds nor drops a package entry.
        const QMap<QString, QByteArray> before = storedZipEntries(fixtures + file);
        const QMap<QString, QByteArray> after = storedZipEntries(output);
        QCOMPARE(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // A listed part that comes out identical means its translations were not written. An
            // unlisted part that changed means save touched something with no segments.
            if (rewritten.contains(it.key()))
                QVERIFY2(after.value(it.key()) != it.value(), qPrintable(it.key()));
            else
                QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
        }
    }

    // A row without a translation keeps its source; the rest of the piece's runs are emptied,
    // so the source text is not doubled.
    void missingTranslationKeepsSource() {
        QString error;
        const auto document = TranslatableDocument::open(fixtures + "report.docx", &error);
        QVERIFY2(document, qPrintable(error));
        // The fixture yields 14 segments (see the docx row), so after these two edits there are 13
        // translations. The second segment gets an empty one, and the last segment gets none at
        // all.
        QStringList translations = translationsOf(document->segments());
        translations[1].clear();
        translations.removeLast();
        const QString output = m_dir.filePath("partial.docx");
        // Save must still succeed when the list is shorter than the segments or holds an empty
        // string. Both cases fall back to the source text.
        QVERIFY2(document->save(output, translations, &error), qPrintable(error));
        const auto back = TranslatableDocument::open(output, &error);
        QVERIFY2(back, qPrintable(error));
        // The mixed segment reads back with its source text and codes once. If the runs beyond the
        // first piece had kept their text, the words would appear twice here.
        QCOMPARE(notation(back->segments().at(1)),
                 QStringLiteral("Mixed {f1}bold{/f1} and {f2}italic{/f2} text"));
        // The last segment had no translation in the shortened list, so its source text "Comment
        // text" stays.
        QCOMPARE(back->segments().last(), QStringLiteral("Comment text"));
        // Equal counts show that the fallback neither merged nor split any segment.
        QCOMPARE(back->segments().size(), document->segments().size());
    }

    // LibreOffice opens the translated document and shows every translation.
    void opensInLibreOffice_data() {
        // "format" is both the --convert-to target and the extension of the file the conversion
        // leaves in the output folder.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("format");
        // Flat OpenDocument shows every part's text: headers, notes, comments, text boxes.
        QTest::newRow("docx") << "report.docx"
                              << "fodt";
        QTest::newRow("xlsx") << "prices.xlsx"
                              << "fods";
    }

    void opensInLibreOffice() {
        QFETCH(QString, file);
        QFETCH(QString, format);
        // An empty program path means LibreOffice was not found, and the case is skipped rather
        // than failed.
        const QString soffice = Formats::OfficeConverter::findProgram();
        if (soffice.isEmpty())
            QSKIP("LibreOffice is not installed");
        QString error;
        const auto document = TranslatableDocument::open(fixtures + file, &error);
        QVERIFY2(document, qPrintable(error));
        // A folder per row keeps the two conversions from writing the same "translated.<format>"
        // file name into one place.
        const QString folder = m_dir.filePath("lo-" + file);
        QDir().mkpath(folder);
        // The output keeps the input's suffix, e.g. "translated.docx", so save writes that format
        // and LibreOffice reads it as such.
        const QString output = folder + "/translated." + QFileInfo(file).suffix();
        QVERIFY2(document->save(output, translationsOf(document->segments()), &error),
                 qPrintable(error));

        // A throwaway profile, passed as a file URL, keeps the conversion away from any user
        // profile or LibreOffice instance already running.
        QTemporaryDir profile;
        QProcess process;
        process.start(soffice,
                      {"-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(),
                       "--headless", "--norestore", "--convert-to", format, "--outdir", folder,
                       output});
        // Only the wait is checked, within 120 seconds. A failed conversion shows up as a missing
        // file or missing text in the checks below.
        QVERIFY(process.waitForFinished(120'000));
        // The flat OpenDocument result is read as plain text and searched for each translated
        // stretch.
        const QString text = QString::fromUtf8(readTestFile(folder + "/translated." + format));
        // Each stretch between codes shows as it was written.
        for (const QString &segment : document->segments()) {
            const QString translation = translated(segment);
            // The translation is split into marker and text tokens, and only the text tokens are
            // looked for. Markers become formatting in the converted file, so they have no text of
            // their own.
            for (const Formats::Inline::Token &token : Formats::Inline::tokens(translation)) {
                // The stretch is escaped the way XML stores it: "<TABLE CELL & ü>" is searched as
                // "&lt;TABLE CELL &amp; ü&gt;".
                if (!token.isMarker())
                    QVERIFY2(text.contains(token.text.toString().toHtmlEscaped()),
                             qPrintable(notation(segment)));
            }
        }
    }

    // Word's hidden text (directly or through a character or paragraph style), deleted
    // revisions, field codes and content-control properties give no text: they are codes,
    // and the translation keeps them where it puts their codes.
    void wordTextThatIsNotShown() {
        // "Secret" hides a run through a character style, and "HiddenPara" hides a whole
        // paragraph. "Shown" is based on HiddenPara but turns vanish off again, so the reader must
        // resolve style inheritance with the override, not just spot a vanish element.
        const QString styles =
            "<w:style w:type=\"character\" w:styleId=\"Secret\"><w:rPr><w:vanish/></w:rPr>"
            "</w:style><w:style w:type=\"paragraph\" w:styleId=\"HiddenPara\"><w:rPr>"
            "<w:vanish/></w:rPr></w:style><w:style w:type=\"paragraph\" "
            "w:styleId=\"Shown\"><w:basedOn w:val=\"HiddenPara\"/><w:rPr><w:vanish "
            "w:val=\"0\"/></w:rPr></w:style>";
        // Expected per paragraph: "Visible" without the hidden run, nothing from the hidden
        // paragraph, and "Shown again". Next, a deleted revision becomes the code o1 and the
        // insertion the paired e2. The field instruction is a code, and only its result "Link
        // text" counts. Last, the inner tab becomes t1 and the leading tab stays outside the
        // segment.
        const QString body =
            "<w:p><w:r><w:t>Visible</w:t></w:r><w:r><w:rPr><w:rStyle w:val=\"Secret\"/>"
            "</w:rPr><w:t>secret</w:t></w:r></w:p>"
            "<w:p><w:pPr><w:pStyle w:val=\"HiddenPara\"/></w:pPr><w:r><w:t>Hidden "
            "paragraph</w:t></w:r></w:p>"
            "<w:p><w:pPr><w:pStyle w:val=\"Shown\"/></w:pPr><w:r><w:t>Shown again</w:t>"
            "</w:r></w:p>"
            "<w:p><w:r><w:t xml:space=\"preserve\">Kept </w:t></w:r><w:del w:id=\"1\">"
            "<w:r><w:delText>removed</w:delText></w:r></w:del><w:ins w:id=\"2\"><w:r>"
            "<w:t>added</w:t></w:r></w:ins></w:p>"
            "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>"
            "HYPERLINK \"x\"</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/>"
            "</w:r><w:r><w:t>Link text</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/>"
            "</w:r></w:p>"
            "<w:p><w:r><w:tab/><w:t>Tabbed</w:t><w:tab/><w:t>columns</w:t></w:r></w:p>";
        const QString path = m_dir.filePath("hidden.docx");
        // makeDocx builds a minimal Word package from the body and the styles.
        QVERIFY(makeDocx(path, body, styles));
        QString error;
        const auto document = TranslatableDocument::open(path, &error);
        QVERIFY2(document, qPrintable(error));
        QCOMPARE(notations(document->segments()),
                 (QStringList{"Visible", "Shown again", "Kept {o1}{e2}added{/e2}", "Link text",
                              "Tabbed{t1}columns"}));

        const QString output = m_dir.filePath("hidden.es.docx");
        QVERIFY2(document->save(output, translationsOf(document->segments()), &error),
                 qPrintable(error));
        Formats::ZipArchive archive;
        QVERIFY(archive.open(output));
        std::unique_ptr<QIODevice> device = archive.openPart("word/document.xml");
        QVERIFY(device);
        const QByteArray xml = device->readAll();
        // Hidden, deleted and field-code text must still be in document.xml after the save,
        // untouched.
        for (const QByteArray &kept :
             {QByteArray("<w:t>secret</w:t>"), QByteArray("<w:t>Hidden paragraph</w:t>"),
              QByteArray("<w:delText>removed</w:delText>"),
              QByteArray("<w:instrText>HYPERLINK \"x\"</w:instrText>"),
              // The leading tab stays; the one inside goes where the translation puts it.
              QByteArray("<w:r><w:tab/></w:r><w:r><w:t xml:space=\"preserve\">&lt;TABBED</w:t>"
                         "</w:r><w:r><w:tab/></w:r><w:r><w:t xml:space=\"preserve\">COLUMNS "
                         "&amp; \xC3\xBC&gt;</w:t></w:r>")})
            QVERIFY2(xml.contains(kept), kept.constData());
        // Reading back must give exactly the translations, so the hidden parts and codes kept in
        // the XML add no text of their own.
        const auto back = TranslatableDocument::open(output, &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->segments(), translationsOf(document->segments()));
    }

    // Characters beyond ASCII before, inside and after codes (two-byte, three-byte and
    // four-byte UTF-8) are read and written in their places, whatever encoding the part's
    // declaration names: parts are UTF-8.
    void textBeyondAsciiAroundCodes_data() {
        // Each row puts a different XML declaration on document.xml, or none at all. The bytes
        // stay UTF-8 in every row.
        QTest::addColumn<QByteArray>("declaration");
        QTest::newRow("UTF-8") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        QTest::newRow("no declaration") << QByteArray();
        QTest::newRow("declared ISO-8859-1")
            << QByteArray("<?xml version='1.0' encoding='ISO-8859-1' standalone='yes'?>");
    }

    void textBeyondAsciiAroundCodes() {
        QFETCH(QByteArray, declaration);
        // The text mixes two-, three- and four-byte UTF-8 characters right next to bold, italic
        // and tab boundaries.
        const QString body = u"<w:p><w:r><w:t xml:space=\"preserve\">Größe der </w:t></w:r><w:r>"
                             u"<w:rPr><w:b/></w:rPr><w:t>Übersetzung 😀</w:t></w:r><w:r><w:t "
                             u"xml:space=\"preserve\"> für 日本語 </w:t></w:r><w:r><w:rPr><w:i/>"
                             u"</w:rPr><w:t>naïve</w:t></w:r><w:r><w:tab/><w:t>€ — Ende</w:t>"
                             u"</w:r></w:p><w:p><w:r><w:t>Zweite Zeile ✓</w:t></w:r></w:p>"_s;
        const QString made = m_dir.filePath("beyond-ascii-made.docx");
        QVERIFY(makeDocx(made, body));
        // The package is rebuilt from three entries of the made one. Only document.xml is altered,
        // by swapping its declaration.
        ZipMaker maker;
        Formats::ZipArchive source;
        QVERIFY(source.open(made));
        for (const QString name : {"[Content_Types].xml", "_rels/.rels", "word/document.xml"}) {
            std::unique_ptr<QIODevice> part = source.openPart(name);
            QVERIFY(part);
            QByteArray bytes = part->readAll();
            if (name == "word/document.xml")
                bytes.replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", declaration);
            maker.add(name, bytes);
        }
        const QString path = m_dir.filePath("beyond-ascii.docx");
        QVERIFY(maker.write(path));

        QString error;
        const auto document = TranslatableDocument::open(path, &error);
        QVERIFY2(document, qPrintable(error));
        // The bold run becomes the f1 pair and the italic run the f2 pair. The tab in the last run
        // becomes t3, and its following text joins the same segment.
        const QStringList segments{u"Größe der {f1}Übersetzung 😀{/f1} für 日本語 "
                                   u"{f2}naïve{/f2}{t3}€ — Ende"_s,
                                   u"Zweite Zeile ✓"_s};
        QCOMPARE(notations(document->segments()), segments);

        const QString output = m_dir.filePath("beyond-ascii.out.docx");
        // marked turns notation into the internal form. The codes are reordered on purpose (f2
        // before f1) to check that formatting follows its code and not its position.
        const QStringList translations{
            marked(u"Ä {f2}ñaïf{/f2} — 😀 {f1}Übersetzung ✓{/f1}{t3}€ 終"_s),
            marked(u"Second line ✓"_s)};
        QVERIFY2(document->save(output, translations, &error), qPrintable(error));
        Formats::ZipArchive archive;
        QVERIFY(archive.open(output));
        std::unique_ptr<QIODevice> device = archive.openPart("word/document.xml");
        QVERIFY(device);
        const QString xml = QString::fromUtf8(device->readAll());
        // The italic properties must now sit on "ñaïf" and the bold on "Übersetzung ✓", each run
        // keeping its multi-byte characters intact.
        QVERIFY2(
            xml.contains(
                u"<w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">ñaïf</w:t></w:r>"_s) &&
                xml.contains(
                    u"<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Übersetzung ✓</w:t></w:r>"_s),
            qPrintable(xml));
        const auto back = TranslatableDocument::open(output, &error);
        QVERIFY2(back, qPrintable(error));
        // Read back, the text is the translation's (which formatting is the base may change).
        QCOMPARE(back->segments().size(), 2);
        // plainText drops the codes, and the tab code comes out as a tab character in the expected
        // string.
        QCOMPARE(Formats::Inline::plainText(back->segments().at(0)),
                 u"Ä ñaïf — 😀 Übersetzung ✓\t€ 終"_s);
        QCOMPARE(back->segments().at(1), u"Second line ✓"_s);
    }

    // Slides in the order of the slide list, each followed by its notes; shapes, tables and
    // groups; a line break is a code; fields (slide numbers) are codes kept as they are.
    // (No LibreOffice presentation program here, so the package is made by hand.)
    void presentation() {
        // These namespace declarations are spliced into every hand-made slide part, so the a:, p:
        // and r: prefixes resolve.
        const QByteArray a = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                             "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/"
                             "main\" xmlns:r=\"http://schemas.openxmlformats.org/"
                             "officeDocument/2006/relationships\"";
        // This is the opening of every relationships part. Each caller appends its Relationship
        // elements and the closing tag.
        const QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/"
                                "package/2006/relationships\">";
        // The common prefix of relationship types. Callers append "slide", "notesSlide" and so on.
        const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/"
                                "relationships/";
        ZipMaker maker;
        // An empty Types element is enough here for the package to open.
        maker.add("[Content_Types].xml", "<Types/>");
        maker.add("_rels/.rels", rels + "<Relationship Id=\"rId1\" Type=\"" + type +
                                     "officeDocument\" Target=\"ppt/presentation.xml\"/>"
                                     "</Relationships>");
        // The slide list names rId3 first, and that is slide1. The relationships part lists rId2
        // (slide2) first, so the expected order shows the reading follows the slide list, not the
        // relationship order.
        maker.add("ppt/presentation.xml",
                  "<p:presentation " + a +
                      "><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId3\"/>"
                      "<p:sldId id=\"257\" r:id=\"rId2\"/></p:sldIdLst></p:presentation>");
        maker.add("ppt/_rels/presentation.xml.rels",
                  rels + "<Relationship Id=\"rId2\" Type=\"" + type +
                      "slide\" Target=\"slides/slide2.xml\"/><Relationship Id=\"rId3\" Type=\"" +
                      type + "slide\" Target=\"slides/slide1.xml\"/></Relationships>");
        // A picture has no text and must yield no segment. Its bytes in ppt/media must stay
        // unchanged.
        const QByteArray picture =
            "<p:pic><p:blipFill><a:blip r:embed=\"rId9\"/></p:blipFill></p:pic>";
        // This slide holds a run split by bold, a paragraph with a line break and a slide-number
        // field, a picture, and a table cell.
        maker.add(
            "ppt/slides/slide1.xml",
            "<p:sld " + a +
                "><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>Mixed "
                "</a:t></a:r><a:r><a:rPr b=\"1\"/><a:t>bold</a:t></a:r><a:r><a:t> words</a:t>"
                "</a:r></a:p><a:p><a:r><a:t>Line one</a:t></a:r><a:br/><a:r><a:t>Line two"
                "</a:t></a:r><a:fld id=\"{1}\" type=\"slidenum\"><a:t>1</a:t></a:fld></a:p>"
                "</p:txBody></p:sp>" +
                picture +
                "<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tr><a:tc>"
                "<a:txBody><a:p><a:r><a:t>Table cell</a:t></a:r></a:p></a:txBody></a:tc></a:tr>"
                "</a:tbl></a:graphicData></a:graphic></p:graphicFrame></p:spTree></p:cSld>"
                "</p:sld>");
        // Slide1's notes slide is reached through its own relationships, and its text must come
        // right after slide1's segments.
        maker.add("ppt/slides/_rels/slide1.xml.rels",
                  rels + "<Relationship Id=\"rId1\" Type=\"" + type +
                      "notesSlide\" Target=\"../notesSlides/notesSlide1.xml\"/></Relationships>");
        maker.add("ppt/notesSlides/notesSlide1.xml",
                  "<p:notes " + a +
                      "><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>Speaker "
                      "note</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:notes>");
        // Slide2's only text sits inside a group shape, so groups must be walked into.
        maker.add(
            "ppt/slides/slide2.xml",
            "<p:sld " + a +
                "><p:cSld><p:spTree><p:grpSp><p:sp><p:txBody><a:p><a:r><a:t>"
                "Grouped text</a:t></a:r></a:p></p:txBody></p:sp></p:grpSp></p:spTree></p:cSld>"
                "</p:sld>");
        // The 300 filler bytes stand as image data, checked below to come through unchanged.
        maker.add("ppt/media/image1.png", QByteArray(300, 'x'));
        const QString path = m_dir.filePath("slides.pptx");
        QVERIFY(maker.write(path));

        QString error;
        const auto document = TranslatableDocument::open(path, &error);
        QVERIFY2(document, qPrintable(error));
        // The field after "Line two" adds nothing to that segment, and the picture adds no segment
        // at all.
        QCOMPARE(notations(document->segments()),
                 (QStringList{"Mixed {f1}bold{/f1} words", "Line one{b1}Line two", "Table cell",
                              "Speaker note", "Grouped text"}));
        const QString output = m_dir.filePath("slides.es.pptx");
        QVERIFY2(document->save(output, translationsOf(document->segments()), &error),
                 qPrintable(error));
        const auto back = TranslatableDocument::open(output, &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->segments(), translationsOf(document->segments()));
        const QMap<QString, QByteArray> before = storedZipEntries(path);
        const QMap<QString, QByteArray> after = storedZipEntries(output);
        // The presentation part and the image hold no segments, so their stored bytes must match
        // the input.
        for (const char *part : {"ppt/presentation.xml", "ppt/media/image1.png"})
            QCOMPARE(after.value(QString::fromLatin1(part)),
                     before.value(QString::fromLatin1(part)));
        // The slide number field and the bold run's properties are still there.
        Formats::ZipArchive archive;
        QVERIFY(archive.open(output));
        QByteArray slide;
        std::unique_ptr<QIODevice> device = archive.openPart("ppt/slides/slide1.xml");
        QVERIFY(device);
        slide = device->readAll();
        // The slide-number field and its displayed "1" are kept verbatim, not translated.
        QVERIFY2(slide.contains("<a:fld id=\"{1}\" type=\"slidenum\"><a:t>1</a:t></a:fld>"),
                 slide.constData());
        // The bold stretch of "Mixed {f1}bold{/f1} words" is translated to "BOLD" and lands in the
        // run that still carries b="1".
        QVERIFY2(slide.contains("<a:r><a:rPr b=\"1\"/><a:t>BOLD</a:t></a:r>"), slide.constData());
    }

    // An older format is read and written through LibreOffice.
    void olderFormatThroughLibreOffice() {
        // This path needs LibreOffice, so the case is skipped without it.
        if (Formats::OfficeConverter::findProgram().isEmpty())
            QSKIP("LibreOffice is not installed");
        QString error;
        const auto document = TranslatableDocument::open(fixtures + "report.doc", &error);
        QVERIFY2(document, qPrintable(error));
        // Only presence is checked, not the full list or its order, for the segments of the
        // older-format fixture.
        for (const QString &segment :
             QStringList{"Plain paragraph", "Mixed {f1}bold{/f1} and {f2}italic{/f2} text",
                         "First line{b1}Second line", "Table cell", "Header text"})
            QVERIFY2(notations(document->segments()).contains(segment), qPrintable(segment));
        // The output keeps the .doc suffix, so save writes the older format back.
        const QString output = m_dir.filePath("report.es.doc");
        QVERIFY2(document->save(output, translationsOf(document->segments()), &error),
                 qPrintable(error));
        QVERIFY(readTestFile(output).startsWith("\xD0\xCF\x11\xE0")); // a compound file
        const auto back = TranslatableDocument::open(output, &error);
        QVERIFY2(back, qPrintable(error));
        // After the second open, the translations of these segments must be among the segments
        // read.
        for (const QString &segment : QStringList{"Plain paragraph", "Table cell", "Header text"})
            QVERIFY2(back->segments().contains(translated(segment)), qPrintable(segment));

        // Without LibreOffice the older format is refused, naming the file.
        QVERIFY(!TranslatableDocument::open(fixtures + "report.doc", &error, {},
                                            "/nonexistent/soffice"));
        QVERIFY2(error.contains("report.doc"), qPrintable(error));
    }

    // Every part written is well-formed and namespace-valid, whatever prefix or default
    // namespace the input uses and whatever characters an engine answered with: XML 1.0's
    // non-characters and controls never reach a part.
    void writtenPartsAreNamespaceValid_data() {
        // "segment" is the notation of the first segment, which shows that each fixture opened and
        // was read as expected before its translations are written.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("segment");
        // Each row names a fixture placing its namespace declarations differently: on w:t itself,
        // late on the paragraph, or as a default namespace. The ODF rows also carry a double space
        // and a tab.
        QTest::newRow("w:t declaring its own prefix") << "docx-ns-declared-on-t.docx"
                                                      << "Hello world";
        QTest::newRow("ODF text namespace declared on the paragraph")
            << "odt-text-ns-declared-late.odt"
            << "Two  spaces and{t1}a tab";
        QTest::newRow("ODF text namespace as the default") << "odt-text-default-ns.odt"
                                                           << "Two  spaces and{t1}a tab";
        QTest::newRow("a Word report") << "report.docx"
                                       << "Plain paragraph";
        QTest::newRow("a spreadsheet") << "prices.ods"
                                       << "Apple";
        QTest::newRow("a workbook") << "prices.xlsx"
                                    << "Apple";
    }

    void writtenPartsAreNamespaceValid() {
        QFETCH(QString, file);
        QFETCH(QString, segment);
        QString error;
        const auto document = TranslatableDocument::open(fixtures + file, &error);
        QVERIFY2(document, qPrintable(error));
        QCOMPARE(notation(document->segments().first()), segment);
        // As a broken or hostile service could answer.
        QStringList translations;
        // Each translation wraps the segment with U+FFFF in front, and U+FFFE, U+0001 and " &<"
        // behind. The first three are not allowed in XML 1.0, and the last two need escaping.
        for (const QString &s : document->segments())
            translations.append(QString(QChar(0xFFFF)) + s + QChar(0xFFFE) + QChar(1) + " &<");
        const QString output = m_dir.filePath(QStringLiteral("ns-") + file);
        QVERIFY2(document->save(output, translations, &error), qPrintable(error));
        const QMap<QString, QByteArray> before = storedZipEntries(fixtures + file);
        Formats::ZipArchive archive;
        QVERIFY(archive.open(output));
        int parsed = 0;
        // Every XML or relationships entry of the input is parsed from the output.
        // QXmlStreamReader processes namespaces by default, so an undeclared prefix counts as an
        // error along with any ill-formed markup.
        for (const QString &name : before.keys()) {
            if (!name.endsWith(".xml") && !name.endsWith(".rels"))
                continue;
            std::unique_ptr<QIODevice> device = archive.openPart(name);
            QVERIFY(device);
            QXmlStreamReader xml(device->readAll());
            while (!xml.atEnd())
                xml.readNext();
            QVERIFY2(!xml.hasError(), qPrintable(name + ": " + xml.errorString()));
            ++parsed;
        }
        // This check fails the case if no entry was parsed at all, which would let the loop pass
        // without checking anything.
        QVERIFY(parsed > 0);
        const auto back = TranslatableDocument::open(output, &error);
        QVERIFY2(back, qPrintable(error));
        // The U+FFFF at the front comes back as the replacement character U+FFFD, so the
        // disallowed character was replaced, not dropped or written raw.
        QVERIFY2(back->segments().first().startsWith(QChar(0xFFFD)),
                 qPrintable(back->segments().first()));
    }

    // What belongs to the text goes with it: a table's column names follow its header cells,
    // and a content control bound to the title says what the title property says.
    void whatBelongsToTheText() {
        // The relationships opening and the type prefix serve both packages built in this case.
        const QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/"
                                "package/2006/relationships\">";
        const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/"
                                "relationships/";
        // Sheet parts use the spreadsheet namespace as default. The r prefix reuses the type
        // prefix with its trailing slash chopped off.
        const QByteArray main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                                "main\" xmlns:r=\"" +
                                type.chopped(1) + "\"";
        ZipMaker book;
        book.add("[Content_Types].xml", "<Types/>");
        book.add("_rels/.rels", rels + "<Relationship Id=\"rId1\" Type=\"" + type +
                                    "officeDocument\" Target=\"xl/workbook.xml\"/>"
                                    "</Relationships>");
        book.add("xl/workbook.xml", "<workbook " + main +
                                        "><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                                        "</sheets></workbook>");
        book.add("xl/_rels/workbook.xml.rels",
                 rels + "<Relationship Id=\"rId1\" Type=\"" + type +
                     "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
                     "Type=\"" +
                     type +
                     "sharedStrings\" Target=\"sharedStrings.xml\"/>"
                     "</Relationships>");
        // Shared strings 0 and 1 are the header cells A1 and B1, and string 2 is A2. B2 is the
        // number 12 and yields nothing.
        book.add("xl/sharedStrings.xml", "<sst " + main +
                                             "><si><t>Product</t></si><si><t>Unit price</t></si>"
                                             "<si><t>Chair</t></si></sst>");
        book.add("xl/worksheets/sheet1.xml",
                 "<worksheet " + main +
                     "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
                     "t=\"s\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c>"
                     "<c r=\"B2\"><v>12</v></c></row></sheetData><tableParts count=\"1\">"
                     "<tablePart r:id=\"rId1\"/></tableParts></worksheet>");
        book.add("xl/worksheets/_rels/sheet1.xml.rels",
                 rels + "<Relationship Id=\"rId1\" Type=\"" + type +
                     "table\" Target=\"../tables/table1.xml\"/></Relationships>");
        // The table's column names repeat the header texts. They are not segments of their own,
        // but must change along with the header cells.
        book.add("xl/tables/table1.xml",
                 "<table " + main +
                     " id=\"1\" name=\"Prices\" displayName=\"Prices\" ref=\"A1:B2\"><tableColumns "
                     "count=\"2\"><tableColumn id=\"1\" name=\"Product\"/><tableColumn id=\"2\" "
                     "name=\"Unit price\"/></tableColumns></table>");
        const QString workbook = m_dir.filePath("table.xlsx");
        QVERIFY(book.write(workbook));
        QString error;
        const auto sheet = TranslatableDocument::open(workbook, &error);
        QVERIFY2(sheet, qPrintable(error));
        // Only the three shared strings are segments, in their stored order.
        QCOMPARE(sheet->segments(), (QStringList{"Product", "Unit price", "Chair"}));
        const QString translatedBook = m_dir.filePath("table.de.xlsx");
        // The first translation carries an ampersand and quotes, so the column name it ends up in
        // must be escaped as an attribute value.
        QVERIFY2(sheet->save(translatedBook, {"Produkt & \"Name\"", "Stückpreis", "Stuhl"}, &error),
                 qPrintable(error));
        Formats::ZipArchive archive;
        QVERIFY(archive.open(translatedBook));
        std::unique_ptr<QIODevice> table = archive.openPart("xl/tables/table1.xml");
        QVERIFY(table);
        const QByteArray tableXml = table->readAll();
        // The column names now hold the translated header texts, with &amp; and &quot; written
        // inside the attribute.
        QVERIFY2(tableXml.contains("<tableColumn id=\"1\" name=\"Produkt &amp; &quot;Name&quot;\"/>"
                                   "<tableColumn id=\"2\" name=\"St\xC3\xBC"
                                   "ckpreis\"/>"),
                 tableXml.constData());

        // A content control is bound by XPath to the title in the core properties. Its text and
        // the title are the same words, and the body paragraph is separate.
        const QString body =
            "<w:p><w:sdt><w:sdtPr><w:alias w:val=\"Title\"/><w:dataBinding w:prefixMappings="
            "\"xmlns:ns0='http://purl.org/dc/elements/1.1/' xmlns:ns1='http://schemas."
            "openxmlformats.org/package/2006/metadata/core-properties'\" w:xpath=\"/ns1:"
            "coreProperties[1]/ns0:title[1]\" w:storeItemID=\"{6C3C8BC8-F283-45AE-878A-"
            "BAB7291924A1}\"/></w:sdtPr><w:sdtContent><w:r><w:t>Annual report</w:t></w:r>"
            "</w:sdtContent></w:sdt></w:p><w:p><w:r><w:t>Body text</w:t></w:r></w:p>";
        const QString plain = m_dir.filePath("bound-plain.docx");
        QVERIFY(makeDocx(plain, body));
        // The same package with its core properties.
        ZipMaker bound;
        Formats::ZipArchive source;
        QVERIFY(source.open(plain));
        // Only the content types and the document part are copied. The relationships part is
        // written anew below so it can point at docProps/core.xml.
        for (const QString name : {"[Content_Types].xml", "word/document.xml"}) {
            std::unique_ptr<QIODevice> part = source.openPart(name);
            QVERIFY(part);
            bound.add(name, part->readAll());
        }
        bound.add("_rels/.rels", rels + "<Relationship Id=\"rId1\" Type=\"" + type +
                                     "officeDocument\" Target=\"word/document.xml\"/>"
                                     "<Relationship Id=\"rId2\" Type=\"http://schemas."
                                     "openxmlformats.org/package/2006/relationships/metadata/"
                                     "core-properties\" Target=\"docProps/core.xml\"/>"
                                     "</Relationships>");
        // The title matches the bound control's text, while the creator is there only to show that
        // it stays untouched.
        bound.add("docProps/core.xml",
                  "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/"
                  "metadata/core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                  "<dc:title>Annual report</dc:title><dc:creator>A</dc:creator>"
                  "</cp:coreProperties>");
        const QString document = m_dir.filePath("bound.docx");
        QVERIFY(bound.write(document));
        const auto report = TranslatableDocument::open(document, &error);
        QVERIFY2(report, qPrintable(error));
        // The bound title gives one segment, not a second one from the core properties.
        QCOMPARE(report->segments(), (QStringList{"Annual report", "Body text"}));
        const QString translatedReport = m_dir.filePath("bound.de.docx");
        QVERIFY2(report->save(translatedReport, {"Jahresbericht <2024>", "Text"}, &error),
                 qPrintable(error));
        Formats::ZipArchive written;
        QVERIFY(written.open(translatedReport));
        std::unique_ptr<QIODevice> core = written.openPart("docProps/core.xml");
        QVERIFY(core);
        const QByteArray coreXml = core->readAll();
        // The title takes the control's translation with its angle brackets escaped, and the
        // creator that follows is unchanged.
        QVERIFY2(coreXml.contains("<dc:title>Jahresbericht &lt;2024&gt;</dc:title><dc:creator>A"),
                 coreXml.constData());
    }

    // The line breaks and indentation of an OpenDocument file's XML are one space to a reader,
    // so they are one space in the text and never come back as tabs.
    void openDocumentLayoutWhiteSpace() {
        // The mimetype entry comes first in the package, as OpenDocument packages begin with it.
        ZipMaker maker;
        maker.add("mimetype", "application/vnd.oasis.opendocument.text", false);
        // The paragraph is indented with newlines and tabs around its text and span. This layout
        // whitespace must read as single spaces, while only the <text:tab/> element is a real tab.
        maker.add(
            "content.xml",
            "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:"
            "xmlns:office:1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
            "<office:body><office:text>\n  <text:p>\n\t\tIndented\n\t\t<text:span "
            "text:style-name=\"T1\">bold</text:span>\n\t\ttext<text:tab/>and a tab\n  "
            "</text:p>\n</office:text></office:body></office:document-content>");
        const QString path = m_dir.filePath("layout.odt");
        QVERIFY(maker.write(path));
        QString error;
        const auto document = TranslatableDocument::open(path, &error);
        QVERIFY2(document, qPrintable(error));
        // Leading layout whitespace is dropped. The runs between "Indented", "bold" and "text"
        // each become one space, and the trailing run does not end up in the segment.
        QCOMPARE(notations(document->segments()),
                 QStringList{"Indented {f1}bold{/f1} text{t2}and a tab"});
        const QString output = m_dir.filePath("layout.de.odt");
        QVERIFY2(document->save(output, {marked("Eingerückt {f1}fett{/f1} Text{t2}und ein Tab")},
                                &error),
                 qPrintable(error));
        Formats::ZipArchive archive;
        QVERIFY(archive.open(output));
        std::unique_ptr<QIODevice> content = archive.openPart("content.xml");
        QVERIFY(content);
        const QByteArray xml = content->readAll();
        // The layout whitespace is gone in the output. The trailing run survives as one space
        // before </text:p>, and the tab code writes back as the single <text:tab/>.
        QVERIFY2(xml.contains("<text:p>Einger\xC3\xBC"
                              "ckt <text:span text:style-name=\"T1\">fett"
                              "</text:span> Text<text:tab/>und ein Tab </text:p>"),
                 xml.constData());
        // The count of 1 shows that none of the layout tabs came back as tab elements.
        QCOMPARE(xml.count("<text:tab/>"), 1);
    }

    // Each row holds the file name to write, its bytes, and a phrase the error must contain.
    void refused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a zip") << "plain.docx" << QByteArray("just text") << "not a valid";
        // These bytes open with the same compound-file signature that the older-format check looks
        // for, followed by a fixed stream name.
        QTest::newRow("encrypted")
            << "locked.docx"
            << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                   QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32)
            << "password";
        QTest::newRow("unknown kind") << "notes.txt" << QByteArray("text") << "not a kind";
        QTest::newRow("encrypted OpenDocument")
            << "locked.odt" << encryptedOpenDocumentBytes() << "password";
        QFile workbook(fixtures + "prices.xlsx");
        QVERIFY(workbook.open(QIODevice::ReadOnly));
        // A real workbook saved under a .docx name must be refused for what it holds, not accepted
        // because of its extension.
        QTest::newRow("workbook named as a Word document")
            << "renamed.docx" << workbook.readAll() << "not a Word document";
    }

    void refused() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // writeTestFile puts the bytes into the shared folder under the given name and returns the
        // full path.
        const QString path = writeTestFile(m_dir, name, bytes);
        QString error;
        QVERIFY(!TranslatableDocument::open(path, &error));
        // The error must both name the file and say why, so a user with several files can tell
        // which one failed.
        QVERIFY2(error.contains(name) && error.contains(reason), qPrintable(error));
    }

    // A part with a document type declaration (the way to entity expansion) is refused, and a
    // part that inflates past the bounds is refused before it is read.
    void hostilePackages() {
        // The entity is tiny and used once. The refusal rests on the declaration being present,
        // not on any expansion size, and the error names the package.
        const QString dtd = m_dir.filePath("dtd.docx");
        ZipMaker maker;
        maker.add("[Content_Types].xml", "<Types/>");
        maker.add("word/document.xml",
                  "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaa\">]>"
                  "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/"
                  "2006/main\"><w:body><w:p><w:r><w:t>&a;</w:t></w:r></w:p></w:body>"
                  "</w:document>");
        QVERIFY(maker.write(dtd));
        QString error;
        QVERIFY(!TranslatableDocument::open(dtd, &error));
        QVERIFY2(error.contains("dtd.docx"), qPrintable(error));

        // A part cut off in the middle names the part.
        const QString cut = m_dir.filePath("cut.docx");
        // makeDocx wraps a body whose elements are never closed, so the part ends in the middle of
        // its markup.
        QVERIFY(makeDocx(cut, "<w:p><w:r><w:t>cut off"));
        QVERIFY(!TranslatableDocument::open(cut, &error));
        QVERIFY2(error.contains("cut.docx") && error.contains("word/document.xml"),
                 qPrintable(error));

        // Limits are the third argument of open. With parts capped at 1000 bytes, a fixture that
        // opens fine elsewhere is refused, and the error speaks of unpacking.
        Formats::ZipArchive::Limits limits;
        limits.maxPartSize = 1000;
        QVERIFY(!TranslatableDocument::open(fixtures + "report.docx", &error, limits));
        QVERIFY2(error.contains("unpack"), qPrintable(error));

        // A sheet cut off is refused, though it holds nothing to translate, as reading the
        // workbook for its lines refuses it.
        const QString cutSheet = m_dir.filePath("cut-sheet.xlsx");
        // The sheet part ends in the middle of a numeric cell, while the shared strings part after
        // the separator is whole. The error must still call the file damaged and name sheet1.xml.
        QVERIFY(makeXlsxFromParts(
            cutSheet, "\x01<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                      "2006/main\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                      "</row><row r=\"2\"><c r=\"A2\"><v>12\n--PART--\n<sst xmlns=\"http://"
                      "schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>Hello</t>"
                      "</si></sst>"));
        QVERIFY(!TranslatableDocument::open(cutSheet, &error));
        QVERIFY2(error.contains("cut-sheet.xlsx") && error.contains("damaged") &&
                     error.contains("sheet1.xml"),
                 qPrintable(error));
        // The workbook reader, used here with the C locale, must refuse the same file, so both
        // readers agree on it.
        QVERIFY(!Formats::XlsxReader(QLocale::c()).read(cutSheet, cutSheet).ok());
    }

    // A repeat count is the file's word only up to what a document may hold: crafted counts
    // are refused at once, naming the file and the limit; ordinary ones come through.
    void repeatedSpaces_data() {
        QTest::addColumn<QString>("path");
        // An empty segment in a row means the file must be refused.
        QTest::addColumn<QString>("segment"); // empty: refused
        const QString crafted = fixtures + "crafted/";
        QTest::newRow("two billion spaces") << crafted + "space-count-huge.odt" << QString();
        QTest::newRow("a hundred million") << crafted + "space-count-100m.odt" << QString();
        QTest::newRow("2,000 times 60,000") << crafted + "spaces-many.odt" << QString();
        const QString ordinary = m_dir.filePath("ordinary-spaces.odt");
        ZipMaker maker;
        maker.add("mimetype", "application/vnd.oasis.opendocument.text", false);
        // The counts are 3, -5 and one too large to read. The expected "Hello   world again end"
        // has three spaces and then one space each, so the bad counts fall back to a single space
        // rather than a refusal.
        maker.add("content.xml",
                  "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:"
                  "xmlns:office:1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:"
                  "1.0\"><office:body><office:text><text:p>Hello<text:s text:c=\"3\"/>world"
                  "<text:s text:c=\"-5\"/>again<text:s text:c=\"99999999999999999999\"/>end"
                  "</text:p></office:text></office:body></office:document-content>");
        QVERIFY(maker.write(ordinary));
        QTest::newRow("ordinary, negative and unreadable counts")
            << ordinary << "Hello   world again end";
    }

    void repeatedSpaces() {
        QFETCH(QString, path);
        QFETCH(QString, segment);
        QString error;
        const auto document = TranslatableDocument::open(path, &error);
        if (segment.isEmpty()) {
            QVERIFY(!document);
            // A refused file's error must name the file, give the reason and the spot in
            // content.xml, and state the limit with thousands separators.
            QVERIFY2(error.contains(QFileInfo(path).fileName()) &&
                         error.contains("more repeated spaces than a document may hold") &&
                         error.contains("content.xml, line 1") && error.contains("1,048,576"),
                     qPrintable(error));
            return;
        }
        QVERIFY2(document, qPrintable(error));
        QCOMPARE(document->segments(), QStringList{segment});
    }

    // Saving refuses to overwrite the document being translated, and a failed save leaves
    // nothing behind.
    void saveRefusals() {
        // The fixture is copied, so the refused overwrite cannot touch the shared fixture.
        const QString copy = m_dir.filePath("own.docx");
        QFile::copy(fixtures + "report.docx", copy);
        QString error;
        const auto document = TranslatableDocument::open(copy, &error);
        QVERIFY2(document, qPrintable(error));
        const QByteArray original = readTestFile(copy);
        // The target is the very file the document was opened from, so save must refuse it
        // whatever the translations are.
        QVERIFY(!document->save(copy, document->segments(), &error));
        QVERIFY2(error.contains("being translated"), qPrintable(error));
        // The refused save left the opened file byte for byte as it was.
        QCOMPARE(readTestFile(copy), original);

        const QString missingFolder = m_dir.filePath("no/such/folder/out.docx");
        // The save fails because the parent folders do not exist, and no output file may be left
        // behind.
        QVERIFY(!document->save(missingFolder, document->segments(), &error));
        QVERIFY(!QFileInfo::exists(missingFolder));
        // matches holds for the document's own segment list, and fails once the first segment is
        // dropped.
        QVERIFY(!document->matches(document->segments().mid(1)));
        QVERIFY(document->matches(document->segments()));
    }
};

// The macro makes a main that runs every slot with a core application and no GUI. The moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestTranslatedDocuments)
#include "tst_translateddocuments.moc"
