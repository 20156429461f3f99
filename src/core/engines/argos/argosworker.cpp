/*
 * Drives one long-lived Python process that translates lines with Argos Translate, talking
 * newline-delimited JSON over its standard streams. request() queues a Request in m_pending and
 * either starts the process, which then receives the whole queue, or writes that one line at once.
 * handleMessage() matches each JSON answer to its id, removes the request and emits translated()
 * or failed(). A single-shot timer guards first the start (until the "ready" event) and then each
 * answer, and output of any kind rearms it. When the process dies or the timer kills it,
 * onProcessEnded() fails the oldest pending request and restarts the process for the rest;
 * detachProcess() and shutdown() null m_process and disconnect the old process, so its late
 * signals are ignored.
 */
#include "engines/argos/argosworker.h"

#include "app/installlayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

#include <memory>

using namespace Qt::StringLiterals;

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this file-scope helper.
static void initArgosResources() {
    // The resources live in a static library: pull them in explicitly.
    Q_INIT_RESOURCE(argos);
}

namespace Engines {

namespace {
// How many error-output lines noteErrorOutput() keeps; the newest one is appended to the message
// of an unexpected death.
constexpr int recentErrorLines = 12;
// How long shutdown() lets a worker end by itself after closing its input, before killing it.
constexpr int shutdownGraceMs = 3000;
} // namespace

ArgosWorker::ArgosWorker(QObject *parent)
    : QObject(parent) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ArgosWorker::onTimeout);
}

ArgosWorker::~ArgosWorker() {
    // This kills the current process. Processes handed to shutdown() are no longer m_process but
    // remain children of this object, so they are collected below.
    detachProcess(true);
    // Workers told to end (shutdown) get a moment to do so, then are ended.
    const QList<QProcess *> ending = findChildren<QProcess *>(Qt::FindDirectChildrenOnly);
    for (QProcess *process : ending) {
        // Each still-running child gets 500 ms, then a kill and up to 1 s more, so the destructor
        // may block about 1.5 s per child.
        if (process->state() != QProcess::NotRunning && !process->waitForFinished(500)) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
}

void ArgosWorker::setInterpreter(const QString &program, const QString &workingDirectory) {
    m_program = program;
    m_workingDirectory = workingDirectory;
}

void ArgosWorker::setTimeouts(int startMs, int answerMs) {
    m_startTimeoutMs = startMs;
    m_answerTimeoutMs = answerMs;
}

bool ArgosWorker::isRunning() const {
    return m_process && m_process->state() != QProcess::NotRunning;
}

QString ArgosWorker::scriptPath() {
    // An installed program runs the worker installed beside its other shared files.
    if (const QString shared = App::InstallLayout::sharedFolder(); !shared.isEmpty()) {
        const QString installed = shared + u"/argosworker.py"_s;
        if (QFileInfo(installed).isFile())
            return installed;
    }
    // One temporary folder for the whole program, made again if it became invalid; being static,
    // it is removed when the program exits.
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder || !folder->isValid())
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/mirelund-argos-XXXXXX"_s);
    const QString path = folder->filePath(u"argosworker.py"_s);
    // Written again when something removed it (temporary folders get cleaned).
    if (!QFileInfo::exists(path)) {
        initArgosResources();
        // A copy of a resource file is read-only, so owner read and write permissions are set to
        // let the file be replaced or removed later.
        QFile::copy(u":/argos/argosworker.py"_s, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    return path;
}

qint64 ArgosWorker::request(const QString &text, const QString &fromCode, const QString &toCode) {
    // Ids start at 1 and grow by one per request, so answers are matched by id rather than by
    // position in the queue.
    Request request{m_nextId++, text, fromCode, toCode};
    m_pending.append(request);
    if (!isRunning())
        startProcess(); // sends every pending request
    else
        send(request);
    return request.id;
}

void ArgosWorker::startProcess() {
    // Any previous process is killed and disconnected first, so its late output or finished()
    // cannot touch the new state.
    detachProcess(true);
    m_ready = false;
    m_deathReason.clear();
    m_recentErrors.clear();
    m_errorBuffer.clear();

    auto *process = new QProcess(this);
    // m_process is set before start(), so a failure reported from inside start() is seen as the
    // current process's and handled.
    m_process = process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"PYTHONUTF8"_s, u"1"_s);
    environment.insert(u"PYTHONIOENCODING"_s, u"utf-8"_s);
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(m_workingDirectory);
#ifdef Q_OS_LINUX
    // Should the program die without cleaning up, the worker goes with it.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    connect(process, &QProcess::readyReadStandardOutput, this, &ArgosWorker::onStandardOutput);
    connect(process, &QProcess::readyReadStandardError, this, &ArgosWorker::onStandardError);
    // The guard ignores a replaced process. Output still buffered is read first, so an answer or
    // traceback written just before exit is not lost.
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus st) {
        if (process != m_process)
            return;
        onStandardOutput();
        onStandardError();
        const QString reason =
            st == QProcess::CrashExit
                ? u"The Python worker crashed."_s
                : u"The Python worker ended unexpectedly (exit code %1)."_s.arg(code);
        onProcessEnded(reason);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Only FailedToStart is handled here; a crash also arrives through finished() with
        // CrashExit.
        if (process != m_process || error != QProcess::FailedToStart)
            return;
        onProcessEnded(u"Could not start %1: %2"_s.arg(m_program, process->errorString()));
    });

    // The interpreter is started directly, never through a shell: isolated from the user's
    // Python environment variables and site folder, with UTF-8 for every stream.
    const QStringList arguments{u"-I"_s, u"-X"_s, u"utf8"_s, scriptPath()};
    emit logLine(u"Starting %1 %2"_s.arg(m_program, arguments.join(u' ')));
    process->start(m_program, arguments, QIODevice::ReadWrite);
    // A start failure reported at once has already run onProcessEnded(), which nulled m_process or
    // replaced it with a newer process that sent the queue itself.
    if (m_process != process)
        return; // it failed at once, and the failure was handled already
    armTimer();
    // Every waiting request is written now, before "ready"; QProcess buffers them until they reach
    // the worker's input.
    for (const Request &request : std::as_const(m_pending))
        send(request);
}

