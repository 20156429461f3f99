#pragma once

#include "engines/engine.h"

#include <QList>
#include <QStringList>

#include <functional>

/// An engine for run tests: answers each line from a script, at once or after a delay,
/// and records what it was asked.
class ScriptedEngine : public Engines::Engine {
    Q_OBJECT
public:
    using Script = std::function<Engines::LineResult(const QString &line)>;

    explicit ScriptedEngine(QObject *parent = nullptr);

    /// Default: every line is translated to "<line>!".
    void setScript(Script script) { m_script = std::move(script); }
    /// 0: answer inside translate(); else after this many milliseconds.
    void setAnswerDelay(int ms) { m_delayMs = ms; }
    void setTraits(const Engines::EngineTraits &traits) { m_traits = traits; }
    void setReadiness(const Engines::Readiness &readiness) { m_readiness = readiness; }
    void setSetupError(const QString &error) { m_setupError = error; }
    /// Default: Placeholders, as an engine that keeps no markup.
    void setInlineForm(Engines::InlineForm form) { m_inlineForm = form; }
    /// Runs before each line's answer (e.g. to emit statusText or charactersSent).
    void setBeforeAnswer(std::function<void(ScriptedEngine &, const QString &)> hook) {
        m_beforeAnswer = std::move(hook);
    }

    QString displayName() const override { return QStringLiteral("Scripted"); }
    Engines::EngineTraits traits() const override { return m_traits; }
    Engines::Readiness readiness() const override { return m_readiness; }
    Engines::InlineForm inlineForm() const override { return m_inlineForm; }
    void answerQuestion(bool yes) override {
        answers.append(yes);
        if (answered)
            answered(yes);
    }
    QString beginRun() override;
    void translate(const QStringList &lines) override;
    void cancel() override;
    void endRun() override;

    bool isStopRequested() const { return stopRequested(); }
    void emitStatus(const QString &text) { emit statusText(text); }
    void emitCharacters(qint64 count) { emit charactersSent(count); }

    QStringList sentLines;          ///< every line, in order
    QList<QStringList> exchanges;   ///< the lines of each translate() call
    QList<QList<bool>> taggedLines; ///< which of them were tagged, for each call
    QList<bool> answers;            ///< answers to a Readiness::Question
    /// Told each answer too, for a test that may not see the engine again.
    std::function<void(bool)> answered;
    int beginCount = 0;
    int endCount = 0;
    int cancelCount = 0;

private:
    void answer(const QStringList &lines, quint64 generation);

    Script m_script;
    Engines::EngineTraits m_traits;
    Engines::Readiness m_readiness;
    QString m_setupError;
    std::function<void(ScriptedEngine &, const QString &)> m_beforeAnswer;
    int m_delayMs = 0;
    Engines::InlineForm m_inlineForm = Engines::InlineForm::Placeholders;
    quint64 m_generation = 0;
};
