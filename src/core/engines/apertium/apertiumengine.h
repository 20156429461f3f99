#pragma once

#include "engines/apertium/apertiuminstallation.h"
#include "engines/engine.h"

#include <QPointer>

#include <algorithm>

namespace Engines {

class ApertiumPipeline;

/// Apertium, the rule-based offline engine: one pipeline per run, many lines per exchange,
/// each line translated on its own.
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
    /// Lines per exchange (at least 1); 1 makes the run strictly row by row.
    void setLinesPerExchange(int lines) { m_linesPerExchange = std::max(1, lines); }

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
    void onLineTranslated(int index, const QString &translation);
    void onFailed(const QString &message);
    QString startPipeline();
    void dropPipeline();

    QString m_fromEntry;
    QString m_toEntry;
    bool m_markUnknown = false;
    int m_linesPerExchange = defaultLinesPerExchange;
    ApertiumInstallation m_installation;
    QPointer<ApertiumPipeline> m_pipeline;
    int m_linesInExchange = 0;
    int m_nextAnswer = 0;
};

} // namespace Engines
