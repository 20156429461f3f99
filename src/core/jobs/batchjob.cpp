#include "jobs/batchjob.h"

#include "app/credentialstore.h"
#include "app/datafolder.h"
#include "app/endpoints.h"
#include "app/settingkeys.h"
#include "app/settingsstore.h"
#include "app/settingstable.h"
#include "app/startupsettings.h"
#include "batch/textlines.h"
#include "engines/argos/pythondiscovery.h"
#include "engines/engine.h"
#include "engines/enginefactory.h"
#include "engines/languageentry.h"
#include "engines/web/libretranslatelanguagefetch.h"
#include "formats/office/translatabledocument.h"
#include "formats/text/filewriter.h"
#include "formats/text/qualityreport.h"
#include "formats/text/textfilereader.h"
#include "glossary/glossaryfile.h"
#include "glossary/glossarystore.h"
#include "glossary/termmatcher.h"
#include "memory/runmemory.h"
#include "platform/legacycodec.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace Jobs {

BatchJob::BatchJob(BatchArguments arguments, Streams streams, QObject *parent)
    : QObject(parent)
    , m_arguments(std::move(arguments))
    , m_streams(streams) {
    connect(&m_driver, &Engines::RunDriver::finished, this, &BatchJob::onRunFinished);
    connect(&m_driver, &Engines::RunDriver::notReady, this,
            [this](const Engines::Readiness &readiness, const QString &title) {
                m_notReady = true;
                emit message(title, readiness.text);
            });
    connect(&m_driver, &Engines::RunDriver::warning, this, &BatchJob::message);
    connect(&m_driver, &Engines::RunDriver::errorBox, this, &BatchJob::message);
    connect(&m_driver, &Engines::RunDriver::rowFailed, this, [this](int row, const QString &text) {
        m_lastRowError = text;
        emit rowFailed(row, text);
    });
    connect(&m_driver, &Engines::RunDriver::rowNoticed, this, [this](int row, const QString &text) {
        emit message(QString(), QStringLiteral("Batch::Row %1 (input line %2): %3")
                                    .arg(row + 1)
                                    .arg(inputLineOf(row))
                                    .arg(text));
    });
    connect(&m_driver, &Engines::RunDriver::progress, this, [this](int, int total) {
        if (!m_started) {
            m_started = true;
            emit runStarted(total);
        }
    });
}

BatchJob::~BatchJob() = default;

int BatchJob::inputLineOf(int row) const {
    return m_inputLineOfRow.value(row, row + 1);
}

std::optional<Engines::EngineId> BatchJob::engineNamed(const QString &name) {
    return Engines::engineFromName(name.toLower().trimmed());
}

QString BatchJob::unknownEngineMessage(const QString &name) {
    return QStringLiteral("Unknown engine \"%1\". Engines: argos, azure, ibm, openai, apertium, "
                          "deepl, libretranslate.")
        .arg(name);
}

QStringList BatchJob::selectLanguages(Engines::LanguageBoxes &boxes, const QString &from,
                                      const QString &to) {
    QStringList notes;
    const auto select = [&notes](const QStringList &entries, const QString &name, int &index) {
        int found = Engines::findEntryByLanguageName(entries, name);
        if (found < 0)
            found = Engines::findEntryByCode(entries, name);
        if (found >= 0)
            index = found;
        else
            notes.append(QStringLiteral("No language \"%1\" for this engine. Closest: %2.")
                             .arg(name, Engines::closestEntries(entries, name).join(u", ")));
    };
    select(boxes.fromEntries, from, boxes.fromIndex);
    select(boxes.toEntries, to, boxes.toIndex);
    return notes;
}

