#include "argosbridge.h"

#include "app/datafolder.h"
#include "app/settingkeys.h"
#include "batch/textlines.h"
#include "engines/argos/argosengine.h"
#include "engines/argos/pythondiscovery.h"
#include "engines/languageentry.h"
#include "localisation/interfacetexts.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "workspacepage.h"

#include <QDir>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace Gui {

namespace {
FolderChooser &folderChooser() {
    static FolderChooser chooser;
    return chooser;
}

QString chooseFolder(QWidget *parent, const QString &title, const QString &start) {
    if (folderChooser())
        return folderChooser()(parent, title, start);
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

const QString pythonKey = QString::fromLatin1(App::Keys::PythonDirectory);
} // namespace

FolderChooser setFolderChooser(FolderChooser chooser) {
    FolderChooser previous = std::move(folderChooser());
    folderChooser() = std::move(chooser);
    return previous;
}

Engines::ArgosEngine *installArgosBridge(MainWindow &window) {
    WorkspacePage *page = window.workspace(Engines::EngineId::Argos);
    auto *engine = new Engines::ArgosEngine(&window);
    engine->setObjectName(u"ArgosEngine"_s);
    if (!page)
        return engine;

    engine->setPythonDirectorySource([page] { return page->fieldValue(pythonKey); });
    engine->setLanguagePairSource([page] {
        return Engines::ArgosEngine::LanguagePair{Engines::languageCodeOf(page->fromEntry()),
                                                  Engines::languageCodeOf(page->toEntry())};
    });

    // "Change...": a folder chooser starting at the field's folder.
    if (QPushButton *change = page->fieldButton(u"Button14"_s)) {
        QObject::connect(change, &QPushButton::clicked, page, [page] {
            QString start = Batch::trimmed(page->fieldValue(pythonKey));
            if (start.isEmpty())
                start = QDir::toNativeSeparators(QDir::rootPath());
            const QString chosen = chooseFolder(page->window(), u"Select folder:"_s, start);
            if (!chosen.isEmpty())
                page->setFieldValue(pythonKey, QDir::toNativeSeparators(chosen));
        });
    }

    // The console pane becomes the bridge's log: worker diagnostics, downloads, pip's output.
    QPlainTextEdit *log = window.consolePane();
    log->setMaximumBlockCount(5000);
    QObject::connect(engine, &Engines::ArgosEngine::logLine, log,
                     [log](const QString &line) { log->appendPlainText(line); });
    QObject::connect(engine, &Engines::ArgosEngine::lineFinished, log,
                     [log](int, const Engines::LineResult &result) {
                         if (result.kind == Engines::LineResult::Kind::LineFailed)
                             log->show();
                     });
    QObject::connect(engine, &Engines::ArgosEngine::installationStarted, log, [log] {
        log->show();
        log->appendPlainText(u"Installing Argos Translate..."_s);
    });
    QObject::connect(
        engine, &Engines::ArgosEngine::installationFinished, page,
        [page, &window](bool success, const QString &directory, const QString &message) {
            if (success && directory != page->fieldValue(pythonKey))
                page->setFieldValue(pythonKey, directory);
            if (success)
                showInformation(&window, Localisation::tr(u"Python"_s), message);
            else
                showWarning(&window, Localisation::tr(u"Python"_s), message);
        });

    // An empty Python directory (not even blanks) is filled by discovery, and so stored.
    if (page->fieldValue(pythonKey).isEmpty()) {
        const QString found = Engines::PythonDiscovery::find(App::DataFolder::path());
        if (!found.isEmpty())
            page->setFieldValue(pythonKey, found);
    }
    return engine;
}

} // namespace Gui
