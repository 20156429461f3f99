/*
 * Entry point of the command-line program. It parses the arguments, handles the actions that end
 * without a run (usage errors, language lists, memory import or export alone), and otherwise
 * starts a folder job or a single-file batch and runs the Qt event loop until that job finishes.
 * Signals reach the job in two stages: before the run starts they end the process, and afterwards
 * an atomic counter is drained by a timer into interrupt() calls. When the job finishes, the loop
 * waits a short time for DeepL glossary deletions, and the translation memory is exported after
 * the loop unless the run ended with a usage error.
 */
#include "app/productinfo.h"
#include "commandline.h"
#include "engines/web/deeplengine.h"
#include "jobs/batcharguments.h"
#include "localisation/interfacetexts.h"
#include "memoryexchange.h"
#include "terminalbatch.h"
#include "terminalfolderjob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The handler only increments this counter. A 50 ms timer in main turns each new count into one
// interrupt() call, because the job must not be touched from inside a signal handler.
std::atomic<int> s_interrupts{0};
// Set from the event loop once the first file starts or the driver reports running; until then a
// signal ends the process.
std::atomic<bool> s_runStarted{false};

// Before the run starts (reading standard input, loading, checking) there is nothing to finish
// or save: Ctrl-C ends the program at once, before any request. Once it runs, Ctrl-C is STOP.
extern "C" void onInterrupt(int) {
    // std::_Exit skips destructors and atexit handlers, so nothing is flushed or saved and the
    // process ends with ExitPartial.
    if (!s_runStarted.load())
        std::_Exit(Cli::ExitPartial);
    s_interrupts.fetch_add(1);
}