void ArgosWorker::send(const Request &request) {
    if (!m_process)
        return;
    // The text travels only as a JSON string value, and compact output escapes its newlines, so no
    // line can break the one-message-per-line framing.
    QJsonObject message{{u"id"_s, request.id},
                        {u"text"_s, request.text},
                        {u"from"_s, request.fromCode},
                        {u"to"_s, request.toCode}};
    QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact);
    line += '\n';
    m_process->write(line);
    // The answer timer starts only for the sole pending request; with more pending it already runs
    // for an earlier one and is not restarted.
    if (m_ready && m_pending.size() == 1)
        armTimer();
}

void ArgosWorker::armTimer() {
    if (!m_process)
        return;
    // Before "ready" the start limit applies even with requests waiting; after it, the answer
    // limit runs only while something is pending. With defaults that is 120000 ms, then 600000 ms.
    if (!m_ready)
        m_timer.start(m_startTimeoutMs);
    else if (!m_pending.isEmpty())
        m_timer.start(m_answerTimeoutMs);
    else
        m_timer.stop();
}

void ArgosWorker::onStandardOutput() {
    if (!m_process)
        return;
    // The process may end inside a handler below: keep it alive for this loop.
    QProcess *process = m_process;
    // The comparison stops reading once a handler detached or replaced the process; trimmed()
    // strips the newline and surrounding blanks.
    while (process == m_process && process->canReadLine())
        handleMessage(process->readLine().trimmed());
}

void ArgosWorker::handleMessage(const QByteArray &line) {
    if (line.isEmpty())
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    // Anything that is not a JSON object is passed to the log as plain text.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        emit logLine(QString::fromUtf8(line));
        return;
    }
    const QJsonObject message = document.object();
    const QString event = message.value(u"event"_s).toString();
    if (event == u"ready") {
        // The worker counts as ready even when it reports a load error; that error only goes to
        // the log.
        m_ready = true;
        const QString loadError = message.value(u"error"_s).toString();
        if (!loadError.isEmpty())
            emit logLine(u"Argos Translate could not be loaded: %1"_s.arg(loadError));
        armTimer();
        return;
    }
    if (event == u"progress") {
        const QString text = message.value(u"message"_s).toString();
        emit progress(text);
        armTimer(); // a download in progress is not a hang
        return;
    }
    const QJsonValue idValue = message.value(u"id"_s);
    // A missing or non-integer id becomes -1, which matches no request since ids start at 1. Such
    // lines, and answers to dropped requests, are only logged.
    const qint64 id = idValue.toInteger(-1);
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).id == id) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        emit logLine(QString::fromUtf8(line));
        return;
    }
    // The request is removed before anything is emitted, so a slot calling request() or kill()
    // sees the updated queue. armTimer() then waits for the next request or stops.
    m_pending.removeAt(at);
    armTimer();
    // The presence of "translation" decides success even when it is empty; otherwise "error", or a
    // default text, becomes the failure message.
    if (message.contains(u"translation"_s))
        emit translated(id, message.value(u"translation"_s).toString());
    else
        emit failed(id, message.value(u"error"_s).toString(u"The Python worker gave no answer."_s));
}

