#pragma once

#include "engines/enginefactory.h"
#include "engines/engineid.h"
#include "engines/rundriver.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

class QItemSelectionModel;
class QNetworkAccessManager;

namespace Batch {
class RowModel;
}

namespace Glossary {
class TermMatcher;
}

namespace Memory {
class RunMemory;
}

namespace Jobs {

/// What a run is made of, besides its lines: the engine with its settings and languages, the
/// glossary, the translation memory and the quality checks.
struct RunRecipe {
    Engines::EngineId engine = Engines::EngineId::Argos;
    /// The engine's settings and languages (the window's fields, or fixed values).
    std::shared_ptr<const Engines::EngineInputs> inputs;
    /// The glossary the lines are translated with; null: none.
    std::shared_ptr<const Glossary::TermMatcher> glossary;
    /// Known lines come from the translation memory and every answer goes into it.
    bool memory = false;
    /// The memory's database; empty: the data folder's.
    QString memoryPath;
    /// Checks every translated row; unset: the rows keep the choice they have.
    std::optional<bool> qualityChecks;
    /// An Argos installer that outlives the runs (the window's); null: the engine's own.
    Engines::ArgosInstaller *argosInstaller = nullptr;
    /// One engine (and its worker processes) serves every run until the recipe changes, as
    /// for the files of a folder; otherwise each run gets a fresh engine, released at its end.
    bool keepEngine = false;
};

/// The lines of one run and where their rows go.
struct RunWork {
    Batch::RowModel *rows = nullptr;
    QStringList lines;
    bool preserveEmptyLines = false;
    /// Selected-rows mode: only the rows selected here are sent, and the rows stay as they are.
    bool selectedOnly = false;
    QItemSelectionModel *selection = nullptr;
    /// Local worker processes an offline engine may split the lines over.
    int workers = 1;
};

/// One run of lines through an engine, with the translation memory, the glossary and the
/// quality checks around it. The window's runs, the unattended job and the folder job all
/// start their runs here, so a run is put together in one place.
///
/// The run driver is the caller's: it connects to its signals once. Each run's engine comes
/// from the engine factory with the run's own network access.
class TranslationRun : public QObject {
    Q_OBJECT
public:
    explicit TranslationRun(Engines::RunDriver &driver, QObject *parent = nullptr);
    ~TranslationRun() override;

    /// Replaces the factory that makes the engines (tests); not owned.
    void setEngineFactory(const Engines::EngineFactory *factory);
    /// What the next runs are made of. An engine kept from an earlier recipe is released.
    void setRecipe(RunRecipe recipe);
    const RunRecipe &recipe() const { return m_recipe; }

    /// Starts a run of @p work. Returns false, and does nothing, while a run goes or when the
    /// factory has no engine of the recipe's kind. A readiness refusal returns true and ends at
    /// once (the driver's notReady and finished(NotStarted)).
    bool start(const RunWork &work);
    bool isRunning() const { return m_driver.isRunning(); }
    Engines::RunDriver &driver() { return m_driver; }
    /// The engine of the run going or last run; null once released.
    Engines::Engine *engine() const { return m_engine; }
    /// Releases the engine, its workers and the memory now (no run may be going).
    void release();

    /// Whether the setting `UseMemory` is on.
    static bool memorySetting();

signals:
    /// The run's engine has been made; its readiness has not been asked yet.
    void engineMade(Engines::Engine *engine);
    /// Something the user should know about the translation memory.
    void memoryMessage(const QString &text);

private:
    void onFinished();
    bool makeEngine();

    Engines::RunDriver &m_driver;
    Engines::EngineFactory m_ownFactory;
    const Engines::EngineFactory *m_factory = &m_ownFactory;
    RunRecipe m_recipe;
    QPointer<Engines::Engine> m_engine;
    QPointer<QNetworkAccessManager> m_network;
    std::unique_ptr<Memory::RunMemory> m_memory;
};

} // namespace Jobs
