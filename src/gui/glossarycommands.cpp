/*
 * Gives the main window its Options > "Glossary..." command and the glossary that each run uses.
 * The constructor makes the action and appends it to the Options menu, and each trigger calls
 * openEditor. openEditor checks that the workspace in front has two language entries that each
 * give a language code, and only then opens a GlossaryDialog on that pair. runGlossary is static,
 * so a run can fetch its pair's glossary without the command object: it asks a fresh GlossaryStore
 * and shows any problem the store reports as a warning.
 */
#include "glossarycommands.h"

#include "engines/languageentry.h"
#include "glossarydialog.h"
#include "localisation/interfacetexts.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "workspacepage.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace Gui {

GlossaryCommands::GlossaryCommands(MainWindow &window)
    : QObject(&window)
    , m_window(window) {
    // The main window's menus speak English, like the rest of the window.
    m_action = new QAction(QStringLiteral("&Glossary..."), &window);
    m_action->setObjectName(QStringLiteral("Glossary1"));
    // The dialog pointer that openEditor returns is dropped here, because the dialog is parented
    // to the window.
    connect(m_action, &QAction::triggered, this, [this] { openEditor(); });
    // The menu is found by its object name; if no such menu exists, the action is still made but
    // sits in no menu.
    if (QMenu *options = window.menuBar()->findChild<QMenu *>(QStringLiteral("Options1"))) {
        options->addSeparator();
        options->addAction(m_action);
    }
}

GlossaryDialog *GlossaryCommands::openEditor() {
    WorkspacePage *page = m_window.activeWorkspace();
    if (!page)
        return nullptr;
    const QString title = Localisation::tr(QStringLiteral("Glossary"));
    if (page->fromEntry().isEmpty() || page->toEntry().isEmpty()) {
        showInformation(&m_window, title,
                        Localisation::tr(QStringLiteral(
                            "A glossary belongs to a language pair, and this tab has no languages "
                            "to choose from yet.")));
        return nullptr;
    }
    // Both entries are present but may still carry no language code. A glossary is keyed by the
    // two codes, so without them the editor would have no pair to load or store.
    if (Engines::languageCodeOf(page->fromEntry()).isEmpty() ||
        Engines::languageCodeOf(page->toEntry()).isEmpty()) {
        // Names the source entry first when both lack a code, so the message names one entry only.
        const QString entry = Engines::languageCodeOf(page->fromEntry()).isEmpty()
                                  ? page->fromEntry()
                                  : page->toEntry();
        showInformation(&m_window, title,
                        Localisation::tr(QStringLiteral("A glossary belongs to a language pair: "
                                                        "choose a language instead of \"%1\"."))
                            .arg(entry));
        return nullptr;
    }
    // A default-constructed store is handed to the dialog, which keeps its own copy and loads the
    // pair's terms from it.
    auto *dialog = new GlossaryDialog(page->fromEntry(), page->toEntry(), Glossary::GlossaryStore(),
                                      &m_window);
    // open() shows the dialog window-modal and returns at once, so the returned pointer is live
    // while the dialog is up.
    dialog->open();
    return dialog;
}

std::shared_ptr<const Glossary::TermMatcher> GlossaryCommands::runGlossary(MainWindow *window,
                                                                           WorkspacePage *page) {
    QString problem;
    auto glossary =
        Glossary::GlossaryStore().runGlossary(Engines::languageCodeOf(page->fromEntry()),
                                              Engines::languageCodeOf(page->toEntry()), &problem);
    // The glossary is returned even when a problem was reported, so the run continues with
    // whatever the store gave back.
    if (!problem.isEmpty())
        showWarning(window, Localisation::tr(QStringLiteral("Glossary")), problem);
    return glossary;
}

GlossaryCommands *installGlossaryCommands(MainWindow &window) {
    return new GlossaryCommands(window);
}

} // namespace Gui
