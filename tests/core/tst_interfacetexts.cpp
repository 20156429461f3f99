/*
 * Tests InterfaceTexts, which reads LanguageCodes.csv from a folder, picks the language file that
 * the CSV maps to a numeric LANGID, and answers `text` lookups from `{key}translation` lines,
 * returning the key itself when no translation applies. Each test builds a temporary folder with
 * writeTestFile and then calls loadFrom. loadFrom returns an empty string both when a file loads
 * and when nothing is chosen, and returns an error message only when a chosen file cannot be read
 * or decoded. After that the test checks loadedFile, languageFiles, languagesFolder, text and the
 * free functions tr and formatText. InterfaceTexts keeps static state, so cleanup resets it after
 * every test function.
 */
#include "localisation/interfacetexts.h"

#include "testfiles.h"
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Localisation::InterfaceTexts;

namespace {

// Writes the byte-order mark before the encoded text, so the CSV rows can check that each UTF-16
// byte order is detected from its mark.
QByteArray utf16(QStringConverter::Encoding encoding, const QString &text) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder(text);
}

// A folder with one language file holding `content`, mapped from LANGID 1031.
struct LanguageFolder {
    // QTemporaryDir deletes the folder when the struct is destroyed, so the struct must outlive
    // loadFrom and every lookup that follows it.
    QTemporaryDir dir;
    // The CSV line ends in CR LF, so every lookup row also goes through CSV parsing with Windows
    // line ends.
    explicit LanguageFolder(const QByteArray &content) {
        writeTestFile(dir.filePath(u"LanguageCodes.csv"_s), "1031,German.lang.txt\r\n");
        writeTestFile(dir.filePath(u"German.lang.txt"_s), content);
    }
};

} // namespace

class TestInterfaceTexts : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function and after every data row, so a language loaded by one row is
    // never seen by the next.
    void cleanup() { InterfaceTexts::reset(); }

    void withoutFolderKeysStayEnglish();
    void choosesFileByLangId_data();
    void choosesFileByLangId();
    void listsOnlyLanguageFiles();
    void lookup_data();
    void lookup();
    void formatsKeepWorking();
    void invalidUtf8IsReported();
    void unreadableFileIsReported();
    void resetForgetsTheLanguage();
};

// A folder that does not exist is not an error: nothing loads and no files are listed, yet
// languagesFolder still reports the path it was given, and both text and tr hand the key back
// unchanged.
void TestInterfaceTexts::withoutFolderKeysStayEnglish() {
    QTemporaryDir dir;
    const QString missing = dir.filePath(u"Languages"_s);
    QCOMPARE(InterfaceTexts::loadFrom(missing, 1031), QString());
    QCOMPARE(InterfaceTexts::loadedFile(), QString());
    QVERIFY(InterfaceTexts::languageFiles().isEmpty());
    QCOMPARE(InterfaceTexts::languagesFolder(), missing);
    QCOMPARE(InterfaceTexts::text(u"Yes"_s), u"Yes"_s);
    QCOMPARE(Localisation::tr(u"Send"_s), u"Send"_s);
}

