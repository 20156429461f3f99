// The quality checks on a row: for each check a table of rows it must flag beside look-alike
// rows it must leave alone, in several language pairs.

#include <QTest>

#include "quality/checker.h"

using namespace Qt::StringLiterals;
using Quality::Check;
using Quality::Flags;

// Each check has a data function that fills rows through row() and a slot that calls verify() with
// that check. verify() compares only the one flag under test, so a row can carry other flags
// without failing. Only goodRowsHaveNoFlags requires every flag to be clear.
class QualityChecksTest : public QObject {
    Q_OBJECT

private:
    // Rows: name, source, translation, from, to, whether @p check flags it.
    static void addColumns() {
        // Every data function calls this first; verify() and goodRowsHaveNoFlags fetch these same
        // column names, so a renamed column would fail every fetch.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("flagged");
    }
    // A row's name is a C string because QTest::newRow takes one; the last argument says whether
    // the check under test must raise its flag.
    static void row(const char *name, const QString &source, const QString &translation,
                    const QString &from, const QString &to, bool flagged) {
        QTest::newRow(name) << source << translation << from << to << flagged;
    }
    // Runs all checks through Quality::check and then tests only the bit for check. The failure
    // message lists every flag that was raised, so a row flagged for the wrong reason can be told
    // apart.
    static void verify(Check check) {
        QFETCH(QString, source);
        QFETCH(QString, translation);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, flagged);
        const Flags flags = Quality::check(source, translation, from, to);
        QVERIFY2(flags.testFlag(check) == flagged,
                 qPrintable(u"flags: "_s + Quality::flagNames(flags).join(u", ")));
    }

