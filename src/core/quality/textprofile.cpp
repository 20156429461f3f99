/*
 * Profiles one line of text in a single left-to-right pass. TextProfile::scan measures the white
 * space around the text and its trimmed width, then hands the text to a Scanner. The Scanner sorts
 * ASCII through a lookup table and other characters through Qt's Unicode data. Letters build words
 * whose case-folded 32-bit FNV-1a hash becomes a token. Digits, placeholders, tags, entities and
 * web or e-mail addresses are cut out before they can join a word, and are stored as spans or
 * 64-bit keys. Per-word state lives in the Scanner, and endWord flushes it into the profile
 * whenever a word is interrupted.
 */
#include "quality/textprofile.h"

#include <QChar>

namespace Quality {

namespace {

// Besides letters, digits and white space, each character that may open a placeholder, an address
// or a code word has its own class, so run() can branch on it after one table lookup.
enum AsciiClass : quint8 {
    Other,
    Lower,
    Upper,
    Digit,
    Space,
    Brace,   // {
    Percent, // %
    Dollar,  // $
    Less,    // <
    Amp,     // &
    At,      // @
    Under,   // _
};

// Built at compile time. Any ASCII unit not set below stays 0, which is Other.
constexpr std::array<quint8, 128> makeAsciiTable() {
    std::array<quint8, 128> t{};
    for (int c = 'a'; c <= 'z'; ++c)
        t[size_t(c)] = Lower;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[size_t(c)] = Upper;
    for (int c = '0'; c <= '9'; ++c)
        t[size_t(c)] = Digit;
    for (int c : {' ', '\t', '\n', '\r', '\v', '\f'})
        t[size_t(c)] = Space;
    t['{'] = Brace;
    t['%'] = Percent;
    t['$'] = Dollar;
    t['<'] = Less;
    t['&'] = Amp;
    t['@'] = At;
    t['_'] = Under;
    return t;
}
constexpr std::array<quint8, 128> asciiTable = makeAsciiTable();

// The 64-bit FNV-1a offset basis and prime, used for placeholder, tag and address keys. Word
// tokens use the 32-bit variant.
constexpr quint64 fnvOffset = 14695981039346656037ull;
constexpr quint64 fnvPrime = 1099511628211ull;

// The seed is XORed into the offset basis, so placeholders (seed 1) and addresses (seed 5) with
// the same text start hashing from different states.
quint64 hashUnits(QStringView text, quint64 seed) {
    quint64 h = fnvOffset ^ seed;
    for (QChar c : text)
        h = (h ^ c.unicode()) * fnvPrime;
    return h;
}

// A unit at or above 0x80 fails before the table is indexed, so the table is never read out of
// range.
bool isAsciiAlnum(char16_t c) {
    return c < 0x80 && (asciiTable[c] == Lower || asciiTable[c] == Upper || asciiTable[c] == Digit);
}

bool isAsciiLetter(char16_t c) {
    return c < 0x80 && (asciiTable[c] == Lower || asciiTable[c] == Upper);
}

// Returns false past the end, so callers can probe i + 1 without their own bounds check. Outside
// ASCII, any Unicode decimal digit counts.
bool isDigitAt(QStringView s, qsizetype i) {
    if (i >= s.size())
        return false;
    const char16_t c = s[i].unicode();
    return c < 0x80 ? asciiTable[c] == Digit : QChar::isDigit(c);
}

bool isWhite(char16_t c) {
    return c < 0x80 ? asciiTable[c] == Space : QChar::isSpace(c);
}

// Scripts whose words are not separated by spaces: each letter is a word of its own.
bool isSpaceless(QChar::Script script) {
    switch (script) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
        return true;
    default:
        return false;
    }
}

// CJK letters carry about twice the meaning of a Latin letter, so lengths count them twice.
bool isWide(char32_t c, QChar::Script script) {
    switch (script) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return true;
    default:
        // Outside the CJK scripts, only the CJK symbols and punctuation block and the fullwidth
        // forms count as wide. run() asks with Script_Unknown for characters that are not letters.
        return (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF60);
    }
}

