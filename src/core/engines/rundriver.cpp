/*
 * Runs a translation over the rows of a RowModel through one Engine, wrapped in a GlossaryEngine
 * when the glossary is not empty. start checks readiness, fills the rows, connects to the engine
 * and calls beginRun. nextRow then walks on from m_nextRow: it fills rows from known translations,
 * waits the engine's delay and sends up to maxLinesPerExchange lines. onLineFinished writes each
 * result back through persistent indexes, and the next exchange is scheduled only when every line
 * of the current one has answered. Every run that reaches beginRun ends in finish, which ends the
 * engine's run and emits the counts.
 */
#include "engines/rundriver.h"

#include "batch/rowmodel.h"
#include "batch/textlines.h"
#include "engines/glossaryengine.h"
#include "engines/languageentry.h"
#include "glossary/termmatcher.h"
#include "localisation/interfacetexts.h"

#include <QItemSelectionModel>

#include <algorithm>

namespace Engines {

RunDriver::RunDriver(QObject *parent)
    : QObject(parent)
    , m_locale(QLocale::system()) {
    m_delayTimer.setSingleShot(true);
    m_delayTimer.setTimerType(Qt::PreciseTimer); // never ends a pause early
    connect(&m_delayTimer, &QTimer::timeout, this, &RunDriver::nextRow);
}

// Destroying the driver mid-run still cancels and ends the engine's run, but emits nothing,
// because finish is not called.
RunDriver::~RunDriver() {
    if (m_engine) {
        m_engine->disconnect(this);
        if (m_running) {
            m_engine->cancel();
            m_engine->endRun();
        }
    }
}

// Clearing OmitGroupSeparator forces group separators whatever the locale's options say: 1234567
// reads "1,234,567" in an English locale.
QString RunDriver::countText(qint64 count, const QLocale &locale) {
    QLocale grouped = locale;
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return QStringLiteral("Sent Characters: ") + grouped.toString(count);
}

QString RunDriver::translatingText(const QString &line) {
    return QStringLiteral("Translating \"") + line + QStringLiteral("\"...");
}

QString RunDriver::responseWarningText(const QString &namedText, const QString &fromCode,
                                       const QString &toCode, const QString &responseTitle,
                                       const QString &responseBody) {
    QString text = namedText + u'\r' + fromCode + u'-' + toCode + QStringLiteral("\r\r") +
                   responseTitle + u'\r';
    // Every line forEachLine yields ends in "\r\n", while the heading parts before it are joined
    // with a bare "\r".
    Batch::forEachLine(responseBody, [&](QStringView line) {
        text += line;
        text += QStringLiteral("\r\n");
    });
    return text;
}

// Clears the translation of the topmost selected row only, skipping invalid indexes and rows past
// the model's end. Returns false when no valid row is selected.
bool RunDriver::prepareSelectedRows(Batch::RowModel *rows, QItemSelectionModel *selection) {
    if (!rows || !selection)
        return false;
    int first = -1;
    const QModelIndexList selected = selection->selectedIndexes();
    for (const QModelIndex &index : selected) {
        if (index.isValid() && index.row() < rows->rowCount() && (first < 0 || index.row() < first))
            first = index.row();
    }
    if (first < 0)
        return false;
    rows->setTranslation(first, QString());
    return true;
}

bool RunDriver::start(Engine *engine, const RunOptions &options) {
    if (m_running || !engine || !options.rows)
        return false;
    // The wrapper then stands in for the engine for the whole run, including its readiness and
    // traits.
    if (options.glossary && !options.glossary->isEmpty()) {
        m_glossaryEngine = std::make_unique<GlossaryEngine>(engine, options.glossary);
        engine = m_glossaryEngine.get();
    }

    const Readiness readiness = engine->readiness();
    // An engine that is not ready still makes start return true. The caller gets notReady and a
    // finished outcome carrying the readiness text, and no run starts.
    if (!readiness.isReady()) {
        emit notReady(readiness, Localisation::tr(readiness.titleKey));
        RunOutcome outcome;
        outcome.message = readiness.text;
        emit finished(outcome);
        return true;
    }

    m_engine = engine;
    m_options = options;
    m_traits = engine->traits();
    emit resultViewRequested();
    // In selected-only mode the rows already shown are kept, and only the selected ones get
    // translated.
    if (!options.selectedOnly)
        options.rows->setRowsFromLines(options.lines, options.preserveEmptyLines);
    options.rows->setColumnCaptions(options.fromEntry, options.toEntry,
                                    languageCodeOf(options.fromEntry),
                                    languageCodeOf(options.toEntry));

    m_stopFlag = false;
    m_running = true;
    m_inFlight.clear();
    m_pendingResults = 0;
    m_nextRow = 0;
    m_notSent = false;
    m_delayDone = false;
    m_count = 0;
    m_done = 0;
    m_translated = 0;
    m_failed = 0;
    m_known = 0;
    m_noticed = 0;
    emit runningChanged(true);
    emit statusText(0, QString());

    // Rows removed while the run goes move the row it resumes from, so none is skipped.
    connect(options.rows, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                // With m_nextRow at 5, removing rows 2-3 moves it to 3. Removing rows 4-8 moves it
                // to 4: the min keeps it from going below the first removed row.
                if (first < m_nextRow)
                    m_nextRow -= std::min(last - first + 1, m_nextRow - first);
            });
    connect(engine, &Engine::lineFinished, this, &RunDriver::onLineFinished);
    connect(engine, &Engine::statusText, this, &RunDriver::onEngineStatus);
    connect(engine, &Engine::charactersSent, this, &RunDriver::onEngineCharacters);
    // stop only sets this flag, so the run ends when the engine or nextRow next reads it; abort
    // ends the run at once.
    engine->setStopQuery([this] { return m_stopFlag; });