private slots:
    void empty_data() {
        addColumns();
        // A reply made only of spaces counts as empty, while a blank source is not flagged since
        // there is nothing to translate. A reply of one character is not empty.
        row("nothing back", u"Open the file."_s, u""_s, u"en"_s, u"de"_s, true);
        row("only spaces back", u"Open the file."_s, u"   "_s, u"en"_s, u"de"_s, true);
        row("blank source", u"  "_s, u""_s, u"en"_s, u"de"_s, false);
        row("one character back", u"Yes"_s, u"J"_s, u"en"_s, u"de"_s, false);
    }
    void empty() { verify(Check::Empty); }

    void untranslated_data() {
        addColumns();
        row("sentence unchanged", u"Open the file"_s, u"Open the file"_s, u"en"_s, u"de"_s, true);
        // Unchanged text is expected to be found despite differences in letter case and
        // surrounding spaces.
        row("case and spaces only", u"Open the file"_s, u"  open the File "_s, u"en"_s, u"de"_s,
            true);
        row("Japanese unchanged", u"ファイルを開く"_s, u"ファイルを開く"_s, u"ja"_s, u"en"_s, true);
        row("translated", u"Open the file"_s, u"Datei öffnen"_s, u"en"_s, u"de"_s, false);
        // Names, single words, numbers, codes, camel-case identifiers and URLs may stay unchanged
        // without a flag.
        row("a name", u"John Smith"_s, u"John Smith"_s, u"en"_s, u"de"_s, false);
        row("a single word", u"Berlin"_s, u"Berlin"_s, u"en"_s, u"fr"_s, false);
        row("a number", u"1,234.5"_s, u"1,234.5"_s, u"en"_s, u"ja"_s, false);
        row("a code", u"ERR_FILE_NOT_FOUND"_s, u"ERR_FILE_NOT_FOUND"_s, u"en"_s, u"de"_s, false);
        row("a camel-case name", u"getValue setValue"_s, u"getValue setValue"_s, u"en"_s, u"de"_s,
            false);
        row("a URL", u"https://example.com/docs/getting-started"_s,
            u"https://example.com/docs/getting-started"_s, u"en"_s, u"de"_s, false);
        // Two variants of one language ("en-US" and "en-GB") and an empty source language both
        // expect no flag, so the check needs two known and different languages.
        row("same language", u"Open the file"_s, u"Open the file"_s, u"en-US"_s, u"en-GB"_s, false);
        row("source language unknown", u"Open the file"_s, u"Open the file"_s, u""_s, u"de"_s,
            false);
    }
    void untranslated() { verify(Check::Untranslated); }

    void numbers_data() {
        addColumns();
        // Numbers are compared by value: a changed value (3 to 4) or a dropped one (20) is
        // flagged.
        row("a number changed", u"Take 3 tablets."_s, u"Nehmen Sie 4 Tabletten."_s, u"en"_s,
            u"de"_s, true);
        row("a number dropped", u"Between 10 and 20 items."_s, u"Zwischen 10 Artikeln."_s, u"en"_s,
            u"de"_s, true);
        // "1,000.50" is read as one thousand and a half. "1,00050" does not read as the same value
        // in German, so it is flagged. "2.5" turning into "25" is flagged for the same reason.
        row("thousands read as a decimal", u"It costs 1,000.50 dollars."_s,
            u"Es kostet 1,00050 Dollar."_s, u"en"_s, u"de"_s, true);
        row("decimal moved", u"Rate: 2.5%"_s, u"Satz: 25 %"_s, u"en"_s, u"de"_s, true);
        // Each side's grouping and decimal marks are accepted: German "1.000,5", kept English
        // "1,000.5", French spaces or narrow no-break spaces, and the Swiss apostrophe all equal
        // 1000.5 or 1000.
        row("German separators", u"It costs 1,000.5 dollars."_s, u"Es kostet 1.000,5 Dollar."_s,
            u"en"_s, u"de"_s, false);
        row("separators kept as in English", u"It costs 1,000.5 dollars."_s,
            u"Es kostet 1,000.5 Dollar."_s, u"en"_s, u"de"_s, false);
        row("German decimal comma", u"Rate: 2.5%"_s, u"Satz: 2,5 %"_s, u"en"_s, u"de"_s, false);
        row("French space groups", u"1,000,000 people"_s, u"1 000 000 personnes"_s, u"en"_s,
            u"fr"_s, false);
        row("French no-break space groups", u"1,000 people"_s, u"1\u202F000 personnes"_s, u"en"_s,
            u"fr"_s, false);
        row("Swiss apostrophe", u"1,000 francs"_s, u"1'000 Franken"_s, u"en"_s, u"de-CH"_s, false);
        // Reordered numbers pass, as in "3 to 12" answered with 12 before 3, and the reordered
        // date below. So the order of the numbers is not compared, only their values.
        row("order changed", u"Pages 3 to 12"_s, u"12ページ中3ページ"_s, u"en"_s, u"ja"_s, false);
        row("date reordered", u"on 12/05/2024"_s, u"am 05.12.2024"_s, u"en"_s, u"de"_s, false);
        // Full-width digits count as the same digits, so "４２" equals 42.
        row("full-width digits", u"Room 42"_s, u"４２号室"_s, u"en"_s, u"ja"_s, false);
        // Values are compared as numbers, so "07" equals 7 and "1.50" equals "1,5".
        row("leading zero", u"at 07:05"_s, u"um 7:05"_s, u"en"_s, u"de"_s, false);
        row("trailing decimal zeros", u"1.50 kg"_s, u"1,5 kg"_s, u"en"_s, u"de"_s, false);
        // Digits inside placeholders such as {0} are not counted as numbers, so they are left to
        // the placeholder check.
        row("placeholder digits are not numbers", u"File {0} of {1}"_s, u"Datei {0} von {1}"_s,
            u"en"_s, u"de"_s, false);
        row("two numbers in a list", u"Choose 1, 2 or 3."_s, u"Wählen Sie 1, 2 oder 3."_s, u"en"_s,
            u"de"_s, false);
        // A Russian source groups thousands with a space, so "1 234" is one number on both sides.
        // Splitting it into "1 und 234" makes two different numbers and is flagged.
        row("space groups kept as in Russian", u"Итого 1 234 руб."_s, u"Summe 1 234 Rubel."_s,
            u"ru"_s, u"de"_s, false);
        row("space groups split", u"Итого 1 234 руб."_s, u"Summe 1 und 234 Rubel."_s, u"ru"_s,
            u"de"_s, true);
    }
    void numbers() { verify(Check::Numbers); }

    void placeholders_data() {
        addColumns();
        // Placeholders of every kind are compared: indexed and named braces, printf and Qt
        // arguments, $variables, double-brace templates, HTML tags and entities. A dropped,
        // renamed or changed one is flagged.
        row("index dropped", u"File {0} of {1}"_s, u"Datei {0}"_s, u"en"_s, u"de"_s, true);
        row("name translated", u"Hello, {name}!"_s, u"Hallo, {Name}!"_s, u"en"_s, u"de"_s, true);
        row("printf changed", u"%d files copied"_s, u"%s Dateien kopiert"_s, u"en"_s, u"de"_s,
            true);
        row("Qt argument dropped", u"%1 of %2"_s, u"%1 von"_s, u"en"_s, u"de"_s, true);
        row("variable dropped", u"Welcome $user"_s, u"Willkommen"_s, u"en"_s, u"de"_s, true);
        row("template dropped", u"Hi {{ name }}"_s, u"Hallo"_s, u"en"_s, u"de"_s, true);
        row("tag dropped", u"Click <b>Save</b>"_s, u"Klicken Sie auf Speichern</b>"_s, u"en"_s,
            u"de"_s, true);
        row("entity dropped", u"Salt &amp; pepper"_s, u"Salz & Pfeffer"_s, u"en"_s, u"de"_s, true);
        // A tag that appears twice in the reply but once in the source is flagged, so counts
        // matter as well as presence.
        row("tag doubled", u"<br/>Next"_s, u"<br/><br/>Weiter"_s, u"en"_s, u"de"_s, true);
        // Reordered indexes and positional printf arguments pass, so the placeholder order is not
        // compared.
        row("indexes reordered", u"File {0} of {1}"_s, u"{1}件中{0}件目のファイル"_s, u"en"_s,
            u"ja"_s, false);
        row("printf kept", u"%d files, %.2f MB"_s, u"%d Dateien, %.2f MB"_s, u"en"_s, u"de"_s,
            false);
        row("positional printf", u"%1$s sent %2$d"_s, u"%2$d gesendet von %1$s"_s, u"en"_s, u"de"_s,
            false);
        // Tag attributes and the case of tag names are ignored, so only the tags themselves must
        // match.
        row("tag attributes differ", u"See <a href=\"x.html\">the guide</a>"_s,
            u"Siehe <a href=\"y.html\">Anleitung</a>"_s, u"en"_s, u"de"_s, false);
        row("tag name case", u"<B>Note</B>"_s, u"<b>Hinweis</b>"_s, u"en"_s, u"de"_s, false);
        // A lone percent sign, a money sign, comparison signs and an escaped "%%" are not
        // placeholders and must not be flagged.
        row("percent sign", u"100% sure, 50%!"_s, u"100 % sicher, 50 %!"_s, u"en"_s, u"fr"_s,
            false);
        row("money", u"It costs $5"_s, u"Es kostet 5 $"_s, u"en"_s, u"de"_s, false);
        row("comparison signs", u"if a < b and c > d"_s, u"wenn a < b und c > d"_s, u"en"_s,
            u"de"_s, false);
        row("escaped percent", u"100%% done"_s, u"100%% fertig"_s, u"en"_s, u"de"_s, false);
    }
    void placeholders() { verify(Check::Placeholders); }

    void addresses_data() {
        addColumns();
        // URLs and e-mail addresses must come back exactly. Changing the domain or the path, or
        // dropping the address, is flagged.
        row("URL changed", u"See https://example.com/help."_s, u"Siehe https://example.de/hilfe."_s,
            u"en"_s, u"de"_s, true);
        row("URL dropped", u"Visit www.example.com today"_s, u"Besuchen Sie uns heute"_s, u"en"_s,
            u"de"_s, true);
        row("e-mail changed", u"Write to help@example.com"_s,
            u"Schreiben Sie an hilfe@example.com"_s, u"en"_s, u"de"_s, true);
        // Punctuation right after an address is not part of it, so "help." and "help!" name the
        // same URL. The same holds for brackets around a URL.
        row("URL kept, punctuation after it", u"See https://example.com/help."_s,
            u"Siehe https://example.com/help!"_s, u"en"_s, u"de"_s, false);
        row("URL in brackets", u"(see https://example.com/a)"_s,
            u"（https://example.com/a を参照）"_s, u"en"_s, u"ja"_s, false);
        row("e-mail kept", u"Write to help@example.com."_s, u"help@example.com までご連絡を。"_s,
            u"en"_s, u"ja"_s, false);
        // An at sign between spaces is not an e-mail address.
        row("an at sign alone", u"Meet @ noon"_s, u"Treffen @ Mittag"_s, u"en"_s, u"de"_s, false);
    }
    void addresses() { verify(Check::Addresses); }

    void length_data() {
        addColumns();
        // The reply's length is judged against the source's: far too short or far too long is
        // flagged. A two-letter source is not measured at all.
        row("cut short", u"Please restart the computer to finish the installation."_s, u"Bitte"_s,
            u"en"_s, u"de"_s, true);
        row("rambling", u"Save the document now."_s,
            u"Speichern Sie das Dokument jetzt, und denken Sie daran, dass Sie es später "
            u"jederzeit wieder öffnen und weiter bearbeiten können, wenn Sie möchten."_s,
            u"en"_s, u"de"_s, true);
        row("short line not measured", u"OK"_s, u"Einverstanden, machen wir so"_s, u"en"_s, u"de"_s,
            false);
        row("ordinary German growth", u"Please restart the computer."_s,
            u"Bitte starten Sie den Computer neu."_s, u"en"_s, u"de"_s, false);
        // Chinese is judged by a different measure, since a much shorter reply in letters passes.
        // A two-character reply to the same sentence is still flagged.
        row("Chinese is short in letters", u"The quick brown fox jumps over the lazy dog."_s,
            u"敏捷的棕色狐狸跳过了懒狗。"_s, u"en"_s, u"zh-Hans"_s, false);
        row("Chinese cut short", u"The quick brown fox jumps over the lazy dog."_s, u"狐狸"_s,
            u"en"_s, u"zh-Hans"_s, true);
    }
    void length() { verify(Check::Length); }

    void repeats_data() {
        addColumns();
        // A phrase or word repeated three times or more in the reply is flagged, also after other
        // words and also without spaces in Japanese.
        row("looped phrase", u"I am sorry."_s,
            u"Es tut mir leid. Es tut mir leid. Es tut mir leid."_s, u"en"_s, u"de"_s, true);
        row("looped word", u"The end"_s, u"Das Ende Ende Ende Ende"_s, u"en"_s, u"de"_s, true);
        row("loop after other words", u"Please say thank you."_s,
            u"Bitte sag danke schön danke schön danke schön."_s, u"en"_s, u"de"_s, true);
        row("looped Japanese", u"Thank you"_s, u"ありがとうありがとうありがとう"_s, u"en"_s,
            u"ja"_s, true);
        // No flag is expected when the source repeats too, when something is said only twice, or
        // when two words alternate. Three copies of a single Chinese character also pass.
        row("source repeats too", u"Yes, yes, yes!"_s, u"Ja, ja, ja!"_s, u"en"_s, u"de"_s, false);
        row("said twice", u"Go, go!"_s, u"Los, los!"_s, u"en"_s, u"de"_s, false);
        row("alternation", u"red and green"_s, u"rot, grün, rot, grün, rot"_s, u"en"_s, u"de"_s,
            false);
        row("a Chinese word of one letter thrice", u"Ha!"_s, u"哈哈哈!"_s, u"en"_s, u"zh"_s, false);
    }
    void repeats() { verify(Check::Repeats); }

    void script_data() {
        addColumns();
        // The reply's letters must suit the target language's script: English in a Japanese reply,
        // Latin letters for Russian, and Cyrillic for English are all flagged.
        row("Japanese target answered in English", u"Good morning, everyone."_s,
            u"Good morning to you all."_s, u"en"_s, u"ja"_s, true);
        row("Russian target in Latin letters", u"Good morning"_s, u"Dobroe utro"_s, u"en"_s,
            u"ru"_s, true);
        row("English target in Cyrillic", u"Доброе утро"_s, u"Доброе утро всем"_s, u"ru"_s, u"en"_s,
            true);
        row("Japanese", u"Good morning"_s, u"おはようございます"_s, u"en"_s, u"ja"_s, false);
        // A Latin brand name inside Japanese passes. The "sr-Latn" tag makes Latin letters right
        // for Serbian.
        row("Japanese with a brand name", u"I bought an iPhone"_s, u"iPhoneを買いました"_s, u"en"_s,
            u"ja"_s, false);
        row("Russian", u"Good morning"_s, u"Доброе утро"_s, u"en"_s, u"ru"_s, false);
        row("Serbian in Latin", u"Good morning"_s, u"Dobro jutro"_s, u"en"_s, u"sr-Latn"_s, false);
        row("Korean", u"Hello"_s, u"안녕하세요"_s, u"en"_s, u"ko"_s, false);
        // Too few letters, letters inside tags and URLs, and an unknown target give no flag, so
        // the check needs enough real text and a known target.
        row("too few letters", u"OK"_s, u"OK"_s, u"en"_s, u"ja"_s, false);
        row("tags and URLs are not letters", u"<b>Home</b> https://example.com"_s,
            u"<b>ホーム</b> https://example.com"_s, u"en"_s, u"ja"_s, false);
        row("unknown target", u"Good morning"_s, u"Good day"_s, u"en"_s, u""_s, false);
    }
    void script() { verify(Check::Script); }

    void edges_data() {
        addColumns();
        // Leading and trailing spaces must match the source. Dropping or adding one is flagged.
        row("leading space dropped", u"  indented"_s, u"eingerückt"_s, u"en"_s, u"de"_s, true);
        row("trailing space added", u"Name:"_s, u"Name: "_s, u"en"_s, u"de"_s, true);
        // The closing mark must keep its kind: a question turned into a statement, or a dropped
        // period or ellipsis, is flagged.
        row("question became a statement", u"Are you sure?"_s, u"Sind Sie sicher."_s, u"en"_s,
            u"de"_s, true);
        row("period dropped", u"Save the file."_s, u"Datei speichern"_s, u"en"_s, u"de"_s, true);
        row("ellipsis dropped", u"Open…"_s, u"Öffnen"_s, u"en"_s, u"de"_s, true);
        row("spaces kept", u"  indented "_s, u"  eingerückt "_s, u"en"_s, u"de"_s, false);
        // Script-specific equivalents pass: the Japanese full stop, the full-width Chinese
        // question mark, three dots for an ellipsis, a closing quote after the mark, the Greek
        // semicolon used as a question mark, and Thai with no full stop.
        row("Japanese full stop", u"Save the file."_s, u"ファイルを保存します。"_s, u"en"_s,
            u"ja"_s, false);
        row("Chinese question mark", u"Are you sure?"_s, u"你确定吗？"_s, u"en"_s, u"zh"_s, false);
        row("three dots for an ellipsis", u"Open…"_s, u"Öffnen..."_s, u"en"_s, u"de"_s, false);
        row("closing quote after the mark", u"He said \"yes.\""_s, u"Er sagte „ja.“"_s, u"en"_s,
            u"de"_s, false);
        row("Greek question mark", u"Are you sure?"_s, u"Είστε σίγουροι;"_s, u"en"_s, u"el"_s,
            false);
        row("Thai writes no full stop", u"Hello."_s, u"สวัสดี"_s, u"en"_s, u"th"_s, false);
    }
    void edges() { verify(Check::Edges); }

    // Good translations in several pairs get no flag at all.
    void goodRowsHaveNoFlags_data() {
        addColumns();
        // Each row mixes several checked features (numbers in the target's format, placeholders,
        // tags, URLs), so a check that is too strict in any one pair shows up here.
        row("English-German", u"Copy {0} files (1,024.5 MB) to <b>Backup</b>?"_s,
            u"{0} Dateien (1.024,5 MB) nach <b>Sicherung</b> kopieren?"_s, u"en"_s, u"de"_s, false);
        row("English-Japanese", u"Page %1 of %2 is ready."_s,
            u"%2ページ中%1ページの準備ができました。"_s, u"en"_s, u"ja"_s, false);
        row("German-English", u"Besuchen Sie https://example.de für 3 Tipps!"_s,
            u"Visit https://example.de for 3 tips!"_s, u"de"_s, u"en"_s, false);
        row("English-Russian", u"Welcome, $user: 2.5 GB left."_s,
            u"Добро пожаловать, $user: осталось 2,5 ГБ."_s, u"en"_s, u"ru"_s, false);
    }
    void goodRowsHaveNoFlags() {
        QFETCH(QString, source);
        QFETCH(QString, translation);
        QFETCH(QString, from);
        QFETCH(QString, to);
        const Flags flags = Quality::check(source, translation, from, to);
        // Unlike verify(), this requires the whole Flags value to be empty; the message names
        // whatever was raised.
        QVERIFY2(!flags, qPrintable(Quality::flagNames(flags).join(u", ")));
    }

    void namesAreListedInOrder() {
        // The names come out in a fixed order of the checks, not in the order the bits were
        // combined: Script | Numbers | Empty gives empty, numbers, script.
        QCOMPARE(Quality::flagNames(Check::Script | Check::Numbers | Check::Empty),
                 (QStringList{u"empty"_s, u"numbers"_s, u"script"_s}));
    }
};

QTEST_GUILESS_MAIN(QualityChecksTest)
#include "tst_qualitychecks.moc"
