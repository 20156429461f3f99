/*
 * Tests the engine identifiers and the fixed lists the engines offer. EngineId values equal their
 * page indices and round-trip through engineIdName and engineFromName. Each engine's From and To
 * lists have fixed sizes and default indices, and selected entries keep their exact text. The
 * argos() list is checked against azure(), openAIFrom() against azure() plus a leading "Auto
 * Detect", the Apertium lists start empty, and the model lists are pinned. Most rows guard the
 * exact list contents, because entries are stored and restored by their text.
 */
#include "engines/engineid.h"
#include "engines/languageentry.h"
#include "engines/languagelists.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using Engines::EngineId;
using Engines::LanguageLists;

class TestLanguageLists : public QObject {
    Q_OBJECT
private slots:
    void engineNames_data();
    void engineNames();
    void unknownEngineNames_data();
    void unknownEngineNames();

    void boxes_data();
    void boxes();
    void everyEntryHasNameAndCode_data();
    void everyEntryHasNameAndCode();
    void entriesKeepTheirExactText_data();
    void entriesKeepTheirExactText();
    void argosListIsAzureLessMissingLanguages();
    void openAIFromIsAutoDetectThenAzure();
    void apertiumListsAreDynamic();

    void openAIModels();
    void ibmModels();
};

// The last column checks that int(id) equals the page index, so the enum order also serves as the
// page order.
void TestLanguageLists::engineNames_data() {
    QTest::addColumn<EngineId>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pageIndex");
    QTest::newRow("argos") << EngineId::Argos << "argos" << 0;
    QTest::newRow("azure") << EngineId::Azure << "azure" << 1;
    QTest::newRow("ibm") << EngineId::Ibm << "ibm" << 2;
    QTest::newRow("openai") << EngineId::OpenAI << "openai" << 3;
    QTest::newRow("apertium") << EngineId::Apertium << "apertium" << 4;
}

void TestLanguageLists::engineNames() {
    QFETCH(EngineId, id);
    QFETCH(QString, name);
    QFETCH(int, pageIndex);
    QCOMPARE(Engines::engineIdName(id), name);
    QCOMPARE(Engines::engineFromName(name), std::optional<EngineId>(id));
    QCOMPARE(int(id), pageIndex);
}

// engineFromName matches only the exact lower-case name: no case folding, no trimming and no
// prefixes.
void TestLanguageLists::unknownEngineNames_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("upper case") << "IBM";
    QTest::newRow("padded") << "ibm ";
    QTest::newRow("empty") << "";
    QTest::newRow("prefix") << "open";
    QTest::newRow("other") << "google";
}

void TestLanguageLists::unknownEngineNames() {
    QFETCH(QString, name);
    QVERIFY(!Engines::engineFromName(name).has_value());
}

// OpenAI's From list is azure() with "Auto Detect" in front, so it has 112 entries against 111,
// and its From default is 24, one more than 23.
void TestLanguageLists::boxes_data() {
    QTest::addColumn<EngineId>("engine");
    QTest::addColumn<int>("fromCount");
    QTest::addColumn<int>("toCount");
    QTest::addColumn<int>("fromDefault");
    QTest::addColumn<int>("toDefault");
    QTest::newRow("ibm") << EngineId::Ibm << 57 << 57 << 12 << 26;
    QTest::newRow("azure") << EngineId::Azure << 111 << 111 << 23 << 48;
    QTest::newRow("openai") << EngineId::OpenAI << 112 << 111 << 24 << 48;
    QTest::newRow("argos") << EngineId::Argos << 95 << 95 << 17 << 37;
}

// Whatever the engine, the default From entry must be "English [en]" and the default To entry
// "Japanese [ja]".
void TestLanguageLists::boxes() {
    QFETCH(EngineId, engine);
    QFETCH(int, fromCount);
    QFETCH(int, toCount);
    QFETCH(int, fromDefault);
    QFETCH(int, toDefault);
    const QStringList &from = LanguageLists::fromEntries(engine);
    const QStringList &to = LanguageLists::toEntries(engine);
    QCOMPARE(from.size(), fromCount);
    QCOMPARE(to.size(), toCount);
    QCOMPARE(LanguageLists::defaultFromIndex(engine), fromDefault);
    QCOMPARE(LanguageLists::defaultToIndex(engine), toDefault);
    QCOMPARE(from.at(fromDefault), QStringLiteral("English [en]"));
    QCOMPARE(to.at(toDefault), QStringLiteral("Japanese [ja]"));
    // A stored entry is restored by exact text, so a list must never hold one twice.
    QCOMPARE(QSet<QString>(from.cbegin(), from.cend()).size(), from.size());
}

