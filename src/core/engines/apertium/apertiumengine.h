#pragma once

#include "engines/apertium/apertiuminstallation.h"
#include "engines/engine.h"

#include <QPointer>

#include <algorithm>

namespace Engines {

class ApertiumPipeline;

/// Apertium, the rule-based offline engine: a pipeline per run, many lines per exchange, each
/// line translated on its own.
///
/// With several local workers, an exchange large enough is cut into consecutive slices, one
/// per pipeline, which run side by side; each answer still goes to its own line's index.
class ApertiumEngine : public Engine {
    Q_OBJECT
public:
    /// Lines one exchange carries by default; STOP still takes effect after the row being
    /// translated.
    static constexpr int defaultLinesPerExchange = 50;

    explicit ApertiumEngine(QObject *parent = nullptr);
    ~ApertiumEngine() override;

    /// The From and To entries of the workspace ("English [eng]", "Spanish [spa]").
    void setLanguages(const QString &fromEntry, const QString &toEntry);
    /// Keep Apertium's marks on unknown words ("*word"); off by default.
    void setMarkUnknown(bool mark) { m_markUnknown = mark; }
    /// Lines per exchange and pipeline (at least 1); 1 makes the run strictly row by row.
    void setLinesPerExchange(int lines) { m_linesPerExchange = std::max(1, lines); }
    /// An exchange is split over several pipelines only where each gets this many lines.
    static constexpr int minLinesPerWorker = 16;

    void setLocalWorkers(int count, bool keepBetweenRuns) override;
    /// Pipelines running now (tests).
    int runningPipelines() const;

    QString displayName() const override;
    /// Lines with codes go as they are: the stream carries them as blanks.
    InlineForm inlineForm() const override { return InlineForm::Markers; }
    EngineTraits traits() const override;
    Readiness readiness() const override;
    QString beginRun() override;
    void translate(const QStringList &lines) override;
    void cancel() override;
    void endRun() override;

private:
    void onLineTranslated(int pipeline, int index, const QString &translation);
    void onFailed(int pipeline, const QString &message);
    /// Starts pipeline @p index when it is not running; an error message, empty when it runs.
    QString startPipeline(int index);
    void dropPipeline(int index);
    /// The first line of the exchange (of one pipeline's slice, when given) without its
    /// answer; -1 when every line has one.
    int firstUnanswered(int pipeline = -1) const;
    /// Ends the exchange with @p result for its first line without an answer.
    void endExchange(LineResult result, int pipeline = -1);

    QString m_fromEntry;
    QString m_toEntry;
    bool m_markUnknown = false;
    int m_linesPerExchange = defaultLinesPerExchange;
    int m_workers = 1;
    bool m_keepWorkers = false;
    ApertiumInstallation m_installation;
    QList<QPointer<ApertiumPipeline>> m_pipelines;
    // The exchange in progress: where each pipeline's slice begins, and the answers so far.
    QList<int> m_sliceStart;
    QList<bool> m_answered;
    int m_outstanding = 0;
};

} // namespace Engines
