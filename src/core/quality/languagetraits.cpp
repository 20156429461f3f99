/*
 * Builds the traits of a language from a code such as "pt-BR" or "zh_Hans". These are the
 * lower-cased primary subtag, the locale's decimal and group separators, the letter scripts of its
 * usual script, and whether its sentences end with a mark. QLocale parses the code after each '_'
 * becomes '-'. A blank or unrecognized code leaves the fields that follow it at their defaults.
 * scriptsOf fills a three-slot array and returns how many slots it used, which becomes
 * scriptCount.
 */
#include "quality/languagetraits.h"

#include <QLocale>

namespace Quality {

namespace {

// The letters' scripts of a locale's usual script; an empty list where we do not know it.
int scriptsOf(QLocale::Script script, std::array<QChar::Script, 3> &out) {
    // Writes the list into out from slot 0 and returns its length; no list below is longer than
    // the array's three slots.
    auto set = [&out](std::initializer_list<QChar::Script> list) {
        int n = 0;
        for (QChar::Script s : list)
            out[size_t(n++)] = s;
        return n;
    };
    switch (script) {
    case QLocale::LatinScript:
        return set({QChar::Script_Latin});
    case QLocale::CyrillicScript:
        return set({QChar::Script_Cyrillic});
    case QLocale::GreekScript:
        return set({QChar::Script_Greek});
    case QLocale::ArabicScript:
        return set({QChar::Script_Arabic});
    case QLocale::HebrewScript:
        return set({QChar::Script_Hebrew});
    case QLocale::ArmenianScript:
        return set({QChar::Script_Armenian});
    case QLocale::GeorgianScript:
        return set({QChar::Script_Georgian});
    case QLocale::DevanagariScript:
        return set({QChar::Script_Devanagari});
    case QLocale::BanglaScript:
        return set({QChar::Script_Bengali});
    case QLocale::GurmukhiScript:
        return set({QChar::Script_Gurmukhi});
    case QLocale::GujaratiScript:
        return set({QChar::Script_Gujarati});
    case QLocale::OdiaScript:
        return set({QChar::Script_Oriya});
    case QLocale::TamilScript:
        return set({QChar::Script_Tamil});
    case QLocale::TeluguScript:
        return set({QChar::Script_Telugu});
    case QLocale::KannadaScript:
        return set({QChar::Script_Kannada});
    case QLocale::MalayalamScript:
        return set({QChar::Script_Malayalam});
    case QLocale::SinhalaScript:
        return set({QChar::Script_Sinhala});
    case QLocale::ThaiScript:
        return set({QChar::Script_Thai});
    case QLocale::LaoScript:
        return set({QChar::Script_Lao});
    case QLocale::KhmerScript:
        return set({QChar::Script_Khmer});
    case QLocale::MyanmarScript:
        return set({QChar::Script_Myanmar});
    case QLocale::TibetanScript:
        return set({QChar::Script_Tibetan});
    case QLocale::EthiopicScript:
        return set({QChar::Script_Ethiopic});
    case QLocale::ThaanaScript:
        return set({QChar::Script_Thaana});
    case QLocale::MongolianScript:
        return set({QChar::Script_Mongolian});
    // Korean takes both Hangul and Han letters, and Japanese takes Han, Hiragana and Katakana, so
    // letters of any of these count as in script.
    case QLocale::KoreanScript:
    case QLocale::HangulScript:
        return set({QChar::Script_Hangul, QChar::Script_Han});
    case QLocale::JapaneseScript:
        return set({QChar::Script_Han, QChar::Script_Hiragana, QChar::Script_Katakana});
    case QLocale::SimplifiedHanScript:
    case QLocale::TraditionalHanScript:
    case QLocale::HanScript:
    case QLocale::HanWithBopomofoScript:
        return set({QChar::Script_Han, QChar::Script_Bopomofo});
    // Any other script gives 0; Checker then skips the script check and does not pass the target
    // traits to the scan.
    default:
        return 0;
    }
}

} // namespace

LanguageTraits LanguageTraits::of(QStringView code) {
    LanguageTraits traits;
    const QStringView trimmed = code.trimmed();
    // A blank code keeps an empty primary, which the Checker constructor treats as an unknown
    // language.
    if (trimmed.isEmpty())
        return traits;
    qsizetype end = 0;
    // The primary subtag runs to the first '-' or '_': "pt-BR" gives "pt", "ZH_Hant" gives "zh".
    while (end < trimmed.size() && trimmed.at(end) != u'-' && trimmed.at(end) != u'_')
        ++end;
    traits.primary = trimmed.left(end).toString().toLower();

    QString localeName = trimmed.toString();
    localeName.replace(u'_', u'-');
    const QLocale locale(localeName);
    // An unrecognized code keeps its primary subtag but leaves the separators, the scripts and the
    // sentence-mark setting at their defaults.
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return traits;
    // Separators of more than one code unit (rare) keep the defaults.
    if (const QString decimal = locale.decimalPoint(); decimal.size() == 1)
        traits.decimal = decimal.at(0).unicode();
    if (const QString group = locale.groupSeparator(); group.size() == 1)
        traits.group = group.at(0).unicode();
    // The number check needs two distinct separators; if a locale reports one character for both,
    // group becomes ',' when decimal is '.', else '.'.
    if (traits.group == traits.decimal)
        traits.group = traits.decimal == u'.' ? u',' : u'.';
    traits.scriptCount = scriptsOf(locale.script(), traits.scripts);
    // Thai and Lao are marked as not ending sentences with a mark, so edgesDiffer compares only
    // the surrounding white space when either side is one of them.
    traits.endsSentencesWithMark = traits.primary != u"th" && traits.primary != u"lo";
    return traits;
}

} // namespace Quality