// OpenAI is left out because its first From entry, "Auto Detect", has no code or name, and
// Apertium because its lists are empty.
void TestLanguageLists::everyEntryHasNameAndCode_data() {
    QTest::addColumn<EngineId>("engine");
    QTest::newRow("ibm") << EngineId::Ibm;
    QTest::newRow("azure") << EngineId::Azure;
    QTest::newRow("argos") << EngineId::Argos;
}

// Only checks that the lookup by name finds some entry, not that it finds this one.
void TestLanguageLists::everyEntryHasNameAndCode() {
    QFETCH(EngineId, engine);
    for (const QString &entry : LanguageLists::fromEntries(engine)) {
        QVERIFY2(!Engines::languageCodeOf(entry).isEmpty(), qPrintable(entry));
        QVERIFY2(!Engines::languageNameOf(entry).isEmpty(), qPrintable(entry));
        QVERIFY2(entry.endsWith(u']'), qPrintable(entry));
        // The command line must be able to reach every entry by its name.
        QCOMPARE(Engines::findEntryByLanguageName(LanguageLists::fromEntries(engine),
                                                  Engines::languageNameOf(entry)) >= 0,
                 true);
    }
}

// The rows pin irregular spellings: "fr-ca" in azure() but "fr-CA" in ibm(), the open parenthesis
// in the Uzbek entry, "Bangla" against "Bengali", and "Slovakian".
void TestLanguageLists::entriesKeepTheirExactText_data() {
    QTest::addColumn<EngineId>("engine");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("entry");
    QTest::newRow("azure first") << EngineId::Azure << 0 << "Afrikaans [af]";
    QTest::newRow("azure last") << EngineId::Azure << 110 << "Zulu [zu]";
    QTest::newRow("azure uzbek as written") << EngineId::Azure << 106 << "Uzbek (Latin [uz]";
    QTest::newRow("azure canada lower") << EngineId::Azure << 30 << "French (Canada) [fr-ca]";
    QTest::newRow("azure klingon") << EngineId::Azure << 53 << "Klingon (plqaD) [tlh-Piqd]";
    QTest::newRow("azure brazil") << EngineId::Azure << 77 << "Portuguese (Brazil) [pt]";
    QTest::newRow("azure portugal") << EngineId::Azure << 78 << "Portuguese (Portugal) [pt-pt]";
    QTest::newRow("azure bangla") << EngineId::Azure << 7 << "Bangla [bn]";
    QTest::newRow("ibm first") << EngineId::Ibm << 0 << "Arabic [ar]";
    QTest::newRow("ibm last") << EngineId::Ibm << 56 << "Welsh [cy]";
    QTest::newRow("ibm canada upper") << EngineId::Ibm << 16 << "French (Canada) [fr-CA]";
    QTest::newRow("ibm bokmal") << EngineId::Ibm << 37 << "Norwegian Bokmal [nb]";
    QTest::newRow("ibm slovakian") << EngineId::Ibm << 45 << "Slovakian [sk]";
    QTest::newRow("ibm bengali") << EngineId::Ibm << 2 << "Bengali [bn]";
    QTest::newRow("argos 0") << EngineId::Argos << 0 << "Albanian [sq]";
    QTest::newRow("argos 1") << EngineId::Argos << 1 << "Arabic [ar]";
    QTest::newRow("argos 2") << EngineId::Argos << 2 << "Armenian [hy]";
    QTest::newRow("argos chinese") << EngineId::Argos << 10 << "Chinese [zh]";
    QTest::newRow("argos after chinese") << EngineId::Argos << 11 << "Croatian [hr]";
    QTest::newRow("argos 93") << EngineId::Argos << 93 << "Yucatec Maya [yua]";
    QTest::newRow("argos 94") << EngineId::Argos << 94 << "Zulu [zu]";
    QTest::newRow("openai auto") << EngineId::OpenAI << 0 << "Auto Detect";
    QTest::newRow("openai first language") << EngineId::OpenAI << 1 << "Afrikaans [af]";
}

void TestLanguageLists::entriesKeepTheirExactText() {
    QFETCH(EngineId, engine);
    QFETCH(int, index);
    QFETCH(QString, entry);
    QCOMPARE(LanguageLists::fromEntries(engine).at(index), entry);
}

