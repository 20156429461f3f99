/*
 * Formats numbers and text the way a spreadsheet's number format code shows them. The constructor
 * splits a code into at most four sections at semicolons outside quotes, escapes and brackets.
 * Each section is tokenized, then resolved either as a date and time layout or as a number layout
 * that settles the roles of placeholders, commas, slashes and the exponent. format picks a section
 * by its conditions or by the value's sign and hands it to the date, scientific, fraction or
 * plain-number writer, rounding on decimal digit strings of 15 significant digits. formatText lays
 * text out through the text section, and formatGeneral writes the General form that every fallback
 * uses.
 */
#include "formats/office/numberformat.h"

#include <QDate>
#include <QList>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

// ---------------------------------------------------------------------------------------
// Decimal arithmetic on the 15 significant digits a spreadsheet keeps, so that rounding
// matches what users see (2.675 shown with two decimals is 2.68, not the binary 2.67).

// Digit strings are short: std::string keeps them without allocating.
using Digits = std::string;

// A non-negative value as significant digits and a point position: 2.675 is digits "2675" with
// pointPosition 1, 0.0042 is "42" with -2, and 1200 is "12" with 4.
struct Decimal {
    Digits digits;         // significant digits without leading or trailing zeros; empty for 0
    int pointPosition = 0; // digits before the decimal point (may be < 0 or > digits.size())
};

Decimal toDecimal(double x) // x >= 0
{
    // Zero, infinities and NaN all give the empty digits of 0; callers test finiteness themselves
    // where it matters.
    Decimal d;
    if (x == 0 || !std::isfinite(x))
        return d;
    char buffer[32];
    // Precision 14 in scientific form gives 15 significant digits, one before the point and 14
    // after, as in "d.dddddddddddddde±XX". 2.675 becomes "2.67500000000000e+00", its binary tail
    // below the 15th digit rounded away.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x,
                                      std::chars_format::scientific, 14); // d.ddd...de+XX
    const std::string_view e(buffer, size_t(result.ptr - buffer));
    d.digits.reserve(15);
    d.digits.push_back(e[0]);
    // Skipping the point at index 1 takes the 14 digits after it.
    d.digits.append(e.substr(2, 14));
    int exponent = 0;
    // Index 16 is the 'e' and 17 the exponent's sign. from_chars does not accept a leading '+', so
    // it is stepped over, while a '-' is parsed with the number.
    std::from_chars(e.data() + 17 + (e[17] == '+' ? 1 : 0), e.data() + e.size(), exponent);
    // A number d.ddd×10^e has e + 1 digits before its point.
    d.pointPosition = exponent + 1;
    // Trailing zeros are dropped so that digits holds only significant ones.
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Rounds half away from zero to the given number of decimals; gives the integer digits
// (no leading zeros, empty for 0) and exactly `decimals` fraction digits.
void roundDecimal(const Decimal &d, int decimals, Digits *integer, Digits *fraction) {
    // keep counts the digits left of the cut. For 2675 with pointPosition 1 and 2 decimals it is
    // 3, so "267" stays, the next digit 5 rounds it to "268", and this reads as integer "2" and
    // fraction "68". A negative keep means the value is below half the last shown place and rounds
    // to 0.
    const int keep = d.pointPosition + decimals;
    Digits kept;
    if (keep >= 0 && !d.digits.empty()) {
        kept = d.digits.substr(0, size_t(keep));
        // Digits that run out before the cut are padded with zeros: 12 (digits "12", point 2) with
        // 2 decimals keeps "1200".
        if (kept.size() < size_t(keep))
            kept.append(size_t(keep) - kept.size(), '0');
        // A 5 or more after the cut rounds away from zero, and a carry through nines adds a digit:
        // 9.995 with 2 decimals keeps "999", carries to "1000" and gives integer "10", fraction
        // "00".
        if (size_t(keep) < d.digits.size() && d.digits[size_t(keep)] >= '5') {
            qsizetype i = qsizetype(kept.size()) - 1;
            while (i >= 0 && kept[size_t(i)] == '9') {
                kept[size_t(i)] = '0';
                --i;
            }
            if (i < 0)
                kept.insert(kept.begin(), '1');
            else
                ++kept[size_t(i)];
        }
    }
    // point is how many kept digits are integer digits. At or below 0 all of them are fraction
    // digits with zeros in front: 0.005 with 2 decimals keeps "1" after rounding, point is -1, and
    // the fraction is "01".
    const qsizetype point = qsizetype(kept.size()) - decimals;
    if (point <= 0) {
        integer->clear();
        *fraction = Digits(size_t(-point), '0') + kept;
    } else {
        *integer = kept.substr(0, size_t(point));
        *fraction = kept.substr(size_t(point));
    }
    // Leading zeros are stripped, so an integer part of 0 comes out empty, which callers rely on.
    size_t zeros = 0;
    while (zeros < integer->size() && (*integer)[zeros] == '0')
        ++zeros;
    integer->erase(0, zeros);
}

QString latin(const Digits &digits) {
    return QString::fromLatin1(digits.data(), qsizetype(digits.size()));
}

// Puts the separator before every group of three digits counted from the right: "1234567" becomes
// "1,234,567" with a comma; three digits or fewer stay as they are.
QString groupDigits(const QString &digits, const QString &separator) {
    if (digits.size() <= 3)
        return digits;
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

// ---------------------------------------------------------------------------------------

enum class Kind {
    Literal,
    Zero,     // "0"
    Hash,     // "#"
    Question, // "?"
    Point,    // "."
    Comma,    // ","
    Percent,  // "%"
    Exponent, // "E+" / "E-"
    Slash,    // "/"
    Text,     // "@"
    General,  // "General"
    // Year also stands for a run of e.
    Year,
    // Every m run is tokenized as Month; resolveDate turns short ones into Minute by their
    // neighbours.
    Month,
    Minute,
    Day,
    Hour,
    Second,
    // A SecondFraction's count is its number of decimals, at most 3.
    SecondFraction,
    AmPm,
    ElapsedHours,
    ElapsedMinutes,
    ElapsedSeconds,
};

bool isDigitKind(Kind k) {
    return k == Kind::Zero || k == Kind::Hash || k == Kind::Question;
}

// Gives the character a number token was written as, or a null QChar for kinds that have none;
// resolveDate uses it to turn number signs inside a date back into text.
QChar signOf(Kind k) {
    switch (k) {
    case Kind::Zero:
        return u'0';
    case Kind::Hash:
        return u'#';
    case Kind::Question:
        return u'?';
    case Kind::Point:
        return u'.';
    case Kind::Comma:
        return u',';
    case Kind::Percent:
        return u'%';
    case Kind::Slash:
        return u'/';
    default:
        return {};
    }
}

bool isDateKind(Kind k) {
    switch (k) {
    case Kind::Year:
    case Kind::Month:
    case Kind::Minute:
    case Kind::Day:
    case Kind::Hour:
    case Kind::Second:
    case Kind::SecondFraction:
    case Kind::AmPm:
    case Kind::ElapsedHours:
    case Kind::ElapsedMinutes:
    case Kind::ElapsedSeconds:
        return true;
    default:
        return false;
    }
}

struct Token {
    Kind kind = Kind::Literal;
    QString text;  // literal text; AM/PM as written; exponent: "E+" etc.
    int count = 1; // letters in a date part (yyyy = 4), digits of a second fraction
};

struct Section {
    QList<Token> tokens;
    // Condition such as [>=100]; op empty when there is none.
    QString conditionOp;
    double conditionValue = 0;
    bool isDate = false;
    bool isText = false;    // has "@"
    bool hasNumber = false; // digit placeholders or General
    bool grouping = false;
    int scale = 0; // trailing commas: divide by 1000 each
    // One per "%", each multiplying the value by 100 before it is formatted.
    int percents = 0;
    bool twelveHour = false;
    // Set when a slash stands between digit placeholders, so the value is written as a whole
    // number and a fraction.
    bool fraction = false;
    // Set for an E+ or E- with a digit placeholder somewhere before it.
    bool exponent = false;
    // For plain numbers: the placeholders before and after the point, and whether text
    // stands between integer placeholders ("000-0000").
    QList<Kind> integerPlaces;
    QList<Kind> fractionPlaces;
    bool literalInsideInteger = false;

    // Compares doubles exactly. A section without a condition matches every value, as does one
    // whose operator is none of those below.
    bool matches(double v) const {
        if (conditionOp == u"<")
            return v < conditionValue;
        if (conditionOp == u"<=")
            return v <= conditionValue;
        if (conditionOp == u">")
            return v > conditionValue;
        if (conditionOp == u">=")
            return v >= conditionValue;
        if (conditionOp == u"=")
            return v == conditionValue;
        if (conditionOp == u"<>")
            return v != conditionValue;
        return true;
    }
};

} // namespace

