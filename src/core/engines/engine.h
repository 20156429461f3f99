#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Glossary {
class TermMatcher;
struct Entry;
} // namespace Glossary

namespace Engines {

/// What an engine found when asked whether a run can start.
struct Readiness {
    enum class State {
        Ready,            ///< the run may start
        NeedsCredentials, ///< a required field is blank: the credentials prompt, no run
        Refused,          ///< something else is missing or wrong: a plain message, no run
        Question,         ///< a Yes/No question; the answer goes to Engine::answerQuestion
    };
    State state = State::Ready;
    /// The prompt, the refusal message or the question, shown as it stands.
    QString text;
    /// Interface text key of the box's title ("CREDENTIALS", "Python", "WARNING", ...),
    /// looked up by whoever shows the box.
    QString titleKey;
    /// objectName of the settings field that gets the focus (empty: none).
    QString focusField;

    bool isReady() const { return state == State::Ready; }

    static Readiness ready() { return {}; }
    static Readiness needsCredentials(QString prompt, QString focusField,
                                      QString titleKey = QStringLiteral("CREDENTIALS")) {
        return {State::NeedsCredentials, std::move(prompt), std::move(titleKey),
                std::move(focusField)};
    }
    static Readiness refused(QString message, QString titleKey, QString focusField = {}) {
        return {State::Refused, std::move(message), std::move(titleKey), std::move(focusField)};
    }
    static Readiness question(QString question, QString titleKey) {
        return {State::Question, std::move(question), std::move(titleKey), {}};
    }
};

/// The outcome of one source line in an exchange.
struct LineResult {
    enum class Kind {
        Translated,     ///< translation holds the text to store
        NoTranslation,  ///< the service answered without a translation: response warning, run ends
        ExchangeError,  ///< the exchange failed in a way the engine reports in its "ERROR" box;
                        ///< run ends
        TransportError, ///< connection, time-out or server failure the engine does not report
                        ///< itself: run ends, the run's outcome carries message
        LineFailed,     ///< this line failed; the row is marked with message, the run goes on
        Stopped,        ///< the engine saw a stop request between its own requests; run ends
        NotSent,        ///< STOP came before this line went out: the row keeps what it had;
                        ///< the run ends once the lines already out have their results
    };
    Kind kind = Kind::Translated;
    QString translation;
    /// Error message a user can read (never holds a key or a secret).
    QString message;
    /// The text named in the response warning (the line as sent, or the whole prompt).
    QString warningText;
    /// The service's answer (or its error message) shown after the response title.
    QString responseBody;
    /// Something the user should know about a translation that stands (a glossary that
    /// could not be carried through); shown on the row.
    QString notice;
    /// The engine could not honour its own glossary for this line (the service did not take
    /// it): the line goes again with the glossary's terms as placeholders. Only the glossary
    /// wrapper of a run sees such a result.
    bool wantsPlaceholders = false;

    bool isTranslated() const { return kind == Kind::Translated; }

    static LineResult translated(QString text) {
        LineResult r;
        r.translation = std::move(text);
        return r;
    }
    static LineResult failure(Kind kind, QString message, QString warningText = {},
                              QString responseBody = {}) {
        LineResult r;
        r.kind = kind;
        r.message = std::move(message);
        r.warningText = std::move(warningText);
        r.responseBody = std::move(responseBody);
        return r;
    }
};

/// Facts about an engine's protocol that the run driver follows.
struct EngineTraits {
    /// Whether status panel 0 shows the sent-character count after each translated row.
    bool showsCount = true;
    /// Status text for the row at index 0 in place of the "Translating" text (empty: none).
    QString firstRowStatus;
    /// Pause before every row whose index is above 0, in milliseconds (0: none).
    int delayBeforeRowMs = 0;
    /// Title line of the response warning ("Azure Response:").
    QString responseTitle;
    /// How many lines one exchange may carry. 1 keeps the row-by-row protocol exactly. With
    /// more, the sent-character count grows as the rows get their results.
    int maxLinesPerExchange = 1;
    /// Whether a STOP pressed again while the run winds down drops the exchange in progress.
    /// Otherwise STOP only ever sets the flag, and the row in progress is finished and stored.
    bool secondStopAborts = false;
};

/// How an engine honours a run's glossary.
enum class GlossaryHandling {
    /// The run hands the engine lines whose terms are placeholders and puts the target terms
    /// back into its answers; the engine knows nothing of it.
    Placeholders,
    /// The engine puts the glossary into its requests itself (a service glossary, markup
    /// around the terms, the terms in a prompt): it gets setGlossary() before beginRun().
    Native,
};

/// How an engine carries the inline codes of a line: its formatting, links and fields (see
/// Formats::Inline). The run hands the engine such lines in that form and checks every answer.
enum class InlineForm {
    /// The engine keeps no markup. A line's standalone codes go as placeholder words and its
    /// pairs are left out, a link's text translated on its own (Formats::Inline::PlainFallback).
    Placeholders,
    /// The engine keeps tags: lines flagged by setTaggedLines() hold them (TagMarkup), and the
    /// engine sends those lines in its markup mode.
    Tags,
    /// The engine takes the marked text as it stands and carries its codes its own way.
    Markers,
};

/// The adapter every translation engine implements. The run driver owns the protocol
/// (rows, stop flag, count, status texts, warnings); an engine only knows its service.
///
/// A run goes: readiness() -> beginRun() -> translate() ... -> endRun(). translate() is
/// asynchronous: the engine emits lineFinished() once for every line it was given, in any
/// order, from the event loop (emitting from inside translate() is allowed too).
class Engine : public QObject {
    Q_OBJECT
public:
    explicit Engine(QObject *parent = nullptr)
        : QObject(parent) {}
    ~Engine() override = default;