// argos() must lack each of the listed entries, and "Chinese [zh]" is the one entry allowed that
// is not in azure().
void TestLanguageLists::argosListIsAzureLessMissingLanguages() {
    const QStringList &argos = LanguageLists::argos();
    const QStringList &azure = LanguageLists::azure();
    for (const QString &absent :
         {u"Afrikaans [af]"_s, u"Chinese Simplified [zh-Hans]"_s, u"Kyrgyz (Cyrillic) [ky]"_s,
          u"Klingon [tlh-Latn]"_s, u"French (Canada) [fr-ca]"_s, u"Haitian Creole [ht]"_s})
        QVERIFY2(!argos.contains(absent), qPrintable(absent));
    // Every other entry comes from the Azure list, in the Azure order.
    qsizetype last = -1;
    // azure().indexOf returns -1 for an entry it lacks, and -1 is never above last, so any entry
    // other than "Chinese [zh]" that is missing from azure() also fails here.
    for (const QString &entry : argos) {
        if (entry == u"Chinese [zh]")
            continue;
        const qsizetype at = azure.indexOf(entry);
        QVERIFY2(at > last, qPrintable(entry));
        last = at;
    }
    QCOMPARE(argos.count(u"Chinese [zh]"_s), 1);
    QVERIFY(!azure.contains(u"Chinese [zh]"_s));
}

void TestLanguageLists::openAIFromIsAutoDetectThenAzure() {
    const QStringList &from = LanguageLists::openAIFrom();
    // mid(1) drops "Auto Detect", and the remaining entries must equal azure() in order.
    QCOMPARE(from.mid(1), LanguageLists::azure());
    QCOMPARE(LanguageLists::toEntries(EngineId::OpenAI), LanguageLists::azure());
    // The swap relies on a language standing one place lower in the From box.
    QCOMPARE(LanguageLists::defaultFromIndex(EngineId::OpenAI),
             LanguageLists::defaultFromIndex(EngineId::Azure) + 1);
}

// Apertium's lists are filled at run time, so the fixed lists are empty and the defaults are -1.
void TestLanguageLists::apertiumListsAreDynamic() {
    QVERIFY(LanguageLists::fromEntries(EngineId::Apertium).isEmpty());
    QVERIFY(LanguageLists::toEntries(EngineId::Apertium).isEmpty());
    QCOMPARE(LanguageLists::defaultFromIndex(EngineId::Apertium), -1);
    QCOMPARE(LanguageLists::defaultToIndex(EngineId::Apertium), -1);
}

void TestLanguageLists::openAIModels() {
    const QStringList expected{u"o1-preview"_s,  u"o1-mini"_s, u"gpt-4o"_s,       u"gpt-4o-mini"_s,
                               u"gpt-4-turbo"_s, u"gpt-4"_s,   u"gpt-3.5-turbo"_s};
    QCOMPARE(LanguageLists::openAIModels(), expected);
    QCOMPARE(LanguageLists::defaultOpenAIModel(), u"gpt-4o-mini"_s);
    // The default model must sit at index 3 of the list.
    QCOMPARE(LanguageLists::openAIModels().indexOf(LanguageLists::defaultOpenAIModel()), 3);
}

// Checks the 118 IBM model pairs: no duplicates, fixed first and last pairs, required and
// forbidden pairs, and each pair made of two codes from ibm().
void TestLanguageLists::ibmModels() {
    const QStringList &models = LanguageLists::ibmModels();
    QCOMPARE(models.size(), 118);
    QCOMPARE(QSet<QString>(models.cbegin(), models.cend()).size(), 118);
    QCOMPARE(models.first(), u"ar-en"_s);
    QCOMPARE(models.last(), u"zh-en"_s);
    for (const QString &pair : {u"en-fr-CA"_s, u"fr-CA-en"_s, u"en-zh-TW"_s, u"zh-TW-en"_s,
                                u"de-fr"_s, u"es-eu"_s, u"en-cnr"_s, u"ca-es"_s})
        QVERIFY2(models.contains(pair), qPrintable(pair));
    // "en-fr-ca" is refused because ibm() writes that code as "fr-CA", and "en-en" because a pair
    // never maps a language to itself.
    for (const QString &pair : {u"en-fr-ca"_s, u"ja-de"_s, u"en-en"_s, u"fr-CA-fr"_s})
        QVERIFY2(!models.contains(pair), qPrintable(pair));
    // Every model pairs two codes of the IBM language list.
    QSet<QString> codes;
    for (const QString &entry : LanguageLists::ibm())
        codes.insert(Engines::languageCodeOf(entry));
    for (const QString &pair : models) {
        bool split = false;
        // Codes can contain dashes, so every dash is tried as the split point; for "fr-CA-en" the
        // first dash gives "fr" and "CA-en", which fails, and the second gives "fr-CA" and "en",
        // which passes.
        for (qsizetype dash = pair.indexOf(u'-'); dash > 0; dash = pair.indexOf(u'-', dash + 1)) {
            if (codes.contains(pair.first(dash)) && codes.contains(pair.sliced(dash + 1)))
                split = true;
        }
        QVERIFY2(split, qPrintable(pair));
    }
}

QTEST_GUILESS_MAIN(TestLanguageLists)
#include "tst_languagelists.moc"
