/*
 * Checks the language files and LanguageCodes.csv that ship in the build's Languages folder, using
 * the real data rather than made-up files. It checks that each user LANGID in the table picks the
 * expected file, that every CSV line reaches a shipped file and together they reach all of them,
 * and that each file translates exactly the known keys while keeping placeholders, percent signs
 * and access keys. It also checks that each file kind's dialog name is a known key. cleanup resets
 * InterfaceTexts after each test because loadFrom leaves static state behind.
 */
#include "formats/common/filekinds.h"
#include "localisation/interfacetexts.h"
#include "localisation/knownkeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using Localisation::InterfaceTexts;

// The language files and LanguageCodes.csv that ship with the program, as the build copies
// them beside the executables.
class TestLanguageFiles : public QObject {
    Q_OBJECT
private:
    // The path is fixed at compile time from the build's binary directory, so these tests fail if
    // the build has not copied the Languages folder there.
    const QString m_folder = QStringLiteral(MIRELUND_BIN_DIR "/Languages");

    // Returns plain files only, sorted by name, so that the data rows come out in a stable order.
    QStringList shippedFiles() const {
        return QDir(m_folder).entryList({u"*.lang.txt"_s}, QDir::Files, QDir::Name);
    }

private slots:
    void cleanup() { InterfaceTexts::reset(); }

    void userLanguageChoosesFile_data();
    void userLanguageChoosesFile();
    void everyLineMapsToAShippedFile();
    void translatesEveryKnownKey_data();
    void translatesEveryKnownKey();
    void everyKindOfFileHasItsName();
};

// The rows with an empty file name expect no language file at all, so English and unmapped
// languages keep the built-in texts.
void TestLanguageFiles::userLanguageChoosesFile_data() {
    QTest::addColumn<int>("langId");
    QTest::addColumn<QString>("file");
    QTest::newRow("de-DE") << 1031 << "German.lang.txt";
    QTest::newRow("de-AT") << 3079 << "German.lang.txt";
    QTest::newRow("de-CH") << 2055 << "German.lang.txt";
    QTest::newRow("fr-FR") << 1036 << "French.lang.txt";
    QTest::newRow("fr-BE") << 2060 << "French.lang.txt";
    QTest::newRow("fr-CA") << 3084 << "French.lang.txt";
    QTest::newRow("fr-CH") << 4108 << "French.lang.txt";
    QTest::newRow("es-ES") << 3082 << "Spanish.lang.txt";
    QTest::newRow("es-ES traditional") << 1034 << "Spanish.lang.txt";
    QTest::newRow("es-MX") << 2058 << "Spanish.lang.txt";
    QTest::newRow("es-AR") << 11274 << "Spanish.lang.txt";
    QTest::newRow("es-US") << 21514 << "Spanish.lang.txt";
    QTest::newRow("es-419") << 22538 << "Spanish.lang.txt";
    QTest::newRow("tr-TR") << 1055 << "Turkish.lang.txt";
    QTest::newRow("ja-JP") << 1041 << "Japanese.lang.txt";
    QTest::newRow("en-US") << 1033 << "";
    QTest::newRow("en-GB") << 2057 << "";
    QTest::newRow("pt-BR") << 1046 << "";
}

void TestLanguageFiles::userLanguageChoosesFile() {
    QFETCH(int, langId);
    QFETCH(QString, file);
    QCOMPARE(InterfaceTexts::loadFrom(m_folder, quint16(langId)), QString());
    // QFileInfo of an empty path gives an empty file name, so the rows that expect nothing compare
    // correctly with "".
    QCOMPARE(QFileInfo(InterfaceTexts::loadedFile()).fileName(), file);
}