// Separators that may stand inside a number: "1,000.5", "1.000,5", "1'000", "1 000".
bool isNumberSeparator(char16_t c, bool spaceGroups) {
    // Apostrophe-like and Arabic separators always join digits. The four space characters join
    // them only when the number language groups digits with spaces.
    switch (c) {
    case u'.':
    case u',':
    case u'\'':
    case 0x2019: // right single quotation mark, Swiss grouping
    case 0x066B: // Arabic decimal separator
    case 0x066C: // Arabic thousands separator
        return true;
    case 0x00A0:
    case 0x202F:
    case 0x2009:
    case u' ':
        return spaceGroups;
    default:
        return false;
    }
}

// Holds the text, the options and the word being read. One Scanner serves one scan() call and
// writes straight into the referenced profile.
class Scanner {
public:
    // numbers only decides whether space-like separators may join digits. script may be null, and
    // then no letter counts as in script. latinInScript is computed once because ASCII letters
    // take a path that skips the script lookup.
    Scanner(QStringView text, const LanguageTraits &numbers, const LanguageTraits *script,
            bool tokens, TextProfile &out)
        : s(text)
        , n(text.size())
        , spaceGroups(numbers.groupsWithSpace())
        , script(script)
        , latinInScript(script && script->hasScript(QChar::Script_Latin))
        , wantTokens(tokens)
        , p(out) {}

    // Each step consumes at least one code unit. Helpers return the index to continue from; a
    // helper that returns its own start index did not match, and the character is then treated as
    // a plain separator.
    void run() {
        qsizetype i = 0;
        while (i < n) {
            const char16_t c = s[i].unicode();
            if (c < 0x80) {
                const quint8 kind = asciiTable[c];
                // Letters and spaces first: they are most of a line.
                if (kind == Lower || kind == Upper) {
                    // URLs are tried only at the start of a word and only after h, f or w (case
                    // folded with | 0x20), so the prefix comparison runs rarely. A matched URL's
                    // letters are not counted.
                    if (wordLength == 0 && mayStartUrl(c | 0x20)) {
                        if (const qsizetype end = urlEnd(i); end > i) {
                            i = end;
                            continue;
                        }
                    }
                    // asciiLetter takes the first letter, which may be a capital. restOfAsciiWord
                    // then reads the small letters after it; a capital inside the word comes back
                    // here on its own.
                    asciiLetter(c);
                    i = restOfAsciiWord(i + 1);
                    // Cleared only after the letter was added, because wordLetter reads it to mark
                    // a word that follows a digit or underscore as code, as in "3D".
                    afterCodeChar = false;
                    continue;
                }
                if (kind == Space) {
                    endWord();
                    afterCodeChar = false;
                    ++i;
                    continue;
                }
                switch (kind) {
                case Digit:
                    i = number(i);
                    continue;
                case Brace:
                case Percent:
                case Dollar:
                case Less:
                case Amp:
                    // A failed match falls through, and the character only ends the current word.
                    if (const qsizetype end = placeholder(i); end > i) {
                        i = end;
                        continue;
                    }
                    endWord();
                    if (c == u'%' && i + 1 < n && s[i + 1] == u'%')
                        ++i; // "%%" is a percent sign, not the start of "%d"
                    break;
                case At:
                    // Only a complete e-mail address consumes text. A lone "@" just ends the word.
                    if (const qsizetype end = email(i); end > i) {
                        i = end;
                        continue;
                    }
                    endWord();
                    break;
                case Under:
                    if (wordLength > 0)
                        wordIsCode = true; // snake_case is a code
                    endWord();
                    // Marks the next word as code as well, so both halves of "foo_bar" are codes.
                    afterCodeChar = true;
                    ++i;
                    continue;
                default:
                    endWord();
                    break;
                }
                // Reached by every other ASCII character. Punctuation separates words and clears
                // the code marker.
                afterCodeChar = false;
                ++i;
                continue;
            }
            // The common CJK letters are known by their blocks, without a table lookup.
            if (const QChar::Script cjk = commonCjkScript(c); cjk != QChar::Script_Unknown) {
                // Treated as Letter_Other without asking Qt for a category. Hangul syllables come
                // this way too, but they build words because Hangul is not spaceless.
                letter(c, cjk, QChar::Letter_Other);
                afterCodeChar = false;
                ++i;
                continue;
            }
            char32_t u = c;
            qsizetype units = 1;
            // A valid surrogate pair is read as one code point. A lone surrogate stays a single
            // unit, and its category makes it only end the word.
            if (QChar::isHighSurrogate(c) && i + 1 < n && s[i + 1].isLowSurrogate()) {
                u = QChar::surrogateToUcs4(c, s[i + 1].unicode());
                units = 2;
            }
            const QChar::Category category = QChar::category(u);
            if (category == QChar::Number_DecimalDigit) {
                i = number(i);
                continue;
            }
            // Relies on Qt's Category order: the three mark categories come first, and the five
            // letter categories are contiguous. A mark changes the hash but not the word length,
            // and a mark with no word before it is ignored.
            if (category <= QChar::Mark_Enclosing) {
                // Marks continue the letter before them.
                if (wordLength > 0)
                    hash = (hash ^ u) * quint32(16777619u);
            } else if (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other) {
                // Other letters need Qt's script lookup to decide width, in-script counting and
                // whether their script is spaceless.
                letter(u, QChar::script(u), category);
                afterCodeChar = false;
            } else {
                // Any other character ends the word. A wide one, such as a fullwidth form, adds
                // one to a width that already counts its code unit from scan().
                endWord();
                afterCodeChar = false;
                if (isWide(u, QChar::Script_Unknown))
                    ++p.width;
            }
            i += units;
        }
        // Flushes a word that runs to the end of the text.
        endWord();
    }

private:
    // weight is 2 for wide letters and 1 otherwise. A letter made of a surrogate pair still counts
    // once.
    void count(int weight, bool inScript) {
        p.letters += weight;
        if (inScript)
            p.lettersInScript += weight;
    }

