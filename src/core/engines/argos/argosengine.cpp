#include "engines/argos/argosengine.h"

#include "app/datafolder.h"
#include "batch/textlines.h"
#include "engines/argos/pythondiscovery.h"
#include "engines/argos/pythoninstallation.h"
#include "localisation/interfacetexts.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Engines {

ArgosEngine::ArgosEngine(QObject *parent)
    : Engine(parent) {
    connect(&m_worker, &ArgosWorker::translated, this, &ArgosEngine::onTranslated);
    connect(&m_worker, &ArgosWorker::failed, this, &ArgosEngine::onFailed);
    connect(&m_worker, &ArgosWorker::logLine, this, &ArgosEngine::logLine);
    connect(&m_worker, &ArgosWorker::progress, this, [this](const QString &message) {
        emit logLine(message);
        emit statusText(message);
    });
    m_ownInstaller = new ArgosInstaller(this);
    m_installer = m_ownInstaller;
    connect(m_ownInstaller, &ArgosInstaller::outputLine, this, &ArgosEngine::logLine);
    connect(m_ownInstaller, &ArgosInstaller::started, this, &ArgosEngine::installationStarted);
    connect(m_ownInstaller, &ArgosInstaller::finished, this, &ArgosEngine::installationFinished);
}

void ArgosEngine::setInstaller(ArgosInstaller *installer) {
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
    m_worker.setTimeouts(startMs, answerMs);
}

QString ArgosEngine::pythonDirectory() const {
    return m_pythonDirectorySource ? m_pythonDirectorySource() : QString();
}

QString ArgosEngine::dataFolder() const {
    return m_dataFolder.isEmpty() ? App::DataFolder::path() : m_dataFolder;
}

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
    return traits;
}

Readiness ArgosEngine::readiness() const {
    const QString directory = pythonDirectory();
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
    m_installer->start(pythonDirectory(), PythonDiscovery::virtualEnvironmentFolder(dataFolder()));
}

QString ArgosEngine::beginRun() {
    m_lineOfRequest.clear();
    m_textOfRequest.clear();
    const QString directory = pythonDirectory();
    // The worker itself starts with the first line, so a run with nothing to send costs no
    // Python start.
    m_worker.setInterpreter(PythonInstallation(directory).interpreter(), directory);
    return {};
}

void ArgosEngine::translate(const QStringList &lines) {
    for (int i = 0; i < lines.size(); ++i) {
        const LanguagePair pair = m_languagePairSource ? m_languagePairSource() : LanguagePair{};
        const qint64 id = m_worker.request(lines.at(i), pair.fromCode, pair.toCode);
        m_lineOfRequest.insert(id, i);
        m_textOfRequest.insert(id, lines.at(i));
    }
}

void ArgosEngine::onTranslated(qint64 id, const QString &translation) {
    const auto line = m_lineOfRequest.constFind(id);
    if (line == m_lineOfRequest.cend())
        return;
    const int index = *line;
    m_lineOfRequest.erase(line);
    m_textOfRequest.remove(id);
    emit lineFinished(index, LineResult::translated(joinResultLines(translation)));
}

void ArgosEngine::onFailed(qint64 id, const QString &message) {
    const auto line = m_lineOfRequest.constFind(id);
    if (line == m_lineOfRequest.cend())
        return;
    const int index = *line;
    m_lineOfRequest.erase(line);
    emit logLine(u"Not translated: \"%1\": %2"_s.arg(m_textOfRequest.take(id), message));
    emit lineFinished(index, LineResult::failure(LineResult::Kind::LineFailed, message));
}

void ArgosEngine::cancel() {
    m_lineOfRequest.clear();
    m_textOfRequest.clear();
    // A line under way is dropped at once; an idle worker may end by itself.
    if (m_worker.pendingCount() > 0)
        m_worker.kill();
    else
        m_worker.shutdown();
}

void ArgosEngine::endRun() {
    m_lineOfRequest.clear();
    m_textOfRequest.clear();
    m_worker.shutdown();
}

} // namespace Engines
