/*
 * Puts a run together and hands it to the caller's driver. It holds a recipe; on the first start
 * it makes the engine through the factory, with a network manager of its own, and it sets the
 * glossary, the quality checks and the translation memory on the rows. After each run the engine
 * and its network manager are dropped, unless the recipe keeps the engine. setRecipe and release
 * also drop the memory. The engine and the network manager are this object's children, watched by
 * QPointer, so deleting them elsewhere leaves the pointers null.
 */
#include "jobs/translationrun.h"

#include "app/settingkeys.h"
#include "app/settingsstore.h"
#include "app/settingstable.h"
#include "batch/rowmodel.h"
#include "memory/memorykey.h"
#include "memory/runmemory.h"

#include <QNetworkAccessManager>

namespace Jobs {

TranslationRun::TranslationRun(Engines::RunDriver &driver, QObject *parent)
    : QObject(parent)
    , m_driver(driver) {
    // Connected once, here; onFinished runs after every run of the driver.
    connect(&m_driver, &Engines::RunDriver::finished, this, &TranslationRun::onFinished);
}

TranslationRun::~TranslationRun() {
    // The driver may outlive us: it must not hold on to an engine that goes with us.
    if (m_driver.isRunning())
        m_driver.abort();
}

void TranslationRun::setEngineFactory(const Engines::EngineFactory *factory) {
    // A null factory restores the object's own factory, so m_factory is never null.
    m_factory = factory ? factory : &m_ownFactory;
}

void TranslationRun::setRecipe(RunRecipe recipe) {
    // The engine is released only when no run is going; a run that is going keeps its engine. The
    // new recipe is used from the next start.
    if (!isRunning())
        release();
    m_recipe = std::move(recipe);
}

bool TranslationRun::memorySetting() {
    const QString key = QString::fromLatin1(App::Keys::UseMemory);
    const App::SettingDefinition *setting = App::findSetting(key);
    // An unknown key reads as off; otherwise the stored text, normalised, must be "ON".
    return setting &&
           App::normalisedSettingText(*setting, App::SettingsStore::instance().readString(
                                                    key, setting->defaultValue())) == u"ON";
}

bool TranslationRun::makeEngine() {
    auto *network = new QNetworkAccessManager(this);
    Engines::EngineServices services;
    services.network = network;
    services.argosInstaller = m_recipe.argosInstaller;
    std::unique_ptr<Engines::Engine> made =
        m_factory->create(m_recipe.engine, m_recipe.inputs, services);
    if (!made) {
        // When the factory makes no engine, the network manager is deleted now rather than kept as
        // a child until this object goes.
        delete network;
        return false;
    }
    // Ownership moves from the unique_ptr to the Qt parent, so the engine is deleted with this
    // object or by deleteLater.
    m_engine = made.release();
    m_engine->setParent(this);
    m_network = network;
    emit engineMade(m_engine);
    return true;
}

bool TranslationRun::start(const RunWork &work) {
    // Nothing is started without rows or engine inputs, and nothing while a run is going.
    if (isRunning() || !work.rows || !m_recipe.inputs)
        return false;
    // An engine kept from an earlier run is reused; otherwise one is made now.
    if (!m_engine && !makeEngine())
        return false;
    m_engine->setLocalWorkers(work.workers, m_recipe.keepEngine);

    Engines::RunOptions options;
    options.rows = work.rows;
    options.selectedOnly = work.selectedOnly;
    options.selection = work.selection;
    options.lines = work.lines;
    options.preserveEmptyLines = work.preserveEmptyLines;
    options.fromEntry = m_recipe.inputs->fromEntry();
    options.toEntry = m_recipe.inputs->toEntry();
    options.glossary = m_recipe.glossary;
    // The glossary check looks for the same terms the run translates with.
    work.rows->setGlossary(m_recipe.glossary);
    if (m_recipe.qualityChecks)
        work.rows->setQualityChecks(*m_recipe.qualityChecks);

    // The memory is opened once, keyed by the engine, its settings and the language pair, and it
    // stays open across runs until it is released.
    if (m_recipe.memory && !m_memory) {
        m_memory = std::make_unique<Memory::RunMemory>();
        connect(m_memory.get(), &Memory::RunMemory::message, this, &TranslationRun::memoryMessage);
        const Engines::EngineInputs &inputs = *m_recipe.inputs;
        m_memory->open(Memory::MemoryKey::forRun(m_recipe.engine, inputs.settings(),
                                                 options.fromEntry, options.toEntry,
                                                 inputs.autoDetect()),
                       m_recipe.memoryPath);
    }
    // Selected rows are asked again and replace what the memory holds (prepare() knows).
    if (m_memory && m_memory->isOpen())
        m_memory->prepare(m_driver, options);
    return m_driver.start(m_engine, options);
}

void TranslationRun::onFinished() {
    // A kept engine and its workers stay for the next run, as for the next file of a folder.
    if (m_recipe.keepEngine)
        return;
    // Later: the run may have ended inside one of the engine's own signals.
    if (m_engine)
        m_engine->deleteLater();
    if (m_network)
        m_network->deleteLater();
    m_engine = nullptr;
    m_network = nullptr;
}

void TranslationRun::release() {
    if (m_engine)
        m_engine->deleteLater();
    if (m_network)
        m_network->deleteLater();
    m_engine = nullptr;
    m_network = nullptr;
    m_memory.reset();
}

} // namespace Jobs
