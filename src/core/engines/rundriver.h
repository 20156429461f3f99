#pragma once

#include "engines/engine.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QItemSelectionModel;

namespace Batch {
class RowModel;
}

namespace Glossary {
class TermMatcher;
}

namespace Engines {

class GlossaryEngine;
class InlineEngine;

/// What a run works on. The caller reads these from the workspace.
struct RunOptions {
    Batch::RowModel *rows = nullptr;
    /// Selected-rows mode: only rows selected here are sent and the rows are not rebuilt.
    bool selectedOnly = false;
    QItemSelectionModel *selection = nullptr;
    /// The lines that become the rows in a full run, as loaded or typed. Blank ones make no
    /// row unless preserveEmptyLines.
    QStringList lines;
    bool preserveEmptyLines = false;
    /// The From and To language entries: column captions and the pair in warnings.
    QString fromEntry;
    QString toEntry;
    /// A translation already known for a line (a translation memory): such a row gets it at
    /// once, is not sent and not counted as sent. Null: every row goes to the engine.
    std::function<std::optional<QString>(const QString &line)> knownTranslation;
    /// The glossary every line is translated with (null or empty: none). The engine honours
    /// it in its own way or gets the terms as placeholders (GlossaryHandling). A line that
    /// holds a term never takes a knownTranslation, which may predate the glossary.
    std::shared_ptr<const Glossary::TermMatcher> glossary;
};

/// How a run ended.
struct RunOutcome {
    enum class Kind {
        NotStarted,     ///< the readiness check refused; nothing changed
        Completed,      ///< every row was done
        Stopped,        ///< STOP ended it before the next row
        EndedByWarning, ///< a response warning or an "ERROR" box ended it (already shown)
        Failed,         ///< an error ended it; message is for the generic error report
    };
    Kind kind = Kind::NotStarted;
    QString message;
    int rowsTranslated = 0; ///< by the engine or from knownTranslation
    int rowsFailed = 0;
    int rowsKnown = 0;   ///< of rowsTranslated, those that came from knownTranslation
    int rowsNoticed = 0; ///< of rowsTranslated, those with a notice (glossary not applied)
    qint64 sentCharacters = 0;
};

/// The one run protocol every engine follows, asynchronous on the event loop.
///
/// start() checks readiness, asks for the result view, rebuilds the rows from the lines
/// (unless in selected-rows mode), sets the captions, clears the stop flag and walks the
/// rows: blank rows are skipped without looking at the stop flag; before every other row the
/// stop flag is tested, the count grows by the line's length, the status shows the line and
/// the engine translates it. A failure is never stored as a translation.
class RunDriver : public QObject {
    Q_OBJECT
public:
    explicit RunDriver(QObject *parent = nullptr);
    ~RunDriver() override;

    /// Locale whose thousands separator formats the count (default: the system's).
    void setLocale(const QLocale &locale) { m_locale = locale; }

    /// Starts a run with `engine` (not owned; it must outlive the run). Returns false, and
    /// does nothing, while another run is going. A readiness refusal emits notReady() and
    /// finished(NotStarted) before returning true.
    bool start(Engine *engine, const RunOptions &options);
    bool isRunning() const { return m_running; }
    bool stopRequested() const { return m_stopFlag; }
    /// The running engine lets a second STOP drop its exchange in progress.
    bool secondStopAborts() const { return m_running && m_traits.secondStopAborts; }
    qint64 sentCharacters() const { return m_count; }

    /// Before a list's "Translate": when rows are selected, empties the translation of the
    /// first selected one and returns true (selected-rows mode); else false (full run).
    static bool prepareSelectedRows(Batch::RowModel *rows, QItemSelectionModel *selection);

    /// "Sent Characters: " and the count with the locale's thousands separator.
    static QString countText(qint64 count, const QLocale &locale);
    /// "Translating \"<line>\"..."
    static QString translatingText(const QString &line);
    /// The response warning's text: the named text, the pair, the engine's response title and
    /// the response's lines each followed by CR LF.
    static QString responseWarningText(const QString &namedText, const QString &fromCode,
                                       const QString &toCode, const QString &responseTitle,
                                       const QString &responseBody);

public slots:
    /// STOP: the run ends before its next row. The flag stays set until a run starts.
    void stop();
    /// Ends the run at once, dropping the exchange in progress (a second STOP).
    void abort();

signals:
    void notReady(const Engines::Readiness &readiness, const QString &title);
    /// The workspace should show its result list now.
    void resultViewRequested();
    void runningChanged(bool running);
    void rowStarted(int row);
    /// The engine translated the row (not emitted for rows filled from knownTranslation).
    void rowTranslated(int row, const QString &translation);
    /// The row got a known translation without being sent.
    void rowFilledFromKnown(int row, const QString &translation);
    void rowFailed(int row, const QString &message);
    /// The row's translation stands but comes with a notice (the glossary not applied).
    void rowNoticed(int row, const QString &notice);
    /// Text for status panel 0 (count) or 1 (activity).
    void statusText(int panel, const QString &text);
    void countChanged(qint64 count);
    /// A response warning: the warning icon, this title and this text.
    void warning(const QString &title, const QString &text);
    /// An engine's error box: the error icon, this title ("ERROR") and this text.
    void errorBox(const QString &title, const QString &text);
    void progress(int done, int total);
    void finished(const Engines::RunOutcome &outcome);

private:
    void scheduleNext();
    void nextRow();
    void sendRows(const QList<int> &rows, int resumeAt);
    void onLineFinished(int index, const Engines::LineResult &result);
    void onEngineStatus(const QString &text);
    void onEngineCharacters(qint64 count);
    bool isEligible(int row) const;
    bool countsAtResult() const { return m_traits.maxLinesPerExchange > 1; }
    /// Fills the row from knownTranslation when it has one; true when it did.
    bool fillFromKnown(int row);
    void finish(RunOutcome::Kind kind, const QString &message = {});

    QPointer<Engine> m_engine;
    // The inline codes and the glossary around the engine of the last run; kept until the
    // next one, since the run may end from inside one of their signals.
    std::unique_ptr<InlineEngine> m_inlineEngine;
    std::unique_ptr<GlossaryEngine> m_glossaryEngine;
    EngineTraits m_traits;
    RunOptions m_options;
    QLocale m_locale;
    QTimer m_delayTimer;
    QList<QPersistentModelIndex> m_inFlight; // rows of the exchange in progress
    QList<qsizetype> m_inFlightSizes;        // and the lengths of their lines
    int m_pendingResults = 0;
    int m_nextRow = 0;
    bool m_delayDone = false;
    bool m_notSent = false; // STOP kept lines of the exchange from going out
    bool m_running = false;
    bool m_stopFlag = false;
    bool m_scheduled = false;
    qint64 m_count = 0;
    int m_done = 0;
    int m_total = 0;
    int m_translated = 0;
    int m_failed = 0;
    int m_known = 0;
    int m_noticed = 0;
};

} // namespace Engines

Q_DECLARE_METATYPE(Engines::RunOutcome)
