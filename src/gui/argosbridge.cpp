/*
 * Connects the Argos engine to the main window. It wires the workspace's folder button and shows
 * installer and engine output in the console pane. It fills the Python folder field from the
 * installer or from a discovery, and makes Argos engines that read their inputs from the
 * workspace. installArgosBridge creates one bridge, parented to the window, and runs the discovery
 * once.
 */
#include "argosbridge.h"

#include "app/datafolder.h"
#include "app/settingkeys.h"
#include "batch/textlines.h"
#include "engines/argos/argosengine.h"
#include "engines/argos/argosinstaller.h"
#include "engines/argos/pythondiscovery.h"
#include "engines/enginefactory.h"
#include "localisation/interfacetexts.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "workspaceinputs.h"
#include "workspacepage.h"

#include <QDir>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace Gui {

namespace {
// A function-local static created on first use; while it is empty, the real QFileDialog is used.
FolderChooser &folderChooser() {
    static FolderChooser chooser;
    return chooser;
}

const QString pythonKey = QString::fromLatin1(App::Keys::PythonDirectory);
} // namespace

// Returns the chooser it replaces, so a caller can put it back afterwards.
FolderChooser setFolderChooser(FolderChooser chooser) {
    FolderChooser previous = std::move(folderChooser());
    folderChooser() = std::move(chooser);
    return previous;
}

ArgosBridge::ArgosBridge(MainWindow &window)
    : QObject(&window)
    , m_window(window)
    , m_page(window.workspace(Engines::EngineId::Argos))
    , m_installer(new Engines::ArgosInstaller(this)) {
    setObjectName(u"ArgosBridge"_s);
    // The console keeps at most 5000 blocks, and older lines are dropped from the top as new ones
    // arrive.
    m_window.consolePane()->setMaximumBlockCount(5000);

    // The Argos workspace may be absent, which leaves m_page null; then no folder button is wired.
    if (m_page) {
        if (QPushButton *change = m_page->fieldButton(u"Button14"_s))
            connect(change, &QPushButton::clicked, this, &ArgosBridge::chooseFolder);
    }

    connect(m_installer, &Engines::ArgosInstaller::started, this, [this] {
        m_window.consolePane()->show();
        showLog(u"Installing Argos Translate..."_s);
    });
    connect(m_installer, &Engines::ArgosInstaller::outputLine, this, &ArgosBridge::showLog);
    connect(m_installer, &Engines::ArgosInstaller::finished, this,
            [this](bool success, const QString &directory, const QString &message) {
                // The field is written only when the installer's folder differs from what it
                // already holds.
                if (success && m_page && directory != m_page->fieldValue(pythonKey))
                    m_page->setFieldValue(pythonKey, directory);
                const QString title = Localisation::tr(u"Python"_s);
                if (success) {
                    // Nothing in the log needs reading any more; after a failure it stays open.
                    m_window.consolePane()->hide();
                    showInformation(&m_window, title, message);
                } else {
                    showWarning(&m_window, title, message);
                }
            });
}

Engines::ArgosEngine *ArgosBridge::makeEngine(QObject *parent) {
    Engines::EngineServices services;
    services.argosInstaller = m_installer;
    std::unique_ptr<Engines::Engine> made = Engines::EngineFactory().create(
        Engines::EngineId::Argos, std::make_shared<WorkspaceInputs>(m_page), services);
    // Only an ArgosEngine is kept: it is reparented to parent and attached; otherwise null is
    // returned.
    auto *engine = qobject_cast<Engines::ArgosEngine *>(made.release());
    if (engine) {
        engine->setParent(parent);
        attach(engine);
    }
    return engine;
}

void ArgosBridge::attach(Engines::Engine *engine) {
    auto *argos = qobject_cast<Engines::ArgosEngine *>(engine);
    if (!argos)
        return;
    connect(argos, &Engines::ArgosEngine::logLine, this, &ArgosBridge::showLog);
    // A failed line opens the log, where its reason and the worker's output are.
    connect(argos, &Engines::ArgosEngine::lineFinished, this,
            [this](int, const Engines::LineResult &result) {
                if (result.kind == Engines::LineResult::Kind::LineFailed)
                    m_window.consolePane()->show();
            });
}

void ArgosBridge::discoverPythonDirectory() {
    // Discovery runs only while the field is empty, so a folder that is already set is never
    // replaced.
    if (!m_page || !m_page->fieldValue(pythonKey).isEmpty())
        return;
    const QString found = Engines::PythonDiscovery::find(App::DataFolder::path());
    if (!found.isEmpty())
        m_page->setFieldValue(pythonKey, found);
}

void ArgosBridge::chooseFolder() {
    if (!m_page)
        return;
    QString start = Batch::trimmed(m_page->fieldValue(pythonKey));
    // An empty field starts the dialog at the file system root, written with native separators.
    if (start.isEmpty())
        start = QDir::toNativeSeparators(QDir::rootPath());
    const QString title = Localisation::tr(u"Select the Python Folder"_s);
    const QString chosen =
        folderChooser()
            ? folderChooser()(&m_window, title, start)
            : QFileDialog::getExistingDirectory(&m_window, title, start, QFileDialog::ShowDirsOnly);
    // An empty result, as from a cancelled dialog, leaves the field unchanged.
    if (!chosen.isEmpty())
        m_page->setFieldValue(pythonKey, QDir::toNativeSeparators(chosen));
}

void ArgosBridge::showLog(const QString &line) {
    m_window.consolePane()->appendPlainText(line);
}

ArgosBridge *installArgosBridge(MainWindow &window) {
    auto *bridge = new ArgosBridge(window);
    bridge->discoverPythonDirectory();
    return bridge;
}

} // namespace Gui
