#pragma once

#include "engines/apertium/apertiuminstallation.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace Engines {

/// One running Apertium translation pipeline for one pair, kept for a whole run.
///
/// The stages of the pair's mode run in null-flush mode (as `apertium-wblank-mode -z` writes
/// them), so every line is one segment on the stream and comes back translated on its own.
/// Lines may be queued faster than they are answered; answers come back in order. The
/// process group is ended by stop() and by the destructor, so no stage outlives the run.
class ApertiumPipeline : public QObject {
    Q_OBJECT
public:
    explicit ApertiumPipeline(QObject *parent = nullptr);
    ~ApertiumPipeline() override;

    /// Starts the pipeline for `pair` (which must be installed). markUnknown keeps Apertium's
    /// marks on words it does not know ("*word"). Returns an error message, empty when the
    /// pipeline runs.
    QString start(const ApertiumInstallation &installation, const ApertiumPair &pair,
                  bool markUnknown);
    bool isRunning() const;

    /// Queues lines. Each gets lineTranslated(index, ...) in order, index counted from 0 for
    /// every call. Blank lines are not sent and come back empty. A line keeps its leading and
    /// trailing blanks around the translation.
    void translate(const QStringList &lines);
    /// Lines given to translate() and not answered yet.
    int pendingLines() const { return int(m_pending.size()); }

    /// Ends the pipeline at once; lines not answered yet are dropped without a signal.
    void stop();

    /// The process id of the pipeline's shell, which leads the process group of every stage
    /// (0 when not running).
    qint64 processId() const { return m_process.processId(); }

    /// Milliseconds without an answer, while lines are pending, before the pipeline is
    /// declared stuck (default 60 s).
    void setAnswerTimeout(int milliseconds) { m_answerTimeoutMs = milliseconds; }

signals:
    void lineTranslated(int index, const QString &translation);
    /// The pipeline ended or hung with lines pending; those lines are dropped.
    void failed(const QString &message);

private:
    struct PendingLine {
        int index = 0;
        QString leading;
        QString trailing;
        bool sent = false;
        quint64 sequence = 0; ///< the segment's number on the stream, when sent
        QString source;       ///< the line's text when it holds inline codes
    };

    void onOutput();
    void onErrorOutput();
    void onFinished();
    void onAnswerTimeout();
    void answerUnsentLines();
    void fail(const QString &message);
    QString errorDetail() const;

    QProcess m_process;
    QTimer m_answerTimer;
    QByteArray m_output;
    QByteArray m_errorOutput;
    QQueue<PendingLine> m_pending;
    QString m_pairName;
    quint64 m_nextSequence = 0;
    int m_answerTimeoutMs = 60000;
    bool m_failed = false;
};

} // namespace Engines
