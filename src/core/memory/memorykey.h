#pragma once

#include "engines/engineid.h"
#include "engines/enginesettings.h"

#include <QString>

namespace Memory {

/// What a stored translation depends on: the engine, the engine's settings that change its
/// output (its variant) and the language pair.
struct MemoryKey {
    QString engine;  ///< engineIdName(); empty for entries that hold for any engine
    QString variant; ///< "model=gpt-4o-mini;temperature=0.1;prompt=from", ... (may be empty)
    QString sourceLanguage;
    QString targetLanguage;

    friend bool operator==(const MemoryKey &, const MemoryKey &) = default;

    /// The key of a run of @p engine with these settings and language entries.
    static MemoryKey forRun(Engines::EngineId engine, const Engines::EngineSettings &settings,
                            const QString &fromEntry, const QString &toEntry,
                            bool autoDetect = false);
    /// The settings of @p engine that change its output, as one text.
    static QString variantOf(Engines::EngineId engine, const Engines::EngineSettings &settings,
                             const QString &fromCode, const QString &toCode, bool autoDetect);
};

} // namespace Memory