void ArgosWorker::onStandardError() {
    if (!m_process)
        return;
    // Error output arrives in arbitrary chunks; m_errorBuffer holds an unfinished line until its
    // newline arrives.
    m_errorBuffer += m_process->readAllStandardError();
    qsizetype end;
    while ((end = m_errorBuffer.indexOf('\n')) >= 0) {
        noteErrorOutput(QString::fromUtf8(m_errorBuffer.left(end)));
        m_errorBuffer.remove(0, end + 1);
    }
    // Once the process has ended, a last line without a newline is flushed too.
    if (m_process->state() == QProcess::NotRunning && !m_errorBuffer.isEmpty()) {
        noteErrorOutput(QString::fromUtf8(m_errorBuffer));
        m_errorBuffer.clear();
    }
    if (!m_pending.isEmpty())
        armTimer(); // output of any kind shows the worker is alive
}

void ArgosWorker::noteErrorOutput(const QString &text) {
    // Indentation stays (tracebacks read better with it); line ends and trailing blanks go.
    QString line = text;
    while (!line.isEmpty() && line.back().isSpace())
        line.chop(1);
    if (line.isEmpty())
        return;
    m_recentErrors.append(line);
    // Only the newest recentErrorLines lines are kept.
    if (m_recentErrors.size() > recentErrorLines)
        m_recentErrors.removeFirst();
    emit logLine(line);
}

void ArgosWorker::onProcessEnded(const QString &reason) {
    // A reason set by onTimeout() wins over the generic exit text, since its kill is what ended
    // the process.
    const QString why = m_deathReason.isEmpty() ? reason : m_deathReason;
    // The process has already ended, so it is only disconnected and scheduled for deletion.
    detachProcess(false);
    m_timer.stop();
    if (m_pending.isEmpty()) {
        emit logLine(why);
        return;
    }
    // The line under way fails; the others go to a fresh process.
    const Request failedRequest = m_pending.takeFirst();
    QString message = why;
    // The newest error line is added only for unexpected deaths, not when the bridge itself ended
    // the process.
    if (!m_recentErrors.isEmpty() && m_deathReason.isEmpty())
        message += u' ' + m_recentErrors.constLast();
    emit logLine(why);
    // The restart comes before failed() is emitted, so a slot reacting to it already sees the
    // remaining requests handed to a new process.
    if (!m_pending.isEmpty())
        startProcess();
    emit failed(failedRequest.id, message);
}

void ArgosWorker::onTimeout() {
    if (!m_process)
        return;
    // With the default answer limit of 600000 ms, the message reads "600 s".
    const double seconds = (m_ready ? m_answerTimeoutMs : m_startTimeoutMs) / 1000.0;
    m_deathReason = (m_ready ? u"The Python worker gave no answer within %1 s."_s
                             : u"The Python worker did not start within %1 s."_s)
                        .arg(seconds);
    m_process->kill(); // finished() follows and fails the line under way
}

void ArgosWorker::kill() {
    // Clearing the queue first means neither translated() nor failed() follows for the dropped
    // requests.
    m_pending.clear();
    m_timer.stop();
    detachProcess(true);
}

void ArgosWorker::shutdown() {
    m_pending.clear();
    m_timer.stop();
    if (!m_process)
        return;
    QProcess *process = m_process;
    // The worker forgets the process, but it stays a child of this object until it deletes itself
    // on finishing.
    m_process = nullptr;
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // Closing its input ends the worker's loop; should it be busy, it is ended anyway.
    process->closeWriteChannel();
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // The process is the timer's context, so if it has already finished and been deleted, the kill
    // never runs.
    QTimer::singleShot(shutdownGraceMs, process, [process] { process->kill(); });
}

void ArgosWorker::detachProcess(bool killIt) {
    if (!m_process)
        return;
    QProcess *process = m_process;
    m_process = nullptr;
    // disconnect(this) also removes the lambdas connected in startProcess(), so this process's
    // finished() can no longer reach onProcessEnded().
    process->disconnect(this);
    if (killIt && process->state() != QProcess::NotRunning) {
        process->kill();
        // Waits up to 1 s so the killed process has ended before a replacement starts.
        process->waitForFinished(1000);
    }
    // deleteLater rather than delete, since this can run inside one of the process's own signal
    // handlers.
    process->deleteLater();
}

} // namespace Engines