    // c | 0x20 folds A–Z to a–z. Because c is known to be a letter, c <= 'Z' means it was a
    // capital.
    void asciiLetter(char16_t c) {
        count(1, latinInScript);
        wordLetter(c | 0x20, c <= u'Z');
    }

    // Most letters are small ASCII letters inside a word: read them in a tight loop.
    qsizetype restOfAsciiWord(qsizetype i) {
        const qsizetype start = i;
        if (wantTokens) {
            quint32 h = hash;
            // The unsigned subtraction wraps units below 'a' to large values, so one comparison
            // accepts exactly a–z. Small letters need no folding, so the raw unit feeds the same
            // FNV step that wordLetter uses.
            while (i < n && char16_t(s[i].unicode() - u'a') < 26) {
                h = (h ^ s[i].unicode()) * quint32(16777619u);
                ++i;
            }
            hash = h;
        } else {
            // Without tokens the word's hash is never read.
            while (i < n && char16_t(s[i].unicode() - u'a') < 26)
                ++i;
        }
        // These letters bypass wordLetter and count(). The length and both letter counts are added
        // in bulk, with weight 1 each.
        const int read = int(i - start);
        wordLength += read;
        p.letters += read;
        if (latinInScript)
            p.lettersInScript += read;
        return i;
    }

    // Fixed ranges inside the CJK Unified Ideographs, Hiragana, Katakana and Hangul Syllables
    // blocks. Anything else returns Script_Unknown and takes the general path.
    static QChar::Script commonCjkScript(char16_t c) {
        if (c >= 0x4E00 && c <= 0x9FFF)
            return QChar::Script_Han;
        if (c >= 0x3041 && c <= 0x3096)
            return QChar::Script_Hiragana;
        if (c >= 0x30A1 && c <= 0x30FA)
            return QChar::Script_Katakana;
        if (c >= 0xAC00 && c <= 0xD7A3)
            return QChar::Script_Hangul;
        return QChar::Script_Unknown;
    }

