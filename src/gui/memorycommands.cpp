/*
 * Adds the translation-memory commands to the main window and carries them out. The constructor
 * makes the actions and puts them into the Options and File menus, which it finds by object name.
 * Each command opens the memory store afresh from the data folder, shows any notice about a
 * replaced memory, and reports failures. The static helpers serve other callers: runKey and
 * storeEdit build memory keys, and writeExchangeFile saves a result list as TMX or XLIFF.
 */
#include "memorycommands.h"

#include "app/settingkeys.h"
#include "batch/rowmodel.h"
#include "engines/languageentry.h"
#include "filedialogs.h"
#include "formats/xliff/xliffwriter.h"
#include "jobs/translationrun.h"
#include "localisation/interfacetexts.h"
#include "mainwindow.h"
#include "memory/memorystore.h"
#include "memory/tmxreader.h"
#include "memory/tmxwriter.h"
#include "messagebox.h"
#include "settingwriter.h"
#include "workspaceinputs.h"
#include "workspacepage.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace Gui {

namespace {

// Searches the menu bar's children recursively by object name and gives null when none matches;
// the constructor then skips that menu.
QMenu *menuNamed(MainWindow &window, const QString &name) {
    return window.menuBar()->findChild<QMenu *>(name);
}

// Opens the data folder's memory; a damaged one replaced is told in a box, once.
bool openMemory(MainWindow *window, Memory::MemoryStore &store) {
    // The notice is checked whether or not the open succeeded, so a replaced memory is reported
    // even when opening fails.
    const bool opened = store.open(Memory::MemoryStore::defaultPath());
    if (!store.notice().isEmpty())
        showWarning(window, Localisation::tr(QStringLiteral("Translation Memory")), store.notice());
    return opened;
}

} // namespace

MemoryCommands::MemoryCommands(MainWindow &window)
    : QObject(&window)
    , m_window(window) {
    m_useAction = new QAction(QStringLiteral("Use Translation &Memory"), &window);
    m_useAction->setObjectName(QStringLiteral("UseMemory1"));
    m_useAction->setCheckable(true);
    // The check mark starts from the stored setting at construction.
    m_useAction->setChecked(Jobs::TranslationRun::memorySetting());
    connect(m_useAction, &QAction::triggered, this, [this](bool checked) {
        // When the setting cannot be written, the check mark goes back so the menu matches what is
        // stored.
        if (!writeSetting(&m_window, QString::fromLatin1(App::Keys::UseMemory),
                          checked ? QStringLiteral("ON") : QStringLiteral("OFF")))
            m_useAction->setChecked(!checked);
    });
    auto *clear = new QAction(QStringLiteral("C&lear Translation Memory..."), &window);
    clear->setObjectName(QStringLiteral("ClearMemory1"));
    connect(clear, &QAction::triggered, this, &MemoryCommands::clearMemory);
    auto *import = new QAction(QStringLiteral("&Import TMX..."), &window);
    import->setObjectName(QStringLiteral("ImportTmx1"));
    connect(import, &QAction::triggered, this, &MemoryCommands::importTmx);
    auto *exportAction = new QAction(QStringLiteral("E&xport TMX..."), &window);
    exportAction->setObjectName(QStringLiteral("ExportTmx1"));
    connect(exportAction, &QAction::triggered, this, &MemoryCommands::exportTmx);

    if (QMenu *options = menuNamed(window, QStringLiteral("Options1"))) {
        options->addSeparator();
        options->addAction(m_useAction);
        options->addAction(clear);
    }
    if (QMenu *file = menuNamed(window, QStringLiteral("File1"))) {
        // Before "Exit", which stays last.
        const QList<QAction *> actions = file->actions();
        // For [Open, Save, Exit] this gives [Open, Save, Import, Export, separator, Exit]; an
        // empty menu gives null, so the items are appended.
        QAction *before = actions.isEmpty() ? nullptr : actions.constLast();
        file->insertAction(before, import);
        file->insertAction(before, exportAction);
        file->insertSeparator(before);
    }
}

// Keys from the workspace's current inputs, including its auto-detect choice.
Memory::MemoryKey MemoryCommands::runKey(WorkspacePage *page) {
    const WorkspaceInputs inputs(page);
    return Memory::MemoryKey::forRun(page->engine(), inputs.settings(), inputs.fromEntry(),
                                     inputs.toEntry(), inputs.autoDetect());
}