Formats::LoadResult BatchJob::loadInput(const QString &input, bool preserveEmptyLines,
                                        QIODevice *standardInput) {
    if (input == QLatin1String("-") && standardInput) {
        Formats::LoadResult result;
        const QByteArray bytes = standardInput->readAll();
        result.lines = Formats::TextFileReader::plainTextLines(bytes, preserveEmptyLines,
                                                               Platform::LegacyCodec::system());
        if (const qsizetype replaced = Batch::replaceLoneSurrogates(result.lines); replaced > 0)
            result.notices.append(Batch::loneSurrogatesNotice(u"The standard input"_s, replaced));
        return result;
    }
    Formats::LoadOptions options;
    options.preserveEmptyLines = preserveEmptyLines;
    return Formats::FileLoader(options).load(input);
}

bool BatchJob::saveResults(const QString &output, const QList<Batch::Row> &rows,
                           App::LineEnding lineEnding, QTextStream *standardOutput,
                           QString *errorMessage) {
    const Formats::FileWriter writer;
    if (output == QLatin1String("-")) {
        if (standardOutput) {
            *standardOutput << QString::fromUtf8(writer.resultBytes(
                rows, false, Formats::OutputEncoding::Utf8, App::LineEnding::Lf));
            standardOutput->flush();
        }
        return true;
    }
    return writer.writeResults(output, rows, Formats::OutputEncoding::Utf8, lineEnding,
                               errorMessage);
}

QString BatchJob::documentOutputProblem(const QString &input, const QString &output) {
    const auto outputKind = Formats::TranslatableDocument::kindOf(output);
    if (!outputKind || output == QLatin1String("-"))
        return {};
    const auto inputKind = Formats::TranslatableDocument::kindOf(input);
    if (inputKind != outputKind) {
        const auto withArticle = [](const QString &name) {
            return (QStringView(u"AEIOU").contains(name.front()) ? u"an "_s : u"a "_s) + name;
        };
        const QString outputName = withArticle(Formats::TranslatableDocument::nameOf(*outputKind));
        return u"The output \"%1\" is %2, which is written only from %2; the input \"%3\" is "
               u"%4. Name an output of the input's kind, or a .txt or .csv file for the lines."_s
                   .arg(output, outputName, input,
                        inputKind ? withArticle(Formats::TranslatableDocument::nameOf(*inputKind))
                                  : u"not a document"_s);
    }
    // A link or another name for the input is the input: writing the document reads it.
    const QFileInfo in(input);
    const QFileInfo out(output);
    if (out.absoluteFilePath() == in.absoluteFilePath() ||
        (out.exists() && in.exists() && out.canonicalFilePath() == in.canonicalFilePath()))
        return QStringLiteral("The output \"%1\" is the document being translated; choose "
                              "another name.")
            .arg(output);
    return {};
}

std::shared_ptr<const Formats::TranslatableDocument> BatchJob::documentFor(const QString &input,
                                                                           const QString &output,
                                                                           QString *error,
                                                                           bool retranslate) {
    error->clear();
    const auto kind = Formats::TranslatableDocument::kindOf(input);
    if (!kind || kind != Formats::TranslatableDocument::kindOf(output))
        return nullptr;
    Formats::TranslatableDocument::OpenOptions options;
    options.retranslate = retranslate;
    return Formats::TranslatableDocument::open(input, error, options);
}

QStringList BatchJob::translationsOf(const QList<Batch::Row> &rows) {
    QStringList translations;
    translations.reserve(rows.size());
    for (const Batch::Row &row : rows)
        translations.append(row.translation);
    return translations;
}

int BatchJob::exitCodeOf(const Engines::RunOutcome &outcome) {
    using Kind = Engines::RunOutcome::Kind;
    if (outcome.kind == Kind::NotStarted)
        return ExitEngineNotReady;
    return outcome.kind == Kind::Completed && outcome.rowsFailed == 0 ? ExitSuccess : ExitPartial;
}

void BatchJob::setQualityReport(const QString &reportPath, bool strict) {
    m_reportPath = reportPath;
    m_strictQuality = strict;
    m_checkQuality = !reportPath.isEmpty() || strict;
}

