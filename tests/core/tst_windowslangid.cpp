/*
 * Data-driven QTest cases check three functions of Localisation: windowsLangId maps a locale tag
 * to a Windows LANGID, ansiCodePage maps a LANGID to an ANSI code page, and systemLangId never
 * returns zero. Each *_data function builds a table, and QTest runs the matching test once per
 * row, reading the columns with QFETCH. The row name only labels a failure. The langIdOfTag rows
 * fix how tags are normalised: underscores or dashes, an encoding suffix, a script subtag, letter
 * case, a language with no region, a region not listed, and tags that give 0.
 */
#include "localisation/windowslangid.h"

#include <QTest>

class TestWindowsLangId : public QObject {
    Q_OBJECT
private slots:
    void langIdOfTag_data();
    void langIdOfTag();
    void codePage_data();
    void codePage();
    void systemLangIdIsAlwaysSome();
};

void TestWindowsLangId::langIdOfTag_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("langId");
    QTest::newRow("de-DE") << "de-DE" << 1031;
    QTest::newRow("de-AT") << "de-AT" << 3079;
    // "de_CH" and "de_DE.UTF-8" show that the POSIX form is accepted. The underscore counts as a
    // separator and the ".UTF-8" suffix is ignored, so the second gives the same 1031 as "de-DE".
    QTest::newRow("de-CH posix") << "de_CH" << 2055;
    QTest::newRow("posix with encoding") << "de_DE.UTF-8" << 1031;
    QTest::newRow("script inserted by Qt") << "de-Latn-DE" << 1031;
    QTest::newRow("language alone") << "de" << 1031;
    // "de-BE" has no entry of its own, so it falls back to the bare language's value, the same
    // 1031 that "de" gives.
    QTest::newRow("unlisted region") << "de-BE" << 1031;
    // Case is not significant in either subtag: "DE-de" must give 1031, just as "de-DE" does.
    QTest::newRow("letter case") << "DE-de" << 1031;
    QTest::newRow("pt-BR") << "pt-BR" << 1046;
    QTest::newRow("pt-PT") << "pt-PT" << 2070;
    QTest::newRow("pt-Latn-BR") << "pt-Latn-BR" << 1046;
    QTest::newRow("pt alone") << "pt" << 1046;
    QTest::newRow("zh-Hans-CN") << "zh-Hans-CN" << 2052;
    QTest::newRow("zh-Hant-TW") << "zh-Hant-TW" << 1028;
    QTest::newRow("zh-Hant-HK") << "zh-Hant-HK" << 3076;
    QTest::newRow("zh-Hans-SG") << "zh-Hans-SG" << 4100;
    // For Chinese the script picks the value when no region is given. "zh-Hant" gives the Taiwan
    // value 1028, while "zh" alone gives the PRC value 2052.
    QTest::newRow("zh-Hant alone") << "zh-Hant" << 1028;
    QTest::newRow("zh-CN") << "zh-CN" << 2052;
    QTest::newRow("zh-TW") << "zh-TW" << 1028;
    QTest::newRow("zh alone") << "zh" << 2052;
    QTest::newRow("en-US") << "en-US" << 1033;
    QTest::newRow("en-GB") << "en-GB" << 2057;
    QTest::newRow("en alone") << "en" << 1033;
    QTest::newRow("fr-FR") << "fr-FR" << 1036;
    QTest::newRow("fr-CA") << "fr-CA" << 3084;
    QTest::newRow("es-ES") << "es-ES" << 3082;
    QTest::newRow("es-MX") << "es-MX" << 2058;
    QTest::newRow("es-419") << "es-419" << 22538;
    QTest::newRow("es alone") << "es" << 3082;
    QTest::newRow("tr-TR") << "tr-TR" << 1055;
    QTest::newRow("ja-JP") << "ja-JP" << 1041;
    QTest::newRow("ko-KR") << "ko-KR" << 1042;
    QTest::newRow("ru-RU") << "ru-RU" << 1049;
    QTest::newRow("it-IT") << "it-IT" << 1040;
    QTest::newRow("nl-BE") << "nl-BE" << 2067;
    QTest::newRow("nb-NO") << "nb-NO" << 1044;
    QTest::newRow("sv-FI") << "sv-FI" << 2077;
    QTest::newRow("sr-Latn-RS") << "sr-Latn-RS" << 9242;
    QTest::newRow("sr-Cyrl-RS") << "sr-Cyrl-RS" << 10266;
    // Serbian without a script gives the Cyrillic value 10266, not the Latin 9242.
    QTest::newRow("sr-RS") << "sr-RS" << 10266;
    QTest::newRow("ar-EG") << "ar-EG" << 3073;
    // Tags that name no known language give 0. This covers the C locale, the empty string and a
    // made-up "xx-YY".
    QTest::newRow("C locale") << "C" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("unknown") << "xx-YY" << 0;
}

