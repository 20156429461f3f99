#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

namespace Engines {

/// Installs the Python package argostranslate with pip, in the background.
///
/// pip of the chosen Python directory runs first. Where that Python refuses packages (an
/// externally managed system Python) or pip put the package somewhere else (a user-site
/// install), a virtual environment is made in the given folder and the package installed
/// there; the Python directory to use from then on is the one finished() names.
class ArgosInstaller : public QObject {
    Q_OBJECT
public:
    explicit ArgosInstaller(QObject *parent = nullptr);
    /// Ends a running installation: nothing keeps running after the program.
    ~ArgosInstaller() override;

    /// Starts the installation; returns at once. Ignored while one is running.
    void start(const QString &pythonDirectory, const QString &virtualEnvironmentFolder);
    bool isRunning() const { return m_process != nullptr; }
    /// Stops a running installation; finished() reports it as failed.
    void cancel();

signals:
    void started();
    /// One line of the installers' output (pip, venv) or a note of what happens next.
    void outputLine(const QString &line);
    /// The end: success, the Python directory that now has the package (the given one or
    /// the virtual environment's), and a message for the user.
    void finished(bool success, const QString &pythonDirectory, const QString &message);

private:
    enum class Step { PipInstall, CreateEnvironment, EnvironmentPipInstall };

    void runStep(Step step);
    void onOutput();
    void onStepEnded(int exitCode, QProcess::ExitStatus status);
    void finish(bool success, const QString &directory, const QString &message);
    void emitLines(const QByteArray &bytes, bool flush);

    QProcess *m_process = nullptr;
    Step m_step = Step::PipInstall;
    QString m_pythonDirectory;
    QString m_environmentFolder;
    QString m_stepOutput;
    QByteArray m_pending;
    bool m_cancelled = false;
};

} // namespace Engines