bool BatchJob::memorySetting() {
    const QString key = QString::fromLatin1(App::Keys::UseMemory);
    const App::SettingDefinition *setting = App::findSetting(key);
    return setting &&
           App::normalisedSettingText(*setting, App::SettingsStore::instance().readString(
                                                    key, setting->defaultValue())) == u"ON";
}

void BatchJob::start() {
    QTimer::singleShot(0, this, &BatchJob::run);
}

void BatchJob::interrupt() {
    ++m_interrupts;
    if (!m_driver.isRunning())
        return;
    if (m_interrupts == 1)
        m_driver.stop();
    else
        m_driver.abort();
}

void BatchJob::fail(int exitCode, const QString &text) {
    emit message(QString(), text);
    emit finished(exitCode);
}

bool BatchJob::loadGlossary(const QString &fromCode, const QString &toCode,
                            std::shared_ptr<const Glossary::TermMatcher> *glossary) {
    if (m_glossaryFile.isEmpty()) {
        QString problem;
        *glossary = Glossary::GlossaryStore().runGlossary(fromCode, toCode, &problem);
        if (!problem.isEmpty())
            emit message(QString(), problem);
        return true;
    }
    const Glossary::GlossaryFile::Result read =
        Glossary::GlossaryFile::read(m_glossaryFile, fromCode, toCode);
    if (!read.ok()) {
        fail(ExitFileError, read.error);
        return false;
    }
    for (const QString &notice : read.notices)
        emit message(QString(), notice);
    if (read.terms.isEmpty())
        emit message(QString(), QStringLiteral("The glossary %1 holds no entry for this pair.")
                                    .arg(QDir::toNativeSeparators(m_glossaryFile)));
    else
        *glossary = std::make_shared<const Glossary::TermMatcher>(read.terms);
    return true;
}

void BatchJob::run() {
    App::SettingsStore &store = App::SettingsStore::instance();
    App::CredentialStore &credentials = App::CredentialStore::instance();
    credentials.load(store);
    const App::StartupSettings settings = App::StartupSettings::read(store);
    m_lineEnding = settings.lineEnding;

    const auto engine = engineNamed(m_arguments.engine);
    if (!engine) {
        fail(ExitUsage, unknownEngineMessage(m_arguments.engine));
        return;
    }

    if (*engine == Engines::EngineId::LibreTranslate) {
        // Its languages are the server's own: asked first, the kept list when it is down.
        const QString server = App::Endpoints::libreTranslate(store);
        m_languageFetch = std::make_unique<Engines::LibreTranslateLanguageFetch>(&m_network);
        connect(m_languageFetch.get(), &Engines::LibreTranslateLanguageFetch::finished, this,
                [this, server,
                 settings](const std::optional<Engines::LibreTranslateLanguages> &languages,
                           const QString &problem) {
                    std::optional<Engines::LibreTranslateLanguages> list = languages;
                    if (!list) {
                        list = Engines::LibreTranslateLanguages::cached(server);
                        if (!list) {
                            fail(ExitEngineNotReady, problem);
                            return;
                        }
                        emit message(QString(), problem + QStringLiteral("\r\rThe languages it "
                                                                         "gave last time are "
                                                                         "used."));
                    }
                    Engines::LanguageBoxes boxes{list->fromEntries(), list->toEntries(),
                                                 list->defaultFromIndex(), list->defaultToIndex()};
                    boxes.restore(Engines::EngineId::LibreTranslate, settings.languageEntries);
                    runWith(Engines::EngineId::LibreTranslate, boxes, settings);
                });
        m_languageFetch->start(server);
        return;
    }
    runWith(*engine, Engines::LanguageBoxes::stored(*engine, settings), settings);
}

