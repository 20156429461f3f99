#pragma once

#include "engines/engineid.h"
#include "engines/rundriver.h"
#include "jobs/batcharguments.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace Formats {
class TranslatableDocument;
}

namespace Gui {

class MainWindow;
class RunController;

/// The unattended batch of a window program started with "-input a.txt -output b.csv -api
/// azure -from English -to Japanese": read once, shortly after the event loop starts; the
/// window shows throughout and stays usable; the output is saved and the program ends.
/// Invalid arguments beep, say so in the status bar and leave the window for interactive use.
class CommandLineRun : public QObject {
    Q_OBJECT
public:
    CommandLineRun(MainWindow &window, RunController &runs, QStringList arguments);

    /// Arms the one-shot timer (1 ms after the event loop starts).
    void schedule();
    /// Reads the arguments and starts the batch now (what the timer calls).
    void start();

    /// The output file of the batch under way; empty when none.
    QString outputFile() const { return m_outputFile; }
    /// What ends the program after the output is saved, with the exit code (tests replace
    /// it).
    void setFinishAction(std::function<void(int)> action) { m_finish = std::move(action); }
    /// The batch's exit status, with the command line's codes: 0 every row translated, 1 the
    /// run ended early or a row failed, 2 invalid arguments, 3 a file error, 4 engine not ready.
    int exitCode() const { return m_exitCode; }

signals:
    /// The batch saved its output; the program is about to end (tests listen here).
    void saved(const QString &path);

private:
    void onRunFinished(Engines::EngineId engine, const Engines::RunOutcome &outcome);

    MainWindow &m_window;
    RunController &m_runs;
    QStringList m_arguments;
    QString m_outputFile;
    std::shared_ptr<const Formats::TranslatableDocument> m_document;
    std::function<void(int)> m_finish;
    int m_exitCode = 0;
};

} // namespace Gui
