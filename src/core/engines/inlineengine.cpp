/*
 * Wraps an inner engine so that lines with inline formatting markers survive translation. For each
 * line, send chooses a way: as it is when the line has no markers; otherwise as tags, as markers
 * or in pieces, by the inner engine's InlineForm. All the texts go out in one flat list, and
 * m_owner maps each text back to its line. complete reassembles and checks a line once all its
 * answers are in, and a line that fails the check is queued for one fallback pass that splits it
 * into plain pieces. A generation counter makes work started before a cancel or a new translate
 * drop out.
 */
#include "engines/inlineengine.h"

#include "formats/inline/answercheck.h"
#include "formats/inline/plainfallback.h"
#include "formats/inline/segment.h"
#include "formats/inline/tagmarkup.h"

namespace Engines {

using namespace Formats::Inline;

// The inner engine's results pass through onInnerLine; its status and character counts are passed
// straight on.
InlineEngine::InlineEngine(Engine *inner, QObject *parent)
    : Engine(parent)
    , m_inner(inner) {
    connect(inner, &Engine::lineFinished, this, &InlineEngine::onInnerLine);
    connect(inner, &Engine::statusText, this, &Engine::statusText);
    connect(inner, &Engine::charactersSent, this, &Engine::charactersSent);
}

QString InlineEngine::formattingDroppedNotice(const QString &engineName) {
    return QStringLiteral("%1 keeps no formatting, so this line's bold, italic and other "
                          "formatting was left out; its links, fields and other codes are in "
                          "place.")
        .arg(engineName);
}

QString InlineEngine::codesLostNotice(const QString &engineName, const QString &problem) {
    return QStringLiteral("%1 did not keep this line's formatting codes (%2), so it was "
                          "translated again in pieces, without its formatting.")
        .arg(engineName, problem);
}

QString InlineEngine::displayName() const {
    return m_inner ? m_inner->displayName() : QString();
}

EngineTraits InlineEngine::traits() const {
    return m_inner ? m_inner->traits() : EngineTraits();
}

Readiness InlineEngine::readiness() const {
    return m_inner ? m_inner->readiness()
                   : Readiness::refused(QStringLiteral("The translation engine went away."),
                                        QStringLiteral("WARNING"));
}

void InlineEngine::answerQuestion(bool yes) {
    if (m_inner)
        m_inner->answerQuestion(yes);
}

GlossaryHandling InlineEngine::glossaryHandling() const {
    return m_inner ? m_inner->glossaryHandling() : GlossaryHandling::Placeholders;
}

// With no inner engine, every entry counts as held.
bool InlineEngine::holdsGlossaryEntry(const Glossary::Entry &entry) const {
    return m_inner ? m_inner->holdsGlossaryEntry(entry) : true;
}

void InlineEngine::setGlossary(std::shared_ptr<const Glossary::TermMatcher> glossary) {
    if (m_inner)
        m_inner->setGlossary(std::move(glossary));
}

InlineForm InlineEngine::inlineForm() const {
    return m_inner ? m_inner->inlineForm() : InlineForm::Placeholders;
}

QString InlineEngine::beginRun() {
    if (!m_inner)
        return QStringLiteral("The translation engine went away.");
    m_inner->setStopQuery([this] { return stopRequested(); });
    return m_inner->beginRun();
}

// Each call starts with fresh line state, and the first pass sends every line.
void InlineEngine::translate(const QStringList &lines) {
    ++m_generation;
    m_lines = lines;
    m_state = QList<Line>(lines.size());
    m_fallback.clear();
    QList<int> all;
    all.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i)
        all.append(i);
    send(all, false);
}

void InlineEngine::send(const QList<int> &lines, bool fallback) {
    if (!m_inner)
        return;
    const InlineForm form = m_inner->inlineForm();
    QStringList texts;
    QList<bool> tagged;
    m_owner.clear();
    qint64 characters = 0;
    for (int index : lines) {
        Line &line = m_state[index];
        const QString &text = m_lines.at(index);
        // pending counts down the answers still missing, and answers has one slot for each text of
        // the line.
        line.first = int(texts.size());
        line.done = false;
        if (fallback) {
            line.way = Line::Way::Fallback;
            texts += PlainFallback(text, PlainFallback::Standalone::Split).texts();
        } else if (!hasMarkers(text)) {
            line.way = Line::Way::AsItIs;
            texts.append(text);
        } else if (form == InlineForm::Tags) {
            line.way = Line::Way::Tags;
            texts.append(TagMarkup::toTags(text));
        } else if (form == InlineForm::Markers) {
            line.way = Line::Way::Markers;
            texts.append(text);
        } else {
            line.way = Line::Way::Pieces;
            texts += PlainFallback(text, PlainFallback::Standalone::Placeholders).texts();
        }
        line.count = int(texts.size()) - line.first;
        line.pending = line.count;
        line.answers = QStringList(line.count);
        // The new slots are flagged with whether this line went as tags, so each text keeps its
        // own flag.
        tagged.resize(texts.size(), line.way == Line::Way::Tags);
        for (int i = 0; i < line.count; ++i) {
            m_owner.append(index);
            characters += texts.at(line.first + i).size();
        }
    }
    // This counts texts, not lines: a result arrives for each piece.
    m_outstanding = int(texts.size());
    m_inFallback = fallback;
    const quint64 generation = m_generation;
    // A line whose pieces hold no words needs no answer.
    for (int index : lines) {
        // A line with no texts is completed at once with no answers; complete may emit
        // lineFinished, and a receiver may cancel, so the generation is checked after each one.
        if (m_state.at(index).count == 0) {
            complete(index);
            if (generation != m_generation)
                return;
        }
    }
    if (texts.isEmpty())
        return;
    // The lines go out a second time, and the count says so.
    if (fallback)
        emit charactersSent(characters);
    if (generation != m_generation)
        return;
    // The flags tell the inner engine which texts carry tags, slot by slot.
    m_inner->setTaggedLines(tagged);
    m_inner->translate(texts);
}

