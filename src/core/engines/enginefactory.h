#pragma once

#include "engines/engine.h"
#include "engines/engineid.h"

#include <functional>

class QNetworkAccessManager;

namespace Engines {

/// Everything an engine is made from at the start of a run. The window fills it from its
/// controls, the command line from its settings; engines never read settings themselves.
struct EngineContext {
    EngineId engine = EngineId::Azure;
    /// The current value of a settings field by its key (`AzureKey`, `OpenAITokens`, ...),
    /// exactly as typed.
    std::function<QString(const QString &key)> setting;
    /// Service addresses (blank: the public ones).
    QString azureEndpoint;
    QString openAIEndpoint;
    QString fromEntry; ///< "English [en]"
    QString toEntry;
    bool autoDetect = false; ///< the From box shows "Auto Detect"
    /// The language entries as the boxes show them now, for engines that read them for every
    /// line (null: the entries above hold).
    std::function<QString()> currentFromEntry;
    std::function<QString()> currentToEntry;
    /// The run's network access (one per run, so connections are reused); not owned.
    QNetworkAccessManager *network = nullptr;
};

using EngineMaker = std::function<Engine *(const EngineContext &context, QObject *parent)>;

/// Makes the engine of a workspace for one run.
class EngineFactory {
public:
    /// The engine for context.engine, or null when none is known. Engines without a maker of
    /// their own registered here are the web engines (Azure, IBM, OpenAI).
    static Engine *create(const EngineContext &context, QObject *parent = nullptr);
    /// Adds or replaces the maker of an engine (engines living outside this module).
    static void registerMaker(EngineId engine, EngineMaker maker);
};

} // namespace Engines
