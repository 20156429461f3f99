#include "engines/glossaryengine.h"

namespace Engines {

GlossaryEngine::GlossaryEngine(Engine *inner, std::shared_ptr<const Glossary::TermMatcher> glossary,
                               QObject *parent)
    : Engine(parent)
    , m_inner(inner)
    , m_glossary(std::move(glossary)) {
    connect(inner, &Engine::lineFinished, this, &GlossaryEngine::onInnerLine);
    connect(inner, &Engine::statusText, this, &Engine::statusText);
    connect(inner, &Engine::charactersSent, this, &Engine::charactersSent);
}

QString GlossaryEngine::fallbackNotice(const QString &engineName) {
    return QStringLiteral("%1 changed the glossary's placeholders in this line, so it was "
                          "translated again without the glossary.")
        .arg(engineName);
}

QString GlossaryEngine::displayName() const {
    return m_inner ? m_inner->displayName() : QString();
}

EngineTraits GlossaryEngine::traits() const {
    return m_inner ? m_inner->traits() : EngineTraits();
}

Readiness GlossaryEngine::readiness() const {
    return m_inner ? m_inner->readiness()
                   : Readiness::refused(QStringLiteral("The translation engine went away."),
                                        QStringLiteral("WARNING"));
}

void GlossaryEngine::answerQuestion(bool yes) {
    if (m_inner)
        m_inner->answerQuestion(yes);
}

GlossaryHandling GlossaryEngine::glossaryHandling() const {
    return m_inner ? m_inner->glossaryHandling() : GlossaryHandling::Placeholders;
}

QString GlossaryEngine::beginRun() {
    if (!m_inner)
        return QStringLiteral("The translation engine went away.");
    m_native = m_inner->glossaryHandling() == GlossaryHandling::Native;
    m_inner->setStopQuery([this] { return stopRequested(); });
    if (m_native)
        m_inner->setGlossary(m_glossary);
    return m_inner->beginRun();
}

void GlossaryEngine::translate(const QStringList &lines) {
    ++m_generation;
    m_lines = lines;
    m_protected.clear();
    m_fallback.clear();
    m_fallbackSent.clear();
    m_inFallback = false;
    m_outstanding = int(lines.size());
    if (m_native) {
        m_inner->translate(lines);
        return;
    }
    QStringList texts;
    texts.reserve(lines.size());
    m_protected.reserve(lines.size());
    for (const QString &line : lines) {
        m_protected.append(Glossary::Placeholders::protect(line, *m_glossary));
        texts.append(m_protected.constLast().text());
    }
    m_inner->translate(texts);
}

void GlossaryEngine::onInnerLine(int index, const LineResult &result) {
    if (m_outstanding <= 0)
        return;
    const quint64 generation = m_generation;
    --m_outstanding;
    if (m_inFallback) {
        if (index < 0 || index >= m_fallbackSent.size())
            return;
        LineResult r = result;
        if (r.isTranslated())
            r.notice = fallbackNotice(displayName());
        emit lineFinished(m_fallbackSent.at(index), r);
        return;
    }
    if (index < 0 || index >= m_lines.size())
        return;
    if (m_native || !result.isTranslated() || m_protected.at(index).isEmpty()) {
        emit lineFinished(index, result);
    } else if (const std::optional<QString> restored =
                   m_protected.at(index).restore(result.translation)) {
        LineResult r = result;
        r.translation = *restored;
        emit lineFinished(index, r);
    } else {
        m_fallback.append(index);
    }
    // A receiver may have ended the run meanwhile.
    if (generation != m_generation || m_outstanding > 0 || m_fallback.isEmpty())
        return;
    // Queued: the inner engine is still inside its own signal.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == m_generation)
                sendFallback();
        },
        Qt::QueuedConnection);
}

void GlossaryEngine::sendFallback() {
    if (!m_inner)
        return;
    m_inFallback = true;
    m_fallbackSent = std::exchange(m_fallback, {});
    m_outstanding = int(m_fallbackSent.size());
    QStringList texts;
    qint64 characters = 0;
    for (int index : std::as_const(m_fallbackSent)) {
        texts.append(m_lines.at(index));
        characters += m_lines.at(index).size();
    }
    // The lines go out a second time, and the count says so.
    emit charactersSent(characters);
    m_inner->translate(texts);
}

void GlossaryEngine::cancel() {
    ++m_generation;
    m_outstanding = 0;
    if (m_inner)
        m_inner->cancel();
}

void GlossaryEngine::endRun() {
    if (!m_inner)
        return;
    m_inner->endRun();
    m_inner->setStopQuery({});
    if (m_native)
        m_inner->setGlossary(nullptr);
}

} // namespace Engines