// Marks the line done before emitting; returns false if a receiver started a new generation
// meanwhile.
bool InlineEngine::finishLine(int line, const LineResult &result) {
    m_state[line].done = true;
    const quint64 generation = m_generation;
    emit lineFinished(line, result);
    return generation == m_generation;
}

void InlineEngine::onInnerLine(int index, const LineResult &result) {
    // Stale results after cancel, and indices outside the present list, are ignored.
    if (m_outstanding <= 0 || index < 0 || index >= m_owner.size())
        return;
    const quint64 generation = m_generation;
    --m_outstanding;
    const int owner = m_owner.at(index);
    Line &line = m_state[owner];
    // Once a piece has failed, the line is done, and its remaining pieces are dropped, though each
    // still counts against m_outstanding.
    if (!line.done) {
        // A line sent as it is passes its result on unchanged, and a failure of any piece counts
        // as the line's.
        if (line.way == Line::Way::AsItIs || !result.isTranslated()) {
            // A failure of any piece is the line's.
            finishLine(owner, result);
        } else {
            // The answer slot is the text's position within the line, e.g. index 3 with first=1
            // fills slot 2.
            line.answers[index - line.first] = result.translation;
            if (--line.pending == 0)
                complete(owner);
        }
    }
    // A receiver may have ended the run meanwhile.
    if (generation != m_generation || m_outstanding > 0 || m_inFallback || m_fallback.isEmpty())
        return;
    // Queued: the inner engine is still inside its own signal.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            // Sending with fallback set makes m_inFallback true, so the results of the fallback
            // pass never queue another round.
            if (generation == m_generation)
                send(std::exchange(m_fallback, {}), true);
        },
        Qt::QueuedConnection);
}

// again() records the problem and queues the line for the fallback pass; the line is not finished
// yet.
void InlineEngine::complete(int index) {
    Line &line = m_state[index];
    const QString &source = m_lines.at(index);
    const auto again = [&](const QString &problem) {
        line.problem = problem;
        m_fallback.append(index);
    };
    switch (line.way) {
    case Line::Way::AsItIs:
        finishLine(index, LineResult::translated(line.answers.value(0)));
        return;
    case Line::Way::Tags: {
        QString problem;
        const std::optional<QString> text =
            TagMarkup::fromTags(line.answers.value(0), source, &problem);
        if (!text) {
            again(problem);
            return;
        }
        // The text with its tags mapped back is checked against the source before it is accepted.
        const AnswerCheck::Result checked = AnswerCheck::check(source, *text);
        if (!checked.usable()) {
            again(checked.problem);
            return;
        }
        finishLine(index, LineResult::translated(checked.text));
        return;
    }
    case Line::Way::Markers: {
        // Markers are checked with loose formatting rules, unlike tags.
        const AnswerCheck::Result checked =
            AnswerCheck::check(source, line.answers.value(0), AnswerCheck::Formatting::Loose);
        if (!checked.usable()) {
            again(checked.problem);
            return;
        }
        finishLine(index, LineResult::translated(checked.text));
        return;
    }
    case Line::Way::Pieces: {
        // Split again from the source the same way as in send, so the answers line up with the
        // pieces.
        const PlainFallback pieces(source, PlainFallback::Standalone::Placeholders);
        const std::optional<QString> text = pieces.assemble(line.answers);
        if (!text) {
            again(QStringLiteral("a placeholder came back changed"));
            return;
        }
        LineResult result = LineResult::translated(*text);
        // The result is still translated, but it carries a notice when the split left out
        // formatting.
        if (pieces.dropsFormatting())
            result.notice = formattingDroppedNotice(displayName());
        finishLine(index, result);
        return;
    }
    case Line::Way::Fallback: {
        const PlainFallback pieces(source, PlainFallback::Standalone::Split);
        const std::optional<QString> text = pieces.assemble(line.answers);
        if (!text) {
            // A fallback pass that cannot be assembled fails the line, with the notice naming the
            // first problem.
            finishLine(index, LineResult::failure(LineResult::Kind::LineFailed,
                                                  codesLostNotice(displayName(), line.problem)));
            return;
        }
        LineResult result = LineResult::translated(*text);
        // A successful fallback still carries the notice naming the problem that caused it.
        result.notice = codesLostNotice(displayName(), line.problem);
        finishLine(index, result);
        return;
    }
    }
}

// Dropping the fallback queue and the outstanding count keeps late results and queued sends from
// acting.
void InlineEngine::cancel() {
    ++m_generation;
    m_outstanding = 0;
    m_fallback.clear();
    if (m_inner)
        m_inner->cancel();
}

void InlineEngine::endRun() {
    if (!m_inner)
        return;
    m_inner->endRun();
    // The stop query is cleared only after the inner engine has ended its run.
    m_inner->setStopQuery({});
}

} // namespace Engines
