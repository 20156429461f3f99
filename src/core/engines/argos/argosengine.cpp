/*
 * Drives Argos Translate through one or more ArgosWorker processes and reports each result under
 * its line's index in the exchange. beginRun clears the request maps and points every worker at
 * the current interpreter. translate then either sends every line to the first worker at once or,
 * with several workers, queues them in m_waitingLines and gives each worker two. From then on each
 * answer or failure calls feed, which hands that same worker the next waiting line. Answers are
 * matched back through m_lineOfRequest, keyed by worker and that worker's request id, so replies
 * to requests no longer in the map are ignored. cancel and endRun clear the same state.
 */
#include "engines/argos/argosengine.h"

#include "app/datafolder.h"
#include "batch/textlines.h"
#include "engines/argos/pythondiscovery.h"
#include "engines/argos/pythoninstallation.h"
#include "localisation/interfacetexts.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace Engines {

// The engine's own installer is the default. Its signals are forwarded as the engine's; an
// installer passed to setInstaller gets none of these connections.
ArgosEngine::ArgosEngine(QObject *parent)
    : Engine(parent) {
    wire(&m_worker);
    m_ownInstaller = new ArgosInstaller(this);
    m_installer = m_ownInstaller;
    connect(m_ownInstaller, &ArgosInstaller::outputLine, this, &ArgosEngine::logLine);
    connect(m_ownInstaller, &ArgosInstaller::started, this, &ArgosEngine::installationStarted);
    connect(m_ownInstaller, &ArgosInstaller::finished, this, &ArgosEngine::installationFinished);
}

// Each handler is told which worker sent the signal, because request ids are only told apart per
// worker.
void ArgosEngine::wire(ArgosWorker *worker) {
    connect(worker, &ArgosWorker::translated, this,
            [this, worker](qint64 id, const QString &translation) {
                onTranslated(worker, id, translation);
            });
    connect(worker, &ArgosWorker::failed, this,
            [this, worker](qint64 id, const QString &message) { onFailed(worker, id, message); });
    connect(worker, &ArgosWorker::logLine, this, &ArgosEngine::logLine);
    // Progress text goes both to the log and to the status line.
    connect(worker, &ArgosWorker::progress, this, [this](const QString &message) {
        emit logLine(message);
        emit statusText(message);
    });
}

// The built-in m_worker always comes first, so workers().mid(0, needed) in translate always
// includes it.
QList<ArgosWorker *> ArgosEngine::workers() {
    QList<ArgosWorker *> all{&m_worker};
    all += m_moreWorkers;
    return all;
}

// A count below 1 still means one worker.
void ArgosEngine::setLocalWorkers(int count, bool keepBetweenRuns) {
    m_workers = std::max(1, count);
    m_keepWorkers = keepBetweenRuns;
}

void ArgosEngine::setInstaller(ArgosInstaller *installer) {
    // A null installer falls back to the engine's own, so m_installer is never null.
    m_installer = installer ? installer : m_ownInstaller;
}

void ArgosEngine::setPythonDirectorySource(std::function<QString()> source) {
    m_pythonDirectorySource = std::move(source);
}

void ArgosEngine::setLanguagePairSource(std::function<LanguagePair()> source) {
    m_languagePairSource = std::move(source);
}

void ArgosEngine::setDataFolder(const QString &folder) {
    m_dataFolder = folder;
}

void ArgosEngine::setTimeouts(int startMs, int answerMs) {
    m_startTimeoutMs = startMs;
    m_answerTimeoutMs = answerMs;
    // Workers that already exist get the new time-outs now. Workers made later in translate get
    // them there, once m_startTimeoutMs is no longer -1.
    for (ArgosWorker *worker : workers())
        worker->setTimeouts(startMs, answerMs);
}

QString ArgosEngine::pythonDirectory() const {
    return m_pythonDirectorySource ? m_pythonDirectorySource() : QString();
}

QString ArgosEngine::dataFolder() const {
    // An empty folder means the program's data folder.
    return m_dataFolder.isEmpty() ? App::DataFolder::path() : m_dataFolder;
}

