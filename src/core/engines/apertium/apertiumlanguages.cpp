/*
 * Turns Apertium's language codes into English display names using two fixed tables. findLanguage
 * matches a base code against either code column of the language table, so "en" and "eng" reach
 * the same row. variantName names the part after the first underscore. nameOf joins the two as
 * "Name (Variant)" and entryOf adds the code in brackets. Codes or variants missing from the
 * tables fall back to their own text rather than failing.
 */
#include "engines/apertium/apertiumlanguages.h"

#include <algorithm>
#include <iterator>

namespace Engines {

namespace {

// One row of the language table; each pointer refers to a static UTF-16 literal.
struct LanguageName {
    const char16_t *threeLetter;
    const char16_t *twoLetter; // empty when ISO 639-1 has none
    const char16_t *name;
};

// The languages of the pairs Apertium publishes (packaged by Debian or not), sorted by code.
constexpr LanguageName languageNames[] = {
    {u"afr", u"af", u"Afrikaans"},
    {u"arg", u"an", u"Aragonese"},
    {u"ast", u"", u"Asturian"},
    {u"bak", u"ba", u"Bashkir"},
    {u"bel", u"be", u"Belarusian"},
    {u"bre", u"br", u"Breton"},
    {u"bul", u"bg", u"Bulgarian"},
    {u"cat", u"ca", u"Catalan"},
    {u"ces", u"cs", u"Czech"},
    {u"chv", u"cv", u"Chuvash"},
    {u"cos", u"co", u"Corsican"},
    {u"crh", u"", u"Crimean Tatar"},
    {u"cym", u"cy", u"Welsh"},
    {u"dan", u"da", u"Danish"},
    {u"deu", u"de", u"German"},
    {u"ell", u"el", u"Greek"},
    {u"eng", u"en", u"English"},
    {u"epo", u"eo", u"Esperanto"},
    {u"est", u"et", u"Estonian"},
    {u"eus", u"eu", u"Basque"},
    {u"fao", u"fo", u"Faroese"},
    {u"fin", u"fi", u"Finnish"},
    {u"fra", u"fr", u"French"},
    {u"frp", u"", u"Arpitan"},
    {u"fry", u"fy", u"Western Frisian"},
    {u"gla", u"gd", u"Scottish Gaelic"},
    {u"gle", u"ga", u"Irish"},
    {u"glg", u"gl", u"Galician"},
    {u"hbs", u"sh", u"Serbo-Croatian"},
    {u"heb", u"he", u"Hebrew"},
    {u"hin", u"hi", u"Hindi"},
    {u"hrv", u"hr", u"Croatian"},
    {u"hun", u"hu", u"Hungarian"},
    {u"ind", u"id", u"Indonesian"},
    {u"isl", u"is", u"Icelandic"},
    {u"ita", u"it", u"Italian"},
    {u"kaz", u"kk", u"Kazakh"},
    {u"kir", u"ky", u"Kyrgyz"},
    {u"kmr", u"", u"Northern Kurdish"},
    {u"lat", u"la", u"Latin"},
    {u"lav", u"lv", u"Latvian"},
    {u"lit", u"lt", u"Lithuanian"},
    {u"mkd", u"mk", u"Macedonian"},
    {u"mlt", u"mt", u"Maltese"},
    {u"msa", u"ms", u"Malay"},
    {u"nld", u"nl", u"Dutch"},
    {u"nno", u"nn", u"Norwegian Nynorsk"},
    {u"nob", u"nb", u"Norwegian Bokmål"},
    {u"nor", u"no", u"Norwegian"},
    {u"oci", u"oc", u"Occitan"},
    {u"pol", u"pl", u"Polish"},
    {u"por", u"pt", u"Portuguese"},
    {u"ron", u"ro", u"Romanian"},
    {u"rus", u"ru", u"Russian"},
    {u"sah", u"", u"Sakha"},
    {u"slk", u"sk", u"Slovak"},
    {u"slv", u"sl", u"Slovenian"},
    {u"sme", u"se", u"Northern Sami"},
    {u"spa", u"es", u"Spanish"},
    {u"sqi", u"sq", u"Albanian"},
    {u"srd", u"sc", u"Sardinian"},
    {u"srp", u"sr", u"Serbian"},
    {u"swe", u"sv", u"Swedish"},
    {u"szl", u"", u"Silesian"},
    {u"tat", u"tt", u"Tatar"},
    {u"tur", u"tr", u"Turkish"},
    {u"ukr", u"uk", u"Ukrainian"},
    {u"urd", u"ur", u"Urdu"},
    {u"uzb", u"uz", u"Uzbek"},
    {u"zlm", u"", u"Malay"},
};

// One row of the variant table: the spelling after the underscore and the name shown in
// parentheses. Matching is case-sensitive, so "us" is not "US".
struct VariantName {
    const char16_t *variant;
    const char16_t *name;
};

// Variants as Apertium's pair names spell them: mostly ISO 3166 regions, a few dialects.
constexpr VariantName variantNames[] = {
    {u"AR", u"Argentina"},
    {u"AT", u"Austria"},
    {u"AU", u"Australia"},
    {u"BR", u"Brazil"},
    {u"CA", u"Canada"},
    {u"CH", u"Switzerland"},
    {u"DE", u"Germany"},
    {u"ES", u"Spain"},
    {u"FR", u"France"},
    {u"GB", u"United Kingdom"},
    {u"UK", u"United Kingdom"},
    {u"IE", u"Ireland"},
    {u"MX", u"Mexico"},
    {u"NZ", u"New Zealand"},
    {u"PT", u"Portugal"},
    {u"US", u"United States"},
    {u"aran", u"Aranese"},
    {u"gascon", u"Gascon"},
    {u"lengadocian", u"Languedocien"},
    {u"valencia", u"Valencian"},
    {u"valencian", u"Valencian"},
    {u"Cyrl", u"Cyrillic"},
    {u"Latn", u"Latin"},
    {u"HR", u"Croatia"},
    {u"RS", u"Serbia"},
    {u"BA", u"Bosnia and Herzegovina"},
    {u"ME", u"Montenegro"},
};

// Linear search returning the first matching row, or nullptr. The first character of twoLetter is
// tested because rows without an ISO 639-1 code hold an empty string, which would otherwise equal
// an empty base. Example: "en" matches no threeLetter, then matches the twoLetter of the "eng"
// row.
const LanguageName *findLanguage(QStringView base) {
    const auto found = std::find_if(
        std::begin(languageNames), std::end(languageNames), [base](const LanguageName &entry) {
            return base == QStringView(entry.threeLetter) ||
                   (*entry.twoLetter != u'\0' && base == QStringView(entry.twoLetter));
        });
    return found == std::end(languageNames) ? nullptr : found;
}

// Unknown variants come back unchanged, so "xyz" gives "xyz"; the UK and GB rows give the same
// name, as do valencia and valencian.
QString variantName(QStringView variant) {
    for (const VariantName &entry : variantNames) {
        if (variant == QStringView(entry.variant))
            return QString::fromUtf16(entry.name);
    }
    return variant.toString();
}

} // namespace

// Cuts at the first underscore only: "a_b_c" gives "a".
QString ApertiumLanguages::baseCode(QStringView code) {
    const qsizetype underscore = code.indexOf(u'_');
    return (underscore < 0 ? code : code.left(underscore)).toString();
}

// Expects a code already stripped of its variant; "por_BR" matches no row and comes back
// unchanged.
QString ApertiumLanguages::threeLetterCode(QStringView baseCode) {
    const LanguageName *language = findLanguage(baseCode);
    return language ? QString::fromUtf16(language->threeLetter) : baseCode.toString();
}

// Worked: "por_BR" has its underscore at index 3, so base "por" names Portuguese and variant "BR"
// names Brazil, giving "Portuguese (Brazil)". Only the first underscore splits, so in "hbs_Cyrl_x"
// the variant is "Cyrl_x", which matches no row and shows as written.
QString ApertiumLanguages::nameOf(QStringView code) {
    const qsizetype underscore = code.indexOf(u'_');
    const QStringView base = underscore < 0 ? code : code.left(underscore);
    const LanguageName *language = findLanguage(base);
    const QString name = language ? QString::fromUtf16(language->name) : base.toString();
    // A code ending in an underscore, such as "spa_", has an empty variant and is named without
    // parentheses.
    if (underscore < 0 || underscore + 1 >= code.size())
        return name;
    return name + u" (" + variantName(code.sliced(underscore + 1)) + u')';
}

// The bracketed part is the code as given, not normalized: "en" gives "English [en]".
QString ApertiumLanguages::entryOf(QStringView code) {
    return nameOf(code) + u" [" + code + u']';
}

} // namespace Engines
