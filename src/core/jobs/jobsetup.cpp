/*
 * Turns an unattended job's request into a JobRecipe, or into a failure that carries an exit code.
 * start finds the engine by name. For every engine except LibreTranslate, the language boxes come
 * from the stored settings and settle runs at once. For LibreTranslate, settle waits on the event
 * loop for the server's language list, and falls back to the cached list when there is none.
 * settle picks the asked languages, fills in the engine's setting texts, builds the recipe and
 * loads the glossary before it emits ready. message may be emitted before ready or failed.
 */
#include "jobs/jobsetup.h"

#include "app/credentialstore.h"
#include "app/datafolder.h"
#include "app/endpoints.h"
#include "app/settingkeys.h"
#include "app/settingsstore.h"
#include "app/startupsettings.h"
#include "engines/argos/pythondiscovery.h"
#include "engines/enginesettings.h"
#include "engines/languageboxes.h"
#include "engines/languageentry.h"
#include "engines/web/libretranslatelanguagefetch.h"
#include "glossary/glossaryfile.h"
#include "glossary/glossarystore.h"
#include "glossary/termmatcher.h"
#include "jobs/batchjob.h"

#include <QDir>

namespace Jobs {

JobSetup::JobSetup(QObject *parent)
    : QObject(parent) {}

JobSetup::~JobSetup() = default;

QString JobSetup::unknownEngineMessage(const QString &name) {
    return QStringLiteral("Unknown engine \"%1\". Engines: argos, azure, ibm, openai, apertium, "
                          "deepl, libretranslate.")
        .arg(name);
}

void JobSetup::start(const JobRequest &request) {
    m_request = request;
    App::SettingsStore &store = App::SettingsStore::instance();
    // The credentials are loaded into their store before settle reads the engine's setting texts
    // through CredentialStore::instance().
    App::CredentialStore::instance().load(store);
    const App::StartupSettings settings = App::StartupSettings::read(store);

    const auto engine = BatchJob::engineNamed(m_request.engine);
    if (!engine) {
        emit failed(ExitUsage, unknownEngineMessage(m_request.engine));
        return;
    }
    // Engines other than LibreTranslate have their language boxes at hand, so their setup runs at
    // once, with no event loop.
    if (*engine != Engines::EngineId::LibreTranslate) {
        settle(*engine, Engines::LanguageBoxes::stored(*engine, settings));
        return;
    }
    // Its languages are the server's own: asked first, the kept list when it is down.
    const QString server = App::Endpoints::libreTranslate(store);
    // The fetch uses this object's network manager. The unique_ptr keeps the fetch alive until it
    // reports.
    m_languageFetch = std::make_unique<Engines::LibreTranslateLanguageFetch>(&m_network);
    connect(m_languageFetch.get(), &Engines::LibreTranslateLanguageFetch::finished, this,
            [this, server, entries = settings.languageEntries](
                const std::optional<Engines::LibreTranslateLanguages> &languages,
                const QString &problem) {
                std::optional<Engines::LibreTranslateLanguages> list = languages;
                if (!list) {
                    // When the server gives no list, the list kept for the same server is used.
                    // With neither list the job fails with ExitEngineNotReady and the fetch's own
                    // problem text.
                    list = Engines::LibreTranslateLanguages::cached(server);
                    if (!list) {
                        emit failed(ExitEngineNotReady, problem);
                        return;
                    }
                    // The CRs break the text into lines, as in the message boxes. The job goes on
                    // with the older list.
                    emit message(problem +
                                 QStringLiteral("\r\rThe languages it gave last time are used."));
                }
                Engines::LanguageBoxes boxes{list->fromEntries(), list->toEntries(),
                                             list->defaultFromIndex(), list->defaultToIndex()};
                // The boxes are built from the server's list, and then the stored choice is
                // restored onto them.
                boxes.restore(Engines::EngineId::LibreTranslate, entries);
                settle(Engines::EngineId::LibreTranslate, boxes);
            });
    m_languageFetch->start(server);
}

void JobSetup::settle(Engines::EngineId engine, const Engines::LanguageBoxes &stored) {
    App::SettingsStore &store = App::SettingsStore::instance();
    // The settings are read again here, because settle is also reached later from the fetch's
    // callback, after start's own copy is gone.
    const App::StartupSettings settings = App::StartupSettings::read(store);

    // A language the engine does not have is a usage error: translating into a language
    // other than the one asked for would be paid for and useless.
    Engines::LanguageBoxes boxes = stored;
    if (const QStringList notes = BatchJob::selectLanguages(boxes, m_request.from, m_request.to);
        !notes.isEmpty()) {
        // The notes say "for this engine"; the replacement names the engine instead, so that a
        // command-line user sees which engine lacks the language.
        emit failed(ExitUsage, notes.join(u'\n').replace(QStringLiteral("for this engine"),
                                                         u"for " + Engines::engineIdName(engine)));
        return;
    }

    Engines::SettingTexts texts =
        Engines::EngineSettings::storedTexts(store, App::CredentialStore::instance());
    // Without a stored Python folder, the one the window would find is used.
    const QString pythonKey = QString::fromLatin1(App::Keys::PythonDirectory);
    // Only Argos needs a Python folder. A stored folder is kept, and only an empty one is filled
    // in.
    if (engine == Engines::EngineId::Argos && texts.value(pythonKey).isEmpty())
        texts.insert(pythonKey, Engines::PythonDiscovery::find(App::DataFolder::path()));
    // A positive --parallel is written into the keys of all five web engines, whichever engine is
    // chosen. Zero leaves the stored values.
    if (m_request.parallel > 0) {
        for (const char *key :
             {App::Keys::AzureParallel, App::Keys::IBMParallel, App::Keys::OpenAIParallel,
              App::Keys::DeepLParallel, App::Keys::LibreTranslateParallel})
            texts.insert(QString::fromLatin1(key), QString::number(m_request.parallel));
    }
    // The command line selects by name, so it never picks "Auto Detect"; a stored choice can.
    const bool autoDetect = engine == Engines::EngineId::OpenAI && boxes.fromIndex == 0;

    JobRecipe recipe;
    recipe.lineEnding = settings.lineEnding;
    recipe.preserveEmptyLines = settings.preserveEmptyLines;
    recipe.qualityChecksSetting = settings.qualityChecks;
    recipe.retranslate = m_request.retranslate;
    recipe.run.engine = engine;
    recipe.run.inputs = std::make_shared<Engines::FixedEngineInputs>(
        Engines::EngineSettings::fromTexts(texts), boxes.fromEntry(), boxes.toEntry(), autoDetect);
    // The memory is used only when both the request and the UseMemory setting allow it, so turning
    // it off in the request wins.
    recipe.run.memory = m_request.memory && TranslationRun::memorySetting();
    recipe.run.qualityChecks = m_request.qualityChecks;

    const QString fromCode = Engines::languageCodeOf(boxes.fromEntry());
    const QString toCode = Engines::languageCodeOf(boxes.toEntry());
    // With no glossary file, the data folder's glossary for the pair is used. A problem reading it
    // is only a message and does not stop the job.
    if (m_request.glossaryFile.isEmpty()) {
        QString problem;
        recipe.run.glossary = Glossary::GlossaryStore().runGlossary(fromCode, toCode, &problem);
        if (!problem.isEmpty())
            emit message(problem);
    } else {
        const Glossary::GlossaryFile::Result read =
            Glossary::GlossaryFile::read(m_request.glossaryFile, fromCode, toCode);
        // A glossary file that cannot be read fails the job with ExitFileError. A readable file
        // with no entries for the pair only gives a message, and the run then has no glossary.
        if (!read.ok()) {
            emit failed(ExitFileError, read.error);
            return;
        }
        for (const QString &notice : read.notices)
            emit message(notice);
        if (read.terms.isEmpty())
            emit message(QStringLiteral("The glossary %1 holds no entry for this pair.")
                             .arg(QDir::toNativeSeparators(m_request.glossaryFile)));
        else
            recipe.run.glossary = std::make_shared<const Glossary::TermMatcher>(read.terms);
    }
    emit ready(recipe);
}

} // namespace Jobs