    void letter(char32_t u, QChar::Script sc, QChar::Category category) {
        // Example: "日本" adds 4 letters, 2 to width on top of its 2 units, 2 tokens and 2 plain
        // words.
        const bool wide = isWide(u, sc);
        if (wide)
            ++p.width; // the second unit of its weight; the first is its code unit
        count(wide ? 2 : 1, script && script->hasScript(sc));
        // Spaceless scripts never build words. Each letter closes the current word and counts as a
        // plain lower-case word. Its token is the code point with the top bit set, so it cannot
        // collide with word hashes, whose top bit is cleared.
        if (isSpaceless(sc)) {
            endWord();
            ++p.plainWords;
            p.lowerCaseWord = true;
            if (wantTokens)
                p.tokens.append(quint32(u) | 0x80000000u);
            return;
        }
        // Titlecase letters count as capitals. Letters without case fold to themselves and count
        // as small.
        wordLetter(QChar::toCaseFolded(u),
                   category == QChar::Letter_Uppercase || category == QChar::Letter_Titlecase);
    }

    // At a word's first letter, the hash restarts at the 32-bit FNV-1a offset basis, and the case
    // and code flags are reset. A capital anywhere after the first letter sets wordLaterUpper.
    void wordLetter(char32_t folded, bool upper) {
        if (wordLength == 0) {
            hash = 2166136261u;
            wordFirstUpper = upper;
            wordLaterUpper = false;
            wordIsCode = afterCodeChar;
        } else if (upper) {
            wordLaterUpper = true;
        }
        hash = (hash ^ quint32(folded)) * quint32(16777619u);
        ++wordLength;
    }

    void endWord() {
        if (wordLength == 0)
            return;
        // The top bit is cleared to keep word tokens apart from the tokens of spaceless letters.
        if (wantTokens)
            p.tokens.append(hash & 0x7FFFFFFFu);
        // "Hello" counts as a plain word without setting lowerCaseWord. "HTML", "iPhone", "a" and
        // both halves of "foo_bar" give a token but no plain word.
        if (wordLength >= 2 && !wordIsCode && !wordLaterUpper) {
            ++p.plainWords;
            if (!wordFirstUpper)
                p.lowerCaseWord = true;
        }
        wordLength = 0;
    }

    qsizetype digitsEnd(qsizetype i) const {
        while (isDigitAt(s, i))
            ++i;
        return i;
    }

    qsizetype number(qsizetype start) {
        if (wordLength > 0)
            wordIsCode = true; // "MP3": the word is a code
        endWord();
        qsizetype i = digitsEnd(start);
        // A separator must stand between two digits. So "5." at the end of a sentence stays "5",
        // and "1,000.5" joins ",000" and ".5" into one span of 7 units.
        while (i + 1 < n && isNumberSeparator(s[i].unicode(), spaceGroups) && isDigitAt(s, i + 1)) {
            const qsizetype next = digitsEnd(i + 1);
            // A plain space groups only three digits: "1 000", never "2 100-dollar bills"
            // read as one number unless the language groups so.
            if (s[i] == u' ' && next - i - 1 != 3)
                break;
            // With space grouping, "1 000 000" is one span, while "1 0000" stops after "1" because
            // four digits follow the space. Other separators join any number of digits, as in
            // "1,5".
            i = next;
        }
        p.numbers.append({start, i - start});
        // Letters right after a number start a code word, as in "5km".
        afterCodeChar = true;
        return i;
    }

    // Keyed as written, so "{0}" and "{1}" get different keys, while the same placeholder on both
    // sides gets equal keys.
    void addPlaceholder(qsizetype start, qsizetype end) {
        endWord();
        p.placeholders.append(hashUnits(s.sliced(start, end - start), 1));
    }

