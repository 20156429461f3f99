#pragma once

#include "engines/engine.h"
#include "engines/engineid.h"
#include "engines/enginesettings.h"

#include <memory>

class QNetworkAccessManager;

namespace Engines {

class ArgosInstaller;

/// What engines use besides their settings, handed in by whoever runs them.
struct EngineServices {
    /// The run's network access for the web engines (one per run, so connections are
    /// reused); not owned.
    QNetworkAccessManager *network = nullptr;
    /// An Argos installer that outlives the run (the window's, so an installation goes on
    /// between runs); null: the engine has its own.
    ArgosInstaller *argosInstaller = nullptr;
};

/// Makes the engine of one run. The window, its command-line batch and mirelund-cli all make
/// their engines here; tests hand a factory of their own to the window's run controller.
class EngineFactory {
public:
    virtual ~EngineFactory() = default;

    /// A new engine for a run of @p engine reading its settings and languages from @p inputs;
    /// null for an engine this build does not have.
    virtual std::unique_ptr<Engine> create(EngineId engine,
                                           std::shared_ptr<const EngineInputs> inputs,
                                           const EngineServices &services) const;
};

} // namespace Engines