struct NumberFormat::Data {
    // The parsed sections, set once by the constructor and only read afterwards.
    QList<Section> sections;
};

namespace {

bool startsWithInsensitive(QStringView text, qsizetype at, QStringView word) {
    return text.sliced(at).startsWith(word, Qt::CaseInsensitive);
}

// Joins text onto a literal just before it, so a stretch of literal text is always one token;
// later passes rely on this, as when a fixed denominator's literal absorbs the text after it.
// Empty text adds nothing.
void appendLiteral(QList<Token> &tokens, QStringView text) {
    if (text.isEmpty())
        return;
    if (!tokens.isEmpty() && tokens.back().kind == Kind::Literal)
        tokens.back().text += text;
    else
        tokens.append({Kind::Literal, text.toString(), 1});
}

// A date or time pattern of Qt's (a locale's) in spreadsheet letters; the time zone is left
// out, and years have four digits when fourDigitYears is set.
QString spreadsheetCode(const QString &qt, bool fourDigitYears) {
    QString code;
    // Works run by run, a run being a stretch of one repeated character whose length picks the
    // spreadsheet letters. Qt's "dd.MM.yyyy" becomes "dd\.mm\.yyyy": months and days keep up to
    // four letters in lower case, and other characters are escaped one by one.
    for (qsizetype i = 0; i < qt.size();) {
        const QChar c = qt[i];
        qsizetype j = i;
        while (j < qt.size() && qt[j] == c)
            ++j;
        const qsizetype run = j - i;
        if (c == u'y') {
            // Years get either two letters or four, never three.
            code += fourDigitYears || run > 2 ? u"yyyy"_s : u"yy"_s;
        } else if (c == u'M' || c == u'd') {
            code += QString(std::min<qsizetype>(run, 4), c.toLower());
        } else if (c == u'h' || c == u'H' || c == u'm' || c == u's') {
            // Hours, minutes and seconds keep at most two letters. H and h both become h, and the
            // clock is twelve-hour only when an AM/PM marker follows.
            code += QString(std::min<qsizetype>(run, 2), c.toLower());
        } else if (c == u'A' || c == u'a') {
            // Qt's "AP" or "ap" is one marker: the P after the A run is taken with it.
            code += c == u'A' ? u"AM/PM"_s : u"am/pm"_s;
            if (j < qt.size() && (qt[j] == u'P' || qt[j] == u'p'))
                ++j;
        } else if (c == u't' || c == u'z') {
            // The time zone (and milliseconds) are not shown, nor the space before them.
            while (code.endsWith(u"\\ "_s))
                code.chop(2);
        } else if (c == u'\'') {
            // Quoted text becomes a double-quoted literal; an unclosed quote runs to the end of
            // the pattern.
            const qsizetype end = qt.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? qt.size() : end;
            code += u'"' + qt.sliced(i + 1, stop - i - 1) + u'"';
            j = stop + 1;
        } else {
            for (qsizetype k = 0; k < run; ++k)
                code += u'\\' + QString(c);
        }
        i = j;
    }
    return code;
}

// C and US English get m/d/yyyy; other locales get their own short date.
QString shortDateCode(const QLocale &locale) {
    if (locale.language() == QLocale::C ||
        (locale.language() == QLocale::English && locale.territory() == QLocale::UnitedStates))
        return u"m/d/yyyy"_s;
    // The locale's short date, always with four-digit years.
    return spreadsheetCode(locale.dateFormat(QLocale::ShortFormat), true);
}

// "[$-F800]" and "[$-F400]" (newer files: "[$-x-sysdate]", "[$-x-systime]") stand for the
// system's long date and time, whatever pattern follows them.
enum class SystemFormat { None, LongDate, Time };

SystemFormat systemFormatOf(QStringView localeTag) {
    if (localeTag.compare(u"F800", Qt::CaseInsensitive) == 0 ||
        localeTag.compare(u"x-sysdate", Qt::CaseInsensitive) == 0)
        return SystemFormat::LongDate;
    if (localeTag.compare(u"F400", Qt::CaseInsensitive) == 0 ||
        localeTag.compare(u"x-systime", Qt::CaseInsensitive) == 0)
        return SystemFormat::Time;
    return SystemFormat::None;
}

// The part of a code in brackets: a currency and locale ("[$€-407]" shows "€"), a
// condition ("[<=100]"), an elapsed time ("[h]", "[mm]", "[ss]"); colours ("[Red]") and other
// switches show nothing.
void readBracket(QStringView inner, Section *s, SystemFormat *system) {
    QList<Token> &t = s->tokens;
    // The currency text lies between "$" and the first dash, or fills the rest when there is no
    // dash. Only the first locale tag after a dash is checked for a system format, so "[$-F800]"
    // gives no text and the long-date system format.
    if (inner.startsWith(u'$')) {
        const qsizetype dash = inner.indexOf(u'-');
        if (dash >= 0 && *system == SystemFormat::None)
            *system = systemFormatOf(inner.sliced(dash + 1));
        appendLiteral(t, inner.sliced(1, (dash < 0 ? inner.size() : dash) - 1));
    } else if (!inner.isEmpty() && (inner[0] == u'<' || inner[0] == u'>' || inner[0] == u'=')) {
        // The operator takes two characters when the second is "=" or ">", otherwise one.
        // "[>=100]" gives op ">=" and value 100; a value that cannot be read counts as 0.
        qsizetype opLength = 1;
        if (inner.size() > 1 && (inner[1] == u'=' || inner[1] == u'>'))
            opLength = 2;
        s->conditionOp = inner.first(opLength).toString();
        s->conditionValue = inner.sliced(opLength).trimmed().toDouble();
    } else if (!inner.isEmpty()) {
        const char16_t first = inner[0].toLower().unicode();
        // A bracket holding one letter repeated, in any case, is an elapsed time whose length sets
        // the padding: "[hh]" is ElapsedHours with count 2.
        bool same = true;
        for (QChar ch : inner)
            same = same && ch.toLower().unicode() == first;
        if (same && first == u'h')
            t.append({Kind::ElapsedHours, {}, int(inner.size())});
        else if (same && first == u'm')
            t.append({Kind::ElapsedMinutes, {}, int(inner.size())});
        else if (same && first == u's')
            t.append({Kind::ElapsedSeconds, {}, int(inner.size())});
    }
}

// The token of a one-character sign: "0", "#", "?", ".", ",", "%", "@", "/".
std::optional<Kind> signKind(QChar c) {
    switch (c.unicode()) {
    case u'0':
        return Kind::Zero;
    case u'#':
        return Kind::Hash;
    case u'?':
        return Kind::Question;
    case u'.':
        return Kind::Point;
    case u',':
        return Kind::Comma;
    case u'%':
        return Kind::Percent;
    case u'@':
        return Kind::Text;
    case u'/':
        return Kind::Slash;
    default:
        return std::nullopt;
    }
}

// The date part of a run of one letter (yy, mmm, dddd, hh, ss; e is the era year).
Kind dateKindOf(char16_t lower) {
    switch (lower) {
    case u'm':
        return Kind::Month;
    case u'd':
        return Kind::Day;
    case u'h':
        return Kind::Hour;
    case u's':
        return Kind::Second;
    default:
        return Kind::Year;
    }
}

// Splits the code of one section into tokens, and notes what the code says beside them: a
// condition, a text place, a twelve-hour clock, a system format.
void tokenize(QStringView code, Section *s, SystemFormat *system) {
    QList<Token> &t = s->tokens;
    const qsizetype n = code.size();
    qsizetype i = 0;
    // The tests run in order, and the order matters: "General" is tried before the letter g,
    // "AM/PM" and "A/P" before single letters, a fixed denominator before the plain "/", and "E+"
    // or "E-" before e as a year.
    while (i < n) {
        const QChar c = code[i];
        const char16_t lower = c.toLower().unicode();
        if (c == u'"') {
            // An unclosed quote takes the rest of the code as text.
            const qsizetype end = code.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? n : end;
            appendLiteral(t, code.sliced(i + 1, stop - i - 1));
            i = stop + 1;
        } else if (c == u'\\') {
            // A backslash at the very end shows nothing.
            if (i + 1 < n)
                appendLiteral(t, code.sliced(i + 1, 1));
            i += 2;
        } else if (c == u'_') {
            // Room for the next character's width: one space (none when no character follows).
            if (i + 1 < n)
                appendLiteral(t, u" ");
            i += 2;
        } else if (c == u'*') {
            i += 2; // fill character: depends on the column width
        } else if (c == u'[') {
            // An unclosed bracket takes the rest of the code.
            const qsizetype end = code.indexOf(u']', i + 1);
            const qsizetype stop = end < 0 ? n : end;
            readBracket(code.sliced(i + 1, stop - i - 1), s, system);
            i = stop + 1;
        } else if (startsWithInsensitive(code, i, u"General")) {
            t.append({Kind::General, {}, 1});
            // Matched without regard to case, so "general" counts too.
            i += 7;
        } else if (startsWithInsensitive(code, i, u"AM/PM") ||
                   startsWithInsensitive(code, i, u"A/P")) {
            const int length = startsWithInsensitive(code, i, u"AM/PM") ? 5 : 3;
            // The marker keeps its letters as written, since their case and the letters of "A/P"
            // decide what is shown.
            t.append({Kind::AmPm, code.sliced(i, length).toString(), length});
            s->twelveHour = true;
            i += length;
        } else if (c == u'/' && i + 1 < n && code[i + 1] >= u'1' && code[i + 1] <= u'9') {
            // A fixed denominator ("# ?/10") is a number, its zeros too, not digit places.
            qsizetype j = i + 1;
            while (j < n && code[j] >= u'0' && code[j] <= u'9')
                ++j;
            // The denominator's digits become a literal of their own, so "# ?/10" gives Slash then
            // "10". "/0" is not a fixed denominator and stays a plain slash before a zero
            // placeholder.
            t.append({Kind::Slash, {}, 1});
            t.append({Kind::Literal, code.sliced(i + 1, j - i - 1).toString(), 1});
            i = j;
        } else if (const std::optional<Kind> sign = signKind(c)) {
            t.append({*sign, {}, 1});
            // isText marks a section with an "@", where text is shown.
            s->isText = s->isText || *sign == Kind::Text;
            ++i;
        } else if (lower == u'e' && i + 1 < n && (code[i + 1] == u'+' || code[i + 1] == u'-')) {
            // The E may be upper or lower case; its text is kept so that the written case and sign
            // shape the exponent.
            t.append({Kind::Exponent, code.sliced(i, 2).toString(), 1});
            i += 2;
        } else if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' ||
                   lower == u's' || lower == u'e') {
            qsizetype j = i;
            // A run is counted without regard to case: "MMM" and "mmm" are both a Month of count
            // 3.
            while (j < n && code[j].toLower().unicode() == lower)
                ++j;
            t.append({dateKindOf(lower), {}, int(j - i)});
            i = j;
        } else if (lower == u'g' || lower == u'b') {
            ++i; // era names and Buddhist years: not shown
        } else {
            appendLiteral(t, code.sliced(i, 1));
            ++i;
        }
    }
}

