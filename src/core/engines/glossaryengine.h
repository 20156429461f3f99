#pragma once

#include "engines/engine.h"
#include "glossary/placeholders.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace Engines {

/// An engine with a glossary around it, made by the run driver for a run with a glossary.
///
/// An engine that handles glossaries itself (GlossaryHandling::Native) gets the glossary and
/// the lines as they are. For any other engine, the matched terms of each line go out as
/// placeholders and the target terms are put back into the answer. When an answer comes back
/// with a placeholder damaged, the line is sent again without them and its translation
/// carries a notice saying the glossary could not be applied to it.
class GlossaryEngine : public Engine {
    Q_OBJECT
public:
    /// @p inner is not owned and must outlive this engine's run.
    GlossaryEngine(Engine *inner, std::shared_ptr<const Glossary::TermMatcher> glossary,
                   QObject *parent = nullptr);

    QString displayName() const override;
    EngineTraits traits() const override;
    Readiness readiness() const override;
    void answerQuestion(bool yes) override;
    GlossaryHandling glossaryHandling() const override;

    QString beginRun() override;
    void translate(const QStringList &lines) override;
    void cancel() override;
    void endRun() override;

    /// The notice of a row whose placeholders came back damaged.
    static QString fallbackNotice(const QString &engineName);

private:
    void onInnerLine(int index, const LineResult &result);
    void sendFallback();

    QPointer<Engine> m_inner;
    std::shared_ptr<const Glossary::TermMatcher> m_glossary;
    bool m_native = false;
    QStringList m_lines;
    QList<Glossary::Placeholders> m_protected;
    QList<int> m_fallback;     // lines whose placeholders came back damaged
    QList<int> m_fallbackSent; // the lines of the fallback exchange in progress, by its index
    bool m_inFallback = false;
    int m_outstanding = 0; // results the inner engine still owes for its present exchange
    quint64 m_generation = 0;
};

} // namespace Engines