    qsizetype placeholder(qsizetype i) {
        switch (s[i].unicode()) {
        case u'{':
            return brace(i);
        case u'%':
            return printf(i);
        case u'$':
            return variable(i);
        case u'<':
            return tag(i);
        case u'&':
            return entity(i);
        default:
            return i;
        }
    }

    // {0}, {name}, {0:N2}, {} and {{name}}.
    qsizetype brace(qsizetype i) {
        // Doubled braces: the content may hold anything but "{" or a line break, must close with
        // "}}" and must stay within 64 units of the opening brace.
        if (i + 1 < n && s[i + 1] == u'{') {
            for (qsizetype j = i + 2; j + 1 < n && j < i + 64; ++j) {
                const QChar c = s[j];
                if (c == u'{' || c == u'\n')
                    return i;
                if (c == u'}' && s[j + 1] == u'}') {
                    addPlaceholder(i, j + 2);
                    return j + 2;
                }
            }
            return i;
        }
        // Single braces allow only ASCII letters, digits and _ . : , - #, so "{0:N2}" and "{}"
        // match but "{ x }" does not.
        qsizetype j = i + 1;
        while (j < n && j < i + 64) {
            const char16_t c = s[j].unicode();
            if (!isAsciiAlnum(c) && c != u'_' && c != u'.' && c != u':' && c != u',' && c != u'-' &&
                c != u'#')
                break;
            ++j;
        }
        if (j < n && s[j] == u'}') {
            addPlaceholder(i, j + 1);
            return j + 1;
        }
        return i;
    }

    // %s, %d, %.2f, %1$s, %(name)s, and Qt's %1, %L1.
    qsizetype printf(qsizetype i) {
        qsizetype j = i + 1;
        // The named form needs a name of 1 to 31 letters, digits or "_" closed by ")", followed by
        // the usual flags and conversion.
        if (j < n && s[j] == u'(') {
            qsizetype k = j + 1;
            while (k < n && k < j + 32 && (isAsciiAlnum(s[k].unicode()) || s[k] == u'_'))
                ++k;
            if (k == j + 1 || k >= n || s[k] != u')')
                return i;
            j = k + 1;
        } else {
            // "L" is taken only when an ASCII digit follows, for Qt's localized "%L1".
            if (j + 1 < n && s[j] == u'L' && isDigitAt(s, j + 1) && s[j + 1].unicode() < 0x80)
                ++j;
            const qsizetype digits = j;
            while (j < n && s[j].unicode() < 0x80 && asciiTable[s[j].unicode()] == Digit)
                ++j;
            // Digits not followed by "$" end a Qt argument such as "%1" at once. With "$" they are
            // a positional index, and a printf conversion must follow, as in "%1$s".
            if (j > digits) {
                if (j < n && s[j] == u'$') {
                    ++j;
                } else {
                    addPlaceholder(i, j);
                    return j;
                }
            }
        }
        // Flags, width, precision and length modifiers are each optional. For "%.2f", ".2" is the
        // precision and "f" the conversion, giving a four-unit placeholder.
        while (j < n && (s[j] == u'-' || s[j] == u'+' || s[j] == u'#' || s[j] == u'0'))
            ++j;
        while (j < n && (isDigitAt(s, j) || s[j] == u'*'))
            ++j;
        if (j + 1 < n && s[j] == u'.' && (isDigitAt(s, j + 1) || s[j + 1] == u'*')) {
            ++j;
            while (j < n && (isDigitAt(s, j) || s[j] == u'*'))
                ++j;
        }
        while (j < n && (s[j] == u'h' || s[j] == u'l' || s[j] == u'L' || s[j] == u'z' ||
                         s[j] == u'j' || s[j] == u't' || s[j] == u'q'))
            ++j;
        // Anything else is no placeholder, as in "50% off".
        if (j < n && QStringView(u"diouxXeEfFgGaAcspn@").contains(s[j])) {
            addPlaceholder(i, j + 1);
            return j + 1;
        }
        return i;
    }