// The nearest date part before or after token k (Literal when there is none).
Kind dateKindNear(const QList<Token> &t, qsizetype k, int step) {
    for (qsizetype at = k + step; at >= 0 && at < t.size(); at += step) {
        if (isDateKind(t[at].kind))
            return t[at].kind;
    }
    return Kind::Literal;
}

// Dates: "m" means minutes right after hours or right before seconds; ".0", ".00" after
// seconds are fractions of a second; other number signs are text.
void resolveDate(Section &s) {
    QList<Token> &t = s.tokens;
    for (qsizetype k = 0; k < t.size(); ++k) {
        // Month runs of three or more letters are names and never minutes. Neighbours are found
        // past any literals: in "h:mm" the nearest date part before mm is Hour, in "mm:ss" the one
        // after is Second, while in "d/m/yyyy" m lies between Day and Year and stays a month.
        if (t[k].kind != Kind::Month || t[k].count > 2)
            continue;
        const Kind before = dateKindNear(t, k, -1);
        const Kind after = dateKindNear(t, k, 1);
        if (before == Kind::Hour || before == Kind::ElapsedHours || after == Kind::Second ||
            after == Kind::ElapsedSeconds)
            t[k].kind = Kind::Minute;
    }
    QList<Token> resolved;
    for (qsizetype k = 0; k < t.size(); ++k) {
        // Up to three zeros after a point become one SecondFraction, so "ss.00" gives count 2; a
        // fourth zero is left as the text "0".
        if (t[k].kind == Kind::Point && k + 1 < t.size() && t[k + 1].kind == Kind::Zero) {
            int digits = 0;
            while (k + 1 < t.size() && t[k + 1].kind == Kind::Zero && digits < 3) {
                ++digits;
                ++k;
            }
            resolved.append({Kind::SecondFraction, {}, digits});
        } else if (!signOf(t[k].kind).isNull()) {
            // Any other number sign becomes its character as text, merged with literal neighbours:
            // the slash of "m/d" becomes "/".
            const QChar sign = signOf(t[k].kind);
            appendLiteral(resolved, QStringView(&sign, 1));
        } else if (t[k].kind == Kind::Literal) {
            appendLiteral(resolved, t[k].text);
        } else {
            // Date parts pass through unchanged, as do tokens such as "@" or an exponent that have
            // no sign character; the latter show nothing in a date.
            resolved.append(t[k]);
        }
    }
    t = resolved;
}

// Where the placeholders of a number stand among its tokens (-1: nowhere).
struct Places {
    qsizetype firstDigit = -1;
    qsizetype lastDigit = -1;
    qsizetype point = -1;
    qsizetype exponent = -1;
};

// A slash between digit placeholders (or before a fixed denominator) makes a fraction; any
// other slash is text.
void resolveSlashes(Section &s, const Places &places) {
    QList<Token> &t = s.tokens;
    // A section with an exponent has no fraction, so the loop never starts and every slash becomes
    // text.
    for (qsizetype k = 0; k < t.size() && !s.exponent; ++k) {
        if (t[k].kind != Kind::Slash)
            continue;
        const bool digitBefore = k > 0 && isDigitKind(t[k - 1].kind);
        const bool digitAfter =
            k + 1 < t.size() && (isDigitKind(t[k + 1].kind) ||
                                 (t[k + 1].kind == Kind::Literal && !t[k + 1].text.isEmpty() &&
                                  t[k + 1].text[0].isDigit()));
        // A decimal point anywhere in the section rules out a fraction: "# ?/?" is a fraction,
        // while "0.0/0" writes its slash as text.
        if (digitBefore && digitAfter && places.point < 0) {
            s.fraction = true;
            break;
        }
    }
    if (!s.fraction) {
        for (Token &token : t) {
            if (token.kind == Kind::Slash)
                token = {Kind::Literal, u"/"_s, 1};
        }
    }
}