    /// Short name for messages ("Microsoft Azure").
    virtual QString displayName() const = 0;
    virtual EngineTraits traits() const = 0;

    /// Checks credentials and anything else the run needs, before anything in the workspace
    /// changes.
    virtual Readiness readiness() const = 0;
    /// Called for a Readiness::Question; the run does not start either way.
    virtual void answerQuestion(bool yes) { Q_UNUSED(yes) }

    /// How this engine, with its present settings, honours a glossary.
    virtual GlossaryHandling glossaryHandling() const { return GlossaryHandling::Placeholders; }
    /// With GlossaryHandling::Native, whether the engine's own glossary can hold this entry;
    /// the entries it cannot hold go as placeholders around it.
    virtual bool holdsGlossaryEntry(const Glossary::Entry &entry) const {
        Q_UNUSED(entry)
        return true;
    }
    /// The run's glossary for an engine with GlossaryHandling::Native, before beginRun();
    /// null once the run has ended.
    virtual void setGlossary(std::shared_ptr<const Glossary::TermMatcher> glossary) {
        Q_UNUSED(glossary)
    }

    /// How this engine carries inline codes.
    virtual InlineForm inlineForm() const { return InlineForm::Placeholders; }
    /// Which lines of the next translate() carry tags (InlineForm::Tags), by index; lines
    /// past the list carry none. Set before each translate() that has such lines.
    void setTaggedLines(QList<bool> tagged) { m_tagged = std::move(tagged); }
    bool isTaggedLine(qsizetype index) const {
        return index >= 0 && index < m_tagged.size() && m_tagged.at(index);
    }

    /// How many local worker processes the next runs may split their lines over (each row
    /// still gets its own line's translation, in its place), and whether the workers stay up
    /// between runs of this engine (the files of a folder) instead of ending with each run.
    /// Engines without local workers ignore it.
    virtual void setLocalWorkers(int count, bool keepBetweenRuns) {
        Q_UNUSED(count)
        Q_UNUSED(keepBetweenRuns)
    }

    /// Per-run set-up, after the readiness check passed. Returns an error message when the
    /// run cannot start (the run then ends as failed); empty on success.
    virtual QString beginRun() = 0;
    /// Starts translating lines (source lines as they stand, never trimmed).
    virtual void translate(const QStringList &lines) = 0;
    /// Aborts the exchange in progress at once; no lineFinished() follows for its lines.
    virtual void cancel() = 0;
    /// Releases what beginRun() set up. Called however the run ended.
    virtual void endRun() = 0;

    /// Set by the driver: tells the engine whether STOP was pressed since the run began.
    void setStopQuery(std::function<bool()> query) { m_stopQuery = std::move(query); }

signals:
    /// The result of line `index` of the last translate() call.
    void lineFinished(int index, const Engines::LineResult &result);
    /// An extra status text for panel 1 in the middle of an exchange (a pivot's second step).
    void statusText(const QString &text);
    /// Characters sent beyond the source lines themselves (a pivot's second request).
    void charactersSent(qint64 count);

protected:
    bool stopRequested() const { return m_stopQuery && m_stopQuery(); }

private:
    std::function<bool()> m_stopQuery;
    QList<bool> m_tagged;
};

} // namespace Engines

Q_DECLARE_METATYPE(Engines::LineResult)
