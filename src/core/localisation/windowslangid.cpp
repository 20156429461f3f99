/*
 * Turns locale tags into Windows LANGIDs and LANGIDs into legacy ANSI code pages. Two static
 * tables, one of full tags and one of language-script pairs, are folded once into a lowercase hash
 * in which the first insertion of a key wins. windowsLangId splits a tag into language, script and
 * region and tries ever shorter combinations against that hash. systemLangId feeds the system
 * locale's first UI language through it. ansiCodePage splits a LANGID into its primary and
 * sub-language bits to pick a page.
 */
#include "localisation/windowslangid.h"

#include <QHash>
#include <QLocale>
#include <QStringList>

namespace Localisation {

namespace {

// One table row: a tag in any letter case, because keys are lowercased when the hash is built, and
// its LANGID.
struct LangIdEntry {
    const char *tag;
    quint16 langId;
};

// The first row of a language is its main variant, used when a tag names no listed region.
constexpr LangIdEntry langIdTable[] = {
    {"af-ZA", 1078},       {"am-ET", 1118},      {"ar-SA", 1025},      {"ar-IQ", 2049},
    {"ar-EG", 3073},       {"ar-LY", 4097},      {"ar-DZ", 5121},      {"ar-MA", 6145},
    {"ar-TN", 7169},       {"ar-OM", 8193},      {"ar-YE", 9217},      {"ar-SY", 10241},
    {"ar-JO", 11265},      {"ar-LB", 12289},     {"ar-KW", 13313},     {"ar-AE", 14337},
    {"ar-BH", 15361},      {"ar-QA", 16385},     {"as-IN", 1101},      {"az-Latn-AZ", 1068},
    {"az-Cyrl-AZ", 2092},  {"ba-RU", 1133},      {"be-BY", 1059},      {"bg-BG", 1026},
    {"bn-IN", 1093},       {"bn-BD", 2117},      {"bo-CN", 1105},      {"br-FR", 1150},
    {"bs-Latn-BA", 5146},  {"bs-Cyrl-BA", 8218}, {"ca-ES", 1027},      {"co-FR", 1155},
    {"cs-CZ", 1029},       {"cy-GB", 1106},      {"da-DK", 1030},      {"de-DE", 1031},
    {"de-CH", 2055},       {"de-AT", 3079},      {"de-LU", 4103},      {"de-LI", 5127},
    {"dsb-DE", 2094},      {"dv-MV", 1125},      {"el-GR", 1032},      {"en-US", 1033},
    {"en-GB", 2057},       {"en-AU", 3081},      {"en-CA", 4105},      {"en-NZ", 5129},
    {"en-IE", 6153},       {"en-ZA", 7177},      {"en-JM", 8201},      {"en-029", 9225},
    {"en-BZ", 10249},      {"en-TT", 11273},     {"en-ZW", 12297},     {"en-PH", 13321},
    {"en-IN", 16393},      {"en-MY", 17417},     {"en-SG", 18441},     {"es-ES", 3082},
    {"es-MX", 2058},       {"es-GT", 4106},      {"es-CR", 5130},      {"es-PA", 6154},
    {"es-DO", 7178},       {"es-VE", 8202},      {"es-CO", 9226},      {"es-PE", 10250},
    {"es-AR", 11274},      {"es-EC", 12298},     {"es-CL", 13322},     {"es-UY", 14346},
    {"es-PY", 15370},      {"es-BO", 16394},     {"es-SV", 17418},     {"es-HN", 18442},
    {"es-NI", 19466},      {"es-PR", 20490},     {"es-US", 21514},     {"es-419", 22538},
    {"et-EE", 1061},       {"eu-ES", 1069},      {"fa-IR", 1065},      {"fi-FI", 1035},
    {"fil-PH", 1124},      {"fo-FO", 1080},      {"fr-FR", 1036},      {"fr-BE", 2060},
    {"fr-CA", 3084},       {"fr-CH", 4108},      {"fr-LU", 5132},      {"fr-MC", 6156},
    {"fy-NL", 1122},       {"ga-IE", 2108},      {"gd-GB", 1169},      {"gl-ES", 1110},
    {"gu-IN", 1095},       {"ha-NG", 1128},      {"he-IL", 1037},      {"hi-IN", 1081},
    {"hr-HR", 1050},       {"hr-BA", 4122},      {"hsb-DE", 1070},     {"hu-HU", 1038},
    {"hy-AM", 1067},       {"id-ID", 1057},      {"ig-NG", 1136},      {"is-IS", 1039},
    {"it-IT", 1040},       {"it-CH", 2064},      {"iu-Cans-CA", 1117}, {"iu-Latn-CA", 2141},
    {"ja-JP", 1041},       {"ka-GE", 1079},      {"kk-KZ", 1087},      {"km-KH", 1107},
    {"kn-IN", 1099},       {"ko-KR", 1042},      {"kok-IN", 1111},     {"ku-IQ", 1170},
    {"ckb-IQ", 1170},      {"ky-KG", 1088},      {"lb-LU", 1134},      {"lo-LA", 1108},
    {"lt-LT", 1063},       {"lv-LV", 1062},      {"mi-NZ", 1153},      {"mk-MK", 1071},
    {"ml-IN", 1100},       {"mn-MN", 1104},      {"mn-Mong-CN", 2128}, {"mr-IN", 1102},
    {"ms-MY", 1086},       {"ms-BN", 2110},      {"mt-MT", 1082},      {"nb-NO", 1044},
    {"ne-NP", 1121},       {"ne-IN", 2145},      {"nl-NL", 1043},      {"nl-BE", 2067},
    {"nn-NO", 2068},       {"no-NO", 1044},      {"oc-FR", 1154},      {"or-IN", 1096},
    {"pa-IN", 1094},       {"pa-Arab-PK", 2118}, {"pl-PL", 1045},      {"prs-AF", 1164},
    {"ps-AF", 1123},       {"pt-BR", 1046},      {"pt-PT", 2070},      {"rm-CH", 1047},
    {"ro-RO", 1048},       {"ru-RU", 1049},      {"rw-RW", 1159},      {"sa-IN", 1103},
    {"sah-RU", 1157},      {"se-NO", 1083},      {"si-LK", 1115},      {"sk-SK", 1051},
    {"sl-SI", 1060},       {"so-SO", 1143},      {"sq-AL", 1052},      {"sr-Cyrl-RS", 10266},
    {"sr-Latn-RS", 9242},  {"sr-Latn-BA", 6170}, {"sr-Cyrl-BA", 7194}, {"sr-Latn-ME", 11290},
    {"sr-Cyrl-ME", 12314}, {"sv-SE", 1053},      {"sv-FI", 2077},      {"sw-KE", 1089},
    {"ta-IN", 1097},       {"ta-LK", 2121},      {"te-IN", 1098},      {"tg-TJ", 1064},
    {"th-TH", 1054},       {"ti-ET", 1139},      {"ti-ER", 2163},      {"tk-TM", 1090},
    {"tn-ZA", 1074},       {"tr-TR", 1055},      {"tt-RU", 1092},      {"ug-CN", 1152},
    {"uk-UA", 1058},       {"ur-PK", 1056},      {"ur-IN", 2080},      {"uz-Latn-UZ", 1091},
    {"uz-Cyrl-UZ", 2115},  {"vi-VN", 1066},      {"wo-SN", 1160},      {"xh-ZA", 1076},
    {"yo-NG", 1130},       {"zh-CN", 2052},      {"zh-TW", 1028},      {"zh-HK", 3076},
    {"zh-SG", 4100},       {"zh-MO", 5124},      {"zu-ZA", 1077},
};

// Tags that a region alone does not decide: the script picks the variant.
constexpr LangIdEntry scriptTable[] = {
    {"zh-Hans", 2052}, {"zh-Hant", 1028}, {"sr-Latn", 9242}, {"sr-Cyrl", 10266}, {"bs-Latn", 5146},
    {"bs-Cyrl", 8218}, {"az-Latn", 1068}, {"az-Cyrl", 2092}, {"uz-Latn", 1091},  {"uz-Cyrl", 2115},
    {"pa-Arab", 2118}, {"mn-Mong", 2128}, {"iu-Latn", 2141}, {"iu-Cans", 1117},
};

// Built once, on first use. add() keeps the first LANGID given for a key, so row order decides the
// short forms. "de" gets 1031 from "de-DE" because that row precedes "de-CH", and "sr-rs" gets
// 10266 from "sr-Cyrl-RS" rather than 9242 from the later "sr-Latn-RS".
const QHash<QString, quint16> &lookupTable() {
    static const QHash<QString, quint16> table = [] {
        QHash<QString, quint16> t;
        auto add = [&t](const char *tag, quint16 id) {
            const QString key = QString::fromLatin1(tag).toLower();
            if (!t.contains(key))
                t.insert(key, id);
        };
        for (const LangIdEntry &e : langIdTable) {
            add(e.tag, e.langId);
            // Also reachable without the script ("sr-RS") and by the language alone ("de").
            const QStringList parts = QString::fromLatin1(e.tag).split(u'-');
            add(qPrintable(parts.first()), e.langId);
            // Three-part rows also add the tag without its middle part, so "az-Latn-AZ" fills
            // "az-az". Two-part rows such as "en-029" add only the full tag and the language.
            if (parts.size() == 3)
                add(qPrintable(parts.first() + u'-' + parts.last()), e.langId);
        }
        // The script rows come last, but no row above produces a "language-script" key, so each of
        // them is still inserted.
        for (const LangIdEntry &e : scriptTable)
            add(e.tag, e.langId);
        return t;
    }();
    return table;
}

// A four-character subtag starting with a letter counts as a script, so "hant" and "latn" do,
// while a numeric region such as "419" does not.
bool isScript(const QString &subtag) {
    return subtag.size() == 4 && subtag.at(0).isLetter();
}

} // namespace

quint16 windowsLangId(const QString &bcp47) {
    // Lowercasing and turning "_" into "-" before the split make "de_DE" and "DE-de" give the same
    // parts.
    QStringList parts = bcp47.trimmed().toLower().replace(u'_', u'-').split(u'-');
    // Drop a POSIX encoding or modifier ("de_DE.UTF-8", "sr_RS@latin").
    for (QString &p : parts)
        p = p.section(u'.', 0, 0).section(u'@', 0, 0);
    // For "sr_RS@latin" the parts end as "sr" and "rs": the modifier is gone, so the lookup finds
    // "sr-rs" and gives 10266. An empty or blank tag leaves an empty language and gives 0.
    const QString language = parts.value(0);
    if (language.isEmpty())
        return 0;
    QString script;
    QString region;
    // The second part is taken as the script only when it looks like one; the region is then the
    // third part. Any parts after these are ignored.
    if (parts.size() > 1 && isScript(parts.at(1))) {
        script = parts.at(1);
        region = parts.value(2);
    } else {
        region = parts.value(1);
    }

    // Candidates run from most to least specific. For "zh-Hant-HK" they are "zh-hant-hk", "zh-hk",
    // "zh-hant" and "zh", and the first hit, "zh-hk", gives 3076.
    QStringList candidates;
    if (!script.isEmpty() && !region.isEmpty())
        candidates << language + u'-' + script + u'-' + region;
    // The region decides before the script: "zh-Hant-HK" is Hong Kong, not Taiwan.
    if (!region.isEmpty())
        candidates << language + u'-' + region;
    if (!script.isEmpty())
        candidates << language + u'-' + script;
    // The bare language is the last resort: "de-BE" has no row, so it falls back to "de" and gives
    // 1031.
    candidates << language;

    const QHash<QString, quint16> &table = lookupTable();
    for (const QString &candidate : std::as_const(candidates)) {
        const auto it = table.constFind(candidate);
        if (it != table.constEnd())
            return *it;
    }
    // An unknown language gives 0, not a guess; systemLangId turns that 0 into 1033.
    return 0;
}

quint16 systemLangId() {
    const QStringList languages = QLocale::system().uiLanguages();
    // Only the first UI language is tried; a later entry of the list is never consulted, even when
    // the first is unknown.
    const quint16 id = languages.isEmpty() ? 0 : windowsLangId(languages.first());
    return id != 0 ? id : 1033;
}

int ansiCodePage(quint16 langId) {
    // The low 10 bits are the primary language and the high 6 bits the sub-language. For example,
    // 2092 is 0x82C, with primary 0x2c and sub 2, which gives 1251 below, while 1068 is 0x42C,
    // with sub 1, which gives 1254.
    const int primary = langId & 0x3ff;
    const int sub = langId >> 10;
    switch (primary) {
    case 0x05: // Czech
    case 0x0e: // Hungarian
    case 0x15: // Polish
    case 0x18: // Romanian
    case 0x1b: // Slovak
    case 0x1c: // Albanian
    case 0x24: // Slovenian
        return 1250;
    case 0x1a: // Croatian, Serbian, Bosnian: the Cyrillic variants use 1251
        // Here the whole LANGID decides: 10266, the "sr-Cyrl-RS" row, gives 1251, while 9242, the
        // "sr-Latn-RS" row, gives 1250.
        return (langId == 3098 || langId == 7194 || langId == 8218 || langId == 10266 ||
                langId == 12314)
                   ? 1251
                   : 1250;
    case 0x02: // Bulgarian
    case 0x19: // Russian
    case 0x22: // Ukrainian
    case 0x23: // Belarusian
    case 0x28: // Tajik
    case 0x2f: // Macedonian
    case 0x3f: // Kazakh
    case 0x40: // Kyrgyz
    case 0x44: // Tatar
    case 0x6d: // Bashkir
    case 0x85: // Yakut
        return 1251;
    case 0x50: // Mongolian (Cyrillic); the traditional script has no ANSI page
        // 1104 is 0x450 with sub 1 and gives 1251; 2128, the "mn-Mong-CN" row, has sub 2 and gets
        // 1252.
        return sub == 1 ? 1251 : 1252;
    case 0x2c: // Azerbaijani
    case 0x43: // Uzbek
        return sub == 2 ? 1251 : 1254;
    case 0x08:
        return 1253;
    case 0x1f: // Turkish
        return 1254;
    case 0x0d:
        return 1255;
    case 0x01: // Arabic
    case 0x20: // Urdu
    case 0x29: // Persian
    case 0x63: // Pashto
    case 0x80: // Uyghur
    case 0x8c: // Dari
    case 0x92: // Central Kurdish
        return 1256;
    case 0x46: // Punjabi: only the Arabic script has an ANSI page
        // 2118, the "pa-Arab-PK" row, is 0x846 with sub 2 and gets 1256; 1094, the "pa-IN" row,
        // has sub 1 and gets 1252.
        return sub == 2 ? 1256 : 1252;
    case 0x25: // Estonian
    case 0x26: // Latvian
    case 0x27: // Lithuanian
        return 1257;
    case 0x2a:
        return 1258;
    case 0x1e:
        return 874;
    case 0x11:
        return 932;
    case 0x04: // Chinese: Taiwan, Hong Kong and Macao use the traditional page
        // Any other Chinese LANGID, such as 2052 from "zh-CN" or 4100 from "zh-SG", gets 936.
        return (langId == 1028 || langId == 3076 || langId == 5124) ? 950 : 936;
    case 0x12:
        return 949;
    // Primaries not listed above get 1252, and so does a LANGID of 0.
    default:
        return 1252;
    }
}

} // namespace Localisation
