#pragma once

#include "engines/engineid.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace App {
struct StartupSettings;
}

namespace Engines {

/// An engine's From and To boxes: the entries and the positions chosen.
struct LanguageBoxes {
    QStringList fromEntries;
    QStringList toEntries;
    int fromIndex = -1;
    int toIndex = -1;

    QString fromEntry() const { return fromEntries.value(fromIndex); }
    QString toEntry() const { return toEntries.value(toIndex); }

    /// The entries of @p engine with its default choices selected (Apertium: its installed
    /// pairs).
    static LanguageBoxes defaults(EngineId engine);
    /// The same with the stored entries (`AzureFrom`, ...) selected where they name an entry
    /// exactly; a stored text that names none keeps the default.
    static LanguageBoxes stored(EngineId engine, const QHash<QString, QString> &storedEntries);
    static LanguageBoxes stored(EngineId engine, const App::StartupSettings &settings);

    /// Selects the stored entries of @p engine's boxes where these lists hold them exactly.
    void restore(EngineId engine, const QHash<QString, QString> &storedEntries);
};

} // namespace Engines