// Example: "a\n\nb" gives "a", then "a " (an empty part still adds a space), then "a  b". An empty
// first line leaves joined empty, so the next part replaces it instead of gaining a leading space.
// The final trim removes spaces left by empty trailing lines.
QString ArgosEngine::joinResultLines(QStringView text) {
    QString joined;
    Batch::forEachLine(text, [&joined](QStringView line) {
        const QString part = Batch::trimmed(line);
        if (joined.isEmpty())
            joined = part;
        else
            joined += u' ' + part;
    });
    return Batch::trimmed(joined);
}

QString ArgosEngine::displayName() const {
    return u"Argos Translate"_s;
}

EngineTraits ArgosEngine::traits() const {
    EngineTraits traits;
    traits.showsCount = false;
    traits.firstRowStatus = u"Initializing, please wait..."_s;
    // A local worker that hangs would hold the run until its time-out: a second STOP ends it.
    traits.secondStopAborts = true;
    // Split over several processes, each keeps a couple of lines to go on with.
    if (m_workers > 1)
        traits.maxLinesPerExchange = 4 * m_workers;
    return traits;
}

Readiness ArgosEngine::readiness() const {
    const QString directory = pythonDirectory();
    // The checks run in order: blank directory, missing interpreter or pip, installer running,
    // missing argos script. Only the last one is a question, and answerQuestion(true) answers it
    // by installing.
    if (Batch::isBlank(directory))
        return Readiness::needsCredentials(u"Please enter Python directory!"_s, u"Edit9"_s,
                                           u"Python"_s);
    const PythonInstallation python(directory);
    for (const QString &file : {python.interpreter(), python.pip()}) {
        if (!QFileInfo(file).isFile())
            return Readiness::refused(u"File not found!\r\r"_s + file, u"Python"_s);
    }
    if (m_installer->isRunning())
        return Readiness::refused(u"Argos Translate is being installed. Please wait until the "
                                  u"installation has finished."_s,
                                  u"Python"_s);
    if (!QFileInfo(python.argosScript()).isFile())
        return Readiness::question(
            Localisation::tr(u"Install Argos Translate?"_s) + u"\n\n"_s +
                Localisation::tr(
                    u"pip will download Argos Translate and the libraries it needs, PyTorch "
                    u"among them, from the Python Package Index into \"%1\": from a few "
                    u"hundred megabytes to a few gigabytes, depending on the system. Each "
                    u"language pair's model (about 100 MB) is downloaded when the pair is "
                    u"first used."_s)
                    .arg(QDir::toNativeSeparators(directory)),
            u"Python"_s);
    return Readiness::ready();
}

void ArgosEngine::answerQuestion(bool yes) {
    if (yes)
        install();
}

void ArgosEngine::install() {
    if (m_installer->isRunning())
        return;
    // The fallback virtual environment lives in the folder derived from dataFolder(). While an
    // installation runs, a second call does nothing.
    m_installer->start(pythonDirectory(), PythonDiscovery::virtualEnvironmentFolder(dataFolder()));
}

QString ArgosEngine::beginRun() {
    m_lineOfRequest.clear();
    m_textOfRequest.clear();
    m_waitingLines.clear();
    const QString directory = pythonDirectory();
    // The workers themselves start with their first line, so a run with nothing to send costs
    // no Python start.
    for (ArgosWorker *worker : workers())
        worker->setInterpreter(PythonInstallation(directory).interpreter(), directory);
    return {};
}

void ArgosEngine::request(ArgosWorker *worker, int index, const QString &line) {
    // The language pair is read for every line; with no source, the codes are empty.
    const LanguagePair pair = m_languagePairSource ? m_languagePairSource() : LanguagePair{};
    const qint64 id = worker->request(line, pair.fromCode, pair.toCode);
    m_lineOfRequest.insert({worker, id}, index);
    m_textOfRequest.insert({worker, id}, line);
}

