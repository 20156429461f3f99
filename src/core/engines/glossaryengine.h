#pragma once

#include "engines/engine.h"
#include "glossary/placeholders.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace Engines {

/// An engine with a glossary around it, made by the run driver for a run with a glossary.
///
/// An engine that handles glossaries itself (GlossaryHandling::Native) gets the entries it
/// can hold and the lines as they are. For any other engine, and for the entries the engine's
/// own glossary cannot hold, the matched terms of each line go out as placeholders and the
/// target terms are put back into the answer. When an answer comes back with a placeholder
/// damaged, the line is sent again without them and its translation carries a notice saying
/// the glossary could not be applied to it. When the engine's own glossary fails (its service
/// did not take it), the run goes on with placeholders for every entry.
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
    /// A line that goes again once the exchange in progress is over.
    struct Resend {
        int line = 0;
        bool withPlaceholders = false; // else plain, without the glossary
    };

    void onInnerLine(int index, const LineResult &result);
    /// What line `line` gets for `result`, sent with its placeholders or without.
    void settleLine(int line, const LineResult &result, bool sentProtected, bool plainResend);
    void sendResends();

    QPointer<Engine> m_inner;
    std::shared_ptr<const Glossary::TermMatcher> m_glossary;
    // The entries that go as placeholders (all of them, or those the engine cannot hold).
    std::shared_ptr<const Glossary::TermMatcher> m_placeholderTerms;
    bool m_native = false;
    bool m_nativeFailed = false; // the engine's own glossary failed in this exchange
    QStringList m_lines;
    QList<Glossary::Placeholders> m_protected;
    QList<Resend> m_resend;     // lines to send again
    QList<Resend> m_resendSent; // those of the resend exchange in progress, by its index
    bool m_inResend = false;
    int m_outstanding = 0; // results the inner engine still owes for its present exchange
    quint64 m_generation = 0;
};

} // namespace Engines