    // $name and ${name}; "$5" is money.
    qsizetype variable(qsizetype i) {
        qsizetype j = i + 1;
        // "${...}" must close within 64 units and hold no white space.
        if (j < n && s[j] == u'{') {
            for (qsizetype k = j + 1; k < n && k < j + 64; ++k) {
                if (s[k] == u'}') {
                    addPlaceholder(i, k + 1);
                    return k + 1;
                }
                if (isWhite(s[k].unicode()))
                    return i;
            }
            return i;
        }
        // "$5" fails here, and the digit is then read as a number.
        if (j >= n || !(isAsciiLetter(s[j].unicode()) || s[j] == u'_'))
            return i;
        while (j < n && (isAsciiAlnum(s[j].unicode()) || s[j] == u'_'))
            ++j;
        addPlaceholder(i, j);
        return j;
    }

    // <b>, </b>, <br/>, <a href="...">: compared by name and kind, not by attributes.
    qsizetype tag(qsizetype i) {
        // Only ASCII tag names are accepted, so "a < b" is no tag. The rest must reach ">" within
        // 256 units of "<" without meeting another "<".
        qsizetype j = i + 1;
        const bool closing = j < n && s[j] == u'/';
        if (closing)
            ++j;
        if (j >= n || !isAsciiLetter(s[j].unicode()))
            return i;
        const qsizetype nameStart = j;
        while (j < n && (isAsciiAlnum(s[j].unicode()) || s[j] == u'-' || s[j] == u':'))
            ++j;
        const qsizetype nameEnd = j;
        for (; j < n && j < i + 256; ++j) {
            if (s[j] == u'<')
                return i;
            if (s[j] == u'>')
                break;
        }
        if (j >= n || s[j] != u'>')
            return i;
        const bool selfClosing = s[j - 1] == u'/';
        // The kind goes into the seed: 3 for opening tags, 2 for closing ones, with 16 XORed in
        // for "/>". The name is folded with | 0x20 and attributes are skipped, so "<A href=\"x\">"
        // and "<a>" get the same key, but "<br>" and "<br/>" differ.
        quint64 h = fnvOffset ^ (closing ? 2 : 3) ^ (selfClosing ? 16 : 0);
        for (qsizetype k = nameStart; k < nameEnd; ++k)
            h = (h ^ (s[k].unicode() | 0x20)) * fnvPrime;
        endWord();
        p.placeholders.append(h);
        return j + 1;
    }

    // &amp;, &#39;, &#x27;
    qsizetype entity(qsizetype i) {
        qsizetype j = i + 1;
        // A numeric entity needs at least one character after "#" or "#x"; the hex form accepts
        // any ASCII letter or digit. A named entity starts with a letter. Both stop 12 units after
        // "&" and need ";", so the "&" in "A & B" only ends the word.
        if (j < n && s[j] == u'#') {
            ++j;
            const bool hex = j < n && (s[j] == u'x' || s[j] == u'X');
            if (hex)
                ++j;
            const qsizetype digits = j;
            while (
                j < n && j < i + 12 &&
                (hex ? isAsciiAlnum(s[j].unicode()) : (isDigitAt(s, j) && s[j].unicode() < 0x80)))
                ++j;
            if (j == digits)
                return i;
        } else {
            if (j >= n || !isAsciiLetter(s[j].unicode()))
                return i;
            while (j < n && j < i + 12 && isAsciiAlnum(s[j].unicode()))
                ++j;
        }
        if (j < n && s[j] == u';') {
            addPlaceholder(i, j + 1);
            return j + 1;
        }
        return i;
    }

    static bool mayStartUrl(char16_t lower) {
        return lower == u'h' || lower == u'f' || lower == u'w';
    }

    // Whether the text at @p i starts with @p prefix (lower-case ASCII), ignoring case.
    bool startsWithAt(qsizetype i, const char *prefix) const {
        for (; *prefix; ++prefix, ++i) {
            if (i >= n)
                return false;
            const char16_t c = s[i].unicode();
            if (c >= 0x80 || char16_t(c | 0x20) != char16_t(*prefix))
                return false;
        }
        return true;
    }