// Commas between integer placeholders group thousands; commas right after the last integer
// placeholder (or after the decimals) divide by 1000; others are text.
void resolveCommas(Section &s, const Places &places) {
    QList<Token> &t = s.tokens;
    // The integer part ends at the point, else at the exponent, else with the last token.
    const qsizetype integerEnd =
        places.point >= 0 ? places.point : (places.exponent >= 0 ? places.exponent : t.size());
    qsizetype lastIntegerDigit = -1;
    for (qsizetype k = 0; k < integerEnd; ++k) {
        if (isDigitKind(t[k].kind))
            lastIntegerDigit = k;
    }
    const qsizetype firstDigit = places.firstDigit;
    for (qsizetype k = 0; k < t.size(); ++k) {
        if (t[k].kind != Kind::Comma)
            continue;
        const bool digitLater = lastIntegerDigit > k;
        // A comma after the first digit placeholder, with integer placeholders still to come,
        // groups thousands, as in "#,##0". Handled commas become empty literals, which print
        // nothing and are passed over by the literalInsideInteger scan.
        if (k < integerEnd && digitLater && firstDigit >= 0 && firstDigit < k) {
            s.grouping = true;
            t[k] = {Kind::Literal, QString(), 1};
        } else if (k <= integerEnd && firstDigit >= 0 && firstDigit < k && !digitLater) {
            ++s.scale;
            t[k] = {Kind::Literal, QString(), 1};
        } else if (k > integerEnd && k > places.lastDigit && places.lastDigit > places.point &&
                   places.point >= 0) {
            ++s.scale; // "0.0," also scales
            t[k] = {Kind::Literal, QString(), 1};
        } else {
            // Any other comma, such as a leading one, is printed as a comma.
            t[k] = {Kind::Literal, u","_s, 1};
        }
    }
}

// Numbers: the roles of the placeholders, commas, slashes and the exponent.
void resolveNumber(Section &s) {
    const QList<Token> &t = s.tokens;
    Places places;
    // Only the first point before any exponent is the decimal point; later ones are printed as
    // '.'.
    for (qsizetype k = 0; k < t.size(); ++k) {
        if (isDigitKind(t[k].kind)) {
            if (places.firstDigit < 0)
                places.firstDigit = k;
            places.lastDigit = k;
        } else if (t[k].kind == Kind::Point && places.point < 0 && places.exponent < 0) {
            places.point = k;
        } else if (t[k].kind == Kind::Exponent && places.exponent < 0) {
            places.exponent = k;
        } else if (t[k].kind == Kind::General) {
            s.hasNumber = true;
        } else if (t[k].kind == Kind::Percent) {
            ++s.percents;
        }
    }
    s.hasNumber = s.hasNumber || places.firstDigit >= 0;
    // An E with no digit placeholder before it does not make an exponent.
    s.exponent =
        places.exponent >= 0 && places.firstDigit >= 0 && places.firstDigit < places.exponent;
    // Slashes are settled before commas, both from positions taken before either pass; neither
    // pass removes tokens, so those positions stay valid.
    resolveSlashes(s, places);
    resolveCommas(s, places);

    bool afterPoint = false;
    bool seenDigit = false;
    bool literalAfterDigit = false;
    // Splits the placeholders at the point into integerPlaces and fractionPlaces.
    // literalInsideInteger is set when non-empty text stands between two integer placeholders:
    // "000-0000" sets it, but "0 "kg"" does not, as no placeholder follows the text.
    for (const Token &token : t) {
        if (token.kind == Kind::Point) {
            afterPoint = true;
        } else if (isDigitKind(token.kind)) {
            (afterPoint ? s.fractionPlaces : s.integerPlaces).append(token.kind);
            seenDigit = true;
            s.literalInsideInteger = s.literalInsideInteger || (literalAfterDigit && !afterPoint);
        } else if (token.kind == Kind::Literal && seenDigit && !afterPoint &&
                   !token.text.isEmpty()) {
            literalAfterDigit = true;
        }
    }
}

Section parseSection(QStringView code, const QLocale &locale) {
    Section s;
    SystemFormat system = SystemFormat::None;
    tokenize(code, &s, &system);
    // A system date or time format discards the rest of the section and parses the locale's long
    // date or time pattern instead; years there keep two digits unless the pattern has more than
    // two y.
    if (system == SystemFormat::LongDate)
        return parseSection(spreadsheetCode(locale.dateFormat(QLocale::LongFormat), false), locale);
    if (system == SystemFormat::Time)
        return parseSection(spreadsheetCode(locale.timeFormat(QLocale::LongFormat), false), locale);
    // One date part anywhere makes the whole section a date, and its number signs then become
    // text.
    for (const Token &token : s.tokens)
        s.isDate = s.isDate || isDateKind(token.kind);
    if (s.isDate)
        resolveDate(s);
    else
        resolveNumber(s);
    return s;
}

QList<Section> parseSections(QStringView code, const QLocale &locale) {
    QList<Section> sections;
    qsizetype start = 0;
    bool quoted = false;
    qsizetype noCloseAfter = code.size();
    // The loop runs one step past the end so that the last section is cut at the end of the code
    // as if at a semicolon.
    for (qsizetype i = 0; i <= code.size(); ++i) {
        if (i < code.size()) {
            const QChar c = code[i];
            // An unclosed quote hides every later semicolon, so the rest of the code is one
            // section.
            if (c == u'"')
                quoted = !quoted;
            if (quoted)
                continue;
            if (c == u'\\' || c == u'_' || c == u'*') {
                // The next character belongs to this one, unless the code ends here: then
                // the section still ends at the end of the code.
                if (i + 1 < code.size())
                    ++i;
                continue;
            }
            if (c == u'[') {
                // Once no "]" follows, none follows any later "[" either: stop looking.
                const qsizetype end = i < noCloseAfter ? code.indexOf(u']', i) : -1;
                if (end > 0)
                    i = end;
                else
                    noCloseAfter = i;
                continue;
            }
            if (c != u';')
                continue;
        }
        sections.append(parseSection(code.sliced(start, i - start), locale));
        start = i + 1;
        // At most four sections are kept, and anything after a fourth semicolon is ignored.
        // "0;-0;;@" gives four with the third empty; an empty section has no tokens and shows
        // nothing.
        if (sections.size() == 4)
            break;
    }
    return sections;
}

// ---------------------------------------------------------------------------------------
// Numbers

QString decimalPoint(const QLocale &locale) {
    return locale.decimalPoint();
}

// Writes the digits of a number into a run of placeholder tokens, right-aligned.
// placeholders: the kinds of the integer placeholders in order.
QString integerText(const Digits &digits, const QList<Kind> &placeholders, bool grouping,
                    const QLocale &locale) {
    QString text = latin(digits);
    // Pad to the placeholders from the first "0" ("?" gives spaces, "#" nothing).
    const qsizetype n = placeholders.size();
    QString pad;
    // Pads with the placeholders that get no digit, counted from the left: 5 in "#00" fills the
    // first two places, # with nothing and 0 with "0", giving "05". Zero has no digits, so "#,##0"
    // shows "0" and a lone "#" shows nothing. When there are more digits than placeholders, all of
    // them are shown.
    for (qsizetype k = 0; k < n - qsizetype(digits.size()); ++k) {
        const Kind kind = placeholders[k];
        if (kind == Kind::Zero)
            pad += u'0';
        else if (kind == Kind::Question)
            pad += u' ';
    }
    text = pad + text;
    if (grouping) {
        // Group the digits only; leading spaces from "?" stay in front.
        qsizetype spaces = 0;
        while (spaces < text.size() && text[spaces] == u' ')
            ++spaces;
        // All digits are grouped, pad zeros included: 1234567 in "#,##0" gives "1,234,567" with
        // the locale's separator.
        text = text.left(spaces) + groupDigits(text.sliced(spaces), locale.groupSeparator());
    }
    return text;
}

QString fractionText(const Digits &digits, const QList<Kind> &placeholders) {
    // digits has one character per placeholder, since roundDecimal gives exactly that many
    // decimals.
    QString text = latin(digits);
    // Trailing zeros: "#" drops them, "?" turns them into spaces.
    for (qsizetype k = text.size() - 1; k >= 0; --k) {
        if (text[k] != u'0' || placeholders[k] == Kind::Zero)
            break;
        if (placeholders[k] == Kind::Hash)
            text.chop(1);
        else
            text[k] = u' ';
    }
    return text;
}

