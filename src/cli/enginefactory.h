#pragma once

#include "app/startupsettings.h"
#include "engines/engineid.h"

#include <QString>
#include <QStringList>

#include <memory>

class QNetworkAccessManager;

namespace Engines {
class Engine;
}

namespace Cli {

/// The language boxes of one engine as the command line sees them: the entries and the
/// positions chosen from the stored settings.
struct LanguageBoxes {
    QStringList fromEntries;
    QStringList toEntries;
    int fromIndex = -1;
    int toIndex = -1;

    QString fromEntry() const { return fromEntries.value(fromIndex); }
    QString toEntry() const { return toEntries.value(toIndex); }
};

/// Builds engines and their language boxes from the stored settings, the credential store
/// and the environment, the way the window builds them from its fields.
class EngineFactory {
public:
    explicit EngineFactory(const App::StartupSettings &settings);

    /// The boxes with the stored (or default) choices selected.
    LanguageBoxes languageBoxes(Engines::EngineId engine) const;

    /// A new engine for a run with the given pair; nullptr when the engine is not available
    /// in this build (errorMessage says why).
    std::unique_ptr<Engines::Engine> create(Engines::EngineId engine,
                                            const LanguageBoxes &languages,
                                            QNetworkAccessManager *network,
                                            QString *errorMessage) const;

private:
    App::StartupSettings m_settings;
};

} // namespace Cli
