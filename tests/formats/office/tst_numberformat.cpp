/*
 * Checks the spreadsheet number-format engine with data-driven Qt tests: each `_data` slot fills a
 * table of rows, and its twin slot fetches one row at a time and compares the formatted text. The
 * General format goes through the static formatGeneral with an explicit locale. Format codes go
 * through a NumberFormat built from the code string and its format method, and built-in ids go
 * through builtInCode first. Locale, 1904 dates and the system date and time tags need a filled
 * Context, while formatText covers text sections. Unless a row sets a locale, every expected
 * string assumes the C locale's '.' and ','.
 */
#include <QTest>

#include <cmath>

#include "formats/office/numberformat.h"

using namespace Qt::StringLiterals;
using Formats::NumberFormat;

// QTest runs each private slot once for every row of the table that its `_data` slot builds.
class TestNumberFormat : public QObject {
    Q_OBJECT
private slots:
    // The rows expect General to fit a number into eleven characters, counting the point. Decimals
    // are rounded to fit and trailing zeros are dropped, and scientific notation is used once the
    // integer part needs twelve digits or the value is very small. For example, 123.456789012
    // rounded to seven decimals is 123.4567890, which shows as "123.456789".
    void general_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("integer") << 42.0 << "42";
        QTest::newRow("negative") << -7.25 << "-7.25";
        QTest::newRow("third") << 1.0 / 3 << "0.333333333";
        QTest::newRow("two thirds rounds") << 2.0 / 3 << "0.666666667";
        QTest::newRow("eleven digits") << 12345678901.0 << "12345678901";
        QTest::newRow("twelve digits scientific") << 123456789012.0 << "1.23457E+11";
        QTest::newRow("fits in eleven") << 1234567.891 << "1234567.891";
        QTest::newRow("long decimals cut") << 123.456789012 << "123.456789";
        QTest::newRow("small") << 0.0001 << "0.0001";
        // 0.0001 and 0.00001 sit on either side of the switch to scientific notation, whose
        // exponent always has two digits.
        QTest::newRow("smaller is scientific") << 0.00001 << "1E-05";
        QTest::newRow("huge") << 1.5e20 << "1.5E+20";
        // 0.1 + 0.2 is stored as 0.30000000000000004; rounding to the width hides the tail.
        QTest::newRow("binary noise hidden") << 0.1 + 0.2 << "0.3";
        // Rounded to fit, 9.9999999999 becomes 10.00000000, and dropping the trailing zeros leaves
        // "10".
        QTest::newRow("rounding carries") << 9.9999999999 << "10";
    }
    void general() {
        QFETCH(double, value);
        QFETCH(QString, text);
        // The locale is passed in rather than read from a context, so the C locale here fixes the
        // decimal point as '.'.
        QCOMPARE(NumberFormat::formatGeneral(value, QLocale::c()), text);
    }

    // Each row holds a format code, a value and the exact text NumberFormat(code).format must give
    // for it.
    void codes_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Numbers
        QTest::newRow("0") << "0" << 2.5 << "3";
        // 2.675 is stored in binary as slightly less than 2.675, so rounding the binary value
        // would give 2.67; "2.68" shows that rounding is done on the decimal digits.
        QTest::newRow("0.00 rounds half up in decimal") << "0.00" << 2.675 << "2.68";
        QTest::newRow("grouping") << "#,##0.00" << 1234567.891 << "1,234,567.89";
        QTest::newRow("grouping small") << "#,##0" << 999.0 << "999";
        QTest::newRow("negative sign") << "#,##0" << -1234.0 << "-1,234";
        // '#' shows nothing for a zero integer part, so 0.5 gives ".50" with no leading zero.
        QTest::newRow("hash hides zero integer") << "#.00" << 0.5 << ".50";
        QTest::newRow("optional decimals") << "0.##" << 3.1 << "3.1";
        QTest::newRow("question marks pad") << "0.0??" << 1.5 << "1.5  ";
        QTest::newRow("leading zeros") << "00000" << 42.0 << "00042";
        // A comma after the last digit placeholder divides by a thousand: 12345 becomes 12.345,
        // shown as "12.3" followed by the literal K.
        QTest::newRow("thousands scaling") << "0.0,\"K\"" << 12345.0 << "12.3K";
        // Two trailing commas divide by a million: 5,600,000 becomes 5.6, which rounds to 6 under
        // "#,##0".
        QTest::newRow("millions scaling") << "#,##0,,\" M\"" << 5'600'000.0 << "6 M";
        // The digits fill the placeholders from the right around the literal: seven zeros take
        // 5551234, three before the hyphen and four after it.
        QTest::newRow("literal in digits") << "000-0000" << 5551234.0 << "555-1234";
        // '%' multiplies by 100 before rounding: 0.256 becomes 25.6, which shows as 26.
        QTest::newRow("percent") << "0%" << 0.256 << "26%";
        QTest::newRow("percent decimals") << "0.00%" << 0.12345 << "12.35%";
        // 12345.678 is 1.2345678 times ten to the fourth, so two mantissa decimals give 1.23 and
        // "E+00" gives the exponent as +04.
        QTest::newRow("scientific") << "0.00E+00" << 12345.678 << "1.23E+04";
        QTest::newRow("scientific small") << "0.00E+00" << 0.000123 << "1.23E-04";
        // "E-" shows a sign only on negative exponents, and a single '0' leaves the exponent
        // unpadded, so 1234 gives "1.2E3".
        QTest::newRow("scientific minus form") << "0.0E-0" << 1234.0 << "1.2E3";
        // "##0" before the E lets the exponent be a multiple of three: 12345 becomes 12.345E+3.
        QTest::newRow("engineering") << "##0.0E+0" << 12345.0 << "12.3E+3";
        // 9.96 to one decimal is 10.0, so the mantissa carries and the exponent rises, giving
        // "1.0E+01" rather than "10.0E+00".
        QTest::newRow("scientific rounding carry") << "0.0E+00" << 9.96 << "1.0E+01";
        QTest::newRow("fraction") << "# ?/?" << 2.5 << "2 1/2";
        // "?" pads with a space where a digit could stand; the space after "#" stays.
        QTest::newRow("fraction two digits") << "# ?\?/?\?" << 0.3125 << "  5/16";
        // 7/18 (0.38889) is the two-digit fraction the row expects for 0.389; the one-digit
        // numerator is padded to two places.
        QTest::newRow("fraction padded numerator") << "# ?\?/?\?" << 0.389 << "  7/18";
        // A zero whole part gives no digit under '#', but the space after it is kept.
        QTest::newRow("fraction without whole number") << "# ?/?" << 0.5 << " 1/2";
        // A '?' in the whole-number place turns a zero whole part into a space instead.
        QTest::newRow("fraction padded whole number") << "? ?/?" << 0.5 << "  1/2";
        // 1.5 gives 1 and 1/2: the numerator is padded on the left to " 1" and the denominator on
        // the right to "2 ".
        QTest::newRow("fraction padded both") << "# ?\?/?\?" << 1.5 << "1  1/2 ";
        // With a fixed denominator the numerator is rounded: 0.3 × 8 = 2.4, so the result is 2/8,
        // and it is not reduced.
        QTest::newRow("fraction fixed denominator") << "# ?/8" << 1.3 << "1 2/8";
        // 0.56 × 10 = 5.6, which rounds to 6/10.
        QTest::newRow("fraction in tenths") << "# ?/10" << 1234.56 << "1234 6/10";
        // 0.567 × 100 = 56.7, which rounds to 57/100.
        QTest::newRow("fraction in hundredths") << "# ?\?/100" << 1234.567 << "1234 57/100";
        QTest::newRow("fraction in tenths with a unit") << "# ?/10\" kg\"" << 2.3 << "2 3/10 kg";
        // Once the code holds date letters, the slash is a literal separator and not a fraction
        // bar.
        QTest::newRow("slash and digits in a date") << "d/m/yy" << 45000.0 << "15/3/23";
        // A whole value drops the fraction part and its '?' padding, giving just "3".
        QTest::newRow("fraction whole") << "# ?/?" << 3.0 << "3";
        // The bracketed currency tag puts its symbol in front of the digits; the part after the
        // hyphen leaves the C-locale separators as they are.
        QTest::newRow("currency symbol") << "[$€-407]#,##0.00" << 1234.5 << "€1,234.50";
        // The minus sign goes before the quoted symbol, at the very front of the text.
        QTest::newRow("currency quoted") << "\"$\"#,##0.00" << -3.0 << "-$3.00";
        // "_(" and "_)" each leave a space as wide as the character that follows them. With no
        // column width, the "* " fill adds nothing, so the result is " 1,234 ".
        QTest::newRow("underscore and fill")
            << "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)" << 1234.0 << " 1,234 ";
        // The second section serves negative values, and its escaped parentheses take the place of
        // the minus sign.
        QTest::newRow("accounting negative")
            << "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)" << -1234.0 << " (1,234)";
        // The third section serves zero: a quoted hyphen between the two underscore spaces.
        QTest::newRow("accounting zero")
            << "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)" << 0.0 << " - ";
        // When a negative section exists it is given the absolute value, so no minus sign is
        // added.
        QTest::newRow("negative section has no sign") << "0.00;(0.00)" << -5.0 << "(5.00)";
        QTest::newRow("zero section") << "0;-0;\"zero\"" << 0.0 << "zero";
        // An empty zero section shows zero as empty text.
        QTest::newRow("empty zero section") << "0;-0;" << 0.0 << "";
        // The colour tag prints nothing. 1.25 is exact in binary, so to one decimal it rounds half
        // up to 1.3.
        QTest::newRow("colour ignored") << "[Red]0.0" << 1.25 << "1.3";
        // A bracketed condition picks the first section for values that meet it; the second
        // section takes the rest, so 7.4 gives "7".
        QTest::newRow("condition") << "[<1]0.00;0" << 0.5 << "0.50";
        QTest::newRow("condition not met") << "[<1]0.00;0" << 7.4 << "7";
        // The General keyword formats the number as formatGeneral does and keeps the literal that
        // follows it.
        QTest::newRow("general keyword") << "General\" kg\"" << 2.5 << "2.5 kg";
        // A code with only a text section shows a number as General.
        QTest::newRow("text format shows number") << "@" << 12.0 << "12";
        // Three sections of literals only: zero picks the third one.
        QTest::newRow("boolean format") << "\"TRUE\";\"TRUE\";\"FALSE\"" << 0.0 << "FALSE";
        // Dates and times (1900 date system)
        QTest::newRow("iso date") << "yyyy\\-mm\\-dd" << 45366.0 << "2024-03-15";
        QTest::newRow("month name") << "d\\ mmm\\ yyyy" << 45356.0 << "5 Mar 2024";
        QTest::newRow("long names") << "dddd, mmmm d, yyyy" << 45366.0 << "Friday, March 15, 2024";
        // Five m's give only the first letter of the month name.
        QTest::newRow("first letter of month") << "mmmmm" << 45366.0 << "M";
        // Upper-case date letters act as lower-case ones.
        QTest::newRow("upper case letters") << "DD/MM/YY" << 45366.0 << "15/03/24";
        // "mm" after an hour means minutes, not month. 0.573263888888889 of a day is 49530
        // seconds, which is 13:45:30.
        QTest::newRow("minutes after hours") << "h:mm" << 0.573263888888889 << "13:45";
        QTest::newRow("seconds") << "hh:mm:ss" << 0.573263888888889 << "13:45:30";
        // "mm" before seconds also means minutes.
        QTest::newRow("minutes before seconds") << "mm:ss" << 0.573263888888889 << "45:30";
        QTest::newRow("am pm") << "h:mm AM/PM" << 0.573263888888889 << "1:45 PM";
        QTest::newRow("am") << "h:mm am/pm" << 0.25 << "6:00 am";
        QTest::newRow("a p") << "h A/P" << 0.75 << "6 P";
        // On the twelve-hour clock, midnight shows as 12.
        QTest::newRow("midnight twelve hour") << "h AM/PM" << 0.0 << "12 AM";
        // "[h]" counts elapsed hours without wrapping at 24: 1.5 days is 36 hours.
        QTest::newRow("elapsed hours") << "[h]:mm:ss" << 1.5 << "36:00:00";
        // "[mm]" counts elapsed minutes: 0.05 days is 72 minutes.
        QTest::newRow("elapsed minutes") << "[mm]:ss" << 0.05 << "72:00";
        QTest::newRow("fraction of seconds") << "mm:ss.00" << 1.0 / 86400 * 1.234 << "00:01.23";
        // 0.563139 days is 48655.2 seconds, which is 13:30:55.2; with no hours shown this gives
        // "30:55.2". The text section does not change how a number is shown.
        QTest::newRow("tenths with a text section") << "mm:ss.0;@" << 0.563139 << "30:55.2";
        QTest::newRow("built-in tenths") << "mm:ss.0" << 0.563139 << "30:55.2";
        // 1.2345678 days is 106666.658 seconds, which is 29 hours, 37 minutes and 46.658 seconds,
        // so hundredths give 46.66.
        QTest::newRow("elapsed hours with hundredths")
            << "[h]:mm:ss.00" << 1.2345678 << "29:37:46.66";
        QTest::newRow("thousandths") << "ss.000" << 12.3456 / 86400 << "12.346";
        // 59.96 seconds to tenths is 60.0; it carries into the minutes instead of showing
        // "00:60.0".
        QTest::newRow("tenths round into the next minute")
            << "mm:ss.0" << 59.96 / 86400 << "01:00.0";
        // 3599.996 seconds to hundredths is 3600.00, which carries all the way into one elapsed
        // hour.
        QTest::newRow("hundredths round into the next hour")
            << "[h]:mm:ss.00" << 3599.996 / 86400 << "1:00:00.00";
        // 1.04 seconds to tenths is 1.0, so the whole seconds must stay at 01 and not be rounded
        // on their own.
        QTest::newRow("tenths keep the seconds")
            << "h:mm:ss.0" << 0.5 + 1.04 / 86400 << "12:00:01.0";
        // 0.99999999 days is 86399.999 seconds; it rounds to a full day, and "hh", unlike "[h]",
        // wraps to 00.
        QTest::newRow("rounding to the second carries") << "hh:mm:ss" << 0.99999999 << "00:00:00";
        QTest::newRow("date and time") << "yyyy-mm-dd hh:mm" << 45366.75 << "2024-03-15 18:00";
        QTest::newRow("day before the leap bug") << "yyyy-mm-dd" << 59.0 << "1900-02-28";
        // The 1900 system counts a 29 February 1900, so serial 60 shows it, and serial 61 is 1
        // March.
        QTest::newRow("the day that never was") << "yyyy-mm-dd" << 60.0 << "1900-02-29";
        QTest::newRow("day after") << "yyyy-mm-dd" << 61.0 << "1900-03-01";
        // Serial 0 in the 1900 system shows as day zero of January.
        QTest::newRow("day zero") << "yyyy-mm-dd" << 0.0 << "1900-01-00";
        // A negative serial cannot be a date and fills with '#' signs.
        QTest::newRow("negative date") << "yyyy-mm-dd" << -1.0 << "########";
        // A locale tag with no currency symbol prints nothing, and the month name stays English.
        QTest::newRow("locale tag ignored") << "[$-409]mmm d" << 45366.0 << "Mar 15";
        // Codes that end in the middle of an escape, a space or a fill: the section still counts.
        QTest::newRow("ends in an underscore") << "0_" << 1.0 << "1";
        QTest::newRow("grouping ends in an underscore") << "#,##0.00_" << 1234.5 << "1,234.50";
        QTest::newRow("ends in a backslash") << "0\\" << 7.0 << "7";
        QTest::newRow("ends in a fill") << "0.0*" << 7.0 << "7.0";
        QTest::newRow("last section only an underscore") << "0;_" << -1.0 << "";
        QTest::newRow("negative section ends in a fill") << "0;(0)*" << -2.0 << "(2)";
        QTest::newRow("unclosed bracket") << "0[" << 3.0 << "3";
        // Two thousand open brackets: the row expects empty text.
        QTest::newRow("many unclosed brackets") << QString(2000, u'[') << 3.0 << "";
        // What no spreadsheet holds shows as an error, never as a date.
        QTest::newRow("not a number as date") << "yyyy-mm-dd" << std::nan("") << "#NUM!";
        QTest::newRow("infinity as number") << "#,##0.00" << HUGE_VAL << "#NUM!";
        QTest::newRow("minus infinity as fraction") << "# ?/?" << -HUGE_VAL << "#NUM!";
        // Each of the eighty thousand trailing commas divides by a thousand, so 5e9 is scaled down
        // to 0.
        QTest::newRow("eighty thousand scaling commas")
            << u"0"_s + QString(80'000, u',') << 5e9 << "0";
        QTest::newRow("six-digit fraction") << "# ??????"
                                               "/??????"
                                            << 3.14159265358979 << "3  51669/364913";
    }
    void codes() {
        QFETCH(QString, code);
        QFETCH(double, value);
        QFETCH(QString, text);
        // The empty braces are a default Context; every row's text assumes its C locale and 1900
        // dates.
        QCOMPARE(NumberFormat(code).format(value, {}), text);
    }

    // Fractions are the nearest with a denominator of the allowed digits, the smaller
    // denominator when two are as near: the same as trying every denominator.
    void fractionsAreTheNearest_data() {
        // The number of '?' in the denominator: 1, 2 or 3 digits.
        QTest::addColumn<int>("places");
        QTest::newRow("one digit") << 1;
        QTest::newRow("two digits") << 2;
        QTest::newRow("three digits") << 3;
    }
    // Checks against a brute-force search. For every denominator q up to the limit, p =
    // round(x·q), and a later q replaces the best only when it is nearer by more than 1e-12.
    void fractionsAreTheNearest() {
        QFETCH(int, places);
        // The largest denominator with the given number of digits.
        const qint64 maxDenominator = places == 1 ? 9 : places == 2 ? 99 : 999;
        // The code has no whole-number part, so each value is formatted as a fraction on its own.
        const QString code = u"?/"_s + QString(places, u'?');
        QList<double> values = {0.0, 0.5, 1.0 / 3, 0.389, 0.999, 0.9999999, 1e-9, 0.3125, 0.142857};
        // Fractional parts of multiples of the golden ratio spread fairly evenly over [0, 1).
        for (int i = 1; i <= 400; ++i)
            values.append(std::fmod(i * 0.6180339887498949, 1.0));
        for (int i = 1; i <= 100; ++i)
            values.append(double(i * 37 % 997) / 997 + 1e-7 * (i % 3 - 1));
        for (const double x : values) {
            qint64 numerator = 0;
            qint64 denominator = 1;
            // No error for x in [0, 1) reaches 2, so q = 1 always sets the first best.
            double bestError = 2;
            for (qint64 q = 1; q <= maxDenominator; ++q) {
                const qint64 p = std::llround(x * double(q));
                const double error = std::abs(x - double(p) / double(q));
                // The 1e-12 margin lets an equally near larger denominator, such as 2/4 after 1/2,
                // lose to the smaller one.
                if (error < bestError - 1e-12) {
                    bestError = error;
                    numerator = p;
                    denominator = q;
                }
            }
            // A zero numerator is expected as "0" with no slash. Otherwise the denominator is
            // left-justified with spaces to the number of '?' it has.
            const QString expected =
                numerator == 0 ? u"0"_s
                               : QString::number(numerator) + u'/' +
                                     QString::number(denominator).leftJustified(places, u' ');
            QCOMPARE(NumberFormat(code).format(x, {}), expected);
        }
    }

    // Built-in format ids are turned into codes by builtInCode, here for the C locale.
    void builtIns_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0 general") << 0 << 0.5 << "0.5";
        QTest::newRow("3") << 3 << 1234.0 << "1,234";
        QTest::newRow("9") << 9 << 0.5 << "50%";
        // In the C locale, built-in 14 is month/day/year with a four-digit year.
        QTest::newRow("14 short date") << 14 << 45366.0 << "3/15/2024";
        QTest::newRow("15") << 15 << 45366.0 << "15-Mar-24";
        QTest::newRow("18") << 18 << 0.75 << "6:00 PM";
        QTest::newRow("22") << 22 << 45366.75 << "3/15/2024 18:00";
        QTest::newRow("37") << 37 << -1234.0 << "(1,234)";
        QTest::newRow("46") << 46 << 2.0 << "48:00:00";
        QTest::newRow("47") << 47 << 0.563139 << "30:55.2";
        QTest::newRow("49 text") << 49 << 5.0 << "5";
        // An id with no built-in code gives General.
        QTest::newRow("unknown is general") << 200 << 2.5 << "2.5";
    }
    void builtIns() {
        QFETCH(int, id);
        QFETCH(double, value);
        QFETCH(QString, text);
        // builtInCode takes a locale because some ids depend on it, as 14 does in the German test.
        QCOMPARE(NumberFormat(NumberFormat::builtInCode(id, QLocale::c())).format(value, {}), text);
    }

    // A Context carries the locale for separators and the date system. The same serial shows
    // differently once either one changes.
    void localeAndDateSystem() {
        NumberFormat::Context german;
        german.locale = QLocale(QLocale::German, QLocale::Germany);
        // German swaps the separators: a '.' for grouping and a ',' for decimals.
        QCOMPARE(NumberFormat(u"#,##0.00"_s).format(1234.5, german), u"1.234,50"_s);
        QCOMPARE(NumberFormat::formatGeneral(0.5, german.locale), u"0,5"_s);
        // Built-in 14 from the German locale gives day.month.year.
        QCOMPARE(NumberFormat(NumberFormat::builtInCode(14, german.locale)).format(45366, german),
                 u"15.03.2024"_s);
        NumberFormat::Context mac;
        mac.date1904 = true;
        // In the 1904 system, serial 0 is 1 January 1904 instead of day zero of January 1900.
        QCOMPARE(NumberFormat(u"yyyy-mm-dd"_s).format(0, mac), u"1904-01-01"_s);
    }

    // [$-F800] and [$-F400] stand for the system's long date and time: the locale's, whatever
    // pattern follows them.
    void systemDateAndTime_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("value");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        // The pattern after the tag does not decide the output, which is the locale's long date;
        // the German row gives a different order and words.
        QTest::newRow("long date, US") << "[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy" << 43486.0 << us
                                       << "Monday, January 21, 2019";
        QTest::newRow("long date, German") << "[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy" << 43486.0
                                           << german << "Montag, 21. Januar 2019";
        QTest::newRow("lower case, other pattern")
            << "[$-f800]yyyy-mm-dd" << 43486.75 << us << "Monday, January 21, 2019";
        QTest::newRow("time, US") << "[$-F400]h:mm:ss\\ AM/PM" << 0.75 << us << "6:00:00 PM";
        // The German time has no AM/PM even though the pattern asks for it.
        QTest::newRow("time, German") << "[$-F400]h:mm:ss\\ AM/PM" << 0.75 << german << "18:00:00";
        QTest::newRow("time after midnight")
            << "[$-F400]h:mm:ss" << 43486.0 + 5.0 / 86400 << us << "12:00:05 AM";
        // The long date of serial 60 still names a weekday for the 29 February 1900 that the 1900
        // system counts.
        QTest::newRow("the day that never was")
            << "[$-F800]dddd" << 60.0 << us << "Wednesday, February 29, 1900";
        QTest::newRow("other locale tags keep their pattern")
            << "[$-409]yyyy-mm-dd" << 43486.0 << us << "2019-01-21";
    }
    void systemDateAndTime() {
        QFETCH(QString, code);
        QFETCH(double, value);
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        NumberFormat::Context context;
        context.locale = locale;
        // The locale goes both to the constructor and to the context.
        QCOMPARE(NumberFormat(code, locale).format(value, context), text);
    }

    // formatText applies a text section: '@' stands for the text, with literals around it. A code
    // without a text section, or a default-constructed NumberFormat, returns the text unchanged.
    void textSections() {
        QCOMPARE(NumberFormat(u"0;-0;0;\"Name: \"@"_s).formatText(u"Ann"_s), u"Name: Ann"_s);
        QCOMPARE(NumberFormat(u"@"_s).formatText(u"as is"_s), u"as is"_s);
        QCOMPARE(NumberFormat(u"0.00"_s).formatText(u"text"_s), u"text"_s);
        QCOMPARE(NumberFormat().formatText(u"text"_s), u"text"_s);
    }
};

// Builds main with a QCoreApplication. The .moc include is needed because a Q_OBJECT class sits in
// this .cpp file.
QTEST_GUILESS_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