// Lays the integer and fraction texts out along the section's tokens.
QString layOut(const Section &s, const QString &integer, const QString &fraction,
               const QString &exponentText, const QLocale &locale, double value) {
    // The whole integer text goes where the first integer placeholder or the point stands, and
    // later integer placeholders add nothing. Fraction placeholders take one character each, and
    // those past a shortened fraction add nothing. 0.5 in ".00" has an empty integer and shows
    // ".50".
    QString out;
    bool integerDone = false;
    bool inFraction = false;
    qsizetype fractionIndex = 0;
    bool inExponent = false;
    for (const Token &token : s.tokens) {
        switch (token.kind) {
        case Kind::Zero:
        case Kind::Hash:
        case Kind::Question:
            // Placeholders after the E print nothing here, since exponentText already holds the
            // exponent's digits.
            if (inExponent)
                break;
            if (inFraction) {
                if (fractionIndex < fraction.size())
                    out += fraction[fractionIndex];
                ++fractionIndex;
            } else if (!integerDone) {
                out += integer;
                integerDone = true;
            }
            break;
        case Kind::Point:
            if (!integerDone) {
                out += integer;
                integerDone = true;
            }
            if (!inFraction && !inExponent) {
                out += decimalPoint(locale);
                inFraction = true;
            } else {
                // A second point, or one after the exponent, is printed as a plain '.'.
                out += u'.';
            }
            break;
        case Kind::Exponent:
            out += exponentText;
            inExponent = true;
            inFraction = false;
            break;
        case Kind::Percent:
            out += u'%';
            break;
        case Kind::General:
            // General prints the value it is given, which callers pass already made positive and
            // scaled.
            out += NumberFormat::formatGeneral(value, locale);
            break;
        case Kind::Literal:
            out += token.text;
            break;
        default:
            break;
        }
    }
    return out;
}

QString formatPlainNumber(const Section &s, double x, const QLocale &locale) {
    const QList<Kind> &integerPlaces = s.integerPlaces;
    const QList<Kind> &fractionPlaces = s.fractionPlaces;
    const bool literalInsideInteger = s.literalInsideInteger;
    Digits intDigits;
    Digits fracDigits;
    roundDecimal(toDecimal(x), int(fractionPlaces.size()), &intDigits, &fracDigits);
    const QString fraction = fractionText(fracDigits, fractionPlaces);

    if (literalInsideInteger && !integerPlaces.isEmpty()) {
        // Placeholders split by text ("000-0000"): each takes its own digit, the first
        // takes any extra ones.
        QString out;
        const qsizetype n = integerPlaces.size();
        qsizetype place = 0;
        bool inFraction = false;
        qsizetype fractionIndex = 0;
        for (const Token &token : s.tokens) {
            if (isDigitKind(token.kind)) {
                if (inFraction) {
                    if (fractionIndex < fraction.size())
                        out += fraction[fractionIndex];
                    ++fractionIndex;
                    continue;
                }
                // index maps each placeholder onto the digit string from the right: 5551234 in
                // "000-0000" gives "555-1234", 12 gives "000-0012", and 123456789 gives
                // "12345-6789", with the first place taking the extra "12". No grouping is applied
                // on this path.
                const qsizetype index = qsizetype(intDigits.size()) - n + place;
                if (place == 0 && index > 0)
                    out += latin(intDigits.substr(0, size_t(index)));
                if (index >= 0)
                    out += QChar::fromLatin1(intDigits[size_t(index)]);
                else if (token.kind == Kind::Zero)
                    out += u'0';
                else if (token.kind == Kind::Question)
                    out += u' ';
                ++place;
            } else if (token.kind == Kind::Point) {
                out += decimalPoint(locale);
                inFraction = true;
            } else if (token.kind == Kind::Percent) {
                out += u'%';
            } else if (token.kind == Kind::Literal) {
                out += token.text;
            }
        }
        return out;
    }
    return layOut(s, integerText(intDigits, integerPlaces, s.grouping, locale), fraction, {},
                  locale, x);
}

QString formatScientific(const Section &s, double x, const QLocale &locale) {
    // The placeholders are counted again here, split at the E, since those after it only set the
    // width of the exponent.
    QList<Kind> integerPlaces;
    QList<Kind> fractionPlaces;
    int exponentDigits = 0;
    bool afterPoint = false;
    bool afterExponent = false;
    QString exponentSign;
    for (const Token &token : s.tokens) {
        if (token.kind == Kind::Exponent) {
            afterExponent = true;
            exponentSign = token.text;
        } else if (token.kind == Kind::Point && !afterExponent) {
            afterPoint = true;
        } else if (isDigitKind(token.kind)) {
            if (afterExponent)
                ++exponentDigits;
            else
                (afterPoint ? fractionPlaces : integerPlaces).append(token.kind);
        }
    }
    const int integerCount = std::max<int>(1, int(integerPlaces.size()));
    // More than one integer place with a "#" among them gives the engineering form, where the
    // exponent is a multiple of the number of integer places. 12345 in "##0.0E+0" gets exponent 3
    // and shows "12.3E+3"; in "0.00E+00" it gets 4 and shows "1.23E+04".
    const bool engineering = integerCount > 1 && integerPlaces.contains(Kind::Hash);
    const Decimal d = toDecimal(x);
    int exponent = 0;
    if (!d.digits.empty()) {
        const int magnitude = d.pointPosition - 1;
        if (engineering)
            exponent = int(std::floor(double(magnitude) / integerCount)) * integerCount;
        else
            exponent = magnitude - (integerCount - 1);
    }
    Digits intDigits;
    Digits fracDigits;
    // Rounding can carry into one digit too many. 9.996 in "0.00E+00" first rounds to "10.00", so
    // the exponent goes up by one and the mantissa is rounded again from the digits, giving
    // "1.00E+01".
    for (int attempt = 0; attempt < 2; ++attempt) {
        Decimal mantissa = d;
        mantissa.pointPosition -= exponent;
        roundDecimal(mantissa, int(fractionPlaces.size()), &intDigits, &fracDigits);
        if (intDigits.size() <= size_t(integerCount))
            break;
        exponent += engineering ? integerCount : 1; // rounding carried into a new digit
    }
    // The exponent text is the E as written, then a '-' for a negative exponent or a '+' only when
    // the code says "E+", then digits zero-padded to the placeholders after the E. Exponent 4 with
    // "E+00" gives "E+04"; exponent 3 with "E-0" gives "E3".
    QString exponentText = exponentSign.left(1);
    if (exponent < 0)
        exponentText += u'-';
    else if (exponentSign.endsWith(u'+'))
        exponentText += u'+';
    exponentText += QString::number(std::abs(exponent)).rightJustified(exponentDigits, u'0');
    return layOut(s, integerText(intDigits, integerPlaces, false, locale),
                  fractionText(fracDigits, fractionPlaces), exponentText, locale, x);
}

struct Fraction {
    qint64 numerator = 0;
    qint64 denominator = 1;
};

// The fraction nearest to x (0 <= x < 1) with a denominator of at most maxDenominator, in
// lowest terms; of two about as near, the one with the smaller denominator. It is the last
// convergent of x's continued fraction within the bound or the semiconvergent after it, so
// six-digit denominators cost a few steps, not a million trials.
Fraction nearestFraction(double x, qint64 maxDenominator) {
    // x as an exact ratio n / d of integers (a double below 1 has at most 62 bits of fraction
    // that matter at this precision).
    constexpr std::uint64_t d0 = std::uint64_t(1) << 62;
    // x becomes the integer ratio n / 2^62; a value that rounds up to 2^62 itself is returned as
    // 1/1.
    std::uint64_t n = std::uint64_t(std::llround(std::ldexp(x, 62)));
    std::uint64_t d = d0;
    if (n >= d)
        return {1, 1};
    // Convergents h/k: the last two.
    qint64 h1 = 1, k1 = 0; // h(-1) / k(-1)
    qint64 h2 = 0, k2 = 1; // h(-2) / k(-2)
    bool cut = false;
    std::uint64_t a = 0;
    // Each step takes the next continued-fraction term a and forms the next convergent (a·h1 + h2)
    // / (a·k1 + k2). The first term, 0 for x < 1, is always taken because k1 starts at 0; the loop
    // stops before a term whose convergent would have a denominator above maxDenominator.
    while (d != 0) {
        a = n / d;
        if (k1 > 0 && a > std::uint64_t((maxDenominator - k2) / k1)) {
            cut = true;
            break;
        }
        const qint64 h = qint64(a) * h1 + h2;
        const qint64 k = qint64(a) * k1 + k2;
        h2 = h1;
        k2 = k1;
        h1 = h;
        k1 = k;
        const std::uint64_t rest = n - a * d;
        n = d;
        d = rest;
    }
    const Fraction convergent{h1, k1};
    if (!cut)
        return convergent;
    // t is the largest multiplier that keeps the semiconvergent's denominator within the bound.
    // 0.3333 with bound 9 has the terms 0, 3 and then one in the thousands, so the convergent is
    // 1/3 and the semiconvergent 2/7; 1/3 is nearer and is kept.
    const qint64 t = (maxDenominator - k2) / k1;
    const Fraction semi{h2 + t * h1, k2 + t * k1};
    const auto error = [x](const Fraction &f) {
        return std::abs(x - double(f.numerator) / double(f.denominator));
    };
    const Fraction &smaller = semi.denominator < convergent.denominator ? semi : convergent;
    const Fraction &larger = semi.denominator < convergent.denominator ? convergent : semi;
    // The larger denominator must be nearer by more than 1e-12, so near ties go to the simpler
    // fraction.
    return error(larger) < error(smaller) - 1e-12 ? larger : smaller;
}