// The rows set the CSV parsing rules: fields are trimmed, the first line whose LANGID matches
// decides the outcome, that line's file must exist and end in .lang.txt in any letter case, and
// the CSV may be UTF-8 or UTF-16 with a mark, or a legacy code page without one.
void TestInterfaceTexts::choosesFileByLangId_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("files"); // created in the folder, each holding "{Yes}" + name
    QTest::addColumn<int>("langId");
    QTest::addColumn<QString>("loaded"); // file name, or empty when nothing loads

    const QStringList germanFrench{u"German.lang.txt"_s, u"French.lang.txt"_s};
    QTest::newRow("plain") << QByteArray("1036,French.lang.txt\n1031,German.lang.txt\n")
                           << germanFrench << 1031 << u"German.lang.txt"_s;
    QTest::newRow("spaces and tabs around fields")
        << QByteArray(" \t1031 ,  German.lang.txt \t\r\n") << germanFrench << 1031
        << u"German.lang.txt"_s;
    // Both lines map 1031 to files that exist, and the earlier line wins.
    QTest::newRow("first matching line counts")
        << QByteArray("1031,French.lang.txt\r\n1031,German.lang.txt\r\n") << germanFrench << 1031
        << u"French.lang.txt"_s;
    // The first 1031 line names "German.lang.txt,x", which does not exist, so nothing loads even
    // though the next line names a file that does; the first matching line is final and is not
    // skipped over.
    QTest::newRow("second comma belongs to the name")
        << QByteArray("1031,German.lang.txt,x\n1031,French.lang.txt\n") << germanFrench << 1031
        << QString();
    // A header and a line without a comma fail to give a LANGID and are passed over, and the last
    // line loads even though it has no line end.
    QTest::newRow("lines without comma and headers skipped")
        << QByteArray("LANGID,File\nnothing here\n\n1031,German.lang.txt") << germanFrench << 1031
        << u"German.lang.txt"_s;
    // "01031" does not match LANGID 1031, so a leading zero keeps a line from matching.
    QTest::newRow("leading zero is another number")
        << QByteArray("01031,German.lang.txt\n") << germanFrench << 1031 << QString();
    QTest::newRow("no line for the langid")
        << QByteArray("1036,French.lang.txt\n") << germanFrench << 1031 << QString();
    // The file is found whatever the letter case in the CSV, and loadedFile reports the name as it
    // is spelled on disk.
    QTest::newRow("name differs in letter case")
        << QByteArray("1031,gERMAN.LANG.TXT\n") << germanFrench << 1031 << u"German.lang.txt"_s;
    QTest::newRow("file ending with capital L")
        << QByteArray("1031,German.Lang.txt\n") << QStringList{u"German.Lang.txt"_s} << 1031
        << u"German.Lang.txt"_s;
    QTest::newRow("mapped file missing")
        << QByteArray("1031,Dutch.lang.txt\n") << germanFrench << 1031 << QString();
    // The file exists but lacks the .lang.txt ending, so it is refused.
    QTest::newRow("mapped name without lang.txt")
        << QByteArray("1031,German.txt\n") << QStringList{u"German.txt"_s} << 1031 << QString();
    // A comma followed by nothing gives an empty name, which loads nothing.
    QTest::newRow("empty name") << QByteArray("1031,\n") << germanFrench << 1031 << QString();
    // CR alone ends a line, so the second mapping is read as its own line.
    QTest::newRow("CR-only line ends") << QByteArray("1036,French.lang.txt\r1031,German.lang.txt\r")
                                       << germanFrench << 1031 << u"German.lang.txt"_s;
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF"
                                                  "1031,German.lang.txt\r\n")
                                    << germanFrench << 1031 << u"German.lang.txt"_s;
    QTest::newRow("UTF-16 LE with BOM")
        << utf16(QStringConverter::Utf16LE, u"1036,French.lang.txt\r\n1031,German.lang.txt\r\n"_s)
        << germanFrench << 1031 << u"German.lang.txt"_s;
    QTest::newRow("UTF-16 BE with BOM")
        << utf16(QStringConverter::Utf16BE, u"1031,German.lang.txt\r\n"_s) << germanFrench << 1031
        << u"German.lang.txt"_s;
    // Without a byte-order mark the legacy code page applies: 0xE7 is "ç" in windows-1252.
    QTest::newRow("legacy code page")
        << QByteArray("1036,Fran\xE7"
                      "ais.lang.txt\n")
        << QStringList{u"Fran\u00E7ais.lang.txt"_s} << 1036 << u"Fran\u00E7ais.lang.txt"_s;
    // A five-digit LANGID still fits the quint16 parameter and is matched.
    QTest::newRow("high langid") << QByteArray("22538,Spanish.lang.txt\n")
                                 << QStringList{u"Spanish.lang.txt"_s} << 22538
                                 << u"Spanish.lang.txt"_s;
}

// Each file created here holds "{Yes}" followed by its own name, so text("Yes") shows which file
// was loaded, and a result of "Yes" shows that none was.
void TestInterfaceTexts::choosesFileByLangId() {
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, files);
    QFETCH(int, langId);
    QFETCH(QString, loaded);

    QTemporaryDir dir;
    writeTestFile(dir.filePath(u"LanguageCodes.csv"_s), csv);
    for (const QString &name : files)
        writeTestFile(dir.filePath(name), "{Yes}" + name.toUtf8() + "\n");

    // loadFrom must return no error even in rows where no file is chosen.
    QCOMPARE(InterfaceTexts::loadFrom(dir.path(), quint16(langId)), QString());
    if (loaded.isEmpty()) {
        QCOMPARE(InterfaceTexts::loadedFile(), QString());
        QCOMPARE(InterfaceTexts::text(u"Yes"_s), u"Yes"_s);
    } else {
        // loadedFile gives the full path inside the folder, not only the file name.
        QCOMPARE(InterfaceTexts::loadedFile(), dir.filePath(loaded));
        QCOMPARE(InterfaceTexts::text(u"Yes"_s), loaded);
    }
}

