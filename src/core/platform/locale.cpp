/*
 * Derives defaults from a locale: a list separator chosen by its decimal separator, and a Windows
 * ANSI code page chosen by its language, script and sometimes territory. The functions without
 * arguments apply this to the system locale, or on Windows ask the system for its code page. They
 * keep the result in a function-local static, so a change of system locale during the run is not
 * seen.
 */
#include "platform/locale.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace Platform {

QChar listSeparatorFor(const QLocale &locale) {
    // decimalPoint() returns a QString, hence the string comparison. A German locale, with decimal
    // ",", gets ';'; an English one gets ','.
    return locale.decimalPoint() == u"," ? u';' : u',';
}

QChar listSeparator() {
    static const QChar separator = listSeparatorFor(QLocale::system());
    return separator;
}

int legacyCodePageFor(const QLocale &locale) {
    const QLocale::Script script = locale.script();
    // The language decides first; the script splits languages written in more than one script.
    switch (locale.language()) {
    case QLocale::Albanian:
    case QLocale::Croatian:
    case QLocale::Czech:
    case QLocale::Hungarian:
    case QLocale::Polish:
    case QLocale::Romanian:
    case QLocale::Slovak:
    case QLocale::Slovenian:
    case QLocale::Turkmen:
    case QLocale::LowerSorbian:
    case QLocale::UpperSorbian:
        return 1250;
    case QLocale::Bosnian:
    case QLocale::Serbian:
        // Qt's default script for Serbian is Cyrillic, for Bosnian Latin.
        return script == QLocale::CyrillicScript ? 1251 : 1250;
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Bashkir:
    case QLocale::Kazakh:
    case QLocale::Kyrgyz:
    case QLocale::Macedonian:
    case QLocale::Mongolian:
    case QLocale::Russian:
    case QLocale::Sakha:
    case QLocale::Tajik:
    case QLocale::Tatar:
    case QLocale::Ukrainian:
        return 1251;
    case QLocale::Greek:
        return 1253;
    case QLocale::Turkish:
        return 1254;
    case QLocale::Azerbaijani:
    case QLocale::Uzbek:
        if (script == QLocale::CyrillicScript)
            return 1251;
        if (script == QLocale::ArabicScript)
            return 1256;
        return 1254;
    case QLocale::Hebrew:
    case QLocale::Yiddish:
        return 1255;
    case QLocale::Arabic:
    case QLocale::CentralKurdish:
    case QLocale::Pashto:
    case QLocale::Persian:
    case QLocale::Sindhi:
    case QLocale::Uyghur:
    case QLocale::Urdu:
        return 1256;
    case QLocale::Estonian:
    case QLocale::Latvian:
    case QLocale::Lithuanian:
        return 1257;
    case QLocale::Vietnamese:
        return 1258;
    case QLocale::Thai:
        return 874;
    case QLocale::Japanese:
        return 932;
    case QLocale::Korean:
        return 949;
    case QLocale::Chinese:
        if (script == QLocale::TraditionalHanScript)
            return 950;
        if (script == QLocale::SimplifiedHanScript)
            return 936;
        // Only Chinese with no explicit Han script reaches this: Taiwan, Hong Kong and Macau get
        // 950, any other territory 936.
        switch (locale.territory()) {
        case QLocale::Taiwan:
        case QLocale::HongKong:
        case QLocale::Macau:
            return 950;
        default:
            return 936;
        }
    // Every language not listed, C and AnyLanguage included, gets 1252.
    default:
        return 1252;
    }
}

int legacyCodePage() {
#ifdef Q_OS_WIN
    // On Windows the system's ANSI code page wins over the locale mapping.
    static const int codePage = int(GetACP());
#else
    static const int codePage = legacyCodePageFor(QLocale::system());
#endif
    return codePage;
}

} // namespace Platform