// Where the parts of a fraction stand among a section's tokens: the whole-number
// placeholders, the numerator's, the slash, the denominator's or a fixed denominator.
struct FractionLayout {
    qsizetype slash = -1;
    qsizetype numeratorStart = -1;
    qsizetype afterDenominator = -1;
    QList<Kind> integerPlaces;
    int numeratorPlaces = 0;
    int denominatorPlaces = 0;
    qint64 fixedDenominator = 0; // "# ?/8"
    QString fixedRest;           // text after a fixed denominator
};

FractionLayout fractionLayout(const Section &s) {
    const QList<Token> &t = s.tokens;
    FractionLayout f;
    // Only a fraction section reaches here, so a Slash token exists.
    for (qsizetype k = 0; k < t.size() && f.slash < 0; ++k) {
        if (t[k].kind == Kind::Slash)
            f.slash = k;
    }
    f.numeratorStart = f.slash;
    // The placeholders just before the slash are the numerator's, and any earlier ones belong to
    // the whole number. "# ?/?" has one whole place, one numerator place and one denominator
    // place.
    while (f.numeratorStart > 0 && isDigitKind(t[f.numeratorStart - 1].kind))
        --f.numeratorStart;
    for (qsizetype k = 0; k < f.numeratorStart; ++k) {
        if (isDigitKind(t[k].kind))
            f.integerPlaces.append(t[k].kind);
    }
    f.numeratorPlaces = int(f.slash - f.numeratorStart);
    f.afterDenominator = f.slash + 1;
    // A literal right after the slash starts with a fixed denominator's digits, and any text
    // merged onto it is kept as fixedRest: "?/8 "in"" gives denominator 8 and rest " in".
    if (f.slash + 1 < t.size() && t[f.slash + 1].kind == Kind::Literal) {
        const QString &text = t[f.slash + 1].text;
        qsizetype digits = 0;
        while (digits < text.size() && text[digits].isDigit())
            ++digits;
        f.fixedDenominator = text.left(digits).toLongLong();
        f.fixedRest = text.sliced(digits);
        f.afterDenominator = f.slash + 2;
    } else {
        while (f.afterDenominator < t.size() && isDigitKind(t[f.afterDenominator].kind)) {
            ++f.denominatorPlaces;
            ++f.afterDenominator;
        }
    }
    return f;
}

// The whole number, numerator and denominator shown for x.
struct FractionValue {
    double whole = 0;
    double numerator = 0;
    qint64 denominator = 1;
};

FractionValue fractionValue(const FractionLayout &f, double x) {
    const bool hasInteger = !f.integerPlaces.isEmpty();
    FractionValue v;
    // With whole-number places the whole part is split off and the fraction shows only the rest.
    v.whole = hasInteger ? std::floor(x) : 0;
    const double part = x - v.whole;
    // Without whole-number places the numerator takes the whole number too (5/2).
    if (f.fixedDenominator > 0) {
        v.denominator = f.fixedDenominator;
        // A fixed denominator is used as it is, unreduced: 2.3 in "# ?/8" gives whole 2 and
        // round(0.3 × 8) = 2, so "2 2/8".
        v.numerator = std::round(part * double(v.denominator));
    } else {
        const qint64 maxDenominator =
            qint64(std::pow(10.0, std::clamp(f.denominatorPlaces, 1, 6))) - 1;
        const double integral = std::floor(part);
        const Fraction nearest = nearestFraction(part - integral, maxDenominator);
        v.denominator = nearest.denominator;
        // Without whole-number places the whole part is folded into the numerator: 2.5 in "?/?"
        // gives 1/2 plus 2·2 halves, so 5/2.
        v.numerator = double(nearest.numerator) + integral * double(v.denominator);
    }
    // A numerator that rounds up to the denominator becomes one more whole: 2.99 in "# ?/8" gives
    // round(7.92) = 8 eighths, so whole 3 and numerator 0.
    if (hasInteger && v.numerator == double(v.denominator) && v.numerator != 0) {
        v.whole += 1;
        v.numerator = 0;
    }
    return v;
}

// A fraction that comes out as a whole number: nothing is shown after the whole number.
QString wholeNumberOnly(const Section &s, const FractionLayout &f, const QString &wholeText) {
    QString out;
    // Writes the whole text at the start of each run of digit placeholders, and the literals
    // between them except the one just before the numerator, usually the separating space.
    for (qsizetype k = 0; k < f.numeratorStart; ++k) {
        const Token &token = s.tokens[k];
        if (isDigitKind(token.kind)) {
            if (k == 0 || !isDigitKind(s.tokens[k - 1].kind))
                out += wholeText.isEmpty() ? u"0"_s : wholeText;
        } else if (token.kind == Kind::Literal && k + 1 < f.numeratorStart) {
            out += token.text;
        }
    }
    // Without whole-number places the section shows a zero fraction as "0".
    if (f.integerPlaces.isEmpty())
        out += u'0';
    return out.trimmed().isEmpty() ? u"0"_s : out.trimmed();
}

QString formatFraction(const Section &s, double x, const QLocale &locale) {
    const FractionLayout f = fractionLayout(s);
    const FractionValue v = fractionValue(f, x);
    // A whole of 0 passes empty digits, so "#" shows nothing and "0" shows "0".
    const QString wholeText =
        integerText(v.whole == 0 ? Digits() : QByteArray::number(v.whole, 'f', 0).toStdString(),
                    f.integerPlaces, s.grouping, locale);
    if (v.numerator == 0)
        return wholeNumberOnly(s, f, wholeText);
    // The numerator is right-aligned and the denominator left-aligned in spaces, to the widths of
    // their placeholders, so slashes line up. 0.75 in "# ?/?" gives " 3/4": the space from the
    // literal, and no whole digit.
    const QString numeratorText =
        QString::number(v.numerator, 'f', 0).rightJustified(f.numeratorPlaces, u' ');
    const QString denominatorText =
        QString::number(v.denominator).leftJustified(f.denominatorPlaces, u' ');
    QString out;
    bool wholeWritten = false;
    for (qsizetype k = 0; k < s.tokens.size(); ++k) {
        const Token &token = s.tokens[k];
        if (k < f.numeratorStart) {
            if (isDigitKind(token.kind)) {
                if (!wholeWritten)
                    out += wholeText;
                wholeWritten = true;
            } else if (token.kind == Kind::Literal) {
                // Also without a whole number: fractions stay aligned, as "?" keeps them.
                out += token.text;
            }
        } else if (k == f.numeratorStart) {
            out += numeratorText;
        } else if (k == f.slash) {
            out += u'/' + denominatorText + f.fixedRest;
        } else if (k >= f.afterDenominator) {
            if (token.kind == Kind::Literal)
                out += token.text;
            else if (token.kind == Kind::Percent)
                out += u'%';
        }
    }
    return out;
}

