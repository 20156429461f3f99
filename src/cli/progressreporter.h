#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>

namespace Cli {

/// Reports a run's progress on stderr: a redrawn bar with rows done, rate and time left when
/// stderr is a terminal, otherwise a plain line now and then so logs stay readable.
class ProgressReporter {
public:
    ProgressReporter(QTextStream &out, bool terminal);

    void start(qint64 total);
    void update(qint64 done);
    /// Ends the bar's line (terminal) or prints the last plain line.
    void finish(qint64 done);
    /// Prints a message on its own line without breaking the bar.
    void message(const QString &text);

    /// Shows @p text after a bar filled to @p fraction (a terminal), or as a plain line now
    /// and then (a log); @p force draws it now.
    void show(double fraction, const QString &text, bool force = false);
    /// Ends the line of the last show().
    void close();

    /// The text of one report; public for tests. elapsedMs is the time since start().
    static QString format(qint64 done, qint64 total, qint64 elapsedMs, bool withBar);
    /// "1:05", or "1:02:03" from an hour on.
    static QString duration(qint64 seconds);
    /// "[####......] " for @p fraction, 30 characters wide.
    static QString bar(double fraction);

private:
    void draw(qint64 done, bool force);

    QTextStream &m_out;
    bool m_terminal;
    qint64 m_total = 0;
    qint64 m_lastDrawMs = -1;
    bool m_barShown = false;
    QElapsedTimer m_clock;
};

} // namespace Cli