// Parses the CSV separately from InterfaceTexts. Every LANGID must be in 1 to 65535, so the
// quint16 cast loses nothing; each must load some file; and the set of files reached must equal
// the shipped set, so no file is left unreachable.
void TestLanguageFiles::everyLineMapsToAShippedFile() {
    QFile csv(m_folder + u"/LanguageCodes.csv");
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    QVERIFY2(bytes.startsWith("\xEF\xBB\xBF"), "LanguageCodes.csv is UTF-8 with a BOM");
    QSet<QString> reached;
    QSet<int> seen;
    // mid(3) drops the three-byte mark checked above; a CR left at a line end is removed by
    // trimming the LANGID part.
    for (const QByteArray &line : bytes.mid(3).split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        bool ok = false;
        const int langId = line.left(line.indexOf(',')).trimmed().toInt(&ok);
        QVERIFY2(ok && langId > 0 && langId < 65536, line.constData());
        QVERIFY2(!seen.contains(langId), line.constData()); // a later duplicate would never count
        seen.insert(langId);
        QCOMPARE(InterfaceTexts::loadFrom(m_folder, quint16(langId)), QString());
        QVERIFY2(!InterfaceTexts::loadedFile().isEmpty(), line.constData());
        reached.insert(QFileInfo(InterfaceTexts::loadedFile()).fileName());
    }
    const QStringList files = shippedFiles();
    QCOMPARE(reached, QSet<QString>(files.cbegin(), files.cend()));
}

// Adds one row per shipped file, and fails right away if no files were found, so an empty folder
// cannot pass unnoticed.
void TestLanguageFiles::translatesEveryKnownKey_data() {
    QTest::addColumn<QString>("file");
    const QStringList files = shippedFiles();
    QVERIFY(!files.isEmpty());
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << file;
}

// Reads the file as UTF-8 and removes the BOM, then treats each line that starts with "{" as an
// entry. Every key must be a known key and appear only once. Then every known key must be present
// with a translation that is not blank and that keeps the same counts of "%s", "%" and "&" as the
// key.
void TestLanguageFiles::translatesEveryKnownKey() {
    QFETCH(QString, file);
    QFile f(m_folder + u'/' + file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    const QStringList &known = Localisation::knownKeys();
    QHash<QString, QString> entries;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.startsWith(u'{'))
            continue;
        const qsizetype close = line.indexOf(u'}');
        // The line starts with "{", so a "}" can never be at index 0; this check fails only when
        // no closing brace exists.
        QVERIFY2(close > 0, qPrintable(line));
        const QString key = line.mid(1, close - 1);
        QVERIFY2(known.contains(key), qPrintable(u"unknown key: "_s + key));
        QVERIFY2(!entries.contains(key), qPrintable(u"duplicate key: "_s + key));
        entries.insert(key, line.mid(close + 1));
    }
    for (const QString &key : known) {
        QVERIFY2(entries.contains(key), qPrintable(u"missing: "_s + key));
        const QString translation = entries.value(key);
        QVERIFY2(!translation.trimmed().isEmpty(), qPrintable(u"empty: "_s + key));
        QCOMPARE(translation.count(u"%s"_s), key.count(u"%s"_s));
        // Counting every "%" as well as "%s" also rejects a translation that adds a bare "%",
        // which formatText would leave in the text.
        QCOMPARE(translation.count(u'%'), key.count(u'%'));
        // A caption with an access key keeps one in every language ("&Add", "追加(&A)").
        QVERIFY2(translation.count(u'&') == key.count(u'&'), qPrintable(u"access key: "_s + key));
    }
}

// The dialogs name every kind of file by the table of kinds: each name is a key the language
// files translate.
void TestLanguageFiles::everyKindOfFileHasItsName() {
    // The name is the dialog filter text before " (". If the filter has no " (", indexOf gives -1
    // and left returns the whole filter, which must then be a key itself.
    const QStringList &known = Localisation::knownKeys();
    for (const Formats::FileKind &kind : Formats::fileKinds()) {
        const QString filter = kind.dialogFilter();
        const QString name = filter.left(filter.indexOf(QStringLiteral(" (")));
        QVERIFY2(known.contains(name), qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(TestLanguageFiles)
#include "tst_languagefiles.moc"
