/*
 * Tests FileLoader, which reads files into lines of text. Marks decide UTF-8 or UTF-16; unmarked
 * bytes are read as UTF-8 if every byte is valid, and as the legacy code page if any byte is not.
 * Blank lines are kept or dropped by option, and large files are read in pieces with the same
 * result as the whole text. Names ending in ".lang.txt" are read as language files and set a
 * marker, and the file name also picks a kind. Each test writes bytes to a temporary folder with
 * writeTestFile and loads them with options from the helper below.
 */
#include <QTemporaryDir>
#include <QTest>

#include "batch/textlines.h"
#include "formats/filereader.h"

#include "testfiles.h"
#include <QFile>

using namespace Qt::StringLiterals;
using Formats::FileLoader;
using Formats::LoadOptions;

namespace {

// Builds load options with no office converter, so legacy office names load as plain text unless a
// test sets a program.
LoadOptions options(bool preserveEmpty, int codePage = 1252) {
    LoadOptions o;
    o.preserveEmptyLines = preserveEmpty;
    o.legacyCodePage = codePage;
    o.officeProgram = QString(); // no LibreOffice: office formats other than OOXML are text
    return o;
}

} // namespace

class TestTextFiles : public QObject {
    Q_OBJECT
private slots:
    void plainText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("preserveEmpty");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("utf8 without mark") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                         "e\nZ")
                                           << false << 1252 << QStringList{u"Grüße"_s, u"Z"_s};
        QTest::newRow("utf8 mark skipped") << QByteArray("\xEF\xBB\xBF"
                                                         "a\r\nb")
                                           << false << 1252 << QStringList{u"a"_s, u"b"_s};
        // The explicit length keeps the zero bytes that UTF-16 needs; a plain C string would end
        // at the first one.
        QTest::newRow("utf16 le with mark") << QByteArray("\xFF\xFE"
                                                          "a\0\r\0\n\0\xE9\0",
                                                          10)
                                            << false << 1252 << QStringList{u"a"_s, u"é"_s};
        QTest::newRow("utf16 be with mark") << QByteArray("\xFE\xFF\0a\0\n\x65\xE5", 8) << false
                                            << 1252 << QStringList{u"a"_s, u"日"_s};
        // One invalid byte sends the whole file to the code page, so the "€" and "ï" lines are
        // decoded there as well.
        QTest::newRow("invalid utf8 read as cp1252")
            << QByteArray("caf\xE9 \x80\nna\xEFve") << false << 1252
            << QStringList{u"café €"_s, u"naïve"_s};
        QTest::newRow("invalid utf8 read as cp1251")
            << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2") << false << 1251 << QStringList{u"Привет"_s};
        // A multi-byte sequence cut off at the end makes the file not UTF-8, so its last byte is
        // read as one code page character.
        QTest::newRow("sequence cut at end is not utf8")
            << QByteArray("ok\xC3") << false << 1252 << QStringList{u"ok\u00C3"_s};
        QTest::newRow("blank lines dropped")
            << QByteArray("a\n\n  \n\t\nb\n") << false << 1252 << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("blank lines kept") << QByteArray("a\n\n  \nb\n") << true << 1252
                                          << QStringList{u"a"_s, u""_s, u"  "_s, u"b"_s};
        QTest::newRow("spaces kept")
            << QByteArray("  Hello \r\n") << false << 1252 << QStringList{u"  Hello "_s};
        QTest::newRow("lone cr") << QByteArray("a\rb") << false << 1252
                                 << QStringList{u"a"_s, u"b"_s};
        // A CSV file is read as text: quotes and separators stay inside each line, with no
        // splitting into fields.
        QTest::newRow("csv is text") << QByteArray("\"a\";\"b,c\"\nx,y") << false << 1252
                                     << QStringList{u"\"a\";\"b,c\""_s, u"x,y"_s};
        // An empty file gives no lines, even when blank lines are kept.
        QTest::newRow("empty file") << QByteArray() << true << 1252 << QStringList{};
    }
    void plainText() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, preserveEmpty);
        QFETCH(int, codePage);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        // The name ends in ".csv" while the content is plain text, so the loader must not treat
        // that extension as a format of its own.
        const QString path = writeTestFile(dir, u"input.csv"_s, bytes);
        const Formats::LoadResult result = FileLoader(options(preserveEmpty, codePage)).load(path);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.lines, lines);
        // Plain text sets the marker to an empty string, not to "no value"; language files set
        // ".lang.txt".
        QCOMPARE(result.marker, std::optional<QString>(QString()));
    }

    // Large files are read in pieces: lines across piece boundaries, a CR LF split by one,
    // and a line longer than a piece come out as from the whole text.
    // Half a surrogate pair alone in a UTF-16 file is no character: it becomes U+FFFD once,
    // with a notice naming the file, so the memory and the exports only ever see text.
    void loneSurrogateInUtf16() {
        QTemporaryDir dir;
        // A UTF-16 LE mark, "H", then a half pair with nothing to pair with, "i" and a line feed;
        // as the expected line shows, the half pair is replaced and the two letters are kept.
        const QString path =
            writeTestFile(dir, u"lone.txt"_s, QByteArray("\xFF\xFEH\0\x00\xD8i\0\n\0", 10));
        const Formats::LoadResult result = FileLoader(options(false)).load(path);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.lines, QStringList{QString::fromUtf16(u"H\xFFFDi")});
        // Exactly one notice is expected, so a replaced character neither gives several notices
        // nor goes unreported.
        QCOMPARE(result.notices.size(), 1);
        QVERIFY2(result.notices.at(0).contains(u"lone.txt"_s) &&
                     result.notices.at(0).contains(u"U+FFFD"_s),
                 qPrintable(result.notices.at(0)));
    }

    void largeFilesReadInPieces_data() {
        QTest::addColumn<int>("padding");
        QTest::addColumn<bool>("preserveEmpty");
        QTest::addColumn<QByteArray>("lineBreak");
        // Lines of four bytes: with four paddings, wherever a piece ends, one of the files
        // has a CR LF split there.
        QTest::newRow("shifted by 0") << 0 << true << QByteArray("\r\n");
        QTest::newRow("shifted by 1") << 1 << true << QByteArray("\r\n");
        QTest::newRow("shifted by 2") << 2 << true << QByteArray("\r\n");
        QTest::newRow("shifted by 3") << 3 << false << QByteArray("\r\n");
        // Lines ending in CR alone: a line feed is far away or nowhere.
        QTest::newRow("CR alone") << 1 << false << QByteArray("\r");
    }
    void largeFilesReadInPieces() {
        QFETCH(int, padding);
        QFETCH(bool, preserveEmpty);
        QFETCH(QByteArray, lineBreak);
        // The file is built from the padding line, 1,100,000 short lines, one line of 4,300,000
        // bytes longer than a piece, then 20,000 lines of 0 to 36 letters ending in "é", whose
        // breaks cycle through CR LF, LF, CR and a doubled CR LF that adds an empty line.
        QByteArray bytes = QByteArray(padding, 'p') + "\n";
        bytes += QByteArray(QByteArray("ab") + lineBreak).repeated(1100000);
        bytes += QByteArray(4300000, 'L') + "\n"; // longer than a piece
        const char *breaks[] = {"\r\n", "\n", "\r", "\r\n\r\n"};
        for (int i = 0; i < 20000; ++i)
            bytes += QByteArray(i % 37, char('a' + i % 26)) + "\xC3\xA9" + breaks[i % 4];
        QTemporaryDir dir;
        const QString path = writeTestFile(dir, u"large.txt"_s, bytes);
        const Formats::LoadResult result = FileLoader(options(preserveEmpty)).load(path);
        QVERIFY(result.ok());
        QStringList expected;
        // The expected lines come from splitting the whole text at once, with blank lines dropped
        // by the same rule when they are not kept, so any fault at a piece boundary shows as a
        // difference.
        for (const QString &line : Batch::splitLines(QString::fromUtf8(bytes))) {
            if (preserveEmpty || !Batch::isBlank(line))
                expected.append(line);
        }
        // The sizes are compared first, so a mismatch reports two counts; the full comparison then
        // uses QVERIFY, which avoids printing two lists of over a million lines.
        QCOMPARE(result.lines.size(), expected.size());
        QVERIFY(result.lines == expected);
    }

    // A byte that is not UTF-8 anywhere in a large file, early or late in a piece, sends the
    // whole file to the legacy code page.
    void largeLegacyFile_data() {
        QTest::addColumn<int>("linesBefore");
        QTest::newRow("first line") << 0;
        QTest::newRow("second half of the first piece") << 900'000;
        QTest::newRow("last line") << 2'000'000;
    }
    void largeLegacyFile() {
        QFETCH(int, linesBefore);
        // 2,000,001 lines of four or six bytes, about 8 MB, so the single 0xE9 byte lands in the
        // first piece, late in the first piece, or in the last line.
        QByteArray bytes = QByteArray("ab\r\n").repeated(linesBefore);
        bytes += "caf\xE9\r\n";
        bytes += QByteArray("ab\r\n").repeated(2'000'000 - linesBefore);
        QTemporaryDir dir;
        const QString path = writeTestFile(dir, u"legacy.txt"_s, bytes);
        const Formats::LoadResult result = FileLoader(options(false)).load(path);
        QVERIFY(result.ok());
        QCOMPARE(result.lines.size(), 2'000'001);
        QCOMPARE(result.lines.at(linesBefore), u"café"_s);
        // When the odd line comes last, the final line is "café"; otherwise it is one of the "ab"
        // lines after it.
        QCOMPARE(result.lines.last(), linesBefore == 2'000'000 ? u"café"_s : u"ab"_s);
    }

    void languageFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        // Only lines that end in "}" once trimmed are kept, as untranslated entries. "{No}Nein"
        // has a translation and is dropped, and so is the blank line.
        QTest::newRow("untranslated only")
            << QByteArray("{Yes}\r\n{No}Nein\r\n\r\n  {Install Argos Translate?}  \r\n")
            << QStringList{u"Yes"_s, u"Install Argos Translate?"_s};
        QTest::newRow("brace alone gives an empty line") << QByteArray("}\n") << QStringList{u""_s};
        // The first and last characters are cut whatever they are: "ab}" gives "b", and a lone "}"
        // gives an empty line.
        QTest::newRow("first and last character removed")
            << QByteArray("ab}\n") << QStringList{u"b"_s};
        QTest::newRow("utf8 mark") << QByteArray("\xEF\xBB\xBF{Gr\xC3\xBC\xC3\x9F"
                                                 "e}")
                                   << QStringList{u"Grüße"_s};
        QTest::newRow("utf16 mark") << QByteArray("\xFF\xFE{\0x\0}\0", 8) << QStringList{u"x"_s};
    }
    void languageFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        // The ".lang.txt" ending selects the language file reader; the marker then reports that
        // ending.
        const QString path = writeTestFile(dir, u"German.lang.txt"_s, bytes);
        const Formats::LoadResult result = FileLoader(options(false)).load(path);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.lines, lines);
        QCOMPARE(result.marker, std::optional<QString>(u".lang.txt"_s));
    }

    // A language file must be UTF-8: the 0xE9 byte makes the load fail instead of falling back to
    // the code page, and no lines are returned.
    void languageFileNotUtf8() {
        QTemporaryDir dir;
        const QString path = writeTestFile(dir, u"Bad.lang.txt"_s, "{caf\xE9}\n");
        const Formats::LoadResult result = FileLoader(options(false)).load(path);
        QVERIFY(!result.ok());
        QVERIFY2(result.error.contains(u"Bad.lang.txt"_s), qPrintable(result.error));
        QVERIFY(result.lines.isEmpty());
    }

    // Extensions match in any case except ".lang.txt", which must be lower case. Legacy office
    // names need a converter program, or they load as plain text. Only the file name's own
    // extension counts, not a dot in a folder name.
    void kindByName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("converter");
        QTest::addColumn<int>("kind");
        using Kind = FileLoader::Kind;
        QTest::newRow("txt") << "Notes.TXT" << true << int(Kind::PlainText);
        QTest::newRow("language file") << "German.lang.txt" << true << int(Kind::LanguageFile);
        QTest::newRow("language test is case exact")
            << "German.LANG.TXT" << true << int(Kind::PlainText);
        QTest::newRow("docx any case") << "Report.DOCX" << false << int(Kind::Word);
        QTest::newRow("xlsx") << "book.xlsx" << false << int(Kind::Excel);
        QTest::newRow("doc converted") << "old.doc" << true << int(Kind::ConvertedWord);
        QTest::newRow("odt converted") << "a.odt" << true << int(Kind::ConvertedWord);
        QTest::newRow("xls converted") << "old.XLS" << true << int(Kind::ConvertedExcel);
        QTest::newRow("ods converted") << "a.ods" << true << int(Kind::ConvertedExcel);
        QTest::newRow("doc without converter") << "old.doc" << false << int(Kind::PlainText);
        QTest::newRow("xls without converter") << "old.xls" << false << int(Kind::PlainText);
        QTest::newRow("dot in folder only") << "dir.docx/file" << true << int(Kind::PlainText);
        QTest::newRow("no extension") << "README" << true << int(Kind::PlainText);
    }
    void kindByName() {
        QFETCH(QString, name);
        QFETCH(bool, converter);
        QFETCH(int, kind);
        LoadOptions o = options(false);
        o.officeProgram = converter ? u"/usr/bin/soffice"_s : QString();
        // The paths under /tmp are never written, so the kind comes from the name and the options
        // alone.
        QCOMPARE(int(FileLoader(o).kindOf(u"/tmp/"_s + name)), kind);
    }

    // Without LibreOffice a legacy Word file is read as text, as without Word.
    void legacyOfficeFileWithoutConverterIsText() {
        QTemporaryDir dir;
        const QString path = writeTestFile(dir, u"old.doc"_s, "line one\nline two\n");
        const Formats::LoadResult result = FileLoader(options(false)).load(path);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.lines, (QStringList{u"line one"_s, u"line two"_s}));
        QCOMPARE(result.marker, std::optional<QString>(QString()));
    }

    // Several files append in order; a failure keeps what came before and stops there.
    void severalFiles() {
        QTemporaryDir dir;
        const QString a = writeTestFile(dir, u"a.txt"_s, "1\n2\n");
        const QString b = writeTestFile(dir, u"b.txt"_s, "3\n");
        const QString lang = writeTestFile(dir, u"x.lang.txt"_s, "{k}\n");
        const QString missing = dir.filePath(u"missing.txt"_s);
        const FileLoader loader(options(false));

        // Lines from each file are appended in the order given, and filesRead counts the files
        // read.
        Formats::LoadResult result = loader.load(QStringList{a, b});
        QVERIFY(result.ok());
        QCOMPARE(result.lines, (QStringList{u"1"_s, u"2"_s, u"3"_s}));
        QCOMPARE(result.filesRead, 2);

        // Loading stops at the missing file: the lines of a are kept, b is never read, filesRead
        // stays 1, and failedFile names the missing path.
        result = loader.load(QStringList{a, missing, b});
        QVERIFY(!result.ok());
        QCOMPARE(result.lines, (QStringList{u"1"_s, u"2"_s}));
        QCOMPARE(result.failedFile, missing);
        QCOMPARE(result.filesRead, 1);
        QVERIFY2(result.error.contains(u"missing.txt"_s), qPrintable(result.error));

        // The last file decides the marker.
        QCOMPARE(loader.load(QStringList{a, lang}).marker, std::optional<QString>(u".lang.txt"_s));
        QCOMPARE(loader.load(QStringList{lang, a}).marker, std::optional<QString>(QString()));
    }

    void unreadableFiles() {
        QTemporaryDir dir;
        const FileLoader loader(options(false));
        // A folder cannot be read as a file; the error shows its path with native separators.
        const Formats::LoadResult folder = loader.load(dir.path());
        QVERIFY(!folder.ok());
        QVERIFY(folder.error.contains(QDir::toNativeSeparators(dir.path())));

        const QString locked = writeTestFile(dir, u"locked.txt"_s, "x");
        // With write rights only, the owner cannot read the file, so the load should fail; read
        // rights come back at once so the temporary folder can be removed.
        QFile(locked).setPermissions(QFileDevice::WriteOwner);
        const Formats::LoadResult result = loader.load(locked);
        QFile(locked).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Under an account that ignores permissions the load succeeds, so the test is skipped.
        if (result.ok())
            QSKIP("running with rights that ignore file permissions");
        QVERIFY2(result.error.contains(u"locked.txt"_s), qPrintable(result.error));
    }
};

QTEST_GUILESS_MAIN(TestTextFiles)
#include "tst_textfiles.moc"
