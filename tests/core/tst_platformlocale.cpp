/*
 * Data-driven Qt tests for the platform locale helpers and the legacy code page codec. Each test
 * slot reads one row at a time from its matching _data table. The tests check which code page and
 * list separator a locale gets, that encoding and decoding give back the same text and bytes, and
 * how characters that a code page cannot hold are replaced and reported.
 */
#include <QTest>

#include "platform/legacycodec.h"
#include "platform/locale.h"

using namespace Qt::StringLiterals;

class TestPlatformLocale : public QObject {
    Q_OBJECT
private slots:
    void codePageOfLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("codePage");
        // The bare "C" locale is expected to get the same code page as en_US.
        QTest::newRow("C") << "C" << 1252;
        QTest::newRow("English") << "en_US" << 1252;
        QTest::newRow("German") << "de_DE" << 1252;
        QTest::newRow("Polish") << "pl_PL" << 1250;
        QTest::newRow("Czech") << "cs_CZ" << 1250;
        QTest::newRow("Russian") << "ru_RU" << 1251;
        QTest::newRow("Serbian Cyrillic") << "sr_RS" << 1251;
        // The script in the locale name decides here: the Latin form gets a different code page
        // than the Cyrillic sr_RS row above.
        QTest::newRow("Serbian Latin") << "sr_Latn_RS" << 1250;
        QTest::newRow("Greek") << "el_GR" << 1253;
        QTest::newRow("Turkish") << "tr_TR" << 1254;
        QTest::newRow("Hebrew") << "he_IL" << 1255;
        QTest::newRow("Arabic") << "ar_EG" << 1256;
        QTest::newRow("Persian") << "fa_IR" << 1256;
        QTest::newRow("Lithuanian") << "lt_LT" << 1257;
        QTest::newRow("Vietnamese") << "vi_VN" << 1258;
        QTest::newRow("Thai") << "th_TH" << 874;
        QTest::newRow("Japanese") << "ja_JP" << 932;
        QTest::newRow("Chinese simplified") << "zh_CN" << 936;
        QTest::newRow("Chinese traditional") << "zh_TW" << 950;
        // The region decides here too: zh_HK shares zh_TW's code page, not zh_CN's.
        QTest::newRow("Chinese Hong Kong") << "zh_HK" << 950;
        QTest::newRow("Korean") << "ko_KR" << 949;
    }
    void codePageOfLocale() {
        QFETCH(QString, locale);
        QFETCH(int, codePage);
        // A QLocale is built from the row's name, so each test case exercises locale-name parsing
        // and then the code page lookup.
        QCOMPARE(Platform::legacyCodePageFor(QLocale(locale)), codePage);
    }

    void listSeparator_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QChar>("separator");
        QTest::newRow("English") << "en_US" << QChar(u',');
        // German and French are expected to use ';' where English and Japanese use ','.
        QTest::newRow("German") << "de_DE" << QChar(u';');
        QTest::newRow("French") << "fr_FR" << QChar(u';');
        QTest::newRow("Japanese") << "ja_JP" << QChar(u',');
    }
    void listSeparator() {
        QFETCH(QString, locale);
        QFETCH(QChar, separator);
        QCOMPARE(Platform::listSeparatorFor(QLocale(locale)), separator);
    }

    void roundTrip_data() {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // The literal is split after \xDF because a following "e" would otherwise be read as
        // another hex digit of that escape.
        QTest::newRow("1252") << 1252 << u"Grüße €"_s
                              << QByteArray("Gr\xFC\xDF"
                                            "e \x80");
        QTest::newRow("1250") << 1250 << u"Łódź"_s << QByteArray("\xA3\xF3\x64\x9F");
        QTest::newRow("1251") << 1251 << u"Мир"_s << QByteArray("\xCC\xE8\xF0");
        QTest::newRow("1253") << 1253 << u"Ωμέγα"_s << QByteArray("\xD9\xEC\xDD\xE3\xE1");
        QTest::newRow("932") << 932 << u"日本"_s << QByteArray("\x93\xFA\x96\x7B");
        QTest::newRow("936") << 936 << u"中文"_s << QByteArray("\xD6\xD0\xCE\xC4");
        QTest::newRow("949") << 949 << u"한국"_s << QByteArray("\xC7\xD1\xB1\xB9");
        QTest::newRow("950") << 950 << u"中文"_s << QByteArray("\xA4\xA4\xA4\xE5");
    }
    void roundTrip() {
        QFETCH(int, codePage);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        // Each row checks both directions on the same const codec, so encode and decode must be
        // callable on a const object.
        const Platform::LegacyCodec codec(codePage);
        QCOMPARE(codec.encode(text), bytes);
        QCOMPARE(codec.decode(bytes), text);
    }

    // Characters outside the code page become "?", one per character (a pair of surrogates
    // is one character).
    void unrepresentable() {
        const Platform::LegacyCodec codec(1252);
        QCOMPARE(codec.encode(u"a日b😀c"_s), QByteArray("a?b?c"));
        // Only the second character falls outside this code page, so the output is one kept byte
        // followed by "?".
        QCOMPARE(Platform::LegacyCodec(1251).encode(u"Ж日"_s), QByteArray("\xC6?"));
    }

    // What an ANSI save would lose, told before it happens: each character once, and how
    // many there are in all. A "?" of the text itself is no loss.
    void charactersLost_data() {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lost");
        QTest::addColumn<int>("count");
        QTest::newRow("all kept") << 1252 << u"Grüße € ?"_s << QString() << 0;
        // The lost string lists distinct characters in first-seen order, while count includes
        // every repeat: five characters, three distinct.
        QTest::newRow("Japanese in 1252") << 1252 << u"日本の日本"_s << u"日本の"_s << 5;
        QTest::newRow("emoji is one") << 1252 << u"a😀b😀"_s << u"😀"_s << 2;
        QTest::newRow("Latin in 932") << 932 << u"日本ä"_s << u"ä"_s << 1;
        // Empty text is expected to give a null QString and a count of zero.
        QTest::newRow("empty") << 1251 << QString() << QString() << 0;
    }
    void charactersLost() {
        QFETCH(int, codePage);
        QFETCH(QString, text);
        QFETCH(QString, lost);
        QFETCH(int, count);
        // Starting at -1 makes the count comparison fail if unrepresentable never writes through
        // the pointer.
        qsizetype counted = -1;
        QCOMPARE(Platform::LegacyCodec(codePage).unrepresentable(text, &counted), lost);
        QCOMPARE(counted, count);
    }
};

// Runs the tests without a GUI application object, because nothing here needs widgets.
QTEST_GUILESS_MAIN(TestPlatformLocale)
#include "tst_platformlocale.moc"
