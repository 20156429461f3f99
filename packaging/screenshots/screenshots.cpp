// Draws the README's screenshots from the window program's own classes, offscreen: the
// Apertium tab with the shipped sample loaded, then translated into Spanish.
//   mirelund-screenshots SAMPLE-FILE OUTPUT-FOLDER
// Run it through scripts/screenshots, which gives it a throw-away data folder and the
// offscreen platform.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>

#include <functional>

#include "app/productinfo.h"
#include "app/settingsstore.h"
#include "engines/languageentry.h"
#include "filecommands.h"
#include "icons.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "runcontroller.h"
#include "workspacepage.h"

namespace {

QTextStream &err() {
    static QTextStream stream(stderr);
    return stream;
}

// Waits for one emission of a signal, at most a minute.
template <typename Sender, typename Signal>
bool waitFor(Sender *sender, Signal signal, const std::function<void()> &action) {
    QEventLoop loop;
    bool seen = false;
    QObject::connect(sender, signal, &loop, [&] {
        seen = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    action();
    if (!seen)
        loop.exec();
    return seen;
}

// Lets the window lay itself out and paint before it is drawn.
void settle() {
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(QWidget &window, const QString &path) {
    settle();
    if (!window.grab().save(path, "PNG")) {
        err() << "Could not write " << path << '\n';
        return false;
    }
    err() << "Wrote " << path << '\n';
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(App::ProductInfo::productName());
    QApplication::setOrganizationName(App::ProductInfo::companyName());
    QApplication::setWindowIcon(Gui::bundledIcon(QStringLiteral("mirelund")));
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3) {
        err() << "Usage: mirelund-screenshots SAMPLE-FILE OUTPUT-FOLDER\n";
        return 2;
    }
    const QString sample = arguments.at(1);
    const QDir output(arguments.at(2));

    // Nobody is there to answer a box: say what it said and go on.
    Gui::setMessageHook([](QWidget *, const Gui::MessageRequest &request) {
        err() << request.title << ": " << request.text << '\n';
        err().flush();
        return QMessageBox::Ok;
    });

    Gui::MainWindow window;
    window.restoreSettings(App::SettingsStore::instance());
    Gui::RunController *runs = Gui::installTranslationRuns(window);
    Gui::FileCommands *files = Gui::installFileCommands(window);
    window.resize(980, 600);
    window.show();

    window.setActiveWorkspace(Engines::EngineId::Apertium);
    Gui::WorkspacePage *page = window.activeWorkspace();
    // Positions in the workspace's whole lists, as the command-line batch gives them (the To
    // box itself shows only the targets installed for the chosen source).
    const int from = Engines::findEntryByLanguageName(page->description().fromEntries,
                                                      QStringLiteral("English"));
    const int to =
        Engines::findEntryByLanguageName(page->description().toEntries, QStringLiteral("Spanish"));
    if (from < 0 || to < 0) {
        err()
            << "Apertium's English-Spanish pair is not installed (apt install apertium-eng-spa)\n";
        return 1;
    }
    page->selectLanguages(from, to);

    if (!waitFor(files, &Gui::FileCommands::loadFinished, [&] { files->loadFiles({sample}); })) {
        err() << "The sample did not load\n";
        return 1;
    }
    if (!save(window, output.filePath(QStringLiteral("window-text.png"))))
        return 1;

    bool started = false;
    if (!waitFor(runs, &Gui::RunController::runFinished,
                 [&] { started = runs->translateActivePage(); }) ||
        !started) {
        err() << "The translation did not run\n";
        return 1;
    }
    if (!page->isResultView())
        page->showResultView();
    if (!save(window, output.filePath(QStringLiteral("window-results.png"))))
        return 1;
    return 0;
}