    const QString setupError = engine->beginRun();
    if (!setupError.isEmpty()) {
        finish(RunOutcome::Kind::Failed, setupError);
        return true;
    }

    // The total is counted once, here; m_done is capped at it because rows removed or changed
    // later are not counted again.
    m_total = 0;
    for (int row = 0, n = options.rows->rowCount(); row < n; ++row) {
        if (isEligible(row))
            ++m_total;
    }
    emit progress(0, m_total);
    scheduleNext();
    return true;
}

void RunDriver::stop() {
    m_stopFlag = true;
}

void RunDriver::abort() {
    m_stopFlag = true;
    finish(RunOutcome::Kind::Stopped);
}

// In selected-only mode a row counts only when its source or translation cell is selected, and
// with no selection model no row counts.
bool RunDriver::isEligible(int row) const {
    Batch::RowModel *rows = m_options.rows;
    if (m_options.selectedOnly) {
        QItemSelectionModel *selection = m_options.selection;
        if (!selection ||
            !(selection->isSelected(rows->index(row, Batch::RowModel::SourceColumn)) ||
              selection->isSelected(rows->index(row, Batch::RowModel::TranslationColumn))))
            return false;
    }
    return !Batch::isBlank(rows->source(row));
}

// Rows go one event-loop turn apart, so an engine that answers at once cannot nest runs
// of rows on the stack, and STOP clicks get in between.
void RunDriver::scheduleNext() {
    // A call made while one is already queued is dropped, so at most one nextRow waits.
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduled = false;
            nextRow();
        },
        Qt::QueuedConnection);
}

void RunDriver::nextRow() {
    // Nothing is sent while an exchange still owes results; a timer or queued call arriving then
    // does nothing.
    if (!m_running || m_pendingResults > 0)
        return;
    if (!m_engine || !m_options.rows) {
        finish(RunOutcome::Kind::Failed, QStringLiteral("The translation engine went away."));
        return;
    }
    Batch::RowModel *rows = m_options.rows;
    // The row count is read again every time: rows may be removed while a run goes.
    for (int row = m_nextRow; row < rows->rowCount(); ++row) {
        if (!isEligible(row))
            continue;
        if (fillFromKnown(row))
            continue;
        // When the delay timer calls nextRow again for the same row, m_delayDone says its pause
        // has passed, so the row is sent without a second wait or STOP check.
        const bool delayedAlready = m_delayDone && row == m_nextRow;
        if (!delayedAlready) {
            // STOP is checked only before a row that is about to be sent; rows filled from known
            // translations never stop the walk.
            if (m_stopFlag) {
                finish(RunOutcome::Kind::Stopped);
                return;
            }
            // Asked for every row: an engine may read its delay anew each time.
            const int delayMs = row > 0 ? m_engine->traits().delayBeforeRowMs : 0;
            if (delayMs > 0) {
                m_nextRow = row;
                m_delayDone = true;
                m_delayTimer.start(delayMs);
                return;
            }
        }
        m_delayDone = false;

        // The batch takes eligible rows that no known translation fills, with no pause between
        // them, up to maxLinesPerExchange (at least 1). resumeAt ends one past the last row
        // examined.
        QList<int> batch{row};
        int resumeAt = row + 1; // after every row looked at, sent or filled
        for (; resumeAt < rows->rowCount() &&
               batch.size() < std::max(1, m_traits.maxLinesPerExchange);
             ++resumeAt) {
            if (isEligible(resumeAt) && !fillFromKnown(resumeAt))
                batch.append(resumeAt);
        }
        sendRows(batch, resumeAt);
        return;
    }
    finish(RunOutcome::Kind::Completed);
}

