/*
 * Keeps DeepL's text-translation languages in one static table, and builds from it a lookup by
 * code and the two lists of picker entries. languages() builds the table on its first call and
 * hands out references to that single instance, so the pointers language() returns stay valid for
 * the life of the program. deepLFrom() and deepLTo() filter the same table by its source and
 * target flags. Each formats a row as "Name [CODE]", builds its list once and keeps the table's
 * order.
 */
#include "engines/languagelists.h"
#include "engines/web/deeplengine.h"

namespace Engines {

using namespace Qt::StringLiterals;

// DeepL's languages for text translation as its documentation lists them ("Languages
// supported", developers.deepl.com/docs/getting-started/supported-languages, with the
// formality targets of the translate reference), in the order of their names. Sources name a
// language; targets also name its variants. The target codes without a variant (EN, PT, ZH)
// are left out: the service keeps them only for older clients. Names already shown in earlier
// versions keep their spelling, since settings store the entries as they stand.
const QList<DeepLLanguage> &DeepLEngine::languages() {
    // Rows are positional: code, name, source, target, formality, glossary. They run in the order
    // of their names, which both picker lists keep. A language and its variants split the roles:
    // {ZH, Chinese} is a source only, while ZH-HANS and ZH-HANT are targets only. The formality
    // flag is set on targets such as DE and PT-BR but not on DE-CH or FR-CA. As a function-local
    // static, the table is initialised once, on the first call, even when threads reach it
    // together.
    static const QList<DeepLLanguage> table{
        {u"ACE"_s, u"Acehnese"_s, true, true, false, false},
        {u"AF"_s, u"Afrikaans"_s, true, true, false, false},
        {u"SQ"_s, u"Albanian"_s, true, true, false, false},
        {u"AR"_s, u"Arabic"_s, true, true, false, true},
        {u"AN"_s, u"Aragonese"_s, true, true, false, false},
        {u"HY"_s, u"Armenian"_s, true, true, false, false},
        {u"AS"_s, u"Assamese"_s, true, true, false, false},
        {u"AY"_s, u"Aymara"_s, true, true, false, false},
        {u"AZ"_s, u"Azerbaijani"_s, true, true, false, false},
        {u"BA"_s, u"Bashkir"_s, true, true, false, false},
        {u"EU"_s, u"Basque"_s, true, true, false, false},
        {u"BE"_s, u"Belarusian"_s, true, true, false, false},
        {u"BN"_s, u"Bengali"_s, true, true, false, false},
        {u"BHO"_s, u"Bhojpuri"_s, true, true, false, false},
        {u"BS"_s, u"Bosnian"_s, true, true, false, false},
        {u"BR"_s, u"Breton"_s, true, true, false, false},
        {u"BG"_s, u"Bulgarian"_s, true, true, false, true},
        {u"MY"_s, u"Burmese"_s, true, true, false, false},
        {u"YUE"_s, u"Cantonese"_s, true, true, false, false},
        {u"CA"_s, u"Catalan"_s, true, true, false, false},
        {u"CEB"_s, u"Cebuano"_s, true, true, false, false},
        {u"ZH"_s, u"Chinese"_s, true, false, false, true},
        {u"ZH-HANS"_s, u"Chinese (Simplified)"_s, false, true, false, true},
        {u"ZH-HANT"_s, u"Chinese (Traditional)"_s, false, true, false, true},
        {u"HR"_s, u"Croatian"_s, true, true, false, false},
        {u"CS"_s, u"Czech"_s, true, true, false, true},
        {u"DA"_s, u"Danish"_s, true, true, false, true},
        {u"PRS"_s, u"Dari"_s, true, true, false, false},
        {u"NL"_s, u"Dutch"_s, true, true, true, true},
        {u"EN"_s, u"English"_s, true, false, false, true},
        {u"EN-US"_s, u"English (American)"_s, false, true, false, true},
        {u"EN-GB"_s, u"English (British)"_s, false, true, false, true},
        {u"EO"_s, u"Esperanto"_s, true, true, false, false},
        {u"ET"_s, u"Estonian"_s, true, true, false, true},
        {u"FI"_s, u"Finnish"_s, true, true, false, true},
        {u"FR"_s, u"French"_s, true, true, true, true},
        {u"FR-CA"_s, u"French (Canadian)"_s, false, true, false, true},
        {u"GL"_s, u"Galician"_s, true, true, false, false},
        {u"KA"_s, u"Georgian"_s, true, true, false, false},
        {u"DE"_s, u"German"_s, true, true, true, true},
        {u"DE-CH"_s, u"German (Swiss)"_s, false, true, false, true},
        {u"EL"_s, u"Greek"_s, true, true, false, true},
        {u"GN"_s, u"Guarani"_s, true, true, false, false},
        {u"GU"_s, u"Gujarati"_s, true, true, false, false},
        {u"HT"_s, u"Haitian Creole"_s, true, true, false, false},
        {u"HA"_s, u"Hausa"_s, true, true, false, false},
        {u"HE"_s, u"Hebrew"_s, true, true, false, true},
        {u"HI"_s, u"Hindi"_s, true, true, false, false},
        {u"HU"_s, u"Hungarian"_s, true, true, false, true},
        {u"IS"_s, u"Icelandic"_s, true, true, false, false},
        {u"IG"_s, u"Igbo"_s, true, true, false, false},
        {u"ID"_s, u"Indonesian"_s, true, true, false, true},
        {u"GA"_s, u"Irish"_s, true, true, false, false},
        {u"IT"_s, u"Italian"_s, true, true, true, true},
        {u"JA"_s, u"Japanese"_s, true, true, true, true},
        {u"JV"_s, u"Javanese"_s, true, true, false, false},
        {u"PAM"_s, u"Kapampangan"_s, true, true, false, false},
        {u"KK"_s, u"Kazakh"_s, true, true, false, false},
        {u"GOM"_s, u"Konkani"_s, true, true, false, false},
        {u"KO"_s, u"Korean"_s, true, true, false, true},
        {u"KMR"_s, u"Kurdish (Kurmanji)"_s, true, true, false, false},
        {u"CKB"_s, u"Kurdish (Sorani)"_s, true, true, false, false},
        {u"KY"_s, u"Kyrgyz"_s, true, true, false, false},
        {u"LA"_s, u"Latin"_s, true, true, false, false},
        {u"LV"_s, u"Latvian"_s, true, true, false, true},
        {u"LN"_s, u"Lingala"_s, true, true, false, false},
        {u"LT"_s, u"Lithuanian"_s, true, true, false, true},
        {u"LMO"_s, u"Lombard"_s, true, true, false, false},
        {u"LB"_s, u"Luxembourgish"_s, true, true, false, false},
        {u"MK"_s, u"Macedonian"_s, true, true, false, false},
        {u"MAI"_s, u"Maithili"_s, true, true, false, false},
        {u"MG"_s, u"Malagasy"_s, true, true, false, false},
        {u"MS"_s, u"Malay"_s, true, true, false, false},
        {u"ML"_s, u"Malayalam"_s, true, true, false, false},
        {u"MT"_s, u"Maltese"_s, true, true, false, false},
        {u"MI"_s, u"Maori"_s, true, true, false, false},
        {u"MR"_s, u"Marathi"_s, true, true, false, false},
        {u"MN"_s, u"Mongolian"_s, true, true, false, false},
        {u"NE"_s, u"Nepali"_s, true, true, false, false},
        {u"NB"_s, u"Norwegian Bokmal"_s, true, true, false, true},
        {u"OC"_s, u"Occitan"_s, true, true, false, false},
        {u"OM"_s, u"Oromo"_s, true, true, false, false},
        {u"PAG"_s, u"Pangasinan"_s, true, true, false, false},
        {u"PS"_s, u"Pashto"_s, true, true, false, false},
        {u"FA"_s, u"Persian"_s, true, true, false, false},
        {u"PL"_s, u"Polish"_s, true, true, true, true},
        {u"PT"_s, u"Portuguese"_s, true, false, false, true},
        {u"PT-BR"_s, u"Portuguese (Brazil)"_s, false, true, true, true},
        {u"PT-PT"_s, u"Portuguese (Portugal)"_s, false, true, true, true},
        {u"PA"_s, u"Punjabi"_s, true, true, false, false},
        {u"QU"_s, u"Quechua"_s, true, true, false, false},
        {u"RO"_s, u"Romanian"_s, true, true, false, true},
        {u"RU"_s, u"Russian"_s, true, true, true, true},
        {u"SA"_s, u"Sanskrit"_s, true, true, false, false},
        {u"SR"_s, u"Serbian"_s, true, true, false, false},
        {u"ST"_s, u"Sesotho"_s, true, true, false, false},
        {u"SCN"_s, u"Sicilian"_s, true, true, false, false},
        {u"SK"_s, u"Slovak"_s, true, true, false, true},
        {u"SL"_s, u"Slovenian"_s, true, true, false, true},
        {u"ES"_s, u"Spanish"_s, true, true, true, true},
        {u"ES-419"_s, u"Spanish (Latin America)"_s, false, true, true, true},
        {u"SU"_s, u"Sundanese"_s, true, true, false, false},
        {u"SW"_s, u"Swahili"_s, true, true, false, false},
        {u"SV"_s, u"Swedish"_s, true, true, false, true},
        {u"TL"_s, u"Tagalog"_s, true, true, false, false},
        {u"TG"_s, u"Tajik"_s, true, true, false, false},
        {u"TA"_s, u"Tamil"_s, true, true, false, false},
        {u"TT"_s, u"Tatar"_s, true, true, false, false},
        {u"TE"_s, u"Telugu"_s, true, true, false, false},
        {u"TH"_s, u"Thai"_s, true, true, false, false},
        {u"TS"_s, u"Tsonga"_s, true, true, false, false},
        {u"TN"_s, u"Tswana"_s, true, true, false, false},
        {u"TR"_s, u"Turkish"_s, true, true, false, true},
        {u"TK"_s, u"Turkmen"_s, true, true, false, false},
        {u"UK"_s, u"Ukrainian"_s, true, true, false, true},
        {u"UR"_s, u"Urdu"_s, true, true, false, false},
        {u"UZ"_s, u"Uzbek"_s, true, true, false, false},
        {u"VI"_s, u"Vietnamese"_s, true, true, false, true},
        {u"CY"_s, u"Welsh"_s, true, true, false, false},
        {u"WO"_s, u"Wolof"_s, true, true, false, false},
        {u"XH"_s, u"Xhosa"_s, true, true, false, false},
        {u"YI"_s, u"Yiddish"_s, true, true, false, false},
        {u"ZU"_s, u"Zulu"_s, true, true, false, false},
    };
    return table;
}

// Scans the table from the top and returns the first row whose code equals the trimmed argument
// without regard to case. For example, " pt-br " trims to "pt-br" and yields the Portuguese
// (Brazil) row. The pointer addresses the static table itself, so the caller must not free it.
const DeepLLanguage *DeepLEngine::language(QStringView code) {
    for (const DeepLLanguage &language : languages()) {
        // Trimming happens at each comparison, so surrounding white space never blocks a match.
        // "EN" finds the source-only English row, not EN-GB or EN-US.
        if (code.trimmed().compare(language.code, Qt::CaseInsensitive) == 0)
            return &language;
    }
    // Null covers empty input and any code the table lacks, such as "EN-AU"; callers must check it
    // before dereferencing.
    return nullptr;
}

const QStringList &LanguageLists::deepLFrom() {
    // The immediately invoked lambda runs once, when the static is first reached, so later calls
    // return the same list without scanning the table again.
    static const QStringList list = [] {
        QStringList entries;
        for (const DeepLLanguage &language : DeepLEngine::languages()) {
            // Only rows flagged as sources enter, so "English [EN]" and "Chinese [ZH]" appear,
            // while EN-GB and ZH-HANS, being targets only, do not.
            if (language.source)
                entries.append(language.name + u" ["_s + language.code + u']');
        }
        return entries;
    }();
    return list;
}

// Built the same way as deepLFrom(), from the same table, so both lists share order and formatting
// and an entry's code sits in the square brackets at its end.
const QStringList &LanguageLists::deepLTo() {
    static const QStringList list = [] {
        QStringList entries;
        for (const DeepLLanguage &language : DeepLEngine::languages()) {
            // Only target rows enter, so this list carries the variants, such as "English
            // (British) [EN-GB]" and "Spanish (Latin America) [ES-419]". It lacks the bare EN, PT
            // and ZH rows, which are flagged as sources only.
            if (language.target)
                entries.append(language.name + u" ["_s + language.code + u']');
        }
        return entries;
    }();
    return list;
}

} // namespace Engines