// The section that shows a number: by the sections' conditions when they have any, else
// the negative section for negatives and the zero section for zero. *showSign is false when
// the section shows negatives without their sign. Null when no condition holds.
const Section *sectionFor(const QList<Section> &sections, double value, bool *showSign) {
    // Numbers use the sections before the text section.
    qsizetype numberSections = sections.size();
    if (numberSections == 4)
        numberSections = 3;
    // Trailing sections that only show text are not number sections, but one always stays: "0;@"
    // leaves one number section, so negatives use it with their sign.
    while (numberSections > 1 && sections[numberSections - 1].isText &&
           !sections[numberSections - 1].hasNumber)
        --numberSections;

    *showSign = true;
    bool conditional = false;
    for (qsizetype k = 0; k < numberSections; ++k)
        conditional = conditional || !sections[k].conditionOp.isEmpty();
    // With any condition, the first section whose condition holds, or that has none, shows the
    // value. In "[>=1000]#,##0;0.00", -5 fails the condition and falls to the second section,
    // which shows it without a sign.
    if (conditional) {
        const Section *section = nullptr;
        for (qsizetype k = 0; k < numberSections && !section; ++k) {
            const Section &candidate = sections[k];
            if (candidate.conditionOp.isEmpty() || candidate.matches(value))
                section = &candidate;
        }
        // The second of two conditional sections shows negatives without a sign, as the
        // negative section does.
        if (section)
            *showSign = !(section == &sections[1] && sections[1].conditionOp.isEmpty() &&
                          numberSections == 2 && value < 0);
        return section;
    }
    // Without conditions, negatives go to the second section unsigned, as its own text shows the
    // sign ("0;(0)" writes -3 as "(3)"); zero goes to the third section and everything else to the
    // first.
    if (numberSections >= 2 && value < 0) {
        *showSign = false;
        return &sections[1];
    }
    if (numberSections >= 3 && value == 0)
        return &sections[2];
    return &sections[0];
}

// ---------------------------------------------------------------------------------------
// Dates and times

