// How long the window takes from a cold process start until it is shown and painted, beside a
// bare Qt main window started the same way. Each start is a new process (offscreen), so the
// figures include loading the libraries, Qt's own start-up and the first paint.

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "app/credentialstore.h"
#include "app/settingsstore.h"
#include "argosbridge.h"
#include "filecommands.h"
#include "localisation/interfacetexts.h"
#include "mainwindow.h"
#include "qttranslations.h"
#include "runcontroller.h"

namespace {

constexpr int starts = 7;

// Quits once the window has been painted: the user sees it from then on.
int showAndQuit(QWidget &window) {
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        window.grab();
        QApplication::quit();
    });
    return QApplication::exec();
}

// The start-up of the program's main(), without its command-line batch and without the update
// check (a timer whose first tick comes a second later and would go to the network).
int startProgramWindow() {
    Gui::MainWindow window;
    window.restoreSettings(App::SettingsStore::instance());
    App::CredentialStore &credentials = App::CredentialStore::instance();
    credentials.load(App::SettingsStore::instance());
    window.restoreCredentials(credentials);
    Gui::installArgosBridge(window);
    Localisation::InterfaceTexts::load();
    if (!Localisation::InterfaceTexts::loadedFile().isEmpty())
        Gui::installQtTranslations(Gui::interfaceLocale());
    Gui::installTranslationRuns(window);
    Gui::installFileCommands(window);
    return showAndQuit(window);
}

int startBareWindow() {
    QMainWindow window;
    window.resize(679, 600);
    return showAndQuit(window);
}

double medianStartMs(const QString &program, const QString &mode, const QString &dataDir) {
    QList<double> times;
    for (int i = 0; i < starts; ++i) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("MIRELUND_DATA_DIR"), dataDir);
        environment.insert(QStringLiteral("MIRELUND_KEYRING"), QStringLiteral("off"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        process.setProcessEnvironment(environment);
        QElapsedTimer timer;
        timer.start();
        process.start(program, {mode});
        process.waitForFinished(30000);
        times.append(double(timer.nsecsElapsed()) / 1e6);
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            std::printf("%s did not start cleanly: %s\n", qPrintable(mode),
                        process.readAllStandardError().constData());
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc > 1) {
        QApplication app(argc, argv);
        const QString mode = QString::fromLocal8Bit(argv[1]);
        if (mode == u"--program-window")
            return startProgramWindow();
        if (mode == u"--bare-window")
            return startBareWindow();
        return 2;
    }
    QTemporaryDir dataDir;
    const QString self = QString::fromLocal8Bit(argv[0]);
    const double bare = medianStartMs(self, QStringLiteral("--bare-window"), dataDir.path());
    const double program = medianStartMs(self, QStringLiteral("--program-window"), dataDir.path());
    std::printf("%-48s %8.1f ms\n", "bare Qt main window, start to painted (median)", bare);
    std::printf("%-48s %8.1f ms\n", "Mirelund window, start to painted (median)", program);
    std::printf("%-48s %8.1f ms\n", "difference", program - bare);
    return 0;
}
