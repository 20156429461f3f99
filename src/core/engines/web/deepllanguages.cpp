#include "engines/languagelists.h"

namespace Engines {

// From DeepL's list of supported languages for text translation. Sources name a language;
// targets also name its variants, and the older codes without one (EN, PT, ZH) are left out
// because the service keeps them only for backward compatibility.

const QStringList &LanguageLists::deepLFrom() {
    static const QStringList list{
        QStringLiteral("Arabic [AR]"),           QStringLiteral("Bulgarian [BG]"),
        QStringLiteral("Chinese [ZH]"),          QStringLiteral("Czech [CS]"),
        QStringLiteral("Danish [DA]"),           QStringLiteral("Dutch [NL]"),
        QStringLiteral("English [EN]"),          QStringLiteral("Estonian [ET]"),
        QStringLiteral("Finnish [FI]"),          QStringLiteral("French [FR]"),
        QStringLiteral("German [DE]"),           QStringLiteral("Greek [EL]"),
        QStringLiteral("Hebrew [HE]"),           QStringLiteral("Hungarian [HU]"),
        QStringLiteral("Indonesian [ID]"),       QStringLiteral("Italian [IT]"),
        QStringLiteral("Japanese [JA]"),         QStringLiteral("Korean [KO]"),
        QStringLiteral("Latvian [LV]"),          QStringLiteral("Lithuanian [LT]"),
        QStringLiteral("Norwegian Bokmal [NB]"), QStringLiteral("Polish [PL]"),
        QStringLiteral("Portuguese [PT]"),       QStringLiteral("Romanian [RO]"),
        QStringLiteral("Russian [RU]"),          QStringLiteral("Slovak [SK]"),
        QStringLiteral("Slovenian [SL]"),        QStringLiteral("Spanish [ES]"),
        QStringLiteral("Swedish [SV]"),          QStringLiteral("Thai [TH]"),
        QStringLiteral("Turkish [TR]"),          QStringLiteral("Ukrainian [UK]"),
        QStringLiteral("Vietnamese [VI]"),
    };
    return list;
}

const QStringList &LanguageLists::deepLTo() {
    static const QStringList list{
        QStringLiteral("Arabic [AR]"),
        QStringLiteral("Bulgarian [BG]"),
        QStringLiteral("Chinese (Simplified) [ZH-HANS]"),
        QStringLiteral("Chinese (Traditional) [ZH-HANT]"),
        QStringLiteral("Czech [CS]"),
        QStringLiteral("Danish [DA]"),
        QStringLiteral("Dutch [NL]"),
        QStringLiteral("English (American) [EN-US]"),
        QStringLiteral("English (British) [EN-GB]"),
        QStringLiteral("Estonian [ET]"),
        QStringLiteral("Finnish [FI]"),
        QStringLiteral("French [FR]"),
        QStringLiteral("German [DE]"),
        QStringLiteral("Greek [EL]"),
        QStringLiteral("Hebrew [HE]"),
        QStringLiteral("Hungarian [HU]"),
        QStringLiteral("Indonesian [ID]"),
        QStringLiteral("Italian [IT]"),
        QStringLiteral("Japanese [JA]"),
        QStringLiteral("Korean [KO]"),
        QStringLiteral("Latvian [LV]"),
        QStringLiteral("Lithuanian [LT]"),
        QStringLiteral("Norwegian Bokmal [NB]"),
        QStringLiteral("Polish [PL]"),
        QStringLiteral("Portuguese (Brazil) [PT-BR]"),
        QStringLiteral("Portuguese (Portugal) [PT-PT]"),
        QStringLiteral("Romanian [RO]"),
        QStringLiteral("Russian [RU]"),
        QStringLiteral("Slovak [SK]"),
        QStringLiteral("Slovenian [SL]"),
        QStringLiteral("Spanish [ES]"),
        QStringLiteral("Spanish (Latin America) [ES-419]"),
        QStringLiteral("Swedish [SV]"),
        QStringLiteral("Thai [TH]"),
        QStringLiteral("Turkish [TR]"),
        QStringLiteral("Ukrainian [UK]"),
        QStringLiteral("Vietnamese [VI]"),
    };
    return list;
}

} // namespace Engines