// languageFiles lists the plain files ending in .lang.txt in any letter case and returns their
// bare names, so notes.txt, the CSV and the directory named Folder.lang.txt are all left out.
void TestInterfaceTexts::listsOnlyLanguageFiles() {
    QTemporaryDir dir;
    writeTestFile(dir.filePath(u"German.lang.txt"_s), "");
    writeTestFile(dir.filePath(u"Old.LANG.TXT"_s), "");
    writeTestFile(dir.filePath(u"notes.txt"_s), "");
    writeTestFile(dir.filePath(u"LanguageCodes.csv"_s), "1031,Folder.lang.txt\n");
    QVERIFY(QDir(dir.path()).mkdir(u"Folder.lang.txt"_s));

    QCOMPARE(InterfaceTexts::loadFrom(dir.path(), 1031), QString());
    QStringList files = InterfaceTexts::languageFiles();
    // Sorting makes the comparison independent of the order in which the folder is listed.
    files.sort();
    QCOMPARE(files, (QStringList{u"German.lang.txt"_s, u"Old.LANG.TXT"_s}));
    // A folder is never a language file, even when the list names it.
    QCOMPARE(InterfaceTexts::loadedFile(), QString());
}

// The rows set the entry rules: an entry line starts with "{" in its first column, the key runs to
// the first "}" and is compared with letter case, and the translation is the rest of the line
// exactly as written.
void TestInterfaceTexts::lookup_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QByteArray basic = "{Yes}Ja\n{No}Nein\n";
    QTest::newRow("found") << basic << u"No"_s << u"Nein"_s;
    QTest::newRow("not listed") << basic << u"Send"_s << u"Send"_s;
    QTest::newRow("key letter case counts") << basic << u"yes"_s << u"yes"_s;
    QTest::newRow("space after brace kept") << QByteArray("{Yes} Ja \n") << u"Yes"_s << u" Ja "_s;
    // The first "{Yes}" line wins even though it is empty, and an empty translation gives back the
    // key, so the later "Ja" is never reached.
    QTest::newRow("empty translation gives key")
        << QByteArray("{Yes}\n{Yes}Ja\n") << u"Yes"_s << u"Yes"_s;
    QTest::newRow("first of duplicates")
        << QByteArray("{Yes}Ja\n{Yes}Jawohl\n") << u"Yes"_s << u"Ja"_s;
    // The key "Yes please" does not match "Yes", so keys are compared whole and never by prefix.
    QTest::newRow("longer key does not match")
        << QByteArray("{Yes please}Ja bitte\n{Yes}Ja\n") << u"Yes"_s << u"Ja"_s;
    QTest::newRow("indented entry is no entry") << QByteArray(" {Yes}Ja\n") << u"Yes"_s << u"Yes"_s;
    // "# {No}Nein" does not start with a brace, so it is not an entry, and the later "{No}Nee"
    // gives the answer.
    QTest::newRow("notes and blank lines ignored")
        << QByteArray("German interface texts\n\n# {No}Nein\n{No}Nee\n") << u"No"_s << u"Nee"_s;
    // Only the first "}" closes the key, so later braces stay in the translation.
    QTest::newRow("closing brace in translation")
        << QByteArray("{Yes}Ja} oder {so}\n") << u"Yes"_s << u"Ja} oder {so}"_s;
    QTest::newRow("CR-only line ends") << QByteArray("{Yes}Ja\r{No}Nein\r") << u"No"_s << u"Nein"_s;
    QTest::newRow("CR LF line ends")
        << QByteArray("{Yes}Ja\r\n{No}Nein\r\n") << u"Yes"_s << u"Ja"_s;
    QTest::newRow("BOM skipped") << QByteArray("\xEF\xBB\xBF{Yes}Ja\n") << u"Yes"_s << u"Ja"_s;
    // Multi-byte UTF-8 sequences in the translation must decode into the expected QString,
    // character for character.
    QTest::newRow("non-ASCII text")
        << QByteArray("{Install Argos Translate?}Argos Translate\xE3\x82\x92\xE3\x82\xA4\xE3\x83"
                      "\xB3\xE3\x82\xB9\xE3\x83\x88\xE3\x83\xBC\xE3\x83\xAB\xE3\x81\x97\xE3\x81"
                      "\xBE\xE3\x81\x99\xE3\x81\x8B?\n")
        << u"Install Argos Translate?"_s
        << u"Argos Translate\u3092\u30A4\u30F3\u30B9\u30C8\u30FC\u30EB\u3057\u307E\u3059\u304B?"_s;
    // An empty file still loads, and every key falls back to itself.
    QTest::newRow("empty file") << QByteArray() << u"Yes"_s << u"Yes"_s;
}

