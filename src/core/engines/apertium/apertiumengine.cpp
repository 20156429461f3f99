#include "engines/apertium/apertiumengine.h"

#include "engines/apertium/apertiumpipeline.h"
#include "engines/languageentry.h"

namespace Engines {

ApertiumEngine::ApertiumEngine(QObject *parent)
    : Engine(parent) {}

ApertiumEngine::~ApertiumEngine() = default; // the pipeline is a child: it ends with us

void ApertiumEngine::setLanguages(const QString &fromEntry, const QString &toEntry) {
    m_fromEntry = fromEntry;
    m_toEntry = toEntry;
}

QString ApertiumEngine::displayName() const {
    return QStringLiteral("Apertium");
}

EngineTraits ApertiumEngine::traits() const {
    EngineTraits traits;
    traits.showsCount = true;
    traits.responseTitle = QStringLiteral("Apertium Response:");
    traits.maxLinesPerExchange = m_linesPerExchange;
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
    return startPipeline();
}

QString ApertiumEngine::startPipeline() {
    dropPipeline();
    m_pipeline = new ApertiumPipeline(this);
    connect(m_pipeline, &ApertiumPipeline::lineTranslated, this, &ApertiumEngine::onLineTranslated);
    connect(m_pipeline, &ApertiumPipeline::failed, this, &ApertiumEngine::onFailed);
    const ApertiumPair pair{languageCodeOf(m_fromEntry), languageCodeOf(m_toEntry)};
    const QString error = m_pipeline->start(m_installation, pair, m_markUnknown);
    if (!error.isEmpty())
        dropPipeline();
    return error;
}

void ApertiumEngine::translate(const QStringList &lines) {
    m_linesInExchange = int(lines.size());
    m_nextAnswer = 0;
    if (lines.isEmpty())
        return;
    // After a cancel the pipeline is gone; the run goes on with a fresh one.
    if (!m_pipeline || !m_pipeline->isRunning()) {
        const QString error = startPipeline();
        if (!error.isEmpty()) {
            emit lineFinished(0, LineResult::failure(LineResult::Kind::ExchangeError, error));
            return;
        }
    }
    m_pipeline->translate(lines);
}

void ApertiumEngine::onLineTranslated(int index, const QString &translation) {
    m_nextAnswer = index + 1;
    const QPointer<ApertiumEngine> alive(this);
    emit lineFinished(index, LineResult::translated(translation));
    // STOP ends the run after the row being translated, not at the end of the exchange.
    if (alive && m_pipeline && m_nextAnswer < m_linesInExchange && stopRequested()) {
        const int next = m_nextAnswer;
        m_pipeline->stop();
        m_linesInExchange = 0;
        emit lineFinished(next, LineResult::failure(LineResult::Kind::Stopped, {}));
    }
}

void ApertiumEngine::onFailed(const QString &message) {
    if (m_nextAnswer >= m_linesInExchange)
        return;
    const int next = m_nextAnswer;
    m_linesInExchange = 0;
    emit lineFinished(next, LineResult::failure(LineResult::Kind::ExchangeError, message));
}

void ApertiumEngine::cancel() {
    m_linesInExchange = 0;
    if (m_pipeline)
        m_pipeline->stop();
}

void ApertiumEngine::endRun() {
    m_linesInExchange = 0;
    dropPipeline();
}

void ApertiumEngine::dropPipeline() {
    if (!m_pipeline)
        return;
    // Killed now; deleted later, since this may run inside one of the pipeline's own signals.
    m_pipeline->disconnect(this);
    m_pipeline->stop();
    m_pipeline->deleteLater();
    m_pipeline = nullptr;
}

} // namespace Engines