bool stderrIsTerminal() {
#ifdef Q_OS_UNIX
    return isatty(STDERR_FILENO) != 0;
#else
    // Outside Unix, Streams is always told that stderr is not a terminal.
    return false;
#endif
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(App::ProductInfo::companyName());
    QCoreApplication::setApplicationName(App::ProductInfo::productName());
    QCoreApplication::setApplicationVersion(App::ProductInfo::versionString());

    QTextStream out(stdout);
    QTextStream err(stderr);
    // Standard input is wrapped in a QFile so readFileList can read it for a --files-from list
    // given as "-". The result of opening it is not checked.
    QFile in;
    (void)in.open(stdin, QIODevice::ReadOnly);

    Cli::Streams streams{&out, &err, &in, stderrIsTerminal()};
    // mid(1) drops the program name, which parseCommandLine does not expect.
    const Cli::CommandLine command = Cli::parseCommandLine(app.arguments().mid(1), streams);
    if (command.action == Cli::CommandLine::Action::Exit)
        return command.exitCode;
    if (command.action == Cli::CommandLine::Action::ListLanguages) {
        // The network manager lives on this block's stack, so it stays valid while exec() waits
        // for the server's answer.
        QNetworkAccessManager network;
        int listed = Cli::ExitSuccess;
        Cli::listLanguages(command.listEngine, streams, &network, [&listed](int code) {
            listed = code;
            QCoreApplication::exit(code);
        });
        // A fixed list is printed at once; a server's comes back through the event loop.
        if (command.listEngine == Engines::EngineId::LibreTranslate)
            QCoreApplication::exec();
        return listed;
    }
    // The import comes before the Exchange check, so --import-tmx works both alone and before a
    // run; a failing import ends the program with its code and nothing runs.
    if (!command.importTmx.isEmpty()) {
        if (const int code = Cli::importTmx(command.importTmx, err); code != Cli::ExitSuccess)
            return code;
    }
    if (command.action == Cli::CommandLine::Action::Exchange)
        return command.exportTmx.isEmpty() ? Cli::ExitSuccess
                                           : Cli::exportTmx(command.exportTmx, err);

    // Messages that the window shows in boxes get their titles in the user's language.
    Localisation::InterfaceTexts::load();

    // Ctrl-C acts as STOP; a second one goes further (see the jobs' interrupt()).
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    int exitCode = Cli::ExitSuccess;
    // The run's code is kept for main to return. The loop ends at once, or polls every 20 ms until
    // no DeepL deletion is left or 10000 ms have passed: a deletion answered after 300 ms ends it
    // on the next tick.
    const auto whenFinished = [&exitCode](int code) {
        exitCode = code;
        // A DeepL glossary made for the run is being deleted: its answer is waited for, a few
        // seconds at most, so the account keeps no glossary of ours.
        if (Engines::DeepLEngine::glossaryDeletionsInFlight() == 0) {
            QCoreApplication::exit(code);
            return;
        }
        // The timer's parent is the application, and the clock is deleted by hand once polling
        // stops.
        auto *poll = new QTimer(QCoreApplication::instance());
        auto *clock = new QElapsedTimer;
        clock->start();
        QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, code] {
            if (Engines::DeepLEngine::glossaryDeletionsInFlight() > 0 && clock->elapsed() < 10000)
                return;
            poll->stop();
            delete clock;
            QCoreApplication::exit(code);
        });
        poll->start(20);
    };
    // seen counts the signals already passed on. If s_interrupts is 2 and seen is 0 when the timer
    // fires, interrupt() is called twice in that one tick.
    int seen = 0;
    QTimer interruptPoll;
    const auto pollInterrupts = [&seen, &interruptPoll](QObject *context, auto interrupt) {
        // The job is the context object, so this connection goes away with the job.
        QObject::connect(&interruptPoll, &QTimer::timeout, context, [&seen, interrupt] {
            const int now = s_interrupts.load();
            while (seen < now) {
                ++seen;
                interrupt();
            }
        });
        interruptPoll.start(50);
    };

    if (command.action == Cli::CommandLine::Action::Folder) {
        Jobs::FolderJob::Request request = command.folder;
        // The list is read before any signal handling is installed, so a Ctrl-C while the list is
        // read from standard input uses the default handling and ends the program.
        if (!command.filesFrom.isEmpty()) {
            QString error;
            const std::optional<QStringList> names =
                Cli::readFileList(command.filesFrom, &in, &error);
            if (!names) {
                err << error << '\n';
                err.flush();
                return Cli::ExitFileError;
            }
            request.plan.listed = *names;
        }
        Jobs::JobRequest job;
        job.engine = command.batch.engine;
        job.from = command.batch.from;
        job.to = command.batch.to;
        job.glossaryFile = command.glossary;
        job.retranslate = command.retranslate;
        job.memory = command.useMemory;
        job.parallel = command.parallel;
        // Quality checks follow --qa-strict, and setStrictQuality below gets the same flag.
        job.qualityChecks = command.qaStrict;
        Cli::TerminalFolderJob folder(request, job, streams);
        folder.setStrictQuality(command.qaStrict);
        QObject::connect(&folder, &Cli::TerminalFolderJob::finished, &app, whenFinished);
        // For a folder job, the run counts as started when its first file starts.
        QObject::connect(&folder.job(), &Jobs::FolderJob::fileStarted, &app,
                         [] { s_runStarted.store(true); });
        pollInterrupts(&folder, [&folder] { folder.interrupt(); });
        folder.start();
        QCoreApplication::exec();
        // The export runs after the loop, once the job has finished. It is skipped after a usage
        // error, and a failing export replaces the run's exit code.
        if (!command.exportTmx.isEmpty() && exitCode != Cli::ExitUsage) {
            if (const int code = Cli::exportTmx(command.exportTmx, err); code != Cli::ExitSuccess)
                return code;
        }
        return exitCode;
    }

    // Every option is set on the batch's job before start(), so the run begins with them in place.
    Cli::TerminalBatch job(command.batch, streams);
    job.job().setQualityReport(command.qaReport, command.qaStrict);
    job.job().setMemoryEnabled(command.useMemory);
    job.job().setGlossaryFile(command.glossary);
    job.job().setRetranslate(command.retranslate);
    job.job().setParallel(command.parallel);
    job.job().setWorkers(command.jobs);
    job.job().setReport(command.report);
    QObject::connect(&job, &Cli::TerminalBatch::finished, &app, whenFinished);
    // Only a true value sets the flag, and nothing clears it, so once running has been reported,
    // every later signal is passed on as an interrupt.
    QObject::connect(&job.job().driver(), &Engines::RunDriver::runningChanged, &app,
                     [](bool running) {
                         if (running)
                             s_runStarted.store(true);
                     });
    pollInterrupts(&job, [&job] { job.interrupt(); });

    job.start();
    QCoreApplication::exec();
    // This export step works the same way as the one in the folder branch.
    if (!command.exportTmx.isEmpty() && exitCode != Cli::ExitUsage) {
        if (const int code = Cli::exportTmx(command.exportTmx, err); code != Cli::ExitSuccess)
            return code;
    }
    return exitCode;
}