bool RunDriver::fillFromKnown(int row) {
    if (!m_options.knownTranslation)
        return false;
    Batch::RowModel *rows = m_options.rows;
    // A row whose source matches a glossary term is always sent, so the glossary is applied rather
    // than a stored translation.
    if (m_options.glossary && m_options.glossary->matchesAny(rows->source(row)))
        return false;
    const std::optional<QString> known = m_options.knownTranslation(rows->source(row));
    if (!known)
        return false;
    rows->setTranslation(row, *known);
    ++m_translated;
    ++m_known;
    m_done = std::min(m_done + 1, m_total);
    emit rowFilledFromKnown(row, *known);
    emit progress(m_done, m_total);
    return true;
}

void RunDriver::sendRows(const QList<int> &batch, int resumeAt) {
    Batch::RowModel *rows = m_options.rows;
    QStringList lines;
    // Persistent indexes let a result find its row even after rows above it are removed;
    // m_inFlightSizes keeps each line's length for counting when its result comes back.
    m_inFlight.clear();
    m_inFlightSizes.clear();
    for (int row : batch) {
        const QString line = rows->source(row);
        lines.append(line);
        m_inFlightSizes.append(line.size());
        m_inFlight.append(QPersistentModelIndex(rows->index(row, 0)));
        // When countsAtResult is false the line counts here, when it is sent; otherwise
        // onLineFinished adds it for each result that is not Stopped.
        if (!countsAtResult())
            m_count += line.size();
    }
    // Set before anything is emitted: a row removed from a slot moves it along.
    m_nextRow = resumeAt;
    const int first = batch.constFirst();
    const QString &firstLine = lines.constFirst();
    emit statusText(1, first == 0 && !m_traits.firstRowStatus.isEmpty()
                           ? m_traits.firstRowStatus
                           : translatingText(firstLine));
    for (int row : batch)
        emit rowStarted(row);
    // A second STOP from a receiver may have ended the run already.
    if (!m_running || !m_engine)
        return;
    // This is set just before translate, so an engine that answers from inside translate finds the
    // count already in place.
    m_pendingResults = int(batch.size());
    m_engine->translate(lines);
}

void RunDriver::onEngineStatus(const QString &text) {
    if (m_running)
        emit statusText(1, text);
}

void RunDriver::onEngineCharacters(qint64 count) {
    if (m_running)
        m_count += count;
}

