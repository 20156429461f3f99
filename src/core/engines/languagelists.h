#pragma once

#include "engines/engineid.h"

#include <QStringList>

namespace Engines {

/// The fixed language lists of the engines' From and To boxes, and the model lists. Each
/// engine's own list lives in its folder (web/azurelanguages.cpp, argos/argoslanguages.cpp,
/// ...); this class finds them by engine.
///
/// Settings store an entry's whole text and the start-up restore matches it exactly, so every
/// entry must read exactly as listed, "Uzbek (Latin [uz]" included.
class LanguageLists {
public:
    /// Azure Translator: 111 entries.
    static const QStringList &azure();
    /// IBM Language Translator: 57 entries.
    static const QStringList &ibm();
    /// Argos Translate: the Azure list less the languages Argos lacks, plus "Chinese [zh]";
    /// 95 entries.
    static const QStringList &argos();
    /// OpenAI From box: "Auto Detect", then the Azure list; 112 entries. (Its To box is the
    /// Azure list.)
    static const QStringList &openAIFrom();
    /// DeepL's source languages (33 entries) and target languages with their variants
    /// (37 entries, "English (British) [EN-GB]", "Portuguese (Brazil) [PT-BR]", ...).
    static const QStringList &deepLFrom();
    static const QStringList &deepLTo();

    /// The engine's From or To entries. Apertium's lists depend on the installed pairs and
    /// LibreTranslate's on its server: both are empty here.
    static const QStringList &fromEntries(EngineId engine);
    static const QStringList &toEntries(EngineId engine);
    /// Positions of "English [en]" (From) and "Japanese [ja]" (To) in a fresh start ("English
    /// [EN]" and "Japanese [JA]" for DeepL); -1 for Apertium and LibreTranslate.
    static int defaultFromIndex(EngineId engine);
    static int defaultToIndex(EngineId engine);

    /// The model names offered in the OpenAI settings (the box stays editable).
    static QStringList openAIModels();
    static QString defaultOpenAIModel();

    /// The translation models IBM offers, "source-target" (118 ids). Only membership matters:
    /// a pair without a direct model is translated through English.
    static const QStringList &ibmModels();
};

} // namespace Engines
