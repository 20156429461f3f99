/*
 * Builds an engine's From and To boxes. defaults takes the entries and default positions from the
 * installed Apertium pairs, from LibreTranslate's cached server languages, or from the fixed
 * lists. restore then moves each position to a stored entry when that exact text is in the current
 * list. stored chains the two, so a saved choice wins only where the list still holds it.
 */
#include "engines/languageboxes.h"

#include "app/startupsettings.h"
#include "engines/apertium/apertiuminstallation.h"
#include "engines/languageentry.h"
#include "engines/languagelists.h"
#include "engines/web/libretranslatelanguages.h"

#include "app/endpoints.h"

namespace Engines {

LanguageBoxes LanguageBoxes::defaults(EngineId engine) {
    LanguageBoxes boxes;
    if (engine == EngineId::Apertium) {
        // Its lists are the installed pairs' languages.
        const auto installation = ApertiumInstallation::discover();
        boxes.fromEntries = installation.fromEntries();
        boxes.toEntries = installation.toEntries();
        boxes.fromIndex = installation.defaultFromIndex();
        boxes.toIndex = installation.defaultToIndex();
        return boxes;
    }
    // With no cached answer for the endpoint, the lists stay empty and both indexes stay -1, so
    // fromEntry and toEntry give empty strings.
    if (engine == EngineId::LibreTranslate) {
        // The languages its server gave last time; none before the first answer.
        if (const auto kept = LibreTranslateLanguages::cached(App::Endpoints::libreTranslate())) {
            boxes.fromEntries = kept->fromEntries();
            boxes.toEntries = kept->toEntries();
            boxes.fromIndex = kept->defaultFromIndex();
            boxes.toIndex = kept->defaultToIndex();
        }
        return boxes;
    }
    boxes.fromEntries = LanguageLists::fromEntries(engine);
    boxes.toEntries = LanguageLists::toEntries(engine);
    boxes.fromIndex = LanguageLists::defaultFromIndex(engine);
    boxes.toIndex = LanguageLists::defaultToIndex(engine);
    return boxes;
}

void LanguageBoxes::restore(EngineId engine, const QHash<QString, QString> &storedEntries) {
    // Looks up one setting key. A missing key, or a stored text that is not in the list, leaves
    // the index as it was, so an entry that no longer matches keeps the default.
    const auto select = [&storedEntries](const char *key, const QStringList &entries, int &index) {
        const auto it = storedEntries.constFind(QString::fromLatin1(key));
        if (it == storedEntries.constEnd())
            return;
        const int found = findExactEntry(entries, *it);
        if (found >= 0)
            index = found;
    };
    select(fromSettingKey(engine), fromEntries, fromIndex);
    select(toSettingKey(engine), toEntries, toIndex);
}

LanguageBoxes LanguageBoxes::stored(EngineId engine, const QHash<QString, QString> &storedEntries) {
    LanguageBoxes boxes = defaults(engine);
    boxes.restore(engine, storedEntries);
    return boxes;
}

LanguageBoxes LanguageBoxes::stored(EngineId engine, const App::StartupSettings &settings) {
    return stored(engine, settings.languageEntries);
}

} // namespace Engines
