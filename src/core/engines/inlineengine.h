#pragma once

#include "engines/engine.h"

#include <QList>
#include <QPointer>

#include <optional>

namespace Engines {

/// An engine with inline codes carried around it, made by the run driver for every run.
///
/// Lines without codes go to the engine as they are. A line with codes goes in the form the
/// engine keeps (InlineForm): as tags, as marked text, or, for an engine that keeps no markup,
/// in pieces with its standalone codes as placeholders and its formatting left out (with a
/// notice on the row). Every answer is checked against its line's codes (AnswerCheck): a pair
/// left open at the end is closed there; an answer that lost, doubled, invented or crossed
/// codes is not stored: the line goes again as plain pieces cut at its links and other codes
/// that must stay, so nothing is lost or moved, and its row gets a notice. Its formatting is
/// then gone, which the "tags" quality check shows.
class InlineEngine : public Engine {
    Q_OBJECT
public:
    /// @p inner is not owned and must outlive this engine's run.
    explicit InlineEngine(Engine *inner, QObject *parent = nullptr);

    QString displayName() const override;
    EngineTraits traits() const override;
    Readiness readiness() const override;
    void answerQuestion(bool yes) override;
    GlossaryHandling glossaryHandling() const override;
    bool holdsGlossaryEntry(const Glossary::Entry &entry) const override;
    void setGlossary(std::shared_ptr<const Glossary::TermMatcher> glossary) override;
    InlineForm inlineForm() const override;

    QString beginRun() override;
    void translate(const QStringList &lines) override;
    void cancel() override;
    void endRun() override;

    /// The notice of a row whose engine keeps no formatting.
    static QString formattingDroppedNotice(const QString &engineName);
    /// The notice of a row whose answer did not keep its codes.
    static QString codesLostNotice(const QString &engineName, const QString &problem);

private:
    // How one line of translate() went out and what has come back for it.
    struct Line {
        enum class Way { AsItIs, Tags, Markers, Pieces, Fallback };
        Way way = Way::AsItIs;
        int first = 0; // its first text in the exchange it is in
        int count = 0; // and how many
        QStringList answers;
        int pending = 0;
        bool done = false;
        QString problem; // why it went again as a fallback
    };

    void send(const QList<int> &lines, bool fallback);
    void onInnerLine(int index, const LineResult &result);
    void complete(int line);
    bool finishLine(int line, const LineResult &result);

    QPointer<Engine> m_inner;
    QStringList m_lines;
    QList<Line> m_state;
    QList<int> m_owner;        // the line of each text of the exchange in progress
    QList<int> m_fallback;     // lines to send again in pieces
    int m_outstanding = 0;     // texts the inner engine still owes
    bool m_inFallback = false; // the exchange in progress is the fallback
    quint64 m_generation = 0;
};

} // namespace Engines
