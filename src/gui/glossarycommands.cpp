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
    m_action = new QAction(Localisation::tr(QStringLiteral("Glossary...")), &window);
    m_action->setObjectName(QStringLiteral("Glossary1"));
    connect(m_action, &QAction::triggered, this, [this] { openEditor(); });
    if (QMenu *options = window.menuBar()->findChild<QMenu *>(QStringLiteral("Options1"))) {
        options->addSeparator();
        options->addAction(m_action);
    }
}

GlossaryDialog *GlossaryCommands::openEditor() {
    WorkspacePage *page = m_window.activeWorkspace();
    if (!page)
        return nullptr;
    if (Engines::languageCodeOf(page->fromEntry()).isEmpty() ||
        Engines::languageCodeOf(page->toEntry()).isEmpty()) {
        showInformation(&m_window, Localisation::tr(QStringLiteral("Glossary")),
                        QStringLiteral("A glossary belongs to a language pair: choose the source "
                                       "language instead of \"%1\".")
                            .arg(page->fromEntry()));
        return nullptr;
    }
    auto *dialog = new GlossaryDialog(page->fromEntry(), page->toEntry(), Glossary::GlossaryStore(),
                                      &m_window);
    dialog->open();
    return dialog;
}

std::shared_ptr<const Glossary::TermMatcher> GlossaryCommands::runGlossary(MainWindow *window,
                                                                           WorkspacePage *page) {
    QString problem;
    auto glossary =
        Glossary::GlossaryStore().runGlossary(Engines::languageCodeOf(page->fromEntry()),
                                              Engines::languageCodeOf(page->toEntry()), &problem);
    if (!problem.isEmpty())
        showWarning(window, Localisation::tr(QStringLiteral("Glossary")), problem);
    return glossary;
}

GlossaryCommands *installGlossaryCommands(MainWindow &window) {
    return new GlossaryCommands(window);
}

} // namespace Gui
