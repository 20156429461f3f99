#pragma once

class QProcess;

namespace Platform {

/// Makes the process, once started, lead a process group of its own, so that everything it
/// starts (the stages of a shell pipeline) can be ended together. No effect on Windows.
void useOwnProcessGroup(QProcess &process);

/// Kills the process and, where the platform has process groups, every process of its group.
/// Does not wait: QProcess collects the process on its own, at the latest in its destructor,
/// so this is safe inside the process's own signals. Safe on a process that is not running.
void killProcessGroup(QProcess &process);

} // namespace Platform
