#include "engines/languagelists.h"

#include "app/settingkeys.h"
#include "app/settingstable.h"

namespace Engines {

const QStringList &LanguageLists::azure() {
    static const QStringList list{
        QStringLiteral("Afrikaans [af]"),
        QStringLiteral("Albanian [sq]"),
        QStringLiteral("Amharic [am]"),
        QStringLiteral("Arabic [ar]"),
        QStringLiteral("Armenian [hy]"),
        QStringLiteral("Assamese [as]"),
        QStringLiteral("Azerbaijani (Latin) [az]"),
        QStringLiteral("Bangla [bn]"),
        QStringLiteral("Bashkir [ba]"),
        QStringLiteral("Basque [eu]"),
        QStringLiteral("Bosnian (Latin) [bs]"),
        QStringLiteral("Bulgarian [bg]"),
        QStringLiteral("Cantonese (Traditional) [yue]"),
        QStringLiteral("Catalan [ca]"),
        QStringLiteral("Chinese (Literary) [lzh]"),
        QStringLiteral("Chinese Simplified [zh-Hans]"),
        QStringLiteral("Chinese Traditional [zh-Hant]"),
        QStringLiteral("Croatian [hr]"),
        QStringLiteral("Czech [cs]"),
        QStringLiteral("Danish [da]"),
        QStringLiteral("Dari [prs]"),
        QStringLiteral("Divehi [dv]"),
        QStringLiteral("Dutch [nl]"),
        QStringLiteral("English [en]"),
        QStringLiteral("Estonian [et]"),
        QStringLiteral("Faroese [fo]"),
        QStringLiteral("Fijian [fj]"),
        QStringLiteral("Filipino [fil]"),
        QStringLiteral("Finnish [fi]"),
        QStringLiteral("French [fr]"),
        QStringLiteral("French (Canada) [fr-ca]"),
        QStringLiteral("Galician [gl]"),
        QStringLiteral("Georgian [ka]"),
        QStringLiteral("German [de]"),
        QStringLiteral("Greek [el]"),
        QStringLiteral("Gujarati [gu]"),
        QStringLiteral("Haitian Creole [ht]"),
        QStringLiteral("Hebrew [he]"),
        QStringLiteral("Hindi [hi]"),
        QStringLiteral("Hmong Daw (Latin) [mww]"),
        QStringLiteral("Hungarian [hu]"),
        QStringLiteral("Icelandic [is]"),
        QStringLiteral("Indonesian [id]"),
        QStringLiteral("Inuinnaqtun [ikt]"),
        QStringLiteral("Inuktitut [iu]"),
        QStringLiteral("Inuktitut (Latin) [iu-Latn]"),
        QStringLiteral("Irish [ga]"),
        QStringLiteral("Italian [it]"),
        QStringLiteral("Japanese [ja]"),
        QStringLiteral("Kannada [kn]"),
        QStringLiteral("Kazakh [kk]"),
        QStringLiteral("Khmer [km]"),
        QStringLiteral("Klingon [tlh-Latn]"),
        QStringLiteral("Klingon (plqaD) [tlh-Piqd]"),
        QStringLiteral("Korean [ko]"),
        QStringLiteral("Kurdish (Central) [ku]"),
        QStringLiteral("Kurdish (Northern) [kmr]"),
        QStringLiteral("Kyrgyz (Cyrillic) [ky]"),
        QStringLiteral("Lao [lo]"),
        QStringLiteral("Latvian [lv]"),
        QStringLiteral("Lithuanian [lt]"),
        QStringLiteral("Macedonian [mk]"),
        QStringLiteral("Malagasy [mg]"),
        QStringLiteral("Malay (Latin) [ms]"),
        QStringLiteral("Malayalam [ml]"),
        QStringLiteral("Maltese [mt]"),
        QStringLiteral("Maori [mi]"),
        QStringLiteral("Marathi [mr]"),
        QStringLiteral("Mongolian (Cyrillic) [mn-Cyrl]"),
        QStringLiteral("Mongolian (Traditional) [mn-Mong]"),
        QStringLiteral("Myanmar [my]"),
        QStringLiteral("Nepali [ne]"),
        QStringLiteral("Norwegian [nb]"),
        QStringLiteral("Odia [or]"),
        QStringLiteral("Pashto [ps]"),
        QStringLiteral("Persian [fa]"),
        QStringLiteral("Polish [pl]"),
        QStringLiteral("Portuguese (Brazil) [pt]"),
        QStringLiteral("Portuguese (Portugal) [pt-pt]"),
        QStringLiteral("Punjabi [pa]"),
        QStringLiteral("Queretaro Otomi [otq]"),
        QStringLiteral("Romanian [ro]"),
        QStringLiteral("Russian [ru]"),
        QStringLiteral("Samoan (Latin) [sm]"),
        QStringLiteral("Serbian (Cyrillic) [sr-Cyrl]"),
        QStringLiteral("Serbian (Latin) [sr-Latn]"),
        QStringLiteral("Slovak [sk]"),
        QStringLiteral("Slovenian [sl]"),
        QStringLiteral("Somali (Arabic) [so]"),
        QStringLiteral("Spanish [es]"),
        QStringLiteral("Swahili (Latin) [sw]"),
        QStringLiteral("Swedish [sv]"),
        QStringLiteral("Tahitian [ty]"),
        QStringLiteral("Tamil [ta]"),
        QStringLiteral("Tatar (Latin) [tt]"),
        QStringLiteral("Telugu [te]"),
        QStringLiteral("Thai [th]"),
        QStringLiteral("Tibetan [bo]"),
        QStringLiteral("Tigrinya [ti]"),
        QStringLiteral("Tongan [to]"),
        QStringLiteral("Turkish [tr]"),
        QStringLiteral("Turkmen (Latin) [tk]"),
        QStringLiteral("Ukrainian [uk]"),
        QStringLiteral("Upper Sorbian [hsb]"),
        QStringLiteral("Urdu [ur]"),
        QStringLiteral("Uyghur (Arabic) [ug]"),
        QStringLiteral("Uzbek (Latin [uz]"),
        QStringLiteral("Vietnamese [vi]"),
        QStringLiteral("Welsh [cy]"),
        QStringLiteral("Yucatec Maya [yua]"),
        QStringLiteral("Zulu [zu]"),
    };
    return list;
}

const QStringList &LanguageLists::ibm() {
    static const QStringList list{
        QStringLiteral("Arabic [ar]"),
        QStringLiteral("Basque [eu]"),
        QStringLiteral("Bengali [bn]"),
        QStringLiteral("Bosnian [bs]"),
        QStringLiteral("Bulgarian [bg]"),
        QStringLiteral("Catalan [ca]"),
        QStringLiteral("Chinese (Simplified) [zh]"),
        QStringLiteral("Chinese (Traditional) [zh-TW]"),
        QStringLiteral("Croatian [hr]"),
        QStringLiteral("Czech [cs]"),
        QStringLiteral("Danish [da]"),
        QStringLiteral("Dutch [nl]"),
        QStringLiteral("English [en]"),
        QStringLiteral("Estonian [et]"),
        QStringLiteral("Finnish [fi]"),
        QStringLiteral("French [fr]"),
        QStringLiteral("French (Canada) [fr-CA]"),
        QStringLiteral("German [de]"),
        QStringLiteral("Greek [el]"),
        QStringLiteral("Gujarati [gu]"),
        QStringLiteral("Hebrew [he]"),
        QStringLiteral("Hindi [hi]"),
        QStringLiteral("Hungarian [hu]"),
        QStringLiteral("Indonesian [id]"),
        QStringLiteral("Irish [ga]"),
        QStringLiteral("Italian [it]"),
        QStringLiteral("Japanese [ja]"),
        QStringLiteral("Kannada [kn]"),
        QStringLiteral("Korean [ko]"),
        QStringLiteral("Latvian [lv]"),
        QStringLiteral("Lithuanian [lt]"),
        QStringLiteral("Malay [ms]"),
        QStringLiteral("Malayalam [ml]"),
        QStringLiteral("Maltese [mt]"),
        QStringLiteral("Marathi [mr]"),
        QStringLiteral("Montenegrin [cnr]"),
        QStringLiteral("Nepali [ne]"),
        QStringLiteral("Norwegian Bokmal [nb]"),
        QStringLiteral("Polish [pl]"),
        QStringLiteral("Portuguese [pt]"),
        QStringLiteral("Punjabi [pa]"),
        QStringLiteral("Romanian [ro]"),
        QStringLiteral("Russian [ru]"),
        QStringLiteral("Serbian [sr]"),
        QStringLiteral("Sinhala [si]"),
        QStringLiteral("Slovakian [sk]"),
        QStringLiteral("Slovenian [sl]"),
        QStringLiteral("Spanish [es]"),
        QStringLiteral("Swedish [sv]"),
        QStringLiteral("Tamil [ta]"),
        QStringLiteral("Telugu [te]"),
        QStringLiteral("Thai [th]"),
        QStringLiteral("Turkish [tr]"),
        QStringLiteral("Ukrainian [uk]"),
        QStringLiteral("Urdu [ur]"),
        QStringLiteral("Vietnamese [vi]"),
        QStringLiteral("Welsh [cy]"),
    };
    return list;
}

namespace {

QStringList makeArgosList() {
    // Languages Argos Translate has no model for; its one Chinese is plain "zh".
    static const QStringList missing{
        QStringLiteral("Afrikaans [af]"),
        QStringLiteral("Amharic [am]"),
        QStringLiteral("Bosnian (Latin) [bs]"),
        QStringLiteral("Cantonese (Traditional) [yue]"),
        QStringLiteral("Chinese (Literary) [lzh]"),
        QStringLiteral("Chinese Simplified [zh-Hans]"),
        QStringLiteral("Chinese Traditional [zh-Hant]"),
        QStringLiteral("French (Canada) [fr-ca]"),
        QStringLiteral("Haitian Creole [ht]"),
        QStringLiteral("Hmong Daw (Latin) [mww]"),
        QStringLiteral("Inuktitut [iu]"),
        QStringLiteral("Inuktitut (Latin) [iu-Latn]"),
        QStringLiteral("Klingon [tlh-Latn]"),
        QStringLiteral("Klingon (plqaD) [tlh-Piqd]"),
        QStringLiteral("Kurdish (Central) [ku]"),
        QStringLiteral("Kurdish (Northern) [kmr]"),
        QStringLiteral("Kyrgyz (Cyrillic) [ky]"),
    };
    QStringList list;
    for (const QString &entry : LanguageLists::azure()) {
        if (missing.contains(entry))
            continue;
        list.append(entry);
        if (entry == u"Catalan [ca]")
            list.append(QStringLiteral("Chinese [zh]"));
    }
    return list;
}

QStringList makeOpenAIFromList() {
    QStringList list{QStringLiteral("Auto Detect")};
    list.append(LanguageLists::azure());
    return list;
}

const QStringList &emptyList() {
    static const QStringList list;
    return list;
}

} // namespace

const QStringList &LanguageLists::argos() {
    static const QStringList list = makeArgosList();
    return list;
}

const QStringList &LanguageLists::openAIFrom() {
    static const QStringList list = makeOpenAIFromList();
    return list;
}

const QStringList &LanguageLists::fromEntries(EngineId engine) {
    switch (engine) {
    case EngineId::Argos:
        return argos();
    case EngineId::Azure:
        return azure();
    case EngineId::Ibm:
        return ibm();
    case EngineId::OpenAI:
        return openAIFrom();
    case EngineId::Apertium:
        break;
    }
    return emptyList();
}

const QStringList &LanguageLists::toEntries(EngineId engine) {
    switch (engine) {
    case EngineId::Argos:
        return argos();
    case EngineId::Azure:
    case EngineId::OpenAI:
        return azure();
    case EngineId::Ibm:
        return ibm();
    case EngineId::Apertium:
        break;
    }
    return emptyList();
}

int LanguageLists::defaultFromIndex(EngineId engine) {
    switch (engine) {
    case EngineId::Argos:
        return 17;
    case EngineId::Azure:
        return 23;
    case EngineId::Ibm:
        return 12;
    case EngineId::OpenAI:
        return 24; // one below Azure's: "Auto Detect" comes first
    case EngineId::Apertium:
        break;
    }
    return -1;
}

int LanguageLists::defaultToIndex(EngineId engine) {
    switch (engine) {
    case EngineId::Argos:
        return 37;
    case EngineId::Azure:
    case EngineId::OpenAI:
        return 48;
    case EngineId::Ibm:
        return 26;
    case EngineId::Apertium:
        break;
    }
    return -1;
}

QStringList LanguageLists::openAIModels() {
    return {QStringLiteral("o1-preview"),   QStringLiteral("o1-mini"),     QStringLiteral("gpt-4o"),
            QStringLiteral("gpt-4o-mini"),  QStringLiteral("gpt-4-turbo"), QStringLiteral("gpt-4"),
            QStringLiteral("gpt-3.5-turbo")};
}

QString LanguageLists::defaultOpenAIModel() {
    return App::defaultSettingText(QString::fromLatin1(App::Keys::OpenAIModel));
}

const QStringList &LanguageLists::ibmModels() {
    static const QStringList list{
        QStringLiteral("ar-en"),    QStringLiteral("bg-en"), QStringLiteral("bn-en"),
        QStringLiteral("bs-en"),    QStringLiteral("ca-es"), QStringLiteral("cnr-en"),
        QStringLiteral("cs-en"),    QStringLiteral("cy-en"), QStringLiteral("da-en"),
        QStringLiteral("de-en"),    QStringLiteral("de-fr"), QStringLiteral("de-it"),
        QStringLiteral("el-en"),    QStringLiteral("en-ar"), QStringLiteral("en-bg"),
        QStringLiteral("en-bn"),    QStringLiteral("en-bs"), QStringLiteral("en-cnr"),
        QStringLiteral("en-cs"),    QStringLiteral("en-cy"), QStringLiteral("en-da"),
        QStringLiteral("en-de"),    QStringLiteral("en-el"), QStringLiteral("en-es"),
        QStringLiteral("en-et"),    QStringLiteral("en-fi"), QStringLiteral("en-fr"),
        QStringLiteral("en-fr-CA"), QStringLiteral("en-ga"), QStringLiteral("en-gu"),
        QStringLiteral("en-he"),    QStringLiteral("en-hi"), QStringLiteral("en-hr"),
        QStringLiteral("en-hu"),    QStringLiteral("en-id"), QStringLiteral("en-it"),
        QStringLiteral("en-ja"),    QStringLiteral("en-kn"), QStringLiteral("en-ko"),
        QStringLiteral("en-lt"),    QStringLiteral("en-lv"), QStringLiteral("en-ml"),
        QStringLiteral("en-mr"),    QStringLiteral("en-ms"), QStringLiteral("en-mt"),
        QStringLiteral("en-nb"),    QStringLiteral("en-ne"), QStringLiteral("en-nl"),
        QStringLiteral("en-pa"),    QStringLiteral("en-pl"), QStringLiteral("en-pt"),
        QStringLiteral("en-ro"),    QStringLiteral("en-ru"), QStringLiteral("en-si"),
        QStringLiteral("en-sk"),    QStringLiteral("en-sl"), QStringLiteral("en-sr"),
        QStringLiteral("en-sv"),    QStringLiteral("en-ta"), QStringLiteral("en-te"),
        QStringLiteral("en-th"),    QStringLiteral("en-tr"), QStringLiteral("en-uk"),
        QStringLiteral("en-ur"),    QStringLiteral("en-vi"), QStringLiteral("en-zh"),
        QStringLiteral("en-zh-TW"), QStringLiteral("es-ca"), QStringLiteral("es-en"),
        QStringLiteral("es-eu"),    QStringLiteral("es-fr"), QStringLiteral("et-en"),
        QStringLiteral("eu-es"),    QStringLiteral("fi-en"), QStringLiteral("fr-CA-en"),
        QStringLiteral("fr-de"),    QStringLiteral("fr-en"), QStringLiteral("fr-es"),
        QStringLiteral("ga-en"),    QStringLiteral("gu-en"), QStringLiteral("he-en"),
        QStringLiteral("hi-en"),    QStringLiteral("hr-en"), QStringLiteral("hu-en"),
        QStringLiteral("id-en"),    QStringLiteral("it-de"), QStringLiteral("it-en"),
        QStringLiteral("ja-en"),    QStringLiteral("kn-en"), QStringLiteral("ko-en"),
        QStringLiteral("lt-en"),    QStringLiteral("lv-en"), QStringLiteral("ml-en"),
        QStringLiteral("mr-en"),    QStringLiteral("ms-en"), QStringLiteral("mt-en"),
        QStringLiteral("nb-en"),    QStringLiteral("ne-en"), QStringLiteral("nl-en"),
        QStringLiteral("pa-en"),    QStringLiteral("pl-en"), QStringLiteral("pt-en"),
        QStringLiteral("ro-en"),    QStringLiteral("ru-en"), QStringLiteral("si-en"),
        QStringLiteral("sk-en"),    QStringLiteral("sl-en"), QStringLiteral("sr-en"),
        QStringLiteral("sv-en"),    QStringLiteral("ta-en"), QStringLiteral("te-en"),
        QStringLiteral("th-en"),    QStringLiteral("tr-en"), QStringLiteral("uk-en"),
        QStringLiteral("ur-en"),    QStringLiteral("vi-en"), QStringLiteral("zh-TW-en"),
        QStringLiteral("zh-en"),
    };
    return list;
}

} // namespace Engines