void BatchJob::runWith(Engines::EngineId engine, Engines::LanguageBoxes boxes,
                       const App::StartupSettings &settings) {
    App::SettingsStore &store = App::SettingsStore::instance();
    App::CredentialStore &credentials = App::CredentialStore::instance();

    // A language the engine does not have is a usage error: translating into a language
    // other than the one asked for would be paid for and useless.
    if (const QStringList notes = selectLanguages(boxes, m_arguments.from, m_arguments.to);
        !notes.isEmpty()) {
        fail(ExitUsage, notes.join(u'\n').replace(QStringLiteral("for this engine"),
                                                  u"for " + Engines::engineIdName(engine)));
        return;
    }

    // A document translated into a document: its segments are the lines.
    if (const QString problem = documentOutputProblem(m_arguments.input, m_arguments.output);
        !problem.isEmpty()) {
        fail(ExitUsage, problem);
        return;
    }
    QString documentError;
    m_document = documentFor(m_arguments.input, m_arguments.output, &documentError, m_retranslate);
    if (!documentError.isEmpty()) {
        fail(ExitFileError, documentError);
        return;
    }
    if (m_document) {
        if (const QString problem =
                m_document->problemFor(Engines::languageCodeOf(boxes.toEntry()));
            !problem.isEmpty()) {
            fail(ExitFileError, problem);
            return;
        }
    }

    // Read with every line, so each row knows its line in the input; the run drops the blank
    // ones by the setting, as loading would have.
    Formats::LoadResult loaded;
    if (m_document)
        loaded.lines = m_document->segments();
    else
        loaded = loadInput(m_arguments.input, true, m_streams.in);
    if (!loaded.ok()) {
        fail(ExitFileError, loaded.error);
        return;
    }
    for (const QString &notice : std::as_const(loaded.notices))
        emit message(QString(), notice);
    m_inputLineOfRow.clear();
    for (qsizetype i = 0; i < loaded.lines.size(); ++i) {
        if (settings.preserveEmptyLines || !Batch::isBlank(loaded.lines.at(i)))
            m_inputLineOfRow.append(int(i) + 1);
    }
    // Checked before the first request, so a wrong name costs no translation.
    if (m_arguments.output != QLatin1String("-")) {
        if (const QString problem = Formats::outputProblem(m_arguments.output);
            !problem.isEmpty()) {
            fail(ExitFileError, problem);
            return;
        }
    }
    if (!m_reportPath.isEmpty()) {
        if (const QString problem = Formats::outputProblem(m_reportPath); !problem.isEmpty()) {
            fail(ExitFileError, problem);
            return;
        }
    }

    Engines::SettingTexts texts = Engines::EngineSettings::storedTexts(store, credentials);
    // Without a stored Python folder, the one the window would find is used.
    const QString pythonKey = QString::fromLatin1(App::Keys::PythonDirectory);
    if (engine == Engines::EngineId::Argos && texts.value(pythonKey).isEmpty())
        texts.insert(pythonKey, Engines::PythonDiscovery::find(App::DataFolder::path()));
    if (m_parallel > 0) {
        for (const char *key :
             {App::Keys::AzureParallel, App::Keys::IBMParallel, App::Keys::OpenAIParallel,
              App::Keys::DeepLParallel, App::Keys::LibreTranslateParallel})
            texts.insert(QString::fromLatin1(key), QString::number(m_parallel));
    }
    // The command line selects by name, so it never picks "Auto Detect"; a stored choice can.
    const bool autoDetect = engine == Engines::EngineId::OpenAI && boxes.fromIndex == 0;
    const Engines::EngineSettings engineSettings = Engines::EngineSettings::fromTexts(texts);
    auto inputs = std::make_shared<Engines::FixedEngineInputs>(engineSettings, boxes.fromEntry(),
                                                               boxes.toEntry(), autoDetect);

    if (!m_factory) {
        m_ownFactory = std::make_unique<Engines::EngineFactory>();
        m_factory = m_ownFactory.get();
    }
    Engines::EngineServices services;
    services.network = &m_network;
    m_engine = m_factory->create(engine, inputs, services);
    if (!m_engine) {
        fail(ExitEngineNotReady, QStringLiteral("The engine \"%1\" is not available in this build.")
                                     .arg(Engines::engineIdName(engine)));
        return;
    }

    std::shared_ptr<const Glossary::TermMatcher> glossary;
    if (!loadGlossary(Engines::languageCodeOf(boxes.fromEntry()),
                      Engines::languageCodeOf(boxes.toEntry()), &glossary))
        return;
    m_rows.setGlossary(glossary);
    m_rows.setQualityChecks(m_checkQuality);
    Engines::RunOptions options;
    options.glossary = glossary;
    options.rows = &m_rows;
    options.lines = loaded.lines;
    options.preserveEmptyLines = settings.preserveEmptyLines || m_document;
    options.fromEntry = boxes.fromEntry();
    options.toEntry = boxes.toEntry();
    m_targetLanguage = Engines::languageCodeOf(boxes.toEntry());
    if (m_memoryEnabled && memorySetting()) {
        m_memory = std::make_unique<Memory::RunMemory>();
        connect(m_memory.get(), &Memory::RunMemory::message, this,
                [this](const QString &text) { emit message(QString(), text); });
        if (m_memory->open(Memory::MemoryKey::forRun(engine, engineSettings, boxes.fromEntry(),
                                                     boxes.toEntry(), autoDetect)))
            m_memory->prepare(m_driver, options);
    }
    m_driver.start(m_engine.get(), options);
}

