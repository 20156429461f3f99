/*
 * Runs one Apertium pair as a long-lived bash pipeline and matches its answers to the lines sent.
 * start() has apertium-wblank-mode write the pair's mode as null-flush shell text and launches it
 * in its own process group. translate() queues a PendingLine for every line, writes the non-blank
 * ones as numbered segments and answers blank ones at the queue's head at once. onOutput() splits
 * stdout at NUL bytes and pops one pending line per segment, checking its number. A hang, an early
 * exit or a numbering mismatch goes through fail(), which clears the queue before killing the
 * group.
 */
#include "engines/apertium/apertiumpipeline.h"

#include "engines/apertium/apertiumstreamformat.h"
#include "formats/inline/segment.h"
#include "formats/inline/wordboundcodes.h"
#include "platform/processgroup.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace Engines {

namespace {

// Limit for the mode writer to finish and for bash to start.
constexpr int helperTimeoutMs = 10000;
// Only the last 2000 bytes of stderr are kept for failure messages.
constexpr qsizetype keptErrorOutput = 2000;

// The stages find each other next to the front end, as the front end itself arranges, and
// read and write UTF-8 whatever the user's locale.
QProcessEnvironment pipelineEnvironment(const QString &apertiumFolder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString path = environment.value(QStringLiteral("PATH"));
    // The front end's folder goes first so its own stages come before other copies on PATH; an
    // empty PATH gets no separator.
    environment.insert(QStringLiteral("PATH"), path.isEmpty()
                                                   ? apertiumFolder
                                                   : apertiumFolder + QDir::listSeparator() + path);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

// Prefers the copy beside the front end, then searches PATH; empty when neither has it.
QString findTool(const QString &name, const QString &besideFolder) {
    const QString beside = QStandardPaths::findExecutable(name, {besideFolder});
    return beside.isEmpty() ? QStandardPaths::findExecutable(name) : beside;
}

} // namespace

ApertiumPipeline::ApertiumPipeline(QObject *parent)
    : QObject(parent) {
    m_answerTimer.setSingleShot(true);
    connect(&m_answerTimer, &QTimer::timeout, this, &ApertiumPipeline::onAnswerTimeout);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &ApertiumPipeline::onOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, &ApertiumPipeline::onErrorOutput);
    connect(&m_process, &QProcess::finished, this, &ApertiumPipeline::onFinished);
}

// Disconnecting first keeps the finished() caused by the kill from reaching onFinished() during
// destruction; pending lines are dropped without signals.
ApertiumPipeline::~ApertiumPipeline() {
    m_process.disconnect(this);
    m_pending.clear();
    Platform::killProcessGroup(m_process);
    m_process.waitForFinished(2000);
}

