// Draws the README's screenshots from the window program's own classes, offscreen:
//   mirelund-screenshots readme SAMPLE-FILE OUTPUT-FOLDER
// the Apertium tab with the shipped sample loaded, then translated into Spanish;
//   mirelund-screenshots small SAMPLE-FILE OUTPUT-FOLDER LANGUAGES-FOLDER
// on the screen the offscreen platform was given (800x600), in English, German and Japanese,
// the main window, its settings panels and the glossary editor, each as it lies on that screen.
// Run it through scripts/screenshots, which gives it a throw-away data folder and the
// offscreen platform.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>

#include <functional>

#include "app/datafolder.h"
#include "app/productinfo.h"
#include "app/settingsstore.h"
#include "engines/languageentry.h"
#include "filecommands.h"
#include "glossarycommands.h"
#include "glossarydialog.h"
#include "icons.h"
#include "localisation/interfacetexts.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "qttranslations.h"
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

// The screen as a user would see it: the desktop, then every shown window where it lies,
// the main window first and the dialogs over it.
bool saveScreen(const QList<QWidget *> &windows, const QString &path) {
    settle();
    const QScreen *screen = QGuiApplication::primaryScreen();
    QPixmap shot(screen->geometry().size());
    shot.fill(QColor(0x3c, 0x4a, 0x5c));
    QPainter painter(&shot);
    for (QWidget *window : windows) {
        if (!window || !window->isVisible())
            continue;
        painter.drawPixmap(window->geometry().topLeft(), window->grab());
        // A frame where the window manager would draw one, so the edges show.
        painter.setPen(QColor(0x20, 0x20, 0x20));
        painter.drawRect(window->geometry().adjusted(-1, -1, 0, 0));
    }
    painter.end();
    if (!shot.save(path, "PNG")) {
        err() << "Could not write " << path << '\n';
        return false;
    }
    err() << "Wrote " << path << '\n';
    return true;
}

// One language's pictures on the small screen: the window with the sample, its settings
// panels (the OpenAI tab's, the tallest) and the glossary editor.
bool drawSmallScreen(const QString &sample, const QDir &output, const QString &languages,
                     const QString &code, quint16 langId) {
    Localisation::InterfaceTexts::reset();
    if (langId != 0) {
        Localisation::InterfaceTexts::loadFrom(languages, langId);
        static QTranslator *qtTexts = nullptr;
        if (qtTexts)
            QCoreApplication::removeTranslator(qtTexts);
        qtTexts = Gui::installQtTranslations(QLocale(code));
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QString prefix = QStringLiteral("%1x%2-%3-")
                               .arg(screen->geometry().width())
                               .arg(screen->geometry().height())
                               .arg(code.left(2));

    Gui::MainWindow window;
    window.restoreSettings(App::SettingsStore::instance());
    Gui::FileCommands *files = Gui::installFileCommands(window);
    Gui::GlossaryCommands *glossary = Gui::installGlossaryCommands(window);
    window.show();
    if (!waitFor(files, &Gui::FileCommands::loadFinished, [&] { files->loadFiles({sample}); }))
        return false;
    if (!saveScreen({&window}, output.filePath(prefix + QStringLiteral("window.png"))))
        return false;

    // A key typed without a keyring: the notice of where it is kept, in the language.
    QFile::remove(App::DataFolder::path() + QStringLiteral("credentials.ini"));
    window.setActiveWorkspace(Engines::EngineId::OpenAI);
    window.settingsAction()->trigger();
    window.activeWorkspace()->setFieldValue(QStringLiteral("OpenAIKey"), QStringLiteral("sk-key"));
    if (!saveScreen({&window}, output.filePath(prefix + QStringLiteral("settings.png"))))
        return false;
    window.settingsAction()->trigger();

    window.setActiveWorkspace(Engines::EngineId::Azure);
    Gui::GlossaryDialog *dialog = glossary->openEditor();
    if (!dialog)
        return false;
    Glossary::TermList terms;
    // The Azure tab translates English into Japanese to begin with.
    terms.add({QStringLiteral("invoice"), QStringLiteral("\u8acb\u6c42\u66f8"), false});
    terms.add({QStringLiteral("Mirelund"), QStringLiteral("Mirelund"), false});
    dialog->setEntries(terms);
    const bool saved =
        saveScreen({&window, dialog}, output.filePath(prefix + QStringLiteral("glossary.png")));
    dialog->reject();
    return saved;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(App::ProductInfo::productName());
    QApplication::setOrganizationName(App::ProductInfo::companyName());
    QApplication::setWindowIcon(Gui::bundledIcon(QStringLiteral("mirelund")));
    const QStringList arguments = QApplication::arguments();
    const QString mode = arguments.value(1);
    if (!((mode == u"readme" && arguments.size() == 4) ||
          (mode == u"small" && arguments.size() == 5))) {
        err() << "Usage: mirelund-screenshots readme SAMPLE-FILE OUTPUT-FOLDER\n"
                 "       mirelund-screenshots small SAMPLE-FILE OUTPUT-FOLDER LANGUAGES-FOLDER\n";
        return 2;
    }
    const QString sample = arguments.at(2);
    const QDir output(arguments.at(3));

    // Nobody is there to answer a box: say what it said and go on.
    Gui::setMessageHook([](QWidget *, const Gui::MessageRequest &request) {
        err() << request.title << ": " << request.text << '\n';
        err().flush();
        return QMessageBox::Ok;
    });

    if (mode == u"small") {
        // LANGIDs as LanguageCodes.csv maps them: English (none loaded), German, Japanese.
        const std::pair<const char *, quint16> variants[] = {
            {"en_US", 0}, {"de_DE", 1031}, {"ja_JP", 1041}};
        for (const auto &[code, langId] : variants) {
            if (!drawSmallScreen(sample, output, arguments.at(4), QString::fromLatin1(code),
                                 langId)) {
                err() << "The " << code << " pictures could not be drawn\n";
                return 1;
            }
        }
        return 0;
    }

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
