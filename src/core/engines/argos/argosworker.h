#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace Engines {

/// The Python process that translates with Argos Translate: one process serves many lines.
///
/// Lines go to the process as JSON requests on its standard input and come back as JSON
/// results, so source text is only ever data. The process is started when the first request
/// arrives and started again for the next request after it died. Every request gets exactly
/// one answer, translated() or failed(), unless kill() drops it.
class ArgosWorker : public QObject {
    Q_OBJECT
public:
    explicit ArgosWorker(QObject *parent = nullptr);
    /// Ends the process at once: it never outlives its owner.
    ~ArgosWorker() override;

    /// The interpreter that runs the worker script and the folder it runs in.
    void setInterpreter(const QString &program, const QString &workingDirectory);
    /// How long the process may take to import the package (startMs) and how long it may stay
    /// silent while a line is under way (answerMs), before it is ended.
    void setTimeouts(int startMs, int answerMs);

    /// Queues one line; returns the request's id.
    qint64 request(const QString &text, const QString &fromCode, const QString &toCode);
    /// Requests sent and not answered yet.
    int pendingCount() const { return int(m_pending.size()); }
    bool isRunning() const;

    /// Ends the process at once. Unanswered requests are dropped without an answer.
    void kill();
    /// Lets the process end by itself (its input is closed); ends it after a grace time.
    void shutdown();

    /// Path of the worker script: the installed one of an installed program, else written from
    /// the program's resources on first use.
    static QString scriptPath();

signals:
    void translated(qint64 id, const QString &translation);
    void failed(qint64 id, const QString &message);
    /// What the process is doing for a line beyond translating (index update, downloads).
    void progress(const QString &message);
    /// Diagnostics for the log: the process's error output and the bridge's own notes.
    void logLine(const QString &line);

private:
    struct Request {
        qint64 id = 0;
        QString text;
        QString fromCode;
        QString toCode;
    };

    void startProcess();
    void send(const Request &request);
    void onStandardOutput();
    void onStandardError();
    void onProcessEnded(const QString &reason);
    void onTimeout();
    void handleMessage(const QByteArray &line);
    void armTimer();
    void detachProcess(bool killIt);
    void noteErrorOutput(const QString &text);

    QProcess *m_process = nullptr;
    QString m_program;
    QString m_workingDirectory;
    QList<Request> m_pending; // sent to the current process (or waiting for it), in order
    qint64 m_nextId = 1;
    bool m_ready = false;
    QString m_deathReason; // set when the bridge itself ends the process
    QStringList m_recentErrors;
    QByteArray m_errorBuffer;
    QTimer m_timer;
    int m_startTimeoutMs = 120000;
    int m_answerTimeoutMs = 600000;
};

} // namespace Engines