struct DateTimeParts {
    int year = 1900;
    int month = 1;
    // Day 0 is the serial's own day 0, which the 1900 system shows as day 0 of January 1900.
    int day = 0;
    int dayOfWeek = 0;            // 0 = Sunday
    qint64 totalMilliseconds = 0; // from the serial's day 0, for elapsed times
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

std::optional<DateTimeParts> dateTimeParts(double serial, bool date1904, int fractionDigits) {
    // Written so that NaN fails too.
    if (!(serial >= 0 && serial <= 2958466.0))
        return std::nullopt;
    // Round to the precision shown: whole seconds, or tenths to thousandths.
    const double unit = 86400.0 * std::pow(10.0, fractionDigits);
    // The serial is rounded to the shown precision before it is split, so a carry reaches the
    // days: 0.99999999 with whole seconds gives day 1 at 00:00:00.
    const qint64 ticks = qint64(std::llround(serial * unit));
    const qint64 ticksPerDay = qint64(std::llround(unit));
    const qint64 days = ticks / ticksPerDay;
    const qint64 dayTicks = ticks % ticksPerDay;
    DateTimeParts p;
    // scale turns ticks into milliseconds: 1000 for whole seconds, 1 for thousandths.
    const qint64 scale = qint64(std::llround(std::pow(10.0, 3 - fractionDigits)));
    p.totalMilliseconds = ticks * scale;
    const qint64 milliseconds = dayTicks * scale;
    p.hour = int(milliseconds / 3'600'000);
    p.minute = int(milliseconds / 60'000 % 60);
    p.second = int(milliseconds / 1000 % 60);
    p.millisecond = int(milliseconds % 1000);
    if (date1904) {
        // In the 1904 system day 0 is 1 January 1904; Qt's Monday-to-Sunday 1..7 taken modulo 7
        // gives 0 for Sunday.
        const QDate date = QDate(1904, 1, 1).addDays(days);
        p.year = date.year();
        p.month = date.month();
        p.day = date.day();
        p.dayOfWeek = date.dayOfWeek() % 7;
        return p;
    }
    // The 1900 system counts a 29 February 1900 that never was: day 60.
    p.dayOfWeek = int((days + 6) % 7);
    if (days == 0) {
        p.day = 0;
    } else if (days == 60) {
        p.month = 2;
        p.day = 29;
    } else {
        // Days after the counted 29 February are one fewer real days from 31 December 1899, so day
        // 61 is 1 March 1900.
        const QDate date = QDate(1899, 12, 31).addDays(days < 60 ? days : days - 1);
        p.year = date.year();
        p.month = date.month();
        p.day = date.day();
    }
    return p;
}

QString twoDigits(qint64 v) {
    return v < 10 ? u'0' + QString::number(v) : QString::number(v);
}

// The text of one token of a date or time.
QString dateTimeText(const Token &token, const DateTimeParts &p, const Section &s,
                     const QLocale &locale) {
    QString out;
    switch (token.kind) {
    case Kind::Literal:
        out += token.text;
        break;
    case Kind::Year:
        // One or two y show the last two digits of the year, three or more the full year.
        out += token.count <= 2 ? twoDigits(p.year % 100) : QString::number(p.year);
        break;
    case Kind::Month:
        // By count: 1 and 2 are numbers, 3 is the short name, 5 the first letter of the long name,
        // and 4 or 6 or more the long name.
        if (token.count == 1)
            out += QString::number(p.month);
        else if (token.count == 2)
            out += twoDigits(p.month);
        else if (token.count == 3)
            out += locale.monthName(p.month, QLocale::ShortFormat);
        else if (token.count == 5)
            out += locale.monthName(p.month, QLocale::LongFormat).left(1);
        else
            out += locale.monthName(p.month, QLocale::LongFormat);
        break;
    case Kind::Day: {
        // The week starts at 0 for Sunday here but at 1 for Monday in QLocale, whose Sunday is 7.
        const int qtDay = p.dayOfWeek == 0 ? 7 : p.dayOfWeek;
        if (token.count == 1)
            out += QString::number(p.day);
        else if (token.count == 2)
            out += twoDigits(p.day);
        else if (token.count == 3)
            out += locale.dayName(qtDay, QLocale::ShortFormat);
        else
            out += locale.dayName(qtDay, QLocale::LongFormat);
        break;
    }
    case Kind::Hour: {
        int hour = p.hour;
        // On a twelve-hour clock, hour 0 shows as 12 and hour 13 as 1.
        if (s.twelveHour) {
            hour %= 12;
            if (hour == 0)
                hour = 12;
        }
        out += token.count >= 2 ? twoDigits(hour) : QString::number(hour);
        break;
    }
    case Kind::Minute:
        out += token.count >= 2 ? twoDigits(p.minute) : QString::number(p.minute);
        break;
    case Kind::Second:
        out += token.count >= 2 ? twoDigits(p.second) : QString::number(p.second);
        break;
    case Kind::SecondFraction: {
        // The milliseconds, padded to three digits, are cut to the shown decimals: 250 ms with
        // ".00" gives ".25".
        QString digits = QString::number(p.millisecond).rightJustified(3, u'0');
        out += decimalPoint(locale) + digits.left(token.count);
        break;
    }
    case Kind::AmPm: {
        const bool pm = p.hour >= 12;
        const QString &written = token.text;
        // A five-letter marker is AM/PM, and the case of its first letter as written picks the
        // case shown. A three-letter marker shows its own first or third letter, so "a/p" at 14:00
        // gives "p".
        if (token.count == 5) {
            const bool lower = written[0].isLower();
            out += pm ? (lower ? u"pm"_s : u"PM"_s) : (lower ? u"am"_s : u"AM"_s);
        } else {
            const QChar letter = pm ? written[2] : written[0];
            out += letter;
        }
        break;
    }
    case Kind::ElapsedHours:
        // Elapsed times count from day 0 and do not wrap: 1.5 days in "[h]" gives 36, zero-padded
        // to the number of letters in the brackets.
        out += QString::number(p.totalMilliseconds / 3'600'000).rightJustified(token.count, u'0');
        break;
    case Kind::ElapsedMinutes:
        out += QString::number(p.totalMilliseconds / 60'000).rightJustified(token.count, u'0');
        break;
    case Kind::ElapsedSeconds:
        out += QString::number(p.totalMilliseconds / 1000).rightJustified(token.count, u'0');
        break;
    default:
        break;
    }
    return out;
}

QString formatDateTime(const Section &s, double value, const NumberFormat::Context &context) {
    int fractionDigits = 0;
    // The finest second fraction in the section sets the rounding for every part.
    for (const Token &token : s.tokens) {
        if (token.kind == Kind::SecondFraction)
            fractionDigits = std::max(fractionDigits, token.count);
    }
    const std::optional<DateTimeParts> parts =
        dateTimeParts(value, context.date1904, fractionDigits);
    // A negative serial, one past the upper bound, or NaN shows as "########".
    if (!parts)
        return u"########"_s;
    const DateTimeParts &p = *parts;
    const QLocale &locale = context.locale;
    QString out;
    for (const Token &token : s.tokens)
        out += dateTimeText(token, p, s, locale);
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------

NumberFormat::NumberFormat(QStringView code, const QLocale &locale) {
    // Empty and "General" codes leave m_data unset, so format writes the General form and
    // formatText returns the text as given.
    if (code.isEmpty() || code.compare(u"General", Qt::CaseInsensitive) == 0)
        return;
    auto data = std::make_shared<Data>();
    data->sections = parseSections(code, locale);
    m_data = std::move(data);
}

bool NumberFormat::isDateTime() const {
    // Judged by the first section alone.
    return m_data && !m_data->sections.isEmpty() && m_data->sections.front().isDate;
}

QString NumberFormat::builtInCode(int id, const QLocale &locale) {
    switch (id) {
    case 1:
        return u"0"_s;
    case 2:
        return u"0.00"_s;
    case 3:
        return u"#,##0"_s;
    case 4:
        return u"#,##0.00"_s;
    case 5:
        return u"\"$\"#,##0_);\\(\"$\"#,##0\\)"_s;
    case 6:
        return u"\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)"_s;
    case 7:
        return u"\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)"_s;
    case 8:
        return u"\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)"_s;
    case 9:
        return u"0%"_s;
    case 10:
        return u"0.00%"_s;
    case 11:
        return u"0.00E+00"_s;
    case 12:
        return u"# ?/?"_s;
    case 13:
        return u"# ?\?/?\?"_s;
    case 14:
        // Ids 14 and 22 follow the locale's short date.
        return shortDateCode(locale);
    case 15:
        return u"d-mmm-yy"_s;
    case 16:
        return u"d-mmm"_s;
    case 17:
        return u"mmm-yy"_s;
    case 18:
        return u"h:mm AM/PM"_s;
    case 19:
        return u"h:mm:ss AM/PM"_s;
    case 20:
        return u"h:mm"_s;
    case 21:
        return u"h:mm:ss"_s;
    case 22:
        return shortDateCode(locale) + u" h:mm"_s;
    case 37:
        return u"#,##0 ;(#,##0)"_s;
    case 38:
        return u"#,##0 ;[Red](#,##0)"_s;
    case 39:
        return u"#,##0.00;(#,##0.00)"_s;
    case 40:
        return u"#,##0.00;[Red](#,##0.00)"_s;
    case 41:
        return u"_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"_s;
    case 42:
        return u"_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)"_s;
    case 43:
        return u"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)"_s;
    case 44:
        return u"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)"_s;
    case 45:
        return u"mm:ss"_s;
    case 46:
        return u"[h]:mm:ss"_s;
    case 47:
        return u"mm:ss.0"_s;
    case 48:
        return u"##0.0E+0"_s;
    case 49:
        return u"@"_s;
    default:
        // East Asian built-in date formats (27 to 36, 50 to 58) show as the short date.
        if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58))
            return shortDateCode(locale);
        // Ids with no listed code, such as 23 to 26 or any above 58, give General.
        return u"General"_s;
    }
}

QString NumberFormat::formatGeneral(double value, const QLocale &locale) {
    // 0 is written at once, before toDecimal, which gives empty digits for it.
    if (value == 0)
        return u"0"_s;
    if (!std::isfinite(value))
        return u"#NUM!"_s;
    const bool negative = value < 0;
    const Decimal d = toDecimal(std::abs(value));
    const int magnitude = d.pointPosition - 1;
    Digits integer;
    Digits fraction;
    QString text;
    // Magnitudes of 11 and up, or -5 and down, go straight to scientific form: 1e-5 gives "1E-05".
    bool scientific = magnitude >= 11 || magnitude <= -5;
    if (!scientific) {
        // Eleven characters at most: the integer digits, the point and the decimals.
        const int decimals = magnitude >= 0 ? std::max(0, 9 - magnitude) : 9;
        roundDecimal(d, decimals, &integer, &fraction);
        // Rounding can reach twelve integer digits: 99999999999.5 has no decimals left, rounds to
        // 100000000000 and is written as "1E+11".
        if (integer.size() > 11) {
            scientific = true;
        } else {
            while (!fraction.empty() && fraction.back() == '0')
                fraction.pop_back();
            text = integer.empty() ? u"0"_s : latin(integer);
            if (!fraction.empty())
                text += locale.decimalPoint() + latin(fraction);
        }
    }
    if (scientific) {
        Decimal mantissa = d;
        mantissa.pointPosition = 1;
        int exponent = magnitude;
        // The mantissa keeps five decimals: 123456789012 gives "1.23457E+11".
        roundDecimal(mantissa, 5, &integer, &fraction);
        if (integer.size() > 1) { // 9.999995 rounds to 10
            // The carried mantissa is exactly 10, so it becomes 1 with the exponent one higher;
            // its fraction digits are then all zeros.
            integer = "1";
            ++exponent;
        }
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        text = latin(integer);
        if (!fraction.empty())
            text += locale.decimalPoint() + latin(fraction);
        text += exponent < 0 ? u"E-"_s : u"E+"_s;
        // The exponent has at least two digits.
        text += twoDigits(std::abs(exponent));
    }
    return negative ? u'-' + text : text;
}

QString NumberFormat::format(double value, const Context &context) const {
    // Non-finite values always take the General form, whatever the code.
    if (!m_data || !std::isfinite(value))
        return formatGeneral(value, context.locale); // shows "#NUM!" for what is no number
    bool showSign = true;
    const Section *section = sectionFor(m_data->sections, value, &showSign);
    // No section's condition held.
    if (!section)
        return formatGeneral(value, context.locale);
    const Section &s = *section;
    if (s.isDate)
        return formatDateTime(s, value, context);
    const bool negative = value < 0 && showSign;
    double x = std::abs(value);
    if (!s.hasNumber) {
        // Only text ("-", "zero", "@"): shown as written; "@" shows the number.
        QString out;
        for (const Token &token : s.tokens) {
            if (token.kind == Kind::Literal)
                out += token.text;
            else if (token.kind == Kind::Text)
                out += formatGeneral(value, context.locale);
            else if (token.kind == Kind::Percent)
                out += u'%';
        }
        // A sign is added only when the section shows signs and has no "@", whose General text
        // already carries one: "0;"neg"" writes -5 as "neg".
        return negative && !s.isText ? u'-' + out : out;
    }
    // Each "%" multiplies by 100 and each scaling comma divides by 1000: 12345 in "0.0," becomes
    // 12.345 and shows "12.3".
    x *= std::pow(100.0, s.percents);
    x /= std::pow(1000.0, s.scale);
    QString text;
    // An exponent wins over a fraction, and a fraction over the plain layout.
    if (s.exponent)
        text = formatScientific(s, x, context.locale);
    else if (s.fraction)
        text = formatFraction(s, x, context.locale);
    else
        text = formatPlainNumber(s, x, context.locale);
    return negative ? u'-' + text : text;
}

QString NumberFormat::formatText(const QString &text) const {
    if (!m_data)
        return text;
    const QList<Section> &sections = m_data->sections;
    const Section *textSection = nullptr;
    // With four sections the fourth is the text section whether or not it has "@", so
    // "0;0;0;"n/a"" shows any text as "n/a". Otherwise the first section with "@" is used, and
    // with none the text comes back unchanged.
    if (sections.size() == 4)
        textSection = &sections[3];
    else {
        for (const Section &s : sections) {
            if (s.isText) {
                textSection = &s;
                break;
            }
        }
    }
    if (!textSection)
        return text;
    QString out;
    // Only literals and "@" show: ""Note: "@" with x gives "Note: x".
    for (const Token &token : textSection->tokens) {
        if (token.kind == Kind::Text)
            out += text;
        else if (token.kind == Kind::Literal)
            out += token.text;
    }
    return out;
}

} // namespace Formats