    // http://, https://, ftp:// and www. addresses, up to white space; closing punctuation
    // after them belongs to the sentence.
    qsizetype urlEnd(qsizetype i) {
        // Refused right after a letter, digit or "@", so "5www.x" stays a number followed by
        // letters.
        if (i > 0 && (isAsciiAlnum(s[i - 1].unicode()) || s[i - 1] == u'@'))
            return i;
        qsizetype j = i;
        if (startsWithAt(i, "http://"))
            j = i + 7;
        else if (startsWithAt(i, "https://"))
            j = i + 8;
        else if (startsWithAt(i, "ftp://"))
            j = i + 6;
        else if (startsWithAt(i, "www.") && i + 4 < n && isAsciiAlnum(s[i + 4].unicode()))
            j = i + 4;
        else
            return i;
        // The address runs up to white space, or up to a character that ends it in markup or
        // quotes.
        while (j < n && !isWhite(s[j].unicode()) && s[j] != u'<' && s[j] != u'>' && s[j] != u'"')
            ++j;
        while (j > i && QStringView(u".,;:!?)]}'").contains(s[j - 1]))
            --j;
        endWord();
        p.addresses.append(hashUnits(s.sliced(i, j - i), 5));
        return j;
    }

    // name@example.com: the part before "@" has been read as words already.
    qsizetype email(qsizetype at) {
        auto localChar = [](char16_t c) {
            return isAsciiAlnum(c) || c == u'.' || c == u'_' || c == u'%' || c == u'+' || c == u'-';
        };
        // Walks back over the local part. Without one, "@" is no address.
        qsizetype start = at;
        while (start > 0 && localChar(s[start - 1].unicode()))
            --start;
        if (start == at)
            return at;
        qsizetype j = at + 1;
        bool dot = false;
        qsizetype lastGood = at;
        while (j < n && (isAsciiAlnum(s[j].unicode()) || s[j] == u'-' || s[j] == u'.')) {
            if (s[j] == u'.')
                dot = true;
            else if (dot)
                lastGood = j + 1;
            ++j;
        }
        if (lastGood == at)
            return at;
        // Marks the word just before "@" as code so it does not count as a plain word. The
        // domain's letters are skipped.
        wordIsCode = true;
        endWord();
        p.addresses.append(hashUnits(s.sliced(start, lastGood - start), 5));
        return lastGood;
    }

    QStringView s;
    qsizetype n;
    bool spaceGroups;
    const LanguageTraits *script;
    bool latinInScript;
    bool wantTokens;
    TextProfile &p;

    // The word being read. Its values matter only while wordLength > 0, and wordLetter resets them
    // at each word's first letter.
    quint32 hash = 0;
    int wordLength = 0;
    bool wordFirstUpper = false;
    bool wordLaterUpper = false;
    bool wordIsCode = false;
    bool afterCodeChar = false; // the last character was a digit or "_"
};

} // namespace

void TextProfile::scan(QStringView text, const LanguageTraits &numbers,
                       const LanguageTraits *script, bool tokens, TextProfile &out) {
    qsizetype lead = 0;
    while (lead < text.size() && isWhite(text[lead].unicode()))
        ++lead;
    qsizetype trail = 0;
    // The trail loop stops at size - lead, so an all-white text is not counted twice. "   " gives
    // lead 3, trail 0, width 0; "  ab " gives lead 2, trail 1, width 2.
    while (trail < text.size() - lead && isWhite(text[text.size() - 1 - trail].unicode()))
        ++trail;
    out.leadingSpace = lead;
    out.trailingSpace = trail;
    out.width = text.size() - lead - trail;
    // Width then grows by one per wide character. The letter counts, word counts and lists are
    // added to rather than reset.
    Scanner(text, numbers, script, tokens, out).run();
}

} // namespace Quality