void MemoryCommands::storeEdit(MainWindow *window, WorkspacePage *page, const QString &source,
                               const QString &translation) {
    // Nothing is stored when there is no page, when the memory is switched off, or when the
    // translation is empty.
    if (!page || !Jobs::TranslationRun::memorySetting() || translation.isEmpty())
        return;
    const WorkspaceInputs inputs(page);
    // The list's captions name the pair its translations were made for.
    const QString from = page->rows()->columnCaption(0);
    const QString to = page->rows()->columnCaption(1);
    // A caption without a language code counts as an auto-detected source.
    const bool autoDetect = Engines::languageCodeOf(from).isEmpty();
    const Memory::MemoryKey key =
        Memory::MemoryKey::forRun(page->engine(), inputs.settings(), from, to, autoDetect);
    Memory::MemoryStore store;
    // An open or store failure goes to status panel 1 rather than a dialog; with no window the
    // failure is silent.
    if (!openMemory(window, store) ||
        !store.store(key, source, translation, Memory::Origin::Edited)) {
        if (window)
            window->setStatusText(1, store.errorMessage());
    }
}

bool MemoryCommands::writeExchangeFile(WorkspacePage *page, const QString &path,
                                       QString *errorMessage, bool *handled) {
    // The suffix is compared in lower case: "Out.XLF" is handled, while "out.txt" sets handled to
    // false and returns false so the caller writes the file itself.
    const QString suffix = QFileInfo(path).suffix().toLower();
    *handled = suffix == u"tmx" || suffix == u"xlf" || suffix == u"xliff";
    if (!*handled)
        return false;
    const Batch::RowModel *rows = page->rows();
    // The language codes come from the list's captions, the pair its rows were translated for.
    const QString from = Engines::languageCodeOf(rows->columnCaption(0));
    const QString to = Engines::languageCodeOf(rows->columnCaption(1));
    if (suffix == u"tmx")
        return Memory::TmxWriter::writeRows(rows->rows(), from, to, path, errorMessage);
    // Both "xlf" and "xliff" reach this line.
    return Formats::XliffWriter::write(rows->rows(), from, to, path, errorMessage);
}

void MemoryCommands::importTmx() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.objectName = QStringLiteral("ImportTmxDialog1");
    request.filters = {QStringLiteral("TMX File (*.tmx)")};
    const FileDialogAnswer answer = runFileDialog(&m_window, request);
    if (answer.files.isEmpty())
        return;
    Memory::MemoryStore store;
    if (!openMemory(&m_window, store)) {
        m_window.reportError(store.errorMessage());
        return;
    }
    // Counts add up across the chosen files; the first failing file stops the loop, and files
    // imported before it are not undone here.
    qint64 imported = 0;
    QString error;
    for (const QString &path : answer.files) {
        qint64 count = 0;
        if (!Memory::TmxReader::importFile(store, path, &count, &error)) {
            m_window.reportError(error);
            return;
        }
        imported += count;
    }
    m_window.setStatusText(
        1, QStringLiteral("%1 translations imported into the translation memory.").arg(imported));
}

void MemoryCommands::exportTmx() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.objectName = QStringLiteral("ExportTmxDialog1");
    request.filters = {QStringLiteral("TMX File (*.tmx)")};
    request.defaultSuffix = QStringLiteral("tmx");
    const FileDialogAnswer answer = runFileDialog(&m_window, request);
    if (answer.files.isEmpty())
        return;
    Memory::MemoryStore store;
    if (!openMemory(&m_window, store)) {
        m_window.reportError(store.errorMessage());
        return;
    }
    QString error;
    // Only the first chosen path is written.
    if (!Memory::TmxWriter::writeMemory(store, answer.files.constFirst(), &error))
        m_window.reportError(error);
}

void MemoryCommands::clearMemory() {
    // Nothing brings the translations back: Enter keeps them.
    if (!askYesNo(&m_window, Localisation::tr(QStringLiteral("Translation Memory")),
                  Localisation::tr(QStringLiteral("Remove every translation from the translation "
                                                  "memory? Runs will send every line again.")),
                  DefaultAnswer::No))
        return;
    Memory::MemoryStore store;
    // The clear runs only after a successful open; either failure reports the store's error
    // message.
    if (!openMemory(&m_window, store) || !store.clear()) {
        m_window.reportError(store.errorMessage());
        return;
    }
    m_window.setStatusText(1, QStringLiteral("The translation memory is empty."));
}

// The commands are parented to the window and last as long as it does.
MemoryCommands *installMemoryCommands(MainWindow &window) {
    return new MemoryCommands(window);
}

} // namespace Gui
