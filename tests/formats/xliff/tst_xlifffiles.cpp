// XLIFF 1.2 and 2.0 from other tools translated in place: the units without a target get one
// with the source's inline markup, a state that asks for review and the target language;
// everything else stays byte for byte.

#include "formats/xliff/xlifffile.h"
#include "markednotation.h"
#include "segmentlists.h"

#include <QFile>
#include <QStringEncoder>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;
using Formats::XliffFile;

namespace {

// Reads XLIFF bytes through XliffFile and checks both the segments offered for translation and the
// bytes written back. The written bytes are compared with the input, changed only by the edits
// each test expects. readFile calls XliffFile::read, which is given a retranslate flag and logs
// its reason when it gives a null file. written calls write with the translations and a target
// language, and gives empty bytes on failure, so a failed write shows up as a mismatch. wellFormed
// reads the output to its end with QXmlStreamReader and reports the first error's line.
QByteArray fixture(const QString &name) {
    QFile file(QStringLiteral(MIRELUND_FIXTURES_DIR "/xliff/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// With retranslate true, units that already have a target also give segments, as the retranslate
// test shows with its second unit.
std::unique_ptr<XliffFile> readFile(const QByteArray &bytes, bool retranslate = false) {
    QString reason;
    auto file = XliffFile::read(bytes, retranslate, &reason);
    if (!file)
        qWarning("%s", qPrintable(reason));
    return file;
}

QByteArray written(const XliffFile &file, const QStringList &translations,
                   const QString &language = u"de"_s) {
    QString reason;
    // value_or turns a failed write into empty bytes rather than an empty optional, so the
    // following comparison fails with a readable difference.
    return file.write(translations, language, &reason).value_or("");
}

bool wellFormed(const QByteArray &bytes) {
    QXmlStreamReader xml(bytes);
    // QXmlStreamReader reports atEnd once an error occurs, so this loop ends on the first error as
    // well as at the document's end.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        qWarning("line %lld: %s", xml.lineNumber(), qPrintable(xml.errorString()));
    return !xml.hasError();
}

} // namespace

class XliffFilesTest : public QObject {
    Q_OBJECT
private slots:
    void version12() {
        const QByteArray bytes = fixture(u"sample-1.2.xlf"_s);
        const auto file = readFile(bytes);
        QVERIFY(file);
        QCOMPARE(file->majorVersion(), 1);
        // Units with a target, or not to translate, and "42" give nothing; the alternative's
        // source is not the unit's.
        QCOMPARE(notations(file->segments()),
                 QStringList(
                     {u"Hello, {e1}world{/e1}!"_s, u"You have {o1} new & {o2}unread{o3} mails"_s}));
        // The bracketed translations appear in the expected targets as the source text inside
        // square brackets.
        const QByteArray out = written(*file, bracketed(file->segments()));
        QVERIFY(wellFormed(out));
        // The expected output is the input with exactly three edits: a target-language on the file
        // element, a target after the first source, and the empty target filled; any other changed
        // byte fails.
        QByteArray expected = bytes;
        expected.replace("<file original=\"app.properties\" source-language=\"en\" "
                         "datatype=\"plaintext\">",
                         "<file original=\"app.properties\" source-language=\"en\" "
                         "datatype=\"plaintext\" target-language=\"de\">");
        expected.replace("<source>Hello, <g id=\"1\" ctype=\"bold\">world</g>!</source>\n",
                         "<source>Hello, <g id=\"1\" ctype=\"bold\">world</g>!</source>\n"
                         "        <target state=\"needs-review-translation\" "
                         "state-qualifier=\"mt-suggestion\">[Hello, <g id=\"1\" "
                         "ctype=\"bold\">world</g>!]</target>\n");
        // An empty target counts as none; the {o1}, {o2} and {o3} of the notation come back as the
        // source's x and ph elements, with their content and the ampersand escaped.
        expected.replace("<target/>",
                         "<target state=\"needs-review-translation\" "
                         "state-qualifier=\"mt-suggestion\">[You have <x id=\"1\"/> new &amp; "
                         "<ph id=\"2\">&lt;b&gt;</ph>unread<ph id=\"3\">&lt;/b&gt;</ph> "
                         "mails]</target>");
        QCOMPARE(QString::fromUtf8(out), QString::fromUtf8(expected));
    }

    void version20() {
        const QByteArray bytes = fixture(u"sample-2.0.xlf"_s);
        const auto file = readFile(bytes);
        QVERIFY(file);
        QCOMPARE(file->majorVersion(), 2);
        QCOMPARE(notations(file->segments()), QStringList{u"Press {e1}Start{/e1} now."_s});
        const QByteArray out = written(*file, {marked(u"Jetzt {e1}Start{/e1} drücken."_s)});
        QVERIFY(wellFormed(out));
        QByteArray expected = bytes;
        expected.replace("version=\"2.0\" srcLang=\"en\">",
                         "version=\"2.0\" srcLang=\"en\" trgLang=\"de\">");
        // In 2.0 the segment is marked translated, whereas 1.2 targets get
        // needs-review-translation with the mt-suggestion qualifier.
        expected.replace("<segment id=\"s1\">", "<segment id=\"s1\" state=\"translated\">");
        expected.replace("now.</source>\n",
                         "now.</source>\n    <target>Jetzt <pc id=\"1\" dataRefStart=\"d1\" "
                         "dataRefEnd=\"d2\">Start</pc> drücken.</target>\n");
        QCOMPARE(QString::fromUtf8(out), QString::fromUtf8(expected));
    }

    // A unit translated to its own text still gets its target; one without a translation
    // stays as it was, and so does the whole file when nothing is translated.
    void unchangedAndMissingTranslations() {
        const QByteArray bytes = fixture(u"sample-1.2.xlf"_s);
        const auto file = readFile(bytes);
        // No translations and an empty language give the input back byte for byte, with no
        // target-language added.
        QCOMPARE(written(*file, {}, {}), bytes);
        // The only translation equals the first source segment, yet a target is still written.
        const QByteArray out = written(*file, {file->segments().at(0)}, {});
        QVERIFY(out.contains("state-qualifier=\"mt-suggestion\">Hello, <g id=\"1\" "
                             "ctype=\"bold\">world</g>!</target>"));
        // The second unit, given no translation, keeps its empty target.
        QVERIFY(out.contains("<target/>"));
    }

    void retranslate() {
        // With retranslate, segment s2, which already has a target, is offered too.
        const auto file = readFile(fixture(u"sample-2.0.xlf"_s), true);
        QCOMPARE(notations(file->segments()),
                 QStringList({u"Press {e1}Start{/e1} now."_s, u"Done."_s}));
        const QByteArray out = written(*file, bracketed(file->segments()));
        QVERIFY(out.contains("<segment id=\"s2\" state=\"translated\">"));
        QVERIFY(out.contains("<target>[Done.]</target>"));
        // The existing target text is replaced, not kept beside the new one.
        QVERIFY(!out.contains("Fertig."));
    }

    // UTF-16 with a mark comes back as it was; ISO-8859-1 holds what it cannot spell as
    // character references.
    void encodings() {
        // The declaration is changed before encoding so the declared encoding matches the bytes.
        const QString text =
            fixture(u"sample-2.0.xlf"_s).replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\"");
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = utf16.encode(text);
        auto file = readFile(bytes);
        QVERIFY(file);
        // FF FE is the little-endian UTF-16 byte order mark; the written file keeps it.
        QCOMPARE(written(*file, file->segments(), {}).left(2), QByteArray("\xFF\xFE"));
        QCOMPARE(written(*file, {}, {}), bytes);

        // The \xe9 byte is read as é, as the segment comparison below checks.
        const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                  "<xliff version=\"1.2\"><file><body><trans-unit id=\"1\">"
                                  "<source>Caf\xe9</source></trans-unit></body></file></xliff>";
        file = readFile(latin1);
        QCOMPARE(file->segments(), QStringList{u"Café"_s});
        // Cyrillic letters, which ISO-8859-1 cannot hold, come out as decimal character
        // references, while é stays a single byte.
        const QByteArray out = written(*file, {u"Кафе é"_s}, {});
        QVERIFY(out.contains(">&#1050;&#1072;&#1092;&#1077; \xe9</target>"));
    }

    void badFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("document type declaration")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE xliff [<!ENTITY a \"aaaa\">]>\n"
                          "<xliff version=\"1.2\"/>")
            << u"line 2: it has a document type declaration (<!DOCTYPE>), which XLIFF does not "
               u"use and which is not read, for safety"_s;
        QTest::newRow("not XLIFF") << QByteArray("<tmx version=\"1.4\"/>")
                                   << u"line 1: it is not XLIFF: its root element is <tmx>"_s;
        QTest::newRow("unknown version")
            << QByteArray("<xliff version=\"3.0\"/>")
            << u"line 1: XLIFF version \"3.0\" is not read (1.2 and 2.0 are)"_s;
        QTest::newRow("malformed")
            << QByteArray("<xliff version=\"1.2\">\n<file>\n<body>\n</file>\n</xliff>")
            << u"line 4: Opening and ending tag mismatch."_s;
        // The encoding name is given lower-cased in the reason, and this reason has no line
        // prefix.
        QTest::newRow("another encoding")
            << QByteArray("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><xliff/>")
            << u"it is encoded in shift_jis; XLIFF files are read in UTF-8, UTF-16 or "
               u"ISO-8859-1"_s;
    }
    void badFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QString got;
        // Each bad input must give a null file and exactly the row's reason.
        QVERIFY(!XliffFile::read(bytes, false, &got));
        QCOMPARE(got, reason);
    }
};

QTEST_GUILESS_MAIN(XliffFilesTest)
#include "tst_xlifffiles.moc"