void TestWindowsLangId::langIdOfTag() {
    QFETCH(QString, tag);
    QFETCH(int, langId);
    // The result is cast to int so that QCOMPARE compares it with the int column, both sides
    // having the same type.
    QCOMPARE(int(Localisation::windowsLangId(tag)), langId);
}

void TestWindowsLangId::codePage_data() {
    QTest::addColumn<int>("langId");
    QTest::addColumn<int>("codePage");
    QTest::newRow("German") << 1031 << 1252;
    QTest::newRow("English") << 1033 << 1252;
    QTest::newRow("Portuguese") << 1046 << 1252;
    QTest::newRow("Polish") << 1045 << 1250;
    QTest::newRow("Croatian") << 1050 << 1250;
    // The script alone changes the code page here: Serbian Latin gives 1250 and Serbian Cyrillic
    // gives 1251. Azerbaijani follows the same pattern further down.
    QTest::newRow("Serbian Latin") << 9242 << 1250;
    QTest::newRow("Serbian Cyrillic") << 10266 << 1251;
    QTest::newRow("Russian") << 1049 << 1251;
    QTest::newRow("Greek") << 1032 << 1253;
    QTest::newRow("Turkish") << 1055 << 1254;
    QTest::newRow("Azerbaijani Latin") << 1068 << 1254;
    QTest::newRow("Azerbaijani Cyrillic") << 2092 << 1251;
    QTest::newRow("Hebrew") << 1037 << 1255;
    QTest::newRow("Arabic") << 3073 << 1256;
    QTest::newRow("Lithuanian") << 1063 << 1257;
    QTest::newRow("Vietnamese") << 1066 << 1258;
    QTest::newRow("Thai") << 1054 << 874;
    QTest::newRow("Japanese") << 1041 << 932;
    QTest::newRow("Chinese PRC") << 2052 << 936;
    QTest::newRow("Chinese Singapore") << 4100 << 936;
    QTest::newRow("Chinese Taiwan") << 1028 << 950;
    QTest::newRow("Chinese Hong Kong") << 3076 << 950;
    QTest::newRow("Korean") << 1042 << 949;
    // A LANGID of 0 falls back to 1252, the same page the German and English rows give.
    QTest::newRow("unknown") << 0 << 1252;
}

void TestWindowsLangId::codePage() {
    QFETCH(int, langId);
    QFETCH(int, codePage);
    // The int column is narrowed to quint16 before the call.
    QCOMPARE(Localisation::ansiCodePage(quint16(langId)), codePage);
}

void TestWindowsLangId::systemLangIdIsAlwaysSome() {
    // Even a locale without a language (the "C" locale of the test run) must give a LANGID,
    // English (United States), so that LanguageCodes.csv can map it.
    QVERIFY(Localisation::systemLangId() != 0);
}

QTEST_GUILESS_MAIN(TestWindowsLangId)
#include "tst_windowslangid.moc"