// Checking that loadedFile is set makes sure a key coming back unchanged is due to the lookup
// rules and not to a failed load.
void TestInterfaceTexts::lookup() {
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    LanguageFolder folder(content);
    QCOMPARE(InterfaceTexts::loadFrom(folder.dir.path(), 1031), QString());
    QVERIFY(!InterfaceTexts::loadedFile().isEmpty());
    QCOMPARE(InterfaceTexts::text(key), expected);
}

// tr looks up the translation and formatText puts the argument in place of "%s", so a translated
// format with a placeholder still receives its value.
void TestInterfaceTexts::formatsKeepWorking() {
    LanguageFolder folder("{About %s}\xC3\x9C"
                          "ber %s\n");
    QCOMPARE(InterfaceTexts::loadFrom(folder.dir.path(), 1031), QString());
    QCOMPARE(Localisation::formatText(Localisation::tr(u"About %s"_s), u"Mirelund"_s),
             u"\u00DCber Mirelund"_s);
    // A product name with "%" in it, or a translation with other "%" signs, stays literal.
    QCOMPARE(Localisation::formatText(u"%1 About %s %s"_s, u"50%"_s), u"%1 About 50% %s"_s);
    // With no "%s" the text comes back unchanged and the argument is dropped.
    QCOMPARE(Localisation::formatText(u"no place"_s, u"x"_s), u"no place"_s);
}

// The "No" line holds bytes that are not valid UTF-8, so the whole file is rejected: the error
// names the file and the encoding, nothing is loaded, and even the valid "Yes" line before it is
// not used.
void TestInterfaceTexts::invalidUtf8IsReported() {
    LanguageFolder folder("{Yes}Ja\n{No}N\xFF\xFEin\n");
    const QString error = InterfaceTexts::loadFrom(folder.dir.path(), 1031);
    QVERIFY(error.contains(u"German.lang.txt"_s));
    QVERIFY(error.contains(u"UTF-8"_s));
    QCOMPARE(InterfaceTexts::loadedFile(), QString());
    QCOMPARE(InterfaceTexts::text(u"Yes"_s), u"Yes"_s);
}

// Setting only the owner's write permission makes the file unreadable, unless the process can read
// any file anyway; the test opens the file first and skips in that case.
void TestInterfaceTexts::unreadableFileIsReported() {
    LanguageFolder folder("{Yes}Ja\n");
    const QString path = folder.dir.filePath(u"German.lang.txt"_s);
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    if (QFile(path).open(QIODevice::ReadOnly))
        QSKIP("Running with privileges that read any file");
    const QString error = InterfaceTexts::loadFrom(folder.dir.path(), 1031);
    QVERIFY(error.startsWith(u"Unable to read the language file "_s));
    // The error shows the path with the platform's native separators.
    QVERIFY(error.contains(QDir::toNativeSeparators(path)));
    QCOMPARE(InterfaceTexts::text(u"Yes"_s), u"Yes"_s);
}

// After reset the earlier translation is gone and text falls back to the key.
void TestInterfaceTexts::resetForgetsTheLanguage() {
    LanguageFolder folder("{Yes}Ja\n");
    QCOMPARE(InterfaceTexts::loadFrom(folder.dir.path(), 1031), QString());
    QCOMPARE(InterfaceTexts::text(u"Yes"_s), u"Ja"_s);
    InterfaceTexts::reset();
    QCOMPARE(InterfaceTexts::loadedFile(), QString());
    QCOMPARE(InterfaceTexts::text(u"Yes"_s), u"Yes"_s);
    // Loading again replaces the earlier state instead of adding to it.
    QCOMPARE(InterfaceTexts::loadFrom(folder.dir.path(), 1036), QString());
    // The CSV has no line for 1036, so nothing loads, and "Yes" is no longer translated even
    // though the earlier load had translated it.
    QCOMPARE(InterfaceTexts::text(u"Yes"_s), u"Yes"_s);
}

// Builds main with a QCoreApplication, since none of these tests needs widgets.
QTEST_GUILESS_MAIN(TestInterfaceTexts)
#include "tst_interfacetexts.moc"
