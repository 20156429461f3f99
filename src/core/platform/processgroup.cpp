/*
 * On Unix, useOwnProcessGroup, called before start, makes the child lead its own group.
 * killProcessGroup can then SIGKILL the whole group through the negative pid before killing the
 * process itself.
 */
#include "platform/processgroup.h"

#include <QProcess>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace Platform {

void useOwnProcessGroup(QProcess &process) {
#ifdef Q_OS_UNIX
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#else
    Q_UNUSED(process)
#endif
}

void killProcessGroup(QProcess &process) {
    if (process.state() == QProcess::NotRunning)
        return;
#ifdef Q_OS_UNIX
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
#endif
    process.kill();
}

} // namespace Platform
