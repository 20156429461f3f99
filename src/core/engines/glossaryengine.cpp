/*
 * Puts a glossary around an inner engine that it does not own. beginRun splits the glossary into
 * entries the engine's own glossary can hold and entries sent as placeholders. translate protects
 * each line, and onInnerLine settles each result through settleLine: it restores the terms or
 * queues the line to go again. Once the exchange is over, sendResends sends the queued lines. A
 * generation counter, raised by translate and cancel, makes stale results and queued resends drop
 * out.
 */
#include "engines/glossaryengine.h"

#include "glossary/termlist.h"
#include "glossary/termmatcher.h"

namespace Engines {

// The inner engine's results pass through onInnerLine, while its status and character counts are
// passed straight on.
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

// Must run before translate, since it decides m_placeholderTerms; the inner engine's stop query
// asks this wrapper's stop flag.
QString GlossaryEngine::beginRun() {
    if (!m_inner)
        return QStringLiteral("The translation engine went away.");
    m_inner->setStopQuery([this] { return stopRequested(); });
    m_native = m_inner->glossaryHandling() == GlossaryHandling::Native;
    m_placeholderTerms = m_glossary;
    if (m_native) {
        // The engine's glossary holds what it can; the rest goes as placeholders around it.
        Glossary::TermList held;
        Glossary::TermList rest;
        for (const Glossary::Entry &e : m_glossary->entries())
            (m_inner->holdsGlossaryEntry(e) ? held : rest).add(e);
        // If the engine can hold no entry, native handling is dropped and every entry goes as a
        // placeholder.
        if (held.isEmpty()) {
            m_native = false;
        } else {
            // When every entry fits, the whole glossary is handed over and no placeholders are
            // used; otherwise only the held entries are handed over.
            m_inner->setGlossary(
                rest.isEmpty() ? m_glossary : std::make_shared<const Glossary::TermMatcher>(held));
            m_placeholderTerms =
                rest.isEmpty() ? nullptr : std::make_shared<const Glossary::TermMatcher>(rest);
        }
    }
    return m_inner->beginRun();
}

void GlossaryEngine::translate(const QStringList &lines) {
    // A new generation makes resends still queued from an earlier exchange drop out.
    ++m_generation;
    m_lines = lines;
    m_protected.clear();
    m_resend.clear();
    m_resendSent.clear();
    m_inResend = false;
    m_nativeFailed = false;
    m_outstanding = int(lines.size());
    // No placeholder terms means the engine holds the whole glossary: lines go unchanged and
    // m_protected stays empty, so settleLine sees them as not sent protected.
    if (!m_placeholderTerms) {
        m_inner->translate(lines);
        return;
    }
    QStringList texts;
    texts.reserve(lines.size());
    m_protected.reserve(lines.size());
    for (const QString &line : lines) {
        // The protected form at index i belongs to line i, which settleLine and sendResends rely
        // on.
        m_protected.append(Glossary::Placeholders::protect(line, *m_placeholderTerms));
        texts.append(m_protected.constLast().text());
    }
    m_inner->translate(texts);
}

void GlossaryEngine::onInnerLine(int index, const LineResult &result) {
    // Results that come after cancel, or more results than were asked for, are ignored.
    if (m_outstanding <= 0)
        return;
    const quint64 generation = m_generation;
    --m_outstanding;
    // During a resend, the inner index is a position in m_resendSent, which gives back the
    // original line and how it was sent.
    if (m_inResend) {
        if (index < 0 || index >= m_resendSent.size())
            return;
        const Resend resend = m_resendSent.at(index);
        // A placeholder resend counts as protected only if the line has a protected form; a resend
        // without placeholders is marked as plain, so it gets the fallback notice.
        settleLine(resend.line, result,
                   resend.withPlaceholders && !m_protected.value(resend.line).isEmpty(),
                   !resend.withPlaceholders);
    } else {
        if (index < 0 || index >= m_lines.size())
            return;
        settleLine(index, result, !m_protected.value(index).isEmpty(), false);
    }
    // A receiver may have ended the run meanwhile.
    if (generation != m_generation || m_outstanding > 0 || m_resend.isEmpty())
        return;
    // Queued: the inner engine is still inside its own signal.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            // Checked again, since cancel or a new translate may have come before the queued call
            // runs.
            if (generation == m_generation)
                sendResends();
        },
        Qt::QueuedConnection);
}

void GlossaryEngine::settleLine(int line, const LineResult &result, bool sentProtected,
                                bool plainResend) {
    // A native engine that asks for placeholders marks its glossary as failed; the line goes again
    // with placeholders.
    if (result.wantsPlaceholders && m_native) {
        m_nativeFailed = true;
        m_resend.append({line, true});
        return;
    }
    // Failures, and lines that were not sent protected, are passed on unchanged, except that a
    // plain resend that was translated gets the fallback notice.
    if (!result.isTranslated() || !sentProtected) {
        LineResult r = result;
        if (plainResend && r.isTranslated())
            r.notice = fallbackNotice(displayName());
        emit lineFinished(line, r);
        return;
    }
    // restore gives nothing when a placeholder came back damaged; the line then goes again without
    // the glossary.
    if (const std::optional<QString> restored = m_protected.at(line).restore(result.translation)) {
        LineResult r = result;
        r.translation = *restored;
        emit lineFinished(line, r);
        return;
    }
    m_resend.append({line, false});
}

void GlossaryEngine::sendResends() {
    if (!m_inner)
        return;
    // Every line is protected again with the full glossary, since m_protected was empty or covered
    // only the entries the engine could not hold.
    if (m_nativeFailed && m_native) {
        // The engine's own glossary is given up for the rest of the run: every entry goes as
        // a placeholder from now on.
        m_native = false;
        m_inner->setGlossary(nullptr);
        m_placeholderTerms = m_glossary;
        m_protected.clear();
        for (const QString &line : std::as_const(m_lines))
            m_protected.append(Glossary::Placeholders::protect(line, *m_glossary));
    }
    m_inResend = true;
    // m_resend is emptied, so results of this resend can queue a further round.
    m_resendSent = std::exchange(m_resend, {});
    m_outstanding = int(m_resendSent.size());
    QStringList texts;
    qint64 characters = 0;
    for (const Resend &resend : std::as_const(m_resendSent)) {
        if (resend.withPlaceholders) {
            texts.append(m_protected.at(resend.line).text());
        } else {
            texts.append(m_lines.at(resend.line));
            // Only the plain texts are counted; texts with placeholders have been counted once
            // already.
            characters += m_lines.at(resend.line).size();
        }
    }
    // Lines sent without the glossary went out once with it before, and the count says so.
    if (characters > 0)
        emit charactersSent(characters);
    m_inner->translate(texts);
}

// With nothing outstanding, late results from the inner engine are ignored.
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
    // A glossary handed to the engine is taken back at the end of the run.
    if (m_native)
        m_inner->setGlossary(nullptr);
}

} // namespace Engines
