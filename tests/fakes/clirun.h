#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

#include <utility>

/// What mirelund-cli did: its exit code (-1 when it crashed or was killed after the time
/// allowed) and what it wrote.
struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

/// Runs the mirelund-cli built beside the tests with @p arguments, the variables of
/// @p environment added to the system's, and @p stdinBytes on its standard input. The event
/// loop goes on meanwhile, so that fake services in the test answer it.
inline CliRun runCli(const QStringList &arguments, const QProcessEnvironment &environment,
                     const QByteArray &stdinBytes = {}, int timeoutMs = 60000) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys())
        env.insert(name, environment.value(name));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(MIRELUND_BIN_DIR "/mirelund-cli"), arguments);
    process.write(stdinBytes);
    process.closeWriteChannel();
    CliRun result;
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
