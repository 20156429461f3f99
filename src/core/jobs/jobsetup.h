#pragma once

#include "app/lineending.h"
#include "engines/languageboxes.h"
#include "jobs/translationrun.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <memory>

namespace Engines {
class LibreTranslateLanguageFetch;
}

namespace Jobs {

/// What an unattended job asks for by name: the engine, the languages, and how the run is
/// helped (glossary file, memory, quality checks, requests in flight).
struct JobRequest {
    QString engine; ///< as given ("azure", any letter case)
    QString from;   ///< language name ("English") or code in brackets ("en")
    QString to;
    /// A CSV or TBX glossary used instead of the data folder's glossary of the pair.
    QString glossaryFile;
    /// Off: the translation memory is neither used nor filled, whatever `UseMemory` says.
    bool memory = true;
    /// Requests in flight for a web engine, over its setting (0: the setting).
    int parallel = 0;
    bool qualityChecks = false;
    /// Catalogue messages and XLIFF units that already have a translation are translated
    /// again; otherwise they are kept.
    bool retranslate = false;
};

/// A job's run as settled before its first file: the recipe of every run and the settings
/// that shape its files.
struct JobRecipe {
    RunRecipe run;
    App::LineEnding lineEnding = App::LineEnding::CrLf;
    /// Blank lines of plain text keep their rows ("Preserve Empty Lines").
    bool preserveEmptyLines = false;
    /// The `QualityChecks` setting.
    bool qualityChecksSetting = true;
    /// Translated catalogue messages and XLIFF units are translated again.
    bool retranslate = false;
};

/// Settles an unattended job's run from its request, the settings and the keys: the engine by
/// name, its languages (LibreTranslate's asked from its server first, on the event loop), the
/// engine's settings, the glossary and the translation memory. Emits ready() or failed() once.
class JobSetup : public QObject {
    Q_OBJECT
public:
    explicit JobSetup(QObject *parent = nullptr);
    ~JobSetup() override;

    void start(const JobRequest &request);

    /// The message for an id that names no engine.
    static QString unknownEngineMessage(const QString &name);

signals:
    /// Something the user should know that does not stop the job.
    void message(const QString &text);
    void ready(const Jobs::JobRecipe &recipe);
    /// With the job's exit code: 2 an unknown engine or language, 3 a glossary file that cannot
    /// be used, 4 LibreTranslate's languages unknown.
    void failed(int exitCode, const QString &text);

private:
    void settle(Engines::EngineId engine, const Engines::LanguageBoxes &boxes);

    JobRequest m_request;
    QNetworkAccessManager m_network;
    std::unique_ptr<Engines::LibreTranslateLanguageFetch> m_languageFetch;
};

} // namespace Jobs
