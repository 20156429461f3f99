#pragma once

#include "engines/argos/argosinstaller.h"
#include "engines/argos/argosworker.h"
#include "engines/engine.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <functional>
#include <utility>

namespace Engines {

/// The offline engine: Argos Translate in a local Python installation.
///
/// Readiness checks the Python directory and its files; a missing package is offered for
/// installation. A run uses one worker process (ArgosWorker) for all of its lines; a line
/// that fails marks its row and the run goes on.
///
/// With several local workers, each worker process takes the next line of the exchange as
/// soon as it has answered one, so slow and quick lines even out; each answer still goes to
/// its own line's index.
class ArgosEngine : public Engine {
    Q_OBJECT
public:
    struct LanguagePair {
        QString fromCode;
        QString toCode;
    };

    explicit ArgosEngine(QObject *parent = nullptr);

    /// Where the engine reads the Python directory field (read at each check and run).
    void setPythonDirectorySource(std::function<QString()> source);
    /// Where the engine reads the language codes (read again for every line).
    void setLanguagePairSource(std::function<LanguagePair()> source);
    /// The folder that holds the program's own virtual environment; the data folder unless
    /// set.
    void setDataFolder(const QString &folder);
    /// Time-outs of the worker: import of the package, and silence while a line is under way.
    void setTimeouts(int startMs, int answerMs);

    /// The translation as stored in the row: the worker's text split into lines, each line
    /// trimmed, joined with single spaces (an empty start is replaced, not joined), trimmed.
    static QString joinResultLines(QStringView text);

    /// Uses an installer that outlives this engine (the window's, shared by the runs) instead
    /// of its own. Its output and outcome are then the installer's signals, not this engine's.
    void setInstaller(ArgosInstaller *installer);

    /// Installs the argostranslate package for the current Python directory, in the
    /// background. installationFinished() (or the shared installer's finished()) tells the
    /// outcome.
    void install();
    bool isInstalling() const { return m_installer->isRunning(); }

    void setLocalWorkers(int count, bool keepBetweenRuns) override;

    QString displayName() const override;
    EngineTraits traits() const override;
    Readiness readiness() const override;
    void answerQuestion(bool yes) override;
    QString beginRun() override;
    void translate(const QStringList &lines) override;
    void cancel() override;
    void endRun() override;

signals:
    /// A line for the log pane: worker diagnostics, download notes, installer output.
    void logLine(const QString &line);
    void installationStarted();
    /// On success, pythonDirectory is where the package now is; the caller puts it into the
    /// Python directory field when it differs (a virtual environment was made).
    void installationFinished(bool success, const QString &pythonDirectory, const QString &message);

private:
    QString pythonDirectory() const;
    QString dataFolder() const;
    void wire(ArgosWorker *worker);
    QList<ArgosWorker *> workers();
    /// Hands @p worker the next line waiting in the exchange, if any.
    void feed(ArgosWorker *worker);
    void request(ArgosWorker *worker, int index, const QString &line);
    void onTranslated(ArgosWorker *worker, qint64 id, const QString &translation);
    void onFailed(ArgosWorker *worker, qint64 id, const QString &message);

    std::function<QString()> m_pythonDirectorySource;
    std::function<LanguagePair()> m_languagePairSource;
    QString m_dataFolder;
    ArgosWorker m_worker;
    // Further workers for a run split over several processes.
    QList<ArgosWorker *> m_moreWorkers;
    int m_workers = 1;
    bool m_keepWorkers = false;
    ArgosInstaller *m_ownInstaller = nullptr;
    ArgosInstaller *m_installer = nullptr;
    int m_startTimeoutMs = -1;
    int m_answerTimeoutMs = -1;
    // Requests under way, by worker and the worker's request id.
    using RequestKey = std::pair<ArgosWorker *, qint64>;
    QHash<RequestKey, int> m_lineOfRequest;
    QHash<RequestKey, QString> m_textOfRequest;
    // Lines of the exchange not handed to a worker yet, in order.
    QStringList m_waitingLines;
    int m_nextWaiting = 0;
};

} // namespace Engines