void RunDriver::onLineFinished(int index, const LineResult &result) {
    if (!m_running || index < 0 || index >= m_inFlight.size() || m_pendingResults <= 0)
        return;
    // A row removed while its line was out has no place for the result (row -1).
    const QPersistentModelIndex where = m_inFlight.at(index);
    const int row = where.isValid() ? where.row() : -1;
    Batch::RowModel *rows = m_options.rows;
    // A NotSent line does not advance progress. When it is the last pending result the run ends as
    // Stopped; otherwise m_notSent ends it once the others have answered.
    if (result.kind == LineResult::Kind::NotSent) {
        m_notSent = true;
        if (--m_pendingResults == 0)
            finish(RunOutcome::Kind::Stopped);
        return;
    }
    // Many lines go out at once: the count follows the rows that have their results.
    if (countsAtResult() && result.kind != LineResult::Kind::Stopped)
        m_count += m_inFlightSizes.at(index);

    switch (result.kind) {
    case LineResult::Kind::Translated: {
        // An answer is made valid here, once, so the rows, the memory and every file written
        // hold text.
        QString translation = result.translation;
        QString notice = result.notice;
        // Lone surrogates are replaced and a notice is added, joined with a space to any notice
        // from the engine.
        if (const qsizetype replaced = Batch::replaceLoneSurrogates(translation); replaced > 0) {
            const QString valid =
                Batch::loneSurrogatesNotice(QStringLiteral("The engine's answer"), replaced);
            notice = notice.isEmpty() ? valid : notice + u' ' + valid;
        }
        if (row >= 0) {
            rows->setTranslation(row, translation);
            if (!notice.isEmpty())
                rows->setRowNotice(row, notice);
        }
        ++m_translated;
        if (!notice.isEmpty())
            ++m_noticed;
        if (m_traits.showsCount) {
            emit statusText(0, countText(m_count, m_locale));
            emit countChanged(m_count);
        }
        if (row >= 0) {
            emit rowTranslated(row, translation);
            if (!notice.isEmpty())
                emit rowNoticed(row, notice);
        }
        break;
    }
    case LineResult::Kind::LineFailed:
        if (row >= 0) {
            rows->setRowError(row, result.message);
            emit rowFailed(row, result.message);
        }
        ++m_failed;
        break;
    // The row gets the service's reason, or a default, prefixed by responseTitle. The whole run
    // then ends with a warning that adds the language codes and the response body.
    case LineResult::Kind::NoTranslation: {
        ++m_failed;
        if (row >= 0) {
            // The row the service refused carries why, like any failed row.
            const QString why = result.message.trimmed().isEmpty()
                                    ? QStringLiteral("The service answered without a translation.")
                                    : result.message.trimmed();
            rows->setRowError(
                row, m_traits.responseTitle.isEmpty() ? why : m_traits.responseTitle + u' ' + why);
            emit rowFailed(row, result.message);
        }
        const QString text = responseWarningText(
            result.warningText, languageCodeOf(m_options.fromEntry),
            languageCodeOf(m_options.toEntry), m_traits.responseTitle, result.responseBody);
        emit warning(Localisation::tr(QStringLiteral("WARNING")), text);
        finish(RunOutcome::Kind::EndedByWarning, text);
        return;
    }
    // ExchangeError shows an error box and ends as EndedByWarning; TransportError ends as Failed.
    // Both mark the row first.
    case LineResult::Kind::ExchangeError:
        ++m_failed;
        if (row >= 0) {
            rows->setRowError(row, result.message);
            emit rowFailed(row, result.message);
        }
        emit errorBox(QStringLiteral("ERROR"), result.message);
        finish(RunOutcome::Kind::EndedByWarning, result.message);
        return;
    case LineResult::Kind::TransportError:
        ++m_failed;
        if (row >= 0) {
            rows->setRowError(row, result.message);
            emit rowFailed(row, result.message);
        }
        finish(RunOutcome::Kind::Failed, result.message);
        return;
    case LineResult::Kind::Stopped:
        finish(RunOutcome::Kind::Stopped);
        return;
    case LineResult::Kind::NotSent:
        return; // handled above
    }

    // Only Translated and LineFailed results get this far; every other kind has returned above.
    m_done = std::min(m_done + 1, m_total);
    emit progress(m_done, m_total);
    if (--m_pendingResults > 0)
        return;
    // m_nextRow already points after this exchange's rows, wherever they are now.
    m_inFlight.clear();
    if (m_notSent) {
        finish(RunOutcome::Kind::Stopped);
        return;
    }
    scheduleNext();
}

// A second call after the run has ended does nothing, so finished is emitted once per run.
void RunDriver::finish(RunOutcome::Kind kind, const QString &message) {
    if (!m_running)
        return;
    m_running = false;
    m_delayTimer.stop();
    m_delayDone = false;
    m_pendingResults = 0;
    m_inFlight.clear();
    if (m_options.rows)
        m_options.rows->disconnect(this);
    if (m_engine) {
        // Disconnecting before cancel means any results the engine emits while cancelling never
        // reach onLineFinished.
        m_engine->disconnect(this);
        m_engine->setStopQuery({});
        m_engine->cancel();
        m_engine->endRun();
    }
    m_engine = nullptr;
    emit statusText(1, QString());
    emit runningChanged(false);
    RunOutcome outcome;
    outcome.kind = kind;
    outcome.message = message;
    outcome.rowsTranslated = m_translated;
    outcome.rowsFailed = m_failed;
    outcome.rowsKnown = m_known;
    outcome.rowsNoticed = m_noticed;
    outcome.sentCharacters = m_count;
    emit finished(outcome);
}

} // namespace Engines