// The installation and pair checks return before stop(), so a refused start leaves a running
// pipeline alone; every later failure comes after the old one was stopped.
QString ApertiumPipeline::start(const ApertiumInstallation &installation, const ApertiumPair &pair,
                                bool markUnknown) {
    if (!installation.isInstalled())
        return ApertiumInstallation::notInstalledMessage();
    const QString modeFile = installation.modeFile(pair.from, pair.to);
    if (!installation.hasPair(pair.from, pair.to) || !QFileInfo::exists(modeFile)) {
        return QStringLiteral("The Apertium language pair %1 is not installed.")
            .arg(pair.modeName());
    }
    stop();
    m_failed = false;
    m_nextSequence = 0;
    m_output.clear();
    m_errorOutput.clear();
    m_pairName = pair.modeName();

    const QString apertiumFolder = QFileInfo(installation.executable()).absolutePath();
    const QProcessEnvironment environment = pipelineEnvironment(apertiumFolder);

    // Apertium's own tool turns the pair's mode into a pipeline with every stage in
    // null-flush mode.
    const QString modeWriter = findTool(QStringLiteral("apertium-wblank-mode"), apertiumFolder);
    if (modeWriter.isEmpty()) {
        return QStringLiteral("The Apertium installation at %1 has no apertium-wblank-mode; "
                              "Apertium 3.7 or newer is needed.")
            .arg(QDir::toNativeSeparators(installation.executable()));
    }
    // Run synchronously: success needs a normal exit with code 0 within helperTimeoutMs and
    // non-empty stdout, which is the pipeline text.
    QProcess writer;
    writer.setProcessEnvironment(environment);
    writer.start(modeWriter, {QStringLiteral("-z"), modeFile});
    const bool written = writer.waitForFinished(helperTimeoutMs) &&
                         writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
    const QString pipeline = QString::fromUtf8(writer.readAllStandardOutput()).trimmed();
    if (!written || pipeline.isEmpty()) {
        const QString detail = QString::fromUtf8(writer.readAllStandardError()).trimmed();
        // After a timeout the writer may still run; it is killed before the local QProcess goes
        // out of scope.
        writer.kill();
        writer.waitForFinished(1000);
        return QStringLiteral("Apertium could not prepare the pair %1 (%2).")
            .arg(m_pairName, detail.isEmpty() ? writer.errorString() : detail);
    }

    const QString shell = QStandardPaths::findExecutable(QStringLiteral("bash"));
    if (shell.isEmpty())
        return QStringLiteral("Apertium needs bash, which was not found.");

    // The mode's $1 is the generator's option (-g marks unknown words, -n does not); $2 the
    // tagger's, unused here. The pipeline text is Apertium's; no user text goes into it.
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(shell);
    // "apertium" becomes $0, the name bash uses in its own messages; then come $1 and an empty $2.
    m_process.setArguments({QStringLiteral("-c"), pipeline, QStringLiteral("apertium"),
                            markUnknown ? QStringLiteral("-g") : QStringLiteral("-n"), QString()});
    Platform::useOwnProcessGroup(m_process);
    m_process.start();
    if (!m_process.waitForStarted(helperTimeoutMs)) {
        const QString reason = m_process.errorString();
        Platform::killProcessGroup(m_process);
        return QStringLiteral("Apertium could not be started: %1").arg(reason);
    }
    return {};
}

// False once fail() ran, even while the killed process has not yet reported its exit.
bool ApertiumPipeline::isRunning() const {
    return !m_failed && m_process.state() == QProcess::Running;
}

// index restarts at 0 for every call while sequence keeps counting across calls, so each segment
// on the stream has its own number. Blank lines are queued unsent so answers keep the given order.
void ApertiumPipeline::translate(const QStringList &lines) {
    if (!isRunning()) {
        fail(QStringLiteral("Apertium is not running."));
        return;
    }
    QByteArray stream;
    bool anySent = false;
    int index = 0;
    for (const QString &line : lines) {
        const ApertiumStreamFormat::Parts parts = ApertiumStreamFormat::splitBlanks(line);
        PendingLine pending;
        pending.index = index++;
        pending.leading = parts.leading.toString();
        pending.trailing = parts.trailing.toString();
        pending.sent = !parts.text.isEmpty();
        if (pending.sent) {
            // Only lines with inline markers keep their text, which join() needs to put the codes
            // back.
            if (Formats::Inline::hasMarkers(parts.text))
                pending.source = parts.text.toString();
            pending.sequence = m_nextSequence++;
            stream += ApertiumStreamFormat::encodeLine(parts.text, pending.sequence);
            anySent = true;
        }
        m_pending.enqueue(std::move(pending));
    }
    if (anySent) {
        m_process.write(stream);
        // A running timer is not restarted, so a new batch does not extend the wait for an earlier
        // one.
        if (!m_answerTimer.isActive())
            m_answerTimer.start(m_answerTimeoutMs);
    }
    // Blank lines at the head answer now; those behind a sent line wait until onOutput() answers
    // it.
    answerUnsentLines();
}

// The queue is cleared before the kill, so the resulting finished() finds nothing pending and
// stays silent.
void ApertiumPipeline::stop() {
    m_pending.clear();
    m_output.clear();
    m_answerTimer.stop();
    Platform::killProcessGroup(m_process);
}

// A receiver of lineTranslated may delete this object; the QPointer ends the loop then.
void ApertiumPipeline::answerUnsentLines() {
    const QPointer<ApertiumPipeline> alive(this);
    while (alive && !m_pending.isEmpty() && !m_pending.head().sent) {
        const PendingLine line = m_pending.dequeue();
        emit lineTranslated(line.index, QString());
    }
}

