/*
 * Implements the scripted test engine. translate() records the lines and which of them were
 * tagged, then answers them through answer(), either at once or on a timer. cancel() raises a
 * generation counter, which answer() compares before and after the hook, so no answers are emitted
 * for a cancelled batch.
 */
#include "scriptedengine.h"

#include <QTimer>

ScriptedEngine::ScriptedEngine(QObject *parent)
    : Engines::Engine(parent)
    , m_script([](const QString &line) { return Engines::LineResult::translated(line + u'!'); }) {}

QString ScriptedEngine::beginRun() {
    ++beginCount;
    return m_setupError;
}

void ScriptedEngine::translate(const QStringList &lines) {
    sentLines += lines;
    exchanges.append(lines);
    QList<bool> tagged;
    for (int i = 0; i < lines.size(); ++i)
        tagged.append(isTaggedLine(i));
    taggedLines.append(tagged);
    // Captured so that a delayed answer queued before cancel() sees the changed generation and
    // emits nothing.
    const quint64 generation = m_generation;
    if (m_delayMs <= 0)
        answer(lines, generation);
    else
        QTimer::singleShot(m_delayMs, this,
                           [this, lines, generation] { answer(lines, generation); });
}

void ScriptedEngine::answer(const QStringList &lines, quint64 generation) {
    for (int i = 0; i < lines.size(); ++i) {
        if (generation != m_generation)
            return;
        if (m_beforeAnswer)
            m_beforeAnswer(*this, lines.at(i));
        // The hook may itself call cancel(), so the generation is checked again before emitting.
        if (generation != m_generation)
            return;
        emit lineFinished(i, m_script(lines.at(i)));
    }
}

void ScriptedEngine::cancel() {
    ++cancelCount;
    ++m_generation;
}

void ScriptedEngine::endRun() {
    ++endCount;
}
