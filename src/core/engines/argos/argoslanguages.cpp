/*
 * Builds the Argos Translate language list from the Azure list. Entries Argos has no model for are
 * dropped, and a single plain Chinese entry is added in their place. The result is computed once
 * and kept.
 */
#include "engines/languagelists.h"

namespace Engines {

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
        // Chinese [zh] goes directly after Catalan, so if no Azure entry equals "Catalan [ca]"
        // exactly, the list gets no Chinese at all.
        if (entry == u"Catalan [ca]")
            list.append(QStringLiteral("Chinese [zh]"));
    }
    return list;
}

} // namespace

const QStringList &LanguageLists::argos() {
    // A function-local static, so the list is built on the first call and never rebuilt; every
    // caller gets the same reference.
    static const QStringList list = makeArgosList();
    return list;
}

} // namespace Engines