void ArgosEngine::translate(const QStringList &lines) {
    m_waitingLines.clear();
    m_nextWaiting = 0;
    // With one worker or a single line, every line goes to m_worker at once. The waiting list
    // stays empty, so the feed calls that follow each answer return at once.
    if (m_workers <= 1 || lines.size() <= 1) {
        for (int i = 0; i < lines.size(); ++i)
            request(&m_worker, i, lines.at(i));
        return;
    }
    m_waitingLines = lines;
    const qsizetype needed = std::min<qsizetype>(m_workers, lines.size());
    // The extra workers are only ever added, never removed. Example: m_workers 4 and 3 lines give
    // needed 3, so two workers are made on the first such run.
    while (1 + m_moreWorkers.size() < needed) {
        auto *worker = new ArgosWorker(this);
        if (m_startTimeoutMs >= 0)
            worker->setTimeouts(m_startTimeoutMs, m_answerTimeoutMs);
        const QString directory = pythonDirectory();
        worker->setInterpreter(PythonInstallation(directory).interpreter(), directory);
        wire(worker);
        m_moreWorkers.append(worker);
    }
    // Two lines each: a worker never waits for its next line.
    const QList<ArgosWorker *> all = workers().mid(0, needed);
    for (int round = 0; round < 2; ++round) {
        for (ArgosWorker *worker : all)
            feed(worker);
    }
}

void ArgosEngine::feed(ArgosWorker *worker) {
    if (m_nextWaiting >= m_waitingLines.size())
        return;
    // After STOP, every index not yet handed out is reported as NotSent. The QPointer stops the
    // loop if a receiver of lineFinished deletes the engine.
    if (stopRequested()) {
        // STOP: lines not handed out yet are not sent; those under way finish.
        const qsizetype end = m_waitingLines.size();
        const int first = m_nextWaiting;
        m_nextWaiting = int(end);
        const QPointer<ArgosEngine> alive(this);
        for (int i = first; i < end && alive; ++i)
            emit lineFinished(i, LineResult::failure(LineResult::Kind::NotSent, {}));
        return;
    }
    const int index = m_nextWaiting++;
    request(worker, index, m_waitingLines.at(index));
}

void ArgosEngine::onTranslated(ArgosWorker *worker, qint64 id, const QString &translation) {
    const auto line = m_lineOfRequest.constFind({worker, id});
    // A key not in the map (cleared by cancel or endRun, or already answered) is ignored.
    if (line == m_lineOfRequest.cend())
        return;
    const int index = *line;
    m_lineOfRequest.erase(line);
    m_textOfRequest.remove({worker, id});
    // A receiver of lineFinished may delete the engine, so the worker is fed only while the engine
    // still exists.
    const QPointer<ArgosEngine> alive(this);
    emit lineFinished(index, LineResult::translated(joinResultLines(translation)));
    if (alive)
        feed(worker);
}

void ArgosEngine::onFailed(ArgosWorker *worker, qint64 id, const QString &message) {
    const auto line = m_lineOfRequest.constFind({worker, id});
    if (line == m_lineOfRequest.cend())
        return;
    const int index = *line;
    m_lineOfRequest.erase(line);
    // take() removes the line's text while it is being logged.
    emit logLine(u"Not translated: \"%1\": %2"_s.arg(m_textOfRequest.take({worker, id}), message));
    const QPointer<ArgosEngine> alive(this);
    emit lineFinished(index, LineResult::failure(LineResult::Kind::LineFailed, message));
    if (alive)
        feed(worker);
}

void ArgosEngine::cancel() {
    m_lineOfRequest.clear();
    m_textOfRequest.clear();
    m_waitingLines.clear();
    // A line under way is dropped at once; an idle worker may serve the next run.
    for (ArgosWorker *worker : workers()) {
        if (worker->pendingCount() > 0)
            worker->kill();
    }
}

void ArgosEngine::endRun() {
    m_lineOfRequest.clear();
    m_textOfRequest.clear();
    m_waitingLines.clear();
    for (ArgosWorker *worker : workers()) {
        // A worker is kept only when keeping is enabled and it has nothing pending; all others are
        // shut down.
        if (!m_keepWorkers || worker->pendingCount() > 0)
            worker->shutdown();
    }
}

} // namespace Engines
