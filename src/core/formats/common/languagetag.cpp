/*
 * Turns an engine's or a locale's language code into a LanguageTag and writes that tag out in BCP
 * 47 and gettext forms. fromCode strips modifiers and encodings, splits on '-' or '_', maps
 * three-letter codes found in the table to two-letter ones, and reads the later parts as a script
 * or a region. bcp47 and gettextLocale only join the fields that fromCode filled.
 */
#include "formats/common/languagetag.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

// ISO 639-3 (and 639-2/B) codes of languages that have a two-letter code, as Apertium and
// some engines name them.
struct ShortCode {
    const char *longCode;
    const char *shortCode;
};

// Searched one entry at a time by fromCode; two long codes can share one short code, as "ces" and
// "cze" both give "cs". A three-letter code the table lacks stays as it is.
constexpr ShortCode shortCodes[] = {
    {"afr", "af"}, {"amh", "am"}, {"ara", "ar"}, {"arg", "an"}, {"asm", "as"}, {"aze", "az"},
    {"bel", "be"}, {"ben", "bn"}, {"bod", "bo"}, {"bos", "bs"}, {"bre", "br"}, {"bul", "bg"},
    {"cat", "ca"}, {"ces", "cs"}, {"cze", "cs"}, {"cym", "cy"}, {"dan", "da"}, {"deu", "de"},
    {"ger", "de"}, {"ell", "el"}, {"eng", "en"}, {"epo", "eo"}, {"est", "et"}, {"eus", "eu"},
    {"fao", "fo"}, {"fas", "fa"}, {"fin", "fi"}, {"fra", "fr"}, {"fre", "fr"}, {"fry", "fy"},
    {"gle", "ga"}, {"gla", "gd"}, {"glg", "gl"}, {"guj", "gu"}, {"hat", "ht"}, {"hau", "ha"},
    {"heb", "he"}, {"hin", "hi"}, {"hrv", "hr"}, {"hun", "hu"}, {"hye", "hy"}, {"ibo", "ig"},
    {"ina", "ia"}, {"ind", "id"}, {"isl", "is"}, {"ita", "it"}, {"jav", "jv"}, {"jpn", "ja"},
    {"kan", "kn"}, {"kat", "ka"}, {"kaz", "kk"}, {"khm", "km"}, {"kir", "ky"}, {"kor", "ko"},
    {"kur", "ku"}, {"lao", "lo"}, {"lat", "la"}, {"lav", "lv"}, {"lit", "lt"}, {"ltz", "lb"},
    {"mal", "ml"}, {"mar", "mr"}, {"mkd", "mk"}, {"mlg", "mg"}, {"mlt", "mt"}, {"mon", "mn"},
    {"mri", "mi"}, {"msa", "ms"}, {"mya", "my"}, {"nep", "ne"}, {"nld", "nl"}, {"dut", "nl"},
    {"nno", "nn"}, {"nob", "nb"}, {"nor", "no"}, {"oci", "oc"}, {"ori", "or"}, {"pan", "pa"},
    {"pol", "pl"}, {"por", "pt"}, {"pus", "ps"}, {"roh", "rm"}, {"ron", "ro"}, {"rum", "ro"},
    {"rus", "ru"}, {"sin", "si"}, {"slk", "sk"}, {"slv", "sl"}, {"som", "so"}, {"spa", "es"},
    {"sqi", "sq"}, {"srd", "sc"}, {"srp", "sr"}, {"sun", "su"}, {"swa", "sw"}, {"swe", "sv"},
    {"tam", "ta"}, {"tat", "tt"}, {"tel", "te"}, {"tgk", "tg"}, {"tgl", "tl"}, {"tha", "th"},
    {"tir", "ti"}, {"tuk", "tk"}, {"tur", "tr"}, {"uig", "ug"}, {"ukr", "uk"}, {"urd", "ur"},
    {"uzb", "uz"}, {"vie", "vi"}, {"wln", "wa"}, {"wol", "wo"}, {"xho", "xh"}, {"yid", "yi"},
    {"yor", "yo"}, {"zho", "zh"}, {"chi", "zh"}, {"zul", "zu"},
};

// True only for a non-empty run of ASCII letters; accented letters and digits fail.
bool isLetters(const QString &part) {
    for (const QChar c : part)
        if (!(c >= u'a' && c <= u'z') && !(c >= u'A' && c <= u'Z'))
            return false;
    return !part.isEmpty();
}

} // namespace

LanguageTag LanguageTag::fromCode(const QString &code) {
    LanguageTag tag;
    QString text = code.trimmed();
    // A modifier ("sr@latin") and an encoding ("de_DE.UTF-8") are not part of the language.
    text = text.section(u'@', 0, 0).section(u'.', 0, 0);
    // replace() changes text itself before the split, and SkipEmptyParts makes "pt--br" split like
    // "pt-br".
    const QStringList parts = text.replace(u'-', u'_').split(u'_', Qt::SkipEmptyParts);
    // A first part that is not one to three ASCII letters leaves every field empty, so isEmpty()
    // is true: "english" and "12" both give an empty tag.
    if (parts.isEmpty() || !isLetters(parts.first()) || parts.first().size() > 3)
        return tag;
    tag.language = parts.first().toLower();
    if (tag.language.size() == 3) {
        for (const ShortCode &entry : shortCodes) {
            if (tag.language == QLatin1StringView(entry.longCode)) {
                tag.language = QString::fromLatin1(entry.shortCode);
                break;
            }
        }
    }
    // Later parts are read in order. A four-letter part is a script only before any script or
    // region is set; a two-letter part, or three characters starting with a digit, is a region
    // only while none is set; any other part is ignored. "zh-hans-cn" gives zh, Hans, CN; "por_BR"
    // gives pt, BR; "es-419" gives region 419.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part.size() == 4 && isLetters(part) && tag.script.isEmpty() && tag.region.isEmpty())
            tag.script = part.left(1).toUpper() + part.sliced(1).toLower();
        else if (part.size() == 2 && isLetters(part) && tag.region.isEmpty())
            tag.region = part.toUpper();
        else if (part.size() == 3 && part.at(0).isDigit() && tag.region.isEmpty())
            tag.region = part;
    }
    return tag;
}

// Joins the set fields with hyphens in language, script, region order: "zh-Hans-CN". An empty tag
// gives an empty string.
QString LanguageTag::bcp47() const {
    QString out = language;
    if (!script.isEmpty())
        out += u'-' + script;
    if (!region.isEmpty())
        out += u'-' + region;
    return out;
}

// The script is never written. Only Chinese without a region takes a country from its script, so
// "zh-Hant" gives "zh_TW" while "sr-Latn" gives just "sr".
QString LanguageTag::gettextLocale() const {
    if (language.isEmpty())
        return {};
    QString country = region;
    if (country.isEmpty() && language == u"zh") {
        if (script == u"Hans")
            country = u"CN"_s;
        else if (script == u"Hant")
            country = u"TW"_s;
    }
    return country.isEmpty() ? language : language + u'_' + country;
}

} // namespace Formats
