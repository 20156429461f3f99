/*
 * Installs the argostranslate package by running pip, and venv when needed, as child processes,
 * one step at a time. At most one QProcess is live, in m_process, and isRunning reports its
 * presence. start begins with pip in the chosen Python directory. onStepEnded then uses the exit
 * status, the step's captured output and whether the argos script now exists to finish or to move
 * on to creating a virtual environment and installing there. Output bytes are buffered in
 * m_pending and split into lines for outputLine and for m_stepOutput, which that decision reads.
 */
#include "engines/argos/argosinstaller.h"

#include "engines/argos/pythoninstallation.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

using namespace Qt::StringLiterals;

namespace Engines {

namespace {
const QString packageName = u"argostranslate"_s;

// On Windows the output is read in the local 8-bit code page, elsewhere as UTF-8.
QString decode(const QByteArray &bytes) {
#ifdef Q_OS_WIN
    return QString::fromLocal8Bit(bytes);
#else
    return QString::fromUtf8(bytes);
#endif
}
} // namespace

ArgosInstaller::ArgosInstaller(QObject *parent)
    : QObject(parent) {}

// Disconnecting first keeps the dying process's signals from reaching this object's slots; the
// wait is at most one second.
ArgosInstaller::~ArgosInstaller() {
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

void ArgosInstaller::start(const QString &pythonDirectory,
                           const QString &virtualEnvironmentFolder) {
    if (isRunning())
        return;
    m_pythonDirectory = pythonDirectory;
    m_environmentFolder = virtualEnvironmentFolder;
    m_cancelled = false;
    emit started();
    runStep(Step::PipInstall);
}

void ArgosInstaller::cancel() {
    if (!m_process)
        return;
    // The kill makes the process emit finished; onStepEnded then sees m_cancelled and reports the
    // installation as stopped.
    m_cancelled = true;
    m_process->kill();
}

void ArgosInstaller::runStep(Step step) {
    m_step = step;
    // The buffers are cleared per step, so the externally-managed check in onStepEnded sees only
    // the pip step's own output.
    m_stepOutput.clear();
    m_pending.clear();

    QString program;
    QStringList arguments;
    QString workingDirectory;
    const PythonInstallation chosen(m_pythonDirectory);
    const QString environmentDirectory =
        PythonInstallation::virtualEnvironmentDirectory(m_environmentFolder);
    switch (step) {
    case Step::PipInstall:
        program = chosen.pip();
        arguments = {u"install"_s, packageName};
        workingDirectory = m_pythonDirectory;
        break;
    case Step::CreateEnvironment:
        program = chosen.interpreter();
        arguments = {u"-m"_s, u"venv"_s, m_environmentFolder};
        workingDirectory = m_pythonDirectory;
        break;
    case Step::EnvironmentPipInstall:
        program = PythonInstallation(environmentDirectory).pip();
        arguments = {u"install"_s, packageName};
        workingDirectory = environmentDirectory;
        break;
    }

    auto *process = new QProcess(this);
    m_process = process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Unbuffered output lets lines arrive as pip writes them; the other two variables force UTF-8
    // and keep pip's version notice out of the log.
    environment.insert(u"PYTHONUNBUFFERED"_s, u"1"_s);
    environment.insert(u"PYTHONUTF8"_s, u"1"_s);
    environment.insert(u"PIP_DISABLE_PIP_VERSION_CHECK"_s, u"1"_s);
    process->setProcessEnvironment(environment);
    // stderr is merged into stdout, so error text also reaches m_stepOutput and the log.
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The working directory is set only if it exists; otherwise the process inherits the program's
    // own.
    if (QFileInfo(workingDirectory).isDir())
        process->setWorkingDirectory(workingDirectory);
    connect(process, &QProcess::readyReadStandardOutput, this, &ArgosInstaller::onOutput);
    connect(process, &QProcess::finished, this, &ArgosInstaller::onStepEnded);
    connect(process, &QProcess::errorOccurred, this,
            [this, process, program](QProcess::ProcessError e) {
                // Only a failed start of the current process is handled here: in that case no
                // finished signal follows, so this is the only way that step ends.
                if (process != m_process || e != QProcess::FailedToStart)
                    return;
                finish(false, m_pythonDirectory,
                       u"Could not start %1: %2"_s.arg(program, process->errorString()));
            });
    emit outputLine(u"> "_s + program + u' ' + arguments.join(u' '));
    // The process is opened read-only: nothing is written to its input.
    process->start(program, arguments, QIODevice::ReadOnly);
}

void ArgosInstaller::onOutput() {
    if (m_process)
        emitLines(m_process->readAllStandardOutput(), false);
}

void ArgosInstaller::emitLines(const QByteArray &bytes, bool flush) {
    m_pending += bytes;
    // pip redraws its progress bars with carriage returns: each redraw is a line here.
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        const char c = m_pending.at(i);
        if (c == '\n' || c == '\r') {
            const QString line = decode(m_pending.mid(start, i - start));
            m_stepOutput += line + u'\n';
            if (!line.trimmed().isEmpty())
                emit outputLine(line);
            start = i + 1;
        }
    }
    // Only the bytes of complete lines are dropped; a partial line waits for its end.
    m_pending.remove(0, start);
    if (flush && !m_pending.isEmpty()) {
        const QString line = decode(m_pending);
        m_stepOutput += line;
        emit outputLine(line);
        m_pending.clear();
    }
}

void ArgosInstaller::onStepEnded(int exitCode, QProcess::ExitStatus status) {
    // The last output is flushed before the process goes, so a final line without a newline is
    // still logged.
    emitLines(m_process->readAllStandardOutput(), true);
    m_process->deleteLater();
    m_process = nullptr;

    if (m_cancelled) {
        finish(false, m_pythonDirectory, u"The installation of Argos Translate was stopped."_s);
        return;
    }
    const bool ok = status == QProcess::NormalExit && exitCode == 0;
    const QString environmentDirectory =
        PythonInstallation::virtualEnvironmentDirectory(m_environmentFolder);

    switch (m_step) {
    case Step::PipInstall:
        // Success needs both a zero exit and the argos script existing in this Python directory.
        if (ok && QFileInfo(PythonInstallation(m_pythonDirectory).argosScript()).isFile()) {
            finish(true, m_pythonDirectory, u"Argos Translate was installed."_s);
            return;
        }
        // An existing virtual environment is reused: if its pip is present, creating the
        // environment is skipped.
        if (m_stepOutput.contains(u"externally-managed-environment") || ok) {
            // This Python takes no packages from pip (or pip put them outside this folder):
            // the program's own virtual environment gets them instead.
            emit outputLine(
                u"This Python installation does not accept the package here. Installing Argos "
                u"Translate into a virtual environment in %1 instead."_s.arg(
                    QDir::toNativeSeparators(m_environmentFolder)));
            if (QFileInfo(PythonInstallation(environmentDirectory).pip()).isFile())
                runStep(Step::EnvironmentPipInstall);
            else
                runStep(Step::CreateEnvironment);
            return;
        }
        // Any other pip failure ends the installation in the chosen directory.
        finish(false, m_pythonDirectory,
               u"Argos Translate could not be installed: pip ended with code %1. The log "
               u"shows its output."_s.arg(exitCode));
        return;
    case Step::CreateEnvironment:
        if (!ok) {
            finish(false, m_pythonDirectory,
                   u"Could not create a virtual environment in %1 (code %2). The log shows "
                   u"why."_s.arg(QDir::toNativeSeparators(m_environmentFolder))
                       .arg(exitCode));
            return;
        }
        runStep(Step::EnvironmentPipInstall);
        return;
    case Step::EnvironmentPipInstall:
        // On success the virtual environment's directory is reported, and it becomes the Python
        // directory to use.
        if (ok && QFileInfo(PythonInstallation(environmentDirectory).argosScript()).isFile()) {
            finish(true, environmentDirectory,
                   u"Argos Translate was installed in a virtual environment. The Python "
                   u"directory is now %1."_s.arg(environmentDirectory));
            return;
        }
        finish(false, m_pythonDirectory,
               u"Argos Translate could not be installed: pip ended with code %1. The log "
               u"shows its output."_s.arg(exitCode));
        return;
    }
}

void ArgosInstaller::finish(bool success, const QString &directory, const QString &message) {
    // finish can run while the process still exists, when it failed to start. Disconnecting keeps
    // its later signals from reaching onStepEnded, and deleteLater is needed because this runs
    // inside one of its own signals.
    if (m_process) {
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    emit outputLine(message);
    emit finished(success, directory, message);
}

} // namespace Engines