void BatchJob::onRunFinished(const Engines::RunOutcome &outcome) {
    using Kind = Engines::RunOutcome::Kind;
    emit runEnded(outcome);
    if (outcome.kind == Kind::NotStarted) {
        // The engine's own message has been given (notReady); nothing to save.
        if (!m_notReady && !outcome.message.isEmpty())
            emit message(QString(), outcome.message);
        emit finished(exitCodeOf(outcome));
        return;
    }
    if (outcome.kind == Kind::Failed && !outcome.message.isEmpty() &&
        outcome.message != m_lastRowError)
        emit message(QString(), outcome.message);
    if (outcome.kind == Kind::Stopped && m_interrupts > 0)
        emit message(QString(), QStringLiteral("Interrupted."));
    // A run that ended early with nothing translated leaves an existing file as it was.
    if (outcome.kind != Kind::Completed && outcome.rowsTranslated == 0) {
        if (m_arguments.output != QLatin1String("-"))
            emit message(QString(),
                         QStringLiteral("Nothing was translated; \"%1\" was not written.")
                             .arg(m_arguments.output));
        emit finished(ExitPartial);
        return;
    }

    QString error;
    const bool saved =
        m_document
            ? m_document->save(m_arguments.output, translationsOf(m_rows.rows()), m_targetLanguage,
                               &error)
            : saveResults(m_arguments.output, m_rows.rows(), m_lineEnding, m_streams.out, &error);
    if (!saved) {
        emit message(QString(), error);
        emit finished(ExitFileError);
        return;
    }
    if (m_checkQuality && !reportQuality()) {
        emit finished(ExitFileError);
        return;
    }
    const int exitCode = exitCodeOf(outcome);
    if (m_strictQuality && exitCode == ExitSuccess && m_rows.flaggedRowCount() > 0)
        emit finished(ExitPartial);
    else
        emit finished(exitCode);
}

bool BatchJob::reportQuality() {
    const int flagged = m_rows.flaggedRowCount();
    if (!m_reportPath.isEmpty()) {
        QString error;
        if (!Formats::QualityReport().write(m_reportPath, m_rows, &error)) {
            emit message(QString(), error);
            return false;
        }
    }
    emit message(QString(), Formats::QualityReport::countText(flagged));
    return true;
}

} // namespace Jobs
