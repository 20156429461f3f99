/*
 * Tests FileWriter and its CSV field quoting, with each written file read back byte for byte from
 * a temporary folder. Result files take their layout from the file name's extension: a CSV name
 * gives source and translation joined by the separator, and any other name gives the translation
 * alone, in the chosen encoding and line ending. Pane text and language files have fixed rules of
 * their own, which the second table pins down. Each writer is built from a code page 1252 codec,
 * which only the Ansi encoding uses, and a separator. The last test checks that a failed save
 * reports the file name and leaves existing bytes alone.
 */
#include <QTemporaryDir>
#include <QTest>

#include "formats/text/filewriter.h"
#include "platform/legacycodec.h"

#include "testfiles.h"
#include <QFile>

using namespace Qt::StringLiterals;
using App::LineEnding;
using Batch::Row;
using Formats::OutputEncoding;

// Registers the row list as a metatype so the QTest data columns below can hold it.
Q_DECLARE_METATYPE(QList<Batch::Row>)

class TestFileWriter : public QObject {
    Q_OBJECT
private slots:
    // A field is quoted only when it holds the separator or a double quote; inner quotes are
    // doubled. A line break or edge spaces do not trigger quoting. In "both", the field is a quote
    // then ";": the quote becomes two quotes, and the whole field is wrapped, giving four
    // characters plus the wrapping pair.
    void quoteCsvField_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "abc" << QChar(u';') << "abc";
        QTest::newRow("separator") << "a;b" << QChar(u';') << "\"a;b\"";
        QTest::newRow("quote doubled") << "say \"hi\"" << QChar(u',') << "\"say \"\"hi\"\"\"";
        QTest::newRow("other separator") << "a,b" << QChar(u';') << "a,b";
        QTest::newRow("line break not quoted") << "a\nb" << QChar(u',') << "a\nb";
        QTest::newRow("spaces not quoted") << "  a  " << QChar(u',') << "  a  ";
        QTest::newRow("empty") << "" << QChar(u',') << "";
        QTest::newRow("both") << "\";" << QChar(u';') << "\"\"\";\"";
    }
    void quoteCsvField() {
        QFETCH(QString, field);
        QFETCH(QChar, separator);
        QFETCH(QString, quoted);
        QCOMPARE(Formats::quoteCsvField(field, separator), quoted);
    }

    // Every output format, byte for byte, as the file on disk holds it.
    void resultFiles_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("lineEnding");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QByteArray>("bytes");

        const QList<Row> three = {
            {u"one"_s, u"eins"_s}, {u"two"_s, u"zwei"_s}, {u"three"_s, u"drei"_s}};
        const int utf8 = int(OutputEncoding::Utf8);
        const int ansi = int(OutputEncoding::Ansi);
        const int crlf = int(LineEnding::CrLf);
        QTest::newRow("txt crlf utf8") << "result.txt" << three << utf8 << crlf << QChar(u',')
                                       << QByteArray("eins\r\nzwei\r\ndrei\r\n");
        QTest::newRow("txt lf") << "result.txt" << three << utf8 << int(LineEnding::Lf)
                                << QChar(u',') << QByteArray("eins\nzwei\ndrei\n");
        QTest::newRow("txt cr") << "result.txt" << three << utf8 << int(LineEnding::Cr)
                                << QChar(u',') << QByteArray("eins\rzwei\rdrei\r");
        // The extension test ignores case, so "result.CSV" still writes two columns joined by ';'.
        QTest::newRow("csv upper-case extension")
            << "result.CSV" << three << utf8 << crlf << QChar(u';')
            << QByteArray("one;eins\r\ntwo;zwei\r\nthree;drei\r\n");
        // "c,d" stays unquoted because only the chosen separator ';' triggers quoting, not a
        // comma.
        QTest::newRow("csv quoting")
            << "r.csv" << QList<Row>{{u"a;b"_s, u"x"_s}, {u"say \"hi\""_s, u"c,d"_s}} << utf8
            << crlf << QChar(u';') << QByteArray("\"a;b\";x\r\n\"say \"\"hi\"\"\";c,d\r\n");
        // A row with no translation still writes its source, the separator and an empty field; a
        // source of only spaces is written as is.
        QTest::newRow("untranslated and empty rows")
            << "r.csv" << QList<Row>{{u"src"_s, {}}, {{}, {}}, {u"  "_s, {}}} << utf8 << crlf
            << QChar(u',') << QByteArray("src,\r\n,\r\n  ,\r\n");
        // A txt file holds only the translation column, so an untranslated row still takes a line,
        // left empty, and keeps the line count.
        QTest::newRow("txt untranslated row is an empty line")
            << "r.txt" << QList<Row>{{u"a"_s, {}}, {u"b"_s, u"B"_s}} << utf8 << crlf << QChar(u',')
            << QByteArray("\r\nB\r\n");
        QTest::newRow("utf8 has no mark") << "r.txt" << QList<Row>{{u"x"_s, u"Grüße 日本"_s}}
                                          << utf8 << int(LineEnding::Lf) << QChar(u',')
                                          << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                        "e \xE6\x97\xA5\xE6\x9C\xAC\n");
        // Ansi goes through the 1252 codec at one byte per character; a character the code page
        // lacks is written as "?", as the row name states.
        QTest::newRow("ansi one byte per character, unknown as ?")
            << "r.txt" << QList<Row>{{u"x"_s, u"Grüße € 日"_s}} << ansi << int(LineEnding::Lf)
            << QChar(u',')
            << QByteArray("Gr\xFC\xDF"
                          "e \x80 ?\n");
        // No rows give a file of zero bytes, with no line ending and no mark.
        QTest::newRow("empty list empty file")
            << "r.csv" << QList<Row>{} << utf8 << crlf << QChar(u',') << QByteArray();
        // Only the last suffix counts: "r.csv.bak" is not CSV, so only the translation is written.
        QTest::newRow("other extension is txt")
            << "r.csv.bak" << QList<Row>{{u"a"_s, u"A"_s}} << utf8 << crlf << QChar(u',')
            << QByteArray("A\r\n");
    }
    void resultFiles() {
        QFETCH(QString, fileName);
        QFETCH(QList<Row>, rows);
        QFETCH(int, encoding);
        QFETCH(int, lineEnding);
        QFETCH(QChar, separator);
        QFETCH(QByteArray, bytes);

        QTemporaryDir dir;
        const Platform::LegacyCodec cp1252(1252);
        const Formats::FileWriter writer(cp1252, separator);
        const QString path = dir.filePath(fileName);
        QString error;
        QVERIFY2(writer.writeResults(path, rows, OutputEncoding(encoding), LineEnding(lineEnding),
                                     &error),
                 qPrintable(error));
        QCOMPARE(readTestFile(path), bytes);
    }

    // Pane text in UTF-8 starts with a mark, and every break, whether LF, CR LF or CR, becomes CR
    // LF, with no break added at the end. A language file ignores the encoding argument: the row
    // that passes ansi still expects UTF-8 with a mark.
    void paneAndLanguageFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        const int utf8 = int(OutputEncoding::Utf8);
        const int ansi = int(OutputEncoding::Ansi);
        QTest::newRow("pane utf8 mark and crlf")
            << "pane" << u"Hello.\nGood morning!"_s << QList<Row>{} << utf8
            << QByteArray("\xEF\xBB\xBFHello.\r\nGood morning!");
        QTest::newRow("pane keeps final break, spaces, empty lines")
            << "pane" << u"  a \n\nb\n"_s << QList<Row>{} << utf8
            << QByteArray("\xEF\xBB\xBF  a \r\n\r\nb\r\n");
        QTest::newRow("pane crlf and cr breaks") << "pane" << u"a\r\nb\rc"_s << QList<Row>{} << utf8
                                                 << QByteArray("\xEF\xBB\xBF"
                                                               "a\r\nb\r\nc");
        QTest::newRow("pane ansi no mark")
            << "pane" << u"é\nü"_s << QList<Row>{} << ansi << QByteArray("\xE9\r\n\xFC");
        QTest::newRow("pane empty utf8")
            << "pane" << QString() << QList<Row>{} << utf8 << QByteArray("\xEF\xBB\xBF");
        const QList<Row> entries = {
            {u"Yes"_s, u"Ja"_s}, {u"Install Argos Translate?"_s, {}}, {u"Grüße"_s, u"Größe"_s}};
        // Each entry is "{source}translation" on its own CR LF line; an untranslated entry leaves
        // only its braced source.
        QTest::newRow("language file always utf8 crlf with mark")
            << "lang" << QString() << entries << ansi
            << QByteArray("\xEF\xBB\xBF{Yes}Ja\r\n{Install Argos Translate?}\r\n"
                          "{Gr\xC3\xBC\xC3\x9F"
                          "e}Gr\xC3\xB6\xC3\x9F"
                          "e\r\n");
        QTest::newRow("language file empty list")
            << "lang" << QString() << QList<Row>{} << utf8 << QByteArray("\xEF\xBB\xBF");
    }
    void paneAndLanguageFiles() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QList<Row>, rows);
        QFETCH(int, encoding);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const Platform::LegacyCodec cp1252(1252);
        const Formats::FileWriter writer(cp1252, u',');
        const QString path = dir.filePath(u"out.txt"_s);
        QString error;
        // The kind column picks the method; for "lang" rows the text and encoding columns are not
        // used.
        const bool ok = kind == u"pane"
                            ? writer.writePaneText(path, text, OutputEncoding(encoding), &error)
                            : writer.writeLanguageFile(path, rows, &error);
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(readTestFile(path), bytes);
    }

    // A failed save names the file and leaves what was there before untouched.
    void failedSaveKeepsOldFile() {
        // A path inside folders that do not exist cannot be created, and the error must name the
        // file.
        QTemporaryDir dir;
        const Formats::FileWriter writer(Platform::LegacyCodec(1252), u',');
        QString error;
        const QString missing = dir.filePath(u"no/such/folder/r.txt"_s);
        QVERIFY(!writer.writeResults(missing, {{u"a"_s, u"b"_s}}, OutputEncoding::Utf8,
                                     LineEnding::CrLf, &error));
        QVERIFY2(error.contains(u"r.txt"_s), qPrintable(error));

        const QString existing = dir.filePath(u"keep.txt"_s);
        QVERIFY(writer.writeResults(existing, {{u"a"_s, u"old"_s}}, OutputEncoding::Utf8,
                                    LineEnding::Lf));
        // The file is made read-only and its folder is made unwritable, so a write must fail
        // whether the writer replaces the file or writes into it directly.
        QFile(existing).setPermissions(QFileDevice::ReadOwner);
        QFile(dir.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const bool written = writer.writeResults(existing, {{u"a"_s, u"new"_s}},
                                                 OutputEncoding::Utf8, LineEnding::Lf, &error);
        // Write rights on the folder come back before any check can fail, so the temporary folder
        // can still be removed afterwards.
        QFile(dir.path())
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        // Under an account that ignores permissions the write succeeds, and nothing below would
        // hold, so the test is skipped.
        if (written)
            QSKIP("running with rights that ignore file permissions");
        QCOMPARE(readTestFile(existing), QByteArray("old\n"));
        QVERIFY2(error.contains(u"keep.txt"_s), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestFileWriter)
#include "tst_filewriter.moc"