// A segment may be split across reads, so bytes gather in m_output and offset walks the complete
// NUL-terminated ones. Example: pending A and B, buffer "a\0b": A is answered, offset becomes 2
// and "b" waits for the next read. answerUnsentLines() after each answer keeps a sent line at the
// head for the next segment.
void ApertiumPipeline::onOutput() {
    m_output += m_process.readAllStandardOutput();
    qsizetype offset = 0;
    const QPointer<ApertiumPipeline> alive(this);
    while (!m_pending.isEmpty()) {
        const qsizetype end = m_output.indexOf('\0', offset);
        if (end < 0)
            break;
        const QByteArrayView segment(m_output.constData() + offset, end - offset);
        offset = end + 1;
        const PendingLine line = m_pending.dequeue();
        const ApertiumStreamFormat::Segment answer = ApertiumStreamFormat::decodeSegment(segment);
        // A wrong number or damaged segment means the pairing is lost; the run stops rather than
        // guess.
        if (answer.sequence != qint64(line.sequence) || !answer.intact) {
            fail(QStringLiteral("Apertium (%1) mixed up the lines it was given; the run stops "
                                "so that no translation lands on the wrong row.")
                     .arg(m_pairName));
            return;
        }
        // A line with codes gets them back from the words' blanks.
        const QString text = line.source.isEmpty()
                                 ? answer.text
                                 : Formats::Inline::WordBoundCodes::join(answer.items, line.source);
        // The answer's edge blanks give way to the source line's: "  Hello " is sent as "Hello"
        // and an answer "Hola" comes back as "  Hola ".
        const QStringView core = ApertiumStreamFormat::splitBlanks(text).text;
        emit lineTranslated(line.index, line.leading + core + line.trailing);
        if (!alive)
            return;
        if (m_pending.isEmpty()) // stop() from a receiver, or the last answer
            break;
        answerUnsentLines();
        if (!alive)
            return;
    }
    // Re-arming on each answer makes the timeout count from the latest answer.
    if (m_pending.isEmpty()) {
        // Nothing is waiting: what is left are the stages' closing NULs.
        m_output.clear();
        m_answerTimer.stop();
    } else {
        m_output.remove(0, offset);
        m_answerTimer.start(m_answerTimeoutMs);
    }
}

void ApertiumPipeline::onErrorOutput() {
    m_errorOutput += m_process.readAllStandardError();
    if (m_errorOutput.size() > keptErrorOutput)
        m_errorOutput = m_errorOutput.right(keptErrorOutput);
}

// Reads stderr once more so the message has it; an empty queue means a normal end, or one after
// stop() or fail().
void ApertiumPipeline::onFinished() {
    onErrorOutput();
    if (m_pending.isEmpty())
        return;
    fail(QStringLiteral("Apertium (%1) ended unexpectedly%2").arg(m_pairName, errorDetail()));
}

void ApertiumPipeline::onAnswerTimeout() {
    if (m_pending.isEmpty())
        return;
    // Seconds as a decimal: 60000 ms gives 60, 1500 ms gives 1.5.
    fail(QStringLiteral("Apertium (%1) gave no answer for %2 seconds.")
             .arg(m_pairName)
             .arg(m_answerTimeoutMs / 1000.0));
}

// m_failed keeps isRunning() false, so later translate() calls fail too until start() runs again.
void ApertiumPipeline::fail(const QString &message) {
    m_failed = true;
    m_pending.clear();
    m_output.clear();
    m_answerTimer.stop();
    // Pending lines are cleared first, so the finished() this causes reports nothing more.
    Platform::killProcessGroup(m_process);
    emit failed(message);
}

QString ApertiumPipeline::errorDetail() const {
    const QString detail = QString::fromUtf8(m_errorOutput).trimmed();
    // Appended right after "ended unexpectedly": a period when stderr was empty, else a colon and
    // the kept text on a new line.
    return detail.isEmpty() ? QStringLiteral(".") : u":\n" + detail;
}

} // namespace Engines
