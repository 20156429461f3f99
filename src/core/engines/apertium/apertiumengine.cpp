/*
 * Runs Apertium translation over one or more `ApertiumPipeline` children, each fed a consecutive
 * slice of an exchange's lines. `beginRun` looks up the installation, rejects a pair that cannot
 * run, and starts pipeline 0. `translate` cuts the lines into slices balanced by character count
 * and starts any pipeline that is missing. It then sends each slice, recording in `m_sliceStart`
 * where each slice begins. A pipeline's answer carries an index within its own slice;
 * `onLineTranslated` turns it back into an exchange line, marks it in `m_answered` and counts
 * `m_outstanding` down. A failure or STOP goes through `endExchange`, which reports the first
 * unanswered line and stops busy pipelines. `cancel` and `endRun` set `m_outstanding` to 0, so any
 * signal that arrives late is ignored.
 */
#include "engines/apertium/apertiumengine.h"

#include "engines/apertium/apertiumpipeline.h"
#include "engines/languageentry.h"

namespace Engines {

ApertiumEngine::ApertiumEngine(QObject *parent)
    : Engine(parent) {}

ApertiumEngine::~ApertiumEngine() = default; // the pipelines are children: they end with us

void ApertiumEngine::setLanguages(const QString &fromEntry, const QString &toEntry) {
    m_fromEntry = fromEntry;
    m_toEntry = toEntry;
}

void ApertiumEngine::setLocalWorkers(int count, bool keepBetweenRuns) {
    m_workers = std::max(1, count);
    m_keepWorkers = keepBetweenRuns;
}

int ApertiumEngine::runningPipelines() const {
    int running = 0;
    for (const QPointer<ApertiumPipeline> &pipeline : m_pipelines)
        running += pipeline && pipeline->isRunning() ? 1 : 0;
    return running;
}

QString ApertiumEngine::displayName() const {
    return QStringLiteral("Apertium");
}

EngineTraits ApertiumEngine::traits() const {
    EngineTraits traits;
    traits.showsCount = true;
    traits.responseTitle = QStringLiteral("Apertium Response:");
    // Example: 50 lines per exchange and 4 workers allow up to 200 lines in one exchange.
    traits.maxLinesPerExchange = m_linesPerExchange * m_workers;
    return traits;
}

Readiness ApertiumEngine::readiness() const {
    const QString refusal = ApertiumInstallation::discover().refusal(m_fromEntry, m_toEntry);
    if (refusal.isEmpty())
        return Readiness::ready();
    return Readiness::refused(refusal, QStringLiteral("WARNING"));
}

QString ApertiumEngine::beginRun() {
    m_installation = ApertiumInstallation::discover();
    const QString refusal = m_installation.refusal(m_fromEntry, m_toEntry);
    if (!refusal.isEmpty())
        return refusal;
    // The first pipeline starts now, so a pair that cannot run says so before any line; the
    // others start when an exchange is large enough to need them.
    return startPipeline(0);
}

QString ApertiumEngine::startPipeline(int index) {
    // Grows the list with null slots so that `index` can be assigned.
    while (m_pipelines.size() <= index)
        m_pipelines.append(nullptr);
    // A running pipeline is reused, so kept workers serve later exchanges without restarting.
    if (m_pipelines.at(index) && m_pipelines.at(index)->isRunning())
        return {};
    dropPipeline(index);
    auto *pipeline = new ApertiumPipeline(this);
    m_pipelines[index] = pipeline;
    // The slice index is captured so each signal can be matched to the lines that slice covers.
    connect(pipeline, &ApertiumPipeline::lineTranslated, this,
            [this, index](int line, const QString &translation) {
                onLineTranslated(index, line, translation);
            });
    connect(pipeline, &ApertiumPipeline::failed, this,
            [this, index](const QString &message) { onFailed(index, message); });
    const ApertiumPair pair{languageCodeOf(m_fromEntry), languageCodeOf(m_toEntry)};
    const QString error = pipeline->start(m_installation, pair, m_markUnknown);
    // A pipeline that fails to start is dropped, leaving its slot null.
    if (!error.isEmpty())
        dropPipeline(index);
    return error;
}

void ApertiumEngine::translate(const QStringList &lines) {
    const int count = int(lines.size());
    // Per-exchange state is reset even when `lines` is empty, so answers from an earlier exchange
    // are no longer counted.
    m_answered = QList<bool>(count, false);
    m_outstanding = count;
    m_sliceStart.clear();
    if (lines.isEmpty())
        return;

    // Consecutive slices of about the same number of characters, so the pipelines finish
    // together.
    const int slices = std::clamp(count / minLinesPerWorker, 1, m_workers);
    qint64 characters = 0;
    for (const QString &line : lines)
        characters += line.size() + 1;
    m_sliceStart.append(0);
    qint64 sum = 0;
    for (int i = 0; i < count && m_sliceStart.size() < slices; ++i) {
        sum += lines.at(i).size() + 1;
        // A new slice begins once the running total reaches the next share of all characters; with
        // 2 slices and 1000 characters, that is at a sum of 500. The `i + 1 < count` test keeps
        // the last slice from being empty.
        if (sum * slices >= characters * m_sliceStart.size() && i + 1 < count)
            m_sliceStart.append(i + 1);
    }

    for (int slice = 0; slice < m_sliceStart.size(); ++slice) {
        // After a cancel a pipeline is gone; the run goes on with a fresh one.
        if (const QString error = startPipeline(slice); !error.isEmpty()) {
            endExchange(LineResult::failure(LineResult::Kind::ExchangeError, error));
            return;
        }
    }
    const QPointer<ApertiumEngine> alive(this);
    // Stops sending slices if the engine was destroyed or the exchange already ended in reaction
    // to an earlier slice's signals.
    for (int slice = 0; slice < m_sliceStart.size() && alive && m_outstanding > 0; ++slice) {
        const int from = m_sliceStart.at(slice);
        const int to = slice + 1 < m_sliceStart.size() ? m_sliceStart.at(slice + 1) : count;
        m_pipelines.at(slice)->translate(lines.mid(from, to - from));
    }
}

int ApertiumEngine::firstUnanswered(int pipeline) const {
    int from = 0;
    int to = int(m_answered.size());
    if (pipeline >= 0 && pipeline < m_sliceStart.size()) {
        from = m_sliceStart.at(pipeline);
        if (pipeline + 1 < m_sliceStart.size())
            to = m_sliceStart.at(pipeline + 1);
    }
    for (int i = from; i < to; ++i) {
        if (!m_answered.at(i))
            return i;
    }
    return -1;
}

void ApertiumEngine::endExchange(LineResult result, int pipeline) {
    // The failing pipeline's own slice is preferred; if all its lines have answers, the first
    // unanswered line of the whole exchange is reported.
    int line = firstUnanswered(pipeline);
    if (line < 0)
        line = firstUnanswered();
    // Set to 0 before stopping, so the failure signals that stopping causes are ignored by
    // `onFailed`.
    m_outstanding = 0;
    // The other slices' lines are dropped with their pipelines.
    for (const QPointer<ApertiumPipeline> &running : std::as_const(m_pipelines)) {
        if (running && running->pendingLines() > 0)
            running->stop();
    }
    // Nothing is emitted when every line already has an answer.
    if (line >= 0)
        emit lineFinished(line, result);
}

void ApertiumEngine::onLineTranslated(int pipeline, int index, const QString &translation) {
    // Answers after the exchange has ended, or from a pipeline that has no slice, are ignored.
    if (m_outstanding <= 0 || pipeline >= m_sliceStart.size())
        return;
    const int line = m_sliceStart.at(pipeline) + index;
    // A second answer for a line that already has one is ignored.
    if (line < 0 || line >= m_answered.size() || m_answered.at(line))
        return;
    m_answered[line] = true;
    --m_outstanding;
    // The receiver of `lineFinished` may destroy the engine, so the guard is checked before
    // anything else is touched.
    const QPointer<ApertiumEngine> alive(this);
    emit lineFinished(line, LineResult::translated(translation));
    // STOP ends the run after the row being translated, not at the end of the exchange.
    if (alive && m_outstanding > 0 && stopRequested())
        endExchange(LineResult::failure(LineResult::Kind::Stopped, {}));
}

void ApertiumEngine::onFailed(int pipeline, const QString &message) {
    if (m_outstanding <= 0)
        return;
    endExchange(LineResult::failure(LineResult::Kind::ExchangeError, message), pipeline);
}

void ApertiumEngine::cancel() {
    // Set to 0 first, so the signals that stopping raises are ignored.
    m_outstanding = 0;
    // Only what is under way is dropped: an idle pipeline may serve the next run.
    for (const QPointer<ApertiumPipeline> &pipeline : std::as_const(m_pipelines)) {
        if (pipeline && pipeline->pendingLines() > 0)
            pipeline->stop();
    }
}

void ApertiumEngine::endRun() {
    m_outstanding = 0;
    for (int i = 0; i < m_pipelines.size(); ++i) {
        const QPointer<ApertiumPipeline> &pipeline = m_pipelines.at(i);
        // A pipeline is kept only when keeping is on and the pipeline is running with nothing
        // pending.
        if (!m_keepWorkers || !pipeline || !pipeline->isRunning() || pipeline->pendingLines() > 0)
            dropPipeline(i);
    }
}

void ApertiumEngine::dropPipeline(int index) {
    if (index >= m_pipelines.size() || !m_pipelines.at(index))
        return;
    ApertiumPipeline *pipeline = m_pipelines.at(index);
    m_pipelines[index] = nullptr;
    // Killed now; deleted later, since this may run inside one of the pipeline's own signals.
    pipeline->disconnect(this);
    pipeline->stop();
    pipeline->deleteLater();
}

} // namespace Engines
